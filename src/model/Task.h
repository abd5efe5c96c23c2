#pragma once

// A to-do item and the ordered list with an identifier index that holds the tasks of one task
// manager.

#include "base/FormatSettings.h"
#include "model/TMInterface.h"
#include "model/TMPositionIndex.h"
#include "scheduling/TMRecurrenceRuleList.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

class TTMTaskList;

// Mode of the estimated and actual time texts ("RoundEA"); the settings manager sets it. The default
// is "In Hours", the setting's own default.
EDurationMode estimatedTimeDurationMode();
void setEstimatedTimeDurationMode(EDurationMode mode);

// The names of the enumerations, looked up with the top bit ignored; empty for values beyond them.
std::string priorityName(std::uint8_t priority);
std::string statusName(std::uint8_t status);

// Task field identifiers: the keys that name task fields for filters, lookups and column bindings.
inline constexpr std::string_view kFieldDone = "FDone";
inline constexpr std::string_view kFieldStatus = "FStatus";
inline constexpr std::string_view kFieldPriority = "FPriority";
inline constexpr std::string_view kFieldAssignment = "FAssignment";
inline constexpr std::string_view kFieldTaskName = "FTaskName";
inline constexpr std::string_view kFieldDueDate = "FDueDate";
inline constexpr std::string_view kFieldDateCreated = "FDateCreated";
inline constexpr std::string_view kFieldDateModified = "FDateModified";
inline constexpr std::string_view kFieldDateOpened = "FDateOpened";
inline constexpr std::string_view kFieldDateCompleted = "FDateCompletted";
inline constexpr std::string_view kFieldCategory = "FCategory";

class TTMTask final : public ITMTask {
public:
    ~TTMTask() override;

    void SetId(std::string_view text) override;

    const TTextLines& GetNote() const override { return m_note; }
    const TTextLines& GetRichNote() const override { return m_richNote; }
    std::uint8_t GetPriority() const override { return m_priority; }
    bool GetIsDueDate() const override { return m_isDueDate; }
    TDateTime GetDueDate() const override;
    TDateTime GetEstimatedTime() const override { return m_estimatedTime; }
    TDateTime GetActualTime() const override { return m_actualTime; }
    bool GetDone() const override { return m_done; }
    bool GetIsReminder() const override { return m_isReminder; }
    TDateTime GetReminderDate() const override { return m_reminderDate; }
    TDateTime GetReminderTime() const override { return m_reminderTime; }
    const std::string& GetReminderFile() const override { return m_reminderFile; }
    std::string GetReminderText() const override;
    const std::string& GetReminderEMail() const override { return m_reminderEMail; }
    bool GetReminderMsgBox() const override { return m_reminderMsgBox; }
    std::int32_t GetComplete() const override { return m_complete; }
    std::int64_t GetDaysLeft() const override;
    TDateTime GetTimeLeft() const override;
    std::string GetTimeLeftText() const override;
    ITMCategory* GetCategory() const override { return m_category; }
    std::uint8_t GetStatus() const override { return m_status; }
    TDateTime GetDateCreated() const override { return m_dateCreated; }
    TDateTime GetDateOpened() const override { return m_dateOpened; }
    TDateTime GetDateCompleted() const override { return m_dateCompleted; }
    TDateTime GetDateModified() const override { return m_dateModified; }
    const std::string& GetHyperlink() const override { return m_hyperlink; }
    std::string GetDateCreatedText() const override;
    std::string GetDateCompletedText() const override;
    std::string GetDateModifiedText() const override;
    std::string GetDateOpenedText() const override;
    std::string GetStatusText() const override { return statusName(m_status); }
    std::string GetCompleteText() const override;
    std::string GetDaysLeftText() const override;
    std::string GetDueDateText() const override;
    std::string GetPriorityText() const override { return priorityName(m_priority); }
    ITMTaskManager* GetManager() const override { return m_manager; }
    ITMRecurrenceRuleList& GetRules() override { return m_rules; }
    const ITMRecurrenceRuleList& GetRules() const override { return m_rules; }
    std::uint8_t GetActiveRuleKind() const override { return m_activeRuleKind; }
    std::uint8_t GetLastRecurrenceKind() const override { return m_lastRecurrenceKind; }
    std::uint8_t GetReminderKind() const override { return m_reminderKind; }
    TDateTime GetAlarmTime() const override { return m_alarmTime; }
    TDateTime GetRelativeOffset() const override;
    std::uint8_t GetRemindRelativeKind() const override { return m_remindRelativeKind; }
    std::int32_t GetRemindRelativeValue() const override { return m_remindRelativeValue; }
    TDateTime GetEffectiveAlarm() const override;
    std::uint32_t GetStateFlags() const override;
    std::string GetStateText() const override;
    const std::string& GetResourceDepartments() const override { return m_resourceDepartments; }
    const std::string& GetResourceNames() const override { return m_resourceNames; }
    bool GetResourcesDirty() const override { return m_resourcesDirty; }
    bool GetFillingFromEditor() const override { return m_fillingFromEditor; }

