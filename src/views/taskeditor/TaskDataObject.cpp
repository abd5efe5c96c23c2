/*
 * Converts between model tasks and the task dialog's working copy. NewTaskData and TaskDataOf
 * build a working copy. TaskDataOf also checks each resource row that the assignment manager pairs
 * with the task. ApplyTaskData writes a working copy back into a task. Both builders share
 * resourceRows, which lists the manager's resources by index, each with its identifier.
 * ApplyTaskData keeps the task's filling-from-editor flag set while it writes, and it recomputes
 * the alarm only when a reminder field, the active rule kind or the rules differ from the task.
 */
#include "views/taskeditor/TaskDataObject.h"

#include "base/Clock.h"
#include "model/TMAssignment.h"
#include "model/TMCategory.h"
#include "model/TMResource.h"

namespace qel {

namespace {

// Every row starts unchecked; only TaskDataOf checks rows afterwards. An empty resource manager
// yields an empty table.
std::vector<TTaskResourceRow> resourceRows(const ITMResourceManager& resources) {
    std::vector<TTaskResourceRow> rows;
    rows.reserve(static_cast<std::size_t>(resources.GetCount()));
    for (int i = 0; i < resources.GetCount(); ++i) {
        const ITMResource& resource = resources.GetResource(i);
        rows.push_back(
            {false, resource.GetName(), resource.GetEMail(), resource.GetJobTitle(), resource.GetId()});
    }
    return rows;
}

} // namespace

TTaskDataObject NewTaskData(const ITMResourceManager& resources) {
    TTaskDataObject data;
    // A single clock reading feeds all three fields, so the due date and the reminder date and
    // time of a new task are exactly equal.
    const TDateTime moment = now();
    data.DueDate = moment;
    data.ReminderTime = moment;
    data.ReminderDate = moment;
    data.Rules.FillDefaults();
    data.Resources = resourceRows(resources);
    return data;
}

TTaskDataObject TaskDataOf(const ITMTask& task, const ITMResourceManager& resources,
                           const ITMAssignmentManager& assignments) {
    TTaskDataObject data;
    data.Name = task.GetName();
    data.Priority = task.GetPriority();
    // A task without a category gives an empty identifier, which the dialog treats as "no category
    // chosen".
    data.CategoryId = task.GetCategory() ? task.GetCategory()->GetId() : std::string();
    data.Note = task.GetNote();
    data.RichNote = task.GetRichNote();
    data.IsDueDate = task.GetIsDueDate();
    data.DueDate = task.GetDueDate();
    data.Complete = task.GetComplete();
    data.IsReminder = task.GetIsReminder();
    data.ReminderTime = task.GetReminderTime();
    data.ReminderDate = task.GetReminderDate();
    data.ReminderMsgBox = task.GetReminderMsgBox();
    data.ReminderFile = task.GetReminderFile();
    data.ReminderEMail = task.GetReminderEMail();
    data.DateCreatedText = task.GetDateCreatedText();
    data.DateOpenedText = task.GetDateOpenedText();
    data.DateCompletedText = task.GetDateCompletedText();
    data.DateModifiedText = task.GetDateModifiedText();
    data.Hyperlink = task.GetHyperlink();
    data.Status = task.GetStatus();
    data.Done = task.GetDone();
    data.Resources = resourceRows(resources);
    for (TTaskResourceRow& row : data.Resources)
        row.Checked = assignments.IndexOfPair(task.GetId(), row.ResourceId) >= 0;
    data.Rules.Assign(task.GetRules());
    data.ActiveRuleKind = task.GetActiveRuleKind();
    data.LastRecurrenceKind = task.GetLastRecurrenceKind();
    data.RemindRelativeValue = task.GetRemindRelativeValue();
    data.ReminderKind = task.GetReminderKind();
    data.RemindRelativeKind = task.GetRemindRelativeKind();
    data.EstimatedTime = task.GetEstimatedTime();
    data.ActualTime = task.GetActualTime();
    return data;
}

bool IsDoneState(std::uint8_t status, std::int32_t complete) {
    // For example, Open at 100 % counts as done, Cancelled at 0 % counts as done, and Waiting at
    // 99 % does not.
    return status == tsCancelled || status == tsOk || complete >= 100;
}

void ApplyTaskData(const TTaskDataObject& data, ITMTask& task, const ITMCategoryManager& categories,
                   const ITMResourceManager& resources, ITMAssignmentManager& assignments) {
    // Setting the done flag below must not yet complete a recurring occurrence.
    task.SetFillingFromEditor(true);
    task.SetName(data.Name);
    task.SetCategory(categories.FindCategory(data.CategoryId));
    task.SetNote(data.Note);
    task.SetRichNote(data.RichNote);
    task.SetPriority(data.Priority);
    task.SetIsDueDate(data.IsDueDate);
    task.SetDueDate(data.DueDate);

    // Only a change of what the alarm depends on moves it.
    const bool alarmChanges =
        task.GetIsReminder() != data.IsReminder || task.GetRemindRelativeKind() != data.RemindRelativeKind ||
        task.GetRemindRelativeValue() != data.RemindRelativeValue ||
        task.GetReminderKind() != data.ReminderKind || task.GetReminderEMail() != data.ReminderEMail ||
        task.GetReminderFile() != data.ReminderFile || task.GetReminderDate() != data.ReminderDate ||
        task.GetReminderTime() != data.ReminderTime || task.GetActiveRuleKind() != data.ActiveRuleKind ||
        !task.GetRules().IsEqual(data.Rules);

    // The comparison above has to run before these setters. Once they have run, the task already
    // equals the working copy, so no change would show and the alarm would never be recomputed.
    task.SetIsReminder(data.IsReminder);
    task.SetReminderDate(data.ReminderDate);
    task.SetReminderTime(data.ReminderTime);
    task.SetReminderFile(data.ReminderFile);
    task.SetReminderEMail(data.ReminderEMail);
    task.SetReminderMsgBox(data.ReminderMsgBox);
    task.SetReminderKind(data.ReminderKind);
    task.SetRemindRelativeValue(data.RemindRelativeValue);
    task.SetRemindRelativeKind(data.RemindRelativeKind);
    task.SetComplete(data.Complete);
    task.SetStatus(data.Status);
    task.SetHyperlink(data.Hyperlink);
    task.SetEstimatedTime(data.EstimatedTime);
    task.SetActualTime(data.ActualTime);
    task.SetDone(data.Done);
    // The modification time is set on every apply, even when no field differs.
    task.SetDateModified(now());

    // All assignments of the task are dropped and rebuilt from the checked rows. An unchecked row
    // therefore removes its assignment, and a checked row whose resource the manager no longer
    // finds is skipped rather than assigned.
    assignments.RemoveAssignmentsOfTask(task);
    for (const TTaskResourceRow& row : data.Resources)
        if (row.Checked && resources.IndexOfResource(row.ResourceId) >= 0)
            assignments.Assign(task, resources.FindResource(row.ResourceId));

    // The rules and kinds are written before RecalcAlarm, so a recomputed alarm is based on the
    // new rules.
    task.SetRules(data.Rules);
    task.SetActiveRuleKind(data.ActiveRuleKind);
    task.SetLastRecurrenceKind(data.LastRecurrenceKind);
    if (alarmChanges)
        task.RecalcAlarm();

    // The flag is cleared before the final SetDone, so that call takes the normal completing path
    // that the SetDone above skipped.
    task.SetFillingFromEditor(false);
    // A recurring task marked done completes its current occurrence and moves on.
    if (task.IsRecurring() && data.Done)
        task.SetDone(true);
}

} // namespace qel
