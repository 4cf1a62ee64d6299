/*
 * Turns the stored print settings into what the print settings window offers: the printer list
 * with the entry to select, and the page offset in inches.
 */
#include "PrintChoice.h"

#include "settings/SettingsRecord.h"

#include <QPrinterInfo>

namespace PrintChoice {
QList<Item> Items(const QString& stored, int& current) {
    const QString defaultName = QPrinterInfo::defaultPrinterName();
    QList<Item> items;
    items.append({defaultName.isEmpty() ? QStringLiteral("Default printer")
                                        : QStringLiteral("%1 (default printer)").arg(defaultName),
                  QString()});
    for (const QString& name : QPrinterInfo::availablePrinterNames())
        if (name != defaultName)
            items.append({name, name});
    items.append({PdfFolder, PdfFolder});

    // Example: printers A (default) and B, stored "C": the list A, B, PDF folder gets "C (not
    // available)" inserted before the folder, and current becomes 2.
    current = 0;
    if (stored.isEmpty() || stored == defaultName)
        return items;
    for (qsizetype i = 1; i < items.size(); ++i)
        if (items.at(i).value == stored) {
            current = int(i);
            return items;
        }
    items.insert(items.size() - 1, {QStringLiteral("%1 (not available)").arg(stored), stored});
    current = int(items.size() - 2);
    return items;
}

QPointF OffsetInches(const TSettingsRecord& settings) {
    // Held to ±kMaxOffset first: 75 becomes 50, or 0.5 inch; -20 gives -0.2 inch.
    auto inches = [](qint32 hundredths) {
        return qBound(-kMaxOffset, hundredths, kMaxOffset) / 100.0;
    };
    return {inches(settings.CashelOffsetX), inches(settings.CashelOffsetY)};
}
} // namespace PrintChoice
