/*
 * Checks one routing code's check digit, prints valid or invalid, and exits 0 or 1 to match.
 */
#include "Commands.h"
#include "bankcodes/RoutingCode.h"
#include "core/Error.h"

#include <QTextStream>

int cmdRouting(const QStringList& args) {
    if (args.size() != 1)
        throw UsageError(QStringLiteral("needs one routing code"));
    const bool valid = IsValidRoutingCode(args.first());
    QTextStream(stdout) << (valid ? "valid" : "invalid") << "\n";
    return valid ? 0 : 1;
}
