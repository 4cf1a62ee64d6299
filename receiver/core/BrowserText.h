#pragma once

#include <QString>

// The browser's position text: the unprinted view's row number (from 1) and its row count.
inline QString PositionText(long long recNo, long long count) {
    return QStringLiteral("Showing check %1 of %2").arg(recNo).arg(count);
}
