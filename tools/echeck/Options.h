#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// "--name value" and "--flag" options after a command; anything else is positional.
class Options {
public:
    Options(const QStringList& args, const QStringList& flags);

    bool has(const QString& name) const { return m_values.contains(name); }
    QString value(const QString& name, const QString& fallback = {}) const {
        return m_values.value(name, fallback);
    }
    const QStringList& positional() const { return m_positional; }

private:
    QHash<QString, QString> m_values;
    QStringList m_positional;
};
