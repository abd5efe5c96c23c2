#pragma once

// The abstract classes the domain is written against. Callers hold references typed by these
// classes; each is implemented by one concrete class (TTMTask, TTMTaskManager, TTMFacade ...).
// Operations are declared in their fixed slot order.
//
// Conventions used throughout:
// - an item or manager that may be absent is a pointer (nullptr = none); one that always exists is
//   a reference;
// - identifier texts are the 38-character GUID text forms (TTMBaseItem::GetId);
// - positions are 0-based indexes into the owning manager's ordered list.

#include "base/DateTime.h"
#include "model/TMBase.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pugi {
class xml_document;
}

namespace qel {

class IByteStream;
class ITMClipboard;
class ITMPrompt;
class ITMRecurrenceRuleList;
class TTMRecurrenceRuleBase;
class TTMEventManager;

class ITMTask;
class ITMTaskManager;
class ITMCategory;
class ITMCategoryManager;
class ITMResource;
class ITMResourceManager;
class ITMAssignment;
class ITMAssignmentManager;
class ITMFilterManager;
class ITMFilterStruct;

// A list of text lines (notes); a line holds no line break.
using TTextLines = std::vector<std::string>;
// A list of identifier texts (the selected rows of a view).
using TIdList = std::vector<std::string>;
// A list of task references, not owned.
using TTaskRefList = std::vector<ITMTask*>;

// Priority, 0..5. Values outside the range are stored unchanged; names ignore the top bit.
enum ETaskPriority : std::uint8_t {
    tpLowest = 0,
    tpLow = 1,
    tpNormal = 2,
    tpHigh = 3,
    tpHighest = 4,
    tpUrgent = 5,
};

// Status, 0..5. Values outside the range are stored unchanged; names ignore the top bit.
enum ETaskStatus : std::uint8_t {
    tsCreated = 0,
    tsOpen = 1,
    tsWaiting = 2,
    tsPutOnHold = 3,
    tsCancelled = 4,
    tsOk = 5,
};

// How a reminder's instant is given.
enum EReminderKind : std::uint8_t {
    rmOnce = 0,     // at a fixed date and time
    rmRelative = 1, // some time before the due date
};

// Unit of a relative reminder's amount.
enum ERemindRelativeKind : std::uint8_t {
    rrMinutes = 0,
    rrHours = 1,
    rrDays = 2,
    rrWeeks = 3,
};

// Bits of a task's state flags.
enum ETaskStateFlag : std::uint32_t {
    tsfNote = 1,       // the plain note is not empty
    tsfReminder = 2,   // IsReminder
    tsfRecurrence = 4, // IsDueDate and recurring
    tsfLink = 8,       // the hyperlink is not empty
};

// Kind of a message shown to the user.
enum class EMessageKind : std::uint8_t { Error, Warning, Information };

// Told by the facade about loads, saves and its outermost update bracket.
class ITMFacadeListener {
public:
    virtual ~ITMFacadeListener() = default;
    // The facade is about to write the database to the stream.
    virtual void BeforeSave(IByteStream* stream) = 0;
    // The facade has written the database.
    virtual void AfterSave(IByteStream* stream) = 0;
    // The facade has read the database (or found it empty); isCurrentFormat is true when the file had
    // the current format version.
    virtual void AfterLoad(IByteStream* stream, bool isCurrentFormat) = 0;
    // The outermost update bracket opened.
    virtual void BeginUpdate() = 0;
    // The outermost update bracket closed.
    virtual void EndUpdate() = 0;
};

// The model root of one open database.
class ITMKernel {
public:
    virtual ~ITMKernel() = default;

    virtual TTMEventManager& GetEventManager() = 0;
    // The filter model: the work filter with its presets, and the registry of filterable fields.
    virtual ITMFilterManager* GetFilterManager() = 0;
    virtual ITMFilterStruct* GetFilterStruct() = 0;

