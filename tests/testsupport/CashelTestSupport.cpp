/*
 * Builds inputs and reads outputs for the receiver's tests. E-check files are made with the
 * writer's record builders and cipher: the account is applied to a zeroed check record, then
 * BuildCheckRecord fills the check and fee records under a fixed clock so their times equal
 * `sent`. Other helpers give POP3 account values for the scripted or the real test servers, write
 * or read the receiver's settings file, and read results back from the SQLite database or from
 * PDFs through poppler's command-line tools (pdftotext, pdfinfo, pdftoppm).
 */
#include "CashelTestSupport.h"

#include "FakeMailServer.h"
#include "core/Clock.h"
#include "crypto/CheckCipher.h"
#include "mail/ClearTextConsent.h"
#include "record/CheckFile.h"
#include "settings/ProgramSettings.h"
#include "settings/SettingsStore.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>
#include <memory>

namespace CashelTest {
CheckEditorValues sampleEditor(int checkNumber, double amount) {
    CheckEditorValues e;
    e.checkNumber = checkNumber;
    e.amount = amount;
    e.memo = QStringLiteral("Rent");
    e.date = QDate(2026, 12, 10);
    e.email = kRecipient;
    e.payee = QStringLiteral("Bob Payee");
    return e;
}

QString writeCheck(const QString& folder, const QDateTime& sent, const CheckEditorValues& editor,
                   const AccountValues& account, QString* guid) {
    // Both records start zeroed; BuildCheckRecord needs a fee record even when only the check file
    // is written.
    auto check = std::make_unique<TCheckFileRecord>(TCheckFileRecord::zeroed());
    auto fee = std::make_unique<TCheckFileRecord>(TCheckFileRecord::zeroed());
    ApplyAccountToRecord(*check, account);
    // FixedClock(sent) makes `sent` the time stamped into the records, so tests can compare
    // against a known value.
    BuildCheckRecord(*check, *fee, editor, FixedClock(sent));
    // Read after BuildCheckRecord, so the caller gets the GUID text of the record that is written.
    if (guid)
        *guid = check->guidText();
    const CheckCipher cipher;
    // The account's signature graphic is stored alongside the check; the returned string is the
    // written file's path.
    return WriteCheckFile(cipher, *check, folder, account.SignatureGraphic);
}

QStringList writeCheckAndFee(const QString& folder, const QDateTime& sent,
                             const CheckEditorValues& editor) {
    const AccountValues account = sampleAccount();
    auto check = std::make_unique<TCheckFileRecord>(TCheckFileRecord::zeroed());
    auto fee = std::make_unique<TCheckFileRecord>(TCheckFileRecord::zeroed());
    ApplyAccountToRecord(*check, account);
    BuildCheckRecord(*check, *fee, editor, FixedClock(sent));
    // The fee is derived from the already built check, so it must come after BuildCheckRecord.
    BuildFeeRecord(*check, *fee);
    // Both go to the editor's address: a receiver there gets the two files.
    fee->EmailAddress1 = check->EmailAddress1;
    // The fee takes the check's Key as well as its address.
    fee->Key = check->Key;
    const CheckCipher cipher;
    const QString checkPath = WriteCheckFile(cipher, *check, folder, account.SignatureGraphic);
    // The check's path comes first, then the fee's.
    return {checkPath, WriteFeeFile(cipher, *fee, folder, account.SignatureGraphic)};
}

Pop3Account scriptedPop3Account(quint16 port) {
    Pop3Account a;
    a.host = QStringLiteral("127.0.0.1");
    a.port = port;
    a.userName = ScriptedPop3::kUser;
    a.password = ScriptedPop3::kPassword;
    // Twice the real servers' timeout.
    a.timeoutMs = 20000;
    return a;
}

Pop3Account pop3Account(const TestSupport::Mailbox& box) {
    Pop3Account a;
    a.host = TestSupport::env("NORVANE_TEST_HOST");
    // An unset or non-numeric variable gives port 0.
    a.port = TestSupport::envPort("NORVANE_TEST_POP3_PORT");
    a.userName = box.user;
    a.password = box.password;
    a.timeoutMs = 10000;
    return a;
}

QByteArray bitmap(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    // One dark blue line across the middle row, e.g. row 20 of a 40-pixel-high image, so the
    // bitmap is not blank.
    for (int x = 0; x < width; ++x)
        image.setPixel(x, height / 2, qRgb(0, 0, 128));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Encoded as BMP into memory through the buffer, not written to a file.
    image.save(&buffer, "BMP");
    return bytes;
}

void writeSettings(const QString& file, const std::function<void(TSettingsRecord&)>& edit) {
    SettingsStore store(file);
    TSettingsRecord s;
    // Loading first keeps every field that neither this function nor `edit` touches.
    LoadReceiverSettings(store, s);
    // Set before `edit`, so `edit` may replace the recipient.
    s.EmailAddress = kRecipient;
    if (edit)
        edit(s);
    SaveReceiverSettings(store, s);
    // The user has agreed to a plain connection to this mailbox already: the question itself is
    // tested on its own.
    ClearTextConsent::remember(store, s.POP3, static_cast<quint16>(s.POP3Port), true);
}

TSettingsRecord readSettings(const QString& file) {
    SettingsStore store(file);
    TSettingsRecord s;
    LoadReceiverSettings(store, s);
    return s;
}

QStringList columnValues(const QString& databaseFile, const QString& column) {
    // A fresh connection name per call, so repeated calls never reuse a registered Qt connection.
    const QString name = QUuid::createUuid().toString();
    QStringList values;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(databaseFile);
        // If the file cannot be opened, the result is an empty list.
        if (db.open()) {
            QSqlQuery q(db);
            // Ordered by ID, so values come in row order.
            q.exec(QStringLiteral("SELECT \"%1\" FROM CheckRecv ORDER BY ID").arg(column));
            while (q.next())
                values << q.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return values;
}

QList<Word> pdfWords(const QString& pdf) {
    QProcess p;
    // With -bbox, pdftotext writes HTML with one <word> element per word, its box in points; "-"
    // sends it to standard output.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression re(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                       "yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QList<Word> words;
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        // Points become inches by dividing by 72, e.g. xMin 144 gives 2 inches; only &amp; is
        // unescaped in the text.
        words.append({m.captured(5).replace(QStringLiteral("&amp;"), QStringLiteral("&")),
                      m.captured(1).toDouble() / 72, m.captured(2).toDouble() / 72,
                      m.captured(3).toDouble() / 72, m.captured(4).toDouble() / 72});
    }
    return words;
}

QString pageSize(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    p.waitForFinished(30000);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    QString size;
    // Only these two lines are kept, each with its whitespace collapsed and ";" appended, e.g.
    // "Pages:      1" becomes "Pages: 1;".
    for (const QString& line : out.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Page size:")) ||
            line.startsWith(QLatin1String("Pages:")))
            size += line.simplified() + QLatin1Char(';');
    return size;
}

QImage renderGrey(const QString& pdf, const QString& folder, int dpi) {
    const QString base = QDir(folder).filePath(QFileInfo(pdf).completeBaseName());
    QProcess p;
    p.start(QStringLiteral("pdftoppm"),
            {QStringLiteral("-q"), QStringLiteral("-r"), QString::number(dpi),
             QStringLiteral("-gray"), QStringLiteral("-singlefile"), pdf, base});
    // A timeout or a nonzero exit code gives a null image.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QImage(base + QStringLiteral(".pgm"));
}

QString waitForPdfInfo(const QString& pdf, int ms) {
    QString info;
    TestSupport::waitUntil(
        [&] {
            QProcess p;
            p.start(QStringLiteral("pdfinfo"), {pdf});
            p.waitForFinished(30000);
            info = QString::fromUtf8(p.readAllStandardOutput());
            return info.contains(QLatin1String("Pages:"));
        },
        ms);
    // Checked again because the result of waitUntil is not used: output without "Pages:" becomes
    // an empty string.
    return info.contains(QLatin1String("Pages:")) ? info : QString();
}
} // namespace CashelTest
