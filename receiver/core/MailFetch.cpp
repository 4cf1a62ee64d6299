#include "MailFetch.h"

#include "core/DataFolder.h"
#include "core/Error.h"
#include "mail/MimeReader.h"
#include "mail/Pop3Client.h"
#include "oauth/AccountSignIn.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

const QString MailFetch::CannotConnectMessage = QStringLiteral("Cannot connect to email Server");

MailFetch::MailFetch() : m_client(std::make_unique<Pop3Client>()) {}

MailFetch::~MailFetch() = default;

void MailFetch::abort() noexcept {
    m_client->abort();
}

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
// Writes `content` under `aside` and renames it to `path`, without a sync: whoever reads `path`
// sees the old file or the new one whole, never half of one; a file lost with the machine is
// fetched again. The aside name is created new (O_CREAT | O_EXCL): whatever was planted there, a
// link to a file elsewhere or a FIFO, is unlinked and never written through.
bool writeAsideAndRename(const QString& path, const QString& aside, const QByteArray& content) {
    QFile::remove(aside);
    QFile file(aside);
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::NewOnly) &&
                         file.write(content) == content.size() && file.flush();
    file.close();
    if (written &&
        ::rename(QFile::encodeName(aside).constData(), QFile::encodeName(path).constData()) == 0)
        return true;
    QFile::remove(aside);
    return false;
}

// What one mailbox's last Check Mail saw, in a file of the memory folder named after the server
// and user: the listing in the server's order, one "+ id" (read: taken in, or not a check) or
// "- id" (still to read) per message, and "?" when some message had no usable id or the numbers
// had gaps (then only the ids are trusted, not their positions). A file of bare ids, as earlier
// versions wrote, is a list of read ids. A file cut short or lost only means reading some
// messages again: a listing that no longer matches the server's is not used.
class FetchMemory {
public:
    struct Entry {
        QByteArrayView id; // into Kept::text
        bool read = false;
    };
    struct Kept {
        QByteArray text;
        std::vector<Entry> entries; // in the file's order
        bool positions = false;     // entries[n - 1] was message n
    };

    FetchMemory(const QString& folder, const Pop3Account& account) {
        if (folder.isEmpty())
            return;
        QCryptographicHash hash(QCryptographicHash::Sha256);
        // The mailbox is the host's and the user's, whichever port or protection reaches it.
        hash.addData(account.host.trimmed().toLower().toUtf8() + '\n' + account.userName.toUtf8());
        m_folder = folder;
        m_path = QDir(folder).filePath(QString::fromLatin1(hash.result().toHex().left(32)) +
                                       QStringLiteral(".uidl"));
    }

    // One pass over the file, no copy of any id: a mailbox of thousands is read at every Check
    // Mail.
    Kept load() const {
        Kept kept;
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly))
            return kept;
        // Our own file, but a list no mailbox could produce is not trusted to be one.
        constexpr qint64 kMaxBytes = 64 * 1024 * 1024;
        if (file.size() > kMaxBytes)
            return kept;
        kept.text = file.readAll();
        const QByteArrayView text(kept.text);
        kept.entries.reserve(size_t(text.count('\n')) + 1);
        bool positions = true;
        for (qsizetype at = 0; at < text.size();) {
            qsizetype end = text.indexOf('\n', at);
            if (end < 0)
                end = text.size();
            const QByteArrayView line = text.sliced(at, end - at);
            at = end + 1;
            if (line.isEmpty())
                continue;
            if (line == "?") {
                positions = false;
                continue;
            }
            const bool marked =
                line.size() > 2 && line.at(1) == ' ' && (line.at(0) == '+' || line.at(0) == '-');
            const QByteArrayView id = marked ? line.sliced(2) : line;
            if (id.size() > 70 || id.contains(' ')) {
                positions = false;
                continue;
            }
            positions = positions && marked;
            kept.entries.push_back({id, !marked || line.at(0) == '+'});
        }
        kept.positions = positions && !kept.entries.empty();
        return kept;
    }

    // The mailbox as this Check Mail left it, message by message in the listing's order; `read`
    // is true for what need not be read again.
    struct Message {
        int number = 0;
        QByteArrayView id; // empty: the server gave no usable id
        bool read = false;
    };

    // A list that cannot be written is said once, not an error (the messages are read again).
    // Not synced, and appended to when the mailbox only grew: a file lost or cut short with the
    // machine only means reading some messages again, while a sync or a rename over the old file
    // would cost more than the rest of a Check Mail that finds nothing new.
    void save(const std::vector<Message>& box, const Kept& before,
              const MailFetch::Reporter& report) const {
        size_t from = before.positions ? before.entries.size() : 0;
        for (size_t i = 0; i < from; ++i)
            if (i >= box.size() || box[i].id != before.entries[i].id ||
                box[i].read != before.entries[i].read)
                from = 0;
        QByteArray text;
        bool positions = true;
        for (size_t i = 0; i < box.size(); ++i) {
            const Message& m = box[i];
            positions = positions && !m.id.isEmpty() && m.number == int(i) + 1;
            if (!m.id.isEmpty() && i >= from)
                text.append(m.read ? "+ " : "- ").append(m.id).append('\n');
        }
        if (!positions)
            text += "?\n";
        bool written = false;
        if (from > 0 && positions) {
            if (text.isEmpty())
                return;
            QFile file(m_path);
            written = file.open(QIODevice::Append | QIODevice::ExistingOnly) &&
                      file.write(text) == text.size();
        } else {
            written = QDir().mkpath(m_folder) &&
                      writeAsideAndRename(m_path, m_path + QStringLiteral(".new"), text);
        }
        if (!written && report)
            report(QStringLiteral("The list of messages already read could not be saved in "
                                  "\"%1\"; they will be read again.")
                       .arg(m_path));
    }

