#include "CheckPageLayout.h"
#include "Commands.h"
#include "Options.h"
#include "PrintRun.h"
#include "TdataCashel.h"
#include "core/DataFolder.h"
#include "core/Error.h"
#include "core/Text.h"
#include "settings/ProgramSettings.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

namespace {
// The number of checks the last `echeck print` printed, for the endorsement run after it.
QString lastRunFile() {
    return DataFolder::root() + QStringLiteral("/LastPrintRun");
}
} // namespace

// Cashel's print run without the window: the unprinted checks of $NORVANE_HOME, the receiver's
// printer choice and offsets. One line per check: "printed: check N" or "not printed: check N:
// why". With --endorse, the endorsement run instead: one page per check of the last print run
// (or --count N); with --json one JSON object per line. Exit code 1 when anything was not
// printed.
int cmdPrint(const QStringList& args) {
    const Options o(args, {QStringLiteral("endorse"), QStringLiteral("json")});
    const bool json = o.has(QStringLiteral("json"));
    SettingsStore store;
    TSettingsRecord settings;
    LoadReceiverSettings(store, settings);
    QTextStream out(stdout);
    out.setEncoding(QStringConverter::Utf8);
    // One line per page or check, flushed as it is written. kind: "check" or "endorsement".
    const auto line = [&out, json](const QString& kind, const QString& which,
                                   const QString& why = {}) {
        const bool printed = why.isEmpty();
        if (json) {
            QJsonObject obj{{kind, which}, {QStringLiteral("printed"), printed}};
            if (!printed)
                obj.insert(QStringLiteral("message"), why);
            out << QJsonDocument(obj).toJson(QJsonDocument::Compact) << Qt::endl;
        } else if (printed) {
            out << "printed: " << kind << ' ' << which << Qt::endl;
        } else {
            out << "not printed: " << kind << ' ' << which << ": " << why << Qt::endl;
        }
    };

    if (o.has(QStringLiteral("endorse"))) {
        int count = 0;
        if (o.has(QStringLiteral("count"))) {
            bool ok = false;
            count = o.value(QStringLiteral("count")).toInt(&ok);
            if (!ok || count < 0)
                throw Error(QStringLiteral("--count needs a number of pages"));
        } else {
            QFile last(lastRunFile());
            if (last.open(QIODevice::ReadOnly))
                count = QString::fromLatin1(last.readAll()).trimmed().toInt();
        }
        const std::unique_ptr<PrintTarget> target = MakePrintTarget(settings);
        int done = 0;
        try {
            for (; done < count; ++done) {
                PrintEndorsements(*target, 1);
                line(QStringLiteral("endorsement"), QString::number(done + 1));
            }
        } catch (const Error& e) {
            line(QStringLiteral("endorsement"), QString::number(done + 1),
                 Text::oneLine(e.message()));
            return 1;
        }
        return 0;
    }

    Database db(DataFolder::databasePath());
    TdataCashel data(db);
    int printed = 0;
    bool failed = false;
    const auto record = [&printed] {
        QFile last(lastRunFile());
        if (last.open(QIODevice::WriteOnly | QIODevice::Truncate))
            last.write(QByteArray::number(printed));
    };
    try {
        // A target that cannot be had fails every check, before anything is printed.
        const std::unique_ptr<PrintTarget> target = MakePrintTarget(settings);
        PrintUnprintedChecks(data, *target, printed, [&line](const QString& number) {
            line(QStringLiteral("check"), number);
        });
    } catch (const Error& e) {
        failed = true;
        // The check that failed is the current row; those after it were not tried.
        TableCursor& view = data.qryCheckRecv();
        QString why = Text::oneLine(e.message());
        for (; !view.isEmpty() && !view.eof(); view.next()) {
            const QString number = displayText(view, QStringLiteral("CheckNumber"));
            line(QStringLiteral("check"), number, why);
            why = QStringLiteral("the run stopped before it");
        }
    }
    record();
    return failed ? 1 : 0;
}
