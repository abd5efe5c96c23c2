/*
 * Shows the resources beside the task grid as a table: the check column and bold text mark the
 * resources assigned to the current task. The model keeps only resource identifiers sorted by name
 * and the current task's identifier, and looks the objects up through the managers on each call.
 * The view turns keys, clicks on the check column of the focused row, double clicks and dropped
 * task rows into signals, and the controller answers them with assign, unassign, edit or create.
 * The controller listens to the resource and assignment managers and to the task view's focus.
 * Each change calls Refresh, which is skipped between BeginUpdate and EndUpdate or while the
 * facade is busy; EndUpdate rebuilds the list and restores the saved selection and focus.
 */
#include "views/resources/AssignmentList.h"

#include "base/Text.h"
#include "database/TMFacade.h"
#include "model/TMUpdateBracket.h"
#include "views/framework/QtText.h"
#include "views/taskgrid/TaskDrag.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <algorithm>

namespace qel {

namespace {

// Combined with ClearAndSelect in SetFocusedResource so the whole row is selected, not only one
// cell.
constexpr auto kRows = QItemSelectionModel::Rows;

} // namespace

// ---- model ---------------------------------------------------------------------------------------

TTMAssignmentGridModel::TTMAssignmentGridModel(QObject* parent) : QAbstractTableModel(parent) {}

// Only stores the pointers; the rows are rebuilt by Refresh, which FacadeChanged calls next.
void TTMAssignmentGridModel::SetManagers(ITMResourceManager* resources, ITMAssignmentManager* assignments) {
    m_resources = resources;
    m_assignments = assignments;
}

// The task is kept by identifier, and a null task gives "", which means no current task. The same
// identifier changes nothing; otherwise every cell is reported changed so check and bold states
// repaint without a model reset.
void TTMAssignmentGridModel::SetCurrentTask(ITMTask* task) {
    const std::string id = task ? task->GetId() : std::string();
    if (id == m_currentTask)
        return;
    m_currentTask = id;
    if (!m_rows.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, kColumnCount - 1));
}

// Resolved through the task manager on each call instead of kept as a pointer; null without a task
// manager or without a current identifier.
ITMTask* TTMAssignmentGridModel::GetCurrentTask() const {
    return m_tasks && !m_currentTask.empty() ? m_tasks->FindTask(m_currentTask) : nullptr;
}

ITMResource* TTMAssignmentGridModel::resourceAt(int row) const {
    if (!m_resources || row < 0 || row >= static_cast<int>(m_rows.size()))
        return nullptr;
    // A negative position (the identifier is no longer in the manager) gives null, as does a row
    // outside m_rows.
    const int position = m_resources->IndexOfResource(m_rows[static_cast<std::size_t>(row)]);
    return position >= 0 ? &m_resources->GetResource(position) : nullptr;
}

ITMResource* TTMAssignmentGridModel::ResourceOf(const QModelIndex& index) const {
    // Only indexes of this model count; an index from any other model gives null.
    return index.isValid() && index.model() == this ? resourceAt(index.row()) : nullptr;
}

QModelIndex TTMAssignmentGridModel::IndexOfResource(const std::string& id, int column) const {
    const auto found = std::find(m_rows.begin(), m_rows.end(), id);
    // An empty identifier always gives an invalid index, so an empty saved focus in refreshKeeping
    // focuses nothing.
    return found == m_rows.end() || id.empty() ? QModelIndex()
                                               : index(static_cast<int>(found - m_rows.begin()), column);
}

bool TTMAssignmentGridModel::Exists(int row) const {
    const ITMTask* task = GetCurrentTask();
    const ITMResource* resource = resourceAt(row);
    // Each of task, resource and assignment manager must exist; any missing one reads as not
    // assigned.
    return task && resource && m_assignments && m_assignments->IsAssigned(task, resource);
}

