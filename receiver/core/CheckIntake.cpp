#include "CheckIntake.h"

#include "TdataCashel.h"
#include "core/Clock.h"
#include "core/Error.h"
#include "numwords/NumWords.h"
#include "numwords/NumWordsEnglish.h"
#include "record/AccountFields.h"
#include "record/CheckFile.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QThread>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

const QString CheckIntake::AddressMismatchMessage = QStringLiteral(
    "The check could not be opened because:\r\n\r\nThe email address you entered in "
    "Settings\r\ndoes not match the email address for the \r\nrecipient of this check.");
const QString CheckIntake::UnableToOpenMessage = QStringLiteral("Unable to open the check");

namespace {
// The signature picture travels as a Windows bitmap file of at most 65535 bytes.
constexpr qsizetype kMaxSignatureBytes = 65535;
constexpr int kLockWaitMs = 60000;
} // namespace

CheckIntake::CheckIntake(TdataCashel& data, QString doneFolder)
    : m_data(data), m_doneFolder(std::move(doneFolder)),
      m_buffer(std::make_unique<TCheckFileRecord>(TCheckFileRecord::zeroed())),
      // Beside the database: one lock per data folder, whoever takes checks in (Cashel, a
      // second Cashel, echeck).
      m_lockPath(data.database().filePath() + QStringLiteral(".intake-lock")) {}

CheckIntake::~CheckIntake() = default;

QString CheckIntake::AmountText(double amount) {
    try {
        return DefaultNumWords.AmountToWords(amount, false);
    } catch (const Error&) {
        // United States: the English driver's "Dollars".
        TNumWordsEnglish english(1);
        return english.toUnicode(english.AmountToWords(amount, false));
    }
}

CheckIntake::Outcome CheckIntake::OpenCheck(const QString& path) {
    // flock() on a file that stays: the lock goes with the process however it ends, and taking
    // it writes nothing (a lock file made per check costs a sync to disk each time).
    const int fd = ::open(QFile::encodeName(m_lockPath).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        throw Error(UnableToOpenMessage);
    struct Unlock {
        int fd;
        ~Unlock() { ::close(fd); } // also lets go of the lock
    } unlock{fd};
    // An intake takes milliseconds a file; a long wait means a stuck program, not a queue.
    const QDeadlineTimer deadline(kLockWaitMs);
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || deadline.hasExpired())
            throw Error(UnableToOpenMessage);
        QThread::msleep(5);
    }
    return OpenLocked(path);
}

CheckIntake::Outcome CheckIntake::OpenLocked(const QString& path) {
    // Another intake may have stored and archived this very file while we waited for the lock.
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink() &&
        QFileInfo::exists(QDir(m_doneFolder).filePath(info.fileName())))
        return Outcome::AlreadyStored;
    try {
        const QByteArray encrypted = ReadCheckFile(path);
        *m_buffer = DecryptCheckRecord(m_cipher, path, encrypted, m_recipient);
    } catch (const std::exception&) {
        throw Error(UnableToOpenMessage);
    }
    const Outcome outcome = StoreBuffer();
    try {
        ArchiveCheckFile(path, m_doneFolder);
    } catch (const std::exception&) {
        throw Error(UnableToOpenMessage);
    }
    return outcome;
}

CheckIntake::Outcome CheckIntake::StoreRecord(const TCheckFileRecord& record) {
    *m_buffer = record;
    return StoreBuffer();
}

CheckIntake::Outcome CheckIntake::StoreBuffer() {
    // A wrong recipient address, a check for someone else and a renamed file all give another
    // key, which shows as a missing marker.
    if (!m_buffer->hasMarker())
        throw Error(AddressMismatchMessage);
    try {
        // The mailbox keeps every message, so the same check comes again on every fetch.
        if (m_data.containsCheck(m_buffer->guidText(), m_buffer->CheckNumber))
            return Outcome::AlreadyStored;
        try {
            StoreCheck();
        } catch (const std::exception&) {
            // The unique index refused it: a writer outside the lock stored it first.
            if (!m_data.containsCheck(m_buffer->guidText(), m_buffer->CheckNumber))
                throw;
            return Outcome::AlreadyStored;
        }
        return Outcome::Stored;
    } catch (const std::exception&) {
        throw Error(UnableToOpenMessage);
    }
}

