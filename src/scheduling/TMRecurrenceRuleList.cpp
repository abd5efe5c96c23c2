#include "scheduling/TMRecurrenceRuleList.h"

#include "base/Errors.h"
#include "scheduling/TMRecurrenceRuleFactory.h"
#include "storage/TMArch.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace qel {

void ITMRecurrenceRuleList::Add(std::unique_ptr<TTMRecurrenceRuleBase> rule) {
    if (GetCount() >= kMaxRules)
        assertionFailure("TMRecurrenceRuleList", 74);
    m_rules.push_back(std::move(rule));
}

TTMRecurrenceRuleBase& ITMRecurrenceRuleList::operator[](int index) const {
    if (index < 0 || index >= GetCount())
        throw EListIndexError(index);
    return *m_rules[static_cast<std::size_t>(index)];
}

TTMRecurrenceRuleBase* ITMRecurrenceRuleList::FindByKind(int kind) const {
    for (const auto& rule : m_rules)
        if (rule->kind() == kind)
            return rule.get();
    return nullptr;
}

void ITMRecurrenceRuleList::FillDefaults() {
    Clear();
    for (int kind = 0; kind < kRecurrenceKindCount; ++kind)
        Add(recurrenceRuleFactory().CreateRule(kind));
}

void ITMRecurrenceRuleList::Assign(const ITMRecurrenceRuleList& other) {
    std::vector<std::unique_ptr<TTMRecurrenceRuleBase>> copies;
    copies.reserve(other.m_rules.size());
    for (const auto& rule : other.m_rules) {
        auto copy = recurrenceRuleFactory().CreateRule(rule->GetKind());
        copy->Assign(*rule);
        copies.push_back(std::move(copy));
    }
    m_rules = std::move(copies);
}

bool ITMRecurrenceRuleList::IsEqual(const ITMRecurrenceRuleList& other) const {
    if (GetCount() != other.GetCount())
        return false;
    for (const auto& rule : other.m_rules) {
        const TTMRecurrenceRuleBase* mine = FindByKind(rule->GetKind());
        if (!mine || !mine->IsEqual(*rule))
            return false;
    }
    return true;
}

void ITMRecurrenceRuleList::LoadFromArch(TTMArch& arch) {
    const std::int32_t count = arch.ReadInt32();
    if (count < 0)
        throw EReadError("Invalid number of recurrence rules: " + std::to_string(count));
    // A stored list usually holds the same kinds in the same order as this one: those rules are
    // read in place, which spares every task of a database six allocations. The reader of a whole
    // database discards the model when a record is damaged; LoadFromFile reads into a copy.
    std::vector<std::unique_ptr<TTMRecurrenceRuleBase>> rules;
    rules.reserve(static_cast<std::size_t>(std::min<std::int32_t>(count, kMaxRules)));
    // On a damaged record the rules taken over go back to their places, so the list stays whole.
    struct GiveBack {
        std::vector<std::unique_ptr<TTMRecurrenceRuleBase>>& taken;
        std::vector<std::unique_ptr<TTMRecurrenceRuleBase>>& own;
        bool done = false;
        ~GiveBack() {
            if (done)
                return;
            for (std::size_t i = 0; i < taken.size() && i < own.size(); ++i)
                if (!own[i])
                    own[i] = std::move(taken[i]);
        }
    } giveBack{rules, m_rules};
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t kind = arch.ReadInt32();
        std::unique_ptr<TTMRecurrenceRuleBase> rule;
        const auto slot = static_cast<std::size_t>(i);
        if (slot < m_rules.size() && slot < static_cast<std::size_t>(kMaxRules) && kind >= 0 &&
            m_rules[slot]->GetKind() == kind % 128)
            rule = std::move(m_rules[slot]);
        else
            rule = recurrenceRuleFactory().CreateRule(kind);
        if (!rule)
            throw EReadError("Unknown recurrence rule kind " + std::to_string(kind));
        rule->LoadFromArch(arch);
        if (rules.size() < static_cast<std::size_t>(kMaxRules))
            rules.push_back(std::move(rule));
    }
    giveBack.done = true;
    m_rules = std::move(rules);
}

void ITMRecurrenceRuleList::SaveToArch(TTMArch& arch) const {
    arch.WriteInt32(GetCount());
    for (const auto& rule : m_rules) {
        arch.WriteInt32(rule->GetKind());
        rule->SaveToArch(arch);
    }
}

namespace {
constexpr std::int32_t kRuleFileMarker = 1;
}

void ITMRecurrenceRuleList::LoadFromFile(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return;
    TFileStream file(path, TFileStream::Mode::Read);
    TTMArch arch(file);
    arch.ReadInt32(); // format marker
    // Read into a copy, so that a damaged file leaves this list as it was.
    ITMRecurrenceRuleList loaded(*this);
    loaded.LoadFromArch(arch);
    m_rules = std::move(loaded.m_rules);
}

void ITMRecurrenceRuleList::SaveToFile(const std::string& path) const {
    // Written beside the old file and renamed over it, so a failed write keeps the old rule set.
    const std::string temporary = path + ".tmp";
    try {
        TFileStream file(temporary, TFileStream::Mode::Create);
        TTMArch arch(file);
        arch.SetDirection(EArchDirection::Writing);
        arch.WriteInt32(kRuleFileMarker);
        SaveToArch(arch);
        file.Close();
    } catch (...) {
        std::remove(temporary.c_str());
        throw;
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::remove(temporary.c_str());
        throw EWriteError(path + ": " + error.message());
    }
}

} // namespace qel
