/*
 * Tests certificate pinning against the running test mail servers, whose certificate is signed by
 * a CA that the clients here are not given. connectTo opens an SMTP STARTTLS or POP3 TLS session
 * with a given pin map, and refusal turns a thrown CertificateError into an optional, so rows can
 * inspect its host, port, certificate and changed flag. trustBox runs a command through runCommand
 * with a stub dialog handler, then reads the pins back from a settings file in a temporary folder.
 * The path of that file is exported at start, and the file is deleted after each test.
 */
#include "Command.h"
#include "Dialogs.h"
#include "TestSupport.h"
#include "mail/CertificateTrust.h"
#include "mail/Pop3Client.h"
#include "mail/SmtpClient.h"
#include "settings/SettingsStore.h"

#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>
#include <optional>

using TestSupport::env;
using TestSupport::envPort;

// A certificate the user trusts on purpose, against the real test servers: their certificate is
// signed by the tests' own CA, which is not given here, so it is refused unless pinned.
class TestCertificateTrust : public QObject {
    Q_OBJECT

    enum Server { SmtpStartTls, Pop3Tls };

    // Made once in initTestCase; its user and password are needed for the POP3 login.
    inline static TestSupport::Mailbox s_box;
    // server.crt sits in the same folder as the CA file; if it cannot be read, the result is a
    // null certificate, which initTestCase rejects.
    static QSslCertificate serverCertificate() {
        const auto certificates = QSslCertificate::fromPath(
            QFileInfo(env("NORVANE_TEST_CA")).dir().filePath(QStringLiteral("server.crt")));
        return certificates.isEmpty() ? QSslCertificate() : certificates.first();
    }
    static quint16 serverPort(Server server) {
        return server == SmtpStartTls ? envPort("NORVANE_TEST_SMTP_PORT")
                                      : envPort("NORVANE_TEST_POP3S_PORT");
    }
    // Connects without the tests' CA; the failure, if any, is passed on.
    static void connectTo(Server server, const CertificateTrust::Pins& pins) {
        if (server == SmtpStartTls) {
            SmtpClient smtp;
            smtp.setHost(env("NORVANE_TEST_HOST"));
            smtp.setPort(serverPort(server));
            smtp.setSecurity(MailSecurity::StartTls);
            smtp.setHelloName(QStringLiteral("client.norvane.example"));
            smtp.setReadTimeout(10000);
            smtp.setPinnedCertificates(pins);
            // A refused certificate throws out of Connect, so isEncrypted is checked only after a
            // handshake that passed.
            smtp.Connect();
            QVERIFY(smtp.isEncrypted());
            smtp.Disconnect();
        } else {
            Pop3Client pop3;
            pop3.setHost(env("NORVANE_TEST_HOST"));
            pop3.setPort(serverPort(server));
            pop3.setSecurity(MailSecurity::Tls);
            pop3.setUserName(s_box.user);
            pop3.setPassword(s_box.password);
            pop3.setReadTimeout(10000);
            pop3.setPinnedCertificates(pins);
            pop3.Connect();
            QVERIFY(pop3.isEncrypted());
            pop3.Disconnect();
        }
    }
    // Returns the caught refusal, or nullopt when the connection went through; any other exception
    // passes out to the caller.
    static std::optional<CertificateError> refusal(Server server,
                                                   const CertificateTrust::Pins& pins) {
        try {
            connectTo(server, pins);
        } catch (const CertificateError& e) {
            return e;
        }
        return std::nullopt;
    }

    QTemporaryDir m_dir;
    // Exported in initTestCase, so the pins saved by a trust answer land in this temporary file.
    QString settingsFile() const { return m_dir.filePath(QStringLiteral("Norvane.reg")); }

private slots:
    void initTestCase() {
        s_box = TestSupport::addMailbox(QStringLiteral("certificate_trust"));
        if (s_box.isNull())
            QSKIP("The test mail servers are not running (start them with ./test).");
        QVERIFY(!serverCertificate().isNull());
        qputenv("NORVANE_SETTINGS_FILE", settingsFile().toLocal8Bit());
    }
    void cleanup() {
        // Clears the stub handler and the saved pins, so a certificate trusted in one row cannot
        // let a later row connect.
        Dialogs::installHandler({});
        QFile::remove(settingsFile());
    }
    void cleanupTestCase() { qunsetenv("NORVANE_SETTINGS_FILE"); }

