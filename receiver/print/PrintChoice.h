#pragma once

#include <QList>
#include <QPointF>
#include <QString>

struct TSettingsRecord;

// The receiver's print settings as the user picks them: which printer, and how far every
// printed page is moved to meet the check forms in that printer.
namespace PrintChoice {
// The "Cashel Printer" value that writes each page as a PDF file into "Cashel PrintFolder".
inline const QString PdfFolder = QStringLiteral("PDF files into a folder");

// Largest offset either way, in hundredths of an inch.
inline constexpr int kMaxOffset = 50;

// One entry of the printer list: what it shows and the value stored for it.
struct Item {
    QString text;
    QString value;

    friend bool operator==(const Item&, const Item&) = default;
};

// The system's printers, then the PDF folder. The default printer stands first and stores
// an empty value, so that it follows the system's default (a "Default printer" entry when the
// system has none). A stored printer that is gone is listed as not available, so the user sees
// it. `current` is set to the entry of `stored`.
QList<Item> Items(const QString& stored, int& current);

// The stored offsets in inches, held to the allowed range.
QPointF OffsetInches(const TSettingsRecord& settings);
} // namespace PrintChoice
