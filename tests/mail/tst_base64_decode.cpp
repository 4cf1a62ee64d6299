/*
 * Checks that Mime::base64Decode returns exactly the bytes of QByteArray::fromBase64 for each of a
 * set of clean and malformed inputs, covering line breaks, padding in odd places, stray bytes and
 * empty input.
 */
#include "mail/MimeCodecs.h"

#include <QRandomGenerator>
#include <QtTest>

// The fast base64 decoder reads every input as Qt's own decoder does, clean or not.
class TestBase64Decode : public QObject {
    Q_OBJECT

private slots:
    void sameAsQt_data() {
        QTest::addColumn<QByteArray>("text");
        QByteArray bytes(5000, Qt::Uninitialized);
        // The fixed seed 42 keeps the 5000 random bytes the same on every run, so a failing row
        // can be reproduced.
        QRandomGenerator generator(42);
        for (char& c : bytes)
            c = static_cast<char>(generator.bounded(256));
        QByteArray lines;
        const QByteArray encoded = bytes.toBase64();
        // Splits the encoding into 76-character lines, each ending in CRLF, so the decoder has to
        // skip the breaks.
        for (qsizetype i = 0; i < encoded.size(); i += 76)
            lines += encoded.mid(i, 76) + "\r\n";
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("one line") << QByteArray("SGVsbG8sIHdvcmxkIQ==");
        QTest::newRow("lines of 76") << lines;
        // 4999 bytes leave a remainder of 1 and end in two '=', while 4998 is a multiple of 3 and
        // has no padding.
        QTest::newRow("one byte short") << bytes.left(4999).toBase64();
        QTest::newRow("two bytes short") << bytes.left(4998).toBase64();
        QTest::newRow("no padding") << QByteArray("SGk");
        QTest::newRow("padding inside") << QByteArray("SGk=SGk=\r\nQQ==");
        static constexpr char stray[] = "SG*Vs\tbG8 sI-Hd_vc\xff mxk\0IQ";
        // Subtracting one drops only the terminator, so the embedded zero byte stays in the input.
        QTest::newRow("stray characters") << QByteArray(stray, sizeof stray - 1);
        QTest::newRow("a lone letter") << QByteArray("Q");
        QTest::newRow("only breaks") << QByteArray("\r\n\r\n");
    }
    void sameAsQt() {
        QFETCH(QByteArray, text);
        QCOMPARE(Mime::base64Decode(text), QByteArray::fromBase64(text));
    }
};

QTEST_GUILESS_MAIN(TestBase64Decode)
#include "tst_base64_decode.moc"
