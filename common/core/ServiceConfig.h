#pragma once

#include "core/Version.h"

#include <QString>

// The service's fixed values, set at build time (CMake cache variables of the same names).
namespace ServiceConfig {
inline QString defaultSmtpHost() {
    return QStringLiteral(NORVANE_DEFAULT_SMTP_HOST);
}
inline QString feeMailbox() {
    return QStringLiteral(NORVANE_FEE_MAILBOX);
}
inline QString webSite() {
    return QStringLiteral(NORVANE_WEB_SITE);
}
inline QString installerUrl() {
    return QStringLiteral(NORVANE_INSTALLER_URL);
}
inline QString servicePayee() {
    return QStringLiteral(NORVANE_SERVICE_PAYEE);
}
inline QString version() {
    return Version::text();
}
} // namespace ServiceConfig