    // The managers; nullptr only while the facade is being built or torn down.
    virtual ITMTaskManager* GetTaskManager() = 0;
    virtual ITMCategoryManager* GetCategoryManager() = 0;
    virtual ITMResourceManager* GetResourceManager() = 0;
    virtual ITMAssignmentManager* GetAssignmentManager() = 0;

    // Whether the password check of the last load refused access.
    virtual bool IsAccessDenied() const = 0;
    // Asked when a database with a password loads; it sets denied to refuse access.
    using TPasswordCheck = std::function<void(bool& denied)>;
    virtual void SetPasswordCheck(TPasswordCheck check) = 0;

    // Listeners are kept in the order added, each at most once; they are not owned.
    virtual void AddListener(ITMFacadeListener& listener) = 0;
    virtual void RemoveListener(ITMFacadeListener& listener) = 0;

    // Copied tasks travel through the clipboard as a private block (format version, application
    // kind, task section).
    virtual void CopyTasksToClipboard(const TTaskRefList& tasks) = 0;
    // Reads the block into the category as new tasks, announced and dated now, appended to tasks.
    virtual void PasteTasksFromClipboard(ITMCategory* category, TTaskRefList& tasks) = 0;
    virtual bool CanPasteTasks() const = 0;
    // A database stream is set.
    virtual bool IsOpen() const = 0;
    // A load or save is running.
    virtual bool IsBusy() const = 0;

    // True when no update bracket is open.
    virtual bool IsIdle() const = 0;
    // Brackets nest; listeners hear only the outermost bracket open and close.
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;

    // Reads the whole database from the stream; false on failure (the model is then empty and
    // "Error while reading file." was shown). Files of older versions are written back at once when
    // saveIfOldFormat is set.
    virtual bool Load(bool saveIfOldFormat) = 0;
    // Writes the whole database to the stream; errors reach the caller.
    virtual void Save() = 0;
    // The whole database as an XML document.
    virtual void ExportToXml(pugi::xml_document& document) = 0;

    // Where the model asks the user questions and shows messages.
    virtual ITMPrompt& GetPrompt() = 0;
};

// Told about every change of the task list.
class ITaskEventListener {
public:
    virtual ~ITaskEventListener() = default;
    // After a task was added at the position.
    virtual void TaskAdded(ITMTask& task, int position) = 0;
    // After the task at the position was removed and freed.
    virtual void TaskDeleted(int position) = 0;
    // Before the task at the position is removed.
    virtual void TaskDeleting(ITMTask& task, int position) = 0;
    // After the task at the position changed.
    virtual void TaskChanged(ITMTask& task, int position) = 0;
    // After the tasks at the two positions changed places.
    virtual void TaskMoved(int from, int to) = 0;
    // After all tasks were removed.
    virtual void TasksCleared() = 0;
};

// Told about reminders that came due.
class IReminderListener {
public:
    virtual ~IReminderListener() = default;
    // One reminder scan has finished.
    virtual void RemindersChecked() = 0;
    virtual void ReminderFired(ITMTask& task) = 0;
};

class ITMTask : public TTMBaseItem {
public:
    // 0: SetId (TTMBaseItem), extended to keep the owner list's identifier index current.

