// Drafton's window, headless, as the payer uses it: types a check into the editor and clicks
// "Send Check". The road-of-one-check test runs it as its own process because the two programs'
// window libraries cannot share one executable.
//
//   drafton_send PAYEE AMOUNT EMAIL MEMO EXPECTED_CHECK_NUMBER
//
// NORVANE_HOME and NORVANE_SETTINGS_FILE name the payer's data folder and settings, prepared by
// the caller. Prints "check PATH" and "fee PATH" for the files sent, and one line "box TEXT" or
// "modal NAME" for each message box or modal window; exits 0 when the send ran without a box.
#include "Dialogs.h"
#include "DraftonProgram.h"
#include "SmtpTransport.h"
#include "TestSupport.h"
#include "TfrmMain.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSslCertificate>
#include <QTest>
#include <QTextStream>
#include <cstdio>

namespace {
void type(QLineEdit* edit, const QString& text) {
    QTest::mouseClick(edit, Qt::LeftButton);
    edit->clear();
    QTest::keyClicks(edit, text);
}
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    if (args.size() != 6) {
        out << "usage: drafton_send PAYEE AMOUNT EMAIL MEMO EXPECTED_CHECK_NUMBER\n";
        return 2;
    }
    const QString ca = qEnvironmentVariable("NORVANE_TEST_CA");
    if (!ca.isEmpty())
        SmtpTransport::setExtraCaCertificates(QSslCertificate::fromPath(ca));
    TestSupport::ScopedLocale locale(QStringLiteral("en_US"));

    int boxes = 0;
    Dialogs::installHandler([&](const Dialogs::Shown& s) {
        if (s.kind == Dialogs::Shown::Kind::Modal) {
            out << "modal " << s.text << '\n';
        } else {
            ++boxes;
            out << "box " << QString(s.text).replace(QLatin1String("\r\n"), QLatin1String(" "))
                << '\n';
        }
        out.flush();
        return QStringLiteral("ok");
    });

    int rc = 0;
    {
        DraftonProgram program;
        TfrmMain& w = program.frmMain();
        w.show();
        QApplication::setActiveWindow(&w);
        TestSupport::waitUntil([&w] { return w.formShown(); }, 10000);
        const int offered = w.findChild<QSpinBox*>(QStringLiteral("edtCheckNumber"))->value();
        if (!w.formShown() || w.settingsIncomplete() || offered != args.at(5).toInt()) {
            out << "not ready: shown " << w.formShown() << ", settings incomplete "
                << w.settingsIncomplete() << ", check number " << offered << '\n';
            rc = 1;
        } else {
            type(w.findChild<QLineEdit*>(QStringLiteral("edtPayee")), args.at(1));
            auto* amount = w.findChild<QLineEdit*>(QStringLiteral("edtAmount"));
            amount->setFocus(); // entering the money field selects all of it
            QTest::keyClicks(amount, args.at(2));
            type(w.findChild<QLineEdit*>(QStringLiteral("edtEmailAddress")), args.at(3));
            type(w.findChild<QLineEdit*>(QStringLiteral("edtMemo")), args.at(4));
            auto* send = w.findChild<QPushButton*>(QStringLiteral("btnSend"));
            if (send->text() != QLatin1String("Send Check")) {
                out << "no \"Send Check\" button\n";
                rc = 1;
            } else {
                boxes = 0;
                QTest::mouseClick(send, Qt::LeftButton);
                out << "check " << w.checkFilePath() << '\n' << "fee " << w.feeFilePath() << '\n';
                rc = boxes == 0 ? 0 : 1;
            }
        }
    }
    Dialogs::installHandler({});
    out.flush();
    return rc;
}
