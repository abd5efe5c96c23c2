/*
 * Keeps a grid's column arrangement in step with a store of named layouts, kept per view kind.
 * Bind first saves the previous grid's modified layout, then attaches the new grid and kind.
 * FillCombo creates a default layout if the kind has none, lists the kind's layouts in the combo
 * box and applies the current one. Choosing in the combo box, or a store change for the kind,
 * applies the store's current layout. User changes in the grid only set m_modified;
 * SaveCurrentIfModified and BeforeSave turn that into a capture. m_filling mutes the store and
 * combo callbacks while the controller itself changes the store.
 */
#include "views/layouts/TMColumnLayoutController.h"

#include "database/TMFacade.h"
#include "model/TMPrompt.h"
#include "views/framework/QtText.h"
#include "views/framework/TMAction.h"
#include "views/layouts/LayoutDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QSignalBlocker>
#include <QTreeView>

namespace qel {

namespace {

// The message with the name in place of "%s" and "\r" as the message box's line break.
std::string messageText(std::string_view text, std::string_view name) {
    std::string result(text);
    // Only the first "%s" is replaced: "Delete %s?" with name "Wide" gives "Delete Wide?".
    if (const std::size_t at = result.find("%s"); at != std::string::npos)
        result.replace(at, 2, name);
    for (char& c : result)
        if (c == '\r')
            c = '\n';
    return result;
}

// The fallback that prompt() returns while no facade is set.
TTMSilentPrompt silentPrompt;

} // namespace

TTMColumnLayoutController::TTMColumnLayoutController(QObject* owner) : TTMBaseCtrl(owner) {
    using C = TTMColumnLayoutController;
    // The picker follows the command's state; choosing in it is the combo box's own event.
    RegisterCommand(
        kActionColumnLayouts, "ActionColumnLayouts",
        [this](TTMAction& action) {
            // The combo box is enabled together with the command, under the same condition.
            const bool can = CanChooseColumnLayout();
            action.setEnabled(can);
            if (m_combo)
                m_combo->setEnabled(can);
        },
        [](TTMAction&) {});
    RegisterCommand(kActionSaveColumnLayoutAs, "ActionSaveColumnLayoutAs", &C::CanSaveColumnLayoutAs,
                    &C::SaveColumnLayoutAs);
    RegisterCommand(kActionDeleteCurrentLayout, "ActionDeleteCurrentLayout", &C::CanDeleteCurrentLayout,
                    &C::DeleteCurrentLayout);
}

TTMColumnLayoutController::~TTMColumnLayoutController() {
    // The grid and store callbacks capture this, so both are cleared before the controller goes
    // away.
    if (m_grid)
        m_grid->SetOnChanged(nullptr);
    attachStore(nullptr);
}

// ---- binding -----------------------------------------------------------------------------------

void TTMColumnLayoutController::SetStore(TSTColumnListList* store) {
    m_store = store;
    // An explicit store takes precedence; with m_store null, GetStore falls back to the facade's
    // layouts.
    attachStore(GetStore());
}

TSTColumnListList* TTMColumnLayoutController::GetStore() const {
    if (m_store)
        return m_store;
    return GetFacade() ? &GetFacade()->GetColumnLayouts() : nullptr;
}

void TTMColumnLayoutController::FacadeChanged() {
    attachStore(GetStore());
}

void TTMColumnLayoutController::attachStore(TSTColumnListList* store) {
    // Reattaching the same store keeps its callback. Otherwise the old store is unhooked before
    // the new one is hooked, so at most one store reports here.
    if (m_attachedStore == store)
        return;
    if (m_attachedStore)
        m_attachedStore->SetOnChange(nullptr);
    m_attachedStore = store;
    if (store)
        store->SetOnChange([this](std::int32_t kind) { storeChanged(kind); });
}

void TTMColumnLayoutController::SetComboBox(QComboBox* combo) {
    if (m_combo)
        disconnect(m_combo, nullptr, this, nullptr);
    m_combo = combo;
    if (combo) {
        combo->setObjectName(QStringLiteral("ColumnLayoutCombo"));
        connect(combo, &QComboBox::currentIndexChanged, this, &TTMColumnLayoutController::comboChosen);
    }
}

void TTMColumnLayoutController::Bind(std::int32_t kind, IColumnLayoutGrid* grid) {
    // Pending in-place edits end first (an editor losing the focus commits), so that the layout is
    // taken from settled columns.
    for (IColumnLayoutGrid* g : {m_grid, grid})
        if (QWidget* focus = QApplication::focusWidget();
            g && focus && focus != g->GetView().viewport() && g->GetView().viewport()->isAncestorOf(focus))
            focus->clearFocus();
    // Runs while m_grid and m_kind still name the old grid, so the capture goes into the old
    // kind's current layout.
    SaveCurrentIfModified(true);
    if (m_grid)
        m_grid->SetOnChanged(nullptr);
    m_grid = grid;
    m_kind = kind;
    if (grid)
        grid->SetOnChanged([this] { gridChanged(); });
    FillCombo();
    // Cleared after FillCombo's apply, because applying a stored layout is not a user change.
    m_modified = false;
}

// ---- the combo box and the store -----------------------------------------------------------------

void TTMColumnLayoutController::FillCombo() {
    TSTColumnListList* store = GetStore();
    if (!store || !m_grid) {
        if (m_combo) {
            // The signals are blocked, so clearing does not reach comboChosen.
            const QSignalBlocker block(m_combo);
            m_combo->clear();
        }
        return;
    }
    // While m_filling is set, storeChanged ignores AddNew and comboChosen ignores index changes.
    // The catch resets the flag if the store throws, and the single apply happens at the end.
    m_filling = true;
    try {
        if (store->CountOfKind(m_kind) == 0) {
            const std::string_view name =
                m_kind == lvkResourceView ? kDefaultResourceViewLayoutName : kDefaultTaskViewLayoutName;
            // The default layout takes the grid's present arrangement and is named by the view
            // kind.
            if (TSTColumnList* layout = store->AddNew(name)) {
                layout->ViewKind = m_kind;
                CaptureColumnLayout(*m_grid, *layout);
            }
        }
        TSTColumnList* current = store->GetCurrent(m_kind);
        if (m_combo) {
            const QSignalBlocker block(m_combo);
            m_combo->clear();
            for (int n = 0; n < store->CountOfKind(m_kind); ++n)
                m_combo->addItem(toQString(store->LayoutOfKind(m_kind, n)->Name));
            // Rows were added in LayoutOfKind order, so IndexOfKind gives the current layout's
            // row.
            m_combo->setCurrentIndex(store->IndexOfKind(current, m_kind));
        }
    } catch (...) {
        m_filling = false;
        throw;
    }
    m_filling = false;
    // Runs after m_filling is cleared, so the combo and the grid agree.
    applyCurrent();
}

void TTMColumnLayoutController::applyCurrent() {
    TSTColumnListList* store = GetStore();
    if (!store || !m_grid)
        return;
    if (const TSTColumnList* current = store->GetCurrent(m_kind))
        ApplyColumnLayout(*current, *m_grid);
    m_modified = false;
}

void TTMColumnLayoutController::selectInCombo(const TSTColumnList* layout) {
    TSTColumnListList* store = GetStore();
    if (!m_combo || !store)
        return;
    // Blocked, so selecting the row does not call comboChosen and apply a second time.
    const QSignalBlocker block(m_combo);
    m_combo->setCurrentIndex(store->IndexOfKind(layout, m_kind));
}

void TTMColumnLayoutController::storeChanged(std::int32_t kind) {
    // Ignores other kinds and the changes the controller makes itself while m_filling is set.
    if (m_filling || kind != m_kind || !m_grid)
        return;
    TSTColumnListList* store = GetStore();
    if (!store)
        return;
    selectInCombo(store->GetCurrent(kind));
    applyCurrent();
}

void TTMColumnLayoutController::comboChosen(int index) {
    TSTColumnListList* store = GetStore();
    if (m_filling || !store || !m_grid || index < 0)
        return;
    TSTColumnList* chosen = store->LayoutOfKind(m_kind, index);
    if (!chosen)
        return;
    if (store->GetCurrent(m_kind) != chosen)
        store->SetCurrent(m_kind, chosen); // the store's change applies it
    else
        applyCurrent();
    m_modified = false;
}

void TTMColumnLayoutController::gridChanged() {
    // Changes are tracked only with a store and an open facade.
    if (!m_grid || !GetStore() || !GetFacade() || !GetFacade()->IsOpen())
        return;
    m_modified = true;
}

// ---- commands ----------------------------------------------------------------------------------

ITMPrompt& TTMColumnLayoutController::prompt() const {
    return GetFacade() ? GetFacade()->GetPrompt() : silentPrompt;
}

bool TTMColumnLayoutController::CanChooseColumnLayout() const {
    return m_combo && m_grid && GetStore() && GetFacade() && GetFacade()->IsOpen();
}

bool TTMColumnLayoutController::CanSaveColumnLayoutAs() const {
    return m_combo && m_grid && GetStore();
}

void TTMColumnLayoutController::SaveColumnLayoutAs() {
    TSTColumnListList* store = GetStore();
    if (!store || !m_grid)
        return;
    const TSTColumnList* current = store->GetCurrent(m_kind);
    const std::string proposal =
        current ? current->Name : std::string(kLayoutNameProposalPrefix) + std::to_string(store->GetCount());
    const std::optional<std::string> name =
        m_nameQuery ? m_nameQuery(proposal, proposal)
                    : TFrmColumnLayoutName::Ask(m_dialogParent, proposal, proposal);
    if (!name || name->empty())
        return;
    SaveAs(*name);
}

void TTMColumnLayoutController::SaveAs(const std::string& name) {
    TSTColumnListList* store = GetStore();
    if (!store || !m_grid || name.empty())
        return;
    TSTColumnList* layout = store->Find(name);
    // The name is looked up in the whole store. A layout of that name for another kind is refused,
    // not replaced.
    if (layout && layout->ViewKind != m_kind) {
        prompt().Tell(EMessageKind::Error, messageText(kLayoutOnAnotherViewText, name));
        return;
    }
    if (layout) {
        // An existing layout of this kind is overwritten only after the user confirms.
        if (!prompt().Ask(messageText(kReplaceLayoutQuestion, name)))
            return;
    } else {
        layout = store->AddNew(name);
        if (!layout)
            return;
        layout->ViewKind = m_kind;
    }
    CaptureColumnLayout(*m_grid, *layout);
    // This keeps storeChanged from re-applying the layout that was just captured.
    m_filling = true; // the layout is the grid's arrangement: nothing to apply on the way
    store->SetCurrent(m_kind, layout);
    m_filling = false;
    // FillCombo lists the new name and applies the current layout, which already matches the grid.
    FillCombo();
    m_modified = false;
}

bool TTMColumnLayoutController::CanDeleteCurrentLayout() const {
    const TSTColumnListList* store = GetStore();
    // At least two layouts of the kind are required, so deleting never leaves the kind empty.
    return m_combo && m_grid && store && m_combo->currentIndex() >= 0 && store->CountOfKind(m_kind) > 1;
}

void TTMColumnLayoutController::DeleteCurrentLayout() {
    TSTColumnListList* store = GetStore();
    if (!CanDeleteCurrentLayout())
        return;
    // The layout removed is the one selected in the combo box, found by its row among the kind's
    // layouts.
    const TSTColumnList* selected = store->LayoutOfKind(m_kind, m_combo->currentIndex());
    if (!selected)
        return;
    const std::string name = selected->Name;
    if (!prompt().Ask(messageText(kDeleteLayoutQuestion, name)))
        return;
    store->Remove(name);
    // The combo box is relisted and the store's current layout is applied.
    FillCombo();
}

bool TTMColumnLayoutController::IsModified() {
    // Visibility changes the header did not report reach gridChanged now, before the flag is read.
    if (m_grid)
        m_grid->CheckVisibility();
    return m_modified;
}

void TTMColumnLayoutController::SetModified(bool modified) {
    // What the grid has not told yet counts as told now.
    if (m_grid)
        m_grid->CheckVisibility();
    m_modified = modified;
}

void TTMColumnLayoutController::SaveCurrentIfModified(bool ask) {
    TSTColumnListList* store = GetStore();
    // IsModified comes first so that its visibility check runs before the test.
    if (!IsModified() || !store || !m_grid)
        return;
    TSTColumnList* current = store->GetCurrent(m_kind);
    if (!current)
        return;
    // Declining leaves m_modified set, so the question comes back on the next call.
    if (ask && !prompt().Ask(kSaveChangedLayoutQuestion))
        return;
    CaptureColumnLayout(*m_grid, *current);
    // Relisting happens before SetCurrent, so FillCombo's apply uses the layout just captured.
    FillCombo();
    store->SetCurrent(m_kind, current);
    m_modified = false;
}

// ---- facade ------------------------------------------------------------------------------------

void TTMColumnLayoutController::BeforeSave(IByteStream*) {
    // Before a save, changes go into the current layout without asking.
    SaveCurrentIfModified(false);
}

void TTMColumnLayoutController::AfterLoad(IByteStream*, bool) {
    // After a load nothing counts as modified, including visibility changes the grid had not yet
    // reported.
    SetModified(false);
}

} // namespace qel