void TTMAssignmentGridModel::Refresh() {
    // A full reset: views drop their selection and current index, which is why refreshKeeping
    // restores them by identifier afterwards.
    beginResetModel();
    m_rows.clear();
    std::vector<const ITMResource*> resources;
    // Without a resource manager the list ends up empty.
    const int count = m_resources ? m_resources->GetCount() : 0;
    for (int i = 0; i < count; ++i)
        resources.push_back(&m_resources->GetResource(i));
    // By name, without regard to case; equal names keep the manager's order.
    std::stable_sort(resources.begin(), resources.end(), [](const ITMResource* a, const ITMResource* b) {
        // Example: manager order "beta", "alpha", "Alpha" gives rows "alpha", "Alpha", "beta", the
        // two equal names staying in manager order.
        return asciiCompareText(a->GetName(), b->GetName()) < 0;
    });
    for (const ITMResource* resource : resources)
        m_rows.push_back(resource->GetId());
    endResetModel();
}

int TTMAssignmentGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int TTMAssignmentGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant TTMAssignmentGridModel::data(const QModelIndex& index, int role) const {
    const ITMResource* resource = ResourceOf(index);
    if (!resource)
        return {};
    switch (role) {
    case Qt::CheckStateRole:
        // The check mark appears only in the acExists column.
        if (index.column() == acExists)
            return Exists(index.row()) ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        // Name and tooltip appear only in the acName column.
        if (index.column() == acName)
            return toQString(resource->GetName());
        return {};
    case Qt::FontRole:
        // Bold applies to every column of an assigned row, unlike the check mark.
        if (Exists(index.row())) {
            QFont font = QApplication::font();
            font.setBold(true);
            return font;
        }
        return {};
    default:
        return {};
    }
}

Qt::ItemFlags TTMAssignmentGridModel::flags(const QModelIndex& index) const {
    // The empty area below the rows accepts drops but nothing else.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    // The check box is toggled by the controller (which changes the assignments), not by the view.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren | Qt::ItemIsDropEnabled |
           Qt::ItemIsDragEnabled;
}

QStringList TTMAssignmentGridModel::mimeTypes() const {
    return {kResourceMimeType};
}

QMimeData* TTMAssignmentGridModel::mimeData(const QModelIndexList& indexes) const {
    // Only the first index's resource is dragged, even when several rows are selected; without one
    // no data is made.
    const ITMResource* resource = indexes.isEmpty() ? nullptr : ResourceOf(indexes.first());
    if (!resource)
        return nullptr;
    auto* mime = new QMimeData;
    // The resource's identifier goes out as raw bytes under the resource MIME type.
    mime->setData(kResourceMimeType, QByteArray::fromStdString(resource->GetId()));
    return mime;
}

// ---- view ----------------------------------------------------------------------------------------

TTMAssignmentListView::TTMAssignmentListView(QWidget* parent) : QTreeView(parent) {
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    // Several rows can be selected at once; whole rows, as GetSelectedResources reads them.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    // Task rows drop onto a resource; a resource drags onto task rows of the task grid.
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    // LinkAction is offered by default; a drop received here is turned into a copy in dropEvent.
    setDefaultDropAction(Qt::LinkAction);
    header()->setStretchLastSection(true);
    header()->setMinimumSectionSize(16);
}

void TTMAssignmentListView::keyPressEvent(QKeyEvent* event) {
    // The keypad modifier still counts as plain, so keypad Enter toggles like Return.
    const bool plain = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    if (plain &&
        (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // The key is accepted and the base class never sees it, so Space does not also change the
        // selection.
        event->accept();
        emit ToggleRequested();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void TTMAssignmentListView::mousePressEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    // Recorded before the base class moves focus: the first click on a row only focuses it, and
    // only a click on an already focused row may toggle.
    m_pressOnFocusedRow = index.isValid() && currentIndex().isValid() && index.row() == currentIndex().row();
    QTreeView::mousePressEvent(event);
}

void TTMAssignmentListView::mouseReleaseEvent(QMouseEvent* event) {
    QTreeView::mouseReleaseEvent(event);
    // Only an unmodified left click toggles; modified clicks stay pure selection changes.
    if (event->button() != Qt::LeftButton || event->modifiers() != Qt::NoModifier || !m_pressOnFocusedRow)
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && index.column() == TTMAssignmentGridModel::acExists &&
        index.row() == currentIndex().row()) {
        // After the toggle the row stays focused and selected.
        setCurrentIndex(index);
        emit ToggleRequested();
    }
}

void TTMAssignmentListView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QTreeView::mouseDoubleClickEvent(event);
        return;
    }
    // A left double click never reaches the base class; any other button does.
    event->accept();
    emit EditRequested();
}

