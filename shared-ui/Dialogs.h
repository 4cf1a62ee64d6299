#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;
class QDialog;

// Every modal box, file dialog and modal window of the programs goes through this seam, so that
// tests can see what was shown and answer it without timers.
namespace Dialogs {

// The caption of boxes shown without a title of their own. Not Qt's application display name:
// the window system would append that to every window's title.
void setApplicationTitle(const QString& title);
enum class Icon { Information, Warning, Error };
enum class Answer { Ok, Cancel };

struct Shown {
    enum class Kind { Message, Question, OpenFile, Modal, Folder } kind;
    Icon icon = Icon::Information;
    QString title;
    QString text; // message text, the dialog's starting folder, or the modal window's objectName
};

// Modal message box with an OK button. Line breaks may be written "\r\n".
void message(QWidget* parent, Icon icon, const QString& title, const QString& text);
// OK/Cancel question; true for OK.
bool okCancel(QWidget* parent, Icon icon, const QString& title, const QString& text);
// The same with the OK button saying what it does.
bool okCancel(QWidget* parent, Icon icon, const QString& title, const QString& text,
              const QString& okText);
// Open-file dialog; empty when cancelled.
QString openFile(QWidget* parent, const QString& caption, const QString& folder,
                 const QString& filter);
// Folder chooser starting at `folder`; empty when cancelled.
QString chooseFolder(QWidget* parent, const QString& caption, const QString& folder);
// Runs a window modally.
void execModal(QDialog* dialog);

// The program's default error box for a failure that reached a command.
void error(QWidget* parent, const QString& text);

// Test hook: while installed, nothing is shown; the handler sees each request and answers it
// (for OpenFile and Folder its return value is the chosen path, for Question "ok"/"cancel").
using Handler = std::function<QString(const Shown&)>;
void installHandler(Handler handler); // an empty handler restores the real dialogs
} // namespace Dialogs
