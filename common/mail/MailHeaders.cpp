/*
 * Keeps header fields as an ordered list. Each operation is a linear scan that matches names
 * without regard to case, so "subject" and "Subject" name the same field.
 */
#include "mail/MailHeaders.h"

namespace {
bool sameName(const QByteArray& a, const QByteArray& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
} // namespace

void MailHeaders::set(const QByteArray& name, const QString& value) {
    // Setting an empty value is how a field is deleted.
    if (value.isEmpty()) {
        remove(name);
        return;
    }
    bool replaced = false;
    // The first match takes the new value in place and keeps its position; each later match is
    // removed, so afterwards exactly one field has this name.
    for (qsizetype i = 0; i < m_fields.size();) {
        if (!sameName(m_fields[i].name, name)) {
            ++i;
        } else if (!replaced) {
            m_fields[i].value = value;
            replaced = true;
            ++i;
        } else {
            m_fields.removeAt(i);
        }
    }
    if (!replaced)
        m_fields.append({name, value});
}

void MailHeaders::add(const QByteArray& name, const QString& value) {
    m_fields.append({name, value});
}

void MailHeaders::remove(const QByteArray& name) {
    m_fields.removeIf([&](const Field& f) { return sameName(f.name, name); });
}

QString MailHeaders::value(const QByteArray& name) const {
    for (const Field& f : m_fields)
        if (sameName(f.name, name))
            return f.value;
    return {};
}

bool MailHeaders::contains(const QByteArray& name) const {
    for (const Field& f : m_fields)
        if (sameName(f.name, name))
            return true;
    return false;
}
