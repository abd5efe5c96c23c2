#pragma once

// The controller of the category trees: the main window's "Categories Bar" and the drop-down of the
// task editor's category field. It drives the tree control through the category tree model, runs
// the category commands (add, add below, edit, delete, move, sort, indent, outdent, expand, collapse),
// the filter toggle that sets the task filter's category condition ("FCategory"), the drops of
// categories and task rows onto a node, and the pick of a category in the drop-down.
//
// Main-window mode (no drop-down edit set): every command is available while a database is open;
// Enter, a double-click on a cell and an Alt+click run the filter toggle; task rows dragged from the
// task list move to the category under the cursor; the counts are shown with their footer sums.
// Drop-down mode (SetDropDownEdit): the tree shows names only; the commands change the tree only
// while the drop-down is open; Enter or a double-click picks the category.
//
// Each tree kind keeps its nodes' expanded state in its own flag of every category (ctkTreePane,
// ctkDropDown), read after every rebuild and written back as the user expands and collapses and
// before every save.

#include "model/TMCategory.h"
#include "model/TMInterface.h"
#include "views/categorytree/CategoryTreeModel.h"
#include "views/categorytree/CategoryTreeView.h"
#include "views/framework/TMBaseCtrl.h"
#include "views/framework/TMPopupEdit.h"
#include "views/taskgrid/TMTaskViewController.h"

#include <QPointer>
#include <functional>
#include <string>
#include <vector>

class QKeyEvent;
class QMimeData;

