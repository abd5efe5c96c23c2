#pragma once

// A task's recurrence rules: by convention exactly one rule of each kind, in kind order.

#include "scheduling/TMRecurrenceRule.h"

#include <memory>
#include <string>
#include <vector>

namespace qel {

class ITMRecurrenceRuleList {
public:
    static constexpr int kMaxRules = 6;

    ITMRecurrenceRuleList() = default;
    ITMRecurrenceRuleList(const ITMRecurrenceRuleList& other) { Assign(other); }
    ITMRecurrenceRuleList& operator=(const ITMRecurrenceRuleList& other) {
        if (this != &other)
            Assign(other);
        return *this;
    }

    // Appends; a seventh rule is a programming error.
    void Add(std::unique_ptr<TTMRecurrenceRuleBase> rule);
    int GetCount() const { return static_cast<int>(m_rules.size()); }
    TTMRecurrenceRuleBase& operator[](int index) const;
    TTMRecurrenceRuleBase* FindByKind(int kind) const;
    void Clear() { m_rules.clear(); }
    // The six default rules, hourly to once.
    void FillDefaults();
    void Assign(const ITMRecurrenceRuleList& other);
    bool IsEqual(const ITMRecurrenceRuleList& other) const;

    // A count, then for each rule its kind and body. Entries after the sixth are read and dropped;
    // a kind outside 0..5 is a read error. After a read error the list still holds valid rules, but
    // some may be partly read: callers that must keep the old values read into a copy.
    void LoadFromArch(TTMArch& arch);
    void SaveToArch(TTMArch& arch) const;
    // The rule-set file: a format marker (1) and the list. A missing file leaves the list as it is;
    // a damaged one raises EReadError and leaves it as it is too.
    void LoadFromFile(const std::string& path);
    void SaveToFile(const std::string& path) const;

private:
    std::vector<std::unique_ptr<TTMRecurrenceRuleBase>> m_rules;
};

} // namespace qel
