/*
 * Connects the category tree model and its view to the category, task and filter managers.
 * FacadeChanged moves the listeners to the current facade's managers, and SetTreeView gives the
 * model and this controller to a view. Commands act on the current category inside an update
 * bracket, then find it again by its identifier to focus it. Manager events only mark the counts
 * stale; the refresh runs at the end of the update bracket or on a zero-delay timer. Each category
 * stores expansion flags under the tree key, and SetDropDownEdit switches between the main-window
 * layout and the drop-down layout.
 */
#include "views/categorytree/TMCategoryTreeController.h"

#include "base/Text.h"
#include "database/TMFacade.h"
#include "filter/TMFilterManager.h"
#include "model/TMPrompt.h"
#include "model/TMUpdateBracket.h"
#include "views/framework/CategoryImages.h"
#include "views/framework/QtText.h"
#include "views/framework/TMAction.h"
#include "views/framework/TMPopupEdit.h"
#include "views/taskgrid/TMTaskViewController.h"
#include "views/taskgrid/TaskDrag.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QTimer>
#include <algorithm>

namespace qel {

namespace {

// Splits the payload on newlines and drops empty pieces. For example, "a\nb\n" gives {"a", "b"},
// and the empty piece after the last newline is skipped. Duplicates are kept here; DropCategories
// removes them.
TIdList decodeCategoryIds(const QMimeData& mime) {
    TIdList ids;
    const QByteArray data = mime.data(QString::fromLatin1(kCategoryIdsMimeType));
    for (const QByteArray& line : data.split('\n'))
        if (!line.isEmpty())
            ids.push_back(line.toStdString());
    return ids;
}

} // namespace

TTMCategoryTreeController::TTMCategoryTreeController(QObject* owner) : TTMBaseCtrl(owner) {
    // A node is highlighted only outside the drop-down and only while the filter's category
    // condition holds its identifier.
    m_model.SetHighlightQuery(
        [this](std::string_view id) { return !m_dropDownMode && IsCategoryFiltered(id); });
    registerCommands();
    // The modifiers are read through a function object at the moment a command runs, so menu and
    // toolbar commands see Ctrl even though no key event reaches them.
    m_modifiers = [] { return QGuiApplication::queryKeyboardModifiers(); };
    // The highlight is recomputed before filterChanged is emitted, so listeners see the tree
    // already updated.
    RegisterEventHandler(evFilterChanged, [this] {
        m_model.RefreshHighlight();
        emit filterChanged();
    });
    connect(&m_model, &TTMCategoryTreeModel::countsChanged, this, [this] { updateFooter(); });
}

TTMCategoryTreeController::~TTMCategoryTreeController() {
    // Commands are unbound first, so none can run while the view, listeners and facade are being
    // released.
    UnbindCommands();
    // SetTreeView(nullptr) clears the old view's handler and model and drops the signal
    // connections.
    SetTreeView(nullptr);
    detachManagers();
    m_model.SetCategoryManager(nullptr);
    SetFacade(nullptr);
}

// ---- binding

void TTMCategoryTreeController::detachManagers() {
    if (m_categoryManager)
        m_categoryManager->RemoveListener(*this);
    if (m_taskManager)
        m_taskManager->RemoveListener(*this);
    m_categoryManager = nullptr;
    m_taskManager = nullptr;
}

void TTMCategoryTreeController::FacadeChanged() {
    // Listeners are removed from the previous managers before the new ones are taken. A null
    // facade leaves both managers null and the model without a category manager.
    detachManagers();
    TTMFacade* facade = GetFacade();
    ITMCategoryManager* categories = facade ? facade->GetCategoryManager() : nullptr;
    // The model hears the category events first, so that its nodes exist when this controller
    // refocuses them.
    m_model.SetCategoryManager(categories);
    m_categoryManager = categories;
    if (m_categoryManager)
        m_categoryManager->AddListener(*this);
    // The task manager is attached after the category manager and is independent of it. Its events
    // only request count refreshes.
    m_taskManager = facade ? facade->GetTaskManager() : nullptr;
    if (m_taskManager)
        m_taskManager->AddListener(*this);
}

void TTMCategoryTreeController::CanExecute(bool& allowed) {
    // This is the gate for every registered command: without a facade, a category manager and an
    // open database, nothing runs.
    allowed = IsDatabaseOpen();
}

void TTMCategoryTreeController::SetTreeView(TCategoryTreeView* view) {
    // Returning early for the same view keeps its connections from being made twice.
    if (view == m_view)
        return;
    // Connections to a previous view and model are dropped first, so a detached view can no longer
    // call back into this controller.
    for (const QMetaObject::Connection& connection : m_viewConnections)
        disconnect(connection);
    m_viewConnections.clear();
    if (m_view) {
        // The old view loses its handler before its model, so it cannot report keys or drops
        // against a model it no longer shows.
        m_view->SetHandler(nullptr);
        m_view->setModel(nullptr);
    }
    m_view = view;
    if (!view)
        return;
    // The model is set before the selection-model connection further down, because setModel gives
    // the view the selection model that connection uses.
    view->setModel(&m_model);
    view->SetHandler(this);
    // Connected after the view's own handling of a reset, which forgets every expanded node.
    m_viewConnections.push_back(connect(&m_model, &QAbstractItemModel::modelReset, this, [this] {
        RestoreExpandedState();
        updateFooter();
    }));
    // The column and selection layout is applied before the stored expansion is restored below.
    applyViewMode();
    m_viewConnections.push_back(connect(view, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        nodeExpansionChanged(index, true);
    }));
    m_viewConnections.push_back(connect(view, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        nodeExpansionChanged(index, false);
    }));
    // Every change of the current index is forwarded, including the changes SetCurrentCategory
    // makes.
    m_viewConnections.push_back(connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
                                        [this] { emit currentCategoryChanged(); }));
    // The final restore and footer update fill a freshly bound view without waiting for a model
    // reset.
    RestoreExpandedState();
    updateFooter();
}

