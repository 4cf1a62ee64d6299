/*
 * Builds the texts and left edges of the MICR line for the two screen checks and the printed
 * sheet. Each builder joins the stored values with the transit and on-us symbols. It places a
 * later group from rightEnd of the group before it, so the earlier label must be built first.
 * PrintedMicrLastPosition and MicrLineReachesAmountField reuse PrintedMicrLabels, so they always
 * agree with the printed layout.
 */
#include "bankcodes/MicrLine.h"

#include "bankcodes/MicrDrawing.h"

#include <algorithm>
#include <cmath>

namespace {
const QString kTransit(Micr::kTransit);
const QString kOnUs(Micr::kOnUs);

// Every character, blank or not, counts one pitch toward the right edge.
qreal rightEnd(const MicrLabel& l, qreal pitch) {
    return l.x + MicrTextWidth(l.text, pitch);
}
} // namespace

QList<MicrLabel> WriterMicrLabels(const QString& routeCode, const QString& accountNumber,
                                  int checkNumber) {
    // An 11-pixel font gives a pitch of 9.9 px, so a nine-digit route at 78 ends at 167.1 and its
    // closing transit starts at 169.1.
    const qreal pitch = MicrPitchForFontSize(WriterMicr::kFontPixels);
    const qreal gap = WriterMicr::kSymbolGap;
    const MicrLabel route{QStringLiteral("dblblRouteCode"), routeCode, 78};
    const MicrLabel account{QStringLiteral("dblblAccountNumber"), accountNumber, 206};
    const MicrLabel number{QStringLiteral("lblCheckNumber"), QString::number(checkNumber), 400};
    return {
        {QStringLiteral("lblMicrCode1"), kTransit, 66},
        route,
        {QStringLiteral("lblMicrCodeRouteEnd"), kTransit, rightEnd(route, pitch) + gap},
        account,
        {QStringLiteral("lblMicrCodeAcctEnd"), kOnUs, rightEnd(account, pitch) + gap},
        {QStringLiteral("lblMicrCode4"), kOnUs, 390},
        number,
        {QStringLiteral("lblMicrCodeNumEnd"), kOnUs, rightEnd(number, pitch) + gap},
    };
}

QList<MicrLabel> ReceiverMicrLabels(const QString& checkNumber, const QString& routeCode,
                                    const QString& accountNumber) {
    const qreal pitch = MicrPitchForFontSize(ReceiverMicr::kFontPixels);
    const qreal gap = ReceiverMicr::kGroupGap;
    const MicrLabel number{QStringLiteral("dbLblCheckNumber"), kOnUs + checkNumber + kOnUs, 62};
    // The pitch is 11.7 px, so "C1234C" at 62 ends at 132.2, well short of 254, and the route
    // keeps its place.
    const MicrLabel route{QStringLiteral("dblblRouteCode"), kTransit + routeCode + kTransit,
                          std::max<qreal>(254, rightEnd(number, pitch) + gap)};
    const MicrLabel account{QStringLiteral("dblblAccountNumber"), accountNumber + kOnUs,
                            std::max<qreal>(374, rightEnd(route, pitch) + gap)};
    return {number, route, account};
}

QList<MicrLabel> PrintedMicrLabels(const QString& checkNumber, const QString& routeCode,
                                   const QString& accountNumber) {
    const qreal pitch = Micr::kPitchInches;
    const MicrLabel number{QStringLiteral("lblCheckNumberLine"), kOnUs + checkNumber + kOnUs, 1.75};
    // No gap is added here. A six-digit number makes 8 characters ending at 2.75 in, under 2.80,
    // while seven digits end at 2.875 and the routing text starts exactly there.
    const MicrLabel routing{QStringLiteral("lblCheckRoutingLine"),
                            kTransit + routeCode + kTransit + accountNumber + kOnUs,
                            std::max(2.80, rightEnd(number, pitch))};
    return {number, routing};
}

int PrintedMicrLastPosition(const QString& checkNumber, const QString& routeCode,
                            const QString& accountNumber) {
    const MicrLabel last = PrintedMicrLabels(checkNumber, routeCode, accountNumber).last();
    const qreal right = rightEnd(last, Micr::kPitchInches);
    // The position whose cell holds the last character (a small tolerance for rounding).
    const qreal cells = (PrintedMicr::kFirstPositionRightInches - right) / Micr::kPitchInches;
    // A line ending exactly at 8.1875 in gives cells 0 and position 1, and one ending 0.125 in
    // earlier gives position 2. The tolerance stops 0.9999999 from flooring to 0.
    return static_cast<int>(std::floor(cells + 1e-6)) + 1;
}

bool MicrLineReachesAmountField(const QString& routeCode, const QString& accountNumber) {
    // An empty check number still yields "CC", so the routing group starts at 2.80 as it does for
    // short numbers. Reaching means a last position of 13 or less.
    return PrintedMicrLastPosition(QString(), routeCode, accountNumber) <
           PrintedMicr::kLastFreePosition;
}
