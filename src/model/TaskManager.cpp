/*
 * Implements the task manager over its owned list m_tasks; each change ends with a listener notice
 * that carries the task's position. Bulk edits hold a TTMUpdateBracket on the facade for their
 * scope. Listeners and the nested message loop of a prompt can change the list in mid-call, so
 * methods keep a task's identifier and look it up again after calling out rather than trusting a
 * held position or reference. A deletion removes the task's assignments, sends TaskDeleting, then
 * extracts and frees the task and sends TaskDeleted. DeleteTask is guarded by a busy flag against
 * reentry.
 */
#include "model/TaskManager.h"

#include "base/Clock.h"
#include "base/Errors.h"
#include "base/Text.h"
#include "model/Reminder.h"
#include "model/TMAssignment.h"
#include "model/TMCategory.h"
#include "model/TMPrompt.h"
#include "model/TMUpdateBracket.h"

#include <utility>
#include <vector>

namespace qel {

TTMTaskManager::TTMTaskManager(ITMKernel* facade) : ITMTaskManager(facade) {}

TTMTaskManager::~TTMTaskManager() = default;

// The identifier lookup must return this very object: a copy, or another manager's task with the
// same identifier, gives nullptr.
TTMTask* TTMTaskManager::OwnTask(const ITMTask& task) const {
    TTMTask* own = m_tasks.FindTask(task.GetId());
    return own == &task ? own : nullptr;
}

TTMTask& TTMTaskManager::NewTask() {
    TTMTask& task = m_tasks.NewTask();
    // The task can then reach the facade through its manager, which the resource-text helpers
    // depend on.
    task.SetManager(this);
    return task;
}

void TTMTaskManager::NotifyTaskChanged(ITMTask& task) {
    // A task this manager does not hold (position -1) is not announced.
    const int position = PositionOf(task);
    if (position < 0)
        return;
    notify([&](ITaskEventListener& listener) { listener.TaskChanged(task, position); });
}

void TTMTaskManager::NotifyTaskAdded(ITMTask& task) {
    // The position is the last index, so call this right after the task is appended and before any
    // other task is added.
    const int position = GetCount() - 1;
    notify([&](ITaskEventListener& listener) { listener.TaskAdded(task, position); });
}

int TTMTaskManager::IndexOfTask(std::string_view id) const {
    // Identifiers are unique within the list, so the index finds the one task a walk would find.
    const TTMTask* task = m_tasks.FindTask(id);
    return task ? m_tasks.PositionOf(*task) : -1;
}

TTMTask& TTMTaskManager::DuplicateTask(ITMTask& source) {
    // Only the concrete task class can be copied; any other source hits assertionFailure.
    const auto* original = dynamic_cast<const TTMTask*>(&source);
    if (!original)
        assertionFailure("TaskManager", __LINE__);
    TTMUpdateBracket bracket(GetFacade());
    TTMTask& copy = NewTask();
    copy.CopyFrom(*original);
    // One now() serves all four stamps, set after CopyFrom so that the copied ones are replaced. A
    // copy of an open task also gets a completion date.
    const TDateTime current = now();
    copy.SetDateCreated(current);
    copy.SetDateModified(current);
    copy.SetDateOpened(current);
    copy.SetDateCompleted(current);
    NotifyTaskAdded(copy);
    return copy;
}

void TTMTaskManager::SetDueDateForTasks(const TTaskRefList& tasks, TDateTime date) {
    if (tasks.empty())
        return;
    TTMUpdateBracket bracket(GetFacade());
    for (ITMTask* task : tasks) {
        // Null entries and recurring tasks are skipped silently.
        if (!task || task->IsRecurring())
            continue;
        task->SetIsDueDate(true);
        // Keeps the task's time of day: date 45010.9 with an old due time of 45000.25 gives
        // 45010.25.
        task->SetDueDate(dateOf(date) + timeOf(task->GetDueDate()));
        NotifyTaskChanged(*task);
    }
}

void TTMTaskManager::SetStatusForTasks(std::uint8_t status, const TIdList& ids) {
    if (ids.empty())
        return;
    TTMUpdateBracket bracket(GetFacade());
    for (const std::string& id : ids) {
        TTMTask* task = m_tasks.FindTask(id);
        // Unknown identifiers and tasks already at that status get no change and no notice.
        if (!task || task->GetStatus() == status)
            continue;
        task->SetStatus(status);
        // Looked up again after SetStatus, so a task that left the list meanwhile is not
        // announced.
        if (TTMTask* still = m_tasks.FindTask(id))
            NotifyTaskChanged(*still);
    }
}

void TTMTaskManager::CompleteOccurrence(ITMTask& task) {
    // A task this manager does not hold is ignored.
    if (TTMTask* own = OwnTask(task))
        completeOccurrence(*this, *own);
}

void TTMTaskManager::RefreshResourceTexts(const std::function<void(ITMTask&)>& callback) {
    ITMAssignmentManager* assignments = GetFacade().GetAssignmentManager();
    // Collected first: the callback may change the list.
    std::vector<TTMTask*> dirty;
    m_tasks.ForEach([&](TTMTask& task) {
        if (task.GetResourcesDirty())
            dirty.push_back(&task);
    });
    for (TTMTask* task : dirty) {
        // Only the names text is requested here; the callback runs even without an assignment
        // manager.
        if (assignments)
            assignments->GetResourceNamesText(*task);
        if (callback)
            callback(*task);
    }
}

void TTMTaskManager::Clear() {
    TTMUpdateBracket bracket(GetFacade());
    // Assignments are normally gone already (the whole model is cleared assignments first). Any left
    // would point at freed tasks, so they go with their tasks.
    if (ITMAssignmentManager* assignments = GetFacade().GetAssignmentManager();
        assignments && assignments->GetCount() > 0)
        m_tasks.ForEach([&](TTMTask& task) { assignments->RemoveAssignmentsOfTask(task); });
    m_tasks.Clear();
    // Listeners get one TasksCleared, not a notice per task.
    notify([](ITaskEventListener& listener) { listener.TasksCleared(); });
}

void TTMTaskManager::DeleteTaskAt(int position) {
    if (position < 0 || position >= GetCount())
        return;
    TTMTask& task = m_tasks.GetTask(position);
    // Copied before the listeners run so the task can be found again afterwards.
    const std::string id = task.GetId();
    if (ITMAssignmentManager* assignments = GetFacade().GetAssignmentManager())
        assignments->RemoveAssignmentsOfTask(task);
    // TaskDeleting gets the original position while the task is still in the list.
    notify([&](ITaskEventListener& listener) { listener.TaskDeleting(task, position); });
    // The listeners may have changed the list: take out the task itself, wherever it is now, unless
    // it is gone already.
    if (m_tasks.FindTask(id) != &task)
        return;
    const int current = m_tasks.PositionOf(task);
    // Extract hands over the owning pointer and reset frees the task; TaskDeleted then gets the
    // position it had at that moment, which can differ from the one passed in.
    m_tasks.Extract(current).reset();
    notify([&](ITaskEventListener& listener) { listener.TaskDeleted(current); });
}

void TTMTaskManager::setBusy(bool busy) {
    // Only a real change pumps pending events.
    if (m_busy == busy)
        return;
    m_busy = busy;
    GetFacade().GetPrompt().ProcessPendingEvents();
}

bool TTMTaskManager::DeleteTask(int position, bool confirm) {
    // A reentrant call, for example from inside the confirmation prompt, returns false without
    // deleting.
    if (m_busy)
        return false;
    setBusy(true);
    // Clears the busy flag on every return path, including exceptions. Any exception from setBusy
    // is swallowed because it runs in a destructor.
    struct BusyReset {
        TTMTaskManager& manager;
        ~BusyReset() {
            try {
                manager.setBusy(false);
            } catch (...) {
            }
        }
    } reset{*this};

    // Checked after the flag is set so that the reset still runs on this return.
    if (position < 0 || position >= GetCount())
        return false;
    if (!confirm) {
        DeleteTaskAt(position);
        return true;
    }
    // The question runs a nested message loop, in which other commands may change the list: the
    // answer applies to the task that was named, found again by its identifier.
    const std::string id = m_tasks.GetTask(position).GetId();
    const std::string question = formatText("Are you sure you want to delete this task?\r'%s'",
                                            {escapeAmpersands(m_tasks.GetTask(position).GetName())});
    if (!GetFacade().GetPrompt().Ask(question))
        return false;
    // The task may have gone while the question was open; then nothing is deleted and false comes
    // back.
    TTMTask* task = m_tasks.FindTask(id);
    if (!task)
        return false;
    DeleteTaskAt(m_tasks.PositionOf(*task));
    return true;
}

void TTMTaskManager::DeleteSelectedTasks(const TIdList& ids) {
    // The question comes first, whatever the number of identifiers; a no deletes nothing.
    if (!GetFacade().GetPrompt().Ask("Do you want to delete all selected tasks?"))
        return;
    TTMUpdateBracket bracket(GetFacade());
    // Each task is found again, since earlier deletions shift positions.
    for (const std::string& id : ids)
        if (TTMTask* task = m_tasks.FindTask(id))
            DeleteTaskAt(m_tasks.PositionOf(*task));
}

void TTMTaskManager::DeleteTasksOfCategory(std::string_view categoryId) {
    TTMUpdateBracket bracket(GetFacade());
    // Walking backwards keeps a deletion from shifting the tasks still to be checked.
    for (int position = GetCount() - 1; position >= 0; --position) {
        // Listeners of a deletion may remove further tasks.
        if (position >= GetCount())
            continue;
        const ITMCategory* category = m_tasks.GetTask(position).GetCategory();
        if (category && category->GetId() == categoryId)
            DeleteTaskAt(position);
    }
}

void TTMTaskManager::MoveTasksToCategory(const TIdList& ids, std::string_view categoryId) {
    ITMCategoryManager* categories = GetFacade().GetCategoryManager();
    // An unknown category changes no task.
    ITMCategory* category = categories ? categories->FindCategory(categoryId) : nullptr;
    if (!category)
        return;
    TTMUpdateBracket bracket(GetFacade());
    for (const std::string& id : ids) {
        TTMTask* task = m_tasks.FindTask(id);
        if (!task)
            continue;
        task->SetCategory(category);
        NotifyTaskChanged(*task);
    }
}

bool TTMTaskManager::SwapTasks(int a, int b) {
    if (a < 0 || b < 0 || a >= GetCount() || b >= GetCount())
        return false;
    // The list's Move gets the larger position first; listeners get a and b as passed. The bracket
    // opens only after the move and covers the notice.
    m_tasks.Move(std::max(a, b), std::min(a, b));
    TTMUpdateBracket bracket(GetFacade());
    notify([&](ITaskEventListener& listener) { listener.TaskMoved(a, b); });
    return true;
}

void TTMTaskManager::CheckReminders() {
    checkReminders(*this);
}

void TTMTaskManager::NewTasksFromText(std::string_view categoryId, std::string_view text) {
    ITMCategoryManager* categories = GetFacade().GetCategoryManager();
    ITMCategory* category = categories ? categories->FindCategory(categoryId) : nullptr;
    // Without a category no line becomes a task.
    if (!category)
        return;
    TTMUpdateBracket bracket(GetFacade());
    TIdList created;
    for (std::string& line : splitLines(text)) {
        if (trim(line).empty())
            continue;
        TTMTask& task = NewTask();
        task.SetName(std::move(line));
        task.SetCategory(category);
        // Identifiers are gathered so that every task exists before any listener hears of one.
        created.push_back(task.GetId());
    }
    for (const std::string& id : created) {
        // A listener may delete tasks it was told about; the rest are still announced.
        TTMTask* task = m_tasks.FindTask(id);
        if (!task)
            continue;
        // The position is taken when each task is announced, after earlier listeners may have
        // changed the list.
        const int position = PositionOf(*task);
        notify([&](ITaskEventListener& listener) { listener.TaskAdded(*task, position); });
    }
}

void TTMTaskManager::ToggleDone(int position) {
    if (position < 0 || position >= GetCount())
        return;
    TTMUpdateBracket bracket(GetFacade());
    TTMTask& task = m_tasks.GetTask(position);
    const std::string id = task.GetId();
    // The task is found again by identifier afterwards, so a task removed during the change gets
    // no notice.
    task.SetDone(!task.GetDone());
    // Completing a recurring occurrence runs the reminder scan, whose listener may change the list.
    if (TTMTask* still = m_tasks.FindTask(id))
        NotifyTaskChanged(*still);
}

} // namespace qel