void TTMCategoryTreeController::applyViewMode() {
    if (!m_view)
        return;
    // The drop-down shows the names only; the main window's tree the counts and their sums.
    m_view->setColumnHidden(TTMCategoryTreeModel::ccUnDone, m_dropDownMode);
    // In the drop-down, both count columns, the header and the footer are hidden, and only one row
    // can be selected. The main window allows extended selection.
    m_view->setColumnHidden(TTMCategoryTreeModel::ccTotal, m_dropDownMode);
    m_view->setHeaderHidden(m_dropDownMode);
    m_view->SetFooterVisible(!m_dropDownMode);
    m_view->setSelectionMode(m_dropDownMode ? QAbstractItemView::SingleSelection
                                            : QAbstractItemView::ExtendedSelection);
    if (!m_dropDownMode) {
        // Last-section stretching is off, so the name column takes all spare width while both
        // count columns keep 56 pixels until the user resizes them.
        m_view->header()->setStretchLastSection(false);
        m_view->header()->setSectionResizeMode(TTMCategoryTreeModel::ccName, QHeaderView::Stretch);
        m_view->header()->setSectionResizeMode(TTMCategoryTreeModel::ccUnDone, QHeaderView::Interactive);
        m_view->header()->setSectionResizeMode(TTMCategoryTreeModel::ccTotal, QHeaderView::Interactive);
        m_view->header()->resizeSection(TTMCategoryTreeModel::ccUnDone, 56);
        m_view->header()->resizeSection(TTMCategoryTreeModel::ccTotal, 56);
    }
}

void TTMCategoryTreeController::SetLookup(TCategoryLookupList* lookup) {
    m_lookup = lookup;
    m_model.SetLookup(lookup);
}

void TTMCategoryTreeController::SetTaskViewController(TTMTaskViewController* controller) {
    m_taskView = controller;
}

void TTMCategoryTreeController::SetDropDownEdit(TTMPopupEdit* edit) {
    // The edit is stored even when the mode does not change. Only a switch between null and
    // non-null re-applies the layout and the stored expansion.
    m_dropDown = edit;
    const bool dropDown = edit != nullptr;
    if (dropDown == m_dropDownMode)
        return;
    m_dropDownMode = dropDown;
    applyViewMode();
    RestoreExpandedState();
}

// ---- state

bool TTMCategoryTreeController::IsDatabaseOpen() const {
    // m_databaseOpen, when set, replaces the facade's own IsOpen answer; a facade and a category
    // manager are still required.
    if (!GetFacade() || !m_categoryManager)
        return false;
    return m_databaseOpen ? m_databaseOpen() : GetFacade()->IsOpen();
}

ITMCategoryManager* TTMCategoryTreeController::GetCategoryManager() const {
    return m_categoryManager;
}

bool TTMCategoryTreeController::IsEditable() const {
    // The main window's tree is always editable; the drop-down only while m_dropDownOpen is set.
    return !m_dropDownMode || m_dropDownOpen;
}

ITMCategory* TTMCategoryTreeController::GetCurrentCategory() const {
    // Returns null without a view or selection model, when the current index maps to no category,
    // and for the root, so commands never act on the root.
    if (!m_view || !m_view->selectionModel())
        return nullptr;
    ITMCategory* category = m_model.CategoryOf(m_view->currentIndex());
    return category && !category->IsRoot() ? category : nullptr;
}

