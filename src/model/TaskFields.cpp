/*
 * Keeps a fixed table of the task fields and the lookups over it, and reads one field from a task
 * in two forms. taskFieldValue returns a typed variant that is null where the task has no such
 * data, and taskFieldText returns display text, mostly taken from the task's own text getters.
 * Resources and departments go through helpers that first ask the assignment manager to rebuild
 * them when the task marks them dirty. That manager is reached through the task's manager and its
 * facade.
 */
#include "model/TaskFields.h"

#include "base/FormatSettings.h"
#include "base/Text.h"
#include "model/TMAssignment.h"
#include "model/TMCategory.h"
#include "model/Task.h"

#include <algorithm>
#include <array>

namespace qel {

namespace {

// Entries are in number order, but number 10 has no entry, so a field's array index is not its
// number: tfComplete (11) sits at index 10. Look fields up by Field, never by index.
constexpr std::array<TTaskField, 25> kTaskFields = {{
    {tfId, "Id", "ID"},
    {tfName, "Name", "Name"},
    {tfNote, "Note", "Note"},
    {tfPriority, "Priority", "Priority"},
    {tfDueDateTime, "DueDateTime", "Due Date&Time"},
    {tfDone, "Done", "Done"},
    {tfCategory, "Category", "Category"},
    {tfHasReminder, "HasReminder", "Reminder"},
    {tfReminderTime, "ReminderTime", "Reminder Time"},
    {tfCategoryId, "CategoryId", "Category ID"},
    {tfComplete, "Complete", "Complete"},
    {tfTimeLeft, "TimeLeft", "Time Left"},
    {tfStatus, "Status", "Status"},
    {tfHyperlink, "Hyperlink", "Hyperlink"},
    {tfDateCreated, "DateCreated", "Date Created"},
    {tfDateOpened, "DateOpened", "Date Opened"},
    {tfDateCompleted, "DateCompleted", "Date Completed"},
    {tfDateModified, "DateModified", "Date Last Modified"},
    {tfResources, "Resources", "Resources"},
    {tfDepartments, "Departments", "Department"},
    {tfState, "State", "State"},
    {tfDueDate, "DueDate", "Due Date"},
    {tfDaysLeft, "DaysLeft", "Days Left"},
    {tfEstimatedTime, "EstimatedTime", "Estimated Time"},
    {tfActualTime, "ActualTime", "Actual Time"},
}};

// Due dates, time left and days left belong to open tasks with a due date.
bool hasOpenDueDate(const ITMTask& task) {
    // A done task yields false even with a due date, so its time left and days left come out null.
    return task.GetIsDueDate() && !task.GetDone();
}

// nullptr when the task has no manager or the facade has no assignment manager; then the callers
// return the task's stored text without rebuilding it.
ITMAssignmentManager* assignmentsOf(ITMTask& task) {
    ITMTaskManager* manager = task.GetManager();
    return manager ? manager->GetFacade().GetAssignmentManager() : nullptr;
}

} // namespace

std::span<const TTaskField> taskFields() {
    return kTaskFields;
}

// A linear scan of the 25 entries; 10, or any number outside the enum, gives nullptr.
const TTaskField* findTaskField(std::int32_t field) {
    const auto found = std::find_if(kTaskFields.begin(), kTaskFields.end(),
                                    [field](const TTaskField& f) { return f.Field == field; });
    return found == kTaskFields.end() ? nullptr : &*found;
}

// An exact, case-sensitive match: "duedatetime" finds nothing.
const TTaskField* findTaskFieldByIdentifier(std::string_view identifier) {
    const auto found = std::find_if(kTaskFields.begin(), kTaskFields.end(),
                                    [identifier](const TTaskField& f) { return f.Identifier == identifier; });
    return found == kTaskFields.end() ? nullptr : &*found;
}

const std::string& taskResourceNames(ITMTask& task) {
    // The rebuild runs only while the task is dirty. Its return value is dropped and the text is
    // read back from the task afterwards, so with no assignment manager a stale text comes back.
    if (task.GetResourcesDirty())
        if (ITMAssignmentManager* assignments = assignmentsOf(task))
            assignments->GetResourceNamesText(task); // rebuilds the task's texts
    return task.GetResourceNames();
}

const std::string& taskResourceDepartments(ITMTask& task) {
    if (task.GetResourcesDirty())
        if (ITMAssignmentManager* assignments = assignmentsOf(task))
            assignments->GetResourceDepartmentsText(task);
    return task.GetResourceDepartments();
}

TTaskValue taskFieldValue(ITMTask& task, ETaskField field) {
    // Wrapping the serial keeps a date apart from a plain double such as the estimated time, which
    // is stored as the double alternative.
    const auto dateTime = [](TDateTime value) { return TTaskValue(TTaskDateTimeValue{value}); };
    switch (field) {
    case tfId:
        return task.GetId();
    case tfName:
        return task.GetName();
    case tfNote:
        // The lines are joined and trailing blanks removed; the text form keeps the blanks.
        return trimRight(joinLines(task.GetNote()));
    case tfPriority:
        // The explicit std::int64_t makes the variant hold the whole-number alternative; status,
        // percent complete and state are widened the same way.
        return std::int64_t{task.GetPriority()};
    case tfDueDateTime:
        return task.GetIsDueDate() ? dateTime(task.GetDueDate()) : TTaskValue();
    case tfDone:
        return task.GetDone();
    case tfCategory:
        return task.GetCategory() ? TTaskValue(task.GetCategory()->GetName()) : TTaskValue();
    case tfHasReminder:
        return task.GetIsReminder();
    case tfReminderTime: {
        const TDateTime alarm = task.GetEffectiveAlarm();
        // Decided by the effective alarm, not the reminder flag: an alarm of 0 or below gives
        // null.
        return alarm > 0 ? dateTime(alarm) : TTaskValue();
    }
    case tfCategoryId:
        return task.GetCategory() ? TTaskValue(task.GetCategory()->GetId()) : TTaskValue();
    case tfComplete:
        return std::int64_t{task.GetComplete()};
    case tfTimeLeft:
        return hasOpenDueDate(task) ? TTaskValue(task.GetTimeLeft()) : TTaskValue();
    case tfStatus:
        return std::int64_t{task.GetStatus()};
    case tfHyperlink:
        return task.GetHyperlink();
    case tfDateCreated:
        return dateTime(task.GetDateCreated());
    case tfDateOpened:
        // A task still in tsCreated status has never been opened, so its opened date is null.
        return task.GetStatus() == tsCreated ? TTaskValue() : dateTime(task.GetDateOpened());
    case tfDateCompleted:
        return task.GetDone() ? dateTime(task.GetDateCompleted()) : TTaskValue();
    case tfDateModified:
        return dateTime(task.GetDateModified());
    case tfResources:
        return taskResourceNames(task);
    case tfDepartments:
        return taskResourceDepartments(task);
    case tfState:
        return std::int64_t{task.GetStateFlags()};
    case tfDueDate:
        // dateOf keeps only the date part of the clamped serial, so a due time of 45000.75 yields
        // 45000.
        return task.GetIsDueDate() ? dateTime(dateOf(clampSerial(task.GetDueDate()))) : TTaskValue();
    case tfDaysLeft:
        return hasOpenDueDate(task) ? TTaskValue(task.GetDaysLeft()) : TTaskValue();
    case tfEstimatedTime:
        return task.GetEstimatedTime();
    case tfActualTime:
        return task.GetActualTime();
    }
    // Reached only for a number outside the enum, such as 10 cast to ETaskField; it yields null.
    return {};
}

std::string taskFieldText(ITMTask& task, ETaskField field) {
    switch (field) {
    case tfId:
        return task.GetId();
    case tfName:
        return task.GetName();
    case tfNote:
        return joinLines(task.GetNote());
    case tfPriority:
        return task.GetPriorityText();
    case tfDueDateTime:
        return task.GetDueDateText();
    case tfDone:
        // Unlike the value, which is a bool, the text is a word.
        return task.GetDone() ? "Complete" : "Uncomplete";
    case tfCategory:
        return task.GetCategory() ? task.GetCategory()->GetName() : std::string();
    case tfHasReminder:
        return task.GetIsReminder() ? "Yes" : "No";
    case tfReminderTime:
        // Here the reminder flag decides, whereas the value uses the effective alarm.
        return task.GetIsReminder() ? task.GetReminderText() : std::string();
    case tfCategoryId:
        return task.GetCategory() ? task.GetCategory()->GetId() : std::string();
    case tfComplete:
        return task.GetCompleteText();
    case tfTimeLeft:
        return task.GetTimeLeftText();
    case tfStatus:
        return task.GetStatusText();
    case tfHyperlink:
        return task.GetHyperlink();
    case tfDateCreated:
        return task.GetDateCreatedText();
    case tfDateOpened:
        return task.GetDateOpenedText();
    case tfDateCompleted:
        return task.GetDateCompletedText();
    case tfDateModified:
        return task.GetDateModifiedText();
    case tfResources:
        return taskResourceNames(task);
    case tfDepartments:
        return taskResourceDepartments(task);
    case tfState:
        return task.GetStateText();
    case tfDueDate:
        return dateToText(task.GetDueDate());
    case tfDaysLeft:
        return task.GetDaysLeftText();
    case tfEstimatedTime:
        return task.GetEstimatedTimeText();
    case tfActualTime:
        return task.GetActualTimeText();
    }
    // An empty string for a number outside the enum.
    return {};
}

} // namespace qel
