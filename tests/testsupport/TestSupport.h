#pragma once

#include "core/Clock.h"
#include "core/Locale.h"
#include "record/AccountFields.h"

#include <QString>
#include <functional>
#include <memory>

namespace TestSupport {
// Installs a fixed clock for the life of the object.
class ScopedClock {
public:
    explicit ScopedClock(const QDateTime& at) { Clock::install(std::make_shared<FixedClock>(at)); }
    ~ScopedClock() { Clock::install(nullptr); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};

// Installs the regional settings of a named locale ("de_DE") for the life of the object.
class ScopedLocale {
public:
    explicit ScopedLocale(const QString& name)
        : ScopedLocale(LocaleInfo::fromQLocale(QLocale(name))) {}
    explicit ScopedLocale(const LocaleInfo& info) {
        LocaleInfo::install(std::make_shared<const LocaleInfo>(info));
    }
    ~ScopedLocale() { LocaleInfo::install(nullptr); }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;
};

// A fixture file under tests/data.
QString dataPath(const QString& name);

// A value of the environment, as scripts/test-servers.sh writes them ("NORVANE_TEST_HOST").
QString env(const char* name);

// Calls `done` until it returns true or `ms` milliseconds have passed, letting events through
// in between. True when it held.
bool waitUntil(const std::function<bool()>& done, int ms = 20000);

// A payer account with every field the check face shows filled in.
AccountValues sampleAccount();
// Path of a built program of this project (echeck, drafton, cashel).
QString programPath(const QString& name);
} // namespace TestSupport