void TTMCategoryTreeController::SetCurrentCategory(const ITMCategory* category) {
    if (!m_view || !m_view->selectionModel())
        return;
    const QModelIndex index = m_model.IndexOfCategory(category);
    // An unknown or null category clears the whole selection instead of leaving an unrelated row
    // selected.
    if (!index.isValid()) {
        m_view->selectionModel()->clear();
        return;
    }
    // ClearAndSelect with Rows makes the category both the current row and the only selected row,
    // across all its columns.
    m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                         QItemSelectionModel::Rows);
    m_view->scrollTo(index);
}

// ---- commands

bool TTMCategoryTreeController::CanAddCategory() const {
    return m_categoryManager && m_editor && IsEditable();
}

void TTMCategoryTreeController::AddCategory() {
    if (!CanAddCategory())
        return;
    // The new category becomes a sibling of the current one. Without a current category it becomes
    // a child of the root.
    ITMCategory* current = GetCurrentCategory();
    ITMCategory* parent =
        current && current->GetParent() ? current->GetParent() : &m_categoryManager->GetRoot();
    // A null result from the editor leaves the focus where it was.
    if (ITMCategory* created = m_editor->NewCategory(*parent))
        SetCurrentCategory(created);
}

bool TTMCategoryTreeController::CanAddSubCategory() const {
    return m_editor && GetCurrentCategory() && IsEditable();
}

void TTMCategoryTreeController::AddSubCategory() {
    if (!CanAddSubCategory())
        return;
    ITMCategory* parent = GetCurrentCategory();
    // The parent's identifier is copied first because the parent's node index is found again by
    // identifier after NewCategory; the new row can only be shown once the parent is expanded.
    const std::string parentId = parent->GetId();
    ITMCategory* created = m_editor->NewCategory(*parent);
    if (!created)
        return;
    if (m_view) {
        const QModelIndex parentIndex = m_model.IndexOfId(parentId);
        if (parentIndex.isValid())
            m_view->expand(parentIndex);
    }
    SetCurrentCategory(created);
}

bool TTMCategoryTreeController::CanEditCategory() const {
    return m_editor && GetCurrentCategory() && IsEditable();
}

void TTMCategoryTreeController::EditCategory() {
    if (!CanEditCategory())
        return;
    ITMCategory* category = GetCurrentCategory();
    // The category is found again by identifier after a successful edit before it is focused; a
    // failed lookup clears the selection.
    const std::string id = category->GetId();
    if (m_editor->EditCategory(*category) && m_categoryManager)
        SetCurrentCategory(m_categoryManager->FindCategory(id));
}

bool TTMCategoryTreeController::CanDeleteCategory() const {
    return GetCurrentCategory() && IsEditable();
}

void TTMCategoryTreeController::DeleteCategory() {
    if (!CanDeleteCategory() || !GetFacade())
        return;
    ITMCategory* category = GetCurrentCategory();
    const std::string id = category->GetId();
    ITMPrompt& prompt = GetFacade()->GetPrompt();
    // The category's name is passed through escapeAmpersands before it is placed in the question.
    if (!prompt.Ask(formatText(kDeleteCategoryQuestion, {escapeAmpersands(category->GetName())})))
        return;
    // A question runs a nested message loop in which other commands may change the tree: the answer
    // applies to the category that was named, found again by its identifier.
    category = m_categoryManager ? m_categoryManager->FindCategory(id) : nullptr;
    if (!category)
        return;
    if (category->GetChildCount() > 0) {
        if (!prompt.Ask(kDeleteSubCategoriesQuestion))
            return;
        category = m_categoryManager ? m_categoryManager->FindCategory(id) : nullptr;
        if (!category)
            return;
    }
    // The category is deleted through its parent at its current position, inside one update
    // bracket, so listeners see a single update.
    ITMCategory* parent = category->GetParent();
    if (!parent)
        return;
    TTMUpdateBracket bracket(*GetFacade());
    parent->DeleteChild(category->GetPosition());
}

// Runs the change inside an update bracket when a facade exists, and without one otherwise. It
// then focuses the category again by the identifier taken before the change.
void TTMCategoryTreeController::changeTree(ITMCategory& category,
                                           const std::function<void(ITMCategory&)>& change) {
    const std::string id = category.GetId();
    if (GetFacade()) {
        TTMUpdateBracket bracket(*GetFacade());
        change(category);
    } else {
        change(category);
    }
    if (m_categoryManager)
        SetCurrentCategory(m_categoryManager->FindCategory(id));
}

bool TTMCategoryTreeController::CanMoveCategoryUp() const {
    const ITMCategory* category = GetCurrentCategory();
    // Position 0 is the first sibling, which cannot move up.
    return category && category->GetPosition() > 0 && IsEditable();
}

void TTMCategoryTreeController::MoveCategoryUp() {
    if (CanMoveCategoryUp())
        changeTree(*GetCurrentCategory(), [](ITMCategory& c) { c.MoveUp(); });
}

