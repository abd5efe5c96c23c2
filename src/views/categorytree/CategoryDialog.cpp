/*
 * TFrmCategory maps a TCategoryDataObject onto a name edit and an image combo through the base
 * dialog's hooks. LoadFromData fills the controls, ValidateInput rejects a blank name, and
 * SaveToData writes the controls back. TTMCategoryEditController runs that dialog over a local
 * data object. Only when the dialog was accepted does it find the category again, write name and
 * image inside a TTMUpdateBracket, notify the category manager, and save through the save handler
 * or else SaveDatabase.
 */
#include "views/categorytree/CategoryDialog.h"

#include "base/Text.h"
#include "database/TMFacade.h"
#include "model/TMUpdateBracket.h"
#include "views/framework/CategoryImages.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>

namespace qel {

TFrmCategory::TFrmCategory(QWidget* parent, EMode mode, TCategoryDataObject& data)
    : TFrmBaseEdit(parent, "TFrmCategory", tr("Category"), mode), m_name(new QLineEdit),
      m_image(new QComboBox) {
    m_name->setObjectName(QStringLiteral("EditName"));
    m_name->setMaxLength(kCategoryNameMaxLength);
    m_image->setObjectName(QStringLiteral("ComboImage"));
    m_image->setIconSize(QSize(16, 16));
    // Each item carries its image index as item data, and SaveToData reads that data rather than
    // the combo row.
    for (int i = 0; i < CategoryImageCount(); ++i)
        m_image->addItem(CategoryImage(i), QString(), i);
    auto* form = new QFormLayout(ContentArea());
    form->addRow(tr("Name:"), m_name);
    form->addRow(tr("Image:"), m_image);
    setMinimumWidth(320);
    SetDataObject(&data);
}

TFrmCategory::~TFrmCategory() = default;

TCategoryDataObject& TFrmCategory::data() const {
    return static_cast<TCategoryDataObject&>(*GetDataObject());
}

// ok is only ever set to false, so a filled name leaves it as the caller passed it. The message is
// built from the string_view with its explicit size.
void TFrmCategory::ValidateInput(bool& ok, QString& message, bool focusOnError) {
    // A name of blanks only would show as an empty node: it counts as no name.
    if (m_name->text().trimmed().isEmpty()) {
        ok = false;
        message = QString::fromLatin1(kCategoryNameRequiredMessage.data(),
                                      static_cast<qsizetype>(kCategoryNameRequiredMessage.size()));
        if (focusOnError)
            m_name->setFocus(Qt::OtherFocusReason);
    }
}

void TFrmCategory::ClearControls() {
    m_name->clear();
    // Clearing gives an empty name and the first picture, or -1 when the combo has no items.
    m_image->setCurrentIndex(m_image->count() > 0 ? 0 : -1);
}

void TFrmCategory::LoadFromData() {
    m_name->setText(QString::fromStdString(data().Name));
    // A picture outside the list (or none, -1) shows no picture and is kept as it is.
    const int index = data().ImageIndex;
    m_image->setCurrentIndex(index >= 0 && index < m_image->count() ? index : -1);
}

void TFrmCategory::SaveToData() {
    data().Name = m_name->text().toStdString();
    const int index = m_image->currentIndex();
    // With no picture shown (-1), ImageIndex keeps its loaded value. A category with index 99,
    // outside the list, still has 99 after saving.
    if (index >= 0)
        data().ImageIndex = m_image->itemData(index).toInt();
}

QString TFrmCategory::GetDialogCaption() const {
    return GetMode() == EMode::New ? tr("Create Category") : tr("Edit Category");
}

TTMCategoryEditController::TTMCategoryEditController(QObject* owner) : TTMBaseCtrl(owner) {}

TTMCategoryEditController::~TTMCategoryEditController() {
    SetFacade(nullptr);
}

// Both paths also require the dialog's own IsAccepted, so a runner that returns true for a dialog
// that was not accepted still counts as a cancel. The dialog is local and is destroyed on return,
// while data outlives it.
bool TTMCategoryEditController::runDialog(TFrmBaseEdit::EMode mode, TCategoryDataObject& data) {
    TFrmCategory dialog(m_dialogParent, mode, data);
    if (m_runner)
        return m_runner->Run(dialog) && dialog.IsAccepted();
    return dialog.exec() == QDialog::Accepted && dialog.IsAccepted();
}

ITMCategory* TTMCategoryEditController::NewCategory(ITMCategory& parent) {
    TTMFacade* facade = GetFacade();
    ITMCategoryManager* manager = facade ? facade->GetCategoryManager() : nullptr;
    if (!manager)
        return nullptr;
    // The parent's id and its root flag are copied before the dialog runs. Only these copies are
    // used afterwards, not the parent reference.
    const std::string parentId = parent.GetId();
    const bool parentIsRoot = parent.IsRoot();
    TCategoryDataObject data;
    if (!runDialog(TFrmBaseEdit::EMode::New, data))
        return nullptr;
    // The dialog ran a message loop: the parent is looked up again, in case it went meanwhile.
    ITMCategory* target = parentIsRoot ? &manager->GetRoot() : manager->FindCategory(parentId);
    if (!target)
        return nullptr;
    ITMCategory* created = nullptr;
    {
        // The bracket covers adding the child, setting its fields and the notification. save runs
        // only after the bracket has closed.
        TTMUpdateBracket bracket(*facade);
        created = &target->AddChild();
        created->SetName(data.Name);
        created->SetImageIndex(data.ImageIndex);
        manager->NotifyCategoryAdded(*created);
    }
    save();
    return created;
}

bool TTMCategoryEditController::EditCategory(ITMCategory& category) {
    TTMFacade* facade = GetFacade();
    ITMCategoryManager* manager = facade ? facade->GetCategoryManager() : nullptr;
    // The root cannot be edited, and without a category manager nothing is done.
    if (!manager || category.IsRoot())
        return false;
    const std::string id = category.GetId();
    TCategoryDataObject data;
    // The working copy starts from the category's current name and picture.
    data.Name = category.GetName();
    data.ImageIndex = category.GetImageIndex();
    if (!runDialog(TFrmBaseEdit::EMode::Edit, data))
        return false;
    // The category is looked up by id after the dialog. If it is gone, nothing is written and the
    // result is false.
    ITMCategory* target = manager->FindCategory(id);
    if (!target)
        return false;
    {
        TTMUpdateBracket bracket(*facade);
        target->SetName(data.Name);
        target->SetImageIndex(data.ImageIndex);
        manager->NotifyCategoryChanged(*target);
    }
    save();
    return true;
}

void TTMCategoryEditController::save() {
    // A set handler replaces SaveDatabase entirely.
    if (m_save) {
        m_save();
        return;
    }
    SaveDatabase();
}

} // namespace qel