private:
    QString m_folder;
    QString m_path;
};

// Most new messages asked for one by one ("UIDL n") before a whole listing is cheaper.
constexpr int kMaxNewByNumber = 64;

// The ids of the messages added since the last listing, without listing the mailbox again: when
// the server still has the last listing's first and last message at the same numbers, nothing
// before them was removed (servers number messages in arrival order), and only the numbers after
// it are new. Nothing when that cannot be shown; the caller then lists all.
std::optional<QList<QByteArray>> newSinceLast(Pop3Client& pop, const FetchMemory::Kept& last,
                                              int count) {
    const auto size = int(last.entries.size());
    if (!last.positions || count < size || count - size > kMaxNewByNumber)
        return std::nullopt;
    QByteArray id;
    if (!pop.UniqueId(size, id) || id != last.entries.back().id)
        return std::nullopt;
    if (size > 1 && (!pop.UniqueId(1, id) || id != last.entries.front().id))
        return std::nullopt;
    QList<QByteArray> added;
    added.reserve(count - size);
    for (int n = size + 1; n <= count; ++n) {
        // An id already in the mailbox would make two messages one: list all instead. At most
        // kMaxNewByNumber scans of the kept listing.
        if (!pop.UniqueId(n, id) || id.isEmpty() || added.contains(id) ||
            std::any_of(last.entries.cbegin(), last.entries.cend(),
                        [&id](const FetchMemory::Entry& e) { return e.id == id; }))
            return std::nullopt;
        added.append(id);
    }
    return added;
}

void saveAttachment(const QString& path, const QByteArray& content) {
    if (QFile::exists(path) && !QFile::remove(path))
        throw Error(QStringLiteral("Cannot replace \"%1\"").arg(path));
    // Intake never sees half a file. Not synced: the message stays on the server, and a sync
    // per attachment would cost more than the rest of the fetch.
    if (!writeAsideAndRename(path, path + QStringLiteral(".part"), content))
        throw Error(QStringLiteral("Cannot write \"%1\"").arg(path));
}
} // namespace

Pop3Account Pop3AccountFromSettings(const TSettingsRecord& settings) {
    Pop3Account a;
    a.host = settings.POP3;
    a.port = static_cast<quint16>(settings.POP3Port);
    a.userName = settings.UserID;
    a.password = settings.Password;
    a.security = MailSecurityText::parse(settings.POP3Security);
    a.caCertificates = AccountSignIn::caCertificates(settings);
    SettingsStore store;
    a.pinnedCertificates = CertificateTrust::load(store);
    a.tokenSource = AccountSignIn::tokenSource(settings, QStringLiteral("Cashel "));
    return a;
}

QString MailFetch::DefaultMemoryFolder() {
    return QDir(DataFolder::root()).filePath(QStringLiteral("Fetched"));
}

