#include "base/Clock.h"

#include <chrono>
#include <ctime>

namespace qel {

namespace {

std::shared_ptr<const IClock>& installedClock() {
    static std::shared_ptr<const IClock> instance = std::make_shared<SystemClock>();
    return instance;
}

} // namespace

TDateTime SystemClock::Now() const {
    const auto point = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(point);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(point.time_since_epoch()).count() % 1000;
    // Converting to local time is slow next to everything else a setter does, and loading a database
    // asks for the time millions of times: the conversion is reused within one second.
    thread_local std::time_t cachedSecond = -1;
    thread_local TDateTime cachedSerial = 0.0;
    if (seconds != cachedSecond) {
        std::tm local{};
        localtime_r(&seconds, &local);
        cachedSerial = encodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
                       encodeTime(local.tm_hour, local.tm_min, local.tm_sec);
        cachedSecond = seconds;
    }
    return cachedSerial + static_cast<double>(ms < 0 ? 0 : ms) / static_cast<double>(kMillisecondsPerDay);
}

const IClock& clock() {
    return *installedClock();
}

std::shared_ptr<const IClock> setClock(std::shared_ptr<const IClock> newClock) {
    auto previous = installedClock();
    installedClock() = newClock ? std::move(newClock) : std::make_shared<SystemClock>();
    return previous;
}

TDateTime now() {
    return clock().Now();
}

TDateTime today() {
    return dateOf(now());
}

} // namespace qel
