#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

// An ordered list of header fields; names compare without regard to case.
class MailHeaders {
public:
    struct Field {
        QByteArray name;
        QString value;
    };

    // Replaces the first field of that name (removing later ones) or appends it; an empty
    // value removes the field.
    void set(const QByteArray& name, const QString& value);
    // Adds a field even when one of that name exists (Received:, for example).
    void add(const QByteArray& name, const QString& value);
    void remove(const QByteArray& name);
    // The first field of that name; empty when absent.
    QString value(const QByteArray& name) const;
    bool contains(const QByteArray& name) const;

    const QList<Field>& fields() const { return m_fields; }
    bool isEmpty() const { return m_fields.isEmpty(); }
    void clear() { m_fields.clear(); }

private:
    QList<Field> m_fields;
};
