#pragma once

// The source of "now" and "today". Everything that asks for the current time goes through the
// installed clock, so that tests and the command-line companion can fix it.

#include "base/DateTime.h"

#include <memory>

namespace qel {

class IClock {
public:
    virtual ~IClock() = default;
    // The current local wall time as a serial.
    virtual TDateTime Now() const = 0;
};

// Reads the system clock in local time.
class SystemClock final : public IClock {
public:
    TDateTime Now() const override;
};

// A clock that stands still at a given instant until it is moved.
class FixedClock final : public IClock {
public:
    explicit FixedClock(TDateTime now) : m_now(now) {}
    TDateTime Now() const override { return m_now; }
    void set(TDateTime now) { m_now = now; }
    void advance(TDateTime span) { m_now += span; }

private:
    TDateTime m_now;
};

// The installed clock (the system clock unless replaced).
const IClock& clock();
// Installs a clock; nullptr restores the system clock. Returns the previous one.
std::shared_ptr<const IClock> setClock(std::shared_ptr<const IClock> newClock);

TDateTime now();
TDateTime today();

} // namespace qel
