/*
 * Keeps the filter bar's rows and the work filter of the facade's filter manager in step, in both
 * directions. Edits of a row reach ApplyRows, which clears the work filter and rebuilds every
 * condition from the per-row data objects inside one manager update. Filter events only set a
 * pending flag, and OnEndBatch turns it into a single RefreshFromModel, which writes the
 * conditions back into the rows, data objects and preset box. The m_refreshing flag, held by
 * TGuard, stops the widget signals fired during a redraw from feeding back into ApplyRows or
 * presetChosen. The preset commands, the "Save Filter As" submenu and the name dialog are built on
 * the same manager.
 */
#include "views/filterbar/TMFilterCtrl.h"

#include "base/Errors.h"
#include "base/Text.h"
#include "database/TMFacade.h"
#include "filter/TMFilterItemFieldTypes.h"
#include "filter/TMFilterManager.h"
#include "model/TMEvents.h"
#include "model/TMResource.h"
#include "model/TMUpdateBracket.h"
#include "model/Task.h"
#include "views/framework/StatusImages.h"
#include "views/framework/TMPopupEdit.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <exception>
#include <set>

namespace qel {

namespace {

// Passes the size explicitly because a string_view need not end in a null character.
QString qText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Tags 5 to 9 are the date rows and index m_dates. Tags 0 and 4 are handled separately as the
// completion and task-name rows.
bool isDateTag(int tag) {
    return tag >= 5 && tag <= 9;
}

// Tag 1 is the status list, tag 2 the priority list and tag 3 the resource list. Each indexes
// m_arrays.
bool isArrayTag(int tag) {
    return tag >= 1 && tag <= 3;
}

// Sets the guard for the lifetime of the object, so that controls the controller itself changes do
// not write back into the filter.
class TGuard {
public:
    // Keeps the previous value so nesting works. RefreshFromModel holds a guard while it calls
    // refillPresets, which takes its own. The inner guard restores true rather than false, so the
    // outer scope stays protected until it ends.
    explicit TGuard(bool& flag) : m_flag(flag), m_previous(flag) { m_flag = true; }
    ~TGuard() { m_flag = m_previous; }
    TGuard(const TGuard&) = delete;
    TGuard& operator=(const TGuard&) = delete;

private:
    bool& m_flag;
    bool m_previous;
};

} // namespace

// The label, edit and buttons are children of the stack dialog, so Qt destroys them with it when
// the function returns.
std::optional<std::string> askFilterPresetName(QWidget* parent) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("FilterPresetNameDialog"));
    dialog.setWindowTitle(qText(kPresetNameCaption));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(qText(kPresetNameLabel), &dialog));
    auto* name = new QLineEdit(&dialog);
    name->setObjectName(QStringLiteral("EditPresetName"));
    layout->addWidget(name);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setEnabled(false);
    QObject::connect(name, &QLineEdit::textChanged, ok,
                     [ok](const QString& text) { ok->setEnabled(!text.isEmpty()); });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // The empty check repeats the button rule, because the dialog can also be accepted by other
    // means than the Ok button.
    if (dialog.exec() != QDialog::Accepted || name->text().isEmpty())
        return std::nullopt;
    return name->text().toStdString();
}

// Each handler only sets a flag. The redraw happens in OnEndBatch, so four events in one batch
// still give one RefreshFromModel.
TTMFilterCtrl::TTMFilterCtrl(QObject* owner) : TTMBaseCtrl(owner) {
    // Every filter event redraws the rows, once per batch however many kinds arrived.
    for (const std::uint8_t kind :
         {evFilterChanged, evFilterPresetDeleted, evFilterPresetReplaced, evFilterPresetAdded})
        RegisterEventHandler(kind, [this] { m_refreshPending = true; });
    using C = TTMFilterCtrl;
    RegisterCommand(kActionFilterPresetDelete, "ActionFilterPresetDelete", &C::CanDeletePreset,
                    &C::DeletePreset);
    RegisterCommand(kActionFilterCombo, "ActionFilterCombo", &C::CanChoosePreset, &C::ChoosePreset);
    RegisterCommand(kActionFilterPresetNew, "ActionFilterPresetNew", &C::CanSavePreset, &C::SavePreset);
    RegisterCommand(kActionFilterClear, "ActionFilterClear", &C::CanClearFilter, &C::ClearFilter);
}

