/*
 * Checks a routing code by gathering its ASCII digits, rejecting any count but nine, and comparing
 * the ninth with the weighted check digit.
 */
#include "bankcodes/RoutingCode.h"

#include <array>

bool IsValidRoutingCode(const QString& code) {
    std::array<int, 9> digits{};
    qsizetype count = 0;
    for (const QChar c : code) {
        // Only the ASCII digits count; other Unicode digits are not routing digits.
        if (c < u'0' || c > u'9')
            continue;
        // A tenth digit returns at once, before it would write past the array.
        if (count == 9)
            return false;
        digits[static_cast<std::size_t>(count++)] = c.unicode() - u'0';
    }
    if (count != 9)
        return false;

    static constexpr std::array<int, 8> kWeights{3, 7, 1, 3, 7, 1, 3, 7};
    int sum = 0;
    for (std::size_t i = 0; i < kWeights.size(); ++i)
        sum += kWeights[i] * digits[i];
    // For 011000015 the weighted sum is 15, so the expected digit is 5. The outer modulo turns a
    // sum ending in 0 into 0, not 10.
    const int expected = (10 - sum % 10) % 10;
    return digits[8] == expected;
}
