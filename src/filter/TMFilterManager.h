#pragma once

// The filter items, the filter manager with its work item and presets, and the filter field
// registry.
//
// The work item is the live filter the filter bar and the category tree edit; presets are named
// snapshots of its non-pinned conditions. Changes are announced through the facade's event
// dispatcher: evFilterChanged, evFilterPresetAdded, evFilterPresetReplaced, evFilterPresetDeleted.

#include "filter/TMFilterInterface.h"
#include "filter/TMFilterItemFieldTypes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

class TTMFilterManager;

// Gives a task's value for the condition being evaluated (the value arrives null).
using TFilterValueProvider = std::function<void(const ITMTask& task, const ITMFilterItem& item,
                                                const TTMFilterItemField& field, TFilterValue& value)>;
// Told when EvaluateTasks starts judging a whole task list by the item, and with nullptr when it is
// done, so that the value provider can prepare at once what it would otherwise look up task by task.
// Between the two calls the model does not change.
using TFilterPassHook = std::function<void(const ITMFilterItem* item)>;

class TTMFilterItem final : public ITMFilterItem {
public:
    explicit TTMFilterItem(TTMFilterManager& manager) : m_manager(manager) {}
    ~TTMFilterItem() override;

    TTMFilterItemField* GetField(int index) const override;
    bool GetAllEnabled() const override;
    void SetAllEnabled(bool enabled) override;
    ITMFilterManager& GetManager() const override;
    void Evaluate(const ITMTask& task, bool& accepted) const override;
    bool IsEmpty() const override;
    void Clear(bool all) override;
    int GetFieldCount() const override { return static_cast<int>(m_fields.size()); }
    TTMFilterItemField* FindField(std::string_view name) const override;
    TTMFilterItemField& AddField(std::string_view className, std::string_view fieldName) override;
    bool SameAs(const TTMBaseItem& object) const override;
    void RemoveField(std::string_view name) override;
    void ClearField(std::string_view name) override;
    bool IsFieldEmpty(std::string_view name) const override;
    void Assign(const ITMFilterItem& source, bool all) override;
    void BeginUpdate() override;
    void EndUpdate() override;
    bool SameAsItem(const ITMFilterItem& other) const override;

    // The filter item record.
    void WriteTo(TTMArch& arch) const;
    // Reads the whole record first; a damaged record (EReadError) leaves the item as it was.
    // Otherwise takes the stored identifier and name, then Clear(true) and the stored conditions.
    void ReadFrom(TTMArch& arch);

    TTMFilterManager& GetFilterManager() const { return m_manager; }

private:
    friend class TTMFilterManager;

    using TFieldList = std::vector<std::unique_ptr<TTMFilterItemField>>;
    // One filter item record, read but not yet taken over.
    struct TRecord {
        std::string Id;
        std::string Name;
        TFieldList Fields;
    };
    // Reads a record whose conditions are created for this item.
    TRecord readRecord(TTMArch& arch);
    // Takes over a record's identifier, name and conditions, dropping the present ones; no
    // notification.
    void adopt(TRecord&& record);

    TTMFilterManager& m_manager;
    TFieldList m_fields;
};

class TTMFilterManager final : public ITMFilterManager {
public:
    explicit TTMFilterManager(ITMKernel* facade);
    ~TTMFilterManager() override;

    TTMFilterItem* GetPreset(int index) const override;
    TTMFilterItem& GetWorkItem() const override { return *m_items.front(); }
    int SaveAsPreset(std::string_view name) override;
    void ApplyPreset(int index) override;
    void DeletePreset(int index) override;
    void ReplacePreset(int index) override;
    void NotifyChanged() override;
    void BeginUpdate() override;
    void EndUpdate() override;
    int GetPresetCount() const override { return static_cast<int>(m_items.size()) - 1; }
    TTMFilterItem& AddItem() override;

    // Deletes every preset (last first), removes the work item's non-pinned conditions and clears
    // its pinned ones.
    void ClearAll();
    // Installs the value provider (an empty one makes every value null) and the hook that goes with
    // it (none by default).
    void SetValueProvider(TFilterValueProvider provider, TFilterPassHook passHook = {}) {
        m_provider = std::move(provider);
        m_passHook = std::move(passHook);
    }
    // The filter manager record.
    void WriteTo(TTMArch& arch) const;
    // Reads the whole record into fresh objects first: a damaged record (EReadError) leaves the
    // manager as it was. On success the state is reset with ClearAll and replaced by the stored work
    // item and presets. A pinned condition of the work item that the record lacks is kept, empty.
    void ReadFrom(TTMArch& arch);

