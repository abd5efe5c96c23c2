#pragma once

// The recurrence rule wizard ("Rule of Recurrence Wizard"): choose a recurring kind and set up its
// rule, page by page.

namespace qel {} // namespace qel
