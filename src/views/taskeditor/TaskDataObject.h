#pragma once

// The working copy of a task that the task dialog edits: the task changes only when the dialog is
// confirmed, and then in one fixed order (ApplyTaskData), so that its alarm, its assignments and a
// recurring occurrence finish the way the model expects.

#include "base/DateTime.h"
#include "model/TMInterface.h"
#include "scheduling/TMRecurrenceRuleList.h"
#include "views/framework/TMDataObject.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qel {

class ITMAssignmentManager;
class ITMCategoryManager;
class ITMResourceManager;

// One row of the dialog's resource table.
struct TTaskResourceRow {
    bool Checked = false;
    std::string Name;
    std::string EMail;
    std::string JobTitle;
    std::string ResourceId;
    bool operator==(const TTaskResourceRow&) const = default;
};

class TTaskDataObject final : public TTMDataObject {
public:
    std::string Name;
    std::uint8_t Priority = tpNormal;
    std::string CategoryId;
    TTextLines Note;
    TTextLines RichNote;
    bool IsDueDate = false;
    TDateTime DueDate = 0;
    std::int32_t Complete = 0;
    bool IsReminder = false;
    TDateTime ReminderTime = 0;
    TDateTime ReminderDate = 0;
    bool ReminderMsgBox = true;
    std::string ReminderFile;
    std::string ReminderEMail;
    // Shown on the "Info" page only.
    std::string DateCreatedText;
    std::string DateOpenedText;
    std::string DateCompletedText;
    std::string DateModifiedText;
    std::string Hyperlink;
    std::uint8_t Status = tsCreated;
    bool Done = false;
    std::vector<TTaskResourceRow> Resources;
    ITMRecurrenceRuleList Rules;
    std::uint8_t ActiveRuleKind = 5;
    std::uint8_t LastRecurrenceKind = 5;
    std::int32_t RemindRelativeValue = 1;
    std::uint8_t ReminderKind = 0;
    std::uint8_t RemindRelativeKind = 0;
    TDateTime EstimatedTime = 0; // days
    TDateTime ActualTime = 0;    // days
};

// A new working copy: the defaults (due date and reminder now), the six default rules, one
// unchecked row per resource.
TTaskDataObject NewTaskData(const ITMResourceManager& resources);
// The working copy of a task: its fields, date texts, rules, and the resource table checked where
// the task is assigned.
TTaskDataObject TaskDataOf(const ITMTask& task, const ITMResourceManager& resources,
                           const ITMAssignmentManager& assignments);

// Whether a task with that status and percentage counts as done: "Cancelled", "Ok" or 100 %.
bool IsDoneState(std::uint8_t status, std::int32_t complete);

// Writes the working copy into the task, in this order: the task is marked as filled from the
// editor; name, category (by its identifier), notes, priority, due-date flag and due date; the
// reminder, percentage, status, link, times and done flag, and the modification time; the
// assignments (all removed, then one per checked row); the rules and the two kinds; the alarm is
// computed again when anything it depends on changed; finally a recurring task marked done
// completes its current occurrence. The caller holds the update bracket and announces the change.
void ApplyTaskData(const TTaskDataObject& data, ITMTask& task, const ITMCategoryManager& categories,
                   const ITMResourceManager& resources, ITMAssignmentManager& assignments);

} // namespace qel