// Unbinding first clears the pop-up callbacks and signal connections, so nothing left in the bar
// or menu calls into a destroyed controller.
TTMFilterCtrl::~TTMFilterCtrl() {
    SetFilterBar(nullptr);
    SetSaveAsMenu(nullptr);
}

TTMFilterManager* TTMFilterCtrl::filters() const {
    // No facade means no manager. Every caller treats nullptr as "nothing to do".
    return GetFacade() ? GetFacade()->GetFilterManager() : nullptr;
}

TFrmEditFilterCheckList& TTMFilterCtrl::GetCheckListForm() {
    // The forms are created on first use and shared by all rows of their kind. initPopup swaps
    // only the data object between rows.
    if (!m_checkListForm)
        m_checkListForm = std::make_unique<TFrmEditFilterCheckList>();
    return *m_checkListForm;
}

TFrmEditDateFilter& TTMFilterCtrl::GetDateForm() {
    if (!m_dateForm)
        m_dateForm = std::make_unique<TFrmEditDateFilter>();
    return *m_dateForm;
}

TTMArrayFilterDataObject* TTMFilterCtrl::GetArrayObject(int tag) {
    if (!isArrayTag(tag))
        return nullptr;
    // The array has four slots and only slots 1 to 3 are used, so the tag indexes it directly.
    auto& object = m_arrays[static_cast<std::size_t>(tag)];
    if (!object) {
        object = std::make_unique<TTMArrayFilterDataObject>();
        // Statuses 0 to 5 use their own number as key and as image index, so item N shows
        // StatusImage(N).
        if (tag == 1) {
            std::vector<QIcon> images;
            for (std::uint8_t status = 0; status < 6; ++status) {
                object->AddItem(std::to_string(status), statusName(status), status);
                images.push_back(StatusImage(status));
            }
            object->SetImages(std::move(images));
        } else if (tag == 2) {
            for (std::uint8_t priority = 0; priority < 6; ++priority)
                object->AddItem(std::to_string(priority), priorityName(priority));
        } else {
            // Only the resource list offers the "empty" choice. Its items come from the resource
            // manager rather than a fixed range.
            object->SetShowEmptyOption(true);
            rebuildResources(*object);
        }
    }
    return object.get();
}

TTMDateFilterDataObject* TTMFilterCtrl::GetDateObject(int tag) {
    if (!isDateTag(tag))
        return nullptr;
    auto& object = m_dates[static_cast<std::size_t>(tag)];
    if (!object)
        object = std::make_unique<TTMDateFilterDataObject>();
    return object.get();
}

// Rebuilds the list from the current resources while keeping the check marks by id. A resource
// that no longer exists loses its check. Without a resource manager the list stays empty.
void TTMFilterCtrl::rebuildResources(TTMArrayFilterDataObject& object) {
    std::set<std::string, std::less<>> checked;
    for (const TTMArrayFilterDataObjectItem& item : object.Items())
        if (item.Checked)
            checked.insert(item.Key);
    object.Items().clear();
    TTMResourceManager* resources = GetFacade() ? GetFacade()->GetResourceManager() : nullptr;
    if (!resources)
        return;
    for (int i = 0; i < resources->GetCount(); ++i) {
        const ITMResource& resource = resources->GetResource(i);
        object.AddItem(resource.GetId(), resource.GetName());
        object.Items().back().Checked = checked.contains(resource.GetId());
    }
}

// ---- controls ------------------------------------------------------------------------------------

