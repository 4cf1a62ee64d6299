/*
 * Checks how mail server settings are found for an address: the built-in provider table, the two
 * candidate document URLs, and fetching and parsing the XML document over HTTPS. initTestCase
 * starts a Python HTTPS server on a free localhost port that serves the temporary folder, using
 * the server key and certificate that sit beside the test CA. Each test writes a document with
 * put, and init first deletes both document paths so that nothing carries over between rows.
 * Fetches pass the CA list from ca() so the local certificate verifies, while an empty list shows
 * the untrusted case.
 */
#include "TestSupport.h"
#include "oauth/MailAutoconfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Server settings that fill themselves: the built-in table, and the autoconfig document served
// over HTTPS by a local server (certificate from the test servers' CA).
class TestAutoconfig : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;
    // Python process serving m_root; it is killed and reaped in cleanupTestCase.
    QProcess m_server;
    QString m_base;

    // The IMAP, POP3 and SMTP entries are fixed and only the SMTP socket type varies, so each data
    // row checks one socket-type mapping while the POP3 entry checks SSL once more.
    static QByteArray document(const QByteArray& smtpSocket) {
        return R"(<?xml version="1.0"?>
<clientConfig version="1.1"><emailProvider id="example.org">
  <domain>example.org</domain><displayName>Example Mail</displayName>
  <incomingServer type="imap"><hostname>imap.example.org</hostname><port>993</port>
    <socketType>SSL</socketType><authentication>password-cleartext</authentication></incomingServer>
  <incomingServer type="pop3"><hostname>pop.example.org</hostname><port>995</port>
    <socketType>SSL</socketType><username>%EMAILADDRESS%</username>
    <authentication>password-cleartext</authentication></incomingServer>
  <outgoingServer type="smtp"><hostname>smtp.example.org</hostname><port>587</port>
    <socketType>)" +
               smtpSocket + R"(</socketType><authentication>OAuth2</authentication></outgoingServer>
</emailProvider></clientConfig>)";
    }
    // Writes data at a path relative to the served root and creates the parent folders first; a
    // failed open fails the test but returns only from this helper.
    void put(const QString& path, const QByteArray& data) {
        const QString file = m_root.filePath(path);
        QDir().mkpath(QFileInfo(file).path());
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(data);
    }
    // The two places on the local server to try in order: the document path at the root, and the
    // same name under .well-known/autoconfig.
    QUrl first() const { return QUrl(m_base + QStringLiteral("/mail/config-v1.1.xml")); }
    QUrl second() const {
        return QUrl(m_base + QStringLiteral("/.well-known/autoconfig/mail/config-v1.1.xml"));
    }
    // Reads the CA file again on each call; an unset or missing path gives an empty list.
    static QList<QSslCertificate> ca() {
        return QSslCertificate::fromPath(qEnvironmentVariable("NORVANE_TEST_CA"));
    }

