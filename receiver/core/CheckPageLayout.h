#pragma once

#include "record/AccountFields.h"

#include <QPageLayout>
#include <QRectF>
#include <QString>

class QPainter;
class TableCursor;

// What the printed check shows, as display texts of one stored check.
struct CheckPageData {
    AccountValues account; // the payer's and bank's fields as the check carried them
    QString Phone1;
    QString CheckNumber, CheckDate, CheckAmount, Name, AmountText, CheckMemo1, GUID;

    // The display texts of the cursor's current row.
    static CheckPageData fromRow(const TableCursor& row);
};

// The page drawings. Each draws one whole page on any painter whose device reports its
// resolution (a printer, a PDF writer, an image), positions in inches from the sheet's
// top-left corner, the painter's origin at that corner.
namespace CheckPageLayout {
// US Letter portrait, margins 0.25 in (bottom 0.5 in).
QPageLayout checkPage();
// US Letter landscape, margins top 0.4, left 0.25, right 0.5, bottom 0.5 in.
QPageLayout endorsementPage();

// The check face with its MICR line at the top of the sheet.
void drawCheck(QPainter& painter, const CheckPageData& check);
// The endorsement area for the back of a printed check.
void drawEndorsement(QPainter& painter);

// The alignment page goes through the printer as the check page does.
QPageLayout alignmentPage();
// Where the printed check's MICR line stands, in inches: from the check number's group to the
// end of the longest line a check can carry (ten-digit check number, nine-digit routing code,
// twenty-character account number), one E-13B digit high.
QRectF micrLineBox();
// Rulers along the top and left edges of the sheet (ticks every 0.1 in, whole inches
// labelled), lines every half inch across it, and the MICR line's box, for lining up the
// printing with the check forms.
void drawAlignment(QPainter& painter);

// The security line's closing words and the authorisation under the signature.
QString securityText();
} // namespace CheckPageLayout
