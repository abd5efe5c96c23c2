#pragma once

// The field conditions: the common state (TTMFilterItemField) and the four kinds - Integer, String,
// Array (a set of keys) and Date (relative period, comparison with one date, or a range) - with the
// vocabulary the filter bar shows for them.

#include "filter/TMFilterInterface.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qel {

class TTMFilterItem;

// The text of a relative period or comparison operator; empty for a number outside the enumeration.
std::string_view relativePeriodText(std::int32_t period);
std::string_view compareOperatorText(std::int32_t op);
// The name of the absence of a date.
inline constexpr std::string_view kEmptyDateText = "Empty date";

// A span of whole days, both ends included.
struct TDayRange {
    TDateTime First = 0;
    TDateTime Last = 0;
    friend bool operator==(const TDayRange&, const TDayRange&) = default;
};

// The days a relative period covers when today is the given day; nothing for a number outside the
// enumeration.
std::optional<TDayRange> relativePeriodRange(std::int32_t period, TDateTime today);

class TTMFilterItemField : public ITMFilterItemField {
public:
    explicit TTMFilterItemField(TTMFilterItem& owner) : m_item(owner) {}

    bool GetEnabled() const override { return m_enabled; }
    void SetEnabled(bool enabled) override;
    ITMFilterItem& GetItem() const override;
    bool SameAs(const ITMFilterItemField& other) const override;
    void Assign(const ITMFilterItemField& source) override;
    void WriteTo(TTMArch& arch) const override;
    // Reads the whole record before changing anything, so a damaged record leaves the condition as it
    // was.
    void ReadFrom(TTMArch& arch) override;
    void BeginUpdate() override;
    void EndUpdate() override;
    void Evaluate(const ITMTask& task, bool& accepted) const override;
    void GetValue(const ITMTask& task, TFilterValue& value) const override;

    TTMFilterItem& GetOwner() const { return m_item; }
    // The task field the current name denotes.
    ETaskFilterField GetTaskField() const;
    // Whether the other condition is of the same kind.
    bool SameKind(const ITMFilterItemField& other) const;

protected:
    // The kind's own state: compare, copy, write and read. The other condition is of the same kind.
    // readState reads everything first and changes the condition only when the whole part was read.
    virtual bool sameState(const TTMFilterItemField& other) const = 0;
    virtual void assignState(const TTMFilterItemField& source) = 0;
    virtual void writeState(TTMArch& arch) const = 0;
    virtual void readState(TTMArch& arch) = 0;

    // Runs the change inside the condition's update bracket when the value differs.
    template <class V, class W>
    void setMember(V& member, const W& value) {
        if (member == value)
            return;
        TTMScopedUpdate<TTMFilterItemField> bracket(*this);
        member = value;
    }

private:
    TTMFilterItem& m_item;
    bool m_enabled = true;
    // The task field resolved for the name it was resolved from.
    mutable std::string m_resolvedName;
    mutable ETaskFilterField m_taskField = ETaskFilterField::Unknown;
    mutable bool m_resolved = false;
};

// A whole number: "FDone" holds 1 for completed tasks and 2 for the others.
class TTMFilterItemField_Integer final : public TTMFilterItemField {
public:
    using TTMFilterItemField::GetValue;
    using TTMFilterItemField::TTMFilterItemField;

    bool IsEmpty() const override { return !m_hasValue; }
    void Clear() override;
    void Match(const ITMTask& task, bool& accepted) const override;
    std::string_view GetClassName() const override { return kFilterFieldIntegerClass; }

    std::int32_t GetValue() const { return m_value; }
    void SetValue(std::int32_t value) { setMember(m_value, value); }
    bool GetHasValue() const { return m_hasValue; }
    void SetHasValue(bool hasValue) { setMember(m_hasValue, hasValue); }

protected:
    bool sameState(const TTMFilterItemField& other) const override;
    void assignState(const TTMFilterItemField& source) override;
    void writeState(TTMArch& arch) const override;
    void readState(TTMArch& arch) override;

private:
    std::int32_t m_value = 0;
    bool m_hasValue = false;
};

// A text that must occur in the task's value, ASCII case ignored.
class TTMFilterItemField_String final : public TTMFilterItemField {
public:
    using TTMFilterItemField::TTMFilterItemField;

    bool IsEmpty() const override { return m_text.empty(); }
    void Clear() override;
    void Match(const ITMTask& task, bool& accepted) const override;
    std::string_view GetClassName() const override { return kFilterFieldStringClass; }

    const std::string& GetText() const { return m_text; }
    void SetText(std::string_view text);

protected:
    bool sameState(const TTMFilterItemField& other) const override;
    void assignState(const TTMFilterItemField& source) override;
    void writeState(TTMArch& arch) const override;
    void readState(TTMArch& arch) override;

private:
    void storeText(std::string text);
    // Whether the upper-cased text occurs in the haystack, 'a'..'z' folded.
    bool occursIn(std::string_view haystack) const;

