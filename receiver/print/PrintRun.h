#pragma once

#include <QPageLayout>
#include <QPointF>
#include <QString>
#include <functional>
#include <memory>

class QPainter;
class TdataCashel;
struct TSettingsRecord;

// Where printed pages go. Every page is its own job.
class PrintTarget {
public:
    virtual ~PrintTarget() = default;
    // Prints one page; throws Error when the job cannot be made.
    virtual void printPage(const QString& jobName, const QPageLayout& layout,
                           const std::function<void(QPainter&)>& draw) = 0;
};

// The system's default printer, without a dialog.
class DefaultPrinterTarget final : public PrintTarget {
public:
    static const QString NoPrinterMessage;
    // Throws Error(NoPrinterMessage) when the system has no default printer.
    DefaultPrinterTarget();
    void printPage(const QString& jobName, const QPageLayout& layout,
                   const std::function<void(QPainter&)>& draw) override;

private:
    QString m_printerName;
};

// A printer of the system chosen by its name, without a dialog.
class NamedPrinterTarget final : public PrintTarget {
public:
    // The error when the printer is gone (removed, renamed, or its server is away).
    static QString notAvailableMessage(const QString& printerName);
    // Throws Error(notAvailableMessage(name)) when the system has no such printer.
    explicit NamedPrinterTarget(QString printerName);
    void printPage(const QString& jobName, const QPageLayout& layout,
                   const std::function<void(QPainter&)>& draw) override;

private:
    QString m_printerName;
};

// One PDF file per job in a folder, "<n> <job name>.pdf", n the next number not yet taken.
class PdfFolderTarget final : public PrintTarget {
public:
    explicit PdfFolderTarget(QString folder);
    void printPage(const QString& jobName, const QPageLayout& layout,
                   const std::function<void(QPainter&)>& draw) override;

private:
    QString m_folder;
    int m_jobs = 0;
};

// Moves every page of another target by an offset before the page is drawn, so that the
// printing meets the forms in a printer that feeds them off true.
class OffsetTarget final : public PrintTarget {
public:
    OffsetTarget(std::unique_ptr<PrintTarget> target, QPointF inches);
    void printPage(const QString& jobName, const QPageLayout& layout,
                   const std::function<void(QPainter&)>& draw) override;

private:
    std::unique_ptr<PrintTarget> m_target;
    QPointF m_inches;
};

// The error when "PDF files into a folder" is chosen without a folder.
extern const QString NoPrintFolderMessage;

// Where the receiver prints: the folder named by NORVANE_PRINT_PDF_DIR when it is set (tests,
// the demo, machines without a printer), otherwise the print settings' choice: the default
// printer (nothing chosen), a named printer, or PDF files into the chosen folder. The stored
// offset moves every page, whichever the target. Throws Error when the target cannot be had
// (no default printer, a printer that is gone, no folder), before anything is printed.
std::unique_ptr<PrintTarget> MakePrintTarget(const TSettingsRecord& settings);

// Prints every unprinted check, each on its own page, in table order, and marks each printed
// (Disposition 1, stamped with the clock's time) once its page is out. printedCount is reset
// and then counts the pages as they go, so it is right even when a job fails midway.
void PrintUnprintedChecks(TdataCashel& data, PrintTarget& target, int& printedCount);

// Prints the endorsement page `count` times, one job each.
void PrintEndorsements(PrintTarget& target, int count);

// Prints the alignment page (rulers and the MICR line's box) as one job.
void PrintAlignmentPage(PrintTarget& target);
