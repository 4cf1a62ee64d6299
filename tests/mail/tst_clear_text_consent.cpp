/*
 * Checks that ClearTextConsent::confirm asks through the callback only when a password would go
 * out on a plain connection, keeps the answer in the SettingsStore file under the lower-cased host
 * and the port, and throws an Error beginning "Nothing was sent" after a refusal. Each row sets
 * the security mode, whether a password is sent, the user's answer and whether a question is
 * expected. The test confirms twice, reopens the store from the same file, and checks the stored
 * answer and that the user was asked at most once.
 */
#include "TestSupport.h"
#include "core/Error.h"
#include "mail/ClearTextConsent.h"
#include "settings/SettingsStore.h"

#include <QTemporaryDir>
#include <QtTest>

// A password goes out in clear text only after the user agreed once for that host and port.
class TestClearTextConsent : public QObject {
    Q_OBJECT

private slots:
    // Only the plain rows that send a password expect a question; StartTls and Tls rows send a
    // password yet never ask, and their answer column is unused.
    void asksOncePerServer_data() {
        QTest::addColumn<int>("security");
        QTest::addColumn<bool>("sendsPassword");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("asks");
        QTest::newRow("plain, password, allowed")
            << int(MailSecurity::None) << true << true << true;
        QTest::newRow("plain, password, refused")
            << int(MailSecurity::None) << true << false << true;
        QTest::newRow("plain, no password") << int(MailSecurity::None) << false << false << false;
        QTest::newRow("starttls") << int(MailSecurity::StartTls) << true << false << false;
        QTest::newRow("tls") << int(MailSecurity::Tls) << true << false << false;
    }
    void asksOncePerServer() {
        QFETCH(int, security);
        QFETCH(bool, sendsPassword);
        QFETCH(bool, answer);
        QFETCH(bool, asks);
        QTemporaryDir dir;
        SettingsStore store(dir.filePath(QStringLiteral("Norvane.reg")));
        int asked = 0;
        const auto ask = [&](const QString& question) {
            ++asked;
            // QVERIFY2 returns void when it fails, so it runs inside an inner lambda and the outer
            // one can still return the answer.
            [&] {
                QVERIFY2(question.contains(QLatin1String("mail.example.org:25")),
                         qPrintable(question));
            }();
            return answer;
        };
        const auto confirm = [&](quint16 port) {
            try {
                ClearTextConsent::confirm(store, MailSecurity(security), sendsPassword,
                                          QStringLiteral("SMTP"),
                                          QStringLiteral("Mail.Example.org"), port, ask);
                return true;
            } catch (const Error& e) {
                [&] { QVERIFY(e.message().startsWith(QLatin1String("Nothing was sent"))); }();
                return false;
            }
        };
        // For example, the refused row has asks = true and answer = false, so both calls must
        // throw.
        const bool goesAhead = !asks || answer;
        // Asked the first time, then the stored answer holds, also in a new store.
        QCOMPARE(confirm(25), goesAhead);
        QCOMPARE(confirm(25), goesAhead);
        SettingsStore again(dir.filePath(QStringLiteral("Norvane.reg")));
        // Stored under "mail.example.org" although confirm was given "Mail.Example.org", so a host
        // differing only in case is the same server.
        QCOMPARE(ClearTextConsent::stored(again, QStringLiteral("mail.example.org"), 25),
                 !asks    ? ClearTextConsent::Answer::Unasked
                 : answer ? ClearTextConsent::Answer::Allowed
                          : ClearTextConsent::Answer::Refused);
        QCOMPARE(asked, asks ? 1 : 0);
        // Another port of the same host is another server.
        QCOMPARE(ClearTextConsent::stored(again, QStringLiteral("mail.example.org"), 587),
                 ClearTextConsent::Answer::Unasked);
    }
};

QTEST_GUILESS_MAIN(TestClearTextConsent)
#include "tst_clear_text_consent.moc"
