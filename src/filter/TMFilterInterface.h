#pragma once

// The abstract classes of the filter model, the enumerations of its conditions and the value that
// passes between the value provider and a condition.
//
// A filter is a set of field conditions, one per filterable task field; a task passes when it
// satisfies every enabled, non-empty condition. The model does not know the task classes: it asks a
// value provider, installed in the filter manager, for a task's value of a field.
//
// Operations are declared in their fixed slot order; operations beyond the fixed slots come last
// and say so.

#include "base/DateTime.h"
#include "model/TMBase.h"

#include <cstdint>
#include <exception>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace qel {

class ITMTask;
class ITMTaskManager;
class TTMArch;
class ITMFilterItem;
class ITMFilterManager;

// How a date condition selects dates. Stored by number; a stored number outside the enumeration is
// kept as it is and matches like a condition that is not there.
enum TDateFilterMode : std::int32_t {
    dfmNone = 0,     // no condition
    dfmRelative = 1, // a period relative to today
    dfmOneDate = 2,  // compared with one date
    dfmRange = 3,    // between two dates, both inclusive
};

// Periods relative to today (weeks run Monday to Sunday).
enum TRelativePeriod : std::int32_t {
    rpYesterday = 0,
    rpToday = 1,
    rpTomorrow = 2,
    rpLastWeek = 3,
    rpLastMonth = 4,
    rpLastYear = 5,
    rpThisWeek = 6,
    rpThisMonth = 7,
    rpThisYear = 8,
    rpNextWeek = 9,
    rpNextMonth = 10,
    rpNextYear = 11,
};

// The comparison of a task's date (left) with the condition's date (right).
enum TCompareOperator : std::int32_t {
    coEqual = 0,
    coNotEqual = 1,
    coLess = 2,
    coLessOrEqual = 3,
    coGreater = 4,
    coGreaterOrEqual = 5,
};

// A task's value for one field: null, an integer, a text, a date-time or a list of texts. Texts and
// lists view data owned by the task or by the value provider; they stay valid until the provider is
// asked again.
using TFilterTextList = std::span<const std::string_view>;
using TFilterValue = std::variant<std::monostate, std::int32_t, std::string_view, TDateTime, TFilterTextList>;

// The class names of the four condition kinds, as the registry and the stored form name them.
inline constexpr std::string_view kFilterFieldIntegerClass = "TTMFilterItemField_Integer";
inline constexpr std::string_view kFilterFieldArrayClass = "TTMFilterItemField_Array";
inline constexpr std::string_view kFilterFieldStringClass = "TTMFilterItemField_String";
inline constexpr std::string_view kFilterFieldDateClass = "TTMFilterItemField_Date";

// The task field a condition's name denotes, resolved once per name so that evaluation never
// compares field names.
enum class ETaskFilterField : std::uint8_t {
    Unknown,
    Done,
    Status,
    Priority,
    Assignment,
    TaskName,
    DueDate,
    DateCreated,
    DateModified,
    DateOpened,
    DateCompleted,
    Category,
};

// The task field of a field name (compared without regard to ASCII case); Unknown for any other.
ETaskFilterField taskFilterFieldOf(std::string_view name);

// One field condition of a filter item.
class ITMFilterItemField : public TTMBaseItem {
public:
    // 0: SetId (TTMBaseItem). The name is the field name ("FDueDate").

    // 1-2; SetEnabled brackets an effective change with BeginUpdate/EndUpdate.
    virtual bool GetEnabled() const = 0;
    virtual void SetEnabled(bool enabled) = 0;
    // 3-4
    virtual bool IsEmpty() const = 0;
    virtual void Clear() = 0;
    // 5
    virtual ITMFilterItem& GetItem() const = 0;
    // 6: same name (ASCII case ignored) and same kind state; Enabled, Pinned and identifiers are not
    // compared. A condition of another kind is an assertion failure.
    virtual bool SameAs(const ITMFilterItemField& other) const = 0;
    // 7: copies Enabled, Pinned, the name and the kind state (not the identifier). A condition of
    // another kind is an assertion failure.
    virtual void Assign(const ITMFilterItemField& source) = 0;
    // 8-9: the field condition record.
    virtual void WriteTo(TTMArch& arch) const = 0;
    virtual void ReadFrom(TTMArch& arch) = 0;
    // 10-11: forwarded to the owning item.
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    // 12: runs Match when the condition is enabled, not empty and accepted is still true.
    virtual void Evaluate(const ITMTask& task, bool& accepted) const = 0;
    // 13: the kind's own test.
    virtual void Match(const ITMTask& task, bool& accepted) const = 0;
    // 14: null, unless the manager's value provider gives a value.
    virtual void GetValue(const ITMTask& task, TFilterValue& value) const = 0;

    // Beyond the fixed slots: the class name of the condition's kind.
    virtual std::string_view GetClassName() const = 0;

    // A pinned condition belongs to the work item for good: presets leave it out, comparisons and
    // the emptiness test ignore it, and a reset clears it instead of removing it. No notification.
    bool GetPinned() const { return m_pinned; }
    void SetPinned(bool pinned) { m_pinned = pinned; }

protected:
    bool m_pinned = false;
};

