/*
 * Copies the check record to and from its byte image, reads and sets its marker, GUID and
 * signature, shrinks a signature bitmap until it fits, converts day counts to and from Qt dates
 * and builds a signature overlay. fromBytes and toBytes copy the struct whole, gaps and reserved
 * bytes included. setSignatureBytes goes through SignatureBmpThatFits, and signatureSize clamps
 * the stored size before signatureBytes reads it.
 */
#include "record/CheckFileRecord.h"

#include "core/Error.h"

#include <QBuffer>
#include <QImage>
#include <QLocale>
#include <cmath>
#include <cstring>

namespace {
const QDate kEpoch(1899, 12, 30);
} // namespace

TCheckFileRecord TCheckFileRecord::zeroed() {
    TCheckFileRecord r;
    // memset, not value-initialisation, so the gaps and reserved bytes that toBytes copies out are
    // zero too.
    std::memset(static_cast<void*>(&r), 0, sizeof r);
    return r;
}

TCheckFileRecord TCheckFileRecord::fromBytes(const QByteArray& image) {
    // A longer image is accepted; only its first Size bytes are used.
    if (static_cast<std::size_t>(image.size()) < Size)
        throw Error(QStringLiteral("The check file is too short (%1 of %2 bytes)")
                        .arg(image.size())
                        .arg(Size));
    TCheckFileRecord r;
    std::memcpy(static_cast<void*>(&r), image.constData(), Size);
    return r;
}

QByteArray TCheckFileRecord::toBytes() const {
    return QByteArray(reinterpret_cast<const char*>(this), static_cast<qsizetype>(Size));
}

bool TCheckFileRecord::hasMarker() const {
    // The length byte must be exactly 19 as well: a longer Header that merely starts with the
    // marker does not count.
    return Header.length == 19 && std::memcmp(Header.chars, Marker, 19) == 0;
}

void TCheckFileRecord::setMarker() {
    Header.setBytes(QByteArray(Marker));
}

QUuid TCheckFileRecord::guid() const {
    // Windows layout: Data1..Data3 little-endian, Data4 as bytes.
    std::uint32_t d1;
    std::uint16_t d2, d3;
    std::memcpy(&d1, GUID, 4);
    std::memcpy(&d2, GUID + 4, 2);
    std::memcpy(&d3, GUID + 6, 2);
    return QUuid(d1, d2, d3, GUID[8], GUID[9], GUID[10], GUID[11], GUID[12], GUID[13], GUID[14],
                 GUID[15]);
}

// Copies in native byte order, pinned to little-endian by the header's static_assert, so guid()
// reads the same value back.
void TCheckFileRecord::setGuid(const QUuid& id) {
    std::memcpy(GUID, &id.data1, 4);
    std::memcpy(GUID + 4, &id.data2, 2);
    std::memcpy(GUID + 6, &id.data3, 2);
    std::memcpy(GUID + 8, id.data4, 8);
}

QString TCheckFileRecord::guidText() const {
    return guid().toString(QUuid::WithBraces).toUpper();
}

std::int32_t TCheckFileRecord::signatureSize() const {
    // A stored size of -1 or 70000 reads as 0, so signatureBytes never reads past the array.
    return SignatureGraphicSize < 0 || SignatureGraphicSize > MaxSignatureSize
               ? 0
               : SignatureGraphicSize;
}

QByteArray TCheckFileRecord::signatureBytes() const {
    return QByteArray(reinterpret_cast<const char*>(SignatureGraphic), signatureSize());
}

void TCheckFileRecord::setSignatureBytes(const QByteArray& picture) {
    // SignatureBmpThatFits either returns at most MaxSignatureSize bytes or throws, and a throw
    // leaves the record unchanged.
    const QByteArray bmp = SignatureBmpThatFits(picture);
    const auto n = std::min<qsizetype>(bmp.size(), MaxSignatureSize);
    // Zeroing the whole array first leaves no bytes of an earlier, longer picture behind the new
    // one.
    std::memset(SignatureGraphic, 0, sizeof SignatureGraphic);
    std::memcpy(SignatureGraphic, bmp.constData(), static_cast<std::size_t>(n));
    SignatureGraphicSize = static_cast<std::int32_t>(n);
}