    std::string m_text;
    std::string m_upperText;
};

// A set of keys (status numbers, resource or category identifiers); the task passes when its value,
// or one element of its list of values, is a key. The caption of a key is only informative.
class TTMFilterItemField_Array final : public TTMFilterItemField {
public:
    // Ordered by key; looked up with a string_view, without building a string.
    using TKeyMap = std::map<std::string, std::string, std::less<>>;

    using TTMFilterItemField::TTMFilterItemField;

    bool IsEmpty() const override { return m_keys.empty() && m_hideEmpty == 0; }
    void Clear() override;
    void Match(const ITMTask& task, bool& accepted) const override;
    std::string_view GetClassName() const override { return kFilterFieldArrayClass; }
    // Reads the record as every condition does; the keys of a resource or category condition are
    // then taken as identifiers are (identifierFromText), so that they name the items as read.
    void ReadFrom(TTMArch& arch) override;

    const TKeyMap& GetKeys() const { return m_keys; }
    // Inserts the key or replaces its caption.
    void AddKey(std::string_view key, std::string_view caption);
    void RemoveKey(std::string_view key);
    bool HasKey(std::string_view key) const { return m_keys.find(key) != m_keys.end(); }
    // The smallest key, or empty.
    std::string FirstKey() const { return m_keys.empty() ? std::string() : m_keys.begin()->first; }
    // 1: tasks without any value for the field are hidden. Any value other than 0 is taken as 1.
    std::uint8_t GetHideEmpty() const { return m_hideEmpty; }
    void SetHideEmpty(std::uint8_t hideEmpty) {
        setMember(m_hideEmpty, static_cast<std::uint8_t>(hideEmpty != 0));
    }

protected:
    bool sameState(const TTMFilterItemField& other) const override;
    void assignState(const TTMFilterItemField& source) override;
    void writeState(TTMArch& arch) const override;
    void readState(TTMArch& arch) override;

private:
    TKeyMap m_keys;
    std::uint8_t m_hideEmpty = 0;
};

// A date condition: the task's date, taken as its whole day, lies in a period relative to today,
// compares with one date, or lies in a range of days.
class TTMFilterItemField_Date final : public TTMFilterItemField {
public:
    using TTMFilterItemField::TTMFilterItemField;

    bool IsEmpty() const override { return m_mode == dfmNone; }
    // Only the mode goes back to dfmNone; the other members are kept.
    void Clear() override;
    void Match(const ITMTask& task, bool& accepted) const override;
    std::string_view GetClassName() const override { return kFilterFieldDateClass; }

    TDateFilterMode GetMode() const { return m_mode; }
    void SetMode(TDateFilterMode mode) { setMember(m_mode, mode); }
    TDateTime GetDateFrom() const { return m_dateFrom; }
    void SetDateFrom(TDateTime date) { setMember(m_dateFrom, date); }
    TDateTime GetDateTo() const { return m_dateTo; }
    void SetDateTo(TDateTime date) { setMember(m_dateTo, date); }
    TDateTime GetDateValue() const { return m_dateValue; }
    // Stored as its whole day.
    void SetDateValue(TDateTime date);
    TRelativePeriod GetRelativePeriod() const { return m_relativePeriod; }
    void SetRelativePeriod(TRelativePeriod period) { setMember(m_relativePeriod, period); }
    TCompareOperator GetCompareOp() const { return m_compareOp; }
    void SetCompareOp(TCompareOperator op) { setMember(m_compareOp, op); }
    bool GetShowEmpty() const { return m_showEmpty; }
    void SetShowEmpty(bool showEmpty) { setMember(m_showEmpty, showEmpty); }

protected:
    bool sameState(const TTMFilterItemField& other) const override;
    void assignState(const TTMFilterItemField& source) override;
    void writeState(TTMArch& arch) const override;
    void readState(TTMArch& arch) override;

private:
    // The relative period's days for the day being evaluated, recomputed only when that day or the
    // period changes.
    const std::optional<TDayRange>& relativeRange(TDateTime day) const;

    TDateFilterMode m_mode = dfmNone;
    TDateTime m_dateFrom = 0;
    TDateTime m_dateTo = 0;
    TDateTime m_dateValue = 0;
    TRelativePeriod m_relativePeriod = rpYesterday;
    TCompareOperator m_compareOp = coEqual;
    bool m_showEmpty = false;

    mutable bool m_rangeKnown = false;
    mutable TDateTime m_rangeDay = 0;
    mutable TRelativePeriod m_rangePeriod = rpYesterday;
    mutable std::optional<TDayRange> m_range;
};

// Whether the name is one of the four kind class names (ASCII case ignored).
bool isFilterFieldClassName(std::string_view className);
// A new, empty condition of the named kind owned by the item; nullptr for an unknown class name.
std::unique_ptr<TTMFilterItemField> createFilterItemField(std::string_view className, TTMFilterItem& owner);

} // namespace qel
