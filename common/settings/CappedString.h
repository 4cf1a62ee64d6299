#pragma once

#include <QString>

// A text of fixed capacity: a longer value is cut to the capacity when it is assigned, as the
// single-byte strings of the settings record are.
template <int N>
class CappedString {
public:
    static constexpr int capacity = N;

    CappedString() = default;
    CappedString(const QString& text) : m_text(text.left(N)) {} // NOLINT: assignable from text
    CappedString& operator=(const QString& text) {
        m_text = text.left(N);
        return *this;
    }

    const QString& text() const { return m_text; }
    operator const QString&() const { return m_text; } // NOLINT: reads as text
    qsizetype size() const { return m_text.size(); }
    bool isEmpty() const { return m_text.isEmpty(); }

    friend bool operator==(const CappedString& a, const CappedString& b) {
        return a.m_text == b.m_text;
    }

private:
    QString m_text;
};