bool TTMCategoryTreeController::CanMoveCategoryDown() const {
    const ITMCategory* category = GetCurrentCategory();
    // With three siblings at positions 0 to 2, only positions 0 and 1 may move down, because the
    // last position is the child count minus one.
    return category && category->GetParent() &&
           category->GetPosition() < category->GetParent()->GetChildCount() - 1 && IsEditable();
}

void TTMCategoryTreeController::MoveCategoryDown() {
    if (CanMoveCategoryDown())
        changeTree(*GetCurrentCategory(), [](ITMCategory& c) { c.MoveDown(); });
}

bool TTMCategoryTreeController::CanSortCategories() const {
    const ITMCategory* category = GetCurrentCategory();
    // Sorting reorders all children of the current category's parent, so it needs at least two
    // siblings.
    return category && category->GetParent() && category->GetParent()->GetChildCount() > 1 && IsEditable();
}

void TTMCategoryTreeController::SortCategories() {
    if (CanSortCategories())
        changeTree(*GetCurrentCategory(), [](ITMCategory& c) { c.GetParent()->SortChildren(); });
}

bool TTMCategoryTreeController::CanIndentCategory() const {
    const ITMCategory* category = GetCurrentCategory();
    // The first sibling, at position 0, cannot be indented.
    return category && !category->IsRoot() && category->GetPosition() > 0 && IsEditable();
}

void TTMCategoryTreeController::IndentCategory() {
    if (CanIndentCategory())
        changeTree(*GetCurrentCategory(), [](ITMCategory& c) { c.Indent(); });
}

bool TTMCategoryTreeController::CanOutdentCategory() const {
    const ITMCategory* category = GetCurrentCategory();
    // Outdenting needs a parent that is itself not the root, so top-level categories cannot be
    // outdented.
    return category && !category->IsRoot() && category->GetParent() && !category->GetParent()->IsRoot() &&
           IsEditable();
}

void TTMCategoryTreeController::OutdentCategory() {
    if (CanOutdentCategory())
        changeTree(*GetCurrentCategory(), [](ITMCategory& c) { c.Outdent(); });
}

bool TTMCategoryTreeController::CanExpandAll() const {
    return m_view != nullptr;
}

void TTMCategoryTreeController::ExpandAll() {
    if (!CanExpandAll())
        return;
    // The whole tree's flags are written after the bulk change, so the stored state matches the
    // view whatever signals the view emitted.
    m_view->expandAll();
    StoreExpandedState();
}

bool TTMCategoryTreeController::CanCollapseAll() const {
    return m_view != nullptr && IsEditable();
}

void TTMCategoryTreeController::CollapseAll() {
    if (!CanCollapseAll())
        return;
    m_view->collapseAll();
    StoreExpandedState();
}

// ---- filter

TTMFilterItemField_Array* TTMCategoryTreeController::categoryCondition(bool create) const {
    // Returns the category condition of the filter manager's work item. With create set, a missing
    // field is added under the class name registered for the category field. The result is null
    // when there is no facade or filter manager, the field is not registered, or the field is not
    // an array field.
    TTMFacade* facade = GetFacade();
    if (!facade || !facade->GetFilterManager())
        return nullptr;
    TTMFilterItem& work = facade->GetFilterManager()->GetWorkItem();
    ITMFilterItemField* field = work.FindField(kFilterCategoryField);
    if (!field && create) {
        const ITMFilterStructItem* registered =
            facade->GetFilterStruct()->FindByFieldName(kFilterCategoryField);
        if (!registered)
            return nullptr;
        field = &work.AddField(registered->GetFieldClassName(), kFilterCategoryField);
    }
    return dynamic_cast<TTMFilterItemField_Array*>(field);
}

bool TTMCategoryTreeController::IsCategoryFiltered(std::string_view id) const {
    // Without a category condition, no category counts as filtered.
    const TTMFilterItemField_Array* condition = categoryCondition(false);
    return condition && condition->HasKey(id);
}

QString TTMCategoryTreeController::FilterCommandCaption() const {
    const ITMCategory* category = GetCurrentCategory();
    // Without a current category, the caption is the generic set-filter text. With one, the
    // caption names the category and says set or clear, depending on whether its identifier is in
    // the condition.
    if (!category)
        return toQString(std::string(kSetFilterByCategoryCaption));
    const std::string_view format =
        IsCategoryFiltered(category->GetId()) ? kClearFilterByCaption : kSetFilterByCaption;
    return toQString(formatText(format, {escapeAmpersands(category->GetName())}));
}

bool TTMCategoryTreeController::CanSetFilterByCategory() const {
    return !m_dropDownMode && GetCurrentCategory() && IsEditable() && GetFacade();
}