int MailFetch::FetchMail(const Pop3Account& account, const QString& inFolder, const Opener& open,
                         const Reporter& report) {
    Pop3Client& pop = *m_client;
    if (pop.Connected())
        pop.Disconnect();
    pop.clearAbort();
    pop.setHost(account.host);
    pop.setPort(account.port);
    pop.setUserName(account.userName);
    pop.setPassword(account.password);
    pop.setSecurity(account.security);
    pop.setReadTimeout(account.timeoutMs);
    pop.setCaCertificates(account.caCertificates);
    pop.setPinnedCertificates(account.pinnedCertificates);
    pop.setTokenSource(account.tokenSource);

    struct Closer {
        Pop3Client& pop;
        ~Closer() { pop.Disconnect(); }
    } closer{pop};

    pop.Connect(account.timeoutMs);
    if (!pop.Connected())
        throw Error(CannotConnectMessage);

    const int count = pop.CheckMessages();
    // What was read before and is still on the server is kept and not asked for again; what
    // this fetch reads completely is added. Ids of messages gone from the server fall away.
    const bool memoryOn = !m_memoryFolder.isEmpty();
    const FetchMemory memory(m_memoryFolder, account);
    const FetchMemory::Kept kept = memoryOn && !m_readAll ? memory.load() : FetchMemory::Kept();
    // The numbers come from the server, never from the count STAT claims alone: the last
    // listing confirmed and each new message named by UIDL n, else a whole UIDL listing, else
    // LIST for a server without UIDL. The ids seen point into `kept` and these two lists.
    std::vector<FetchMemory::Message> box;
    QList<QByteArray> added;
    QList<Pop3Client::Unique> listed;
    bool haveIds = true;
    if (auto quick = newSinceLast(pop, kept, count)) {
        added = std::move(*quick);
        box.reserve(kept.entries.size() + size_t(added.size()));
        int number = 0;
        for (const FetchMemory::Entry& e : kept.entries)
            box.push_back({++number, e.id, e.read});
        for (const QByteArray& id : std::as_const(added))
            box.push_back({++number, id, false});
    } else if ((haveIds = pop.UniqueIds(listed))) {
        QSet<QByteArrayView> read;
        for (const FetchMemory::Entry& e : kept.entries)
            if (e.read)
                read.insert(e.id);
        box.reserve(size_t(listed.size()));
        for (const Pop3Client::Unique& m : std::as_const(listed))
            box.push_back({m.number, m.id, !m.id.isEmpty() && read.contains(m.id)});
    } else {
        QList<Pop3Client::Listed> plain;
        if (!pop.List(plain))
            throw ProtocolError(pop.lastReply(),
                                QStringLiteral("%1:%2").arg(pop.host()).arg(pop.port()));
        box.reserve(size_t(plain.size()));
        for (const Pop3Client::Listed& m : std::as_const(plain))
            box.push_back({m.number, {}, false});
    }
    // A server that announces PIPELINING takes the TOP and RETR commands in batches.
    QStringList capabilities;
    pop.Capabilities(capabilities);

    const bool remember = haveIds && memoryOn;
    QList<int> toRead;
    QHash<int, size_t> unread; // message number -> its place in `box`
    for (size_t i = 0; i < box.size(); ++i)
        if (!box[i].read) {
            toRead << box[i].number;
            unread.insert(box[i].number, i);
        }
    const auto keep = [&box, &unread](int number) {
        if (const auto at = unread.constFind(number); at != unread.cend())
            box[*at].read = true;
    };
    const auto save = [&] {
        if (remember)
            memory.save(box, kept, report);
    };

    const auto skipped = [&report](int number) {
        if (report)
            report(QStringLiteral("Message %1 was skipped: it is larger than %2 MB or has a line "
                                  "longer than %3 MB.")
                       .arg(number)
                       .arg(LineReader::kMaxMessageBytes / (1024 * 1024))
                       .arg(LineReader::kMaxLineLength / (1024 * 1024)));
    };
    QList<int> matching;
    const QDir in(inFolder);
    try {
        pop.Listings(
            "TOP", toRead, " 0", true,
            [&matching, &keep](int number, bool, QByteArray&& header) {
                if (decodeHeaders(header).subject.contains(QLatin1String("Drafton"),
                                                           Qt::CaseSensitive))
                    matching << number;
                else
                    keep(number);
            },
            skipped);

        QList<int> readAgain;
        pop.Listings(
            "RETR", matching, {}, false,
            [&](int number, bool ok, QByteArray&& raw) {
                if (!ok)
                    return;
                const MailMessage message = decodeMessage(raw);
                bool takenIn = true;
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
                        takenIn = false;
                        continue;
                    }
                    open(path);
                    // Intake moves what it took in out of In/; a file still waiting there
                    // did not open, and its message is read again next time.
                    if (QFileInfo::exists(path))
                        takenIn = false;
                }
                if (takenIn)
                    keep(number);
            },
            skipped);
        pop.Listings(
            "RETR", readAgain, {}, false, [](int, bool, QByteArray&&) {}, [](int) {});
    } catch (...) {
        // What was taken in before the failure need not be read again.
        save();
        throw;
    }
    save();
    return static_cast<int>(matching.size());
}