void TTMFilterCtrl::SetFilterBar(TFilterBar* bar) {
    // Drops every connection made by hookBar, so the old bar's signals no longer reach ApplyRows.
    for (const QMetaObject::Connection& connection : m_connections)
        disconnect(connection);
    m_connections.clear();
    if (m_bar) {
        // The old bar's edits hold lambdas capturing this, so they are cleared before the pointer
        // changes.
        for (const TFilterBarRow& row : kFilterBarRows) {
            if (TTMPopupEdit* edit = m_bar->GetPopupEdit(row.Tag)) {
                edit->Properties().OnInitPopup = nullptr;
                edit->Properties().OnCloseUp = nullptr;
            }
        }
    }
    m_bar = bar;
    if (!bar)
        return;
    // Refreshes right away so the new bar shows the current work filter.
    hookBar();
    RefreshFromModel();
}

void TTMFilterCtrl::hookBar() {
    // Every edit of a row goes through this check, so signals raised while the controller redraws
    // the rows are ignored.
    const auto apply = [this] {
        if (!m_refreshing)
            ApplyRows();
    };
    m_connections.push_back(
        connect(m_bar->GetCompletionEdit(), &QComboBox::currentIndexChanged, this, apply));
    // The task name is taken only on Enter. Typing alone changes neither m_taskName nor the
    // filter.
    m_connections.push_back(connect(m_bar->GetTaskNameEdit(), &QLineEdit::returnPressed, this, [this, apply] {
        m_taskName = m_bar->GetTaskNameEdit()->text();
        apply();
    }));
    for (const TFilterBarRow& row : kFilterBarRows) {
        TTMPopupEdit* edit = m_bar->GetPopupEdit(row.Tag);
        if (!edit)
            continue;
        const int tag = row.Tag;
        // The tag is captured by value, so each edit opens the form and object of its own row.
        edit->Properties().OnInitPopup = [this, tag](TTMPopupEdit& e) { initPopup(tag, e); };
        edit->Properties().OnCloseUp = [this](TTMPopupEdit& e) { m_popupCtrl.CloseUp(e); };
        edit->Properties().OnCloseQuery = nullptr;
        m_connections.push_back(connect(edit, &TTMPopupEdit::valueChanged, this, apply));
    }
    m_connections.push_back(
        connect(m_bar->GetPresetCombo(), &QComboBox::currentIndexChanged, this, [this](int index) {
            if (!m_refreshing)
                presetChosen(index);
        }));
}

void TTMFilterCtrl::initPopup(int tag, TTMPopupEdit& edit) {
    // The pop-up controller leaves the previous row's form and object first.
    m_popupCtrl.SetPopupEditForm(nullptr);
    m_popupCtrl.SetDataObject(nullptr);
    ITMPopupEditForm* form = nullptr;
    ITMDataObjectToString* object = nullptr;
    if (isDateTag(tag)) {
        TTMDateFilterDataObject* date = GetDateObject(tag);
        // Tasks always have these two dates.
        if (tag == 6 || tag == 7)
            date->ShowEmptyOption = false;
        form = &GetDateForm();
        // A row without a remembered size starts from the form's own size, not another row's.
        GetDateForm().resize(TFrmEditDateFilter::DesignSize());
        object = date;
    } else if (isArrayTag(tag)) {
        TTMArrayFilterDataObject* list = GetArrayObject(tag);
        // The resource list is rebuilt on each drop-down, so resources added since the last redraw
        // appear in it.
        if (tag == 3)
            rebuildResources(*list);
        form = &GetCheckListForm();
        GetCheckListForm().resize(TFrmEditFilterCheckList::DesignSize());
        object = list;
    } else {
        return;
    }
    m_popupCtrl.SetPopupEditForm(form);
    m_popupCtrl.SetDataObject(object);
    // Each row keeps its own pop-up position section, e.g. "PopupPosition5" for tag 5.
    m_popupCtrl.SetIniSection("PopupPosition" + std::to_string(tag));
    m_popupCtrl.InitPopup(edit);
}

