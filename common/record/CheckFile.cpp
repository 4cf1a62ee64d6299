/*
 * Writes and reads encrypted e-check files, each holding one fixed-size TCheckFileRecord and named
 * from the payer and the send time. The cipher key is text: the send time as a day count, then "-"
 * and an address. EncryptCheckRecord takes it from the record's own Key. DecryptCheckRecord
 * rebuilds it from the send time read back out of the file name, so SendStamp, the file names,
 * SendTimeFromFileName and KeyText::format must agree. ReadCheckFile supplies the raw bytes for
 * decryption.
 */
#include "record/CheckFile.h"

#include "core/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KeyText {
QByteArray format(double days, const QByteArray& address, QChar decimalSeparator) {
    char buf[64];
    // to_chars is locale-independent; the regional separator is put in afterwards.
    const auto res = std::to_chars(buf, buf + sizeof buf, days, std::chars_format::fixed, 5);
    QByteArray number(buf, res.ptr - buf);
    const QByteArray sep = Ansi::fromUnicode(QString(decimalSeparator));
    number.replace('.', sep);
    if (number.size() < 12)
        number.prepend(QByteArray(12 - number.size(), ' '));
    return number + '-' + address;
}

QByteArray stripped(const QByteArray& text) {
    qsizetype b = 0, e = text.size();
    // Every byte up to 32 counts, control bytes and the space alike. This removes the padding that
    // format puts in front.
    while (b < e && static_cast<unsigned char>(text[b]) <= 32)
        ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= 32)
        --e;
    return text.mid(b, e - b);
}

QByteArray lowerAZ(const QByteArray& text) {
    QByteArray out = text;
    // Only ASCII letters change; bytes from 0x80 up stay as they are.
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}
} // namespace KeyText

QString SendStamp(double dateTimeSent) {
    QDate date;
    QTime time;
    DelphiTime::split(dateTimeSent, date, time);
    // An invalid date gives an empty stamp. Otherwise the stamp is 18 characters: eight date
    // digits, ".", then nine time digits ending in milliseconds.
    if (!date.isValid())
        return {};
    return date.toString(QStringLiteral("yyyyMMdd.")) + time.toString(QStringLiteral("HHmmsszzz"));
}

double SendTimeFromFileName(const QString& path) {
    const qsizetype n = path.size();
    // The last four characters are the ".$$$" extension, so the 18 before them are the stamp.
    // Index 8 is its ".", which is why the hour starts at 9.
    const QString stamp = n >= 22 ? path.mid(n - 22, 18) : QString();
    auto part = [&](qsizetype from, qsizetype len, int fallback) {
        bool ok = false;
        const QString digits = stamp.mid(from, len);
        const int v = digits.toInt(&ok);
        return ok ? v : fallback;
    };
    // A piece that does not parse falls back to 2000-01-01 00:00:00.000. Only numbers out of range
    // make the date or time invalid and reach the throw.
    const QDate date(part(0, 4, 2000), part(4, 2, 1), part(6, 2, 1));
    const int h = part(9, 2, 0), m = part(11, 2, 0), s = part(13, 2, 0), ms = part(15, 3, 0);
    if (!date.isValid() || !QTime::isValid(h, m, s, ms))
        throw Error(QStringLiteral("The file name does not carry a valid send time: \"%1\"")
                        .arg(QFileInfo(path).fileName()));
    return DelphiTime::fromDateAndTime(date, QTime(h, m, s, ms));
}

QString FileNameSafe(const QString& name) {
    QString out = name;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        // Each control character, DEL and character reserved in Windows file names becomes '_', so
        // the length stays the same.
        if (u < 32 || u == 127 || u == '/' || u == '\\' || u == ':' || u == '*' || u == '?' ||
            u == '"' || u == '<' || u == '>' || u == '|')
            c = QLatin1Char('_');
    }
    return out;
}

