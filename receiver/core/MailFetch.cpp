#include "MailFetch.h"

#include "core/Error.h"
#include "mail/MimeReader.h"
#include "mail/Pop3Client.h"
#include "oauth/AccountSignIn.h"

#include <QDir>
#include <QFile>
#include <cstdio>

const QString MailFetch::CannotConnectMessage = QStringLiteral("Cannot connect to email Server");

Pop3Account Pop3AccountFromSettings(const TSettingsRecord& settings) {
    Pop3Account a;
    a.host = settings.POP3;
    a.port = static_cast<quint16>(settings.POP3Port);
    a.userName = settings.UserID;
    a.password = settings.Password;
    a.security = MailSecurityText::parse(settings.POP3Security);
    a.caCertificates = AccountSignIn::caCertificates(settings);
    a.tokenSource = AccountSignIn::tokenSource(settings, QStringLiteral("Cashel "));
    return a;
}

MailFetch::MailFetch() : m_client(std::make_unique<Pop3Client>()) {}

MailFetch::~MailFetch() = default;

QString AttachmentSaveName(const QString& fileName) {
    // Names come from the sender: keep only the last component so nothing lands outside In/.
    QString base = fileName;
    const qsizetype cut =
        std::max(base.lastIndexOf(QLatin1Char('/')), base.lastIndexOf(QLatin1Char('\\')));
    if (cut >= 0)
        base = base.mid(cut + 1);
    QString name;
    for (QChar c : std::as_const(base))
        if (c.unicode() >= 32 && c.unicode() != 127)
            name.append(c);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return {};
    return name;
}

namespace {
void saveAttachment(const QString& path, const QByteArray& content) {
    if (QFile::exists(path) && !QFile::remove(path))
        throw Error(QStringLiteral("Cannot replace \"%1\"").arg(path));
    // Written aside and renamed, so intake never sees half a file. Not synced to disk: the
    // message stays on the server, and a file lost with the machine comes again on the next
    // fetch (a sync per attachment would cost more than the rest of the fetch).
    // The aside name is created new (O_CREAT | O_EXCL): whatever was planted there, a link to a
    // file elsewhere or a FIFO, is unlinked and never written through.
    const QString part = path + QStringLiteral(".part");
    QFile::remove(part);
    QFile file(part);
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::NewOnly) &&
                         file.write(content) == content.size() && file.flush();
    file.close();
    if (!written ||
        ::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(part);
        throw Error(QStringLiteral("Cannot write \"%1\"").arg(path));
    }
}
} // namespace

int MailFetch::FetchMail(const Pop3Account& account, const QString& inFolder, const Opener& open,
                         const Reporter& report) {
    Pop3Client& pop = *m_client;
    if (pop.Connected())
        pop.Disconnect();
    pop.setHost(account.host);
    pop.setPort(account.port);
    pop.setUserName(account.userName);
    pop.setPassword(account.password);
    pop.setSecurity(account.security);
    pop.setReadTimeout(account.timeoutMs);
    pop.setCaCertificates(account.caCertificates);
    pop.setTokenSource(account.tokenSource);

    struct Closer {
        Pop3Client& pop;
        ~Closer() { pop.Disconnect(); }
    } closer{pop};

    pop.Connect(account.timeoutMs);
    if (!pop.Connected())
        throw Error(CannotConnectMessage);

    pop.CheckMessages();
    // The numbers come from the listing the server sends (capped like any reply), never from
    // the count STAT claims.
    QList<Pop3Client::Listed> listed;
    if (!pop.List(listed))
        throw ProtocolError(pop.lastReply(),
                            QStringLiteral("%1:%2").arg(pop.host()).arg(pop.port()));
    QStringList uids;
    pop.UIDL(uids);
    // A server that announces PIPELINING takes the TOP and RETR commands in batches.
    QStringList capabilities;
    pop.Capabilities(capabilities);

    QList<int> all;
    all.reserve(listed.size());
    for (const Pop3Client::Listed& m : std::as_const(listed))
        all << m.number;
    const auto skipped = [&report](int number) {
        if (report)
            report(QStringLiteral("Message %1 was skipped: it is larger than %2 MB or has a line "
                                  "longer than %3 MB.")
                       .arg(number)
                       .arg(LineReader::kMaxMessageBytes / (1024 * 1024))
                       .arg(LineReader::kMaxLineLength / (1024 * 1024)));
    };
    QList<int> matching;
    pop.Listings(
        "TOP", all, " 0", true,
        [&matching](int number, bool, QByteArray&& header) {
            if (decodeHeaders(header).subject.contains(QLatin1String("Drafton"), Qt::CaseSensitive))
                matching << number;
        },
        skipped);

    const QDir in(inFolder);
    QList<int> readAgain;
    pop.Listings(
        "RETR", matching, {}, false,
        [&](int number, bool ok, QByteArray&& raw) {
            if (!ok)
                return;
            const MailMessage message = decodeMessage(raw);
            for (const MailPart& part : message.parts) {
                if (part.kind != MailPart::Kind::Attachment)
                    continue;
                const QString name = AttachmentSaveName(part.fileName);
                if (name.isEmpty())
                    continue;
                const QString path = in.filePath(name);
                try {
                    saveAttachment(path, part.content);
                } catch (const Error&) {
                    // Not reported; the message is read once more (after the others) and
                    // the next part taken.
                    readAgain << number;
                    continue;
                }
                open(path);
            }
        },
        skipped);
    pop.Listings(
        "RETR", readAgain, {}, false, [](int, bool, QByteArray&&) {}, [](int) {});
    return static_cast<int>(matching.size());
}
