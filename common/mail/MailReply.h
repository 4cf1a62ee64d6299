#pragma once

#include "core/Error.h"

#include <QString>
#include <QStringList>

// One server reply: its code ("250", "+OK") and the text of each of its lines, in order.
struct MailReply {
    QString code;
    QStringList lines;

    // The reply as the server wrote it, one "code text" per line.
    QString text() const {
        QStringList out;
        out.reserve(lines.size());
        for (const QString& line : lines)
            out << (line.isEmpty() ? code : code + QLatin1Char(' ') + line);
        if (out.isEmpty())
            out << code;
        return out.join(QLatin1Char('\n'));
    }
};

// A reply outside the expected codes. The message is the server's own text, so the caller can
// show it or report in its own words; the connection stays open.
class ProtocolError : public Error {
public:
    ProtocolError(const MailReply& reply, const QString& server)
        : Error(reply.text()), m_reply(reply), m_server(server) {}
    const MailReply& reply() const noexcept { return m_reply; }
    // "host:port" of the server that answered.
    const QString& server() const noexcept { return m_server; }

private:
    MailReply m_reply;
    QString m_server;
};
