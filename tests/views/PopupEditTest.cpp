/*
 * Tests a drop-down edit whose pop-up is an edit form. A controller ties the form, the data object
 * and the edit together: Ok saves the form into the data object and puts its ToString text into
 * the edit, and Cancel leaves both alone. The size the user gives the pop-up is written to the
 * form's settings file under the controller's ini section and restored on the next drop-down. The
 * last test uses the same form as a standalone dialog, whose caption and Ok button follow its
 * modified flag.
 */
#include "shell/IniFile.h"
#include "views/framework/EditDialogBase.h"
#include "views/framework/TMBasePopupEditCtrl.h"
#include "views/framework/TMPopupEdit.h"

#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace qel {
namespace {

// The small data object of a drop-down: a text.
struct NameData final : ITMDataObjectToString {
    std::string name;
    // The "Name: " prefix is what the edit is expected to show after Ok, so the test can tell the
    // edit's text came through this method.
    std::string ToString() const override { return "Name: " + name; }
};

// An edit form with one field, as the filter bar's drop-downs have.
class NameForm final : public TFrmBaseEdit {
public:
    explicit NameForm(QWidget* parent)
        : TFrmBaseEdit(parent, "TFrmNameForm", QStringLiteral("Name"), EMode::Edit) {
        auto* layout = new QVBoxLayout(ContentArea());
        field = new QLineEdit(ContentArea());
        layout->addWidget(field);
        resize(300, 120);
    }
    QLineEdit* field;

protected:
    void ClearControls() override { field->clear(); }
    void LoadFromData() override {
        // The dynamic_cast leaves the field untouched when no data object is set or it has another
        // type.
        if (auto* object = dynamic_cast<NameData*>(GetDataObject()))
            field->setText(QString::fromStdString(object->name));
    }
    void SaveToData() override {
        // Save mirrors Load: only a NameData receives the field's text, which is how Ok reaches
        // data.name.
        if (auto* object = dynamic_cast<NameData*>(GetDataObject()))
            object->name = field->text().toStdString();
    }
};

class PopupEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        // Settings files go into the temporary folder, so saved pop-up sizes start empty in each
        // test. The trailing slash is added because the folder is passed as a string prefix.
        TFrmBase::SetLayoutFolder(QDir(folder.path()).absolutePath().toStdString() + "/");
        window.resize(400, 300);
        edit = new TTMPopupEdit(&window);
        form = new NameForm(&window);
        controller.SetPopupEditForm(form);
        controller.SetDataObject(&data);
        controller.SetPopupProp(edit);
        window.show();
    }
    // Clears the layout folder set in SetUp, because the temporary folder is deleted with the
    // fixture.
    void TearDown() override { TFrmBase::SetLayoutFolder({}); }

    // Opens the drop-down, lets the user resize the pop-up and closes it with Ok or Cancel; returns
    // the panel's size before it closed.
    QSize dropDownAndClose(bool ok, QSize userSize = {}) {
        edit->DropDown();
        EXPECT_TRUE(edit->IsDroppedDown());
        if (userSize.isValid()) {
            form->window()->resize(userSize); // the pop-up's size grip
            // Lets the resize reach the form before its size is read below.
            QCoreApplication::processEvents();
        }
        // The size is read while the pop-up is still open, before Ok or Cancel closes it.
        const QSize size = form->size();
        if (ok) {
            form->field->setText(QStringLiteral("Alpha & Beta"));
            form->Ok();
        } else {
            form->Cancel();
        }
        EXPECT_FALSE(edit->IsDroppedDown());
        return size;
    }

    QTemporaryDir folder;
    QWidget window;
    TTMPopupEdit* edit = nullptr;
    NameForm* form = nullptr;
    NameData data;
    TTMBasePopupeditCtrl controller;
};

TEST_F(PopupEditTest, OkShowsTheDataObjectsTextCancelLeavesTheEdit) {
    dropDownAndClose(false);
    EXPECT_EQ(edit->Text(), QString());
    EXPECT_EQ(data.name, "");
    // The Cancel above leaves text and data empty, so this Ok alone must fill data.name and the
    // edit.
    dropDownAndClose(true);
    EXPECT_EQ(data.name, "Alpha & Beta");
    EXPECT_EQ(edit->Text(), QStringLiteral("Name: Alpha & Beta"));
    EXPECT_TRUE(edit->IsReadOnly()) << "the read-only flag is lifted only for the write";
}

TEST_F(PopupEditTest, APanelResizedByTheUserOpensWithThatSizePerSection) {
    const QSize chosen = dropDownAndClose(false, QSize(420, 260));
    ASSERT_NE(chosen, QSize(300, 120));
    // Shrinking the form to 10 by 10 means the size checked after the next drop-down can only come
    // from the restored setting.
    form->resize(10, 10);
    edit->DropDown();
    QCoreApplication::processEvents();
    EXPECT_EQ(form->size(), chosen);
    edit->CloseUp();

    const TIniFile ini = TIniFile::Load(form->GetSettingsFileName());
    // A default of 0 makes a missing key fail the comparison instead of matching by chance.
    EXPECT_EQ(ini.ReadInteger("PopupSize", "PopupWidth", 0), chosen.width());
    EXPECT_EQ(ini.ReadInteger("PopupSize", "PopupHeight", 0), chosen.height());

    // Another drop-down of the same form keeps its own size under its own section.
    controller.SetIniSection("OtherPopup");
    const QSize other = dropDownAndClose(false, QSize(500, 300));
    ASSERT_NE(other, chosen);
    // Switching back to the first section must bring back its size, which shows that saving under
    // "OtherPopup" did not overwrite "PopupSize".
    controller.SetIniSection("PopupSize");
    edit->DropDown();
    QCoreApplication::processEvents();
    EXPECT_EQ(form->size(), chosen);
    edit->CloseUp();
    EXPECT_EQ(TIniFile::Load(form->GetSettingsFileName()).ReadInteger("OtherPopup", "PopupWidth", 0),
              other.width());
}

TEST_F(PopupEditTest, EditDialogCaptionAndOkFollowTheModifiedFlag) {
    // With no parent the form is a top-level dialog. In Edit mode SetDataObject loads the controls
    // and the caption gets the " [ Edit ]" suffix.
    NameForm dialog(nullptr);
    data.name = "x";
    dialog.SetDataObject(&data);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Name [ Edit ]"));
    EXPECT_EQ(dialog.field->text(), QStringLiteral("x")) << "edit mode loads the controls";
    EXPECT_FALSE(dialog.IsModified());
    // Ok stays disabled until a control changes, so an unchanged dialog cannot be accepted.
    EXPECT_FALSE(dialog.GetOkButton()->isEnabled());
    dialog.field->setText(QStringLiteral("y"));
    EXPECT_TRUE(dialog.IsModified());
    EXPECT_TRUE(dialog.GetOkButton()->isEnabled());
    dialog.Ok();
    EXPECT_TRUE(dialog.IsAccepted());
    EXPECT_EQ(data.name, "y");
}

} // namespace
} // namespace qel