void TTMCategoryTreeController::SetFilterByCategory(bool ctrl) {
    if (CanSetFilterByCategory())
        ToggleCategoryFilter(*GetCurrentCategory(), true, ctrl);
}

bool TTMCategoryTreeController::CanSetFilterByParentOnly() const {
    const ITMCategory* category = GetCurrentCategory();
    return !m_dropDownMode && category && GetFacade() && category->GetChildCount() > 0 &&
           !IsCategoryFiltered(category->GetId());
}

void TTMCategoryTreeController::SetFilterByParentOnly(bool ctrl) {
    if (CanSetFilterByParentOnly())
        ToggleCategoryFilter(*GetCurrentCategory(), false, ctrl);
}

void TTMCategoryTreeController::ToggleCategoryFilter(ITMCategory& current, bool including, bool ctrl) {
    ITMCategory* category = &current;
    TTMFacade* facade = GetFacade();
    if (category->IsRoot() || !facade || !m_categoryManager)
        return;
    // With including set, the identifiers are the category followed by its whole subtree;
    // otherwise only the category itself, as used by the parent-only command.
    TIdList ids{category->GetId()};
    if (including) {
        TIdList descendants;
        m_categoryManager->CollectSubtreeIds(*category, descendants);
        ids.insert(ids.end(), descendants.begin(), descendants.end());
    }
    TTMFilterManager& filters = *facade->GetFilterManager();
    // One bracket: the task list is filtered once.
    TTMScopedUpdate<TTMFilterManager> bracket(filters);
    TTMFilterItemField_Array* condition = categoryCondition(true);
    if (!condition)
        return;
    // When the category is already in the filter, Ctrl removes only these identifiers and a plain
    // toggle empties the condition. Otherwise a plain toggle replaces the condition and Ctrl adds
    // to it. For example, with the condition {A}, toggling B with Ctrl gives {A, B and B's
    // subtree}, and without Ctrl gives {B and B's subtree}.
    if (condition->HasKey(category->GetId())) {
        if (ctrl) {
            for (const std::string& id : ids)
                condition->RemoveKey(id);
        } else {
            condition->Clear();
        }
    } else {
        if (!ctrl)
            condition->Clear();
        for (const std::string& id : ids) {
            const ITMCategory* member = m_categoryManager->FindCategory(id);
            // Each key is stored with the category's name; an identifier no longer found gets an
            // empty name.
            condition->AddKey(id, member ? member->GetName() : std::string());
        }
    }
    // NotifyChanged is called while the bracket is still open, so the task list is filtered once,
    // when the bracket closes.
    filters.NotifyChanged();
}

bool TTMCategoryTreeController::CanClearCategoryFilter() const {
    const TTMFilterItemField_Array* condition = categoryCondition(false);
    return condition && !condition->IsEmpty();
}

void TTMCategoryTreeController::ClearCategoryFilter() {
    if (!CanClearCategoryFilter())
        return;
    // CanClearCategoryFilter has already shown that a facade, a filter manager and a non-empty
    // condition exist.
    TTMFilterManager& filters = *GetFacade()->GetFilterManager();
    TTMScopedUpdate<TTMFilterManager> bracket(filters);
    categoryCondition(false)->Clear();
    filters.NotifyChanged();
}

// ---- drop-down

bool TTMCategoryTreeController::CanPickCategory() const {
    return m_dropDownMode && GetCurrentCategory();
}

void TTMCategoryTreeController::PickCategory() {
    if (!CanPickCategory())
        return;
    // The identifier is captured before CloseUp, because the pick callback is only given a
    // category that is found again afterwards.
    const std::string id = GetCurrentCategory()->GetId();
    if (m_dropDown)
        m_dropDown->CloseUp();
    // Closing may have changed the tree: the pick is the category that was current, if it is still
    // there.
    ITMCategory* category = m_categoryManager ? m_categoryManager->FindCategory(id) : nullptr;
    if (category && m_pick)
        m_pick(*category);
}

// ---- drops

void TTMCategoryTreeController::DropCategories(const TIdList& ids, ITMCategory& target) {
    if (!m_categoryManager || !GetFacade())
        return;
    // A stale drag may name categories that are gone; the manager is only given existing ones.
    TIdList moving;
    // Drops unknown identifiers and repeats while keeping their first order. For example, {a,
    // gone, a, b} gives {a, b}.
    for (const std::string& id : ids)
        if (m_categoryManager->FindCategory(id) &&
            std::find(moving.begin(), moving.end(), id) == moving.end())
            moving.push_back(id);
    if (moving.empty())
        return;
    const std::string targetId = target.GetId();
    {
        TTMUpdateBracket bracket(*GetFacade());
        m_categoryManager->MoveCategories(moving, targetId);
    }
    SetCurrentCategory(m_categoryManager->FindCategory(moving.front()));
}