    void SetDone(bool done) override;
    void SetCategory(ITMCategory* category) override;
    void SetComplete(std::int32_t complete) override;
    void SetDueDate(TDateTime date) override;
    void SetEstimatedTime(TDateTime span) override;
    void SetActualTime(TDateTime span) override;
    void SetIsDueDate(bool isDueDate) override;
    void SetIsReminder(bool isReminder) override;
    void SetPriority(std::uint8_t priority) override;
    void SetReminderDate(TDateTime date) override;
    void SetReminderEMail(const std::string& addresses) override;
    void SetReminderFile(const std::string& path) override;
    void SetReminderMsgBox(bool show) override;
    void SetReminderTime(TDateTime time) override;
    void SetNote(const TTextLines& lines) override;
    void SetRichNote(const TTextLines& lines) override { m_richNote = lines; }
    // The same, taking over lines read from a file instead of copying them.
    void SetNote(TTextLines&& lines);
    void SetRichNote(TTextLines&& lines) { m_richNote = std::move(lines); }
    void SetStatus(std::uint8_t status) override;
    void SetDateCreated(TDateTime date) override { m_dateCreated = date; }
    void SetDateOpened(TDateTime date) override { m_dateOpened = date; }
    void SetDateCompleted(TDateTime date) override { m_dateCompleted = date; }
    void SetDateModified(TDateTime date) override { m_dateModified = date; }
    void SetHyperlink(const std::string& link) override;
    void SetRules(const ITMRecurrenceRuleList& rules) override { m_rules.Assign(rules); }
    void SetActiveRuleKind(std::uint8_t kind) override;
    void SetLastRecurrenceKind(std::uint8_t kind) override;
    void SetReminderKind(std::uint8_t kind) override;
    void SetAlarmTime(TDateTime alarm) override;
    void SetRemindRelativeKind(std::uint8_t kind) override;
    void SetRemindRelativeValue(std::int32_t value) override;
    void SetResourceDepartments(const std::string& text) override { m_resourceDepartments = text; }
    void SetResourceNames(const std::string& text) override { m_resourceNames = text; }
    void SetFillingFromEditor(bool filling) override { m_fillingFromEditor = filling; }
    void MarkResourcesDirty() override { m_resourcesDirty = true; }
    void PriorityUp() override;
    void PriorityDown() override;
    bool CheckAlarm(TDateTime now) override;
    void RecalcAlarm() override;
    std::string GetEstimatedTimeText() const override;
    std::string GetActualTimeText() const override;

    // Copies every field of the source except identifier, manager and owner list, without setter side
    // effects, then gives this task the source's resource assignments.
    void CopyFrom(const TTMTask& source);

    // Stored values without an operation of their own (the database reader and writer need them).
    // Plain stores: no comparison, DateModified untouched.
    TDateTime GetStoredDueDate() const { return m_storedDueDate; }
    void SetStoredDueDate(TDateTime date) { m_storedDueDate = date; }
    TDateTime GetAlarmBaseDate() const { return m_alarmBaseDate; }
    void SetAlarmBaseDate(TDateTime date) { m_alarmBaseDate = date; }

    void SetManager(ITMTaskManager* manager) { m_manager = manager; }
    TTMTaskList& GetOwnerList() const { return *m_owner; }

private:
    friend class TTMTaskList;
    // Tasks are made only by their list.
    explicit TTMTask(TTMTaskList& owner);

    // Every effective change stamps the modification time.
    void touch();
    template <class T>
    void assign(T& field, const T& value) {
        if (field == value)
            return;
        field = value;
        touch();
    }

    TTMTaskList* m_owner;
    ITMTaskManager* m_manager = nullptr;
    // The slot of the owner list that holds this task.
    std::size_t m_slot = 0;

    TTextLines m_note;
    TTextLines m_richNote;
    std::uint8_t m_priority = tpNormal;
    std::uint8_t m_status = tsCreated;
    bool m_done = false;
    std::int32_t m_complete = 0;
    ITMCategory* m_category = nullptr;
    bool m_isDueDate = false;
    TDateTime m_storedDueDate;
    ITMRecurrenceRuleList m_rules;
    std::uint8_t m_activeRuleKind = 5;
    std::uint8_t m_lastRecurrenceKind = 5;
    bool m_isReminder = false;
    std::uint8_t m_reminderKind = rmOnce;
    TDateTime m_reminderDate;
    TDateTime m_reminderTime;
    std::int32_t m_remindRelativeValue = 1;
    std::uint8_t m_remindRelativeKind = rrMinutes;
    std::string m_reminderFile;
    std::string m_reminderEMail;
    bool m_reminderMsgBox = true;
    TDateTime m_alarmTime = 0.0;
    TDateTime m_alarmBaseDate;
    std::string m_hyperlink;
    TDateTime m_estimatedTime = 0.0;
    TDateTime m_actualTime = 0.0;
    TDateTime m_dateCreated;
    TDateTime m_dateOpened;
    TDateTime m_dateCompleted;
    TDateTime m_dateModified;
    std::string m_resourceNames;
    std::string m_resourceDepartments;
    bool m_resourcesDirty = true;
    bool m_fillingFromEditor = false;
};

