// A decrypted record image from anywhere: every field must read without leaving the record.
#include "record/CheckFileRecord.h"

#include <QCoreApplication>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArray image(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // Pads a short input with zeros and cuts a long one, so fromBytes always gets exactly Size
    // bytes.
    image.resize(TCheckFileRecord::Size, '\0');
    TCheckFileRecord r = TCheckFileRecord::fromBytes(image);
    QString all = r.Header.text() + r.Name.text() + r.EmailAddress1.text() + r.Key.text() +
                  r.AccountName1.text() + r.BankNum1.text() + r.BankNum2.text() +
                  r.CheckMemo1.text() + r.CheckMemo2.text() + r.Signature.text() + r.guidText();
    all += DelphiTime::toDateTime(r.DateTimeSent).toString();
    all += DelphiTime::toDate(r.CheckDate).toString();
    const QByteArray sig = r.signatureBytes();
    // volatile keeps the marker read from being dropped by the optimiser.
    volatile bool marker = r.hasMarker();
    (void)marker;
    // This always returns 0. The sizes are summed only so that every value read above is used.
    return all.size() + sig.size() >= 0 ? 0 : 1;
}
