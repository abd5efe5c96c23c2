/*
 * Runs the resource commands and keeps the resource grid in step with the resource manager.
 * TTMResourceListCtrl implements new, edit, delete, send and publish over abstract hooks (shown
 * list, focused resource, selection model, resource of a row), and TTMResourceViewController fills
 * those hooks from its grid model and selection model. Manager events and AfterLoad call Refresh,
 * which rereads the model while keeping focus and selection by resource identifier. Between
 * BeginUpdate and EndUpdate refreshing is deferred: BeginUpdate saves the selected and focused
 * identifiers, ResourceDeleting records the focused row, and EndUpdate restores the saved state or
 * moves focus to a successor.
 */
#include "views/resources/TMResourceViewController.h"

#include "base/Text.h"
#include "database/TMFacade.h"
#include "model/TMPrompt.h"
#include "model/TMUpdateBracket.h"
#include "views/framework/QtText.h"

#include <QDesktopServices>
#include <QUrl>
#include <algorithm>

namespace qel {

namespace {

// Combined with the selection flags so that whole rows, not single cells, are selected.
constexpr auto kRows = QItemSelectionModel::Rows;

} // namespace

// ---- shared by the resource views ----------------------------------------------------------------

TTMResourceListCtrl::TTMResourceListCtrl(QObject* owner) : TTMBaseCtrl(owner) {}

TTMResourceListCtrl::~TTMResourceListCtrl() = default;

ITMResourceManager* TTMResourceListCtrl::GetResourceManager() const {
    // Gives nullptr without a facade; every caller below checks for it.
    return GetFacade() ? GetFacade()->GetResourceManager() : nullptr;
}

std::vector<std::string> TTMResourceListCtrl::selectedIds() const {
    // Built from selectedResources, so selected rows that resolve to no resource contribute no
    // identifier.
    std::vector<std::string> ids;
    for (const ITMResource* resource : selectedResources())
        ids.push_back(resource->GetId());
    return ids;
}

TResourceRefList TTMResourceListCtrl::selectedResources() const {
    TResourceRefList resources;
    // Without a bound selection model the result is empty.
    if (QItemSelectionModel* selection = selectionModel())
        for (const QModelIndex& index : selection->selectedRows())
            if (ITMResource* resource = resourceOf(index))
                resources.push_back(resource);
    return resources;
}

bool TTMResourceListCtrl::hasSelectedRows() const {
    const QItemSelectionModel* selection = selectionModel();
    return selection && !selection->selectedRows().isEmpty();
}

bool TTMResourceListCtrl::CanNewResource() const {
    return isListShown();
}

void TTMResourceListCtrl::NewResource() {
    // Nothing is focused when there is no editor, the list is read-only or the dialog was
    // cancelled.
    if (!createResource())
        return;
    // The new resource is the last one.
    ITMResourceManager* resources = GetResourceManager();
    // The count check keeps GetCount() - 1 from becoming -1 on an empty list.
    if (resources && resources->GetCount() > 0)
        focusResource(resources->GetResource(resources->GetCount() - 1));
}

bool TTMResourceListCtrl::CanEditResource() const {
    return isListShown() && focusedResource();
}

void TTMResourceListCtrl::EditResource() {
    ITMResource* resource = focusedResource();
    if (!resource) {
        NewResource();
        return;
    }
    // The dialog ran a message loop: the resource is looked up again.
    const std::string id = resource->GetId();
    ITMResourceManager* resources = GetResourceManager();
    if (!editResource(*resource) || !resources)
        return;
    // A negative position means the resource no longer exists, and focus is then left alone.
    const int position = resources->IndexOfResource(id);
    if (position >= 0)
        focusResource(resources->GetResource(position));
}

bool TTMResourceListCtrl::CanDeleteResource() const {
    return isListShown() && focusedResource();
}

void TTMResourceListCtrl::DeleteResource() {
    if (ITMResource* resource = focusedResource())
        deleteResource(*resource);
}

bool TTMResourceListCtrl::CanSendToDoLists() const {
    return HasSendToDoListsHandler() && isListShown() && hasSelectedRows();
}

void TTMResourceListCtrl::SendToDoLists() {
    sendToDoLists(selectedResources());
}

bool TTMResourceListCtrl::CanPublishToDoLists() const {
    return HasPublishToDoListsHandler() && isListShown() && hasSelectedRows();
}

void TTMResourceListCtrl::PublishToDoLists() {
    publishToDoLists(selectedResources());
}

void TTMResourceListCtrl::CanExecute(bool& allowed) {
    // The incoming value is ANDed, so a veto from earlier checks stays in force.
    allowed = allowed && GetFacade() && GetFacade()->IsOpen();
}

bool TTMResourceListCtrl::createResource() {
    // Short-circuiting keeps the dialog from opening without an editor or in read-only mode.
    return m_editor && !IsReadOnly() && m_editor->CreateResource();
}

bool TTMResourceListCtrl::editResource(ITMResource& resource) {
    return m_editor && !IsReadOnly() && m_editor->EditResource(resource);
}

bool TTMResourceListCtrl::deleteResource(ITMResource& resource) {
    ITMResourceManager* resources = GetResourceManager();
    if (!resources || IsReadOnly())
        return false;
    const std::string id = resource.GetId();
    // The resource's name fills the '%s' of the question; a "no" answer leaves the list untouched.
    if (!GetFacade()->GetPrompt().Ask(
            formatText(kDeleteResourceQuestion, {escapeAmpersands(resource.GetName())})))
        return false;
    // The question runs a nested message loop in which other commands may change the list: the
    // answer applies to the resource that was named, found again by its identifier.
    const int position = resources->IndexOfResource(id);
    if (position < 0)
        return false;
    {
        // The bracket lives only for this block, so it is closed before save runs.
        TTMUpdateBracket bracket(*GetFacade());
        resources->DeleteResource(position);
    }
    save();
    return true;
}

void TTMResourceListCtrl::sendToDoLists(const TResourceRefList& resources) {
    // The Can rules already require a handler and a selection; this guard also covers direct
    // calls.
    if (m_send && !resources.empty())
        m_send(resources);
}

void TTMResourceListCtrl::publishToDoLists(const TResourceRefList& resources) {
    if (m_publish && !resources.empty())
        m_publish(resources);
}

void TTMResourceListCtrl::save() {
    // An installed save handler replaces SaveDatabase entirely.
    if (m_save) {
        m_save();
        return;
    }
    SaveDatabase();
}

// ---- the resource grid ---------------------------------------------------------------------------

TTMResourceViewController::TTMResourceViewController(QObject* owner)
    : TTMResourceListCtrl(owner), m_model(m_source) {
    registerCommands();
}

TTMResourceViewController::~TTMResourceViewController() {
    // Detaching keeps the manager from holding this listener after the controller is destroyed.
    if (m_manager)
        m_manager->RemoveListener(*this);
}

void TTMResourceViewController::registerCommands() {
    using C = TTMResourceViewController;
    RegisterCommand(kActionNewResource, "ActionNewResource", &C::CanNewResource, &C::NewResource);
    RegisterCommand(kActionEditResource, "ActionEditResource", &C::CanEditResource, &C::EditResource);
    RegisterCommand(kActionDeleteResource, "ActionDeleteResource", &C::CanDeleteResource, &C::DeleteResource);
    RegisterCommand(kActionSendToDoList, "ActionSendToDoList", &C::CanSendToDoLists, &C::SendToDoLists);
    RegisterCommand(kActionPutToDoListToFTP, "ActionPutToDoListToFTP", &C::CanPublishToDoLists,
                    &C::PublishToDoLists);
}

void TTMResourceViewController::FacadeChanged() {
    // The old manager is detached first, so only the current manager's events trigger refreshes.
    if (m_manager)
        m_manager->RemoveListener(*this);
    TTMFacade* facade = GetFacade();
    m_manager = facade ? facade->GetResourceManager() : nullptr;
    if (m_manager)
        m_manager->AddListener(*this);
    m_source.SetManager(m_manager);
    // Refresh returns at once while deferred, so a facade that is not idle gets no rows read here.
    Refresh();
}

// ---- the grid ------------------------------------------------------------------------------------

void TTMResourceViewController::SetResourceGridView(QAbstractItemView* view) {
    m_view = view;
    if (!view) {
        SetSelectionModel(nullptr);
        return;
    }
    // setModel installs a new selection model, so it is called only when the view shows another
    // model.
    if (view->model() != &m_model)
        view->setModel(&m_model);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Read after setModel, since the view's selection model changes with its model.
    SetSelectionModel(view->selectionModel());
    if (auto* grid = qobject_cast<TTMResourceGridView*>(view)) {
        // Enter or a double click on empty space, with nothing focused, makes EditResource fall
        // back to a new resource.
        connect(grid, &TTMResourceGridView::EditRequested, this, [this] {
            if (CommandsAllowed() && !IsReadOnly())
                EditResource();
        });
        connect(grid, &TTMResourceGridView::EMailClicked, this, [this](const QModelIndex& index) {
            if (const ITMResource* resource = m_model.ResourceOf(index))
                ClickEMail(*resource);
        });
    }
}

void TTMResourceViewController::SetSelectionModel(QItemSelectionModel* selection) {
    m_selection = selection;
}

ITMResource* TTMResourceViewController::GetFocusedResource() const {
    // The current index is the focus, which can differ from the selected rows.
    return m_selection ? m_model.ResourceOf(m_selection->currentIndex()) : nullptr;
}

void TTMResourceViewController::SetFocusedResource(ITMResource* resource) {
    if (!resource)
        return;
    // Inside a batch only the identifier is stored; EndUpdate makes that resource the sole
    // selection.
    if (deferred()) {
        m_requestedFocus = resource->GetId();
        return;
    }
    const QModelIndex index = m_model.IndexOfResource(*resource);
    if (!index.isValid() || !m_selection)
        return;
    m_selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | kRows);
    if (m_view)
        m_view->scrollTo(index);
}