void TTMFilterCtrl::SetSaveAsMenu(QMenu* menu) {
    if (m_saveAsMenu) {
        // Removes every connection from the old menu to this controller, including aboutToShow.
        // The entries added for presets are deleted, while the menu's own first entry is kept.
        disconnect(m_saveAsMenu, nullptr, this, nullptr);
        qDeleteAll(m_presetActions);
        m_presetActions.clear();
    }
    m_saveAsMenu = menu;
    if (menu)
        connect(menu, &QMenu::aboutToShow, this, &TTMFilterCtrl::fillSaveAsMenu);
}

void TTMFilterCtrl::fillSaveAsMenu() {
    if (!m_saveAsMenu)
        return;
    // Entries from the previous pop-up are deleted first, so the list never doubles.
    qDeleteAll(m_presetActions);
    m_presetActions.clear();
    TTMFilterManager* manager = filters();
    if (!manager)
        return;
    // Replacing a preset with an empty filter is not offered. The entries are shown but disabled.
    const bool enabled = !manager->GetWorkItem().IsEmpty();
    for (int i = 0; i < manager->GetPresetCount(); ++i) {
        // The separator is added only when at least one preset exists. It is kept in
        // m_presetActions so the next pop-up deletes it too.
        if (i == 0)
            m_presetActions.push_back(m_saveAsMenu->addSeparator());
        // Escapes ampersands so Qt does not turn "&" in a preset name into a keyboard mnemonic.
        const std::string caption = escapeAmpersands(manager->GetPreset(i)->GetName());
        QAction* action = m_saveAsMenu->addAction(QString::fromStdString(caption));
        action->setEnabled(enabled);
        // The index is captured when the menu is filled. The menu is refilled on each pop-up, so
        // it matches the preset list at that time.
        connect(action, &QAction::triggered, this, [this, i] { ReplacePreset(i); });
        m_presetActions.push_back(action);
    }
}

// ---- applying and redrawing ----------------------------------------------------------------------

