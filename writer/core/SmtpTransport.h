#pragma once

#include "CheckDispatch.h"
#include "mail/MailMessage.h"
#include "mail/SmtpClient.h"

#include <QList>
#include <QSslCertificate>
#include <atomic>

// The MIME message of one mail of a send: multipart/mixed, the body lines as its text, the
// e-check file as a base64 attachment. Reads the attachment file now.
MailMessage ToMailMessage(const OutgoingMail& mail);

// The messages of a send over the mail client: each OutgoingMail is coded as a MIME message
// and submitted on the open connection.
class SmtpTransport final : public MailTransport {
public:
    void connectTo(const SmtpAccount& account) override;
    void send(const OutgoingMail& mail) override;
    void disconnect() noexcept override;
    void cancel() noexcept override { m_cancel = true; }
    // Clears an earlier cancel before the next send starts.
    void resetCancel() noexcept { m_cancel = false; }

    // Roots trusted besides the system's (a private CA, such as the test servers').
    static void setExtraCaCertificates(const QList<QSslCertificate>& certificates);

private:
    SmtpClient m_client;
    std::atomic_bool m_cancel = false;
    QString m_sender;
};
