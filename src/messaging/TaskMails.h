#pragma once

// The mails the application composes from its tasks: a resource's to-do list, the selected tasks
// mailed to their resources, and the reminder notice of a task. Each is queued on the mail queue;
// the first two then send the queue.

#include "messaging/MailQueue.h"
#include "model/TMAssignment.h"
#include "model/TMInterface.h"
#include "model/TMResource.h"
#include "model/TaskColumnList.h"

#include <string>
#include <string_view>

namespace qel {

// The mail keys of the settings (section "EMail").
struct TEMailOptions {
    std::string SubjectTask = "%TaskName%, %TaskDueDate%";
    std::string SubjectTaskList = "Tasks info(%TaskCount%)";
    bool AttachCSV = true;
};

inline constexpr std::string_view kNoDataForResourceMessage =
    "No data to send for resource '%s',all task have been completed.";

// The subject template with its placeholders filled: "%TaskCount%" is the number of tasks in the
// list (0 without one); the task placeholders ("%TaskName%", "%TaskDueDate%" ...) are filled only
// when a single task is given and stay as written otherwise. The template is scanned once, so
// text inserted for one placeholder (a task named "%TaskCount%") is never replaced again.
std::string ExpandSubject(std::string_view subjectTemplate, ITMTask* task, const TTaskRefList* tasks);

// Due date ascending, then priority ascending, then name ignoring ASCII case; stable.
void SortToDoList(TTaskRefList& tasks);
// The resource's tasks that are not done, in to-do list order.
TTaskRefList ToDoListOf(const ITMAssignmentManager& assignments, const ITMResource& resource);
// "To Do List for '<name>'".
std::string ToDoListTitle(const ITMResource& resource);

// "Send To Do List": for each resource in the given order, its open tasks as an HTML report (with
// the tasks as a CSV attachment when AttachCSV is on); a resource without open tasks gets the
// information message instead. Then the queue is sent.
ESendResult SendToDoList(TMailQueue& queue, const ITMAssignmentManager& assignments,
                         const TTaskColumnList& columns, const TResourceRefList& resources,
                         const TEMailOptions& options);

// "Send task to assigned resource": the selected tasks (in grid order) go to every resource
// assigned to any of them, ordered by resource identifier; each resource gets one message with the
// selected tasks assigned to it. Then the queue is sent.
ESendResult SendTaskToResources(TMailQueue& queue, const ITMAssignmentManager& assignments,
                                const TTaskColumnList& columns, const TTaskRefList& selected,
                                const TEMailOptions& options);

// The reminder notice of a task with notification addresses: plain text, the note as body, the
// subject "Reminder: <category>\<name> (Due on: <due date and time>)". Only queued; nothing when
// the task names no address.
void QueueReminderMail(TMailQueue& queue, const ITMTask& task);

} // namespace qel
