#pragma once

#include <QByteArray>
#include <QString>

// Single-byte Windows code pages used by the check record and the amount-in-words texts.
enum class CodePage { Windows1252, Windows1254 };

namespace Ansi {
// Characters with no byte in the code page become '?'.
QByteArray fromUnicode(const QString& text, CodePage page = CodePage::Windows1252);
QString toUnicode(const QByteArray& bytes, CodePage page = CodePage::Windows1252);
QString toUnicode(const char* bytes, CodePage page = CodePage::Windows1252);
// The characters of the text that have no byte in the code page (and would become '?'), in
// order; a character outside the Basic Multilingual Plane counts once, as its pair.
QString unencodable(const QString& text, CodePage page = CodePage::Windows1252);
} // namespace Ansi