// Identifier text to task, as one flat table probed in place: an entry holds the key's hash and the
// task, so a lookup touches one slot and, on a hash match, the task's identifier, and adding an
// entry allocates nothing. A task is entered under its own identifier.
class TTMTaskIdIndex {
public:
    // Enters the task under its identifier unless that is entered already; returns the task
    // entered under it either way.
    TTMTask* TryInsert(TTMTask* task);
    TTMTask* Find(std::string_view key) const;
    // Drops the entry of the task's identifier when it holds this task.
    void Erase(const TTMTask* task);
    void Clear();
    // Room for this many entries in all without growing.
    void Reserve(std::size_t count);

private:
    struct Slot {
        std::size_t hash = 0;
        TTMTask* task = nullptr; // nullptr: the slot is free
    };
    static std::size_t hashOf(std::string_view key) { return std::hash<std::string_view>{}(key); }
    // The slot holding the key, or the free slot where its probe ends. The table is never full.
    std::size_t probe(std::string_view key, std::size_t hash) const;
    void rehash(std::size_t capacity);

    std::vector<Slot> m_table; // a power of two in size, at most half full; empty until first use
    std::size_t m_count = 0;
};

// The tasks of one manager in manual order, with an index from identifier text to task. Identifiers
// in the list are unique: a task given an identifier that another task of the list already carries
// receives a fresh one instead, so every task stays reachable through the index.
//
// The list holds the tasks; Extract hands one over to the caller (the manager frees it after telling
// its listeners), and the tasks still listed go with the list.
//
// The tasks sit in slots that are only appended; removing a task empties its slot, and a position
// index counts the occupied slots. So removing tasks anywhere, and finding a task's position, stay
// logarithmic even for bulk deletions from the front of a long list. The slots are compacted when
// more of them are empty than occupied, and before tasks are moved.
class TTMTaskList {
public:
    TTMTaskList() = default;
    ~TTMTaskList();
    TTMTaskList(const TTMTaskList&) = delete;
    TTMTaskList& operator=(const TTMTaskList&) = delete;

    // A new task with its defaults, appended and indexed.
    TTMTask& NewTask();
    // A new task that takes the given identifier text at once (as SetId would), so that reading a
    // database indexes each task once.
    TTMTask& NewTask(std::string_view id);
    // Room for this many tasks in all, so that reading a database grows nothing step by step.
    void Reserve(std::size_t count);
    // Raises EListIndexError outside 0..count-1.
    TTMTask& GetTask(int index) const;
    int GetCount() const { return static_cast<int>(m_positions.OccupiedCount()); }
    TTMTask* FindTask(std::string_view id) const;
    // Removes the task at the position from the list and the index and hands it over. Raises
    // EListIndexError outside 0..count-1.
    std::unique_ptr<TTMTask> Extract(int index);
    // Moves the task at from to position to; the tasks in between shift by one place. Positions
    // outside the list: nothing.
    void Move(int from, int to);
    // Frees every task, from the first on, and empties the index.
    void Clear();
    // The task's position, or -1 when it is not in this list.
    int PositionOf(const ITMTask& task) const;

    // Calls visit(task) for every task in list order. The list must not change during the walk.
    template <class F>
    void ForEach(F&& visit) const {
        for (const auto& slot : m_slots)
            if (slot)
                visit(*slot);
    }

private:
    friend class TTMTask;

    bool hasEmptySlots() const { return m_slots.size() != m_positions.OccupiedCount(); }
    std::size_t slotAt(int index) const;
    // Drops the empty slots.
    void compact();
    // Enters the task under its current identifier; an identifier already taken by another task is
    // replaced by a fresh one first.
    void indexTask(TTMTask& task);
    // Drops the task's entry when the index holds it under its identifier.
    void unindexTask(const TTMTask& task);

    std::vector<std::unique_ptr<TTMTask>> m_slots;
    TTMPositionIndex m_positions;
    // Keyed by the tasks' own identifiers: a task leaves the index before its identifier changes or
    // it goes, so every entry is found under its task's current identifier.
    TTMTaskIdIndex m_index;
};

} // namespace qel