TResourceRefList TTMResourceViewController::GetSelectedResources() const {
    return selectedResources();
}

// ---- the e-mail link ------------------------------------------------------------------------------

QString TTMResourceViewController::MailLinkText(const ITMResource& resource) {
    // Only blanks are replaced; e.g. the name "Field Crew" becomes "Field%20Crew" and other
    // characters pass unchanged.
    QString name = toQString(resource.GetName());
    name.replace(QLatin1Char(' '), QStringLiteral("%20"));
    return QLatin1Char('"') + QStringLiteral("mailto:") + name + QLatin1Char('<') +
           toQString(resource.GetEMail()) + QLatin1Char('>') + QLatin1Char('"');
}

void TTMResourceViewController::ClickEMail(const ITMResource& resource) {
    // A resource without an address opens nothing.
    if (resource.GetEMail().empty())
        return;
    const QString link = MailLinkText(resource);
    if (m_openMail) {
        m_openMail(link);
        return;
    }
    // The desktop takes the address without the quotes that the shell's command line needs.
    QDesktopServices::openUrl(QUrl(link.mid(1, link.size() - 2)));
}

// ---- refreshing ----------------------------------------------------------------------------------

bool TTMResourceViewController::deferred() const {
    // While this holds, Refresh does not read the rows; they are read again by a later Refresh or
    // by EndUpdate.
    return m_updating || (GetFacade() && !GetFacade()->IsIdle());
}