void CheckIntake::StoreCheck() {
    TableCursor& t = m_data.tblCheckRecv();
    if (!t.isOpen())
        t.open();
    const TCheckFileRecord& r = *m_buffer;
    t.append();
    try {
        auto set = [&t](const char* field, const QVariant& value) {
            t.setFieldValue(QLatin1String(field), value);
        };
        set("Name", r.Name.text());
        set("NameFirst", r.NameFirst.text());
        set("NameMiddle", r.NameMiddle.text());
        set("Address1", r.Address1.text());
        set("Address2", r.Address2.text());
        set("City", r.City.text());
        set("State", r.State.text());
        set("PostalCode", r.PostalCode.text());
        set("Phone1", r.Phone1.text());
        set("Phone2", r.Phone2.text());
        set("EmailAddress1", r.EmailAddress1.text());
        set("EmailAddress2", r.EmailAddress2.text());
        set("CheckNumber", r.CheckNumber);
        set("CheckDate", DelphiTime::toDate(r.CheckDate));
        set("CheckAmount", qlonglong(r.CheckAmount));
        set("CheckMemo1", r.CheckMemo1.text());
        set("CheckMemo2", r.CheckMemo2.text());
        set("Disposition", 0);
        set("GUID", r.guidText());
        set("DispositionTimestamp", Clock::current().now());
        for (const AccountField& f : AccountFields())
            set(f.recordColumn, f.fromRecord(r));
        set("Key", r.Key.text());
        set("Signature", r.Signature.text());
        set("AmountText", AmountText(static_cast<double>(r.CheckAmount) / 10000.0));
        StoreSignature();
        t.post();
    } catch (...) {
        t.cancel();
        throw;
    }
}

void CheckIntake::StoreSignature() {
    // The picture is checked in memory: no scratch file anywhere.
    const QByteArray bmp = m_buffer->signatureBytes().left(kMaxSignatureBytes);
    if (!bmp.isEmpty() && QImage::fromData(bmp, "BMP").isNull())
        throw Error(QStringLiteral("Bitmap image is not valid"));
    m_data.tblCheckRecv().setFieldValue(QStringLiteral("SignatureGraphic"),
                                        bmp.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray))
                                                      : QVariant(bmp));
}

void ArchiveCheckFile(const QString& path, const QString& doneFolder) {
    const QString target = QDir(doneFolder).filePath(QFileInfo(path).fileName());
    // On one file system a rename moves the file at once and replaces an older copy whole.
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(target).constData()) == 0)
        return;
    // Elsewhere: copy beside the target first, so an older copy is replaced only by a whole
    // file.
    const QString part = target + QStringLiteral(".part");
    QFile::remove(part);
    if (!QFile::copy(path, part))
        throw Error(QStringLiteral("Cannot copy \"%1\" to \"%2\"").arg(path, doneFolder));
    QFile::remove(target);
    if (!QFile::rename(part, target)) {
        QFile::remove(part);
        throw Error(QStringLiteral("Cannot copy \"%1\" to \"%2\"").arg(path, doneFolder));
    }
    QFile::remove(path);
}

QStringList FindFiles(const QString& folder, const QString& mask) {
    return QDir(folder).entryList(
        QStringList{mask}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDir::Unsorted);
}

bool IsCheckFileArgument(const QString& argument) {
    const qsizetype dot = argument.lastIndexOf(QLatin1Char('.'));
    return argument.size() > 10 && dot >= 0 && argument.mid(dot) == QLatin1String(".$$$");
}

QStringList InboxCheckFiles(const QString& inFolder, const InboxReporter& report) {
    QStringList files;
    const QDir in(inFolder);
    for (const QString& name : FindFiles(inFolder, QStringLiteral("*.$$$"))) {
        const QString path = in.filePath(name);
        struct stat st = {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
            // Gone since the listing: another intake on this folder has taken it.
            continue;
        }
        if (S_ISREG(st.st_mode))
            files << path;
        else if (report)
            report(QStringLiteral("Skipped, not a regular file: %1").arg(path));
    }
    return files;
}

void MoveFilesAside(const QStringList& paths, const QString& folder) {
    if (!QDir().mkpath(folder))
        throw Error(QStringLiteral("Cannot create the folder \"%1\"")
                        .arg(QDir::toNativeSeparators(folder)));
    const QDir to(folder);
    QStringList notMoved;
    for (const QString& path : paths) {
        const QString name = QFileInfo(path).fileName();
        QString target = to.filePath(name);
        for (int n = 2; QFileInfo::exists(target); ++n)
            target = to.filePath(QStringLiteral("%1 (%2)").arg(name).arg(n));
        if (!QFile::rename(path, target))
            notMoved << QDir::toNativeSeparators(path);
    }
    if (!notMoved.isEmpty())
        throw Error(
            QStringLiteral("These files could not be moved into \"%1\":\r\n%2")
                .arg(QDir::toNativeSeparators(folder), notMoved.join(QStringLiteral("\r\n"))));
}
