/*
 * Prints a PDF through the local CUPS server and waits for the outcome. print creates a job on the
 * named queue, sends the document, then polls the job's state and the queue's state until the job
 * completes, ends badly, the queue stops or the time limit passes. Any failure after the job
 * exists cancels the job before Error is thrown. The helpers build localhost IPP addresses, ask
 * for attributes and flatten the answers into text, while the unique_ptr deleters free every IPP
 * message and destination on every path, throws included.
 */
#include "CupsJob.h"

#include "core/Error.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QStringList>
#include <QThread>
#include <cups/cups.h>
#include <memory>

namespace {
struct IppFree {
    void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using Ipp = std::unique_ptr<ipp_t, IppFree>;

// cupsGetNamedDest hands back a single destination, freed as a list of one.
struct DestFree {
    void operator()(cups_dest_t* dest) const { cupsFreeDests(1, dest); }
};
using Dest = std::unique_ptr<cups_dest_t, DestFree>;

QString lastError() {
    return QString::fromUtf8(cupsLastErrorString());
}

QByteArray uriOf(const char* resource, const QByteArray& name) {
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                     "/%s/%s", resource, name.constData());
    return QByteArray(uri);
}

// Joins every value of the attribute and drops the keyword "none": ["media-empty", "none"] gives
// "media-empty". An absent attribute gives empty text.
QString textOf(ipp_t* response, const char* attribute) {
    ipp_attribute_t* a = ippFindAttribute(response, attribute, IPP_TAG_ZERO);
    if (!a)
        return {};
    QStringList parts;
    for (int i = 0; i < ippGetCount(a); ++i)
        parts << QString::fromUtf8(ippGetString(a, i, nullptr));
    parts.removeAll(QStringLiteral("none"));
    return parts.join(QStringLiteral(", "));
}

// Only an enum-tagged attribute is read; the fallback stands in when it is absent.
int intOf(ipp_t* response, const char* attribute, int fallback) {
    ipp_attribute_t* a = ippFindAttribute(response, attribute, IPP_TAG_ENUM);
    return a ? ippGetInteger(a, 0) : fallback;
}

struct JobState {
    // Pending by default, so an answer without job-state keeps the caller polling.
    int state = IPP_JSTATE_PENDING;
    QString reasons;
};

JobState jobState(int job) {
    Ipp request(ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES));
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr,
                 uriOf("jobs", QByteArray::number(job)).constData());
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    static const char* const wanted[] = {"job-state", "job-state-reasons",
                                         "job-printer-state-message"};
    ippAddStrings(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3,
                  nullptr, wanted);
    // cupsDoRequest takes the request over.
    const Ipp response(cupsDoRequest(CUPS_HTTP_DEFAULT, request.release(), "/"));
    // Statuses up to "ok, conflicting" count as success; anything above is an error.
    if (!response || cupsLastError() > IPP_STATUS_OK_CONFLICTING)
        throw Error(lastError());
    JobState s;
    s.state = intOf(response.get(), "job-state", IPP_JSTATE_PENDING);
    s.reasons = textOf(response.get(), "job-printer-state-message");
    // The printer's message is preferred; the job's reason keywords are used only when it is
    // empty.
    if (s.reasons.isEmpty())
        s.reasons = textOf(response.get(), "job-state-reasons");
    return s;
}

struct PrinterState {
    bool stopped = false;
    QString message;
};

PrinterState printerState(const QByteArray& name) {
    Ipp request(ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES));
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 uriOf("printers", name).constData());
    static const char* const wanted[] = {"printer-state", "printer-state-message",
                                         "printer-state-reasons"};
    ippAddStrings(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3,
                  nullptr, wanted);
    const Ipp response(cupsDoRequest(CUPS_HTTP_DEFAULT, request.release(), "/"));
    if (!response || cupsLastError() > IPP_STATUS_OK_CONFLICTING)
        throw Error(lastError());
    PrinterState s;
    // Only an explicit stopped state counts; a missing printer-state reads as idle.
    s.stopped = intOf(response.get(), "printer-state", IPP_PSTATE_IDLE) == IPP_PSTATE_STOPPED;
    s.message = textOf(response.get(), "printer-state-message");
    if (s.message.isEmpty())
        s.message = textOf(response.get(), "printer-state-reasons");
    return s;
}

QString stateWord(int state) {
    switch (state) {
    case IPP_JSTATE_CANCELED:
        return QStringLiteral("the job was canceled");
    case IPP_JSTATE_ABORTED:
        return QStringLiteral("the job was aborted");
    default:
        return QStringLiteral("the job stopped");
    }
}
} // namespace

