#pragma once

#include "record/ShortString.h"

#include <QByteArray>
#include <QDateTime>
#include <QUuid>
#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little,
              "the check record is a little-endian byte image");

// The 67880-byte check record that travels, encrypted, from the writer to the receiver.
// Every offset is part of the interchange format; the static_asserts below pin them.
struct TCheckFileRecord {
    static constexpr std::size_t Size = 67880;
    static constexpr std::int32_t MaxSignatureSize = 65536;
    static constexpr const char* Marker = "NOVUS ORDO SECLORUM";

    ShortString<30> Header;
    ShortString<100> Name;
    ShortString<100> NameFirst;
    ShortString<100> NameMiddle;
    ShortString<100> Address1;
    ShortString<100> Address2;
    ShortString<50> City;
    ShortString<50> State;
    ShortString<15> PostalCode;
    ShortString<15> Phone1;
    ShortString<15> Phone2;
    ShortString<50> EmailAddress1;
    ShortString<50> EmailAddress2;
    ShortString<100> Key;
    ShortString<100> AccountName1;
    ShortString<100> AccountName2;
    ShortString<100> AccountAddress1;
    ShortString<100> AccountAddress2;
    ShortString<80> AccountCity;
    ShortString<20> AccountState;
    ShortString<15> AccountZip;
    ShortString<15> AccountTelephone;
    ShortString<50> BankName;
    ShortString<100> BankBranch;
    ShortString<100> BankAddress;
    ShortString<100> BankCityStateZip;
    ShortString<15> BankTelephone;
    ShortString<20> BankRouteCode;
    ShortString<20> BankAccountNumber;
    ShortString<10> BankNum1;
    ShortString<20> BankNum2;
    std::uint8_t reserved1[57];
    std::int32_t CheckNumber;
    std::uint8_t gap1[4];
    double CheckDate;         // days since 30 December 1899
    std::int64_t CheckAmount; // 1/10000 units
    ShortString<80> CheckMemo1;
    ShortString<80> CheckMemo2;
    std::uint8_t gap2[6];
    double DateTimeSent; // days since 30 December 1899, local time
    ShortString<100> Signature;
    std::uint8_t reserved2[81];
    std::uint8_t GUID[16]; // Windows layout: 32-bit, two 16-bit little-endian groups, 8 bytes
    std::uint8_t gap3[2];
    std::int32_t FeeForCheckNumber;
    std::int32_t SignatureGraphicSize;
    std::uint8_t reserved3[5];
    std::uint8_t SignatureGraphic[MaxSignatureSize];
    std::uint8_t gap4[3];

    // A record with every byte zero, as the writer starts.
    static TCheckFileRecord zeroed();
    static TCheckFileRecord fromBytes(const QByteArray& image); // first Size bytes; short = error
    QByteArray toBytes() const;

    bool hasMarker() const;
    void setMarker();

    QUuid guid() const;
    void setGuid(const QUuid& id);
    // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hexadecimal as the registry writes it.
    QString guidText() const;

    // The meaningful signature bytes; a size outside 0..65536 in a foreign record reads as none.
    std::int32_t signatureSize() const;
    QByteArray signatureBytes() const;
    // A picture larger than MaxSignatureSize is stored in fewer colours or smaller
    // (SignatureBmpThatFits), never cut.
    void setSignatureBytes(const QByteArray& bmp);
};

