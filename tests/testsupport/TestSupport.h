#pragma once

#include "core/Clock.h"
#include "core/Locale.h"

#include <QString>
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
// Path of a built program of this project (echeck, drafton, cashel).
QString programPath(const QString& name);
} // namespace TestSupport
