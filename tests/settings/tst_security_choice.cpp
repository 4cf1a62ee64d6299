#include "SecurityChoice.h"
#include "mail/MailSecurity.h"

#include <QApplication>
#include <QComboBox>
#include <QtTest>

// Both mail settings windows show a stored security mode through SecurityChoice.
class TestSecurityChoice : public QObject {
    Q_OBJECT

private slots:
    void showsTheStoredMode_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("shown");
        QTest::newRow("none") << QStringLiteral("none") << 0;
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("starttls, any case") << QStringLiteral("StartTLS") << 1;
        QTest::newRow("tls, blanks around") << QStringLiteral(" tls ") << 2;
        // Not a mode: the first choice, and no error that would leave the form half filled.
        QTest::newRow("unknown") << QStringLiteral("ssl3") << 0;
    }
    void showsTheStoredMode() {
        QFETCH(QString, stored);
        QFETCH(int, shown);
        QComboBox box;
        for (MailSecurity m : {MailSecurity::None, MailSecurity::StartTls, MailSecurity::Tls})
            box.addItem(MailSecurityText::toText(m), MailSecurityText::toText(m));
        box.setCurrentIndex(2);
        SecurityChoice::showStored(&box, stored);
        QCOMPARE(box.currentIndex(), shown);
    }
};

QTEST_MAIN(TestSecurityChoice)
#include "tst_security_choice.moc"