void TTMAssignmentListView::dragEnterEvent(QDragEnterEvent* event) {
    // Only task rows are taken; a resource dragged from this list has another format and is
    // refused here.
    if (!event->mimeData() || !event->mimeData()->hasFormat(kTaskRowsMimeType)) {
        event->ignore();
        return;
    }
    // The bar takes the keyboard focus as the drag enters.
    setFocus(Qt::OtherFocusReason);
    event->acceptProposedAction();
}

void TTMAssignmentListView::dragMoveEvent(QDragMoveEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    // Over the empty area below the rows the drop is refused, as there is no resource to assign.
    if (index.isValid() && event->mimeData() && event->mimeData()->hasFormat(kTaskRowsMimeType))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TTMAssignmentListView::dropEvent(QDropEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid() || !event->mimeData() || !event->mimeData()->hasFormat(kTaskRowsMimeType)) {
        event->ignore();
        return;
    }
    // The tasks stay where they are: the drop only assigns.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // The row dropped on becomes the focused one, in its name column.
    setCurrentIndex(index.siblingAtColumn(TTMAssignmentGridModel::acName));
    emit TasksDropped(index);
}

// ---- controller ----------------------------------------------------------------------------------

TTMAssignmentListController::TTMAssignmentListController(QObject* owner) : TTMResourceListCtrl(owner) {
    // Registered at construction, so the commands exist before any facade or view is set.
    registerCommands();
}

// Detaches from each source it may have been registered with; the casts pick the listener base for
// each manager.
TTMAssignmentListController::~TTMAssignmentListController() {
    if (m_taskView)
        m_taskView->RemoveFocusListener(*this);
    if (m_resources)
        m_resources->RemoveListener(static_cast<IResourceEventListener&>(*this));
    if (m_assignments)
        m_assignments->RemoveListener(static_cast<IAssignmentEventListener&>(*this));
}

void TTMAssignmentListController::registerCommands() {
    using C = TTMAssignmentListController;
    // Each command gets an identifier, an action name, an enabling test and a handler.
    RegisterCommand(kActionNewResource, "ActionRANewResource", &C::CanNewResource, &C::NewResource);
    RegisterCommand(kActionEditResource, "ActionRAEditResource", &C::CanEditResource, &C::EditResource);
    RegisterCommand(kActionDeleteResource, "ActionRADeleteResource", &C::CanDeleteResource,
                    &C::DeleteResource);
    RegisterCommand(kActionSendToDoList, "ActionRASendToDoListByEMail", &C::CanSendToDoLists,
                    &C::SendToDoLists);
    RegisterCommand(kActionPutToDoListToFTP, "ActionRAPutToDoListToFTP", &C::CanPublishToDoLists,
                    &C::PublishToDoLists);
}

void TTMAssignmentListController::FacadeChanged() {
    // The listeners leave the old managers before the pointers are replaced, else the old managers
    // would keep calling in.
    if (m_resources)
        m_resources->RemoveListener(static_cast<IResourceEventListener&>(*this));
    if (m_assignments)
        m_assignments->RemoveListener(static_cast<IAssignmentEventListener&>(*this));
    TTMFacade* facade = GetFacade();
    m_resources = facade ? facade->GetResourceManager() : nullptr;
    m_assignments = facade ? facade->GetAssignmentManager() : nullptr;
    if (m_resources)
        m_resources->AddListener(static_cast<IResourceEventListener&>(*this));
    if (m_assignments)
        m_assignments->AddListener(static_cast<IAssignmentEventListener&>(*this));
    m_model.SetManagers(m_resources, m_assignments);
    // The task manager lets the model resolve its current task identifier.
    m_model.SetTaskManager(facade ? facade->GetTaskManager() : nullptr);
    Refresh();
}

void TTMAssignmentListController::SetTaskViewController(TTMTaskViewController* taskView) {
    if (m_taskView)
        m_taskView->RemoveFocusListener(*this);
    m_taskView = taskView;
    if (taskView) {
        // The current task is taken from the new view's focus at once, not only at its next focus
        // change.
        taskView->AddFocusListener(*this);
        SetCurrentTask(taskView->GetFocusedTask());
    }
}

