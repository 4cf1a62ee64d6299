#pragma once

#include <QString>

// The ABA check-digit rule for United States routing numbers. Any character that is not a
// digit 0-9 is ignored, so "9876-5432-0" is checked as 987654320; anything but exactly nine
// digits is not valid. Never fails.
bool IsValidRoutingCode(const QString& code);