    // 1-3
    virtual const TTextLines& GetNote() const = 0;
    virtual const TTextLines& GetRichNote() const = 0;
    virtual std::uint8_t GetPriority() const = 0;
    // 4-8
    virtual bool GetIsDueDate() const = 0;
    // The first occurrence of the active rule (the once rule's start for a non-recurring task).
    virtual TDateTime GetDueDate() const = 0;
    virtual TDateTime GetEstimatedTime() const = 0;
    virtual TDateTime GetActualTime() const = 0;
    virtual bool GetDone() const = 0;
    // 9-15
    virtual bool GetIsReminder() const = 0;
    virtual TDateTime GetReminderDate() const = 0;
    virtual TDateTime GetReminderTime() const = 0;
    virtual const std::string& GetReminderFile() const = 0;
    virtual std::string GetReminderText() const = 0;
    virtual const std::string& GetReminderEMail() const = 0;
    virtual bool GetReminderMsgBox() const = 0;
    // 16-21
    virtual std::int32_t GetComplete() const = 0;
    // Floor(due date - today).
    virtual std::int64_t GetDaysLeft() const = 0;
    // Due date - now, in days.
    virtual TDateTime GetTimeLeft() const = 0;
    virtual std::string GetTimeLeftText() const = 0;
    virtual ITMCategory* GetCategory() const = 0;
    virtual std::uint8_t GetStatus() const = 0;
    // 22-25
    virtual TDateTime GetDateCreated() const = 0;
    virtual TDateTime GetDateOpened() const = 0;
    virtual TDateTime GetDateCompleted() const = 0;
    virtual TDateTime GetDateModified() const = 0;
    // 26-35
    virtual const std::string& GetHyperlink() const = 0;
    virtual std::string GetDateCreatedText() const = 0;
    virtual std::string GetDateCompletedText() const = 0;
    virtual std::string GetDateModifiedText() const = 0;
    virtual std::string GetDateOpenedText() const = 0;
    virtual std::string GetStatusText() const = 0;
    virtual std::string GetCompleteText() const = 0;
    virtual std::string GetDaysLeftText() const = 0;
    virtual std::string GetDueDateText() const = 0;
    virtual std::string GetPriorityText() const = 0;
    // 36-45
    virtual ITMTaskManager* GetManager() const = 0;
    virtual ITMRecurrenceRuleList& GetRules() = 0;
    virtual const ITMRecurrenceRuleList& GetRules() const = 0;
    virtual std::uint8_t GetActiveRuleKind() const = 0;
    virtual std::uint8_t GetLastRecurrenceKind() const = 0;
    virtual std::uint8_t GetReminderKind() const = 0;
    virtual TDateTime GetAlarmTime() const = 0;
    // The relative reminder's amount in days (0 for an unknown unit).
    virtual TDateTime GetRelativeOffset() const = 0;
    virtual std::uint8_t GetRemindRelativeKind() const = 0;
    virtual std::int32_t GetRemindRelativeValue() const = 0;
    // AlarmTime while a reminder is pending, else 0.
    virtual TDateTime GetEffectiveAlarm() const = 0;
    // 46-51
    virtual std::uint32_t GetStateFlags() const = 0;
    virtual std::string GetStateText() const = 0;
    virtual const std::string& GetResourceDepartments() const = 0;
    virtual const std::string& GetResourceNames() const = 0;
    virtual bool GetResourcesDirty() const = 0;
    virtual bool GetFillingFromEditor() const = 0;
    // 52-60
    virtual void SetDone(bool done) = 0;
    virtual void SetCategory(ITMCategory* category) = 0;
    virtual void SetComplete(std::int32_t complete) = 0;
    virtual void SetDueDate(TDateTime date) = 0;
    virtual void SetEstimatedTime(TDateTime span) = 0;
    virtual void SetActualTime(TDateTime span) = 0;
    virtual void SetIsDueDate(bool isDueDate) = 0;
    virtual void SetIsReminder(bool isReminder) = 0;
    virtual void SetPriority(std::uint8_t priority) = 0;
    // 61-68
    virtual void SetReminderDate(TDateTime date) = 0;
    virtual void SetReminderEMail(const std::string& addresses) = 0;
    virtual void SetReminderFile(const std::string& path) = 0;
    virtual void SetReminderMsgBox(bool show) = 0;
    virtual void SetReminderTime(TDateTime time) = 0;
    virtual void SetNote(const TTextLines& lines) = 0;
    virtual void SetRichNote(const TTextLines& lines) = 0;
    virtual void SetStatus(std::uint8_t status) = 0;
    // 69-72: stored as given, DateModified untouched.
    virtual void SetDateCreated(TDateTime date) = 0;
    virtual void SetDateOpened(TDateTime date) = 0;
    virtual void SetDateCompleted(TDateTime date) = 0;
    virtual void SetDateModified(TDateTime date) = 0;
    // 73-80
    virtual void SetHyperlink(const std::string& link) = 0;
    // Copies the rules.
    virtual void SetRules(const ITMRecurrenceRuleList& rules) = 0;
    virtual void SetActiveRuleKind(std::uint8_t kind) = 0;
    virtual void SetLastRecurrenceKind(std::uint8_t kind) = 0;
    virtual void SetReminderKind(std::uint8_t kind) = 0;
    virtual void SetAlarmTime(TDateTime alarm) = 0;
    virtual void SetRemindRelativeKind(std::uint8_t kind) = 0;
    virtual void SetRemindRelativeValue(std::int32_t value) = 0;
    // 81-84
    virtual void SetResourceDepartments(const std::string& text) = 0;
    virtual void SetResourceNames(const std::string& text) = 0;
    virtual void SetFillingFromEditor(bool filling) = 0;
    virtual void MarkResourcesDirty() = 0;
    // 85-86
    virtual void PriorityUp() = 0;
    virtual void PriorityDown() = 0;
    // 87-88: tests and consumes a due alarm; recomputes AlarmTime from the reminder settings.
    virtual bool CheckAlarm(TDateTime now) = 0;
    virtual void RecalcAlarm() = 0;
    // 89-90
    virtual std::string GetEstimatedTimeText() const = 0;
    virtual std::string GetActualTimeText() const = 0;

