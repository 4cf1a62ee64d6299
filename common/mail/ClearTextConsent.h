#pragma once

#include "mail/MailSecurity.h"

#include <QString>
#include <functional>

class SettingsStore;

// A password sent in clear text goes out only once the user agreed to it for that server: the
// first connection asks, and the answer is kept per host and port in the settings.
namespace ClearTextConsent {
enum class Answer { Unasked, Allowed, Refused };

Answer stored(SettingsStore& store, const QString& host, quint16 port);
void remember(SettingsStore& store, const QString& host, quint16 port, bool allowed);

// Before connecting to the `protocol` server host:port: when the connection is plain and sends
// a password, asks (once; `ask` gets the question, true to go ahead) and remembers the answer. A
// refusal, now or stored, is an error: nothing is sent.
void confirm(SettingsStore& store, MailSecurity security, bool sendsPassword,
             const QString& protocol, const QString& host, quint16 port,
             const std::function<bool(const QString& question)>& ask);
} // namespace ClearTextConsent
