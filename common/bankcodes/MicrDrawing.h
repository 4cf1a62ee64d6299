#pragma once

#include <QChar>
#include <QPainterPath>
#include <QPointF>
#include <QString>

class QPainter;

// E-13B check characters drawn from our own outlines, so the MICR line looks the same whether
// or not a MICR font is installed. The characters are designed on a grid of 0.013 in squares:
// digits are 9 squares (0.117 in) tall and every character takes the same pitch of 0.125 in.
// The texts use plain characters: the digits, "A" transit, "B" amount, "C" on-us, "D" dash.
// Any other character (a blank, a hyphen typed into a routing code) takes one empty cell.
namespace Micr {
inline constexpr qreal kSquareInches = 0.013;
inline constexpr qreal kPitchInches = 0.125;
inline constexpr qreal kDigitHeightSquares = 9;
inline constexpr qreal kDigitHeightInches = kDigitHeightSquares * kSquareInches;
inline constexpr qreal kSquaresPerPitch = kPitchInches / kSquareInches;

inline constexpr QChar kTransit = u'A';
inline constexpr QChar kAmount = u'B';
inline constexpr QChar kOnUs = u'C';
inline constexpr QChar kDash = u'D';
} // namespace Micr

// True for the fourteen characters that have an E-13B shape.
bool IsMicrCharacter(QChar c);

// The outline of one character in grid squares: x from 0 to the pitch (kSquaresPerPitch),
// baseline at y = 0, ink above it (negative y). Empty for characters without a shape.
QPainterPath MicrGlyphOutline(QChar c);

// Pitch (device units per character) of a MICR font of the given size: a 10-point font gives
// the true 0.125 in pitch, and on screen a 13-pixel font gives 11.7-pixel characters.
qreal MicrPitchForFontSize(qreal size);

// Height of the digits at the given pitch (0.117 in at the true 0.125 in pitch). A MICR text is
// placed by the top of its characters, on screen and on paper: its baseline lies this far below.
qreal MicrDigitHeight(qreal pitch);

// Width of a text at the given pitch: every character, drawn or blank, takes one pitch.
qreal MicrTextWidth(const QString& text, qreal pitch);

// The whole text as one path in device units, its left end of the baseline at baselineLeft.
QPainterPath MicrTextPath(const QString& text, QPointF baselineLeft, qreal pitch);

// Fills the text with the painter's pen colour. pitch is in the painter's units per character
// (for true size: 0.125 in at the device's resolution).
void DrawMicrText(QPainter& painter, QPointF baselineLeft, const QString& text, qreal pitch);