private slots:
    void initTestCase() {
        const QString ca = qEnvironmentVariable("NORVANE_TEST_CA");
        // The HTTPS server needs server.crt and server.key from the CA's folder, so without the CA
        // path the whole case is skipped.
        if (ca.isEmpty())
            QSKIP("The test servers' CA is not there (start them with ./test).");
        const QString tls = QFileInfo(ca).path();
        // A static HTTPS server on a free port of 127.0.0.1, serving m_root.
        m_server.setWorkingDirectory(m_root.path());
        // Binding port 0 lets the system pick a free port; the script wraps the listening socket
        // in TLS and prints the chosen port as its first output line, flushed so that the read
        // below sees it at once.
        m_server.start(QStringLiteral("python3"),
                       {QStringLiteral("-c"),
                        QStringLiteral("import http.server,ssl,sys\n"
                                       "s=http.server.ThreadingHTTPServer(('127.0.0.1',0),"
                                       "http.server.SimpleHTTPRequestHandler)\n"
                                       "c=ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)\n"
                                       "c.load_cert_chain('%1/server.crt','%1/server.key')\n"
                                       "s.socket=c.wrap_socket(s.socket,server_side=True)\n"
                                       "print(s.server_address[1],flush=True)\n"
                                       "s.serve_forever()\n")
                            .arg(tls)});
        // Waits up to 10 seconds for that line, whose trimmed text becomes the port in m_base.
        QVERIFY(m_server.waitForReadyRead(10000));
        m_base = QStringLiteral("https://127.0.0.1:%1")
                     .arg(QString::fromLatin1(m_server.readLine().trimmed()));
    }
    void cleanupTestCase() {
        m_server.kill();
        m_server.waitForFinished();
    }
    // Both paths are cleared before every test because the first URL is tried first: a STARTTLS
    // document left at the root would otherwise answer the later well-known rows.
    void init() {
        QFile::remove(m_root.filePath(QStringLiteral("mail/config-v1.1.xml")));
        QFile::remove(
            m_root.filePath(QStringLiteral(".well-known/autoconfig/mail/config-v1.1.xml")));
    }

    void documentUrls() {
        const QList<QUrl> urls = MailAutoconfig::documentUrls(QStringLiteral("ann@Example.org"));
        QCOMPARE(urls.size(), 2);
        QCOMPARE(urls[0].toString(),
                 QStringLiteral("https://autoconfig.example.org/mail/"
                                "config-v1.1.xml?emailaddress=ann@Example.org"));
        QCOMPARE(urls[1].host(), QStringLiteral("example.org"));
        // Text that is not an address yields no URLs at all.
        QVERIFY(MailAutoconfig::documentUrls(QStringLiteral("no address")).isEmpty());
    }

    // The table answers for the common providers without asking the network.
    void tableFirst() {
        // outlook.com is answered from the built-in table, which also sets OAuth2 sign-in.
        const auto found = MailAutoconfig::lookup(QStringLiteral("someone@outlook.com"), 1);
        QVERIFY(found);
        QCOMPARE(found->smtp.host, QStringLiteral("smtp-mail.outlook.com"));
        QCOMPARE(found->signIn, SignInKind::OAuth2);
    }

    // The first place, else the second; what the document says, POP3 and SMTP only.
    void fromTheDocument_data() {
        QTest::addColumn<bool>("atFirst");
        QTest::addColumn<QByteArray>("socket");
        QTest::addColumn<int>("security");
        // atFirst chooses which of the two paths holds the file; the expected SMTP security is
        // stored as an int to fit the data column.
        QTest::newRow("autoconfig host, STARTTLS")
            << true << QByteArray("STARTTLS") << int(MailSecurity::StartTls);
        QTest::newRow("well-known, SSL") << false << QByteArray("SSL") << int(MailSecurity::Tls);
        QTest::newRow("well-known, plain")
            << false << QByteArray("plain") << int(MailSecurity::None);
    }
    void fromTheDocument() {
        QFETCH(bool, atFirst);
        QFETCH(QByteArray, socket);
        QFETCH(int, security);
        // Only one path has a file, so a result in the well-known rows shows that fetch moves on
        // after the first URL fails.
        put(atFirst ? QStringLiteral("mail/config-v1.1.xml")
                    : QStringLiteral(".well-known/autoconfig/mail/config-v1.1.xml"),
            document(socket));
        const auto found =
            MailAutoconfig::fetch({first(), second()}, QStringLiteral("example.org"), 4000, ca());
        QVERIFY(found);
        QCOMPARE(found->name, QStringLiteral("Example Mail"));
        QCOMPARE(found->pop3.host, QStringLiteral("pop.example.org"));
        QCOMPARE(found->pop3.port, 995);
        QCOMPARE(found->pop3.security, MailSecurity::Tls);
        QCOMPARE(found->smtp.host, QStringLiteral("smtp.example.org"));
        QCOMPARE(found->smtp.port, 587);
        QCOMPARE(int(found->smtp.security), security);
        QCOMPARE(found->signIn, SignInKind::OAuth2);
    }

    // Nothing there, a document that does not read, a server whose certificate is not trusted:
    // nothing is offered.
    void nothingOffered() {
        // init has removed both files, so both URLs fail and nothing is returned.
        QVERIFY(
            !MailAutoconfig::fetch({first(), second()}, QStringLiteral("example.org"), 4000, ca()));
        // A truncated document that does not parse is refused.
        put(QStringLiteral("mail/config-v1.1.xml"), "<clientConfig><emailProvider>");
        QVERIFY(!MailAutoconfig::fetch({first()}, QStringLiteral("example.org"), 4000, ca()));
        // The same valid document succeeds with the CA and fails with an empty CA list, so the
        // last refusal comes from certificate checking alone.
        put(QStringLiteral("mail/config-v1.1.xml"), document("SSL"));
        QVERIFY(MailAutoconfig::fetch({first()}, QStringLiteral("example.org"), 4000, ca()));
        QVERIFY(!MailAutoconfig::fetch({first()}, QStringLiteral("example.org"), 4000, {}));
    }
};

QTEST_MAIN(TestAutoconfig)
#include "tst_autoconfig.moc"
