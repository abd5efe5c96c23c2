/*
 * Connects a task grid model and its item view to the facade's task, category, resource and
 * assignment managers. It listens to their changes, refreshes the grid, keeps focus and selection
 * on the right tasks, and carries out the task commands registered in the constructor. While
 * BeginUpdate is active or the facade is not idle, changes are not shown at once. Instead the ids
 * of the tasks to select and focus are recorded, and EndUpdate refreshes the model and restores
 * selection and focus from them. Focus listeners hear of a focused task only when it differs from
 * the last one reported. FacadeChanged must run whenever the facade is replaced, so that the
 * listener registrations follow the current managers.
 */
#include "views/taskgrid/TMTaskViewController.h"

#include "database/TMFacade.h"
#include "filter/TMFilterManager.h"
#include "model/TMUpdateBracket.h"
#include "model/Task.h"
#include "model/TaskManager.h"
#include "views/taskgrid/TaskGridView.h"

#include <QAbstractItemView>
#include <QDesktopServices>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QTreeView>
#include <QUrl>
#include <algorithm>
#include <exception>
#include <unordered_set>

namespace qel {

namespace {

// Shorthand for selecting whole rows, combined with Select or ClearAndSelect in the selection
// calls below.
constexpr auto kRows = QItemSelectionModel::Rows;

} // namespace

// The model reads its rows from m_dataSource, which FacadeChanged later points at the current
// facade.
TTMTaskViewController::TTMTaskViewController(QObject* owner) : TTMBaseCtrl(owner), m_model(m_dataSource) {
    // The grid's filter callback: the work filter decides, once per refresh, for every task.
    m_model.SetRowFilter([this](const ITMTaskManager& tasks, std::vector<std::uint8_t>& accepted) {
        // Without a facade or a filter manager, the accepted flags are left as the model passed
        // them.
        if (TTMFacade* facade = GetFacade())
            if (TTMFilterManager* filters = facade->GetFilterManager())
                filters->EvaluateTasks(tasks, accepted);
    });
    // A click on a row's done mark is routed to ClickDone, which toggles the task and saves.
    m_model.SetDoneHandler([this](ITMTask& task) { ClickDone(task); });
    // Layout changes are reported only while a database is open, so sorting or grouping with no
    // open facade never marks the layout modified.
    const auto layoutModified = [this] {
        if (m_layoutModified && GetFacade() && GetFacade()->IsOpen())
            m_layoutModified();
    };
    connect(&m_model, &TTMTaskGridModel::SortingChanged, this, layoutModified);
    connect(&m_model, &TTMTaskGridModel::GroupingChanged, this, layoutModified);
    // Refresh itself skips the refresh during an update, so a filter change inside a bracket costs
    // nothing until EndUpdate.
    RegisterEventHandler(evFilterChanged, [this] { Refresh(); });
    registerCommands();
}

// Drops the currentChanged connection and unregisters from every manager still held, so no manager
// calls back into a destroyed controller.
TTMTaskViewController::~TTMTaskViewController() {
    QObject::disconnect(m_currentChanged);
    if (m_taskManager)
        m_taskManager->RemoveListener(*this);
    if (m_categoryManager)
        m_categoryManager->RemoveListener(*this);
    if (m_resourceManager)
        m_resourceManager->RemoveListener(*this);
    if (m_assignmentManager)
        m_assignmentManager->RemoveListener(*this);
}

void TTMTaskViewController::registerCommands() {
    using C = TTMTaskViewController;
    // Each command pairs an enabling predicate with its action; the string is the action's name.
    RegisterCommand(kActionDuplicateTask, "ActionTaskView_DuplicateTask", &C::CanDuplicateTask,
                    &C::DuplicateTask);
    RegisterCommand(kActionCopyTasks, "ActionTaskView_CopyTasks", &C::CanCopyTasks, &C::CopyTasks);
    RegisterCommand(kActionPasteTasks, "ActionTaskView_PasteTasks", &C::CanPasteTasks, &C::PasteTasks);
    RegisterCommand(kActionNewTask, "ActionNewTask", &C::CanNewTask, &C::NewTask);
    RegisterCommand(kActionEditTask, "ActionEditTask", &C::CanEditTask, &C::EditTask);
    RegisterCommand(kActionDeleteTasks, "ActionDeleteTask", &C::CanDeleteTasks, &C::DeleteTasks);
    RegisterCommand(kActionMoveTaskUp, "ActionTaskMoveUp", &C::CanMoveTaskUp, &C::MoveTaskUp);
    RegisterCommand(kActionMoveTaskDown, "ActionTaskMoveDown", &C::CanMoveTaskDown, &C::MoveTaskDown);
    // Clearing the sort order has no precondition of its own beyond what CanExecute adds.
    RegisterCommand(
        kActionClearSorting, "ActionTaskListClearSorting", [] { return true; }, [this] { ClearSorting(); });
    RegisterCommand(kActionIncreasePriority, "ActionPriorityUp", &C::CanIncreasePriority,
                    &C::IncreasePriority);
    RegisterCommand(kActionDecreasePriority, "ActionDecreasePriority", &C::CanDecreasePriority,
                    &C::DecreasePriority);
    // Only a real date is set; the zero date means nothing was picked.
    RegisterCommand(
        kActionSetDueDateForTasks, "ActionSetDueDateForTasks", [this] { return CanSetDueDateForTasks(); },
        [this] {
            if (m_pickedDueDate > 0)
                SetDueDateForTasks(m_pickedDueDate);
        });
    // E-mailing tasks needs a sender: the command stays disabled until one is set.
    RegisterCommand(
        kActionSendTasks, "ActionSendTaskToResource", [this] { return m_sendTasks && CanSendTasks(); },
        [this] { SendTasks(); });
    // The grid's expansion.
    RegisterCommand(
        kActionAlwaysExpand, "ActionAlwaysExpand",
        [this](TTMAction& a) {
            // The check mark mirrors the grid view's setting on each update; with no grid view it
            // shows unchecked.
            a.setCheckable(true);
            a.setChecked(gridView() && gridView()->GetAlwaysExpand());
        },
        [this](TTMAction& a) {
            if (gridView())
                gridView()->SetAlwaysExpand(a.isChecked());
        });
    // Expand all and collapse all are offered only when a grid view exists and its rows are not
    // always expanded.
    const auto expandable = [this] { return gridView() && !gridView()->GetAlwaysExpand(); };
    RegisterCommand(kActionExpandAll, "ActionExpandAll", expandable, [this] { gridView()->expandAll(); });
    RegisterCommand(kActionCollapseAll, "ActionCollapseAll", expandable,
                    [this] { gridView()->collapseAll(); });
}

TTMTaskGridView* TTMTaskViewController::gridView() const {
    // Null when no view is set or the view is not a TTMTaskGridView, for example a plain item view
    // given to SetTaskGridView.
    return qobject_cast<TTMTaskGridView*>(m_view.data());
}

ITMTaskManager* TTMTaskViewController::GetTaskManager() const {
    return GetFacade() ? GetFacade()->GetTaskManager() : nullptr;
}

// Unregisters from the old managers before fetching the new ones, so the replaced managers stop
// calling back; each manager may be null and is then skipped.
void TTMTaskViewController::FacadeChanged() {
    if (m_taskManager)
        m_taskManager->RemoveListener(*this);
    if (m_categoryManager)
        m_categoryManager->RemoveListener(*this);
    if (m_resourceManager)
        m_resourceManager->RemoveListener(*this);
    if (m_assignmentManager)
        m_assignmentManager->RemoveListener(*this);
    TTMFacade* facade = GetFacade();
    m_taskManager = facade ? facade->GetTaskManager() : nullptr;
    m_categoryManager = facade ? facade->GetCategoryManager() : nullptr;
    m_resourceManager = facade ? facade->GetResourceManager() : nullptr;
    m_assignmentManager = facade ? facade->GetAssignmentManager() : nullptr;
    if (m_taskManager)
        m_taskManager->AddListener(*this);
    if (m_categoryManager)
        m_categoryManager->AddListener(*this);
    if (m_resourceManager)
        m_resourceManager->AddListener(*this);
    if (m_assignmentManager)
        m_assignmentManager->AddListener(*this);
    // The data source is switched after the listeners, and the refresh then shows the new facade's
    // tasks.
    m_dataSource.SetFacade(facade);
    Refresh();
}

void TTMTaskViewController::CanExecute(bool& allowed) {
    // Adds the open-database requirement to what was already decided, so a command that was
    // already disallowed stays disallowed.
    allowed = allowed && GetFacade() && GetFacade()->IsOpen();
}

// ---- the grid ------------------------------------------------------------------------------------

void TTMTaskViewController::SetTaskGridView(QAbstractItemView* view) {
    // A null view also unbinds the selection, so GetFocusedTask and GetSelectedTasks then return
    // nothing.
    m_view = view;
    if (!view) {
        bindSelection(nullptr);
        return;
    }
    // The model is set only when it differs, because setModel gives the view a fresh selection
    // model. That new model must be the one bound below.
    if (view->model() != &m_model)
        view->setModel(&m_model);
    // Whole rows are selected, several at once, and cells are never edited in place.
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    bindSelection(view->selectionModel());
}

void TTMTaskViewController::SetSelectionModel(QItemSelectionModel* selection) {
    // Lets a selection model other than the view's own drive focus and selection.
    bindSelection(selection);
}

void TTMTaskViewController::bindSelection(QItemSelectionModel* selection) {
    // The old connection is dropped first, so only one selection model ever triggers focus
    // notices.
    QObject::disconnect(m_currentChanged);
    m_selection = selection;
    if (selection)
        m_currentChanged = connect(selection, &QItemSelectionModel::currentChanged, this, [this] {
            // While EndUpdate rebuilds the selection, m_restoringFocus silences these notices;
            // EndUpdate reports once at its end.
            if (!m_restoringFocus)
                notifyFocusChanged();
        });
    // Binding always reports, which tells listeners of a null focus when the selection is removed.
    notifyFocusChanged();
}

void TTMTaskViewController::AddFocusListener(ITMTaskFocusListener& listener) {
    // A listener added twice stays in the list once and is called once per change.
    if (std::find(m_focusListeners.begin(), m_focusListeners.end(), &listener) == m_focusListeners.end())
        m_focusListeners.push_back(&listener);
}

void TTMTaskViewController::RemoveFocusListener(ITMTaskFocusListener& listener) {
    std::erase(m_focusListeners, &listener);
}

void TTMTaskViewController::notifyFocusChanged() {
    ITMTask* task = GetFocusedTask();
    // m_focusNotified makes the very first call report even a null task; after that only real
    // changes are reported.
    if (m_focusNotified && task == m_notifiedFocus)
        return;
    m_focusNotified = true;
    m_notifiedFocus = task;
    // The list is copied so that a listener may add or remove listeners during its callback.
    const std::vector<ITMTaskFocusListener*> listeners = m_focusListeners;
    for (ITMTaskFocusListener* listener : listeners)
        listener->FocusedTaskChanged(task);
}

QModelIndex TTMTaskViewController::focusedTaskIndex() const {
    if (!m_selection)
        return {};
    const QModelIndex current = m_selection->currentIndex();
    // Only the current index of a task row counts. A current row with no task order, such as a
    // group row, gives an invalid index.
    return m_model.OrderOf(current) >= 0 ? current : QModelIndex();
}

ITMTask* TTMTaskViewController::GetFocusedTask() const {
    return m_selection ? m_model.TaskOf(m_selection->currentIndex()) : nullptr;
}

// Returns the position in the task manager, not the grid row, or -1 without a manager.
// TTMTaskManager is asked directly; any other manager is searched by id.
int TTMTaskViewController::positionOf(const ITMTask& task) const {
    const ITMTaskManager* tasks = GetTaskManager();
    if (!tasks)
        return -1;
    if (const auto* own = dynamic_cast<const TTMTaskManager*>(tasks))
        return own->PositionOf(task);
    return tasks->IndexOfTask(task.GetId());
}

int TTMTaskViewController::GetFocusedTaskIndex() const {
    const ITMTask* task = GetFocusedTask();
    return task ? positionOf(*task) : -1;
}

ITMTask* TTMTaskViewController::findTask(const std::string& id) const {
    const ITMTaskManager* tasks = GetTaskManager();
    // An empty id yields null without a lookup, so the cleared focus ids in EndUpdate find
    // nothing.
    return tasks && !id.empty() ? tasks->FindTask(id) : nullptr;
}

TTaskRefList TTMTaskViewController::GetSelectedTasks() const {
    TTaskRefList tasks;
    if (!m_selection)
        return tasks;
    std::vector<int> orders;
    // Every selected row of every range and parent is visited, and rows without a task order are
    // skipped.
    for (const QItemSelectionRange& range : m_selection->selection()) {
        const QModelIndex parent = range.parent();
        for (int row = range.top(); row <= range.bottom(); ++row) {
            const int order = m_model.OrderOf(m_model.index(row, 0, parent));
            if (order >= 0)
                orders.push_back(order);
        }
    }
    // Sorting and removing duplicates give each task once, in grid order. For example, orders 4,
    // 1, 4 yield the tasks at orders 1 and 4.
    std::sort(orders.begin(), orders.end());
    orders.erase(std::unique(orders.begin(), orders.end()), orders.end());
    for (const int order : orders)
        if (ITMTask* task = m_model.VisibleTask(order))
            tasks.push_back(task);
    return tasks;
}

// Stops at the first task row instead of building the full list.
bool TTMTaskViewController::hasSelectedRows() const {
    if (!m_selection)
        return false;
    for (const QItemSelectionRange& range : m_selection->selection()) {
        const QModelIndex parent = range.parent();
        for (int row = range.top(); row <= range.bottom(); ++row)
            if (m_model.OrderOf(m_model.index(row, 0, parent)) >= 0)
                return true;
    }
    return false;
}

// The ids come out in grid order, as GetSelectedTasks returns them.
TIdList TTMTaskViewController::selectedIds() const {
    TIdList ids;
    for (const ITMTask* task : GetSelectedTasks())
        ids.push_back(task->GetId());
    return ids;
}

int TTMTaskViewController::currentColumn() const {
    const QModelIndex current = m_selection ? m_selection->currentIndex() : QModelIndex();
    // Focus moves keep the column of the current cell; with nothing current, the name column is
    // used.
    return current.isValid() ? current.column() : int{tcName};
}

// Needs a bound selection model, and every caller checks m_selection first. In a tree view each
// ancestor is expanded, so the row is visible before it is scrolled to.
void TTMTaskViewController::setCurrent(const QModelIndex& index, int flags) {
    m_selection->setCurrentIndex(index, QItemSelectionModel::SelectionFlags(flags));
    if (auto* tree = qobject_cast<QTreeView*>(m_view.data()))
        for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
            tree->expand(parent);
    if (m_view)
        m_view->scrollTo(index);
}

// Makes the task's row current and the only selected row, in the current column. It returns false
// for a null task, when no selection is bound, or when the task has no row in the grid.
bool TTMTaskViewController::focusTask(const ITMTask* task) {
    if (!task || !m_selection)
        return false;
    const QModelIndex index = m_model.IndexOfTask(*task, currentColumn());
    if (!index.isValid())
        return false;
    setCurrent(index, QItemSelectionModel::ClearAndSelect | kRows);
    return true;
}

bool TTMTaskViewController::focusOrder(int order) {
    // Focuses the visible task at the given grid order.
    return focusTask(m_model.VisibleTask(order));
}

void TTMTaskViewController::SetFocusedTask(ITMTask* task) {
    if (!task)
        return;
    // During an update the request is kept by id and applied by EndUpdate, since the rows may
    // still change.
    if (deferred()) {
        m_requestedFocus = task->GetId();
        return;
    }
    // Already focused: the selection around it stays.
    if (GetFocusedTask() == task)
        return;
    focusTask(task);
}

// ---- refreshing ----------------------------------------------------------------------------------

bool TTMTaskViewController::deferred() const {
    // True between BeginUpdate and EndUpdate, and also whenever the facade reports that it is not
    // idle.
    return m_updating || (GetFacade() && !GetFacade()->IsIdle());
}

// Nothing is queued here; within an update, EndUpdate refreshes the model itself.
void TTMTaskViewController::Refresh() {
    if (!deferred())
        refreshNow();
}

void TTMTaskViewController::refreshNow() {
    // A refresh may put a different task under the current index, so listeners are told
    // afterwards.
    m_model.Refresh();
    notifyFocusChanged();
}

void TTMTaskViewController::AfterLoad(IByteStream*, bool) {
    Refresh();
}

// Saves selection and focus by id, because task pointers and rows may change during the update.
// All four stores are cleared first, so nothing carries over from an earlier update.
void TTMTaskViewController::BeginUpdate() {
    m_updating = true;
    m_savedSelection.clear();
    m_previousFocus.clear();
    m_requestedFocus.clear();
    m_fallbackFocus.clear();

    const TTaskRefList selected = GetSelectedTasks();
    const ITMTask* focused = GetFocusedTask();
    // The fallback: the first task row after the focused one that is neither selected nor focused,
    // else the first such row before it.
    std::unordered_set<const ITMTask*> taken(selected.begin(), selected.end());
    if (focused) {
        taken.insert(focused);
        m_previousFocus = focused->GetId();
        // Searches forward, then backward. For example, with focus on order 3, orders 3 and 4
        // selected and 6 visible tasks, order 5 becomes the fallback. If 4 and 5 were both
        // selected, the backward search picks order 2.
        const int focusedOrder = m_model.OrderOfTask(*focused);
        const auto free = [&](int order) -> const ITMTask* {
            const ITMTask* task = m_model.VisibleTask(order);
            return task && !taken.contains(task) ? task : nullptr;
        };
        const ITMTask* fallback = nullptr;
        for (int order = focusedOrder + 1; !fallback && order < m_model.VisibleTaskCount(); ++order)
            fallback = free(order);
        for (int order = focusedOrder - 1; !fallback && order >= 0; --order)
            fallback = free(order);
        if (fallback)
            m_fallbackFocus = fallback->GetId();
    }
    // The saved ids keep the grid order of GetSelectedTasks.
    for (const ITMTask* task : selected)
        m_savedSelection.push_back(task->GetId());

    // Listeners store pending edits before the model changes, and repaints stop until EndUpdate
    // turns them back on.
    const std::vector<ITMTaskFocusListener*> listeners = m_focusListeners;
    for (ITMTaskFocusListener* listener : listeners)
        listener->StorePendingEdits();
    if (m_view)
        m_view->setUpdatesEnabled(false);
}

void TTMTaskViewController::EndUpdate() {
    // m_updating is cleared before the refresh, so deferred() no longer holds for the update
    // itself. m_restoringFocus keeps the selection rebuild from sending notices.
    m_updating = false;
    m_restoringFocus = true;
    m_model.Refresh();
    if (m_view)
        m_view->setUpdatesEnabled(true);

    if (m_selection) {
        // A task counts only if it still exists and has a visible row.
        const auto shown = [this](ITMTask* task) {
            return task && m_model.OrderOfTask(*task) >= 0 ? task : nullptr;
        };
        std::vector<ITMTask*> kept;
        for (const std::string& id : m_savedSelection)
            if (ITMTask* task = shown(findTask(id)))
                kept.push_back(task);
        ITMTask* requested = shown(findTask(m_requestedFocus));
        // When no saved row survives, the requested task is focused first, then the fallback
        // chosen in BeginUpdate. If neither is shown, the selection stays as the refresh left it.
        if (kept.empty()) {
            // A new or moved task is focused alone; after a deletion the neighbour takes over.
            if (!focusTask(requested))
                focusTask(shown(findTask(m_fallbackFocus)));
        } else {
            // The rows selected before stay selected; the focus goes where it was asked to, else
            // stays on the task that had it.
            m_selection->clearSelection();
            for (ITMTask* task : kept)
                m_selection->select(m_model.IndexOfTask(*task), QItemSelectionModel::Select | kRows);
            ITMTask* focus = requested;
            if (!focus) {
                ITMTask* previous = findTask(m_previousFocus);
                // Without a requested task, the previous focus keeps focus if it is still
                // selected; otherwise the last kept task in grid order gets it.
                focus = std::find(kept.begin(), kept.end(), previous) != kept.end() ? previous : kept.back();
            }
            // Select rather than ClearAndSelect, so the rows just selected stay selected; a
            // requested task outside them is added to the selection.
            setCurrent(m_model.IndexOfTask(*focus, currentColumn()), QItemSelectionModel::Select | kRows);
        }
    }
    // The ids are cleared, so a later event outside an update cannot reuse them.
    m_savedSelection.clear();
    m_previousFocus.clear();
    m_requestedFocus.clear();
    m_fallbackFocus.clear();
    m_restoringFocus = false;
    // m_restoringFocus is already false here, so this single notice reaches the listeners.
    notifyFocusChanged();
}

// ---- model listeners -----------------------------------------------------------------------------

void TTMTaskViewController::TaskAdded(ITMTask& task, int) {
    // A new task replaces any saved selection, so EndUpdate focuses it alone through the
    // empty-selection branch.
    m_savedSelection.clear();
    if (deferred()) {
        m_requestedFocus = task.GetId();
        return;
    }
    refreshNow();
    focusTask(&task);
}

void TTMTaskViewController::TaskDeleted(int) {
    if (deferred())
        return; // the fallback found at BeginUpdate takes the focus
    // The focus stays on the same row position, clamped to the last row.
    const int row = m_selection ? m_model.OrderOf(m_selection->currentIndex()) : -1;
    refreshNow();
    // The row was read before refreshNow changed the rows. For example, with the current row at
    // order 7 and 7 visible tasks left, order 6 is focused.
    if (row >= 0 && m_model.VisibleTaskCount() > 0)
        focusOrder(std::min(row, m_model.VisibleTaskCount() - 1));
}

void TTMTaskViewController::TaskDeleting(ITMTask& task, int) {
    // Runs before the task goes away: its id leaves the saved selection and the requested focus,
    // so EndUpdate does not look for it.
    std::erase(m_savedSelection, task.GetId());
    if (m_requestedFocus == task.GetId())
        m_requestedFocus.clear();
}

void TTMTaskViewController::TaskChanged(ITMTask& task, int) {
    // The saved selection is kept here, so EndUpdate keeps the selected rows and moves the focus
    // to the changed task.
    if (deferred()) {
        m_requestedFocus = task.GetId();
        return;
    }
    refreshNow();
    // SetFocusedTask leaves the selection alone when this task already has the focus.
    SetFocusedTask(&task);
}

void TTMTaskViewController::TaskMoved(int, int to) {
    // A moved task is focused alone, so the saved selection is dropped.
    m_savedSelection.clear();
    const ITMTaskManager* tasks = GetTaskManager();
    // The moved task is read at its new position. An out-of-range index or a missing manager gives
    // null, and focusTask then does nothing.
    ITMTask* moved = tasks && to >= 0 && to < tasks->GetCount() ? &tasks->GetTask(to) : nullptr;
    if (deferred()) {
        if (moved)
            m_requestedFocus = moved->GetId();
        return;
    }
    refreshNow();
    focusTask(moved);
}

void TTMTaskViewController::TasksCleared() {
    // Clearing all tasks only refreshes the grid; focus follows from the notice in refreshNow.
    Refresh();
}

// Category events only refresh the grid, and CategoryDeleting does nothing.
void TTMTaskViewController::CategoryAdded(ITMCategory&, int) {
    Refresh();
}
void TTMTaskViewController::CategoryDeleted(int) {
    Refresh();
}
void TTMTaskViewController::CategoryDeleting(ITMCategory&, int) {}
void TTMTaskViewController::CategoryChanged(ITMCategory&, int) {
    Refresh();
}
void TTMTaskViewController::CategoryMoved(ITMCategory&, int, int) {
    Refresh();
}
void TTMTaskViewController::CategoriesSorted(ITMCategory&) {
    Refresh();
}
void TTMTaskViewController::CategoriesReparented(const TIdList&) {
    Refresh();
}
void TTMTaskViewController::CategoryOutdented(ITMCategory&) {
    Refresh();
}

// Resource events refresh the grid, and ResourceDeleting does nothing.
void TTMTaskViewController::ResourceAdded(ITMResource&, int) {
    Refresh();
}
void TTMTaskViewController::ResourceDeleted(int) {
    Refresh();
}
void TTMTaskViewController::ResourceDeleting(ITMResource&, int) {}
void TTMTaskViewController::ResourceChanged(ITMResource& resource, int) {
    // The tasks' resource texts name the resource: they are rebuilt before the grid shows them.
    if (m_assignmentManager)
        m_assignmentManager->MarkTasksOfResourceDirty(resource);
    if (m_taskManager)
        m_taskManager->RefreshResourceTexts({});
    Refresh();
}

// Assignment events refresh the grid, and AssignmentDeleting does nothing.
void TTMTaskViewController::AssignmentAdded(ITMAssignment&, int) {
    Refresh();
}
void TTMTaskViewController::AssignmentDeleted(int) {
    Refresh();
}
void TTMTaskViewController::AssignmentDeleting(ITMAssignment&, int) {}
void TTMTaskViewController::AssignmentChanged(ITMAssignment&, int) {
    Refresh();
}

// ---- commands ------------------------------------------------------------------------------------

bool TTMTaskViewController::CanNewTask() const {
    // New and edit both need an edit controller and the task tab active.
    return m_editController && IsTaskTabActive();
}

void TTMTaskViewController::NewTask() {
    if (CanNewTask())
        m_editController->NewTask();
}

bool TTMTaskViewController::CanEditTask() const {
    return CanNewTask() && GetFocusedTask();
}

void TTMTaskViewController::EditTask() {
    if (!CanNewTask())
        return;
    // With no focused task, the edit controller is asked for a new task instead.
    if (ITMTask* task = GetFocusedTask())
        m_editController->EditTask(*task);
    else
        m_editController->NewTask();
}

bool TTMTaskViewController::CanDeleteTasks() const {
    return GetTaskManager() && IsTaskTabActive() && (GetFocusedTask() || hasSelectedRows());
}

void TTMTaskViewController::DeleteTasks() {
    if (!CanDeleteTasks())
        return;
    ITMTaskManager& tasks = *GetTaskManager();
    const TTaskRefList selected = GetSelectedTasks();
    // The bracket lives until the method returns, and it covers both delete paths.
    TTMUpdateBracket bracket(*GetFacade());
    if (selected.size() > 1) {
        // Several selected tasks are deleted by id in one call.
        tasks.DeleteSelectedTasks(selectedIds());
        return;
    }
    // Otherwise the focused task is deleted, else the single selected one, by its manager
    // position.
    const ITMTask* target = GetFocusedTask();
    if (!target && !selected.empty())
        target = selected.front();
    if (target)
        tasks.DeleteTask(positionOf(*target), true);
}

bool TTMTaskViewController::CanMoveTaskUp() const {
    // Only between two task rows of one group, and only in the manual order.
    const QModelIndex focused = focusedTaskIndex();
    // row() counts within the parent, so row 0 under a group cannot move up even when an earlier
    // group's tasks lie above it.
    return GetTaskManager() && IsTaskTabActive() && !m_model.IsSorted() && focused.isValid() &&
           focused.row() > 0;
}

bool TTMTaskViewController::CanMoveTaskDown() const {
    const QModelIndex focused = focusedTaskIndex();
    // Moving down needs a further row under the same parent.
    return GetTaskManager() && IsTaskTabActive() && !m_model.IsSorted() && focused.isValid() &&
           focused.row() < m_model.rowCount(focused.parent()) - 1;
}

void TTMTaskViewController::MoveTaskUp() {
    if (CanMoveTaskUp())
        moveTask(-1);
}

void TTMTaskViewController::MoveTaskDown() {
    if (CanMoveTaskDown())
        moveTask(1);
}

// The neighbour is the row that lies step places away under the same parent. The swap uses manager
// positions, not grid rows.
void TTMTaskViewController::moveTask(int step) {
    const QModelIndex focused = focusedTaskIndex();
    ITMTask* task = m_model.TaskOf(focused);
    ITMTask* neighbour = m_model.TaskOf(m_model.index(focused.row() + step, 0, focused.parent()));
    if (!task || !neighbour)
        return;
    // The two tasks exchange their order even when hidden tasks lie between them; the focus and the
    // selection go with the moved task.
    TTMUpdateBracket bracket(*GetFacade());
    GetTaskManager()->SwapTasks(positionOf(*task), positionOf(*neighbour));
    // The bracket is still alive here, so SetFocusedTask may only record the request until the
    // update ends.
    SetFocusedTask(task);
}

void TTMTaskViewController::ClearSorting() {
    m_model.ClearSorting();
}

bool TTMTaskViewController::CanIncreasePriority() const {
    const ITMTask* task = GetFocusedTask();
    // Raising stops at tpUrgent, and lowering stops at tpLowest.
    return task && IsTaskTabActive() && task->GetPriority() != tpUrgent;
}

bool TTMTaskViewController::CanDecreasePriority() const {
    const ITMTask* task = GetFocusedTask();
    return task && IsTaskTabActive() && task->GetPriority() != tpLowest;
}

void TTMTaskViewController::IncreasePriority() {
    if (!CanIncreasePriority())
        return;
    ITMTask* task = GetFocusedTask();
    TTMUpdateBracket bracket(*GetFacade());
    task->PriorityUp();
    // The change is announced, so TaskChanged here either refreshes at once or records the task
    // for EndUpdate.
    GetTaskManager()->NotifyTaskChanged(*task);
    SetFocusedTask(task);
}

void TTMTaskViewController::DecreasePriority() {
    if (!CanDecreasePriority())
        return;
    ITMTask* task = GetFocusedTask();
    TTMUpdateBracket bracket(*GetFacade());
    task->PriorityDown();
    GetTaskManager()->NotifyTaskChanged(*task);
    SetFocusedTask(task);
}

bool TTMTaskViewController::CanSetDueDateForTasks() const {
    // Needs a writable database and at least one selected task row; the date applies to every
    // selected task.
    return GetTaskManager() && !IsReadOnly() && IsTaskTabActive() && hasSelectedRows();
}

void TTMTaskViewController::SetDueDateForTasks(TDateTime date) {
    if (CanSetDueDateForTasks())
        GetTaskManager()->SetDueDateForTasks(GetSelectedTasks(), date);
}

bool TTMTaskViewController::CanChangeStatus() const {
    return GetTaskManager() && !IsReadOnly() && IsTaskTabActive() && hasSelectedRows();
}

void TTMTaskViewController::ChangeStatus(std::uint8_t status) {
    if (!CanChangeStatus())
        return;
    const TIdList ids = selectedIds();
    TTMUpdateBracket bracket(*GetFacade());
    // The status is applied to all selected tasks at once, by id.
    GetTaskManager()->SetStatusForTasks(status, ids);
}

bool TTMTaskViewController::CanChangeCategory() const {
    // A focused task enables the command, but the category change applies to the selected ids.
    return GetTaskManager() && !IsReadOnly() && IsTaskTabActive() && GetFocusedTask();
}

void TTMTaskViewController::ChangeCategory(const std::string& categoryId) {
    if (!CanChangeCategory())
        return;
    const TIdList ids = selectedIds();
    TTMUpdateBracket bracket(*GetFacade());
    GetTaskManager()->MoveTasksToCategory(ids, categoryId);
}

bool TTMTaskViewController::CanDuplicateTask() const {
    return IsTaskTabActive() && GetFocusedTask();
}

void TTMTaskViewController::DuplicateTask() {
    if (!CanDuplicateTask())
        return;
    ITMTask* source = GetFocusedTask();
    TTMUpdateBracket bracket(*GetFacade());
    // The duplicate is made from the focused task inside the bracket.
    GetTaskManager()->DuplicateTask(*source);
    // The copy is announced (and asks for the focus); the focus stays on the original.
    SetFocusedTask(source);
}

bool TTMTaskViewController::CanCopyTasks() const {
    // m_noteEditorFocused is optional; when it is unset, only the other conditions count.
    return GetFacade() && IsTaskTabActive() && hasSelectedRows() &&
           !(m_noteEditorFocused && m_noteEditorFocused());
}

void TTMTaskViewController::CopyTasks() {
    if (!CanCopyTasks())
        return;
    TTaskRefList tasks = GetSelectedTasks();
    // A focused task outside the selection is copied too, and the list is re-sorted by grid order.
    // For example, selected orders 2 and 5 with focus on 3 copy orders 2, 3 and 5.
    if (ITMTask* focused = GetFocusedTask();
        focused && std::find(tasks.begin(), tasks.end(), focused) == tasks.end()) {
        tasks.push_back(focused);
        std::sort(tasks.begin(), tasks.end(), [this](const ITMTask* a, const ITMTask* b) {
            return m_model.OrderOfTask(*a) < m_model.OrderOfTask(*b);
        });
    }
    GetFacade()->CopyTasksToClipboard(tasks);
}

bool TTMTaskViewController::CanPasteTasks() const {
    return GetFacade() && GetFacade()->IsOpen() && IsTaskTabActive() && GetFacade()->CanPasteTasks() &&
           !(m_noteEditorFocused && m_noteEditorFocused());
}

void TTMTaskViewController::PasteTasks() {
    if (!CanPasteTasks())
        return;
    // Pasting needs a target category from m_selectedCategory; without one the user is told and
    // nothing is pasted.
    ITMCategory* category = m_selectedCategory ? m_selectedCategory() : nullptr;
    if (!category) {
        GetFacade()->GetPrompt().Tell(EMessageKind::Information, kPasteWithoutCategoryText);
        return;
    }
    TTaskRefList pasted;
    GetFacade()->PasteTasksFromClipboard(category, pasted);
    if (!m_selection || pasted.empty())
        return;
    // Exactly the pasted tasks end up selected.
    m_selection->clearSelection();
    for (const ITMTask* task : pasted) {
        const QModelIndex index = m_model.IndexOfTask(*task);
        // Pasted tasks without a row in the grid are left unselected.
        if (index.isValid())
            m_selection->select(index, QItemSelectionModel::Select | kRows);
    }
}

bool TTMTaskViewController::CanSendTasks() const {
    return IsTaskTabActive() && hasSelectedRows();
}

void TTMTaskViewController::SendTasks() {
    // m_sendTasks receives the selected tasks in grid order.
    if (CanSendTasks() && m_sendTasks)
        m_sendTasks(GetSelectedTasks());
}

// A dropped resource is assigned to the focused task only. The drop is ignored when the database
// is read-only, nothing is focused or there is no assignment manager.
void TTMTaskViewController::DropResource(ITMResource& resource) {
    ITMTask* task = GetFocusedTask();
    if (!task || !m_assignmentManager || IsReadOnly())
        return;
    TTMUpdateBracket bracket(*GetFacade());
    m_assignmentManager->Assign(*task, resource);
}

// ---- clicks --------------------------------------------------------------------------------------

void TTMTaskViewController::save() {
    // A handler set in m_save replaces the default SaveDatabase.
    if (m_save) {
        m_save();
        return;
    }
    SaveDatabase();
}

void TTMTaskViewController::ClickDone(ITMTask& task) {
    ITMTaskManager* tasks = GetTaskManager();
    // The position is looked up only when the database is writable; -1, also given for a task the
    // manager does not know, returns before anything changes.
    const int position = tasks && !IsReadOnly() ? positionOf(task) : -1;
    if (position < 0)
        return;
    // The task manager's bracket refreshes (and so re-filters) the grid when it closes.
    tasks->ToggleDone(position);
    // The toggled task's row is added to the selection if it is still shown, and the database is
    // then saved.
    if (m_selection) {
        const QModelIndex index = m_model.IndexOfTask(task);
        if (index.isValid())
            m_selection->select(index, QItemSelectionModel::Select | kRows);
    }
    save();
}

void TTMTaskViewController::ClickHyperlink(ITMTask& task) {
    const QString link = QString::fromStdString(task.GetHyperlink());
    // Links made only of blanks are ignored.
    if (link.trimmed().isEmpty())
        return;
    // A link naming an existing file becomes a local file URL; anything else is parsed as user
    // input, so a bare host name gets a web scheme.
    const QUrl url = QFileInfo::exists(link) ? QUrl::fromLocalFile(link) : QUrl::fromUserInput(link);
    // m_openUrl, when set, replaces the desktop's URL handler.
    if (m_openUrl)
        m_openUrl(url);
    else
        QDesktopServices::openUrl(url);
}

// ---- column filter drop-downs --------------------------------------------------------------------

std::vector<TColumnFilterEntry> TTMTaskViewController::GetColumnFilterValues(int column) const {
    std::vector<TColumnFilterEntry> entries;
    TTMFacade* facade = GetFacade();
    // Columns without a filter list, and out-of-range columns, get an empty list.
    if (!facade || column < 0 || column >= kTaskColumnCount || !taskGridColumn(column).HasFilterList)
        return entries;
    // The first entry, with value -1, stands for all; ColumnFilterChosen treats it as removing the
    // column's condition.
    entries.push_back({std::string(kColumnFilterAllText), -1, {}});
    const std::string_view field = taskGridColumn(column).FilterField;
    const auto* keys = dynamic_cast<const TTMFilterItemField_Array*>(
        facade->GetFilterManager()->GetWorkItem().FindField(field));
    // keys is null when the field has no condition or the condition is not an array; then nothing
    // is left out. Keys already chosen are skipped, so each value can be picked once.
    const auto taken = [keys](const std::string& key) { return keys && keys->HasKey(key); };
    if (column == tcPriority || column == tcStatus) {
        // Priority and status offer the values 0 to 5, with the number as both value and key.
        for (int value = 0; value <= 5; ++value) {
            std::string key = std::to_string(value);
            if (taken(key))
                continue;
            const auto number = static_cast<std::uint8_t>(value);
            entries.push_back(
                {column == tcPriority ? priorityName(number) : statusName(number), value, std::move(key)});
        }
    } else if (column == tcResources) {
        const ITMResourceManager& resources = *facade->GetResourceManager();
        // Resources use their index as value and their id as key.
        for (int i = 0; i < resources.GetCount(); ++i) {
            const ITMResource& resource = resources.GetResource(i);
            if (!taken(resource.GetId()))
                entries.push_back({resource.GetName(), i, resource.GetId()});
        }
    } else if (isTaskDateColumn(column)) {
        // Date columns list every relative period from rpYesterday to rpNextYear; none is left
        // out.
        for (int period = rpYesterday; period <= rpNextYear; ++period)
            entries.push_back({std::string(relativePeriodText(period)), period, std::to_string(period)});
    }
    return entries;
}

// Applies a drop-down choice to the work filter item. -1 removes the column's condition; any other
// value sets a relative date or adds a key, and a missing condition is first created from the
// filter structure.
void TTMTaskViewController::ColumnFilterChosen(int column, const TColumnFilterEntry& entry) {
    TTMFacade* facade = GetFacade();
    if (!facade || column < 0 || column >= kTaskColumnCount || !taskGridColumn(column).HasFilterList)
        return;
    TTMFilterManager& filters = *facade->GetFilterManager();
    TTMFilterItem& work = filters.GetWorkItem();
    const std::string_view field = taskGridColumn(column).FilterField;
    const bool dateColumn = isTaskDateColumn(column);
    // Date values outside -1 to rpNextYear are refused before anything changes.
    if (dateColumn && (entry.Value < -1 || entry.Value > rpNextYear))
        return;

    // The scoped update spans all changes until the method returns.
    TTMScopedUpdate<TTMFilterManager> bracket(filters);
    if (entry.Value == -1) {
        work.RemoveField(field);
    } else {
        TTMFilterItemField* condition = work.FindField(field);
        if (!condition) {
            const ITMFilterStructItem* registered = facade->GetFilterStruct()->FindByFieldName(field);
            // An unknown field leaves the filter unchanged and sends no change notice.
            if (!registered)
                return;
            condition = &work.AddField(registered->GetFieldClassName(), field);
        }
        if (auto* date = dynamic_cast<TTMFilterItemField_Date*>(condition)) {
            date->SetMode(dfmRelative);
            date->SetRelativePeriod(static_cast<TRelativePeriod>(entry.Value));
        } else if (auto* keys = dynamic_cast<TTMFilterItemField_Array*>(condition)) {
            // A resource chosen in an empty condition also hides the tasks without resources.
            if (field == kFieldAssignment && keys->IsEmpty())
                keys->SetHideEmpty(1);
            // The keys chosen before stay: every choice widens the condition.
            keys->AddKey(entry.Key, entry.Text);
        }
    }
    // Reached after both removing a condition and adding to one.
    filters.NotifyChanged();
}

} // namespace qel
