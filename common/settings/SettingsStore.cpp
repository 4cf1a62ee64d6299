/*
 * Backs the shared settings store with either the Windows registry or a text file in
 * registry-editor form, and reads and writes typed values in it. The parser and writer are
 * registered as a QSettings format, so QSettings loads the whole file through readSettingsFile and
 * rewrites all of it through writeSettingsFile on each sync. The RegRead functions turn a missing
 * value into the default and reject values of the wrong type. Each RegWrite function sets one
 * value and commits it at once.
 */
#include "settings/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/AnsiCodec.h"
#include "core/Error.h"

#include <QIODevice>
#include <QMap>
#include <QStringList>

namespace {
// The sub-key path uses slashes, as QSettings does; the registry branch turns them into
// backslashes before opening it.
const QString kInternetAccountGroup = QStringLiteral("Internet Account Manager/Accounts/00000001");

// A backslash or double quote gets a backslash in front, and line breaks become \n and \r, all of
// which readQuoted turns back.
QString escaped(const QString& text) {
    QString out;
    out.reserve(text.size() + 2);
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            out += QLatin1Char('\\') + c;
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else
            out += c;
    }
    return out;
}

// Reads a quoted text starting at text[pos] == '"'; pos ends after the closing quote.
bool readQuoted(const QString& text, qsizetype& pos, QString& out) {
    out.clear();
    // After a backslash, n gives a newline, r a carriage return, and any other character stands
    // for itself. A text with no closing quote, or one that ends in a backslash, returns false.
    for (++pos; pos < text.size(); ++pos) {
        const QChar c = text.at(pos);
        if (c == QLatin1Char('"')) {
            ++pos;
            return true;
        }
        if (c == QLatin1Char('\\')) {
            if (++pos >= text.size())
                return false;
            const QChar e = text.at(pos);
            out += e == QLatin1Char('n') ? QChar(u'\n') : e == QLatin1Char('r') ? QChar(u'\r') : e;
        } else {
            out += c;
        }
    }
    return false;
}

// The name is either quoted or the trimmed text before the first '='. The value is either one
// quoted string that fills the rest of the line, or dword: with 1 to 8 hex digits. Anything else
// fails the line, including text after the closing quote.
bool parseLine(const QString& line, QString& name, QVariant& value) {
    qsizetype pos = 0;
    if (line.startsWith(QLatin1Char('"'))) {
        if (!readQuoted(line, pos, name))
            return false;
        while (pos < line.size() && line.at(pos).isSpace())
            ++pos;
        if (pos >= line.size() || line.at(pos) != QLatin1Char('='))
            return false;
    } else {
        pos = line.indexOf(QLatin1Char('='));
        if (pos <= 0)
            return false;
        name = line.left(pos).trimmed();
    }
    const QString rest = line.mid(pos + 1).trimmed();
    if (rest.startsWith(QLatin1Char('"'))) {
        qsizetype p = 0;
        QString text;
        if (!readQuoted(rest, p, text) || p != rest.size())
            return false;
        value = text;
        return true;
    }
    if (rest.startsWith(QStringLiteral("dword:"), Qt::CaseInsensitive)) {
        const QString hex = rest.mid(6);
        bool ok = false;
        const uint v = hex.toUInt(&ok, 16);
        if (!ok || hex.isEmpty() || hex.size() > 8)
            return false;
        // The 32 bits are kept as a signed int, so dword:ffffffff reads back as -1.
        value = static_cast<int>(v);
        return true;
    }
    return false;
}

// One line that does not parse fails the whole file. QSettings then reports a format error, so the
// store stays closed and a save does not overwrite the file. A [group] line holds for every value
// until the next one, and each value is stored under group/name.
bool readSettingsFile(QIODevice& device, QSettings::SettingsMap& map) {
    const QStringList lines = QString::fromUtf8(device.readAll()).split(QLatin1Char('\n'));
    QString group;
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) ||
            line == QLatin1String("REGEDIT4") ||
            line.startsWith(QLatin1String("Windows Registry Editor")))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            group = line.mid(1, line.size() - 2).trimmed();
            group.replace(QLatin1Char('\\'), QLatin1Char('/'));
            continue;
        }
        QString name;
        QVariant value;
        if (!parseLine(line, name, value) || name.isEmpty())
            return false;
        map.insert(group.isEmpty() ? name : group + QLatin1Char('/') + name, value);
    }
    return true;
}

bool isIntegerType(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// Each key is split at its last slash into a sub-key and a name. QMap orders groups by name, and
// the empty root group sorts first. Integers, Booleans included, are written as eight hex digits
// of their low 32 bits: -1 becomes dword:ffffffff and true becomes dword:00000001. Every other
// value is written as its string.
bool writeSettingsFile(QIODevice& device, const QSettings::SettingsMap& map) {
    // Values grouped by sub-key; the key's own values come first.
    QMap<QString, QStringList> groups;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const qsizetype slash = it.key().lastIndexOf(QLatin1Char('/'));
        const QString group = slash < 0 ? QString() : it.key().left(slash);
        const QString name = slash < 0 ? it.key() : it.key().mid(slash + 1);
        QString line = QLatin1Char('"') + escaped(name) + QStringLiteral("\"=");
        if (isIntegerType(it.value()))
            line +=
                QStringLiteral("dword:%1")
                    .arg(static_cast<quint32>(it.value().toLongLong()), 8, 16, QLatin1Char('0'));
        else
            line += QLatin1Char('"') + escaped(it.value().toString()) + QLatin1Char('"');
        groups[group].append(line);
    }
    QString out = QStringLiteral("; Norvane settings\n");
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        if (!it.key().isEmpty())
            out += QStringLiteral("\n[%1]\n").arg(it.key());
        out += it.value().join(QLatin1Char('\n')) + QLatin1Char('\n');
    }
    const QByteArray bytes = out.toUtf8();
    return device.write(bytes) == bytes.size();
}

