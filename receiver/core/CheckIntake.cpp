#include "CheckIntake.h"

#include "TdataCashel.h"
#include "core/Clock.h"
#include "core/Error.h"
#include "numwords/NumWords.h"
#include "record/CheckFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <cstdio>

const QString CheckIntake::AddressMismatchMessage = QStringLiteral(
    "The check could not be opened because:\r\n\r\nThe email address you entered in "
    "Settings\r\ndoes not match the email address for the \r\nrecipient of this check.");
const QString CheckIntake::UnableToOpenMessage = QStringLiteral("Unable to open the check");

namespace {
// The signature picture travels as a Windows bitmap file of at most 65535 bytes.
constexpr qsizetype kMaxSignatureBytes = 65535;
} // namespace

CheckIntake::CheckIntake(TdataCashel& data, QString doneFolder)
    : m_data(data), m_doneFolder(std::move(doneFolder)),
      m_buffer(std::make_unique<TCheckFileRecord>(TCheckFileRecord::zeroed())) {}

CheckIntake::~CheckIntake() = default;

CheckIntake::Outcome CheckIntake::OpenCheck(const QString& path) {
    try {
        const QByteArray encrypted = ReadCheckFile(path);
        *m_buffer = DecryptCheckRecord(m_cipher, path, encrypted, m_recipient);
    } catch (const std::exception&) {
        throw Error(UnableToOpenMessage);
    }
    // A wrong recipient address, a check for someone else and a renamed file all give another
    // key, which shows as a missing marker.
    if (!m_buffer->hasMarker())
        throw Error(AddressMismatchMessage);
    try {
        // The mailbox keeps every message, so the same check comes again on every fetch.
        const bool known = m_data.containsGuid(m_buffer->guidText());
        if (!known)
            StoreCheck();
        ArchiveCheckFile(path, m_doneFolder);
        return known ? Outcome::AlreadyStored : Outcome::Stored;
    } catch (const std::exception&) {
        throw Error(UnableToOpenMessage);
    }
}

void CheckIntake::StoreCheck() {
    TableCursor& t = m_data.tblCheckRecv();
    if (!t.IsOpen())
        t.Open();
    const TCheckFileRecord& r = *m_buffer;
    t.Append();
    try {
        auto set = [&t](const char* field, const QVariant& value) {
            t.SetFieldValue(QLatin1String(field), value);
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
        set("AccountName1", r.AccountName1.text());
        set("AccountName2", r.AccountName2.text());
        set("AccountAddress1", r.AccountAddress1.text());
        set("AccountAddress2", r.AccountAddress2.text());
        set("AccountCity", r.AccountCity.text());
        set("AccountState", r.AccountState.text());
        set("AccountZip", r.AccountZip.text());
        set("AccountTelephone", r.AccountTelephone.text());
        set("BankName", r.BankName.text());
        set("BankAddress", r.BankAddress.text());
        set("BankBranch", r.BankBranch.text());
        set("BankCityStateZip", r.BankCityStateZip.text());
        set("BankTelephone", r.BankTelephone.text());
        set("BankRouteCode", r.BankRouteCode.text());
        set("BankAccountNumber", r.BankAccountNumber.text());
        set("BankNum1", r.BankNum1.text());
        set("BankNum2", r.BankNum2.text());
        set("Key", r.Key.text());
        set("Signature", r.Signature.text());
        set("AmountText",
            DefaultNumWords.AmountToWords(static_cast<double>(r.CheckAmount) / 10000.0, false));
        StoreSignature();
        t.Post();
    } catch (...) {
        t.Cancel();
        throw;
    }
}

void CheckIntake::StoreSignature() {
    // The picture is checked in memory: no scratch file anywhere.
    const QByteArray bmp = m_buffer->signatureBytes().left(kMaxSignatureBytes);
    if (!bmp.isEmpty() && QImage::fromData(bmp, "BMP").isNull())
        throw Error(QStringLiteral("Bitmap image is not valid"));
    m_data.tblCheckRecv().SetFieldValue(QStringLiteral("SignatureGraphic"),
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

QStringList InboxCheckFiles(const QString& inFolder) {
    QStringList files;
    const QDir in(inFolder);
    for (const QString& name : FindFiles(inFolder, QStringLiteral("*.$$$")))
        files << in.filePath(name);
    return files;
}