    void pinnedCertificate_data() {
        QTest::addColumn<int>("server");
        QTest::addColumn<QString>("pin"); // "": none, "server": its own, "other": another one
        QTest::addColumn<bool>("connects");
        QTest::addColumn<bool>("changed");
        // Three rows per server: no pin is refused, the server's own pin connects, and a pin of
        // the CA certificate is refused with changed set.
        for (const auto& [server, name] :
             {std::pair{SmtpStartTls, "smtp starttls"}, std::pair{Pop3Tls, "pop3 tls"}}) {
            const QByteArray n(name);
            QTest::newRow(n + " no pin") << int(server) << QString() << false << false;
            QTest::newRow(n + " pinned")
                << int(server) << QStringLiteral("server") << true << false;
            QTest::newRow(n + " changed")
                << int(server) << QStringLiteral("other") << false << true;
        }
    }
    // Without the CA the certificate is refused and the refusal carries it; its pin lets the
    // connection through; a pin of another certificate refuses it as changed.
    void pinnedCertificate() {
        QFETCH(int, server);
        QFETCH(QString, pin);
        QFETCH(bool, connects);
        QFETCH(bool, changed);
        const auto s = Server(server);
        const QSslCertificate own = serverCertificate();
        CertificateTrust::Pins pins;
        // Pins are keyed by host and port together.
        const QString address = CertificateTrust::address(env("NORVANE_TEST_HOST"), serverPort(s));
        if (pin == QLatin1String("server"))
            pins.insert(address, CertificateTrust::fingerprint(own));
        else if (pin == QLatin1String("other"))
            pins.insert(address, CertificateTrust::fingerprint(
                                     QSslCertificate::fromPath(env("NORVANE_TEST_CA")).first()));
        // A pin for another port of the same host does not count.
        pins.insert(CertificateTrust::address(env("NORVANE_TEST_HOST"), 1),
                    CertificateTrust::fingerprint(own));

        const auto refused = refusal(s, pins);
        // Connecting and being refused are compared directly against the row's expectation; a
        // connecting row has nothing more to check.
        QCOMPARE(!refused.has_value(), connects);
        if (connects)
            return;
        // The refusal carries the certificate the server presented and the endpoint, so a caller
        // has what it needs to pin that certificate.
        QCOMPARE(refused->certificate(), own);
        QCOMPARE(refused->port(), serverPort(s));
        QCOMPARE(refused->host(), env("NORVANE_TEST_HOST"));
        QCOMPARE(refused->changed(), changed);
        // The changed wording appears only when a pin exists for this endpoint and differs from
        // the presented certificate.
        QCOMPARE(refused->message().contains(QLatin1String("has changed since you trusted it")),
                 changed);
        QVERIFY2(refused->message().contains(address), qPrintable(refused->message()));
    }

    void certificateText() {
        const QSslCertificate own = serverCertificate();
        const QString text = CertificateTrust::describe(own);
        // The issuer name is that of the test CA, which signed the server certificate.
        QVERIFY2(text.contains(QLatin1String("Issuer: Norvane Test CA")), qPrintable(text));
        QVERIFY(text.contains(QLatin1String("Subject: ")));
        QVERIFY(text.contains(QLatin1String("Valid from ")));
        const QString hex = CertificateTrust::fingerprintText(own);
        // 32 SHA-256 bytes, each written as two hex digits, with one separator between neighbours:
        // 32 * 3 - 1 = 95 characters.
        QCOMPARE(hex.size(), 32 * 3 - 1);
        QVERIFY(text.contains(QLatin1String("SHA-256: ") + hex));
    }

    void trustBox_data() {
        QTest::addColumn<QString>("answer");
        QTest::newRow("trusted") << QStringLiteral("ok");
        QTest::newRow("refused") << QStringLiteral("cancel");
    }
    // The error box of a window command shows the refused certificate and offers to trust it;
    // trusted, it is pinned in the settings and the next connection goes through.
    void trustBox() {
        QFETCH(QString, answer);
        QList<Dialogs::Shown> shown;
        // Records each dialog and answers with the row's button, so no real box waits for input.
        Dialogs::installHandler([&](const Dialogs::Shown& s) {
            shown << s;
            return answer;
        });
        QWidget window;
        window.show();
        // With no pins, the POP3 connection throws; runCommand returns false and shows a single
        // question box that names the refusal and the fingerprint.
        const bool ran = runCommand(&window, [] { connectTo(Pop3Tls, {}); });
        QVERIFY(!ran);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().kind, Dialogs::Shown::Kind::Question);
        QCOMPARE(shown.first().icon, Dialogs::Icon::Error);
        QVERIFY(shown.first().text.contains(QLatin1String("was refused")));
        QVERIFY(
            shown.first().text.contains(CertificateTrust::fingerprintText(serverCertificate())));

        // A fresh store reads the settings file: ok saved one pin and cancel saved none, and a
        // retry with the loaded pins connects only when the certificate was trusted.
        SettingsStore store;
        const CertificateTrust::Pins pins = CertificateTrust::load(store);
        const bool trusted = answer == QLatin1String("ok");
        QCOMPARE(pins.size(), trusted ? 1 : 0);
        QCOMPARE(refusal(Pop3Tls, pins).has_value(), !trusted);
    }
};

QTEST_MAIN(TestCertificateTrust)
#include "tst_certificate_trust.moc"
