#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <functional>

// Lines out of a byte stream, every read bounded: one line by kMaxLineLength, one whole reply by
// the size cap its reader names, and the time for one reply (greeting, status, listing or
// message) by a deadline set when the reply starts. A server that trickles or never stops is
// cut off; nothing it sends can make us hold more than the cap.
class LineReader {
public:
    // Longer lines are refused rather than buffered without end.
    static constexpr qsizetype kMaxLineLength = 16 * 1024 * 1024;
    // Status lines, capability and message listings, headers, SMTP replies.
    static constexpr qsizetype kMaxListingBytes = 8 * 1024 * 1024;
    // One whole message (RETR): far above the largest e-check mail (about 100 KB), and above
    // the 100 MB a mailbox may well hold in one message.
    static constexpr qsizetype kMaxMessageBytes = 128 * 1024 * 1024;

    // Waits at most msLeft for more bytes and returns them; empty when none came in time.
    // Throws for a closed or failed stream.
    using Source = std::function<QByteArray(int msLeft)>;

    LineReader() = default;
    void setSource(Source source) { m_source = std::move(source); }
    // Names the peer in error texts ("POP3 server 127.0.0.1:110").
    void setPeerName(const QString& name) { m_peerName = name; }
    void setTimeout(int ms) { m_timeoutMs = ms; }
    int timeout() const { return m_timeoutMs; }

    // Forgets buffered bytes (a new connection).
    void clear();
    bool hasBuffered() const { return m_pos < m_buffer.size(); }

    // Starts the deadline and the size count of the next reply.
    void beginReply(qsizetype cap = kMaxListingBytes);

    // The next line without its CR LF (a bare LF ends a line too), counted against the reply.
    QByteArray readLine();
    // Lines up to one of a single "." (not included), a leading doubled dot undone, each appended
    // to `text` with CR LF. When the lines pass the reply's cap (or one passes the line limit)
    // and `drain` is set, the rest up to "." is read and thrown away, `text` is cleared and the
    // result is false: the stream stays in step for the next reply. Without `drain` that is an
    // error.
    bool readDotTerminated(QByteArray& text, bool drain = false);

private:
    void fill();
    void account(qsizetype bytes);
    [[noreturn]] void tooLarge(bool line) const;
    bool drainToDot();

    Source m_source;
    QString m_peerName = QStringLiteral("server");
    int m_timeoutMs = 60000;
    QDeadlineTimer m_deadline{QDeadlineTimer::Forever};
    qsizetype m_cap = kMaxListingBytes;
    qsizetype m_used = 0; // bytes of the current reply taken so far
    QByteArray m_buffer;
    qsizetype m_pos = 0;  // start of the unread data in m_buffer
    qsizetype m_scan = 0; // where the search for the next line end goes on
};
