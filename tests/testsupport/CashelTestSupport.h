#pragma once

#include "MailFetch.h"
#include "TestSupport.h"
#include "record/CheckRecordBuild.h"
#include "settings/SettingsRecord.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>
#include <functional>

// Making e-check files and settings for the receiver's tests, with the writer's own code.
namespace CashelTest {
inline const QString kRecipient = QStringLiteral("payee@example.com");

using TestSupport::sampleAccount;
CheckEditorValues sampleEditor(int checkNumber = 101, double amount = 12.50);

// Writes an e-check file for kRecipient (or the editor's address) into `folder`, sent at
// `sent`; returns its path. The check's GUID is returned through `guid` when given.
QString writeCheck(const QString& folder, const QDateTime& sent,
                   const CheckEditorValues& editor = sampleEditor(),
                   const AccountValues& account = sampleAccount(), QString* guid = nullptr);

// Writes a check and its fee (same GUID, check number + 1) as two e-check files into `folder`,
// both for the editor's address; returns their paths (check first).
QStringList writeCheckAndFee(const QString& folder, const QDateTime& sent,
                             const CheckEditorValues& editor);

// The account of the scripted POP3 server on `port` (ScriptedPop3 in FakeMailServer.h).
Pop3Account scriptedPop3Account(quint16 port);
// The account of a mailbox on the test mail servers, without TLS.
Pop3Account pop3Account(const TestSupport::Mailbox& box);

// A small Windows bitmap of the given size in pixels.
QByteArray bitmap(int width, int height);

// Writes the receiver's settings file (NORVANE_SETTINGS_FILE) after `edit` changed the
// defaults; the recipient address is kRecipient unless edited.
void writeSettings(const QString& file, const std::function<void(TSettingsRecord&)>& edit = {});
TSettingsRecord readSettings(const QString& file);

// Rows of CheckRecv in the database file, with one column's values.
QStringList columnValues(const QString& databaseFile, const QString& column);

// One word of a PDF page with its box in inches from the sheet's top-left corner.
struct Word {
    QString text;
    qreal left, top, right, bottom;
};
// The words of a PDF's pages, as poppler's pdftotext reads them.
QList<Word> pdfWords(const QString& pdf);
// "Pages: n;Page size: ...;" as pdfinfo tells them.
QString pageSize(const QString& pdf);
// A PDF's first page as a grey picture at `dpi` dots to the inch (poppler's pdftoppm), written
// into `folder`; a null image if it cannot be made.
QImage renderGrey(const QString& pdf, const QString& folder, int dpi);
// What pdfinfo tells of a PDF, once it reads it whole (a printer's file shows up before it is
// written to the end); empty if it does not within `ms`.
QString waitForPdfInfo(const QString& pdf, int ms = 30000);
} // namespace CashelTest
