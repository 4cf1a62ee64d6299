/*
 * Holds the process clock in a static shared pointer, which stays a SystemClock until install
 * replaces it.
 */
#include "core/Clock.h"

namespace {
std::shared_ptr<const Clock>& slot() {
    static std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>();
    return clock;
}
} // namespace

const Clock& Clock::current() {
    return *slot();
}

void Clock::install(std::shared_ptr<const Clock> clock) {
    slot() = clock ? std::move(clock) : std::make_shared<SystemClock>();
}
