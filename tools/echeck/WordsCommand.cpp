/*
 * Prints an amount in words through DefaultNumWords, in dollars or, with --euro, in euros. With
 * --locale, the regional settings of that locale are installed before the conversion. An amount
 * that cannot be put in words is reported on stderr with exit 1, while a bad argument throws.
 */
#include "Commands.h"
#include "Options.h"
#include "core/Error.h"
#include "core/Locale.h"
#include "numwords/NumWords.h"

#include <QLocale>
#include <QTextStream>
#include <memory>

int cmdWords(const QStringList& args) {
    const Options o(args, {QStringLiteral("euro")});
    if (o.positional().size() != 1)
        throw UsageError(QStringLiteral("needs one AMOUNT"));
    // The amount is always written with a point, whatever the locale.
    bool ok = false;
    const double amount = o.positional().front().toDouble(&ok);
    if (!ok)
        throw Error(QStringLiteral("AMOUNT is not a number: %1").arg(o.positional().front()));
    // Installed before AmountToWords is called, so the conversion runs with this locale installed.
    if (o.has(QStringLiteral("locale")))
        LocaleInfo::install(std::make_shared<const LocaleInfo>(
            LocaleInfo::fromQLocale(QLocale(o.value(QStringLiteral("locale"))))));
    try {
        const QString text = DefaultNumWords.AmountToWords(amount, o.has(QStringLiteral("euro")));
        QTextStream out(stdout);
        out.setEncoding(QStringConverter::Utf8);
        out << text << "\n";
        return 0;
    } catch (const Error& e) {
        QTextStream err(stderr);
        err.setEncoding(QStringConverter::Utf8);
        err << e.message() << "\n";
        return 1;
    }
}
