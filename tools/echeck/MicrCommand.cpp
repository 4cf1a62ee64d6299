/*
 * Draws a MICR text into a PNG file at the resolution --dpi gives (300 when absent) and prints the
 * file's path. The picture is sized from the text's drawn width plus one character pitch of white
 * margin on every side, and the file records its resolution so that viewers show the line at its
 * printed size.
 */
#include "Commands.h"
#include "Options.h"
#include "bankcodes/MicrDrawing.h"
#include "core/Error.h"

#include <QImage>
#include <QPainter>
#include <QTextStream>
#include <cmath>

// Renders a MICR text at its true size, black on white, with one character cell of margin.
int cmdMicr(const QStringList& args) {
    const Options o(args, {});
    if (o.positional().size() != 1 || !o.has(QStringLiteral("png")))
        throw UsageError(QStringLiteral("needs one TEXT and --png FILE"));
    bool ok = false;
    const int dpi = o.value(QStringLiteral("dpi"), QStringLiteral("300")).toInt(&ok);
    // A value that is not a whole number fails toInt and clears ok, so "300x" is refused the same
    // way as 10 or 5000.
    if (!ok || dpi < 50 || dpi > 2400)
        throw Error(QStringLiteral("--dpi must be a whole number from 50 to 2400"));

    const QString text = o.positional().first();
    const qreal pitch = Micr::kPitchInches * dpi;
    const qreal margin = Micr::kPitchInches * dpi;
    const qreal inkHeight = Micr::kDigitHeightInches * dpi;
    // The sizes are rounded up, so no ink is cut off: a width of 1234.2 dots becomes 1235.
    const QSize size(static_cast<int>(std::ceil(MicrTextWidth(text, pitch) + 2 * margin)),
                     static_cast<int>(std::ceil(inkHeight + 2 * margin)));

    QImage image(size, QImage::Format_RGB32);
    // PNG keeps resolution in dots per meter, so 300 dpi becomes 300 / 0.0254 = 11811.02, rounded
    // to 11811.
    const int dotsPerMeter = static_cast<int>(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::black);
        // The start point's y is the top margin plus the ink height, leaving one pitch of margin
        // under the ink's height.
        DrawMicrText(p, QPointF(margin, margin + inkHeight), text, pitch);
    }
    const QString file = o.value(QStringLiteral("png"));
    if (!image.save(file, "PNG"))
        throw Error(QStringLiteral("Cannot write \"%1\"").arg(file));
    QTextStream(stdout) << file << "\n";
    return 0;
}
