#include "scheduling/TMRecurrenceRuleList.h"

#include "base/Errors.h"
#include "scheduling/TMRecurrenceRuleFactory.h"
#include "storage/TMArch.h"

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
        if (rule->GetKind() == kind)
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
    // Read into a fresh list so that a damaged record leaves this one as it was.
    std::vector<std::unique_ptr<TTMRecurrenceRuleBase>> rules;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t kind = arch.ReadInt32();
        auto rule = recurrenceRuleFactory().CreateRule(kind);
        if (!rule)
            throw EReadError("Unknown recurrence rule kind " + std::to_string(kind));
        rule->LoadFromArch(arch);
        if (rules.size() < static_cast<std::size_t>(kMaxRules))
            rules.push_back(std::move(rule));
    }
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
    LoadFromArch(arch);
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
