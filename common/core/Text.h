#pragma once

#include <QString>

namespace Text {
// Removes blanks and control characters (codes 0 to 32) at both ends, as the programs trim
// names, hosts and addresses.
inline QString trimmedControls(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

// True when nothing but blanks and control characters is left after trimming.
inline bool blankAfterTrim(const QString& text) {
    for (QChar c : text)
        if (c.unicode() > 32)
            return false;
    return true;
}

// A message for one line of output: its line breaks ("\r\n") and runs of blanks become single
// blanks, none at the ends.
inline QString oneLine(QString text) {
    return text.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).simplified();
}
} // namespace Text
