#pragma once

// Shared by the fuzz targets: a fixed "now", so that a finding replays the same way later, and a
// check that stops the run like a crash when an invariant of a reader does not hold.

#include "base/Clock.h"
#include "base/DateTime.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace qel::fuzz {

inline void fixClock() {
    setClock(std::make_shared<FixedClock>(encodeDateTime(2024, 3, 15, 9, 30)));
}

inline void check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

} // namespace qel::fuzz
