#include "bankcodes/MicrDrawing.h"

#include <QPainter>
#include <QTransform>
#include <array>
#include <initializer_list>

namespace {
// A box on the design grid: squares from the left of the design box and from the top of the
// character (0 = top of a digit, 9 = baseline).
struct Box {
    qreal x0, y0, x1, y1;
};

// Design box is 8 squares wide; centring it in the 9.6-square pitch leaves the inter-character
// gap that readers expect on both sides.
constexpr qreal kDesignWidth = 8;
constexpr qreal kCellOffset = (Micr::kSquaresPerPitch - kDesignWidth) / 2;

QRectF toCell(const Box& b) {
    return QRectF(QPointF(b.x0 + kCellOffset, b.y0 - Micr::kDigitHeightSquares),
                  QPointF(b.x1 + kCellOffset, b.y1 - Micr::kDigitHeightSquares));
}

// Strokes united, then the counters cut out. E-13B shapes are blocky: thin (1 square)
// horizontals, thick verticals, and heavier lower halves on several digits.
QPainterPath shape(std::initializer_list<Box> strokes, std::initializer_list<Box> counters = {},
                   qreal cornerRadius = 0) {
    QPainterPath ink;
    ink.setFillRule(Qt::WindingFill);
    for (const Box& b : strokes) {
        if (cornerRadius > 0)
            ink.addRoundedRect(toCell(b), cornerRadius, cornerRadius);
        else
            ink.addRect(toCell(b));
    }
    ink = ink.simplified();
    for (const Box& b : counters) {
        QPainterPath hole;
        if (cornerRadius > 0)
            hole.addRoundedRect(toCell(b), cornerRadius / 2, cornerRadius / 2);
        else
            hole.addRect(toCell(b));
        ink = ink.subtracted(hole);
    }
    return ink;
}

std::array<QPainterPath, 14> buildGlyphs() {
    return {
        // 0: a tall ring, heavy at the sides, thin at top and bottom.
        shape({{1, 0, 7, 9}}, {{2.8, 1, 5.2, 8}}, 1.2),
        // 1: a thin stem with a flag at the top, stepping right into a heavy foot.
        shape({{2, 0, 4.5, 1}, {3.5, 0, 4.5, 5}, {3.5, 4.5, 6, 9}}),
        // 2: thin upper right, heavy lower left and base.
        shape({{1, 0, 6.5, 1}, {5, 0, 6.5, 5}, {1, 4, 6.5, 5}, {1, 4, 3.5, 9}, {1, 7.5, 7, 9}}),
        // 3: thin upper right, heavy lower right, short middle bar.
        shape({{1, 0, 6, 1}, {4.5, 0, 6, 4.5}, {2.5, 4, 7, 5}, {4.5, 4, 7, 9}, {1, 8, 7, 9}}),
        // 4: open top, thin left arm, bar, heavy right stem.
        shape({{1, 0, 2.5, 5.5}, {1, 4.5, 7, 5.5}, {4, 2.5, 6.5, 9}}),
        // 5: thin upper left, heavy lower right.
        shape({{1, 0, 6.5, 1}, {1, 0, 2.5, 5}, {1, 4, 6, 5}, {4.5, 4, 7, 9}, {1, 8, 7, 9}}),
        // 6: heavy left side with a closed lower bowl.
        shape({{1, 0, 3.5, 9}, {1, 0, 6, 1}, {1, 4, 7, 5}, {5, 4, 7, 9}, {1, 8, 7, 9}}),
        // 7: top bar with a tick, thin right side stepping into a heavy foot.
        shape({{1, 0, 7, 1}, {1, 0, 2, 2.5}, {5.5, 0, 7, 5}, {4, 4.5, 6.5, 9}}),
        // 8: small thin upper bowl on a larger heavy lower bowl.
        shape({{1.5, 0, 6.5, 4.5}, {1, 4, 7, 9}}, {{2.5, 1, 5.5, 3.5}, {3, 5, 5, 8}}),
        // 9: upper bowl on a heavy right stem.
        shape({{1, 0, 7, 5}, {4.5, 4, 7, 9}}, {{2.5, 1, 5, 4}}),
        // Transit: a full-height bar and two squares beside it.
        shape({{1, 0, 2.5, 9}, {4.5, 0.5, 7, 3}, {4.5, 6, 7, 8.5}}),
        // Amount: a bar between a low block on the left and a high block on the right.
        shape({{0.5, 5, 2.5, 8}, {3.5, 0, 5, 9}, {6, 1, 8, 4}}),
        // On-us: two bars and a block high on the right.
        shape({{0.5, 2.5, 2.5, 9}, {3.5, 2.5, 5, 9}, {6, 2.5, 8, 5.5}}),
        // Dash: two blocks stepping up across the middle.
        shape({{0.5, 4.5, 3.5, 6.5}, {4.5, 3, 7.5, 5}}),
    };
}

int glyphIndex(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'D')
        return 10 + (u - u'A');
    return -1;
}

const std::array<QPainterPath, 14>& glyphs() {
    static const std::array<QPainterPath, 14> table = buildGlyphs();
    return table;
}
} // namespace

bool IsMicrCharacter(QChar c) {
    return glyphIndex(c) >= 0;
}

QPainterPath MicrGlyphOutline(QChar c) {
    const int i = glyphIndex(c);
    return i < 0 ? QPainterPath() : glyphs()[static_cast<std::size_t>(i)];
}

qreal MicrPitchForFontSize(qreal size) {
    // 10 pt = 10/72 in; 0.125 in is 9 pt of it.
    return size * 0.9;
}

qreal MicrDigitHeight(qreal pitch) {
    return pitch / Micr::kSquaresPerPitch * Micr::kDigitHeightSquares;
}

qreal MicrTextWidth(const QString& text, qreal pitch) {
    return text.size() * pitch;
}

QPainterPath MicrTextPath(const QString& text, QPointF baselineLeft, qreal pitch) {
    const qreal scale = pitch / Micr::kSquaresPerPitch;
    QPainterPath out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int g = glyphIndex(text[i]);
        if (g < 0)
            continue;
        QTransform t;
        t.translate(baselineLeft.x() + static_cast<qreal>(i) * pitch, baselineLeft.y());
        t.scale(scale, scale);
        out.addPath(t.map(glyphs()[static_cast<std::size_t>(g)]));
    }
    return out;
}

void DrawMicrText(QPainter& painter, QPointF baselineLeft, const QString& text, qreal pitch) {
    painter.fillPath(MicrTextPath(text, baselineLeft, pitch), painter.pen().color());
}