void TTMFilterCtrl::ApplyRows() {
    TTMFilterManager* manager = filters();
    // Without a bar, a manager or the field registry there is nothing to rebuild, and the filter
    // is left untouched.
    if (!m_bar || !manager || !GetFacade()->GetFilterStruct())
        return;
    const TTMFilterStruct& registry = *GetFacade()->GetFilterStruct();
    TTMFilterItem& work = manager->GetWorkItem();
    TTMEventListener& listener = GetEventListener();

    // The controller's own change is not heard: it redraws once at the end.
    listener.Enabled = false;
    std::exception_ptr failure;
    try {
        manager->BeginUpdate();
    } catch (...) {
        listener.Enabled = true;
        throw;
    }
    try {
        // The work filter is rebuilt from all rows, not patched. A row left unset ends up with no
        // condition.
        work.Clear(false);
        for (const TFilterBarRow& row : kFilterBarRows) {
            if (row.Tag >= registry.GetCount())
                continue;
            const ITMFilterStructItem& entry = registry.GetItem(row.Tag);
            const std::string& name = entry.GetFieldName();
            // The field is found or added only when a row has something to set, so an unset row
            // adds no empty field.
            const auto condition = [&]() -> TTMFilterItemField& {
                if (TTMFilterItemField* field = work.FindField(name))
                    return *field;
                return work.AddField(entry.GetFieldClassName(), name);
            };
            if (row.Tag == 0) {
                const int value = m_bar->GetCompletionEdit()->currentData().toInt();
                // The value 0 means no completion condition, and no field is added for it.
                if (value > 0)
                    if (auto* done = dynamic_cast<TTMFilterItemField_Integer*>(&condition())) {
                        done->SetHasValue(true);
                        done->SetValue(value);
                    }
            } else if (row.Tag == 4) {
                if (!m_taskName.isEmpty())
                    if (auto* text = dynamic_cast<TTMFilterItemField_String*>(&condition()))
                        text->SetText(m_taskName.toStdString());
            } else if (const TTMDateFilterDataObject* date = GetDateObject(row.Tag)) {
                if (date->Mode != dfmNone)
                    if (auto* field = dynamic_cast<TTMFilterItemField_Date*>(&condition())) {
                        field->SetMode(date->Mode);
                        field->SetDateFrom(date->DateFrom);
                        field->SetDateTo(date->DateTo);
                        field->SetDateValue(date->DateValue);
                        field->SetRelativePeriod(date->RelativePeriod);
                        field->SetCompareOp(date->CompareOp);
                        field->SetShowEmpty(date->ShowEmpty);
                    }
            } else if (const TTMArrayFilterDataObject* list = GetArrayObject(row.Tag)) {
                // A list with nothing checked still gets a condition when empty tasks are hidden.
                // The field then holds only the hide flag and no keys.
                if (list->AnyChecked() || list->GetHideEmpty() == 1)
                    if (auto* keys = dynamic_cast<TTMFilterItemField_Array*>(&condition())) {
                        keys->SetHideEmpty(list->GetHideEmpty());
                        for (const TTMArrayFilterDataObjectItem& item : list->Items())
                            if (item.Checked)
                                keys->AddKey(item.Key, item.Caption);
                    }
            }
        }
    } catch (...) {
        // The first exception is kept and rethrown only after the manager is notified, the update
        // is ended, the listener is re-enabled and the rows are redrawn. Later exceptions are
        // dropped in favour of the first.
        failure = std::current_exception();
    }
    // Whatever was reached is announced, the bracket closed and the rows redrawn.
    try {
        manager->NotifyChanged();
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    try {
        manager->EndUpdate();
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    listener.Enabled = true;
    // The redraw is needed because the listener was off and did not hear the controller's own
    // change.
    RefreshFromModel();
    if (failure)
        std::rethrow_exception(failure);
}

void TTMFilterCtrl::RefreshFromModel() {
    if (!m_bar)
        return;
    // Setting a combo index or edit text below fires signals. The guard makes the apply lambda and
    // the preset handler ignore them.
    const TGuard guard(m_refreshing);
    TTMFilterManager* manager = filters();
    const TTMFilterStruct* registry = GetFacade() ? GetFacade()->GetFilterStruct() : nullptr;
    const TTMFilterItem* work = manager ? &manager->GetWorkItem() : nullptr;
    for (const TFilterBarRow& row : kFilterBarRows) {
        // Every tag has its row; a bar without one is a programming error.
        if (!m_bar->FindRow(row.Tag))
            assertionFailure("TMFilterCtrl", __LINE__);
        const TTMFilterItemField* condition = nullptr;
        if (work && registry && row.Tag < registry->GetCount())
            condition = work->FindField(registry->GetItem(row.Tag).GetFieldName());
        m_bar->SetRowFiltered(row.Tag, condition && !condition->IsEmpty());
        if (row.Tag == 0) {
            int value = 0;
            if (const auto* done = dynamic_cast<const TTMFilterItemField_Integer*>(condition);
                done && done->GetHasValue())
                value = done->GetValue();
            QComboBox* box = m_bar->GetCompletionEdit();
            // An absent value makes findData return -1, and max picks entry 0. For example, value
            // 0 with no matching entry selects the first entry.
            box->setCurrentIndex(std::max(0, box->findData(value)));
        } else if (row.Tag == 4) {
            const auto* text = dynamic_cast<const TTMFilterItemField_String*>(condition);
            m_taskName = text ? QString::fromStdString(text->GetText()) : QString();
            m_bar->GetTaskNameEdit()->setText(m_taskName);
        } else if (TTMDateFilterDataObject* date = GetDateObject(row.Tag)) {
            // The mode is reset first, so a row whose condition is gone shows empty text. The
            // other fields keep their last values for the next edit.
            date->Mode = dfmNone;
            if (const auto* field = dynamic_cast<const TTMFilterItemField_Date*>(condition)) {
                date->Mode = field->GetMode();
                date->DateFrom = field->GetDateFrom();
                date->DateTo = field->GetDateTo();
                date->DateValue = field->GetDateValue();
                date->RelativePeriod = field->GetRelativePeriod();
                date->CompareOp = field->GetCompareOp();
                date->ShowEmpty = field->GetShowEmpty();
            }
            m_bar->GetPopupEdit(row.Tag)->SetText(QString::fromStdString(date->ToString()));
        } else if (TTMArrayFilterDataObject* list = GetArrayObject(row.Tag)) {
            if (row.Tag == 3)
                rebuildResources(*list);
            // The checks and the hide flag are cleared before copying the field's keys, so a
            // removed condition leaves no stale marks.
            list->CheckAll(false);
            list->SetHideEmpty(0);
            if (const auto* keys = dynamic_cast<const TTMFilterItemField_Array*>(condition)) {
                list->SetHideEmpty(keys->GetHideEmpty());
                for (TTMArrayFilterDataObjectItem& item : list->Items())
                    item.Checked = keys->HasKey(item.Key);
            }
            m_bar->GetPopupEdit(row.Tag)->SetText(QString::fromStdString(list->ToString()));
        }
    }
    // The preset box is redrawn last, after the rows, while the guard from this method is still
    // set.
    refillPresets();
}

void TTMFilterCtrl::refillPresets() {
    if (!m_bar)
        return;
    const TGuard guard(m_refreshing);
    QComboBox* box = m_bar->GetPresetCombo();
    box->clear();
    TTMFilterManager* manager = filters();
    if (!manager)
        return;
    const TTMFilterItem& work = manager->GetWorkItem();
    int selected = -1;
    // The preset index is stored as item data next to the name.
    for (int i = 0; i < manager->GetPresetCount(); ++i) {
        const TTMFilterItem* preset = manager->GetPreset(i);
        box->addItem(QString::fromStdString(preset->GetName()), i);
        // The last preset equal to the work filter is the one shown.
        if (work.SameAsItem(*preset))
            selected = i;
    }
    // When no preset equals the work filter, index -1 leaves the box empty, which
    // GetSelectedPreset reports as -1.
    box->setCurrentIndex(selected);
}

void TTMFilterCtrl::selectPreset(int index) {
    if (!m_bar)
        return;
    // Selecting an index programmatically must not apply that preset again through presetChosen.
    // An index out of range clears the selection.
    const TGuard guard(m_refreshing);
    QComboBox* box = m_bar->GetPresetCombo();
    box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
}

int TTMFilterCtrl::GetSelectedPreset() const {
    return m_bar ? m_bar->GetPresetCombo()->currentIndex() : -1;
}

void TTMFilterCtrl::presetChosen(int index) {
    TTMFilterManager* manager = filters();
    if (!manager || index < 0)
        return;
    // A preset equal to the work filter is not applied again, so choosing the already matching
    // entry announces no change.
    const TTMFilterItem* preset = manager->GetPreset(index);
    if (preset && !preset->SameAsItem(manager->GetWorkItem()))
        manager->ApplyPreset(index);
}

// ---- commands ------------------------------------------------------------------------------------

bool TTMFilterCtrl::CanDeletePreset() const {
    const TTMFilterManager* manager = filters();
    // True only when GetPreset returns a preset for the selected index, which is -1 when nothing
    // is selected.
    return manager && manager->GetPreset(GetSelectedPreset()) != nullptr;
}

void TTMFilterCtrl::DeletePreset() {
    TTMFilterManager* manager = filters();
    const int index = GetSelectedPreset();
    const TTMFilterItem* preset = manager ? manager->GetPreset(index) : nullptr;
    if (!preset)
        return;
    if (!GetFacade()->GetPrompt().Ask(
            formatText(kDeletePresetQuestion, {escapeAmpersands(preset->GetName())})))
        return;
    // After deletion the same index points at the following preset. When it was the last one, the
    // previous preset is used. For example, with three presets, deleting index 2 leaves two and
    // applies index 1. Deleting the only preset leaves next at -1 and applies nothing.
    int next = index;
    {
        TTMUpdateBracket bracket(*GetFacade());
        manager->DeletePreset(index);
        if (next >= manager->GetPresetCount())
            next = index - 1;
        if (next >= 0 && next < manager->GetPresetCount())
            manager->ApplyPreset(next);
        else
            next = -1;
    }
    // The selection is set after the bracket closes, so the box shows the chosen preset.
    selectPreset(next);
}

bool TTMFilterCtrl::CanChoosePreset() const {
    const TTMFilterManager* manager = filters();
    return manager && manager->GetPresetCount() > 0;
}

bool TTMFilterCtrl::CanSavePreset() const {
    const TTMFilterManager* manager = filters();
    return manager && !manager->GetWorkItem().IsEmpty();
}

void TTMFilterCtrl::SavePreset() {
    TTMFilterManager* manager = filters();
    if (!manager)
        return;
    // The name asker, when set, replaces the dialog.
    const std::optional<std::string> name = m_askName ? m_askName() : askFilterPresetName(m_bar);
    // Cancelling and an empty name both leave the presets unchanged.
    if (!name || name->empty())
        return;
    const int index = manager->SaveAsPreset(*name);
    // The box selects the index SaveAsPreset returns for the new preset.
    selectPreset(index);
}

void TTMFilterCtrl::ReplacePreset(int index) {
    TTMFilterManager* manager = filters();
    const TTMFilterItem* preset = manager ? manager->GetPreset(index) : nullptr;
    if (!preset)
        return;
    if (!GetFacade()->GetPrompt().Ask(
            formatText(kReplacePresetQuestion, {escapeAmpersands(preset->GetName())})))
        return;
    manager->ReplacePreset(index);
    selectPreset(index);
}

bool TTMFilterCtrl::CanClearFilter() const {
    // Clearing is allowed exactly when saving is: while the work filter has a condition.
    return CanSavePreset();
}

void TTMFilterCtrl::ClearFilter() {
    TTMFilterManager* manager = filters();
    // An empty work filter returns before the manager update is opened.
    if (!manager || manager->GetWorkItem().IsEmpty())
        return;
    TTMScopedUpdate<TTMFilterManager> bracket(*manager);
    manager->GetWorkItem().Clear(false);
}

// ---- the facade ----------------------------------------------------------------------------------

void TTMFilterCtrl::CanExecute(bool& allowed) {
    // Commands are enabled only while a facade is open.
    allowed = GetFacade() && GetFacade()->IsOpen();
}

void TTMFilterCtrl::FacadeChanged() {
    RefreshFromModel();
}

void TTMFilterCtrl::AfterLoad(IByteStream*, bool) {
    RefreshFromModel();
}

void TTMFilterCtrl::BeginUpdate() {
    // Grid painting is switched off between BeginUpdate and EndUpdate, so the rows redraw once at
    // the end.
    if (m_bar)
        m_bar->GetGrid()->setUpdatesEnabled(false);
}

void TTMFilterCtrl::EndUpdate() {
    if (m_bar)
        m_bar->GetGrid()->setUpdatesEnabled(true);
}

void TTMFilterCtrl::OnEndBatch() {
    // The flag is cleared before the base class handles the batch, where the event handlers can
    // set it again. If any did, one redraw follows. For example, evFilterChanged and
    // evFilterPresetAdded arriving together give a single RefreshFromModel.
    m_refreshPending = false;
    TTMBaseCtrl::OnEndBatch();
    if (m_refreshPending) {
        m_refreshPending = false;
        RefreshFromModel();
    }
}

} // namespace qel
