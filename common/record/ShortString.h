#pragma once

#include "core/AnsiCodec.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstring>

// A length-prefixed single-byte string of fixed capacity N, as stored in the check record:
// one length byte, then N character bytes of which the first `length` are the text.
template <std::size_t N>
struct ShortString {
    static_assert(N <= 255);
    static constexpr std::size_t capacity = N;

    std::uint8_t length;
    char chars[N];

    // The stored bytes; a damaged length byte never reads past the field.
    QByteArray bytes() const {
        return QByteArray(chars, static_cast<qsizetype>(std::min<std::size_t>(length, N)));
    }
    QString text() const { return Ansi::toUnicode(bytes()); }

    // Stores the bytes cut to the capacity; the rest of the field is zeroed.
    void setBytes(const QByteArray& value) {
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(value.size()), N);
        std::memset(chars, 0, N);
        std::memcpy(chars, value.constData(), n);
        length = static_cast<std::uint8_t>(n);
    }
    void setText(const QString& value) { setBytes(Ansi::fromUnicode(value)); }
};
