#pragma once

#include "core/Locale.h"
#include "crypto/CheckCipher.h"
#include "record/CheckFileRecord.h"

#include <QByteArray>
#include <QString>

// Key texts, e-check file names and the reading and writing of e-check files.
namespace KeyText {
// "%12.5f-%s" of a day count and an address, the decimal separator the locale's.
QByteArray format(double days, const QByteArray& address, QChar decimalSeparator);
// Removes characters with codes 0 to 32 at both ends.
QByteArray stripped(const QByteArray& text);
// Lower-cases A to Z only; every other byte stays.
QByteArray lowerAZ(const QByteArray& text);
} // namespace KeyText

// "yyyymmdd.hhmmsszzz" of a day count.
QString SendStamp(double dateTimeSent);
// The send time a file name carries in the 18 characters before its last four; an impossible
// date or time is an error.
double SendTimeFromFileName(const QString& path);

// The payer name as it may stand in a file name: characters a file system refuses become "_".
QString FileNameSafe(const QString& name);
QString CheckFileName(const QString& outFolder, const TCheckFileRecord& record);
QString FeeFileName(const QString& outFolder, const TCheckFileRecord& fee);

// Encrypts a copy of the record whose Key is stripped; the key text is that Key lower-cased.
QByteArray EncryptCheckRecord(const CheckCipher& cipher, const TCheckFileRecord& record);
// Rebuilds the key from the path's stamp and the recipient address, then decrypts. Whether the
// key was right is told by the result's marker (hasMarker()).
TCheckFileRecord DecryptCheckRecord(const CheckCipher& cipher, const QString& path,
                                    const QByteArray& encrypted, const QString& recipient,
                                    const LocaleInfo& locale = LocaleInfo::current());

// Complete the record (signature, marker), encrypt it and write it into the out folder under its
// temporary name, then rename: a crash never leaves a half-written e-check file. Returns the path.
QString WriteCheckFile(const CheckCipher& cipher, TCheckFileRecord& check, const QString& outFolder,
                       const QByteArray& signatureBmp);
QString WriteFeeFile(const CheckCipher& cipher, TCheckFileRecord& fee, const QString& outFolder,
                     const QByteArray& signatureBmp);

// The first record of an e-check file; a missing, unreadable or short file is an error.
QByteArray ReadCheckFile(const QString& path);
