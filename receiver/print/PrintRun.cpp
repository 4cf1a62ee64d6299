/*
 * Decides where the receiver's pages go and prints them there, one job per page drawn by a
 * callback. MakePrintTarget picks a target from the environment or the settings and wraps it in
 * OffsetTarget when an offset is stored. With CUPS each page is rendered to a one-page PDF in
 * memory and handed to CupsJob; otherwise it is painted straight onto a QPrinter. The print runs
 * mark each check printed only after its page is out.
 */
#include "PrintRun.h"

#include "CheckPageLayout.h"
#include "CupsJob.h"
#include "PrintChoice.h"
#include "TdataCashel.h"
#include "core/Clock.h"
#include "core/Error.h"
#include "settings/SettingsRecord.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>

const QString DefaultPrinterTarget::NoPrinterMessage = QStringLiteral(
    "There is no default printer.\r\n\r\nSet up a printer as the default printer, then print "
    "again.");

const QString NoPrintFolderMessage = QStringLiteral(
    "No folder is set for the PDF files.\r\n\r\nChoose a folder in Print Settings, then print "
    "again.");

namespace {
// The page as a one-page PDF in memory, its positions measured from the sheet's corner.
QByteArray renderPdf(const QString& jobName, const QPageLayout& layout,
                     const std::function<void(QPainter&)>& draw) {
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    QPdfWriter writer(&pdf);
    writer.setTitle(jobName);
    // The resolution sets the device units the draw callback works in.
    writer.setResolution(1200);
    // The minimum margins are cleared before the margins, since zero margins below the layout's
    // minimum would otherwise be refused and drawing would not start at the sheet's corner.
    QPageLayout fullPage = layout;
    fullPage.setMinimumMargins(QMarginsF());
    fullPage.setMargins(QMarginsF());
    writer.setPageLayout(fullPage);
    QPainter painter;
    if (!painter.begin(&writer))
        throw Error(QStringLiteral("The job \"%1\" could not be printed").arg(jobName));
    draw(painter);
    if (!painter.end())
        throw Error(QStringLiteral("The job \"%1\" could not be printed").arg(jobName));
    // The painter has ended, so the buffer holds the finished PDF.
    return pdf.data();
}

#ifndef NORVANE_HAVE_CUPS
// The platform printer through Qt; its spooler's answer is what QPainter::end() reports.
void printOn(const QString& printerName, const QString& jobName, const QPageLayout& layout,
             const std::function<void(QPainter&)>& draw) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(printerName);
    printer.setDocName(jobName);
    printer.setCopyCount(1);
    printer.setPageLayout(layout);
    // Full page, so positions count from the paper's corner as in renderPdf.
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer))
        throw Error(QStringLiteral("The printer did not accept the job \"%1\"").arg(jobName));
    draw(painter);
    if (!painter.end())
        throw Error(QStringLiteral("The job \"%1\" could not be printed").arg(jobName));
}
#endif

QString systemDefaultPrinter() {
#ifdef NORVANE_HAVE_CUPS
    return CupsJob::defaultPrinter();
#else
    return QPrinterInfo::defaultPrinterName();
#endif
}

bool systemHasPrinter(const QString& name) {
#ifdef NORVANE_HAVE_CUPS
    return CupsJob::hasPrinter(name);
#else
    return !QPrinterInfo::printerInfo(name).isNull();
#endif
}
} // namespace

SystemPrinterTarget::SystemPrinterTarget(QString printerName)
    : m_printerName(std::move(printerName)), m_timeLimit(CupsJob::kDefaultTimeLimit) {}

void SystemPrinterTarget::printPage(const QString& jobName, const QPageLayout& layout,
                                    const std::function<void(QPainter&)>& draw) {
#ifdef NORVANE_HAVE_CUPS
    // The page is rendered whole before CUPS sees it; CupsJob::print then blocks until the job is
    // completed or throws.
    CupsJob::print(m_printerName, jobName, renderPdf(jobName, layout, draw), m_timeLimit);
#else
    printOn(m_printerName, jobName, layout, draw);
#endif
}

// The base class takes the name first, so an empty result (no default queue, or no server) is
// refused before anything prints.
DefaultPrinterTarget::DefaultPrinterTarget() : SystemPrinterTarget(systemDefaultPrinter()) {
    if (printerName().isEmpty())
        throw Error(NoPrinterMessage);
}

QString NamedPrinterTarget::notAvailableMessage(const QString& printerName) {
    return QStringLiteral("The printer \"%1\" is not available.\r\n\r\nChoose a printer in Print "
                          "Settings, then print again.")
        .arg(printerName);
}

NamedPrinterTarget::NamedPrinterTarget(QString printerName)
    : SystemPrinterTarget(std::move(printerName)) {
    // Checked at construction, so a printer that is gone fails MakePrintTarget rather than a page
    // midway.
    if (!systemHasPrinter(this->printerName()))
        throw Error(notAvailableMessage(this->printerName()));
}

OffsetTarget::OffsetTarget(std::unique_ptr<PrintTarget> target, QPointF inches)
    : m_target(std::move(target)), m_inches(inches) {}

