#pragma once

// The resource assignment bar: a check list of every resource, sorted by name, that shows which
// resources the task list's focused task is assigned to (those rows in bold) and changes the
// assignments of the selected tasks when a row is toggled (Space, Enter, a click on the check box
// of the focused row) or when task rows are dropped onto a resource. Its controller,
// TTMAssignmentListController, also runs the resource commands of the bar.

#include "model/TMAssignment.h"
#include "model/TMResource.h"
#include "views/resources/TMResourceViewController.h"
#include "views/taskgrid/TMTaskViewController.h"

#include <QAbstractTableModel>
#include <QItemSelectionModel>
#include <QPointer>
#include <QTreeView>
#include <functional>
#include <string>
#include <vector>

namespace qel {

class TTMAssignmentGridModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum EColumn : int { acExists, acName, kColumnCount };

    explicit TTMAssignmentGridModel(QObject* parent = nullptr);

    void SetManagers(ITMResourceManager* resources, ITMAssignmentManager* assignments);
    // The task whose assignments the check boxes show (looked up by identifier; none: all unchecked).
    void SetCurrentTask(ITMTask* task);
    ITMTask* GetCurrentTask() const;
    void SetTaskManager(ITMTaskManager* tasks) { m_tasks = tasks; }

    ITMResource* ResourceOf(const QModelIndex& index) const;
    QModelIndex IndexOfResource(const std::string& id, int column = acName) const;
    // Whether the current task is assigned to the row's resource.
    bool Exists(int row) const;
    // Reads and sorts the rows again.
    void Refresh();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A resource row drags its resource's identifier onto task rows.
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::LinkAction; }

private:
    ITMResource* resourceAt(int row) const;

    ITMResourceManager* m_resources = nullptr;
    ITMAssignmentManager* m_assignments = nullptr;
    ITMTaskManager* m_tasks = nullptr;
    // The resources' identifiers in name order; resources are looked up by identifier, so that a
    // row never holds a freed resource.
    std::vector<std::string> m_rows;
    std::string m_currentTask;
};

// The bar's grid: no header, no grid lines. Space or Enter toggles the focused row, as does a click
// on the check box of the row that was focused already; a double click asks for the dialog; task
// rows dragged from the task grid are accepted over a resource row only.
class TTMAssignmentListView final : public QTreeView {
    Q_OBJECT
public:
    explicit TTMAssignmentListView(QWidget* parent = nullptr);

signals:
    void ToggleRequested();
    void EditRequested();
    // Task rows were dropped on the row (which is focused by then).
    void TasksDropped(const QModelIndex& index);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The row under the last press had the focus before it.
    bool m_pressOnFocusedRow = false;
};

class TTMAssignmentListController final : public TTMResourceListCtrl,
                                          public IResourceEventListener,
                                          public IAssignmentEventListener,
                                          public ITMTaskFocusListener {
    Q_OBJECT
public:
    // The numbered commands of the bar.
    static constexpr int kActionNewResource = 301;
    static constexpr int kActionEditResource = 302;
    static constexpr int kActionDeleteResource = 303;
    static constexpr int kActionSendToDoList = 304;
    static constexpr int kActionPutToDoListToFTP = 305;

    explicit TTMAssignmentListController(QObject* owner = nullptr);
    ~TTMAssignmentListController() override;

    TTMAssignmentGridModel& GetModel() { return m_model; }
    // The task list whose focused and selected tasks the bar works on (not owned); the bar follows
    // its focus.
    void SetTaskViewController(TTMTaskViewController* taskView);
    // Whether the task view is the active grid level; active without a query.
    void SetTaskTabActiveQuery(std::function<bool()> query) { m_taskTabActive = std::move(query); }
    bool IsTaskTabActive() const { return !m_taskTabActive || m_taskTabActive(); }

    void SetAssignmentGridView(QAbstractItemView* view);
    QAbstractItemView* GetAssignmentGridView() const { return m_view.data(); }
    void SetSelectionModel(QItemSelectionModel* selection);

    // Takes the task only while the task view is active (none otherwise) and shows its assignments.
    void SetCurrentTask(ITMTask* task);
    ITMTask* GetCurrentTask() const { return m_model.GetCurrentTask(); }
    ITMResource* GetFocusedResource() const;
    void SetFocusedResource(const ITMResource* resource);
    TResourceRefList GetSelectedResources() const;

    // Assigns the focused resource to the selected tasks (or the current one), or removes it from
    // them when the current task has it.
    void ToggleAssignment();
    // Assigns the resource to the selected tasks (or the current one).
    void DropTasks(ITMResource& resource);
    // A double click: a new resource without a focused row, else the focused one edited.
    void EditOrCreateResource();

    void Refresh();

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
    // ITMTaskFocusListener
    void FocusedTaskChanged(ITMTask* task) override;

    // ITMFacadeListener
    void AfterLoad(IByteStream* stream, bool isCurrentFormat) override;
    void BeginUpdate() override;
    void EndUpdate() override;

protected:
    void FacadeChanged() override;

private:
    bool deferred() const;
    // The selected tasks of the task list, or the current task alone.
    TTaskRefList targetTasks() const;
    void refreshKeeping(const std::vector<std::string>& selected, const std::string& focused);
    bool isListShown() const override { return IsTaskTabActive(); }
    ITMResource* focusedResource() const override { return GetFocusedResource(); }
    void focusResource(ITMResource& resource) override { SetFocusedResource(&resource); }
    QItemSelectionModel* selectionModel() const override { return m_selection.data(); }
    ITMResource* resourceOf(const QModelIndex& index) const override { return m_model.ResourceOf(index); }
    void registerCommands();

    TTMAssignmentGridModel m_model;
    QPointer<QAbstractItemView> m_view;
    QPointer<QItemSelectionModel> m_selection;
    QPointer<TTMTaskViewController> m_taskView;
    ITMResourceManager* m_resources = nullptr;
    ITMAssignmentManager* m_assignments = nullptr;
    std::function<bool()> m_taskTabActive;

    bool m_updating = false;
    std::vector<std::string> m_savedSelection;
    std::string m_savedFocus;
};

} // namespace qel
