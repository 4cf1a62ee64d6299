#pragma once

#include <QString>

// The version both programs carry: 1.06, letter "A".
namespace ProgramVersion {
inline constexpr double number = 1.06;
inline constexpr char letter = 'A';

// "Version 1.06A", the label of each main window.
inline QString labelText() {
    return QStringLiteral("Version %1%2").arg(number, 0, 'f', 2).arg(QLatin1Char(letter));
}
// "1.06.00", what the settings record holds when the store has no "Version" value.
inline QString settingsDefault() {
    return QString::number(number, 'f', 2) + QStringLiteral(".00");
}
} // namespace ProgramVersion