namespace {
QByteArray bmpBytes(const QImage& image) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return out;
}
} // namespace

QByteArray SignatureBmpThatFits(const QByteArray& bmp) {
    constexpr qsizetype limit = TCheckFileRecord::MaxSignatureSize;
    // A picture that already fits is returned byte for byte, not re-encoded.
    if (bmp.size() <= limit)
        return bmp;
    QImage image;
    if (!image.loadFromData(bmp)) {
        const QLocale english(QLocale::English);
        throw Error(QStringLiteral("The signature picture (%1 bytes) is larger than the %2 bytes "
                                   "an e-check can carry, and it cannot be read to make it "
                                   "smaller.")
                        .arg(english.toString(bmp.size()), english.toString(limit)));
    }
    // Tries 256 colours, then black and white, each converted from the original image rather than
    // from the previous attempt.
    for (const auto format : {QImage::Format_Indexed8, QImage::Format_Mono}) {
        QByteArray fewer = bmpBytes(image.convertToFormat(format, Qt::ThresholdDither));
        if (fewer.size() <= limit)
            return fewer;
    }
    QImage mono = image.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    // Each pass shrinks the last result to three quarters, e.g. 400 by 200 becomes 300 by 150;
    // max(1, ...) keeps each side at least one pixel.
    while (true) {
        mono = mono.scaled(std::max(1, mono.width() * 3 / 4), std::max(1, mono.height() * 3 / 4),
                           Qt::KeepAspectRatio, Qt::FastTransformation);
        QByteArray smaller = bmpBytes(mono);
        if (smaller.size() <= limit)
            return smaller;
    }
}

namespace DelphiTime {
double fromDate(const QDate& date) {
    return static_cast<double>(kEpoch.daysTo(date));
}

double fromDateAndTime(const QDate& date, const QTime& t) {
    // Milliseconds of the day over 86400000, e.g. 06:00 gives 21600000 / 86400000 = 0.25 of a day.
    const double fraction =
        (t.hour() * 3600000.0 + t.minute() * 60000.0 + t.second() * 1000.0 + t.msec()) / 86400000.0;
    return fromDate(date) + fraction;
}

double fromDateTime(const QDateTime& dt) {
    return fromDateAndTime(dt.date(), dt.time());
}

bool split(double days, QDate& date, QTime& time) {
    date = QDate();
    time = QTime();
    if (!std::isfinite(days) || std::fabs(days) > 3.0e6)
        return false;
    // floor keeps the time of day positive for a negative count: -0.25 gives day -1 and a fraction
    // of 0.75, which is 18:00.
    const double whole = std::floor(days);
    auto ms = static_cast<qint64>(std::llround((days - whole) * 86400000.0));
    auto day = static_cast<qint64>(whole);
    // Rounding to the millisecond can reach a whole day, e.g. 0.9999999999 of a day gives 86400000
    // ms; that becomes 00:00 of the next day.
    if (ms >= 86400000) {
        ms -= 86400000;
        ++day;
    }
    date = kEpoch.addDays(day);
    time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms));
    return true;
}

QDateTime toDateTime(double days) {
    QDate date;
    QTime time;
    if (!split(days, date, time))
        return {};
    return QDateTime(date, time);
}

// split's result is ignored: a rejected count returns the invalid QDate that split set.
QDate toDate(double days) {
    QDate date;
    QTime time;
    split(days, date, time);
    return date;
}
} // namespace DelphiTime

QImage SignatureOverlay(const QByteArray& bmp) {
    QImage image;
    if (bmp.isEmpty() || !image.loadFromData(bmp))
        return {};
    const QRgb paper = image.pixel(0, image.height() - 1);
    image = image.convertToFormat(QImage::Format_ARGB32);
    // Matches on RGB only, alpha ignored; every matching pixel anywhere in the picture becomes
    // transparent, not only the border.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & RGB_MASK) == (paper & RGB_MASK))
                image.setPixel(x, y, 0);
    return image;
}