    // Beyond the interface:
    // Whether the work item accepts the task (accepted starts true).
    bool EvaluateTask(const ITMTask& task) const;
    // The work item's verdict for every task of the task manager, in one evaluation pass:
    // accepted[i] is 1 when the task at position i is shown. The vector is reused, so refiltering
    // allocates only when the task list has grown.
    void EvaluateTasks(const ITMTaskManager& tasks, std::vector<std::uint8_t>& accepted);
    // The work item's category condition forgets a deleted category; evFilterChanged when it held
    // the key.
    void ForgetCategoryKey(std::string_view categoryId);
    // Asks the value provider (leaves the value null without one).
    void ProvideValue(const ITMTask& task, const ITMFilterItem& item, const TTMFilterItemField& field,
                      TFilterValue& value) const;
    // The day relative periods are measured from: the day fixed by an open evaluation pass, else
    // today.
    TDateTime CurrentDay() const;

private:
    friend class TTMFilterEvaluationPass;

    // Index 0 is the work item, index i + 1 preset i. Never empty.
    std::vector<std::unique_ptr<TTMFilterItem>> m_items;
    TFilterValueProvider m_provider;
    TFilterPassHook m_passHook;
    int m_passDepth = 0;
    TDateTime m_passDay = 0;
};

// Fixes the day that relative periods are measured from for one run over many tasks, so that a
// refilter asks the clock once and every task is judged against the same day. Passes nest; the
// outermost one fixes the day.
class TTMFilterEvaluationPass {
public:
    explicit TTMFilterEvaluationPass(TTMFilterManager& manager);
    ~TTMFilterEvaluationPass();
    TTMFilterEvaluationPass(const TTMFilterEvaluationPass&) = delete;
    TTMFilterEvaluationPass& operator=(const TTMFilterEvaluationPass&) = delete;

private:
    TTMFilterManager& m_manager;
};

class TTMFilterStructItem final : public ITMFilterStructItem {
public:
    void SetFieldClassName(std::string_view className) override { m_className = className; }
    const std::string& GetCaption() const override { return m_caption; }
    const std::string& GetFieldClassName() const override { return m_className; }
    const std::string& GetFieldName() const override { return m_fieldName; }
    void SetCaption(std::string_view caption) override { m_caption = caption; }
    void SetFieldName(std::string_view fieldName) override { m_fieldName = fieldName; }

private:
    std::string m_fieldName;
    std::string m_className;
    std::string m_caption;
};

class TTMFilterStruct final : public ITMFilterStruct {
public:
    using ITMFilterStruct::ITMFilterStruct;

    TTMFilterStructItem& GetItem(int index) const override;
    TTMFilterStructItem& Add(std::string_view fieldName, std::string_view className,
                             std::string_view caption) override;
    int GetCount() const override { return static_cast<int>(m_items.size()); }
    TTMFilterStructItem* FindByFieldName(std::string_view name) const override;

private:
    std::vector<std::unique_ptr<TTMFilterStructItem>> m_items;
};

// One row of the registry table.
struct TFilterStructInfo {
    std::string_view FieldName;
    std::string_view ClassName;
    std::string_view Caption;
};

// The filterable fields in their fixed order; the index is also the filter bar's row tag.
inline constexpr std::array<TFilterStructInfo, 11> kFilterStructInfo{{
    {"FDone", kFilterFieldIntegerClass, "Completion"},
    {"FStatus", kFilterFieldArrayClass, "Status"},
    {"FPriority", kFilterFieldArrayClass, "Priority"},
    {"FAssignment", kFilterFieldArrayClass, "Assignment"},
    {"FTaskName", kFilterFieldStringClass, "Name"},
    {"FDueDate", kFilterFieldDateClass, "Due Date"},
    {"FDateCreated", kFilterFieldDateClass, "Date Created"},
    {"FDateModified", kFilterFieldDateClass, "Date Modified"},
    {"FDateOpened", kFilterFieldDateClass, "Date Opened"},
    {"FDateCompletted", kFilterFieldDateClass, "Date Completted"},
    {"FCategory", kFilterFieldArrayClass, "Category"},
}};

// The field name of the condition the facade pins in the work item.
inline constexpr std::string_view kFilterCategoryField = "FCategory";

// Appends the rows of kFilterStructInfo to the registry.
void fillFilterStruct(ITMFilterStruct& registry);

} // namespace qel
