#pragma once

// The task manager: owns every task of the open database in manual order, creates, deletes,
// duplicates and reorders them, applies bulk changes and tells its listeners about each change.

#include "model/TMInterface.h"
#include "model/TMListenerList.h"
#include "model/Task.h"

#include <functional>
#include <string_view>

namespace qel {

class TTMArch;

class TTMTaskManager final : public ITMTaskManager {
public:
    explicit TTMTaskManager(ITMKernel* facade);
    // Frees every task without telling anyone.
    ~TTMTaskManager() override;

    IReminderListener* GetReminderListener() const override { return m_reminderListener; }
    void SetReminderListener(IReminderListener* listener) override { m_reminderListener = listener; }
    int GetCount() const override { return m_tasks.GetCount(); }
    TTMTask& GetTask(int position) const override { return m_tasks.GetTask(position); }
    void AddListener(ITaskEventListener& listener) override { m_listeners.Add(listener); }
    void RemoveListener(ITaskEventListener& listener) override { m_listeners.Remove(listener); }
    TTMTask& DuplicateTask(ITMTask& source) override;
    int IndexOfTask(std::string_view id) const override;
    TTMTask* FindTask(std::string_view id) const override { return m_tasks.FindTask(id); }
    void SetDueDateForTasks(const TTaskRefList& tasks, TDateTime date) override;
    void SetStatusForTasks(std::uint8_t status, const TIdList& ids) override;
    void CompleteOccurrence(ITMTask& task) override;
    void RefreshResourceTexts(const std::function<void(ITMTask&)>& callback) override;
    void Clear() override;
    void DeleteTasksOfCategory(std::string_view categoryId) override;
    bool DeleteTask(int position, bool confirm) override;
    void DeleteSelectedTasks(const TIdList& ids) override;
    void MoveTasksToCategory(const TIdList& ids, std::string_view categoryId) override;
    TTMTask& NewTask() override;
    bool SwapTasks(int a, int b) override;
    void CheckReminders() override;
    void NewTasksFromText(std::string_view categoryId, std::string_view text) override;
    void ToggleDone(int position) override;
    void NotifyTaskChanged(ITMTask& task) override;
    void NotifyTaskAdded(ITMTask& task) override;

    // Removes the task at the position (with its assignments), telling the listeners before and
    // after. A position out of range does nothing.
    void DeleteTaskAt(int position);
    // The task's position, or -1 when this manager does not hold it.
    int PositionOf(const ITMTask& task) const { return m_tasks.PositionOf(task); }
    // This manager's own task, or nullptr for a task it does not hold.
    TTMTask* OwnTask(const ITMTask& task) const;
    const TTMTaskList& GetTaskList() const { return m_tasks; }

    bool IsBusy() const { return m_busy; }

    // The task section of the database file: the count, then every task record in manual order.
    void WriteTo(TTMArch& arch) const;
    // The same section for the given tasks in the given order (the clipboard block).
    void WriteTasks(TTMArch& arch, const TTaskRefList& tasks) const;
    // Clears, then reads the section with the stored identifiers and categories. The archive's
    // version says which fields the records hold.
    void ReadFrom(TTMArch& arch);
    // Paste mode: every task read gets a fresh identifier and the given category, and is appended
    // to tasks. Nobody is told; the caller announces them. A damaged section adds no task at all.
    void ImportFrom(TTMArch& arch, std::string_view categoryId, TTaskRefList& tasks);

private:
    template <class F>
    void notify(F&& call) {
        m_listeners.Notify(call);
    }
    void setBusy(bool busy);
    // One task record, read into a new task; in paste mode the stored identifier and category are
    // skipped.
    TTMTask& readTaskRecord(TTMArch& arch, ITMCategory* pasteCategory);
    void writeTaskRecord(TTMArch& arch, const ITMTask& task) const;
    std::int32_t readTaskCount(TTMArch& arch) const;

    TTMTaskList m_tasks;
    TTMListenerList<ITaskEventListener> m_listeners;
    IReminderListener* m_reminderListener = nullptr;
    bool m_busy = false;
};

} // namespace qel
