#pragma once

#include <QList>
#include <QString>

// The MICR line at the foot of a check, as each display puts it together from the check
// number, the routing code and the account number. Values are shown as stored; the symbols
// are the MICR characters "A" (transit) and "C" (on-us). The functions only decide texts and
// left edges; the windows and the printed page draw each text with DrawMicrText.

// One text of a MICR line: the control that shows it, its content and its left edge in the
// display's units (pixels of the check panel, or inches on the printed sheet).
struct MicrLabel {
    QString name;
    QString text;
    qreal x = 0;

    friend bool operator==(const MicrLabel&, const MicrLabel&) = default;
};

// Drafton's on-screen check: eight texts in 11-pixel MICR characters. The routing code, the
// account number and the second on-us symbol stand at fixed places; the three closing symbols
// follow 2 pixels after the right end of the text before them. A long account number moves
// its own symbol only: the check-number group at 390 stays where it is.
namespace WriterMicr {
inline constexpr qreal kFontPixels = 11;
inline constexpr qreal kSymbolGap = 2;
} // namespace WriterMicr
QList<MicrLabel> WriterMicrLabels(const QString& routeCode, const QString& accountNumber,
                                  int checkNumber);

// Cashel's on-screen check: three whole texts in 13-pixel MICR characters, built afresh from
// the column display texts each time the current check changes (so the symbols are never added
// twice). Each group starts at its place; when the group before it is long enough to reach that
// place, it starts 2 pixels after that group instead, so the groups never overprint.
namespace ReceiverMicr {
inline constexpr qreal kFontPixels = 13;
inline constexpr qreal kGroupGap = 2;
} // namespace ReceiverMicr
QList<MicrLabel> ReceiverMicrLabels(const QString& checkNumber, const QString& routeCode,
                                    const QString& accountNumber);

// The printed check: two texts at 10 points (the true E-13B size, 0.125 in per character), x in
// inches from the left of the sheet. A check number long enough to reach the routing line
// (seven digits or more) pushes it right to start in the next character cell, so the two
// groups never overprint on the check that goes to the bank.
namespace PrintedMicr {
inline constexpr qreal kFontPoints = 10;
inline constexpr qreal kTopInches = 3.12;
// The cut check is as wide as the sheet. Character positions are counted from its right edge,
// position 1 ending 5/16 in from it; positions 1 to 12 hold the amount the bank encodes and
// position 13 stays blank.
inline constexpr qreal kCheckRightInches = 8.5;
inline constexpr qreal kFirstPositionRightInches = kCheckRightInches - 5.0 / 16;
inline constexpr int kLastFreePosition = 14;
} // namespace PrintedMicr
QList<MicrLabel> PrintedMicrLabels(const QString& checkNumber, const QString& routeCode,
                                   const QString& accountNumber);
// The character position (1 at the right) of the last character of the printed line.
int PrintedMicrLastPosition(const QString& checkNumber, const QString& routeCode,
                            const QString& accountNumber);
// True when an account's printed MICR line reaches position 13 or the amount field: with check
// numbers of up to six digits (the usual ones), the routing and account group ends there.
bool MicrLineReachesAmountField(const QString& routeCode, const QString& accountNumber);
