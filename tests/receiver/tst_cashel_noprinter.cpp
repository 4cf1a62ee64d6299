/*
 * Checks that pressing the btnPrintCheck button on the main form without a default printer shows
 * exactly one error dialog with the no-printer message and changes nothing. Endorse stays
 * disabled, Print Check stays enabled, and the stored check keeps Disposition 0. Home and settings
 * point to a temporary folder, and the PDF folder override is removed so the default printer is
 * what gets used. A check is placed in In for the program to take in. A dialog handler records
 * each dialog and answers ok in place of a user.
 */
#include "CashelProgram.h"
#include "CashelTestSupport.h"
#include "Dialogs.h"
#include "PrintRun.h"
#include "TestSupport.h"
#include "TfrmCashelMain.h"

#include <QDir>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace CashelTest;

// Runs without a print server (CUPS_SERVER points nowhere), so the system has no default printer.
class TestCashelNoPrinter : public QObject {
    Q_OBJECT

private slots:
    void printSaysSoAndMarksNothing() {
        QVERIFY(QPrinterInfo::defaultPrinter().isNull());
        QTemporaryDir home;
        qputenv("NORVANE_HOME", home.path().toLocal8Bit());
        qputenv("NORVANE_SETTINGS_FILE",
                home.filePath(QStringLiteral("settings.reg")).toLocal8Bit());
        qunsetenv("NORVANE_PRINT_PDF_DIR");
        writeSettings(home.filePath(QStringLiteral("settings.reg")));
        QDir().mkpath(home.filePath(QStringLiteral("In")));
        writeCheck(home.filePath(QStringLiteral("In")),
                   QDateTime(QDate(2026, 12, 12), QTime(10, 30)));
        QList<Dialogs::Shown> shown;
        Dialogs::installHandler([&shown](const Dialogs::Shown& s) {
            shown.append(s);
            return QStringLiteral("ok");
        });
        TestSupport::ScopedLocale locale(QStringLiteral("en_US"));

        {
            CashelProgram program;
            TfrmCashelMain& main = program.frmMain();
            main.show();
            // Dialogs shown before the click are dropped so only the click's dialog is counted.
            shown.clear();
            QTest::mouseClick(main.findChild<QPushButton*>(QStringLiteral("btnPrintCheck")),
                              Qt::LeftButton);
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown.first().icon, Dialogs::Icon::Error);
            QCOMPARE(shown.first().text, DefaultPrinterTarget::NoPrinterMessage);
            QVERIFY(!main.findChild<QPushButton*>(QStringLiteral("btnEndorse"))->isEnabled());
            QVERIFY(main.findChild<QPushButton*>(QStringLiteral("btnPrintCheck"))->isEnabled());
        }
        // Read after the program object has been destroyed at the end of the block above.
        QCOMPARE(columnValues(home.filePath(QStringLiteral("Drafton.sqlite")),
                              QStringLiteral("Disposition")),
                 QStringList{QStringLiteral("0")});
        Dialogs::installHandler({});
    }
};

QTEST_MAIN(TestCashelNoPrinter)
#include "tst_cashel_noprinter.moc"