namespace qel {

class TCategoryLookupList;
class TTMAction;
class TTMFilterItemField_Array;

// The category dialog as the tree opens it (the category edit controller implements it).
class ITMCategoryEditor {
public:
    virtual ~ITMCategoryEditor() = default;
    // The dialog in new mode; on Ok a new last child of the parent (named, announced, saved).
    // nullptr when cancelled.
    virtual ITMCategory* NewCategory(ITMCategory& parent) = 0;
    // The dialog in edit mode; true when accepted (written, announced, saved).
    virtual bool EditCategory(ITMCategory& category) = 0;
};

// The captions of the filter command, filled with the category name (every "&" doubled).
inline constexpr std::string_view kSetFilterByCaption = "Set Filter by '%s'";
inline constexpr std::string_view kClearFilterByCaption = "Clear Filter by '%s'";
inline constexpr std::string_view kSetFilterByCategoryCaption = "Set Filter By Category";
inline constexpr std::string_view kDeleteCategoryQuestion =
    "Are you sure you want to delete this category?\r'%s'\r(WARNING!!! All tasks that are linked to this "
    "category will be removed.)";
inline constexpr std::string_view kDeleteSubCategoriesQuestion =
    "The Category has a sub categories.\rAre you sure you want to delete this category and all sub "
    "categories?\r(WARNING!!! All tasks that are linked to this categories will be removed.)";

class TTMCategoryTreeController final : public TTMBaseCtrl,
                                        public ICategoryEventListener,
                                        public ITaskEventListener,
                                        public ICategoryTreeViewHandler {
    Q_OBJECT
public:
    // The numbered commands of the controller: "Set filter by parent only", then the commands of the
    // Categories menu.
    static constexpr int kActionSetFilterByParentOnly = 101;
    static constexpr int kActionAddCategory = 102;
    static constexpr int kActionAddSubCategory = 103;
    static constexpr int kActionEditCategory = 104;
    static constexpr int kActionDeleteCategory = 105;
    static constexpr int kActionCategoryMoveUp = 106;
    static constexpr int kActionCategoryMoveDown = 107;
    static constexpr int kActionSortCategories = 108;
    static constexpr int kActionCategoryIndent = 109;
    static constexpr int kActionCategoryOutdent = 110;
    static constexpr int kActionCategoryExpandAll = 111;
    static constexpr int kActionCategoryCollapseAll = 112;
    static constexpr int kActionCategoryFilterClear = 113;
    static constexpr int kActionSetFilterByCategory = 114;

    explicit TTMCategoryTreeController(QObject* owner = nullptr);
    ~TTMCategoryTreeController() override;

    TTMCategoryTreeModel& GetModel() { return m_model; }

    // Binds the tree control (nullptr unbinds): it shows the model, its current node is the current
    // category, and it hands keys, activations and drops to this controller.
    void SetTreeView(TCategoryTreeView* view);
    TCategoryTreeView* GetTreeView() const { return m_view.data(); }
    // Names and pictures of the nodes (not owned; optional).
    void SetLookup(TCategoryLookupList* lookup);
    // The category dialog (not owned); without one Add, Add Sub and Edit are disabled.
    void SetEditController(ITMCategoryEditor* editor) { m_editor = editor; }
    ITMCategoryEditor* GetEditController() const { return m_editor; }
    // The task list whose selected rows can be dropped on the tree (main window only).
    void SetTaskViewController(TTMTaskViewController* controller);
    TTMTaskViewController* GetTaskViewController() const { return m_taskView.data(); }
    // The drop-down edit that hosts the tree: its presence puts the controller in drop-down mode.
    void SetDropDownEdit(TTMPopupEdit* edit);
    TTMPopupEdit* GetDropDownEdit() const { return m_dropDown.data(); }
    bool IsDropDownMode() const { return m_dropDownMode; }
    // Set by the host while the drop-down is shown.
    void SetDropDownOpen(bool open) { m_dropDownOpen = open; }
    bool IsDropDownOpen() const { return m_dropDownOpen; }
    // Run with the category the user picked in the drop-down (after the drop-down closed).
    void SetPickHandler(std::function<void(ITMCategory&)> handler) { m_pick = std::move(handler); }
    // Whether a database is open (every command needs one); by default the facade's IsOpen.
    void SetDatabaseOpenQuery(std::function<bool()> query) { m_databaseOpen = std::move(query); }
    // The keyboard modifiers a command runs with (Ctrl narrows the filter toggle); by default the
    // application's current ones.
    void SetModifiersQuery(std::function<Qt::KeyboardModifiers()> query) { m_modifiers = std::move(query); }

    // Always in the main window; in the drop-down only while it is open.
    bool IsEditable() const;
    bool IsDatabaseOpen() const;
    ITMCategoryManager* GetCategoryManager() const;

    // The category of the focused node, or nullptr.
    ITMCategory* GetCurrentCategory() const;
    // Focuses the category's node (expanding its ancestors); nullptr clears the focus.
    void SetCurrentCategory(const ITMCategory* category);

    // Commands: each enabled rule, then the operation.
    bool CanAddCategory() const;
    void AddCategory();
    bool CanAddSubCategory() const;
    void AddSubCategory();
    bool CanEditCategory() const;
    void EditCategory();
    bool CanDeleteCategory() const;
    void DeleteCategory();
    bool CanMoveCategoryUp() const;
    void MoveCategoryUp();
    bool CanMoveCategoryDown() const;
    void MoveCategoryDown();
    bool CanSortCategories() const;
    void SortCategories();
    bool CanIndentCategory() const;
    void IndentCategory();
    bool CanOutdentCategory() const;
    void OutdentCategory();
    bool CanExpandAll() const;
    void ExpandAll();
    bool CanCollapseAll() const;
    void CollapseAll();
    // The filter toggle including the sub-categories (main window). With ctrl the category and its
    // descendants are added to or removed from the condition; without, the condition is replaced or
    // cleared.
    bool CanSetFilterByCategory() const;
    void SetFilterByCategory(bool ctrl);
    // The toggle for the current category alone.
    bool CanSetFilterByParentOnly() const;
    void SetFilterByParentOnly(bool ctrl);
    // The same toggle for any category (the category list's click): including its descendants or not.
    void ToggleCategoryFilter(ITMCategory& category, bool including, bool ctrl);
    // "Show Task For All Categories": empties the category condition.
    bool CanClearCategoryFilter() const;
    void ClearCategoryFilter();
    // Picks the current category in the drop-down: closes it, then runs the pick handler.
    bool CanPickCategory() const;
    void PickCategory();

    // Whether the category belongs to the task filter's category condition.
    bool IsCategoryFiltered(std::string_view id) const;
    // The caption of the filter command for the current category: "Clear Filter by '%s'" when it
    // belongs to the condition, else "Set Filter by '%s'"; "Set Filter By Category" without one.
    QString FilterCommandCaption() const;

    // Moves the categories (in this order) under the target; unknown identifiers are skipped.
    void DropCategories(const TIdList& ids, ITMCategory& target);
    // Moves the task list's selected tasks (without a task list: the tasks named) to the category.
    void DropTasks(const TIdList& draggedIds, ITMCategory& target);

    // Reads the expanded state of every node from its category, and writes it back.
    void RestoreExpandedState();
    void StoreExpandedState();
    // Counts the tasks of every category now (pending refreshes included).
    void RefreshCounts();

    // ICategoryEventListener
    void CategoryAdded(ITMCategory& category, int position) override;
    void CategoryDeleted(int position) override;
    void CategoryDeleting(ITMCategory& category, int position) override;
    void CategoryChanged(ITMCategory& category, int position) override;
    void CategoryMoved(ITMCategory& parent, int from, int to) override;
    void CategoriesSorted(ITMCategory& parent) override;
    void CategoriesReparented(const TIdList& ids) override;
    void CategoryOutdented(ITMCategory& category) override;
    // ITaskEventListener: the counts follow, once per batch.
    void TaskAdded(ITMTask& task, int position) override;
    void TaskDeleted(int position) override;
    void TaskDeleting(ITMTask& task, int position) override;
    void TaskChanged(ITMTask& task, int position) override;
    void TaskMoved(int from, int to) override;
    void TasksCleared() override;
    // ITMFacadeListener
    void BeforeSave(IByteStream* stream) override;
    void AfterLoad(IByteStream* stream, bool isCurrentFormat) override;
    void EndUpdate() override;
    // ICategoryTreeViewHandler
    bool TreeKeyPressed(QKeyEvent& event) override;
    void TreeActivated(const QModelIndex& index, Qt::KeyboardModifiers modifiers) override;
    void TreeAltClicked(const QModelIndex& index, Qt::KeyboardModifiers modifiers) override;
    bool TreeCanDrop(const QMimeData& mime, const QModelIndex& target) override;
    void TreeDropped(const QMimeData& mime, const QModelIndex& target) override;

signals:
    // The current category changed (commands and captions follow).
    void currentCategoryChanged();
    // The task filter changed (the category condition may have changed).
    void filterChanged();

protected:
    void FacadeChanged() override;
    void CanExecute(bool& allowed) override;

private:
    // The numbered commands with the names the command module gives them.
    void registerCommands();
    std::int32_t treeKey() const { return m_dropDownMode ? ctkDropDown : ctkTreePane; }
    TTMFilterItemField_Array* categoryCondition(bool create) const;
    // Runs a change of the tree inside the facade's update bracket, then refocuses the category.
    void changeTree(ITMCategory& category, const std::function<void(ITMCategory&)>& change);
    void requestCountRefresh();
    void updateFooter();
    void applyViewMode();
    void nodeExpansionChanged(const QModelIndex& index, bool expanded);
    void detachManagers();
    bool runIf(bool allowed, const std::function<void()>& operation);

    TTMCategoryTreeModel m_model;
    QPointer<TCategoryTreeView> m_view;
    TCategoryLookupList* m_lookup = nullptr;
    ITMCategoryEditor* m_editor = nullptr;
    QPointer<TTMTaskViewController> m_taskView;
    QPointer<TTMPopupEdit> m_dropDown;
    bool m_dropDownMode = false;
    bool m_dropDownOpen = false;
    std::function<void(ITMCategory&)> m_pick;
    std::function<bool()> m_databaseOpen;
    std::function<Qt::KeyboardModifiers()> m_modifiers;

    ITMCategoryManager* m_categoryManager = nullptr;
    ITMTaskManager* m_taskManager = nullptr;
    bool m_refreshPending = false;
    bool m_refreshQueued = false;
    bool m_restoringExpansion = false;
    std::vector<QMetaObject::Connection> m_viewConnections;
};

} // namespace qel