void TTMCategoryTreeController::DropTasks(const TIdList& draggedIds, ITMCategory& target) {
    TTMFacade* facade = GetFacade();
    if (!facade || !m_taskManager)
        return;
    TIdList ids;
    // With a task view controller set, the moved tasks are its current selection rather than the
    // rows named in the payload; the payload is used only without one.
    if (m_taskView) {
        for (const ITMTask* task : m_taskView->GetSelectedTasks())
            ids.push_back(task->GetId());
    } else {
        ids = draggedIds;
    }
    if (ids.empty())
        return;
    const std::string targetId = target.GetId();
    TTMUpdateBracket bracket(*facade);
    m_taskManager->MoveTasksToCategory(ids, targetId);
}

bool TTMCategoryTreeController::TreeCanDrop(const QMimeData& mime, const QModelIndex& target) {
    // Every drop needs a category under the point, an open database, an editable tree and a
    // writable database.
    ITMCategory* category = m_model.CategoryOf(target);
    if (!category || !IsDatabaseOpen() || !IsEditable() || IsReadOnly())
        return false;
    if (mime.hasFormat(QString::fromLatin1(kCategoryIdsMimeType))) {
        // Onto itself or into its own subtree changes nothing.
        for (const std::string& id : decodeCategoryIds(mime)) {
            const ITMCategory* moving = m_categoryManager->FindCategory(id);
            // One eligible category is enough to allow the drop. A category is eligible if it
            // still exists, is not the target, is not an ancestor of the target and is not already
            // the target's direct child. For example, dragging X onto its own parent alone is
            // refused.
            if (moving && moving != category && !category->HasAncestor(*moving) &&
                category != moving->GetParent())
                return true;
        }
        return false;
    }
    // Task rows can be dropped only onto the main window's tree.
    return !m_dropDownMode && mime.hasFormat(kTaskRowsMimeType);
}

void TTMCategoryTreeController::TreeDropped(const QMimeData& mime, const QModelIndex& target) {
    ITMCategory* category = m_model.CategoryOf(target);
    // The drop is checked again, because the tree may have changed since the last drag-move check.
    if (!category || !TreeCanDrop(mime, target))
        return;
    if (mime.hasFormat(QString::fromLatin1(kCategoryIdsMimeType)))
        DropCategories(decodeCategoryIds(mime), *category);
    else
        DropTasks(decodeTaskRows(&mime), *category);
}

// ---- keys and clicks

bool TTMCategoryTreeController::runIf(bool allowed, const std::function<void()>& operation) {
    // Always reports the key as consumed, so a disabled command still keeps its key from reaching
    // the view.
    if (allowed)
        operation();
    return true;
}

bool TTMCategoryTreeController::TreeKeyPressed(QKeyEvent& event) {
    // The keypad flag is removed so that the numeric keypad's Enter matches the same cases as
    // Return.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    const int key = event.key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // In the main window, only Enter and Ctrl+Enter are handled: they toggle the filter for the
    // current category and its subtree, Ctrl adding to the condition. All other keys go to the
    // view.
    if (!m_dropDownMode) {
        if (enter && modifiers == Qt::NoModifier)
            return runIf(IsDatabaseOpen() && CanSetFilterByCategory(),
                         [this] { SetFilterByCategory(false); });
        if (enter && modifiers == Qt::ControlModifier)
            return runIf(IsDatabaseOpen() && CanSetFilterByCategory(), [this] { SetFilterByCategory(true); });
        return false;
    }
    // The drop-down's own keys are Escape to close, Enter to pick and Insert to add a sibling.
    if (modifiers == Qt::NoModifier) {
        switch (key) {
        case Qt::Key_Escape:
            if (m_dropDown)
                m_dropDown->CloseUp();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return runIf(CanPickCategory(), [this] { PickCategory(); });
        case Qt::Key_Insert:
            return runIf(CanAddCategory(), [this] { AddCategory(); });
        default:
            return false;
        }
    }
    if (modifiers == Qt::AltModifier && key == Qt::Key_Insert)
        return runIf(CanAddSubCategory(), [this] { AddSubCategory(); });
    // Ctrl with other modifiers, such as Ctrl+Shift+E, matches no case but is still consumed.
    if (modifiers.testFlag(Qt::ControlModifier)) {
        if (modifiers == Qt::ControlModifier) {
            switch (key) {
            case Qt::Key_E:
                runIf(CanEditCategory(), [this] { EditCategory(); });
                break;
            case Qt::Key_Up:
                runIf(CanMoveCategoryUp(), [this] { MoveCategoryUp(); });
                break;
            case Qt::Key_Down:
                runIf(CanMoveCategoryDown(), [this] { MoveCategoryDown(); });
                break;
            case Qt::Key_Left:
                runIf(CanOutdentCategory(), [this] { OutdentCategory(); });
                break;
            case Qt::Key_Right:
                runIf(CanIndentCategory(), [this] { IndentCategory(); });
                break;
            case Qt::Key_Delete:
                runIf(CanDeleteCategory(), [this] { DeleteCategory(); });
                break;
            default:
                break;
            }
        }
        // With Ctrl held every key stays in the tree.
        return true;
    }
    return false;
}

