#pragma once

// The task list's controller: it connects the task grid to the model. It hears the task, category,
// resource and assignment managers and the facade's update brackets and refreshes the grid once
// per batch, keeping the focused and selected tasks; it runs the task list's commands (delete,
// move, priority, duplicate, copy and paste, due date), the "Done" click and the per-column filter
// drop-downs, which write into the work filter like the filter bar does.
//
// The grid is any item view over the controller's model (TTMTaskGridModel); focus and selection are
// those of the view's selection model. Without a view a bare selection model will do.

#include "arrangement/TaskDataSource.h"
#include "base/DateTime.h"
#include "model/TMAssignment.h"
#include "model/TMCategory.h"
#include "model/TMInterface.h"
#include "model/TMResource.h"
#include "views/framework/TMBaseCtrl.h"
#include "views/taskgrid/TaskGridModel.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QMetaObject>
#include <QPointer>
#include <functional>
#include <string>
#include <vector>

class QUrl;

namespace qel {

// Told about every change of the task list's focused task (the note panel is one).
class ITMTaskFocusListener {
public:
    virtual ~ITMTaskFocusListener() = default;
    // The newly focused task; nullptr when no task row has the focus.
    virtual void FocusedTaskChanged(ITMTask* task) = 0;
    // A batch of model changes begins: pending edits of the focused task are to be stored first.
    virtual void StorePendingEdits() {}
};

// The task editor, as the task list opens it.
class ITMTaskEditController {
public:
    virtual ~ITMTaskEditController() = default;
    virtual void NewTask() = 0;
    virtual void EditTask(ITMTask& task) = 0;
};

// One entry of a column's filter drop-down: the text shown, the value (-1 for "(All)") and the key
// the filter condition stores (the value's decimal text, or a resource identifier).
struct TColumnFilterEntry {
    std::string Text;
    int Value = -1;
    std::string Key;
    friend bool operator==(const TColumnFilterEntry&, const TColumnFilterEntry&) = default;
};

inline constexpr std::string_view kColumnFilterAllText = "(All)";
inline constexpr std::string_view kPasteWithoutCategoryText =
    "In the beginning you necessary to choose category for insertion.";

class TTMTaskGridView;

class TTMTaskViewController final : public TTMBaseCtrl,
                                    public ITaskEventListener,
                                    public ICategoryEventListener,
                                    public IResourceEventListener,
                                    public IAssignmentEventListener,
                                    public ITMTaskSelection {
public:
    // The numbered commands of the task list.
    static constexpr int kActionDuplicateTask = 101;
    static constexpr int kActionCopyTasks = 102;
    static constexpr int kActionPasteTasks = 103;
    static constexpr int kActionNewTask = 104;
    static constexpr int kActionEditTask = 105;
    static constexpr int kActionDeleteTasks = 106;
    static constexpr int kActionMoveTaskUp = 107;
    static constexpr int kActionMoveTaskDown = 108;
    static constexpr int kActionClearSorting = 109;
    static constexpr int kActionIncreasePriority = 110;
    static constexpr int kActionDecreasePriority = 111;
    static constexpr int kActionSetDueDateForTasks = 112;
    static constexpr int kActionSendTasks = 113;
    static constexpr int kActionAlwaysExpand = 114;
    static constexpr int kActionExpandAll = 115;
    static constexpr int kActionCollapseAll = 116;

    explicit TTMTaskViewController(QObject* owner = nullptr);
    ~TTMTaskViewController() override;

    ITMTaskManager* GetTaskManager() const;
    TTMTaskDataSource& GetTaskDataSource() { return m_dataSource; }
    TTMTaskGridModel& GetTaskGridModel() { return m_model; }

    // Binds the grid: the view shows the model, and its selection model carries focus and
    // selection. nullptr unbinds.
    void SetTaskGridView(QAbstractItemView* view);
    QAbstractItemView* GetTaskGridView() const { return m_view.data(); }
    // Focus and selection without a view: a selection model over GetTaskGridModel().
    void SetSelectionModel(QItemSelectionModel* selection);
    QItemSelectionModel* GetSelectionModel() const { return m_selection.data(); }

    // Whether the grid shows the task view (and not the resource view); active without a query.
    void SetTaskTabActiveQuery(std::function<bool()> query) { m_taskTabActive = std::move(query); }
    bool IsTaskTabActive() const { return !m_taskTabActive || m_taskTabActive(); }
    void SetEditController(ITMTaskEditController* editor) { m_editController = editor; }
    ITMTaskEditController* GetEditController() const { return m_editController; }
    // The category chosen in the category tree, where pasted tasks go.
    void SetSelectedCategoryQuery(std::function<ITMCategory*()> query) {
        m_selectedCategory = std::move(query);
    }
    // Whether the note editor has the keyboard focus; copy and paste then belong to it.
    void SetNoteEditorFocusQuery(std::function<bool()> query) { m_noteEditorFocused = std::move(query); }
    // E-mails the tasks to their resources.
    void SetSendTasksHandler(std::function<void(const TTaskRefList&)> handler) {
        m_sendTasks = std::move(handler);
    }
    // Writes the database after a "Done" click. By default the facade's Save, a failure shown as an
    // error message.
    void SetSaveHandler(std::function<void()> handler) { m_save = std::move(handler); }
    // Opens a hyperlink (a file or an address); by default the desktop's handler.
    void SetOpenUrlHandler(std::function<void(const QUrl&)> handler) { m_openUrl = std::move(handler); }
    // Told when the user changes grouping or sorting while a database is open (the column layout is
    // then modified).
    void SetLayoutModifiedHandler(std::function<void()> handler) { m_layoutModified = std::move(handler); }

    // The focused task; nullptr when no task row is focused. While the facade is idle, setting it
    // focuses the task's row at once; inside an update bracket it becomes the requested focus.
    ITMTask* GetFocusedTask() const override;
    void SetFocusedTask(ITMTask* task);
    // The focused task's position in the task manager, or -1.
    int GetFocusedTaskIndex() const;
    // The selected task rows in display order.
    TTaskRefList GetSelectedTasks() const override;

    // Focus listeners are told in registration order; a second registration is ignored.
    void AddFocusListener(ITMTaskFocusListener& listener);
    void RemoveFocusListener(ITMTaskFocusListener& listener);

    // Commands: each enabled rule, then the operation.
    bool CanNewTask() const;
    void NewTask();
    bool CanEditTask() const;
    void EditTask();
    bool CanDeleteTasks() const;
    void DeleteTasks();
    bool CanMoveTaskUp() const;
    void MoveTaskUp();
    bool CanMoveTaskDown() const;
    void MoveTaskDown();
    void ClearSorting();
    bool CanIncreasePriority() const;
    void IncreasePriority();
    bool CanDecreasePriority() const;
    void DecreasePriority();
    bool CanSetDueDateForTasks() const;
    void SetDueDateForTasks(TDateTime date);
    // The day picked for "Set Due Date for selected tasks", which the command then sets; 0 for none.
    void SetPickedDueDate(TDateTime date) { m_pickedDueDate = date; }
    // "Change Status": every selected task gets the status.
    bool CanChangeStatus() const;
    void ChangeStatus(std::uint8_t status);
    // "Change Category": every selected task moves into the category.
    bool CanChangeCategory() const;
    void ChangeCategory(const std::string& categoryId);
    bool CanDuplicateTask() const;
    void DuplicateTask();
    bool CanCopyTasks() const;
    void CopyTasks();
    bool CanPasteTasks() const;
    void PasteTasks();
    bool CanSendTasks() const;
    void SendTasks();
    // A resource dropped from the assignment view onto the grid: assigned to the focused task.
    void DropResource(ITMResource& resource);

    // A click on the task's "Done" check box: toggles the task's completion, selects its row,
    // saves the database and re-filters.
    void ClickDone(ITMTask& task);
    // A click on the task's "Hyperlink" cell: an existing file opens with its program, any other
    // text as an address.
    void ClickHyperlink(ITMTask& task);

    // The column's filter drop-down: "(All)", then the choices not yet taken.
    std::vector<TColumnFilterEntry> GetColumnFilterValues(int column) const;
    // Writes the choice into the work filter's condition for the column and announces the change.
    void ColumnFilterChosen(int column, const TColumnFilterEntry& entry);

    // Re-reads and re-filters the grid; deferred while the facade's update bracket is open.
    void Refresh();

    // ITaskEventListener
    void TaskAdded(ITMTask& task, int position) override;
    void TaskDeleted(int position) override;
    void TaskDeleting(ITMTask& task, int position) override;
    void TaskChanged(ITMTask& task, int position) override;
    void TaskMoved(int from, int to) override;
    void TasksCleared() override;
    // ICategoryEventListener
    void CategoryAdded(ITMCategory& category, int position) override;
    void CategoryDeleted(int position) override;
    void CategoryDeleting(ITMCategory& category, int position) override;
    void CategoryChanged(ITMCategory& category, int position) override;
    void CategoryMoved(ITMCategory& parent, int from, int to) override;
    void CategoriesSorted(ITMCategory& parent) override;
    void CategoriesReparented(const TIdList& ids) override;
    void CategoryOutdented(ITMCategory& category) override;
    // IResourceEventListener
    void ResourceAdded(ITMResource& resource, int position) override;
    void ResourceDeleted(int position) override;
    void ResourceDeleting(ITMResource& resource, int position) override;
    void ResourceChanged(ITMResource& resource, int position) override;
    // IAssignmentEventListener
    void AssignmentAdded(ITMAssignment& assignment, int position) override;
    void AssignmentDeleted(int position) override;
    void AssignmentDeleting(ITMAssignment& assignment, int position) override;
    void AssignmentChanged(ITMAssignment& assignment, int position) override;

    // ITMFacadeListener
    void AfterLoad(IByteStream* stream, bool isCurrentFormat) override;
    void BeginUpdate() override;
    void EndUpdate() override;

protected:
    void FacadeChanged() override;
    // The commands need an open database.
    void CanExecute(bool& allowed) override;

private:
    // Inside the facade's update bracket nothing is refreshed until it closes.
    bool deferred() const;
    void refreshNow();
    // Focuses the task's row, alone in the selection; false when the task is not shown.
    bool focusTask(const ITMTask* task);
    bool focusOrder(int order);
    // Makes the index current (with the selection flags) and scrolls it into view.
    void setCurrent(const QModelIndex& index, int flags);
    int currentColumn() const;
    void notifyFocusChanged();
    ITMTask* findTask(const std::string& id) const;
    int positionOf(const ITMTask& task) const;
    // The focused task row's index, or an invalid index.
    QModelIndex focusedTaskIndex() const;
    bool hasSelectedRows() const;
    // The grid view when it is the task grid's own, or nullptr.
    TTMTaskGridView* gridView() const;
    // The identifiers of the selected tasks in display order.
    TIdList selectedIds() const;
    void moveTask(int step);
    void save();
    void bindSelection(QItemSelectionModel* selection);
    void registerCommands();

    TTMTaskDataSource m_dataSource;
    TTMTaskGridModel m_model;
    QPointer<QAbstractItemView> m_view;
    QPointer<QItemSelectionModel> m_selection;
    QMetaObject::Connection m_currentChanged;

    // The managers this controller listens to (those of the facade at the last FacadeChanged).
    ITMTaskManager* m_taskManager = nullptr;
    ITMCategoryManager* m_categoryManager = nullptr;
    ITMResourceManager* m_resourceManager = nullptr;
    ITMAssignmentManager* m_assignmentManager = nullptr;

    std::function<bool()> m_taskTabActive;
    ITMTaskEditController* m_editController = nullptr;
    std::function<ITMCategory*()> m_selectedCategory;
    std::function<bool()> m_noteEditorFocused;
    std::function<void(const TTaskRefList&)> m_sendTasks;
    TDateTime m_pickedDueDate = 0;
    std::function<void()> m_save;
    std::function<void(const QUrl&)> m_openUrl;
    std::function<void()> m_layoutModified;

    std::vector<ITMTaskFocusListener*> m_focusListeners;
    // The task the focus listeners heard last (compared only), and whether they heard anything.
    const ITMTask* m_notifiedFocus = nullptr;
    bool m_focusNotified = false;
    // Set while the focus is being restored, so that the listeners hear only where it ends.
    bool m_restoringFocus = false;

    // Between the facade's BeginUpdate and EndUpdate: the selection to restore, the requested focus
    // and the fallback, by identifier (tasks may be freed meanwhile).
    bool m_updating = false;
    std::vector<std::string> m_savedSelection;
    std::string m_previousFocus;
    std::string m_requestedFocus;
    std::string m_fallbackFocus;
};

} // namespace qel