void TTMResourceViewController::Refresh() {
    if (deferred())
        return;
    const ITMResource* focused = GetFocusedResource();
    // Identifiers are taken before the model is reread, because the model's Refresh loses the
    // persistent indexes.
    refreshKeeping(selectedIds(), focused ? focused->GetId() : std::string());
}

void TTMResourceViewController::refreshKeeping(std::vector<std::string> selected, std::string focused) {
    // The focused cell's column is kept; without a current index focus lands on "Name".
    const int focusedColumn = m_selection && m_selection->currentIndex().isValid()
                                  ? m_selection->currentIndex().column()
                                  : int{rcName};
    // Painting is switched off so the grid is not drawn between the model reset and the restored
    // selection.
    if (m_view)
        m_view->setUpdatesEnabled(false);
    m_model.Refresh();
    if (m_selection) {
        QItemSelection selection;
        for (const std::string& id : selected) {
            const int row = m_model.RowOfId(id);
            if (row >= 0)
                selection.select(m_model.index(row, 0), m_model.index(row, kResourceColumnCount - 1));
        }
        const int focusRow = m_model.RowOfId(focused);
        if (focusRow >= 0)
            m_selection->setCurrentIndex(m_model.index(focusRow, focusedColumn),
                                         QItemSelectionModel::NoUpdate);
        m_selection->select(selection, QItemSelectionModel::ClearAndSelect);
    }
    if (m_view)
        m_view->setUpdatesEnabled(true);
}

