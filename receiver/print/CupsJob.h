#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>

// Printing through CUPS with the server's own answers, so that the receiver knows whether a page
// came out: a job that is refused, aborted, canceled or not done in time is an error.
namespace CupsJob {
// How long a job may take from hand-over to "completed" before it is canceled.
inline constexpr std::chrono::milliseconds kDefaultTimeLimit{60'000};

// The name of CUPS's default queue; empty when there is none (or no server).
QString defaultPrinter();
// Whether CUPS knows a queue of that name.
bool hasPrinter(const QString& printer);

// Sends `pdf` (one page) to `printer` as one job titled `title` and waits until CUPS reports the
// job completed. Throws Error naming the printer and CUPS's reason when the job is refused,
// aborted or canceled, when the queue is stopped, or when it is not completed within
// `timeLimit`; a job still queued is canceled first, so nothing comes out later.
void print(const QString& printer, const QString& title, const QByteArray& pdf,
           std::chrono::milliseconds timeLimit = kDefaultTimeLimit);

// Whether the queue still holds unfinished jobs (pending, held, processing or stopped).
bool hasActiveJobs(const QString& printer);
} // namespace CupsJob
