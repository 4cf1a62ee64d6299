// Python's email package as an independent reader and writer of the mail we exchange.
#include "TestSupport.h"
#include "mail/MailMessage.h"
#include "mail/MimeCodecs.h"
#include "mail/MimeReader.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

using namespace TestSupport;

namespace {
// Folder of the Python helper scripts, from a macro the build defines; initTestCase fails the
// whole run when kPython is not executable.
const QString kScripts = QStringLiteral(NORVANE_MIME_SCRIPTS);
const QString kPython = QStringLiteral("/usr/bin/python3");

// Runs mime_summary.py over the files; one JSON object per file.
QJsonArray pythonSummaries(const QStringList& files) {
    // One process reads every file, so the returned array is in the order of the files; a run
    // longer than a minute or a non-zero exit ends the test program through qFatal with Python's
    // error output.
    QProcess p;
    p.start(kPython, QStringList{kScripts + QStringLiteral("/mime_summary.py")} + files);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        qFatal("python3 failed: %s", p.readAllStandardError().constData());
    return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
}

// Each address becomes a [name, address] pair, the shape the script writes, so one array
// comparison checks order, count and both fields.
QJsonArray addressJson(const QList<MailAddress>& list) {
    QJsonArray out;
    for (const MailAddress& a : list)
        out.append(QJsonArray{a.name, a.address});
    return out;
}

QString oneLine(QString s) {
    static const QRegularExpression breaks(QStringLiteral("[\\r\\n]+"));
    return s.replace(breaks, QStringLiteral(" "));
}

// Python keeps the line ends of a text part; we keep lines.
QString pythonText(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

// Byte i is i * seed + 3, cut to a char, so contents are repeatable and differ by seed; sizes 58,
// 57 and 4000 leave remainders 1, 0 and 1 after division by three, so base64 endings differ.
QByteArray pattern(int size, int seed) {
    QByteArray b(size, 0);
    for (int i = 0; i < size; ++i)
        b[i] = char(i * seed + 3);
    return b;
}

} // namespace

class TestMimePython : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (!QFileInfo(kPython).isExecutable())
            QFAIL("python3 is needed (scripts/install-deps.sh installs it)");
    }

    // What we write, Python's email package reads the same way.
    void ourMessagesReadByPython() {
        ScopedClock clock(QDateTime(QDate(2026, 12, 12), QTime(10, 30), QTimeZone(3600)));
        QList<MailMessage> messages;
        // The body has a line of one blank and a line of a lone ".", which must survive
        // dot-stuffing on the way out.
        messages.append(attachmentMail(
            QStringLiteral("Ada Payer"), QStringLiteral("Bob.Payee@Example.org"),
            QStringLiteral("You've got a message (tm) with a file!"),
            {QStringLiteral("A Drafton (tm) Check is attached"), QStringLiteral(" "),
             QStringLiteral(".")},
            QStringLiteral("out/$$$ Drafton Check from Ada Payer 20261212.103000000.$$$"),
            pattern(58, 7)));
        // No display name for the sender, and a subject whose trailing blank must be kept.
        messages.append(attachmentMail({}, QStringLiteral("fees@norvane.example"),
                                       QStringLiteral("A subject ($0.25) that ends in a blank "),
                                       {QStringLiteral("On 12/12/2026 at 10:30 AM")},
                                       QStringLiteral("$$$ fee.$$$"), pattern(57, 13)));
        // Non-ASCII names and a subject with thirty copies of one non-Latin character, long enough
        // that the header needs encoding across several lines; the 4000-byte file spans many
        // base64 lines.
        MailMessage intl = attachmentMail(
            QStringLiteral("Jürgen Müller, Jr."), QStringLiteral("payee@example.org"),
            QStringLiteral("Scheck über 12,50 € von Jürgen ") + QString(30, QChar(0x4E2D)),
            {QStringLiteral("Betrag: 12,50 €"), QStringLiteral(".."), QStringLiteral("Ende")},
            QStringLiteral("$$$ Drafton Check from Jürgen Müller 20261212.103000000.$$$"),
            pattern(4000, 31));
        // A display name with a comma and double quotes, which must be quoted so Python still sees
        // one address.
        intl.cc = {MailAddress(QStringLiteral("c@example.org"), QStringLiteral("Payer, \"Bob\""))};
        messages.append(intl);
        MailMessage alt;
        alt.from = MailAddress(QStringLiteral("a@example.com"), QStringLiteral("A. B."));
        alt.to = {MailAddress(QStringLiteral("x@example.com")),
                  MailAddress(QStringLiteral("y@example.com"), QStringLiteral("Why"))};
        // A CR LF inside the subject; oneLine gives what Python must read for it.
        alt.subject = QStringLiteral("Drafton\r\nBcc: victim@example.com");
        alt.parts.append(MailPart::text(
            {QString(120, QLatin1Char('q')) + QStringLiteral("=€"), QStringLiteral(".")}));
        alt.parts.append(MailPart::text({QStringLiteral("<b>x</b>")}, QStringLiteral("text/html")));
        // A Windows path with quotes; the comparison below uses safeFileName, so Python must see
        // the cleaned name. The following part has no content at all.
        alt.parts.append(
            MailPart::attachment(QStringLiteral("C:\\tmp\\a \"quoted\" name.bin"), pattern(1, 1)));
        alt.parts.append(MailPart::attachment(QStringLiteral("empty.bin"), {}));
        messages.append(alt);

        QTemporaryDir dir;
        QStringList paths;
        for (qsizetype i = 0; i < messages.size(); ++i) {
            const QString path = dir.filePath(QStringLiteral("m%1.eml").arg(i));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // What the server stores is the SMTP data with the stuffing undone.
            f.write(Mime::dotUnstuff(messages[i].toSmtpData()));
            paths.append(path);
        }
        const QJsonArray got = pythonSummaries(paths);
        // One summary per file; fewer means Python skipped or failed on a message.
        QCOMPARE(got.size(), messages.size());
        for (qsizetype i = 0; i < messages.size(); ++i) {
            const MailMessage& m = messages[i];
            const QJsonObject py = got[i].toObject();
            QCOMPARE(py[QStringLiteral("subject")].toString(), oneLine(m.subject));
            QCOMPARE(py[QStringLiteral("from")].toArray(), addressJson({m.from}));
            QCOMPARE(py[QStringLiteral("to")].toArray(), addressJson(m.to));
            QCOMPARE(py[QStringLiteral("cc")].toArray(), addressJson(m.cc));
            QCOMPARE(py[QStringLiteral("replyTo")].toArray(), addressJson(m.replyTo));
            // Python's parser must report no defect for any message we write.
            QCOMPARE(py[QStringLiteral("defects")].toArray(), QJsonArray());
            const QJsonArray files = py[QStringLiteral("attachments")].toArray();
            const QList<MailPart> ours = m.attachments();
            QCOMPARE(files.size(), ours.size());
            for (qsizetype k = 0; k < ours.size(); ++k) {
                const QJsonObject f = files[k].toObject();
                QCOMPARE(f[QStringLiteral("name")].toString(), ours[k].safeFileName());
                // The script hands content as base64, as JSON cannot hold raw bytes.
                QCOMPARE(QByteArray::fromBase64(f[QStringLiteral("content")].toString().toLatin1()),
                         ours[k].content);
            }
            const QJsonArray texts = py[QStringLiteral("texts")].toArray();
            // With more than one text part, part k is compared with Python's text k; otherwise
            // Python's single text must equal the message body.
            if (m.textPartCount() > 1) {
                QCOMPARE(texts.size(), m.textPartCount());
                for (qsizetype k = 0; k < texts.size(); ++k)
                    QCOMPARE(pythonText(texts[k].toObject()[QStringLiteral("text")].toString()),
                             m.parts[k].lines.join(QLatin1Char('\n')));
            } else {
                QCOMPARE(texts.size(), 1);
                QCOMPARE(pythonText(texts[0].toObject()[QStringLiteral("text")].toString()),
                         m.body.join(QLatin1Char('\n')));
            }
        }
    }

    // What Python's email package writes (tests/mail/make_mime_fixtures.py), we read the same
    // way Python does.
    void pythonMessagesReadByUs_data() {
        QTest::addColumn<QString>("name");
        const QStringList emls = QDir(dataPath(QStringLiteral("mime")))
                                     .entryList({QStringLiteral("*.eml")}, QDir::Files);
        // At least four fixtures, so an empty or missing folder cannot pass with no rows.
        QVERIFY(emls.size() >= 4);
        for (const QString& eml : emls)
            QTest::newRow(qPrintable(eml)) << eml.chopped(4);
    }
    void pythonMessagesReadByUs() {
        QFETCH(QString, name);
        QFile eml(dataPath(QStringLiteral("mime/") + name + QStringLiteral(".eml")));
        QFile json(dataPath(QStringLiteral("mime/") + name + QStringLiteral(".json")));
        QVERIFY(eml.open(QIODevice::ReadOnly));
        QVERIFY(json.open(QIODevice::ReadOnly));
        const QJsonObject py = QJsonDocument::fromJson(json.readAll()).object();
        const QByteArray raw = eml.readAll();

        // As the POP3 client hands it over: stuffed on the wire, unstuffed before decoding.
        const MailMessage m = decodeMessage(Mime::dotUnstuff(Mime::dotStuff(raw)));
        QCOMPARE(m.subject, py[QStringLiteral("subject")].toString());
        QCOMPARE(addressJson({m.from}), py[QStringLiteral("from")].toArray());
        QCOMPARE(addressJson(m.to), py[QStringLiteral("to")].toArray());
        QCOMPARE(addressJson(m.cc), py[QStringLiteral("cc")].toArray());

        const QJsonArray files = py[QStringLiteral("attachments")].toArray();
        const QList<MailPart> ours = m.attachments();
        QCOMPARE(ours.size(), files.size());
        for (qsizetype k = 0; k < ours.size(); ++k) {
            const QJsonObject f = files[k].toObject();
            QCOMPARE(ours[k].fileName, f[QStringLiteral("name")].toString());
            QCOMPARE(ours[k].contentType, f[QStringLiteral("type")].toString());
            QCOMPARE(ours[k].content,
                     QByteArray::fromBase64(f[QStringLiteral("content")].toString().toLatin1()));
        }
        // Text parts in message order, matched by index with Python's texts.
        QList<MailPart> texts;
        for (const MailPart& p : m.parts)
            if (p.kind == MailPart::Kind::Text)
                texts.append(p);
        const QJsonArray pyTexts = py[QStringLiteral("texts")].toArray();
        QCOMPARE(texts.size(), pyTexts.size());
        for (qsizetype k = 0; k < texts.size(); ++k) {
            const QJsonObject t = pyTexts[k].toObject();
            QCOMPARE(texts[k].contentType, t[QStringLiteral("type")].toString());
            QCOMPARE(texts[k].lines.join(QLatin1Char('\n')),
                     pythonText(t[QStringLiteral("text")].toString()));
        }

        // The header-only reading (TOP n 0) gives the same subject and sender.
        const MailMessage head = decodeHeaders(raw);
        QCOMPARE(head.subject, m.subject);
        QCOMPARE(head.from, m.from);
        QVERIFY(head.parts.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestMimePython)
#include "tst_mime_python.moc"