void TTMResourceViewController::AfterLoad(IByteStream*, bool) {
    Refresh();
}

void TTMResourceViewController::BeginUpdate() {
    // A second BeginUpdate keeps the state saved by the first, and one EndUpdate ends the batch.
    if (m_updating)
        return;
    m_savedSelection = selectedIds();
    const ITMResource* focused = GetFocusedResource();
    m_savedFocus = focused ? focused->GetId() : std::string();
    m_requestedFocus.clear();
    m_updating = true;
    if (m_view)
        m_view->setUpdatesEnabled(false);
}

void TTMResourceViewController::EndUpdate() {
    m_updating = false;
    if (m_view)
        m_view->setUpdatesEnabled(true);
    if (!m_requestedFocus.empty()) {
        // A requested focus stands alone in the selection.
        refreshKeeping({m_requestedFocus}, m_requestedFocus);
    } else {
        // A deleted focused row hands the focus to the row that took its place.
        std::string focus = m_savedFocus;
        // The model is reread first to learn whether the saved focus still exists.
        m_model.Refresh();
        // A vanished focus moves to the row it was deleted from, clamped to the last row: focus on
        // row 5 with 10 rows left gives row 5, with 5 rows left gives row 4.
        if (m_model.RowOfId(focus) < 0 && !m_savedFocus.empty() && m_source.GetRecordCount() > 0) {
            focus = m_model.RecordIdOfRow(std::min(m_lastFocusRow, m_source.GetRecordCount() - 1));
            refreshKeeping({focus}, focus);
        } else {
            // refreshKeeping rereads the model again, and drops saved identifiers that no longer
            // exist.
            refreshKeeping(m_savedSelection, focus);
        }
    }
    // Cleared so the next batch starts with no saved state.
    m_savedSelection.clear();
    m_savedFocus.clear();
    m_requestedFocus.clear();
}

// ---- resource events -----------------------------------------------------------------------------

void TTMResourceViewController::ResourceAdded(ITMResource&, int) {
    // Outside a batch the grid is reread at once; inside one Refresh returns and EndUpdate does
    // the work.
    Refresh();
}

void TTMResourceViewController::ResourceDeleted(int) {
    Refresh();
}

void TTMResourceViewController::ResourceDeleting(ITMResource& resource, int) {
    // The grid row (sorted or not) whose place the next resource takes.
    if (GetFocusedResource() == &resource)
        m_lastFocusRow = std::max(0, m_model.RowOfId(resource.GetId()));
}

void TTMResourceViewController::ResourceChanged(ITMResource&, int) {
    Refresh();
}

} // namespace qel
