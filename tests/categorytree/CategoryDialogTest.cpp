/*
 * Checks the category dialog, its edit controller, the category drop-down and the category list
 * panel against a CategoryDatabase. The edit controller runs dialogs through
 * ScriptedCategoryDialogs, which is given a name and image through accept, or a fill callback that
 * works the dialog, and cancels when fill is null. Accepted edits change the category and save the
 * database, and the saved bytes can be reloaded to check what a new start reads. Prompts raised by
 * the dialogs go to db.prompt, which records messages and questions.
 */
#include "CategoryTreeTestSupport.h"
#include "views/categorytree/CategoryDropDown.h"
#include "views/categorytree/CategoryList.h"
#include "views/framework/CategoryImages.h"
#include "views/framework/DialogBase.h"
#include "views/framework/TMAction.h"
#include "views/framework/TMPopupEdit.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace qel::test {
namespace {

class CategoryDialogTest : public ::testing::Test {
protected:
    CategoryDatabase db;
    ScriptedCategoryDialogs dialogs;
    TTMCategoryEditController editor;

    CategoryDialogTest() {
        // The prompt is set on TFrmBase itself rather than on one dialog, so every dialog in a
        // test reports to db.prompt; the destructor sets it back to null.
        TFrmBase::SetPrompt(&db.prompt);
        editor.SetFacade(&db.facade);
        editor.SetDialogRunner(&dialogs);
    }
    ~CategoryDialogTest() override { TFrmBase::SetPrompt(nullptr); }
};

TEST_F(CategoryDialogTest, AnEmptyNameIsRefusedWithTheFieldFocused) {
    TCategoryDataObject data;
    TFrmCategory dialog(nullptr, TFrmBaseEdit::EMode::New, data);
    EXPECT_EQ(dialog.windowTitle(), "Create Category");
    // The name field takes at most 100 characters, and the image combo lists every category
    // picture, starting at the first.
    EXPECT_EQ(dialog.GetNameEdit().maxLength(), 100);
    EXPECT_EQ(dialog.GetImageCombo().count(), CategoryImageCount());
    EXPECT_EQ(dialog.GetImageCombo().currentIndex(), 0);

    // A name of only blanks counts as empty: the dialog shows one message, stays open, focuses the
    // name field and leaves data untouched.
    dialog.GetNameEdit().setText("   ");
    dialog.Ok();
    ASSERT_EQ(db.prompt.messages.size(), 1u);
    EXPECT_EQ(db.prompt.messages[0].text, "You must fill 'Name'");
    EXPECT_FALSE(dialog.IsAccepted());
    EXPECT_EQ(dialog.focusWidget(), &dialog.GetNameEdit());
    EXPECT_EQ(data.Name, "");

    // Once the name is filled, Ok accepts and writes the name and image index into data.
    dialog.GetNameEdit().setText("Garden");
    dialog.Ok();
    EXPECT_TRUE(dialog.IsAccepted());
    EXPECT_EQ(data.Name, "Garden");
    EXPECT_EQ(data.ImageIndex, 0);
}

TEST_F(CategoryDialogTest, AcceptedDialogsWriteTheCategoryAndSaveTheDatabase) {
    // Scripts the next dialog to be accepted with the name Household and image 3; NewCategory then
    // adds the category under Home and saves.
    dialogs.accept("Household", 3);
    ITMCategory* created = editor.NewCategory(*db.home);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(db.tree(), "Work(Reports) Home(Household)");
    EXPECT_EQ(created->GetImageIndex(), 3);
    const std::size_t firstSave = db.saved().size();
    EXPECT_GT(firstSave, 0u);

    // The edit dialog must open showing the category's current values before the new name is
    // typed.
    dialogs.fill = [](TFrmCategory& dialog) {
        EXPECT_EQ(dialog.GetNameEdit().text(), "Household");
        EXPECT_EQ(dialog.GetImageCombo().currentIndex(), 3);
        dialog.GetNameEdit().setText("House & Garden");
        dialog.Ok();
    };
    EXPECT_TRUE(editor.EditCategory(*created));
    // captions records each dialog's title in the order the dialogs ran.
    EXPECT_EQ(dialogs.captions, (std::vector<std::string>{"Create Category", "Edit Category"}));
    EXPECT_EQ(created->GetName(), "House & Garden");

    // What was saved is what a new start reads.
    db.reload(db.saved());
    EXPECT_EQ(db.tree(), "Work(Reports) Home(House & Garden)");

    // Cancelled: the category stays as it was.
    dialogs.fill = nullptr;
    // With fill cleared, the dialog is cancelled, so EditCategory returns false and Home keeps its
    // name.
    EXPECT_FALSE(editor.EditCategory(*db.home));
    EXPECT_EQ(db.home->GetName(), "Home");
}

TEST_F(CategoryDialogTest, DropDownPicksTheFocusedCategoryAndEditsOnlyWhileOpen) {
    TTMPopupEdit edit;
    TFrmCategoryTree dropDown;
    dropDown.SetFacade(&db.facade);
    dropDown.SetEditController(&editor);
    std::vector<std::string> picked;
    dropDown.SetPickHandler([&](ITMCategory& category) { picked.push_back(category.GetName()); });
    // The drop-down attaches to the popup edit. In drop-down mode the total column is hidden and
    // adding categories is not offered.
    dropDown.AttachTo(&edit);
    dropDown.SetSelectedCategory(db.home);
    TTMCategoryTreeController& controller = dropDown.GetController();
    EXPECT_TRUE(controller.IsDropDownMode());
    EXPECT_TRUE(dropDown.GetTree().isColumnHidden(TTMCategoryTreeModel::ccTotal));
    EXPECT_FALSE(controller.CanAddCategory());

    edit.show();
    // Dropping down focuses the category selected earlier, Home.
    edit.DropDown();
    ASSERT_TRUE(edit.IsDroppedDown());
    EXPECT_EQ(controller.GetCurrentCategory(), db.home);
    // Commands are refreshed before their state is read.
    dropDown.UpdateCommands();
    TTMAction* moveUp = dropDown.GetCommand("ActionCategoryMoveUp");
    ASSERT_NE(moveUp, nullptr);
    EXPECT_EQ(moveUp->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Up));
    EXPECT_TRUE(moveUp->isEnabled());
    EXPECT_EQ(dropDown.GetCommand("ActionCategoryCollapseAll")->text(), "Colapse All");