    // The rule of kind GetActiveRuleKind() in the rule list, or nullptr when the list lacks it.
    TTMRecurrenceRuleBase* GetActiveRule() const;
    bool IsRecurring() const { return GetActiveRuleKind() != 5; }
};

class ITMTaskManager : public ITMBaseManager {
public:
    using ITMBaseManager::ITMBaseManager;

    // 0 SetId, 1 GetFacade (ITMBaseManager).

    // 2-3
    virtual IReminderListener* GetReminderListener() const = 0;
    virtual void SetReminderListener(IReminderListener* listener) = 0;
    // 4-5; GetTask raises EListIndexError outside 0..count-1.
    virtual int GetCount() const = 0;
    virtual ITMTask& GetTask(int position) const = 0;
    // 6-7; a listener is held at most once and notified in the order added.
    virtual void AddListener(ITaskEventListener& listener) = 0;
    virtual void RemoveListener(ITaskEventListener& listener) = 0;
    // 8: a copy of the task (fields, rules, assignments) appended at the end, announced.
    virtual ITMTask& DuplicateTask(ITMTask& source) = 0;
    // 9: linear search comparing identifier texts exactly; -1 when absent.
    virtual int IndexOfTask(std::string_view id) const = 0;
    // 10: lookup in the identifier index.
    virtual ITMTask* FindTask(std::string_view id) const = 0;
    // 11-13
    virtual void SetDueDateForTasks(const TTaskRefList& tasks, TDateTime date) = 0;
    virtual void SetStatusForTasks(std::uint8_t status, const TIdList& ids) = 0;
    virtual void CompleteOccurrence(ITMTask& task) = 0;
    // 14: rebuilds the resource texts of every task that needs it; the callback (optional) is
    // called with each such task.
    virtual void RefreshResourceTexts(const std::function<void(ITMTask&)>& callback) = 0;
    // 15-19
    virtual void Clear() = 0;
    virtual void DeleteTasksOfCategory(std::string_view categoryId) = 0;
    virtual bool DeleteTask(int position, bool confirm) = 0;
    virtual void DeleteSelectedTasks(const TIdList& ids) = 0;
    virtual void MoveTasksToCategory(const TIdList& ids, std::string_view categoryId) = 0;
    // 20: a new task appended at the end; nobody is told until the caller calls NotifyTaskAdded.
    virtual ITMTask& NewTask() = 0;
    // 21-24
    virtual bool SwapTasks(int a, int b) = 0;
    virtual void CheckReminders() = 0;
    virtual void NewTasksFromText(std::string_view categoryId, std::string_view text) = 0;
    virtual void ToggleDone(int position) = 0;
    // 25-26
    virtual void NotifyTaskChanged(ITMTask& task) = 0;
    virtual void NotifyTaskAdded(ITMTask& task) = 0;
};

} // namespace qel