namespace {
QString folderWithSeparator(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString writeRecordFile(const CheckCipher& cipher, TCheckFileRecord& record, const QString& path,
                        const QByteArray& signatureBmp) {
    // The caller's record is changed too: it keeps the signature and the marker after the call.
    record.setSignatureBytes(signatureBmp);
    record.setMarker();
    const QByteArray image = EncryptCheckRecord(cipher, record);
    // QSaveFile writes to a temporary file and renames it only on commit, so a failed write leaves
    // nothing under the e-check name.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(image) != image.size() || !file.commit())
        throw Error(QStringLiteral("Cannot write the e-check file \"%1\": %2")
                        .arg(QDir::toNativeSeparators(path), file.errorString()));
    return path;
}
} // namespace

QString CheckFileName(const QString& outFolder, const TCheckFileRecord& record) {
    // The send stamp must come last, just before ".$$$", because SendTimeFromFileName reads it
    // from the end of the name.
    return QStringLiteral("%1$$$ Drafton Check from %2 %3.$$$")
        .arg(folderWithSeparator(outFolder), FileNameSafe(record.AccountName1.text()),
             SendStamp(record.DateTimeSent));
}

QString FeeFileName(const QString& outFolder, const TCheckFileRecord& fee) {
    return QStringLiteral("%1$$$ Drafton Fee from %2 %3.$$$")
        .arg(folderWithSeparator(outFolder), FileNameSafe(fee.AccountName1.text()),
             SendStamp(fee.DateTimeSent));
}

QByteArray EncryptCheckRecord(const CheckCipher& cipher, const TCheckFileRecord& record) {
    if (!cipher.isCreated())
        throw Error(OpenSsl::cipherMissingMessage());
    // The image carries Key stripped; the caller's record stays as it is.
    QByteArray image = record.toBytes();
    ShortString<100> key = record.Key;
    key.setBytes(KeyText::stripped(record.Key.bytes()));
    // The stripped Key is copied over the Key's bytes in the serialized image at its struct
    // offset. The key text passed to the cipher is also lowered, A-Z only.
    std::memcpy(image.data() + offsetof(TCheckFileRecord, Key), &key, sizeof key);
    return cipher.encrypt(KeyText::lowerAZ(key.bytes()), std::move(image));
}

TCheckFileRecord DecryptCheckRecord(const CheckCipher& cipher, const QString& path,
                                    const QByteArray& encrypted, const QString& recipient,
                                    const LocaleInfo& locale) {
    if (!cipher.isCreated())
        throw Error(OpenSsl::cipherMissingMessage());
    // A longer input is accepted, but only its first Size bytes are decrypted.
    if (static_cast<std::size_t>(encrypted.size()) < TCheckFileRecord::Size)
        throw Error(QStringLiteral("The check file is too short"));
    const double sent = SendTimeFromFileName(path);
    // The separator comes from the receiver's locale and the address is the lowered recipient.
    // Decryption works only when this text equals the sender's stripped, lowered Key.
    const QByteArray key = KeyText::stripped(KeyText::format(
        sent, KeyText::lowerAZ(Ansi::fromUnicode(recipient)), locale.decimalSeparator));
    return TCheckFileRecord::fromBytes(
        cipher.decrypt(key, encrypted.left(static_cast<qsizetype>(TCheckFileRecord::Size))));
}

QString WriteCheckFile(const CheckCipher& cipher, TCheckFileRecord& check, const QString& outFolder,
                       const QByteArray& signatureBmp) {
    // Only a check is zeroed here; a fee keeps its FeeForCheckNumber.
    check.FeeForCheckNumber = 0;
    return writeRecordFile(cipher, check, CheckFileName(outFolder, check), signatureBmp);
}

QString WriteFeeFile(const CheckCipher& cipher, TCheckFileRecord& fee, const QString& outFolder,
                     const QByteArray& signatureBmp) {
    return writeRecordFile(cipher, fee, FeeFileName(outFolder, fee), signatureBmp);
}

QByteArray ReadCheckFile(const QString& path) {
    // Opened without blocking and checked before reading: a FIFO or a device planted under an
    // e-check name must not hold the reader.
    const QByteArray native = QFile::encodeName(path);
    // O_NONBLOCK keeps open from waiting on a FIFO with no writer. O_CLOEXEC keeps the descriptor
    // out of child processes.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw Error(
            QStringLiteral("Cannot open \"%1\": %2")
                .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(errno))));
    // The destructor closes the descriptor on every exit, throws included.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st = {};
    // fstat checks the descriptor already open, so the file checked is the one that gets read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        throw Error(
            QStringLiteral("\"%1\" is not a regular file").arg(QDir::toNativeSeparators(path)));
    // At most one record's worth of bytes is read; anything after it is ignored.
    QByteArray data(static_cast<qsizetype>(TCheckFileRecord::Size), Qt::Uninitialized);
    qsizetype got = 0;
    while (got < data.size()) {
        const ssize_t n = ::read(fd, data.data() + got, static_cast<size_t>(data.size() - got));
        // A read cut short by a signal is retried; 0 means end of file.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw Error(QStringLiteral("Cannot read \"%1\": %2")
                            .arg(QDir::toNativeSeparators(path),
                                 QString::fromLocal8Bit(std::strerror(errno))));
        if (n == 0)
            break;
        got += n;
    }
    // A file ending before one full record fails here, not in decryption.
    if (got < data.size())
        throw Error(QStringLiteral("\"%1\" is shorter than one check record")
                        .arg(QDir::toNativeSeparators(path)));
    return data;
}
