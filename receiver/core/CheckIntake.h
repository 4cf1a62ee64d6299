#pragma once

#include "crypto/CheckCipher.h"
#include "record/CheckFileRecord.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TdataCashel;

// Turns e-check files into rows of the received-check table and moves each stored file into
// the Done folder. A file that cannot be opened stays where it is.
class CheckIntake {
public:
    // The two things a user is told when a file does not open.
    static const QString AddressMismatchMessage;
    static const QString UnableToOpenMessage;

    enum class Outcome { Stored, AlreadyStored };

    CheckIntake(TdataCashel& data, QString doneFolder);
    ~CheckIntake();

    // The configured recipient address (the key is built from it in lower case).
    void setRecipient(const QString& address) { m_recipient = address; }

    // Opens, decrypts, checks and stores one e-check file, then archives it. A check stored
    // already (same GUID and check number) is not stored again; its file is archived all the
    // same. All of it runs under the data folder's intake lock, so two programs taking in the
    // same file store it once; a file another intake has just archived counts as already
    // stored. Throws Error with AddressMismatchMessage or UnableToOpenMessage.
    Outcome OpenCheck(const QString& path);
    // The part of OpenCheck after decryption, for a record already in memory: the marker
    // check, the look-up and the insert (no lock, no file).
    Outcome StoreRecord(const TCheckFileRecord& record);

    // The words stored in AmountText: the receiver locale's driver, or the English one with
    // "Dollars" when the locale has no words (no driver, no country): a check is never refused
    // for the receiver's language.
    static QString AmountText(double amount);

    // The record of the last file opened (the receive buffer).
    const TCheckFileRecord& receiveBuffer() const { return *m_buffer; }

private:
    Outcome OpenLocked(const QString& path);
    Outcome StoreBuffer();
    void StoreCheck();
    void StoreSignature();

    TdataCashel& m_data;
    QString m_doneFolder;
    QString m_recipient;
    CheckCipher m_cipher;
    std::unique_ptr<TCheckFileRecord> m_buffer;
    QString m_lockPath;
};

// Moves a stored e-check file into the Done folder under its own name (replacing an older copy):
// a rename on one file system, else a copy. A failed copy is an error; a source that cannot be
// deleted afterwards is left quietly.
void ArchiveCheckFile(const QString& path, const QString& doneFolder);

// Names (without folder) of the entries of a folder that match a mask such as "*.$$$",
// whatever their attributes, in directory order.
QStringList FindFiles(const QString& folder, const QString& mask);

// Takes one line about an inbox entry that was passed over.
using InboxReporter = std::function<void(const QString& line)>;

// True for a command-line argument to open at start: longer than 10 characters and ending
// exactly in ".$$$".
bool IsCheckFileArgument(const QString& argument);
// The e-check files waiting in the inbox ("*.$$$"), as full paths in directory order. Only
// regular files are listed (a FIFO would hold the reader); anything else under that name is
// passed over with one line to `report`.
QStringList InboxCheckFiles(const QString& inFolder, const InboxReporter& report = {});

// Moves each file into `folder` (made when absent) under its own name, numbered "name (2)" and
// on when that name is taken there: files set aside, never deleted. Throws Error naming the
// files that could not be moved; the others are moved all the same.
void MoveFilesAside(const QStringList& paths, const QString& folder);