static_assert(sizeof(TCheckFileRecord) == TCheckFileRecord::Size);
static_assert(std::is_standard_layout_v<TCheckFileRecord>);
static_assert(std::is_trivially_copyable_v<TCheckFileRecord>);
static_assert(offsetof(TCheckFileRecord, Header) == 0);
static_assert(offsetof(TCheckFileRecord, Name) == 31);
static_assert(offsetof(TCheckFileRecord, NameFirst) == 132);
static_assert(offsetof(TCheckFileRecord, NameMiddle) == 233);
static_assert(offsetof(TCheckFileRecord, Address1) == 334);
static_assert(offsetof(TCheckFileRecord, Address2) == 435);
static_assert(offsetof(TCheckFileRecord, City) == 536);
static_assert(offsetof(TCheckFileRecord, State) == 587);
static_assert(offsetof(TCheckFileRecord, PostalCode) == 638);
static_assert(offsetof(TCheckFileRecord, Phone1) == 654);
static_assert(offsetof(TCheckFileRecord, Phone2) == 670);
static_assert(offsetof(TCheckFileRecord, EmailAddress1) == 686);
static_assert(offsetof(TCheckFileRecord, EmailAddress2) == 737);
static_assert(offsetof(TCheckFileRecord, Key) == 788);
static_assert(offsetof(TCheckFileRecord, AccountName1) == 889);
static_assert(offsetof(TCheckFileRecord, AccountName2) == 990);
static_assert(offsetof(TCheckFileRecord, AccountAddress1) == 1091);
static_assert(offsetof(TCheckFileRecord, AccountAddress2) == 1192);
static_assert(offsetof(TCheckFileRecord, AccountCity) == 1293);
static_assert(offsetof(TCheckFileRecord, AccountState) == 1374);
static_assert(offsetof(TCheckFileRecord, AccountZip) == 1395);
static_assert(offsetof(TCheckFileRecord, AccountTelephone) == 1411);
static_assert(offsetof(TCheckFileRecord, BankName) == 1427);
static_assert(offsetof(TCheckFileRecord, BankBranch) == 1478);
static_assert(offsetof(TCheckFileRecord, BankAddress) == 1579);
static_assert(offsetof(TCheckFileRecord, BankCityStateZip) == 1680);
static_assert(offsetof(TCheckFileRecord, BankTelephone) == 1781);
static_assert(offsetof(TCheckFileRecord, BankRouteCode) == 1797);
static_assert(offsetof(TCheckFileRecord, BankAccountNumber) == 1818);
static_assert(offsetof(TCheckFileRecord, BankNum1) == 1839);
static_assert(offsetof(TCheckFileRecord, BankNum2) == 1850);
static_assert(offsetof(TCheckFileRecord, reserved1) == 1871);
static_assert(offsetof(TCheckFileRecord, CheckNumber) == 1928);
static_assert(offsetof(TCheckFileRecord, CheckDate) == 1936);
static_assert(offsetof(TCheckFileRecord, CheckAmount) == 1944);
static_assert(offsetof(TCheckFileRecord, CheckMemo1) == 1952);
static_assert(offsetof(TCheckFileRecord, CheckMemo2) == 2033);
static_assert(offsetof(TCheckFileRecord, DateTimeSent) == 2120);
static_assert(offsetof(TCheckFileRecord, Signature) == 2128);
static_assert(offsetof(TCheckFileRecord, reserved2) == 2229);
static_assert(offsetof(TCheckFileRecord, GUID) == 2310);
static_assert(offsetof(TCheckFileRecord, FeeForCheckNumber) == 2328);
static_assert(offsetof(TCheckFileRecord, SignatureGraphicSize) == 2332);
static_assert(offsetof(TCheckFileRecord, reserved3) == 2336);
static_assert(offsetof(TCheckFileRecord, SignatureGraphic) == 2341);
static_assert(offsetof(TCheckFileRecord, gap4) == 67877);

// Date-times as days since 30 December 1899 00:00 (local time), the fraction the time of day.
// Conversions are plain calendar arithmetic on a date and a time of day, never through the
// local time zone: a day whose local midnight does not exist (a daylight-saving change at
// 00:00) converts like any other.
namespace DelphiTime {
double fromDateTime(const QDateTime& dt);
double fromDate(const QDate& date);
double fromDateAndTime(const QDate& date, const QTime& time);
QDateTime toDateTime(double days); // to the millisecond; invalid for a non-finite value
QDate toDate(double days);
// The date and time of day of a day count; false (both invalid) for a non-finite or far-off
// value.
bool split(double days, QDate& date, QTime& time);
} // namespace DelphiTime

// The signature picture as a Windows bitmap file that fits the record whole: as it is when it
// fits, else with a 256-colour palette, else black and white, else scaled down until it fits.
// Raises an Error naming the limit when the bytes are not a picture.
QByteArray SignatureBmpThatFits(const QByteArray& bmp);

class QImage;
// The signature picture as it is drawn over the check: the colour of its bottom-left pixel (the
// paper it was scanned on) is transparent, so the lines under it stay visible. A null image for
// bytes that are not a picture.
QImage SignatureOverlay(const QByteArray& bmp);
