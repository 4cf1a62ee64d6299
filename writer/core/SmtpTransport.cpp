/*
 * Sends the mails of a send through the mail client. connectTo sets the client up from the account
 * and opens the connection, send codes each OutgoingMail as a MIME message and submits it, and
 * disconnect closes the connection. The extra CA roots are held once per process and are added to
 * each connection's trust list.
 */
#include "SmtpTransport.h"

#include "core/Version.h"

namespace {
QList<QSslCertificate>& extraRoots() {
    // A function-local static: setExtraCaCertificates writes the one list, and each connectTo
    // reads it.
    static QList<QSslCertificate> roots;
    return roots;
}
} // namespace

void SmtpTransport::setExtraCaCertificates(const QList<QSslCertificate>& certificates) {
    extraRoots() = certificates;
}

void SmtpTransport::connectTo(const SmtpAccount& account) {
    m_client.setHost(account.host);
    m_client.setPort(SmtpPort(account));
    m_client.setSecurity(account.security);
    // A token source wins over the password flag: with one set, the sign-in is OAuth2 even when
    // authenticate is false.
    m_client.setAuthType(account.tokenSource ? atOAuth2 : account.authenticate ? atLogin : atNone);
    m_client.setTokenSource(account.tokenSource);
    m_client.setUserName(account.userId);
    m_client.setPassword(account.password);
    m_client.setMailAgent(QStringLiteral("Drafton ") + Version::text());
    m_client.setReadTimeout(account.timeoutMs);
    // The CA list is set only when there is something to add, so with none the client keeps its
    // own setting.
    if (!extraRoots().isEmpty() || !account.caCertificates.isEmpty())
        m_client.setCaCertificates(extraRoots() + account.caCertificates);
    m_client.setPinnedCertificates(account.pinnedCertificates);
    m_sender = account.emailAddress;
    m_client.setCancelFlag(&m_cancel);
    m_client.Connect(account.timeoutMs);
}

MailMessage ToMailMessage(const OutgoingMail& mail) {
    MailMessage m;
    m.from = MailAddress(mail.fromAddress, mail.fromName);
    m.replyTo = {MailAddress(mail.replyTo)};
    m.to = {MailAddress(mail.to)};
    m.subject = mail.subject;
    m.messageId = MailMessage::newMessageId(mail.fromAddress);
    m.contentType = QStringLiteral("multipart/mixed");
    m.body = mail.bodyLines;
    m.parts.append(MailPart::text({}));
    m.parts.append(MailPart::attachmentFromFile(mail.attachmentPath, mail.attachmentType));
    return m;
}

void SmtpTransport::send(const OutgoingMail& mail) {
    // The envelope sender and recipient are the mail's own from and to addresses, and the message
    // is coded here, so the attachment file is read at each send.
    m_client.SendRaw(mail.fromAddress, {mail.to}, ToMailMessage(mail).toWire());
}

void SmtpTransport::disconnect() noexcept {
    m_client.Disconnect();
}