void TTMAssignmentListController::SetAssignmentGridView(QAbstractItemView* view) {
    m_view = view;
    if (!view) {
        SetSelectionModel(nullptr);
        return;
    }
    // The selection model is read after setModel, because setting a model gives the view a new
    // selection model.
    if (view->model() != &m_model)
        view->setModel(&m_model);
    SetSelectionModel(view->selectionModel());
    // Only this view type has the signals; another view gets the model and selection only.
    if (auto* bar = qobject_cast<TTMAssignmentListView*>(view)) {
        // The check column shrinks to its content; the name column takes the rest as the last,
        // stretched section.
        bar->header()->setSectionResizeMode(TTMAssignmentGridModel::acExists, QHeaderView::ResizeToContents);
        connect(bar, &TTMAssignmentListView::ToggleRequested, this, [this] {
            if (CommandsAllowed())
                ToggleAssignment();
        });
        connect(bar, &TTMAssignmentListView::EditRequested, this, [this] {
            if (CommandsAllowed())
                EditOrCreateResource();
        });
        connect(bar, &TTMAssignmentListView::TasksDropped, this, [this](const QModelIndex& index) {
            // The resource comes from the drop position, not from the focused row.
            if (ITMResource* resource = m_model.ResourceOf(index); resource && CommandsAllowed())
                DropTasks(*resource);
        });
    }
}

void TTMAssignmentListController::SetSelectionModel(QItemSelectionModel* selection) {
    m_selection = selection;
}

void TTMAssignmentListController::SetCurrentTask(ITMTask* task) {
    // Outside the task tab the model gets no task, so no row shows as assigned.
    m_model.SetCurrentTask(IsTaskTabActive() ? task : nullptr);
}

void TTMAssignmentListController::FocusedTaskChanged(ITMTask* task) {
    SetCurrentTask(task);
}

ITMResource* TTMAssignmentListController::GetFocusedResource() const {
    return m_selection ? m_model.ResourceOf(m_selection->currentIndex()) : nullptr;
}

void TTMAssignmentListController::SetFocusedResource(const ITMResource* resource) {
    // A null resource, no selection model or an unknown identifier leaves focus as it is.
    if (!resource || !m_selection)
        return;
    const QModelIndex index = m_model.IndexOfResource(resource->GetId());
    if (!index.isValid())
        return;
    m_selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | kRows);
    if (m_view)
        m_view->scrollTo(index);
}

TResourceRefList TTMAssignmentListController::GetSelectedResources() const {
    return selectedResources();
}

TTaskRefList TTMAssignmentListController::targetTasks() const {
    // Selected rows of the task grid win; only when none are selected does the current task alone
    // count. Outside the task tab that current task is null, so the list can be empty.
    TTaskRefList tasks = m_taskView ? m_taskView->GetSelectedTasks() : TTaskRefList();
    if (tasks.empty())
        if (ITMTask* current = GetCurrentTask())
            tasks.push_back(current);
    return tasks;
}

// ---- assignments ---------------------------------------------------------------------------------

void TTMAssignmentListController::ToggleAssignment() {
    ITMResource* resource = GetFocusedResource();
    const TTaskRefList tasks = targetTasks();
    if (!resource || tasks.empty() || !m_assignments || IsReadOnly())
        return;
    // The current task decides: it has the resource, so the resource is taken from every task;
    // otherwise (also without a current task) every task gets it.
    const bool remove = m_assignments->IsAssigned(GetCurrentTask(), resource);
    // Example: the current task has R and tasks A and B are selected: both go through Unassign;
    // had the current task lacked R, both would go through Assign.
    TTMUpdateBracket bracket(*GetFacade());
    for (ITMTask* task : tasks) {
        if (remove)
            m_assignments->Unassign(*task, *resource);
        else
            m_assignments->Assign(*task, *resource);
    }
}

