#pragma once

#include <QDate>
#include <QString>

// The version both programs show, and the date from which they announce a newer one.
namespace Version {
inline constexpr double Number = 1.06;
inline constexpr char Letter = 'A';

// "1.06A": the one version of the programs, the package and the mail they send.
inline QString text() {
    return QString::number(Number, 'f', 2) + QLatin1Char(Letter);
}
// "Version 1.06A"
inline QString labelText() {
    return QStringLiteral("Version ") + text();
}
// The default of the stored "Version" value: "1.06.00".
inline QString settingDefault() {
    return QString::number(Number, 'f', 2) + QStringLiteral(".00");
}
// The upgrade notice shows on every start after 1 January 2005.
inline bool upgradeNoticeDue(const QDate& today) {
    return today > QDate(2005, 1, 1);
}
} // namespace Version