// QSettings returns an invalid QVariant for a missing name; this is how "no value" is told apart
// from an empty string or zero.
bool hasValue(QSettings& key, const QString& name, QVariant& value) {
    value = key.value(name);
    return value.isValid();
}

[[noreturn]] void invalidType(const QString& name) {
    throw Error(QStringLiteral("Invalid data type for '%1'").arg(name));
}

void commit(QSettings& key, const QString& name) {
    // The file holds the mail password: it is made readable by its owner only before anything
    // is written, never left for a moment with the umask's mode. A rewrite keeps the mode.
    if (key.format() != QSettings::NativeFormat && !QFileInfo::exists(key.fileName())) {
        QDir().mkpath(QFileInfo(key.fileName()).absolutePath());
        QFile file(key.fileName());
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                      QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            file.close();
    }
    // sync writes every pending change of the key, not only this name; the status afterwards tells
    // whether the write went through.
    key.sync();
    if (key.status() != QSettings::NoError)
        throw Error(QStringLiteral("Failed to set data for '%1'").arg(name));
    // This also runs after every successful sync, so a file that already existed with a wider mode
    // is narrowed to its owner too.
    if (key.format() != QSettings::NativeFormat && QFileInfo::exists(key.fileName()))
        QFile::setPermissions(key.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
} // namespace

// The function-local static registers the format on the first call only, and every store after
// that shares it.
QSettings::Format SettingsStore::fileFormat() {
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("reg"), readSettingsFile, writeSettingsFile);
    return format;
}

// A non-empty environment variable wins on every platform. Only the registry branch clears
// m_isFile, which openInternetAccountKey uses to decide where the account lives.
SettingsStore::SettingsStore() {
    const QString file = qEnvironmentVariable("NORVANE_SETTINGS_FILE");
    if (!file.isEmpty()) {
        m_key = std::make_unique<QSettings>(file, fileFormat());
        return;
    }
#ifdef Q_OS_WIN
    m_key = std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER\\Software\\Norvane"),
                                        QSettings::NativeFormat);
    m_isFile = false;
#else
    m_key =
        std::make_unique<QSettings>(fileFormat(), QSettings::UserScope, QStringLiteral("Norvane"));
#endif
}

SettingsStore::SettingsStore(const QString& fileName)
    : m_key(std::make_unique<QSettings>(fileName, fileFormat())) {}

bool SettingsStore::isOpen() const {
    // A file that failed to parse shows a format status here; a missing file shows none.
    return m_key->status() == QSettings::NoError;
}

// In a settings file, the account is a sub-key of the same file, read through a second QSettings.
// In the registry, it is a separate key. A key that cannot be read, or that has neither values nor
// sub-keys, counts as no account and gives nullptr.
std::unique_ptr<QSettings> SettingsStore::openInternetAccountKey() const {
    std::unique_ptr<QSettings> key;
    if (m_isFile) {
        key = std::make_unique<QSettings>(m_key->fileName(), fileFormat());
        key->beginGroup(kInternetAccountGroup);
    } else {
        key = std::make_unique<QSettings>(
            QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\") +
                QString(kInternetAccountGroup).replace(QLatin1Char('/'), QLatin1Char('\\')),
            QSettings::NativeFormat);
    }
    if (key->status() != QSettings::NoError ||
        (key->childKeys().isEmpty() && key->childGroups().isEmpty()))
        return nullptr;
    return key;
}

// A dword value, which the file parser reads as an int, is not a string and so throws the type
// error.
QString RegReadString(QSettings& key, const QString& name, const QString& defaultValue) {
    QVariant v;
    if (!hasValue(key, name, v))
        return defaultValue;
    if (v.typeId() != QMetaType::QString)
        invalidType(name);
    return v.toString();
}

qint32 RegReadInteger(QSettings& key, const QString& name, qint32 defaultValue) {
    QVariant v;
    if (!hasValue(key, name, v))
        return defaultValue;
    if (isIntegerType(v))
        return static_cast<qint32>(v.toLongLong());
    // The registry first refuses data larger than the 4 bytes of an integer (a string counts
    // with its terminating zero), then a value of the wrong type.
    if (v.typeId() == QMetaType::QString && Ansi::fromUnicode(v.toString()).size() + 1 > 4)
        throw Error(QStringLiteral("Failed to get data for '%1'").arg(name));
    // For example, the string "25" takes 2 bytes plus its terminating zero, 3 in all, so it
    // reaches the type error here. "1234" needs 5 bytes and throws the size error above instead.
    invalidType(name);
}

bool RegReadBool(QSettings& key, const QString& name, bool defaultValue) {
    // A string value throws just as it does in RegReadInteger.
    return RegReadInteger(key, name, defaultValue ? 1 : 0) != 0;
}

// Because each write syncs at once, a failure leaves every value written before it already stored.
void RegWriteString(QSettings& key, const QString& name, const QString& value) {
    key.setValue(name, value);
    commit(key, name);
}

void RegWriteInteger(QSettings& key, const QString& name, qint32 value) {
    key.setValue(name, value);
    commit(key, name);
}

void RegWriteBool(QSettings& key, const QString& name, bool value) {
    RegWriteInteger(key, name, value ? 1 : 0);
}
