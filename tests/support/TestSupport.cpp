#include "support/TestSupport.h"

namespace qel::test {

ScopedClock::ScopedClock(TDateTime now) : m_clock(std::make_shared<FixedClock>(now)) {
    m_previous = setClock(m_clock);
}

ScopedClock::~ScopedClock() {
    setClock(m_previous);
}

ScopedTrace::ScopedTrace() : m_recorder(std::make_shared<TraceRecorder>()) {
    m_previous = setDebugTrace(m_recorder);
}

ScopedTrace::~ScopedTrace() {
    setDebugTrace(m_previous);
}

TDateTime at(int year, int month, int day, int hour, int minute, int second) {
    return encodeDateTime(year, month, day, hour, minute, second);
}

} // namespace qel::test
