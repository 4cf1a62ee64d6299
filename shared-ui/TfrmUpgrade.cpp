/*
 * Builds the fixed-size "Upgrade Available" dialog: a raised panel holding a centred bold message
 * and a link to the web site from ServiceConfig, with a Close button below. The dialog is shown
 * modally only when Version::upgradeNoticeDue says the given date calls for it. Each control gets
 * an object name so code and tests can find it.
 */
#include "TfrmUpgrade.h"

#include "Dialogs.h"
#include "Labels.h"
#include "core/ServiceConfig.h"
#include "core/Version.h"

#include <QFrame>
#include <QPushButton>
#include <QVBoxLayout>

TfrmUpgrade::TfrmUpgrade(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TfrmUpgrade"));
    setWindowTitle(QStringLiteral("Upgrade Available"));
    setFixedSize(298, 213);

    auto* panel = new QFrame(this);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(2);
    auto* message = new ShadowLabel(
        QStringLiteral("There is a new version of\nDrafton / Cashel\n\nPlease click the link "
                       "below to\ndownload the new version"),
        panel);
    message->setObjectName(QStringLiteral("lblMessage"));
    // One font serves both texts. It is 15-pixel bold for the message, then the same font at 16
    // pixels for the link, set after the message took its own copy.
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(15);
    f.setBold(true);
    message->setFont(f);
    message->setAlignment(Qt::AlignCenter);

    auto* link =
        new WebLinkLabel(QStringLiteral("Norvane"),
                         QUrl(QStringLiteral("http://") + ServiceConfig::webSite()), panel);
    link->setObjectName(QStringLiteral("lblLink"));
    link->setToolTip(QStringLiteral("Clicke to go to Norvane Web Site"));
    f.setPixelSize(16);
    link->setFont(f);
    link->setAlignment(Qt::AlignCenter);

    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->addWidget(message);
    panelLayout->addWidget(link);

    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    // Close accepts the dialog, which ends its modal run.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addWidget(close, 0, Qt::AlignHCenter);
}

void TfrmUpgrade::checkAndShow(const QDate& today) {
    // When the notice is not due, nothing is shown and nothing waits.
    if (Version::upgradeNoticeDue(today))
        Dialogs::execModal(this);
}
