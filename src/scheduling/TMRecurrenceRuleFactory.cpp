/*
 * Turns a rule kind into a new default rule of that kind, and hands out one shared read-only
 * factory for the whole program.
 */
#include "scheduling/TMRecurrenceRuleFactory.h"

namespace qel {

std::unique_ptr<TTMRecurrenceRuleBase> TTMRecurrenceRuleFactory::CreateRule(int kind) const {
    // Rejected here because % keeps the sign, so a negative kind could otherwise land on a valid
    // case.
    if (kind < 0)
        return nullptr;
    // Kinds 129 and 1 give the same rule.
    switch (kind % 128) {
    case rkHourly:
        return std::make_unique<TTMRecurrenceRuleHourly>();
    case rkDaily:
        return std::make_unique<TTMRecurrenceRuleDaily>();
    case rkWeekly:
        return std::make_unique<TTMRecurrenceRuleWeekly>();
    case rkMonthly:
        return std::make_unique<TTMRecurrenceRuleMonthly>();
    case rkAnnually:
        return std::make_unique<TTMRecurrenceRuleAnnually>();
    case rkOnce:
        return std::make_unique<TTMRecurrenceRuleOnce>();
    default:
        return nullptr;
    }
}

const ITMRecurrenceRuleFactory& recurrenceRuleFactory() {
    // Built once on first call, with thread-safe initialisation, and kept until the program exits.
    static const TTMRecurrenceRuleFactory factory;
    return factory;
}

} // namespace qel
