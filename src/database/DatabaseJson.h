#pragma once

// The JSON form of a whole database: categories (as a tree), tasks with their recurrence rules,
// resources, assignments, column layouts and the filter (work filter and presets), in the order
// the managers hold them. Date-times are the exact serial numbers, so two dumps compare equal
// exactly when the models hold the same values. The companion prints it; the tests compare it.

#include "database/TMFacade.h"

#include <nlohmann/json.hpp>

namespace qel {

nlohmann::ordered_json taskJson(const ITMTask& task);
nlohmann::ordered_json rulesJson(const ITMRecurrenceRuleList& rules);
nlohmann::ordered_json categoryJson(const ITMCategory& category);
nlohmann::ordered_json filterItemJson(const ITMFilterItem& item);
// The whole database, with the format version it was read in.
nlohmann::ordered_json dumpDatabase(TTMFacade& facade);

} // namespace qel
