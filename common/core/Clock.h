#pragma once

#include <QDateTime>
#include <memory>

// The one source of "now" (send stamps, upgrade notice, print stamps). Tests install a fixed one.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;

    static const Clock& current();
    // Replaces the process clock; pass nullptr to return to the system clock.
    static void install(std::shared_ptr<const Clock> clock);
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

class FixedClock final : public Clock {
public:
    explicit FixedClock(QDateTime at) : m_at(std::move(at)) {}
    QDateTime now() const override { return m_at; }

private:
    QDateTime m_at;
};
