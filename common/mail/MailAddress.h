#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One mailbox: an address with an optional display name.
struct MailAddress {
    QString name;
    QString address;

    MailAddress() = default;
    MailAddress(QString addr, QString displayName = {})
        : name(std::move(displayName)), address(std::move(addr)) {}

    bool isEmpty() const { return address.trimmed().isEmpty(); }

    // Header form: "Name <addr>"; the name is quoted when it holds specials and written as
    // encoded words when it holds non-ASCII text. Line breaks never reach the output.
    QByteArray toHeader() const;

    // Reads one mailbox from a (decoded or raw) header text: "Name <a@b>", "\"N, M\" <a@b>",
    // "a@b (Name)", "a@b". Encoded words in the name are decoded.
    static MailAddress fromHeader(QByteArrayView text);
    // Reads a comma-separated list; commas inside quotes, angle brackets or comments do not
    // split, and group syntax ("team: a@b, c@d;") yields its members.
    static QList<MailAddress> listFromHeader(QByteArrayView text);
    // The list written comma-separated.
    static QByteArray listToHeader(const QList<MailAddress>& list);

    // What keeps a text from being one plain mailbox as an SMTP path takes it (RFC 5321:
    // local part "@" domain, no display name, brackets, blanks or commas; a domain of at least
    // two labels, or an address literal); empty when the text is one. The text is taken as it
    // is: trim it first.
    static QString plainMailboxProblem(const QString& address);

    friend bool operator==(const MailAddress&, const MailAddress&) = default;
};
