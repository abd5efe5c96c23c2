#pragma once

// A realistic sample database: a category tree three levels deep, a team of resources with
// departments, tasks of every kind (recurring by every rule kind, with reminders, notes of several
// lines, estimates), assignments and filter presets. The same seed and anchor give the same file.

#include "base/DateTime.h"

#include <cstdint>

namespace qel {
class TTMFacade;
}

namespace qel::cli {

// Fills an empty, open facade. anchor is "now" for the sample: due dates lie around it.
void buildDemoDatabase(TTMFacade& facade, int taskCount, std::uint64_t seed, TDateTime anchor);

} // namespace qel::cli
