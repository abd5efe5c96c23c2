#include "views/recurrence/RecurrenceWizard.h"

namespace qel {} // namespace qel
