#pragma once

#include <QPageLayout>
#include <QString>
#include <functional>
#include <memory>

class QPainter;
class TdataCashel;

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

// The folder named by NORVANE_PRINT_PDF_DIR when it is set (for machines without a printer),
// otherwise the default printer.
std::unique_ptr<PrintTarget> MakePrintTarget();

// Prints every unprinted check, each on its own page, in table order, and marks each printed
// (Disposition 1, stamped with the clock's time) once its page is out. printedCount is reset
// and then counts the pages as they go, so it is right even when a job fails midway.
void PrintUnprintedChecks(TdataCashel& data, PrintTarget& target, int& printedCount);

// Prints the endorsement page `count` times, one job each.
void PrintEndorsements(PrintTarget& target, int count);