namespace CupsJob {
// A null name asks for the default destination; no default gives empty text.
QString defaultPrinter() {
    const Dest dest(cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr));
    return dest ? QString::fromUtf8(dest->name) : QString();
}

bool hasPrinter(const QString& printer) {
    // An empty name is refused without a request to CUPS.
    if (printer.isEmpty())
        return false;
    const Dest dest(cupsGetNamedDest(CUPS_HTTP_DEFAULT, printer.toUtf8().constData(), nullptr));
    return dest != nullptr;
}

void print(const QString& printer, const QString& title, const QByteArray& pdf,
           std::chrono::milliseconds timeLimit) {
    const QByteArray name = printer.toUtf8();
    const auto failed = [&printer, &title](const QString& reason) {
        return Error(QStringLiteral("The printer \"%1\" did not print \"%2\": %3")
                         .arg(printer, title, reason));
    };
    const int job =
        cupsCreateJob(CUPS_HTTP_DEFAULT, name.constData(), title.toUtf8().constData(), 0, nullptr);
    // The reason is taken before hasPrinter, whose own request would replace CUPS's last error.
    if (job <= 0) {
        const QString reason = lastError();
        // CUPS answers a queue removed since with a bare file error: say what it means.
        throw failed(hasPrinter(printer)
                         ? reason
                         : QStringLiteral("the printer is no longer there (%1)").arg(reason));
    }
    // From here on a job exists: whatever goes wrong, it is canceled before the error is told,
    // so that a check reported unprinted does not come out of the printer later.
    const auto cancelAndFail = [&](const QString& reason) {
        cupsCancelJob2(CUPS_HTTP_DEFAULT, name.constData(), job, 0);
        return failed(reason);
    };
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, name.constData(), job, title.toUtf8().constData(),
                          CUPS_FORMAT_PDF, 1) != HTTP_STATUS_CONTINUE)
        throw cancelAndFail(lastError());
    if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, pdf.constData(), size_t(pdf.size())) !=
        HTTP_STATUS_CONTINUE) {
        const QString reason = lastError();
        // The open document request is closed before the job is canceled.
        cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData());
        throw cancelAndFail(reason);
    }
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData()) > IPP_STATUS_OK_CONFLICTING)
        throw cancelAndFail(lastError());

    // The time limit runs from the moment the document is fully sent, not from job creation.
    const QDeadlineTimer deadline(timeLimit);
    for (;;) {
        JobState now;
        try {
            now = jobState(job);
        } catch (const Error& e) {
            throw cancelAndFail(e.message());
        }
        if (now.state == IPP_JSTATE_COMPLETED)
            return;
        // Canceled or aborted jobs have ended already, so they are reported without another
        // cancel.
        if (now.state >= IPP_JSTATE_CANCELED) {
            const QString word = stateWord(now.state);
            throw failed(now.reasons.isEmpty()
                             ? word
                             : word + QStringLiteral(" (") + now.reasons + QLatin1Char(')'));
        }
        // A stopped queue prints nothing until someone starts it again: that is a failure now,
        // not a page that turns up at some later time.
        PrinterState queue;
        try {
            queue = printerState(name);
        } catch (const Error& e) {
            throw cancelAndFail(e.message());
        }
        if (queue.stopped)
            throw cancelAndFail(
                queue.message.isEmpty()
                    ? QStringLiteral("the printer is stopped")
                    : QStringLiteral("the printer is stopped (%1)").arg(queue.message));
        // Checked after the states, so a job that completed just at the limit still counts as
        // printed. A limit of 30000 ms reads "30 seconds".
        if (deadline.hasExpired())
            throw cancelAndFail(
                QStringLiteral("the job was not printed within %1 seconds and was canceled")
                    .arg(timeLimit.count() / 1000.0));
        // The window keeps painting while the printer works; clicks wait.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 50);
        // Each round is at most 50 ms of events plus a 100 ms pause before the next query.
        QThread::msleep(100);
    }
}

bool hasActiveJobs(const QString& printer) {
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, printer.toUtf8().constData(), 0,
                                   CUPS_WHICHJOBS_ACTIVE);
    // The list is freed whatever the count; a failed query returns a negative count and so reads
    // as no active jobs.
    cupsFreeJobs(count, jobs);
    return count > 0;
}
} // namespace CupsJob
