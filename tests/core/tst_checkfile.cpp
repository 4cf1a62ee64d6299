/*
 * Tests building, naming, encrypting and reading check files. A fixed send time and sample editor
 * values are applied to a zeroed check record through build, which fills the check record and a
 * fee record together. WriteCheckFile and DecryptCheckRecord round-trip a record under a key made
 * from the send time and the payee address. The decrypt result is judged only by hasMarker. Each
 * test runs under an en_US locale set in init and dropped in cleanup, because the key text carries
 * the decimal separator.
 */
#include "TestSupport.h"
#include "core/Error.h"
#include "core/ServiceConfig.h"
#include "record/CheckFile.h"
#include "record/CheckRecordBuild.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace TestSupport;

namespace {
// 10:30 is 0.4375 of a day, so this send time is 46368.4375 and appears in keys as "46368.43750".
const QDateTime kSent(QDate(2026, 12, 12), QTime(10, 30, 0, 0));

struct Records {
    std::unique_ptr<TCheckFileRecord> check =
        std::make_unique<TCheckFileRecord>(TCheckFileRecord::zeroed());
    std::unique_ptr<TCheckFileRecord> fee =
        std::make_unique<TCheckFileRecord>(TCheckFileRecord::zeroed());
};

using TestSupport::sampleAccount;

CheckEditorValues sampleEditor() {
    CheckEditorValues e;
    e.checkNumber = 101;
    e.amount = 12.50;
    e.memo = QStringLiteral("Rent");
    e.date = QDate(2026, 12, 10);
    e.email = QStringLiteral("Payee@Example.com");
    e.payee = QStringLiteral("Bob Payee");
    return e;
}

// The account goes in before BuildCheckRecord, so the copy the fee record receives already carries
// the payer fields.
Records build(const AccountValues& account = sampleAccount(),
              const CheckEditorValues& editor = sampleEditor()) {
    Records r;
    ApplyAccountToRecord(*r.check, account);
    BuildCheckRecord(*r.check, *r.fee, editor, FixedClock(kSent));
    return r;
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    // A file that cannot be opened reads as an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class TestCheckFile : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function and cleanup runs after, so every test starts under en_US with
    // '.' as the separator.
    void init() { m_locale = std::make_unique<ScopedLocale>(QStringLiteral("en_US")); }
    void cleanup() { m_locale.reset(); }

    void buildFillsTheCheckRecord() {
        const Records r = build();
        const TCheckFileRecord& c = *r.check;
        QCOMPARE(c.CheckNumber, 101);
        // 12.50 is stored as 125000, four implied decimal places.
        QCOMPARE(c.CheckAmount, qint64(125000));
        QCOMPARE(c.CheckMemo1.text(), QStringLiteral("Rent"));
        QCOMPARE(c.Signature.text(),
                 QStringLiteral("This draft is pre-authorized by your account holder"));
        QCOMPARE(c.DateTimeSent, 46368.4375);
        QCOMPARE(DelphiTime::toDate(c.CheckDate), QDate(2026, 12, 10));
        QVERIFY(!c.guid().isNull());
        QCOMPARE(c.guidText().size(), 38);
        // The key is a leading space, the send time to five decimals in the current locale, a '-',
        // and the payee address exactly as typed.
        QCOMPARE(c.Key.text(), QStringLiteral(" 46368.43750-Payee@Example.com"));
        QCOMPARE(c.BankRouteCode.text(), QStringLiteral("123456780"));
        QCOMPARE(c.BankAccountNumber.text(), QStringLiteral("000123456"));
        QCOMPARE(c.Name.text(), QStringLiteral("Bob Payee"));
        QCOMPARE(c.NameFirst.length, 0);
        // Right after build the fee record is a byte-for-byte copy of the check record.
        QCOMPARE(std::memcmp(r.check.get(), r.fee.get(), TCheckFileRecord::Size), 0);
    }

    void longTextsAreCut() {
        CheckEditorValues e = sampleEditor();
        e.payee = QString(120, QLatin1Char('p'));
        e.email = QString(45, QLatin1Char('a')) + QStringLiteral("@example.com");
        e.memo = QString(90, QLatin1Char('m'));
        const Records r = build(sampleAccount(), e);
        // Capacities here are 100 for the name, 50 for the address and 80 for the memo.
        QCOMPARE(r.check->Name.length, 100);
        QCOMPARE(r.check->EmailAddress1.length, 50);
        QCOMPARE(r.check->CheckMemo1.length, 80);
        // The key is formed from the cut address.
        QVERIFY(r.check->Key.text().endsWith(QLatin1Char('-') + r.check->EmailAddress1.text()));
    }

    void commaDecimalSeparator() {
        ScopedLocale german(QStringLiteral("de_DE"));
        const Records r = build();
        QCOMPARE(r.check->Key.text(), QStringLiteral(" 46368,43750-Payee@Example.com"));
    }

    void feeRecord() {
        Records r = build();
        BuildFeeRecord(*r.check, *r.fee);
        QCOMPARE(r.fee->CheckNumber, 102);
        QCOMPARE(r.fee->FeeForCheckNumber, 101);
        QCOMPARE(r.fee->Name.text(), ServiceConfig::servicePayee());
        QCOMPARE(r.fee->EmailAddress1.text(), ServiceConfig::feeMailbox());
        // 2500 is 0.25 at four implied decimals. The fee takes the next check number and points
        // back at 101.
        QCOMPARE(r.fee->CheckAmount, qint64(2500));
        QCOMPARE(r.fee->Key.text(), QStringLiteral(" 46368.43750-") + ServiceConfig::feeMailbox());
        QCOMPARE(r.fee->guid(), r.check->guid());
        QCOMPARE(r.fee->DateTimeSent, r.check->DateTimeSent);
        QCOMPARE(r.fee->CheckMemo1.text(), r.check->CheckMemo1.text());
        QCOMPARE(r.fee->AccountName1.text(), r.check->AccountName1.text());
    }

    void fileNames() {
        const Records r = build();
        // The name carries the payer's AccountName1 and the send stamp as yyyyMMdd.hhmmsszzz. A
        // folder with or without a trailing slash gives one separator.
        QCOMPARE(CheckFileName(QStringLiteral("/o"), *r.check),
                 QStringLiteral("/o/$$$ Drafton Check from Ada Payer 20261212.103000000.$$$"));
        QCOMPARE(FeeFileName(QStringLiteral("/o/"), *r.check),
                 QStringLiteral("/o/$$$ Drafton Fee from Ada Payer 20261212.103000000.$$$"));
        // Parsing the stamp back has to give the same DateTimeSent the key was built from.
        QCOMPARE(SendTimeFromFileName(CheckFileName(QStringLiteral("/o"), *r.check)),
                 r.check->DateTimeSent);
    }

    // Writer to receiver: the file opens for the payee's address in any A-Z case and comes back
    // byte for byte (Key stripped).
    void roundTrip_data() {
        QTest::addColumn<QString>("recipient");
        QTest::addColumn<bool>("opens");
        QTest::newRow("as typed") << QStringLiteral("Payee@Example.com") << true;
        QTest::newRow("lower") << QStringLiteral("payee@example.com") << true;
        QTest::newRow("upper") << QStringLiteral("PAYEE@EXAMPLE.COM") << true;
        QTest::newRow("other address") << QStringLiteral("other@example.com") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void roundTrip() {
        QFETCH(QString, recipient);
        QFETCH(bool, opens);
        QTemporaryDir dir;
        Records r = build();
        const QByteArray signature(3000, 'S');
        const CheckCipher cipher;
        const QString path = WriteCheckFile(cipher, *r.check, dir.path(), signature);
        QVERIFY(QFileInfo(path).fileName().startsWith(QStringLiteral("$$$ Drafton Check from ")));
        const QByteArray encrypted = fileBytes(path);
        // The encrypted file is exactly one record long, whatever the signature's length.
        QCOMPARE(encrypted.size(), qsizetype(TCheckFileRecord::Size));

        const auto back = std::make_unique<TCheckFileRecord>(
            DecryptCheckRecord(cipher, path, ReadCheckFile(path), recipient));
        // The marker is the only sign that decryption used the right key.
        QCOMPARE(back->hasMarker(), opens);
        if (!opens)
            return;
        auto expected = std::make_unique<TCheckFileRecord>(*r.check);
        // The record comes back with the key's leading space gone, so the expected copy is set the
        // same way.
        expected->Key.setText(QStringLiteral("46368.43750-Payee@Example.com"));
        QCOMPARE(back->toBytes(), expected->toBytes());
        // A check file carries no fee link: FeeForCheckNumber comes back as 0.
        QCOMPARE(back->FeeForCheckNumber, 0);
        QCOMPARE(back->signatureBytes(), signature);
    }

    void keyDependsOnTheSeparatorAndTheExactName() {
        QTemporaryDir dir;
        Records r = build();
        const CheckCipher cipher;
        const QString path = WriteCheckFile(cipher, *r.check, dir.path(), {});
        const QByteArray bytes = ReadCheckFile(path);
        const QString recipient = QStringLiteral("payee@example.com");

        // A mail program's counter before ".$$$" shifts the stamp: the marker fails.
        QString renamed = path;
        // size - 4 is just before ".$$$", where a mail program would add its counter.
        renamed.insert(renamed.size() - 4, QStringLiteral("(1)"));
        QVERIFY(!DecryptCheckRecord(cipher, renamed, bytes, recipient).hasMarker());

        // A receiver with another decimal separator forms another key.
        const LocaleInfo german = LocaleInfo::fromQLocale(QLocale(QStringLiteral("de_DE")));
        // The locale is passed in here, so the receiver's separator is tested without changing the
        // test locale.
        QVERIFY(!DecryptCheckRecord(cipher, path, bytes, recipient, german).hasMarker());
    }

    void nonAsciiCaseDifferenceDoesNotOpen() {
        QTemporaryDir dir;
        CheckEditorValues e = sampleEditor();
        e.email = QStringLiteral("josé@example.com");
        Records r = build(sampleAccount(), e);
        const CheckCipher cipher;
        const QString path = WriteCheckFile(cipher, *r.check, dir.path(), {});
        const QByteArray bytes = ReadCheckFile(path);
        // Only A-Z is folded, so the unchanged é still matches.
        QVERIFY(DecryptCheckRecord(cipher, path, bytes, QStringLiteral("JOSé@EXAMPLE.COM"))
                    .hasMarker());
        // É versus é is a case difference outside A-Z, so this key differs.
        QVERIFY(!DecryptCheckRecord(cipher, path, bytes, QStringLiteral("JOSÉ@EXAMPLE.COM"))
                     .hasMarker());
    }

    void impossibleStampIsAnErrorNotAMismatch() {
        const QString path = QStringLiteral("/in/$$$ Drafton Check from A 20261312.103000000.$$$");
        // Month 13 cannot be a date, so the parse throws instead of returning a time that would
        // just fail to decrypt.
        QVERIFY_THROWS_EXCEPTION(Error, SendTimeFromFileName(path));
        // Non-numeric parts take their defaults instead.
        QCOMPARE(DelphiTime::toDateTime(SendTimeFromFileName(QStringLiteral("x.$$$"))),
                 QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
    }

    void shortFileFailsCleanly() {
        QTemporaryDir dir;
        const QString path =
            dir.filePath(QStringLiteral("$$$ Drafton Check from A 20261212.103000000.$$$"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 1000 bytes is shorter than one record.
        f.write(QByteArray(1000, 'x'));
        f.close();
        QVERIFY_THROWS_EXCEPTION(Error, ReadCheckFile(path));
        // A file that does not exist also throws.
        QVERIFY_THROWS_EXCEPTION(Error, ReadCheckFile(dir.filePath(QStringLiteral("missing.$$$"))));
        // A failed read leaves the file in place.
        QVERIFY(QFile::exists(path));
    }

    // The picture's paper is see-through where it is drawn over the check; the ink is not.
    void signatureOverlayKeepsOnlyTheInk() {
        QImage picture(60, 20, QImage::Format_RGB32);
        picture.fill(Qt::white);
        // A white picture with one black row at y 10 from x 5 to 54.
        for (int x = 5; x < 55; ++x)
            picture.setPixel(x, 10, qRgb(0, 0, 0));
        QByteArray bmp;
        QBuffer buffer(&bmp);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(picture.save(&buffer, "BMP"));
        const QImage overlay = SignatureOverlay(bmp);
        QCOMPARE(overlay.size(), picture.size());
        // Paper pixels, above the line and at the corner, become fully transparent.
        QCOMPARE(qAlpha(overlay.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(overlay.pixel(30, 5)), 0);
        QCOMPARE(overlay.pixel(30, 10), qRgba(0, 0, 0, 255));
        // Bytes that are not a picture give a null image.
        QVERIFY(SignatureOverlay(QByteArrayLiteral("not a picture")).isNull());
    }

    // A cut picture would not open at the payee's: bytes too large to carry and not a picture
    // that can be made smaller are refused, and no file is written.
    void largeSignatureIsNeverCut() {
        QTemporaryDir dir;
        Records r = build();
        const CheckCipher cipher;
        // 70000 bytes of filler: over the limit and not a picture that can be shrunk.
        const QByteArray bmp(70000, 'B');
        try {
            WriteCheckFile(cipher, *r.check, dir.path(), bmp);
            QFAIL("a cut signature picture was written");
        } catch (const Error& e) {
            // The error names the limit so the user sees why the send stopped.
            QVERIFY2(e.message().contains(QLatin1String("65,536 bytes")), qPrintable(e.message()));
        }
        // The refusal comes before anything is written to the folder.
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    }

    // A payer name a file system refuses no longer breaks the send; the key never used it.
    void unsafePayerNameIsReplacedInTheFileNameOnly() {
        QTemporaryDir dir;
        AccountValues a = sampleAccount();
        // Slash, backslash, colon, asterisk, question mark, quote, angle brackets, bar and tab,
        // each to be replaced by '_'.
        a.AccountName1 = QStringLiteral("A/B\\C:D*E?F\"G<H>I|J\tK");
        Records r = build(a);
        const CheckCipher cipher;
        const QString path = WriteCheckFile(cipher, *r.check, dir.path(), {});
        QCOMPARE(
            QFileInfo(path).fileName(),
            QStringLiteral("$$$ Drafton Check from A_B_C_D_E_F_G_H_I_J_K 20261212.103000000.$$$"));
        // The replaced slashes mean no subfolder is created: the file stays directly in the
        // folder.
        QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
        const auto back = std::make_unique<TCheckFileRecord>(DecryptCheckRecord(
            cipher, path, ReadCheckFile(path), QStringLiteral("payee@example.com")));
        QVERIFY(back->hasMarker());
        // Only the file name is changed; the record keeps the name as given.
        QCOMPARE(back->AccountName1.text(), a.AccountName1);
    }

    void damagedRecordNeverReadsOutsideIt() {
        auto r = std::make_unique<TCheckFileRecord>(TCheckFileRecord::zeroed());
        // A stored length past the field's capacity must be clamped, so text reads only the 10
        // bytes there.
        r->BankNum1.length = 255; // capacity 10
        std::memset(r->BankNum1.chars, 'n', 10);
        QCOMPARE(r->BankNum1.text(), QString(10, QLatin1Char('n')));
        // Negative, just over 65536 and the largest int32 each read as no signature.
        for (std::int32_t size : {-1, 65537, std::numeric_limits<std::int32_t>::max()}) {
            r->SignatureGraphicSize = size;
            QCOMPARE(r->signatureSize(), 0);
            QVERIFY(r->signatureBytes().isEmpty());
        }
    }

    void textIsWindows1252() {
        auto r = std::make_unique<TCheckFileRecord>(TCheckFileRecord::zeroed());
        r->Name.setText(QStringLiteral("Zoë €5"));
        // The literal is split because "\x805" would be read as one hex escape. ë becomes 0xEB and
        // € becomes 0x80.
        QCOMPARE(r->Name.bytes(), QByteArray("Zo\xEB \x80"
                                             "5"));
        QCOMPARE(r->Name.text(), QStringLiteral("Zoë €5"));
    }

private:
    // Held by pointer so init can create it and cleanup drop it for each test.
    std::unique_ptr<ScopedLocale> m_locale;
};

QTEST_GUILESS_MAIN(TestCheckFile)
#include "tst_checkfile.moc"