// A filter: an ordered list of field conditions with unique field names.
class ITMFilterItem : public TTMBaseItem {
public:
    // 0: SetId (TTMBaseItem). The name is "WorkItem" or the preset's name.

    // 1: nullptr outside 0..count-1.
    virtual ITMFilterItemField* GetField(int index) const = 0;
    // 2-3: over the non-pinned conditions.
    virtual bool GetAllEnabled() const = 0;
    virtual void SetAllEnabled(bool enabled) = 0;
    // 4
    virtual ITMFilterManager& GetManager() const = 0;
    // 5: the conditions in order, ANDed; the walk stops at the first one that rejects the task.
    virtual void Evaluate(const ITMTask& task, bool& accepted) const = 0;
    // 6: every non-pinned condition is empty.
    virtual bool IsEmpty() const = 0;
    // 7: removes every condition (all) or the non-pinned ones, then announces evFilterChanged.
    virtual void Clear(bool all) = 0;
    // 8-9
    virtual int GetFieldCount() const = 0;
    virtual ITMFilterItemField* FindField(std::string_view name) const = 0;
    // 10: a new condition of the named kind appended under the field name. An unknown class name or
    // a field name already present is an assertion failure.
    virtual ITMFilterItemField& AddField(std::string_view className, std::string_view fieldName) = 0;
    // 11: SameAsItem with the object taken as a filter item (false for anything else).
    virtual bool SameAs(const TTMBaseItem& object) const = 0;
    // 12: no notification.
    virtual void RemoveField(std::string_view name) = 0;
    // 13: clears a non-empty condition and announces evFilterChanged.
    virtual void ClearField(std::string_view name) = 0;
    // 14: true when the condition is missing or empty.
    virtual bool IsFieldEmpty(std::string_view name) const = 0;
    // 15: Clear(all), then copies of the source's conditions (all, or only the non-pinned ones).
    virtual void Assign(const ITMFilterItem& source, bool all) = 0;
    // 16-17: forwarded to the manager.
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    // 18: the same non-pinned conditions, in any order.
    virtual bool SameAsItem(const ITMFilterItem& other) const = 0;
};

// The work item (position 0) and the presets (positions 1 ...).
class ITMFilterManager : public ITMBaseManager {
public:
    using ITMBaseManager::ITMBaseManager;

    // 0 SetId, 1 GetFacade (ITMBaseManager).

    // 2: nullptr outside 0..GetPresetCount()-1.
    virtual ITMFilterItem* GetPreset(int index) const = 0;
    // 3
    virtual ITMFilterItem& GetWorkItem() const = 0;
    // 4: a new last preset copied from the work item's non-pinned conditions; returns its index.
    virtual int SaveAsPreset(std::string_view name) = 0;
    // 5-7: a preset index outside 0..GetPresetCount()-1 is an assertion failure.
    virtual void ApplyPreset(int index) = 0;
    virtual void DeletePreset(int index) = 0;
    virtual void ReplacePreset(int index) = 0;
    // 8: evFilterChanged with an empty text.
    virtual void NotifyChanged() = 0;
    // 9-10: the facade's update bracket.
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    // 11-12
    virtual int GetPresetCount() const = 0;
    virtual ITMFilterItem& AddItem() = 0;
};

// One entry of the filter field registry.
class ITMFilterStructItem : public TTMBaseItem {
public:
    // 1-6
    virtual void SetFieldClassName(std::string_view className) = 0;
    virtual const std::string& GetCaption() const = 0;
    virtual const std::string& GetFieldClassName() const = 0;
    virtual const std::string& GetFieldName() const = 0;
    virtual void SetCaption(std::string_view caption) = 0;
    virtual void SetFieldName(std::string_view fieldName) = 0;
};

// The filter field registry: the filterable fields with the kind of their condition and a caption.
class ITMFilterStruct : public ITMBaseManager {
public:
    using ITMBaseManager::ITMBaseManager;

    // 0 SetId, 1 GetFacade (ITMBaseManager).

    // 2: an index outside 0..count-1 is an assertion failure.
    virtual ITMFilterStructItem& GetItem(int index) const = 0;
    // 3-5
    virtual ITMFilterStructItem& Add(std::string_view fieldName, std::string_view className,
                                     std::string_view caption) = 0;
    virtual int GetCount() const = 0;
    // ASCII case ignored; nullptr when absent.
    virtual ITMFilterStructItem* FindByFieldName(std::string_view name) const = 0;
};

// Opens an update bracket (of a condition, an item or the manager) for the lifetime of a scope. The
// bracket is closed also when the scope ends with an exception; an error raised while closing it
// then is dropped in favour of the one in flight.
template <class T>
class TTMScopedUpdate {
public:
    explicit TTMScopedUpdate(T& target) : m_target(target), m_exceptions(std::uncaught_exceptions()) {
        m_target.BeginUpdate();
    }
    ~TTMScopedUpdate() noexcept(false) {
        if (std::uncaught_exceptions() > m_exceptions) {
            try {
                m_target.EndUpdate();
            } catch (...) {
            }
            return;
        }
        m_target.EndUpdate();
    }
    TTMScopedUpdate(const TTMScopedUpdate&) = delete;
    TTMScopedUpdate& operator=(const TTMScopedUpdate&) = delete;

private:
    T& m_target;
    int m_exceptions;
};

} // namespace qel
