/*
 * Finds mail server settings for an address: the built-in provider table first, otherwise an
 * autoconfig XML document fetched over HTTPS from the address's domain. documentUrls builds the
 * candidate URLs. fetch downloads them in order, blocking in a nested event loop until each reply
 * ends, and parse reads the first usable POP3 and SMTP servers into a MailProvider. describe turns
 * the result into a one-line summary.
 */
#include "oauth/MailAutoconfig.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QUrlQuery>
#include <QXmlStreamReader>
#include <memory>

namespace {
// Replies are read up to 256 KiB; a longer document is cut at that size before parse sees it.
constexpr qint64 kMaxDocumentBytes = 256 * 1024;

QString domainOf(const QString& emailAddress) {
    if (!emailAddress.contains(QLatin1Char('@')))
        return {};
    return emailAddress.section(QLatin1Char('@'), -1).trimmed().toLower();
}

MailSecurity securityOf(const QString& socketType) {
    // Case-insensitive. "SSL" means implicit TLS, and any other value, "plain" included, means no
    // security.
    const QString t = socketType.trimmed().toUpper();
    if (t == QLatin1String("SSL"))
        return MailSecurity::Tls;
    if (t == QLatin1String("STARTTLS"))
        return MailSecurity::StartTls;
    return MailSecurity::None;
}

QString securityText(MailSecurity security) {
    switch (security) {
    case MailSecurity::Tls:
        return QStringLiteral("SSL/TLS");
    case MailSecurity::StartTls:
        return QStringLiteral("STARTTLS");
    case MailSecurity::None:
        break;
    }
    return QStringLiteral("no security");
}
} // namespace

namespace MailAutoconfig {
QList<QUrl> documentUrls(const QString& emailAddress) {
    const QString domain = domainOf(emailAddress);
    // A domain with '/' or ':' could add a path or a port to the host part of the URLs, so it
    // yields no URLs.
    if (domain.isEmpty() || domain.contains(QLatin1Char('/')) || domain.contains(QLatin1Char(':')))
        return {};
    QList<QUrl> urls{
        QUrl(QStringLiteral("https://autoconfig.%1/mail/config-v1.1.xml").arg(domain)),
        QUrl(QStringLiteral("https://%1/.well-known/autoconfig/mail/config-v1.1.xml").arg(domain))};
    for (QUrl& url : urls) {
        QUrlQuery q;
        // The address goes in trimmed but keeps its case, unlike the domain.
        q.addQueryItem(QStringLiteral("emailaddress"), emailAddress.trimmed());
        url.setQuery(q);
    }
    return urls;
}

std::optional<MailProvider> parse(const QByteArray& xml, const QString& domain) {
    MailProvider p;
    p.id = QStringLiteral("autoconfig");
    p.name = domain;
    p.domains << domain;
    QXmlStreamReader r(xml);
    QString type;
    MailServer current;
    bool oauth = false;
    bool inServer = false;
    // One pass over the stream. The start of a server element resets type and current, child
    // elements fill current only while inside a server, and the server's end decides whether
    // current is kept.
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            const auto name = r.name();
            if (name == QLatin1String("incomingServer") ||
                name == QLatin1String("outgoingServer")) {
                // The type is compared lower-cased. Types other than pop3 and smtp, such as imap,
                // are read but never kept.
                type = r.attributes().value(QLatin1String("type")).toString().toLower();
                current = {};
                inServer = true;
            } else if (inServer && name == QLatin1String("hostname")) {
                current.host = r.readElementText().trimmed();
            } else if (inServer && name == QLatin1String("port")) {
                // A port that is not a number becomes 0, which the usable test below rejects.
                current.port = r.readElementText().trimmed().toInt();
            } else if (inServer && name == QLatin1String("socketType")) {
                current.security = securityOf(r.readElementText());
            } else if (inServer && name == QLatin1String("authentication")) {
                if (r.readElementText().trimmed().compare(QLatin1String("OAuth2"),
                                                          Qt::CaseInsensitive) == 0)
                    oauth = true;
            } else if (name == QLatin1String("displayName") && p.name == domain) {
                p.name = r.readElementText().trimmed();
            }
        } else if (r.isEndElement() && (r.name() == QLatin1String("incomingServer") ||
                                        r.name() == QLatin1String("outgoingServer"))) {
            inServer = false;
            // A server needs a host and a port from 1 to 65535; only the first usable server of
            // each type is kept.
            const bool usable = !current.host.isEmpty() && current.port > 0 && current.port < 65536;
            if (usable && type == QLatin1String("pop3") && p.pop3.isEmpty())
                p.pop3 = current;
            if (usable && type == QLatin1String("smtp") && p.smtp.isEmpty())
                p.smtp = current;
        }
    }
    // A malformed document, or one with neither usable server, gives nothing.
    if (r.hasError() || (p.smtp.isEmpty() && p.pop3.isEmpty()))
        return std::nullopt;
    p.signIn = oauth ? SignInKind::OAuth2 : SignInKind::Password;
    return p;
}

std::optional<MailProvider> fetch(const QList<QUrl>& urls, const QString& domain, int timeoutMs,
                                  const QList<QSslCertificate>& extraCas) {
    // One manager serves every URL; each reply is deleted at the end of its iteration, before the
    // manager.
    QNetworkAccessManager manager;
    for (const QUrl& url : urls) {
        QNetworkRequest request(url);
        // A per-request time-out: a stalled transfer is aborted and ends with an error, and the
        // next URL is tried.
        request.setTransferTimeout(timeoutMs);
        if (!extraCas.isEmpty()) {
            // The extra CAs are added to the system ones rather than replacing them.
            QSslConfiguration config = QSslConfiguration::defaultConfiguration();
            config.setCaCertificates(QSslConfiguration::systemCaCertificates() + extraCas);
            request.setSslConfiguration(config);
        }
        std::unique_ptr<QNetworkReply> reply(manager.get(request));
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // Blocks here, with the event loop still running, until the reply finishes.
        loop.exec();
        // Any error moves on to the next URL, an HTTP 404 included; so does a document that parse
        // rejects.
        if (reply->error() != QNetworkReply::NoError)
            continue;
        if (auto found = parse(reply->read(kMaxDocumentBytes), domain))
            return found;
    }
    return std::nullopt;
}

std::optional<MailProvider> lookup(const QString& emailAddress, int timeoutMs) {
    // A table hit needs no network. An address without a domain gets no URLs, so fetch returns
    // nothing without making a request.
    if (auto known = MailProviders::forAddress(emailAddress))
        return known;
    return fetch(documentUrls(emailAddress), domainOf(emailAddress), timeoutMs);
}

QString describe(const MailProvider& p) {
    QStringList parts;
    if (!p.smtp.isEmpty())
        parts << QStringLiteral("outgoing %1:%2 %3")
                     .arg(p.smtp.host)
                     .arg(p.smtp.port)
                     .arg(securityText(p.smtp.security));
    if (!p.pop3.isEmpty())
        parts << QStringLiteral("incoming %1:%2 %3")
                     .arg(p.pop3.host)
                     .arg(p.pop3.port)
                     .arg(securityText(p.pop3.security));
    // The result has the form "name: outgoing host:port security, incoming host:port security;
    // sign-in", with a missing server left out.
    const QString signIn = p.signIn == SignInKind::OAuth2 ? QStringLiteral("sign in with provider")
                           : p.signIn == SignInKind::AppPassword ? QStringLiteral("app password")
                                                                 : QStringLiteral("password");
    return QStringLiteral("%1: %2; %3").arg(p.name, parts.join(QStringLiteral(", ")), signIn);
}
} // namespace MailAutoconfig
