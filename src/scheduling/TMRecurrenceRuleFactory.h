#pragma once

// Creates rules by kind. One factory serves the whole program.

#include "scheduling/TMRecurrenceRule.h"

#include <memory>

namespace qel {

class ITMRecurrenceRuleFactory {
public:
    virtual ~ITMRecurrenceRuleFactory() = default;
    // A new rule with its defaults; the kind is taken modulo 128. Kinds outside 0..5 give nullptr.
    virtual std::unique_ptr<TTMRecurrenceRuleBase> CreateRule(int kind) const = 0;
};

class TTMRecurrenceRuleFactory final : public ITMRecurrenceRuleFactory {
public:
    std::unique_ptr<TTMRecurrenceRuleBase> CreateRule(int kind) const override;
};

const ITMRecurrenceRuleFactory& recurrenceRuleFactory();

} // namespace qel