    // Ctrl+Up in the tree moves Home above Work; Enter picks it and closes the drop-down.
    QTest::keyClick(&dropDown.GetTree(), Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(db.tree(), "Home Work(Reports)");
    QTest::keyClick(&dropDown.GetTree(), Qt::Key_Return);
    EXPECT_EQ(picked, std::vector<std::string>{"Home"});
    EXPECT_FALSE(edit.IsDroppedDown());
    // Once the pick has closed the drop-down, moving is no longer offered, since edits work only
    // while it is open.
    EXPECT_FALSE(controller.CanMoveCategoryDown());

    // Esc closes without a pick.
    edit.DropDown();
    QTest::keyClick(&dropDown.GetTree(), Qt::Key_Escape);
    EXPECT_FALSE(edit.IsDroppedDown());
    EXPECT_EQ(picked.size(), 1u);
}

TEST_F(CategoryDialogTest, CategoryListRowsFollowTheTreeAndFilterOnClick) {
    TCategoryLookupList lookup;
    lookup.SetFacade(&db.facade);
    TTMCategoryTreeController controller;
    controller.SetFacade(&db.facade);
    TCategoryListPanel list;
    list.SetLookup(&lookup);
    list.SetController(&controller);
    ASSERT_EQ(list.count(), 3);
    // Rows list the categories in tree order: Work, Reports, Home. A subcategory's row names its
    // parent in brackets.
    EXPECT_EQ(list.item(1)->text(), "Reports    [ Work ]");

    // Activating Work's row filters by Work and its subcategory Reports, and bolds the row.
    list.ActivateRow(0, Qt::NoModifier);
    TTMFilterItemField_Array& keys = dynamic_cast<TTMFilterItemField_Array&>(
        *db.facade.GetFilterManager()->GetWorkItem().FindField(kFilterCategoryField));
    EXPECT_TRUE(keys.HasKey(db.work->GetId()));
    EXPECT_TRUE(keys.HasKey(db.reports->GetId()));
    EXPECT_TRUE(list.item(0)->font().bold());

    // A new top-level category shows up only after Refill, as the fourth row.
    db.addCategory(db.root(), "Later");
    list.Refill();
    EXPECT_EQ(list.count(), 4);
    EXPECT_EQ(lookup.Name(db.root().GetChild(2).GetId()), "Later");
    list.ShowAll();
    // ShowAll empties the category condition.
    EXPECT_TRUE(keys.IsEmpty());
}

TEST(CategoryImagesTest, EveryPictureIsDrawnAndOthersAreEmpty) {
    guiApplication();
    ASSERT_GE(CategoryImageCount(), 16);
    for (int i = 0; i < CategoryImageCount(); ++i)
        EXPECT_FALSE(CategoryImage(i).pixmap(16, 16).toImage().isNull()) << i;
    // Indexes outside 0 to count - 1 give a null icon.
    EXPECT_TRUE(CategoryImage(-1).isNull());
    EXPECT_TRUE(CategoryImage(CategoryImageCount()).isNull());
}

} // namespace
} // namespace qel::test