void OffsetTarget::printPage(const QString& jobName, const QPageLayout& layout,
                             const std::function<void(QPainter&)>& draw) {
    // The translation comes before the page's own drawing so it moves everything; e.g. 0.25 inch
    // on a device of 1200 dpi shifts by 300 units.
    m_target->printPage(jobName, layout, [this, &draw](QPainter& painter) {
        // The page drawings measure in the device's own units, so the offset does too.
        painter.translate(m_inches.x() * painter.device()->logicalDpiX(),
                          m_inches.y() * painter.device()->logicalDpiY());
        draw(painter);
    });
}

PdfFolderTarget::PdfFolderTarget(QString folder) : m_folder(std::move(folder)) {
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(m_folder))
        throw Error(QStringLiteral("Cannot create the folder \"%1\"").arg(m_folder));
}

void PdfFolderTarget::printPage(const QString& jobName, const QPageLayout& layout,
                                const std::function<void(QPainter&)>& draw) {
    // Numbered on from the files already there, so no job overwrites an earlier one.
    const QDir folder(m_folder);
    // m_jobs lives as long as the target and only grows; if "1 Cashel check 100.pdf" exists, the
    // first job of that name becomes "2 Cashel check 100.pdf" and the next job starts at 3.
    QString file;
    do
        file = folder.filePath(QStringLiteral("%1 %2.pdf").arg(++m_jobs).arg(jobName));
    while (QFileInfo::exists(file));
    // Rendered in memory and then saved whole: a full disk is an error, never a short file
    // that counts as printed.
    const QByteArray pdf = renderPdf(jobName, layout, draw);
    QSaveFile out(file);
    // QSaveFile writes to a temporary file and renames only on commit, so a failed open, short
    // write or commit leaves no file under that name.
    if (!out.open(QIODevice::WriteOnly) || out.write(pdf) != pdf.size() || !out.commit())
        throw Error(QStringLiteral("The job \"%1\" could not be written to \"%2\": %3")
                        .arg(jobName, QDir::toNativeSeparators(file), out.errorString()));
}

namespace {
std::unique_ptr<PrintTarget> chosenTarget(const TSettingsRecord& settings) {
    // The environment variable wins over every setting.
    const QString override = qEnvironmentVariable("NORVANE_PRINT_PDF_DIR");
    if (!override.isEmpty())
        return std::make_unique<PdfFolderTarget>(override);
    const QString printer = settings.CashelPrinter;
    if (printer.isEmpty())
        return std::make_unique<DefaultPrinterTarget>();
    if (printer == PrintChoice::PdfFolder) {
        // A folder of only spaces counts as none.
        if (settings.CashelPrintFolder.text().trimmed().isEmpty())
            throw Error(NoPrintFolderMessage);
        return std::make_unique<PdfFolderTarget>(settings.CashelPrintFolder);
    }
    // Any other value is taken as a printer name.
    return std::make_unique<NamedPrinterTarget>(printer);
}
} // namespace

std::unique_ptr<PrintTarget> MakePrintTarget(const TSettingsRecord& settings) {
    // The target is made first so its errors come before anything else; a zero offset in both
    // directions leaves it unwrapped.
    std::unique_ptr<PrintTarget> target = chosenTarget(settings);
    const QPointF offset = PrintChoice::OffsetInches(settings);
    if (offset.isNull())
        return target;
    return std::make_unique<OffsetTarget>(std::move(target), offset);
}

void PrintUnprintedChecks(TdataCashel& data, PrintTarget& target, int& printedCount,
                          const std::function<void(const QString&)>& printed) {
    // Reset first, so the caller reads only this run's pages.
    printedCount = 0;
    TableCursor& view = data.qryCheckRecv();
    view.first();
    // A printed row leaves the view and the next unprinted one becomes current.
    while (!view.isEmpty() && !view.eof()) {
        const CheckPageData page = CheckPageData::fromRow(view);
        target.printPage(QStringLiteral("Cashel check %1").arg(page.CheckNumber),
                         CheckPageLayout::checkPage(),
                         [&page](QPainter& p) { CheckPageLayout::drawCheck(p, page); });
        // The row is marked only after printPage returns; a job that throws leaves it unprinted
        // and the loop ends with the count of the pages before it.
        view.edit();
        view.setFieldValue(QStringLiteral("Disposition"), 1);
        view.setFieldValue(QStringLiteral("DispositionTimestamp"), Clock::current().now());
        view.post();
        ++printedCount;
        // The callback is optional; an empty function is skipped.
        if (printed)
            printed(page.CheckNumber);
    }
}

void PrintEndorsements(PrintTarget& target, int count) {
    // A count of zero or less prints nothing; job names count from 1.
    for (int i = 0; i < count; ++i)
        target.printPage(QStringLiteral("Cashel endorsement %1").arg(i + 1),
                         CheckPageLayout::endorsementPage(),
                         [](QPainter& p) { CheckPageLayout::drawEndorsement(p); });
}

void PrintAlignmentPage(PrintTarget& target) {
    target.printPage(QStringLiteral("Cashel alignment page"), CheckPageLayout::alignmentPage(),
                     [](QPainter& p) { CheckPageLayout::drawAlignment(p); });
}
