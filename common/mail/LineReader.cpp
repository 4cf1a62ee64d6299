/*
 * Splits a byte stream into lines under three bounds: a length per line, a byte cap per reply and
 * a deadline per reply. beginReply must come before each reply, since it restarts both the
 * deadline and the count in m_used. readLine and readDotTerminated consume m_buffer from m_pos,
 * while m_scan marks how far a newline was already looked for, so a search never rescans old
 * bytes. fill pulls bytes from the source until the deadline, and drainToDot throws away an
 * oversized dot-terminated reply so that the next reply starts in step.
 */
#include "mail/LineReader.h"

#include "core/Error.h"

#include <algorithm>
#include <climits>

void LineReader::clear() {
    m_buffer.clear();
    m_pos = m_scan = 0;
    m_used = 0;
}

// Only the deadline, cap and count restart; bytes already buffered stay, since they may belong to
// this reply.
void LineReader::beginReply(qsizetype cap) {
    m_deadline = QDeadlineTimer(m_timeoutMs);
    m_cap = cap;
    m_used = 0;
}

// Both branches throw. The reply text shows the cap in whole megabytes, rounded down:
// kMaxListingBytes shows as 8.
void LineReader::tooLarge(bool line) const {
    if (line)
        throw Error(QStringLiteral("The %1 sent a line longer than %2 bytes.")
                        .arg(m_peerName)
                        .arg(kMaxLineLength));
    throw Error(QStringLiteral("The %1 sent a reply larger than %2 MB.")
                    .arg(m_peerName)
                    .arg(m_cap / (1024 * 1024)));
}

void LineReader::account(qsizetype bytes) {
    m_used += bytes;
    if (m_used > m_cap)
        tooLarge(false);
}

void LineReader::fill() {
    // Drop the consumed front now and then, so the buffer stays linear in the data read.
    if (m_pos > 0 && m_pos >= m_buffer.size() / 2) {
        m_buffer.remove(0, m_pos);
        // m_scan moves back by the same amount, so it still points at the same byte.
        m_scan -= m_pos;
        m_pos = 0;
    }
    for (;;) {
        // The deadline covers the whole reply: a server sending a byte now and then does not
        // get more time for it.
        const qint64 left = m_deadline.remainingTime();
        // remainingTime is 0 once the deadline has passed and negative for a Forever deadline,
        // which is passed on as -1; an empty chunk before the deadline just tries again.
        if (left == 0)
            break;
        const QByteArray more = m_source(left < 0 ? -1 : int(std::min<qint64>(left, INT_MAX)));
        if (!more.isEmpty()) {
            m_buffer.append(more);
            return;
        }
    }
    // Reached only when the deadline ran out with no new bytes. The seconds are rounded up: 60000
    // ms reads 60, 1500 ms reads 2.
    throw Error(QStringLiteral("The %1 did not answer within %2 seconds.")
                    .arg(m_peerName)
                    .arg((m_timeoutMs + 999) / 1000));
}

QByteArray LineReader::readLine() {
    for (;;) {
        const qsizetype end = m_buffer.indexOf('\n', m_scan);
        if (end >= 0) {
            if (end - m_pos > kMaxLineLength)
                tooLarge(true);
            // The whole line, CR LF included, counts against the reply's cap, and account throws
            // once the total passes it.
            account(end + 1 - m_pos);
            qsizetype length = end - m_pos;
            if (length > 0 && m_buffer.at(end - 1) == '\r')
                --length;
            QByteArray line = m_buffer.mid(m_pos, length);
            m_pos = m_scan = end + 1;
            return line;
        }
        // No LF yet: the next search starts at the current end, and nothing more is fetched once
        // the partial line alone already breaks a limit.
        m_scan = m_buffer.size();
        const qsizetype pending = m_buffer.size() - m_pos;
        if (pending > kMaxLineLength)
            tooLarge(true);
        if (m_used + pending > m_cap)
            tooLarge(false);
        fill();
    }
}

bool LineReader::readDotTerminated(QByteArray& text, bool drain) {
    for (;;) {
        const qsizetype end = m_buffer.indexOf('\n', m_scan);
        if (end < 0) {
            m_scan = m_buffer.size();
            const qsizetype pending = m_buffer.size() - m_pos;
            const bool longLine = pending > kMaxLineLength;
            if (longLine || m_used + pending > m_cap) {
                if (!drain)
                    tooLarge(longLine);
                text.clear();
                return drainToDot();
            }
            fill();
            continue;
        }
        qsizetype length = end - m_pos;
        if (length > 0 && m_buffer.at(end - 1) == '\r')
            --length;
        const char* line = m_buffer.constData() + m_pos;
        // The end line is tested before the size checks and never counted, so a reply that reaches
        // its cap exactly still ends normally.
        if (length == 1 && line[0] == '.') {
            m_pos = m_scan = end + 1;
            return true;
        }
        const bool longLine = end - m_pos > kMaxLineLength;
        if (longLine || m_used + (end + 1 - m_pos) > m_cap) {
            if (!drain)
                tooLarge(longLine);
            text.clear();
            return drainToDot();
        }
        m_used += end + 1 - m_pos;
        m_pos = m_scan = end + 1;
        // Undoes dot-stuffing: "..x" becomes ".x"; a lone "." was handled above.
        if (length > 0 && line[0] == '.') {
            ++line;
            --length;
        }
        text.append(line, length);
        text.append("\r\n", 2);
    }
}

bool LineReader::drainToDot() {
    // Reads on to the closing "." holding at most one short piece: the reply is thrown away
    // but the stream stays in step with the commands.
    bool atLineStart = true;
    for (;;) {
        const qsizetype end = m_buffer.indexOf('\n', m_pos);
        if (end < 0) {
            const qsizetype pending = m_buffer.size() - m_pos;
            // Keep what could still become "." CR LF; anything longer is no end line.
            if (!atLineStart || pending > 2) {
                // Dropping the bytes keeps memory bounded. atLineStart turns false because the
                // bytes that follow continue this long line and cannot form the end line.
                m_buffer.clear();
                m_pos = m_scan = 0;
                atLineStart = false;
            }
            fill();
            continue;
        }
        qsizetype length = end - m_pos;
        if (length > 0 && m_buffer.at(end - 1) == '\r')
            --length;
        // A "." ends the reply only when it starts a line, so a short tail after discarded bytes
        // never counts. The cap is not applied while draining; only the deadline in fill bounds
        // it.
        const bool dot = atLineStart && length == 1 && m_buffer.at(m_pos) == '.';
        m_pos = m_scan = end + 1;
        atLineStart = true;
        // false tells the caller the reply was dropped.
        if (dot)
            return false;
    }
}
