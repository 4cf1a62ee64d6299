/*
 * Splits a command's arguments into named options and positional words. A name listed in flags
 * takes no value and is stored as "1"; every other --name takes the next argument as its value.
 */
#include "Options.h"

#include "core/Error.h"

Options::Options(const QStringList& args, const QStringList& flags) {
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // A bare "--" is not an option and stays positional.
        if (a.startsWith(QLatin1String("--")) && a.size() > 2) {
            const QString name = a.mid(2);
            if (flags.contains(name)) {
                m_values.insert(name, QStringLiteral("1"));
            } else {
                if (i + 1 >= args.size())
                    throw Error(QStringLiteral("Option --%1 needs a value").arg(name));
                // The next argument is taken even if it starts with "--". A repeated name keeps
                // only its last value.
                m_values.insert(name, args[++i]);
            }
        } else {
            m_positional << a;
        }
    }
}