void TTMCategoryTreeController::TreeActivated(const QModelIndex&, Qt::KeyboardModifiers modifiers) {
    // In the drop-down, a double-click picks the category. In the main window it toggles the
    // filter, with Ctrl adding to the condition.
    if (m_dropDownMode) {
        PickCategory();
        return;
    }
    if (IsDatabaseOpen())
        SetFilterByCategory(modifiers.testFlag(Qt::ControlModifier));
}

void TTMCategoryTreeController::TreeAltClicked(const QModelIndex&, Qt::KeyboardModifiers modifiers) {
    // An Alt-click is ignored in the drop-down.
    if (!m_dropDownMode && IsDatabaseOpen())
        SetFilterByCategory(modifiers.testFlag(Qt::ControlModifier));
}

// ---- expansion

void TTMCategoryTreeController::RestoreExpandedState() {
    if (!m_view || !m_categoryManager)
        return;
    // The flag stops the expanded and collapsed signals raised by setExpanded from writing the
    // flags back while they are being read.
    m_restoringExpansion = true;
    const std::int32_t key = treeKey();
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int row = 0; row < m_model.rowCount(parent); ++row) {
            const QModelIndex index = m_model.index(row, 0, parent);
            if (const ITMCategory* category = m_model.CategoryOf(index))
                m_view->setExpanded(index, category->GetExpanded(key) == 1);
            // The recursion visits every row, including the children of collapsed nodes, so nested
            // flags are applied too.
            walk(index);
        }
    };
    walk({});
    m_restoringExpansion = false;
}

void TTMCategoryTreeController::StoreExpandedState() {
    if (!m_view || !m_categoryManager)
        return;
    const std::int32_t key = treeKey();
    // Writes 1 or 0 for every node under the tree key, including nodes hidden under collapsed
    // parents.
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int row = 0; row < m_model.rowCount(parent); ++row) {
            const QModelIndex index = m_model.index(row, 0, parent);
            if (ITMCategory* category = m_model.CategoryOf(index))
                category->SetExpanded(key, m_view->isExpanded(index) ? 1 : 0);
            walk(index);
        }
    };
    walk({});
}

void TTMCategoryTreeController::nodeExpansionChanged(const QModelIndex& index, bool expanded) {
    // Changes made by RestoreExpandedState are skipped; only the user's expanding and collapsing
    // are stored, one node at a time.
    if (m_restoringExpansion)
        return;
    if (ITMCategory* category = m_model.CategoryOf(index))
        category->SetExpanded(treeKey(), expanded ? 1 : 0);
}

// ---- counts

void TTMCategoryTreeController::requestCountRefresh() {
    // The pending flag records that counts are stale. Inside an update bracket the facade is not
    // idle, and EndUpdate performs the refresh.
    m_refreshPending = true;
    TTMFacade* facade = GetFacade();
    if (facade && !facade->IsIdle())
        return; // the bracket's end refreshes
    // Only one timer is queued at a time, so many events in one event-loop pass give one refresh.
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_refreshQueued = false;
        // The pending flag is checked again because a bracket end may have refreshed the counts
        // before the timer fired.
        if (m_refreshPending)
            RefreshCounts();
    });
}

void TTMCategoryTreeController::RefreshCounts() {
    // The flag is cleared first, so a timer still queued does no second refresh.
    m_refreshPending = false;
    m_model.RefreshCounts();
    updateFooter();
}

void TTMCategoryTreeController::updateFooter() {
    if (!m_view)
        return;
    // The footer shows the model's sums under the UnDone and Total columns; without a view nothing
    // is updated.
    m_view->SetFooterText(TTMCategoryTreeModel::ccUnDone, QString::number(m_model.SumUnDone()));
    m_view->SetFooterText(TTMCategoryTreeModel::ccTotal, QString::number(m_model.SumTotal()));
}

// ---- listeners

void TTMCategoryTreeController::CategoryAdded(ITMCategory&, int) {
    // Events that can change the numbers ask for a deferred refresh. Deleting, moved and sorted
    // events have empty bodies.
    requestCountRefresh();
}
void TTMCategoryTreeController::CategoryDeleted(int) {
    requestCountRefresh();
}
void TTMCategoryTreeController::CategoryDeleting(ITMCategory&, int) {}
void TTMCategoryTreeController::CategoryChanged(ITMCategory&, int) {
    requestCountRefresh();
}
void TTMCategoryTreeController::CategoryMoved(ITMCategory&, int, int) {}
void TTMCategoryTreeController::CategoriesSorted(ITMCategory&) {}
void TTMCategoryTreeController::CategoriesReparented(const TIdList&) {
    requestCountRefresh();
}
void TTMCategoryTreeController::CategoryOutdented(ITMCategory&) {
    requestCountRefresh();
}