void TTMAssignmentListController::DropTasks(ITMResource& resource) {
    // Unlike the toggle, a drop only assigns.
    const TTaskRefList tasks = targetTasks();
    if (tasks.empty() || !m_assignments || IsReadOnly())
        return;
    TTMUpdateBracket bracket(*GetFacade());
    for (ITMTask* task : tasks)
        m_assignments->Assign(*task, resource);
}

void TTMAssignmentListController::EditOrCreateResource() {
    // Edits the focused resource, or creates one when no row is focused.
    if (GetFocusedResource())
        EditResource();
    else
        NewResource();
}

// ---- refreshing ----------------------------------------------------------------------------------

bool TTMAssignmentListController::deferred() const {
    // Refresh does nothing while an update runs or the facade is busy; EndUpdate rebuilds the list
    // for the update case.
    return m_updating || (GetFacade() && !GetFacade()->IsIdle());
}

void TTMAssignmentListController::Refresh() {
    if (deferred())
        return;
    const ITMResource* focused = GetFocusedResource();
    // Selection and focus are carried over by identifier, since the model reset drops them.
    refreshKeeping(selectedIds(), focused ? focused->GetId() : std::string());
}

void TTMAssignmentListController::refreshKeeping(const std::vector<std::string>& selected,
                                                 const std::string& focused) {
    // The focused column is kept so focus stays in the same column; without a focus it goes to the
    // name column.
    const int focusedColumn = m_selection && m_selection->currentIndex().isValid()
                                  ? m_selection->currentIndex().column()
                                  : int{TTMAssignmentGridModel::acName};
    m_model.Refresh();
    if (!m_selection)
        return;
    QItemSelection selection;
    for (const std::string& id : selected) {
        // Identifiers no longer listed are dropped; each kept row is selected across all columns.
        const QModelIndex index = m_model.IndexOfResource(id, 0);
        if (index.isValid())
            selection.select(index, index.siblingAtColumn(TTMAssignmentGridModel::kColumnCount - 1));
    }
    const QModelIndex focus = m_model.IndexOfResource(focused, focusedColumn);
    if (focus.isValid())
        m_selection->setCurrentIndex(focus, QItemSelectionModel::NoUpdate);
    m_selection->select(selection, QItemSelectionModel::ClearAndSelect);
}

void TTMAssignmentListController::AfterLoad(IByteStream*, bool) {
    Refresh();
}

void TTMAssignmentListController::BeginUpdate() {
    // Nested calls change nothing, and there is no count: one EndUpdate ends the update however
    // many BeginUpdate calls came before.
    if (m_updating)
        return;
    m_savedSelection = selectedIds();
    const ITMResource* focused = GetFocusedResource();
    m_savedFocus = focused ? focused->GetId() : std::string();
    m_updating = true;
    // Painting stays off until EndUpdate, so the view is not redrawn between changes.
    if (m_view)
        m_view->setUpdatesEnabled(false);
}

void TTMAssignmentListController::EndUpdate() {
    m_updating = false;
    // refreshKeeping is called directly, so the list is rebuilt even when the facade is not yet
    // idle, using the selection saved when the update began.
    refreshKeeping(m_savedSelection, m_savedFocus);
    if (m_view)
        m_view->setUpdatesEnabled(true);
    m_savedSelection.clear();
    m_savedFocus.clear();
}

void TTMAssignmentListController::ResourceAdded(ITMResource&, int) {
    Refresh();
}

void TTMAssignmentListController::ResourceDeleted(int) {
    Refresh();
}

// Nothing happens before a deletion; the list is rebuilt when ResourceDeleted arrives.
void TTMAssignmentListController::ResourceDeleting(ITMResource&, int) {}

void TTMAssignmentListController::ResourceChanged(ITMResource&, int) {
    Refresh();
}

void TTMAssignmentListController::AssignmentAdded(ITMAssignment&, int) {
    // Any assignment change rebuilds the whole list, which also redraws check and bold states.
    Refresh();
}

void TTMAssignmentListController::AssignmentDeleted(int) {
    Refresh();
}

// As with resources, the rebuild waits for AssignmentDeleted.
void TTMAssignmentListController::AssignmentDeleting(ITMAssignment&, int) {}

void TTMAssignmentListController::AssignmentChanged(ITMAssignment&, int) {
    Refresh();
}

} // namespace qel
