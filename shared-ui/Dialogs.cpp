/*
 * Every message box, question, file or folder chooser and modal run passes through one
 * process-wide handler slot. When a handler is installed, each request is described as a Shown
 * value and answered by the handler without any dialog. Otherwise the Qt dialog is shown. Boxes
 * without a title of their own use the title set by setApplicationTitle, or the application name
 * when none was set.
 */
#include "Dialogs.h"

#include "Labels.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace Dialogs {
namespace {
// Function-local static: created on first use, and shared by all callers in the process.
Handler& handler() {
    static Handler h;
    return h;
}

QMessageBox::Icon boxIcon(Icon icon) {
    switch (icon) {
    case Icon::Warning:
        return QMessageBox::Warning;
    case Icon::Error:
        return QMessageBox::Critical;
    case Icon::Information:
        // Information, and any value outside the enum, fall through to the Information icon.
        break;
    }
    return QMessageBox::Information;
}

QString& titleStore() {
    static QString title;
    return title;
}

QString applicationTitle() {
    // An empty stored title falls back to Qt's application name.
    return titleStore().isEmpty() ? QApplication::applicationName() : titleStore();
}
} // namespace

void setApplicationTitle(const QString& title) {
    titleStore() = title;
}

void installHandler(Handler h) {
    handler() = std::move(h);
}

void message(QWidget* parent, Icon icon, const QString& title, const QString& text) {
    if (handler()) {
        handler()({Shown::Kind::Message, icon, title, text});
        return;
    }
    // Texts written with "\r\n" breaks are converted before display.
    QMessageBox box(boxIcon(icon), title.isEmpty() ? applicationTitle() : title, shownText(text),
                    QMessageBox::Ok, parent);
    box.exec();
}

bool okCancel(QWidget* parent, Icon icon, const QString& title, const QString& text) {
    return okCancel(parent, icon, title, text, QString());
}

bool okCancel(QWidget* parent, Icon icon, const QString& title, const QString& text,
              const QString& okText) {
    if (handler())
        return handler()({Shown::Kind::Question, icon, title, text}) != QLatin1String("cancel");
    QMessageBox box(boxIcon(icon), title.isEmpty() ? applicationTitle() : title, shownText(text),
                    QMessageBox::Ok | QMessageBox::Cancel, parent);
    // Without okText the button keeps Qt's standard OK label.
    if (!okText.isEmpty())
        box.button(QMessageBox::Ok)->setText(okText);
    return box.exec() == QMessageBox::Ok;
}

QString openFile(QWidget* parent, const QString& caption, const QString& folder,
                 const QString& filter) {
    // The handler receives the caption and the starting folder but not the filter.
    if (handler())
        return handler()({Shown::Kind::OpenFile, Icon::Information, caption, folder});
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

QString chooseFolder(QWidget* parent, const QString& caption, const QString& folder) {
    if (handler())
        return handler()({Shown::Kind::Folder, Icon::Information, caption, folder});
    return QFileDialog::getExistingDirectory(parent, caption, folder);
}

void execModal(QDialog* dialog) {
    if (handler()) {
        handler()(
            {Shown::Kind::Modal, Icon::Information, dialog->windowTitle(), dialog->objectName()});
        return;
    }
    dialog->exec();
}

void error(QWidget* parent, const QString& text) {
    // No title, so the box takes the application title.
    message(parent, Icon::Error, {}, text);
}
} // namespace Dialogs