void TTMCategoryTreeController::TaskAdded(ITMTask&, int) {
    requestCountRefresh();
}
void TTMCategoryTreeController::TaskDeleted(int) {
    requestCountRefresh();
}
void TTMCategoryTreeController::TaskDeleting(ITMTask&, int) {}
void TTMCategoryTreeController::TaskChanged(ITMTask&, int) {
    requestCountRefresh();
}
void TTMCategoryTreeController::TaskMoved(int, int) {}
void TTMCategoryTreeController::TasksCleared() {
    requestCountRefresh();
}

void TTMCategoryTreeController::BeforeSave(IByteStream*) {
    // The expansion flags are written into the categories before they are saved.
    StoreExpandedState();
}

void TTMCategoryTreeController::AfterLoad(IByteStream*, bool) {
    // After a load the model is rebuilt, and the pending flag is cleared, so the coming bracket
    // end or timer does not refresh the counts.
    m_model.Rebuild();
    m_refreshPending = false;
}

void TTMCategoryTreeController::EndUpdate() {
    // Categories made without an announcement (a new database's first one) are found here.
    m_model.Verify();
    if (m_refreshPending)
        RefreshCounts();
}

// ---- commands of the main window

void TTMCategoryTreeController::registerCommands() {
    // The controller's gate (CanExecute) keeps every command off while no database is open.
    using C = TTMCategoryTreeController;
    RegisterCommand(
        kActionSetFilterByParentOnly, "ActionCategoryTree_SetFilterByParentOnly",
        [this] { return CanSetFilterByParentOnly(); },
        [this] { SetFilterByParentOnly(m_modifiers().testFlag(Qt::ControlModifier)); });
    // The remaining commands pair a check method with an action method. Each action also repeats
    // its own check before doing anything.
    RegisterCommand(kActionAddCategory, "ActionAddCategory", &C::CanAddCategory, &C::AddCategory);
    RegisterCommand(kActionAddSubCategory, "ActionAddSubCategory", &C::CanAddSubCategory, &C::AddSubCategory);
    RegisterCommand(kActionEditCategory, "ActionEditCategory", &C::CanEditCategory, &C::EditCategory);
    RegisterCommand(kActionDeleteCategory, "ActionDeleteCategory", &C::CanDeleteCategory, &C::DeleteCategory);
    RegisterCommand(kActionCategoryMoveUp, "ActionCategoryMoveUp", &C::CanMoveCategoryUp, &C::MoveCategoryUp);
    RegisterCommand(kActionCategoryMoveDown, "ActionCategoryMoveDown", &C::CanMoveCategoryDown,
                    &C::MoveCategoryDown);
    RegisterCommand(kActionSortCategories, "ActionSortCategories", &C::CanSortCategories, &C::SortCategories);
    RegisterCommand(kActionCategoryIndent, "ActionCategoryIndent", &C::CanIndentCategory, &C::IndentCategory);
    RegisterCommand(kActionCategoryOutdent, "ActionCategoryOutdent", &C::CanOutdentCategory,
                    &C::OutdentCategory);
    RegisterCommand(kActionCategoryExpandAll, "ActionCategoryExpandAll", &C::CanExpandAll, &C::ExpandAll);
    RegisterCommand(kActionCategoryCollapseAll, "ActionCategoryCollapseAll", &C::CanCollapseAll,
                    &C::CollapseAll);
    RegisterCommand(kActionCategoryFilterClear, "ActionCategoryFilterClear", &C::CanClearCategoryFilter,
                    &C::ClearCategoryFilter);
    // The filter toggle shows its caption and whether the focused category is filtered.
    RegisterCommand(
        kActionSetFilterByCategory, "ActionSetFilterByCategory",
        [this](TTMAction& a) {
            // The action is refreshed from the current category: its caption names the category,
            // and it is checked only while that category's identifier is in the filter's
            // condition.
            a.setCheckable(true);
            const ITMCategory* current = GetCurrentCategory();
            a.setText(FilterCommandCaption());
            a.setChecked(current && IsCategoryFiltered(current->GetId()));
            a.setEnabled(CanSetFilterByCategory());
        },
        [this](TTMAction&) {
            // The check is repeated on execution because the current category may have changed
            // since the action was last updated.
            if (CanSetFilterByCategory())
                SetFilterByCategory(m_modifiers().testFlag(Qt::ControlModifier));
        });
}

} // namespace qel
