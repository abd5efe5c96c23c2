// The category tree inside the real main window: its commands by name, the confirmation of a
// delete, indent and outdent, task rows dragged from the grid onto a node, the filter toggle and the
// Change Category menu, on a small database written for each test.

#include "gui/GuiTestSupport.h"
#include "storage/ByteStream.h"
#include "storage/DatabaseFileStream.h"
#include "views/categorytree/CategoryDialog.h"
#include "views/categorytree/CategoryTreeModel.h"
#include "views/categorytree/CategoryTreeView.h"
#include "views/categorytree/TMCategoryTreeController.h"
#include "views/taskgrid/TMTaskViewController.h"
#include "views/taskgrid/TaskGridModel.h"
#include "views/taskgrid/TaskGridView.h"

#include <QApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace qel::test {
namespace {

// Answers the category dialog with a name, as the user would type it and press "Ok".
class NamingDialog final : public ITMCategoryDialogRunner {
public:
    // Fills the name and calls Ok directly instead of showing the dialog; the runner answers with
    // whatever the dialog decided.
    bool Run(TFrmCategory& dialog) override {
        dialog.GetNameEdit().setText(QString::fromStdString(name));
        dialog.Ok();
        return dialog.IsAccepted();
    }
    std::string name;
};

class CategoryWindowTest : public ::testing::Test {
protected:
    // "Work" (with "Reports" below it) and "R&D"; tasks a, b, c in "Work", r in "Reports".
    void start() {
        path = folder / "categories.qeldb";
        {
            // This facade is destroyed at the block's end, before GuiRun opens the same file.
            TTMFacade facade;
            ITMCategory& root = facade.GetCategoryManager()->GetRoot();
            ITMCategory& work = root.AddChild();
            work.SetName("Work");
            ITMCategory& reports = work.AddChild();
            reports.SetName("Reports");
            root.AddChild().SetName("R&D");
            for (const char* name : {"a", "b", "c"}) {
                ITMTask& task = facade.GetTaskManager()->NewTask();
                task.SetName(name);
                task.SetCategory(&work);
            }
            ITMTask& r = facade.GetTaskManager()->NewTask();
            r.SetName("r");
            r.SetCategory(&reports);
            // The stream is set after the content is built, and Save then writes everything to the
            // new file.
            facade.SetStream(TDatabaseFileStream::CreateNew(path));
            facade.Save();
        }
        run = std::make_unique<GuiRun>(folder / "app", path);
        run->start();
        ASSERT_TRUE(run->dm().IsDatabaseOpen());
        // The runner is replaced so that adding a category uses dialog.name instead of opening a
        // window.
        run->dm().GetCategoryEditController().SetDialogRunner(&dialog);
    }

    TTMFacade& facade() const { return run->dm().GetFacade(); }
    TTMCategoryTreeController& tree() const { return run->dm().GetCategoryTreeController(); }
    TCategoryTreeView& treeView() const { return *run->window().GetCategoryTree(); }
    TTMTaskGridView& grid() const { return *run->window().GetTaskGrid(); }
    TTMTaskGridModel& gridModel() const { return *grid().GetModel(); }

    // Searches the flat index for the first category with that name; it throws if none exists, so
    // the test fails instead of using a missing category.
    ITMCategory& category(const std::string& name) const {
        ITMCategoryManager& categories = *facade().GetCategoryManager();
        for (int i = 0; i < categories.GetCount(); ++i)
            if (categories.GetByIndex(i).GetName() == name)
                return categories.GetByIndex(i);
        throw std::runtime_error("no category " + name);
    }

    // Focuses the category's node as a click on it would.
    void clickNode(const std::string& name) {
        const QModelIndex index = tree().GetModel().IndexOfCategory(&category(name));
        ASSERT_TRUE(index.isValid()) << name;
        // The node is scrolled into view first, so its visual rectangle lies on the viewport.
        treeView().scrollTo(index);
        QTest::mouseClick(treeView().viewport(), Qt::LeftButton, {}, treeView().visualRect(index).center());
        GuiRun::settle();
    }

    // The tree as text: "Work(Reports) R&D".
    std::string treeText() const {
        // The lambda goes through std::function so it can call itself. Siblings are joined with
        // spaces, and a non-empty child list goes in parentheses, so Work with Reports, followed
        // by R&D, gives "Work(Reports) R&D".
        std::function<std::string(const ITMCategory&)> text = [&](const ITMCategory& parent) {
            std::string out;
            for (int i = 0; i < parent.GetChildCount(); ++i) {
                const ITMCategory& child = parent.GetChild(i);
                if (!out.empty())
                    out += ' ';
                out += child.GetName();
                if (child.GetChildCount() > 0)
                    out += '(' + text(child) + ')';
            }
            return out;
        };
        return text(facade().GetCategoryManager()->GetRoot());
    }

    std::vector<std::string> shownTasks() const {
        std::vector<std::string> names;
        // Follows the grid's visible order, so filters are reflected.
        for (int order = 0; order < gridModel().VisibleTaskCount(); ++order)
            names.push_back(gridModel().VisibleTask(order)->GetName());
        return names;
    }

    TempFolder folder;
    std::string path;
    NamingDialog dialog;
    // Declared last so it is destroyed first, before the dialog it points to and the folder it
    // uses.
    std::unique_ptr<GuiRun> run;
};

TEST_F(CategoryWindowTest, TheTreeShowsTheCategoriesWithTheirCounts) {
    start();
    TTMCategoryTreeModel& model = tree().GetModel();
    ASSERT_EQ(model.rowCount(), 2);
    const QModelIndex work = model.IndexOfCategory(&category("Work"));
    // 4 counts a, b and c plus r in the sub-category Reports.
    EXPECT_EQ(work.siblingAtColumn(TTMCategoryTreeModel::ccTotal).data().toString(), QStringLiteral("4"));
    EXPECT_EQ(model.IndexOfCategory(&category("R&D"), TTMCategoryTreeModel::ccTotal).data().toString(),
              QString())
        << "a count of 0 shows empty";
    EXPECT_FALSE(treeView().isHeaderHidden());
}

TEST_F(CategoryWindowTest, DeletingACategoryWithSubCategoriesAsksTwiceAndRemovesItsTasks) {
    start();
    clickNode("Work");
    // Answers the two questions in order; No to the second one leaves everything as it was.
    run->prompt.script({true, false});
    ASSERT_TRUE(run->trigger("ActionDeleteCategory"));
    ASSERT_EQ(run->prompt.questions.size(), 2u);
    EXPECT_EQ(treeText(), "Work(Reports) R&D") << "No to the second question keeps everything";
    EXPECT_EQ(shownTasks().size(), 4u);

    run->prompt.questions.clear();
    run->prompt.script({true, true});
    ASSERT_TRUE(run->trigger("ActionDeleteCategory"));
    ASSERT_EQ(run->prompt.questions.size(), 2u);
    // The first question carries the category name and the warning, with \r separating the lines.
    EXPECT_EQ(
        run->prompt.questions[0],
        "Are you sure you want to delete this category?\r'Work'\r(WARNING!!! All tasks that are linked to "
        "this category will be removed.)");
    // Reports went with Work, and all four tasks are removed.
    EXPECT_EQ(treeText(), "R&D");
    EXPECT_TRUE(shownTasks().empty()) << "the tasks of the category and its sub-category are gone";
    EXPECT_EQ(facade().GetTaskManager()->GetCount(), 0);
}

TEST_F(CategoryWindowTest, IndentAndOutdentFollowTheirRules) {
    start();
    clickNode("Work");
    // Work has no earlier sibling to go under and no parent to leave.
    EXPECT_FALSE(run->command("ActionCategoryIndent").isEnabled()) << "a first child";
    EXPECT_FALSE(run->command("ActionCategoryOutdent").isEnabled()) << "a top-level category";
    clickNode("R&D");
    ASSERT_TRUE(run->trigger("ActionCategoryIndent"));
    // Indent makes R&D the last child of its earlier sibling Work; Outdent puts it back after
    // Work.
    EXPECT_EQ(treeText(), "Work(Reports R&D)");
    EXPECT_EQ(tree().GetCurrentCategory(), &category("R&D")) << "the moved category keeps the focus";
    ASSERT_TRUE(run->trigger("ActionCategoryOutdent"));
    EXPECT_EQ(treeText(), "Work(Reports) R&D");
}

TEST_F(CategoryWindowTest, TwoTaskRowsDraggedFromTheGridOntoANodeMoveToThatCategory) {
    start();
    // Select a and c in the grid, as Ctrl+clicks would.
    const auto rowOf = [&](const std::string& name) {
        for (int order = 0; order < gridModel().VisibleTaskCount(); ++order)
            if (gridModel().VisibleTask(order)->GetName() == name)
                return gridModel().IndexOfOrder(order, tcName);
        return QModelIndex();
    };
    grid().scrollTo(rowOf("a"));
    QTest::mouseClick(grid().viewport(), Qt::LeftButton, {}, grid().visualRect(rowOf("a")).center());
    // The plain click selects a, and the Ctrl click adds c.
    QTest::mouseClick(grid().viewport(), Qt::LeftButton, Qt::ControlModifier,
                      grid().visualRect(rowOf("c")).center());
    GuiRun::settle();
    ASSERT_EQ(run->dm().GetTaskViewController().GetSelectedTasks().size(), 2u);

    // What the grid hands to a drag, dropped as a drag would: enter, move, drop.
    const std::unique_ptr<QMimeData> mime(gridModel().mimeData(grid().selectionModel()->selectedIndexes()));
    ASSERT_NE(mime, nullptr);
    // Sends enter, move and drop to the viewport in the order a real drag delivers them.
    const auto drop = [&](QPoint point) {
        QDragEnterEvent enter(point, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(treeView().viewport(), &enter);
        QDragMoveEvent move(point, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(treeView().viewport(), &move);
        QDropEvent event(QPointF(point), Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(treeView().viewport(), &event);
        GuiRun::settle();
    };
    // Below the last node nothing happens.
    drop(QPoint(20, treeView().viewport()->height() - 5));
    EXPECT_EQ(facade().GetTaskManager()->GetTask(0).GetCategory(), &category("Work"));

    drop(treeView().visualRect(tree().GetModel().IndexOfCategory(&category("R&D"))).center());
    ITMTaskManager& tasks = *facade().GetTaskManager();
    // Tasks a and c move to R&D, while b stays in Work, so R&D's total becomes 2.
    EXPECT_EQ(tasks.GetTask(0).GetCategory(), &category("R&D"));
    EXPECT_EQ(tasks.GetTask(1).GetCategory(), &category("Work"));
    EXPECT_EQ(tasks.GetTask(2).GetCategory(), &category("R&D"));
    EXPECT_EQ(
        tree().GetModel().IndexOfCategory(&category("R&D"), TTMCategoryTreeModel::ccTotal).data().toString(),
        QStringLiteral("2"));
}

TEST_F(CategoryWindowTest, EnterOnANodeFiltersTheTaskListAndTheCaptionDoublesTheAmpersand) {
    start();
    clickNode("Reports");
    // Return on Reports filters the grid down to its one task, r.
    QTest::keyClick(&treeView(), Qt::Key_Return);
    GuiRun::settle();
    EXPECT_EQ(shownTasks(), std::vector<std::string>{"r"});
    clickNode("R&D");
    // QAction treats & as a mnemonic marker, so the caption doubles it to show R&D literally.
    EXPECT_EQ(run->command("ActionSetFilterByCategory").text(), QStringLiteral("Set Filter by 'R&&D'"));
    ASSERT_TRUE(run->trigger("ActionCategoryFilterClear"));
    EXPECT_EQ(shownTasks().size(), 4u);
}

TEST_F(CategoryWindowTest, NewCategoryWithNothingFocusedAddsATopLevelCategoryAndSavesTheFile) {
    start();
    // With no current node, the new category goes to the top level, after R&D.
    treeView().setCurrentIndex(QModelIndex());
    GuiRun::settle();
    dialog.name = "Home";
    ASSERT_TRUE(run->trigger("ActionAddCategory"));
    EXPECT_EQ(treeText(), "Work(Reports) R&D Home");
    EXPECT_EQ(tree().GetCurrentCategory(), &category("Home"));
    // The file has it too, as another reader sees it.
    TTMFacade reader;
    // A second facade reads the saved bytes from memory, so the check covers the file rather than
    // the running app's state.
    const std::string bytes = readFile(path);
    reader.SetStream(std::make_unique<TMemoryStream>(bytes.data(), bytes.size()));
    ASSERT_TRUE(reader.Load(false));
    EXPECT_EQ(categoryNamesOf(reader).back(), "Home");
}

TEST_F(CategoryWindowTest, TheChangeCategoryMenuShowsAmpersandsAndMovesTheSelectedTasks) {
    start();
    grid().scrollTo(gridModel().IndexOfOrder(0, tcName));
    QTest::mouseClick(grid().viewport(), Qt::LeftButton, {},
                      grid().visualRect(gridModel().IndexOfOrder(0, tcName)).center());
    GuiRun::settle();
    QMenu* menu = run->window().GetChangeCategoryMenu();
    // The menu is opened, as a user would open it, before its entries are read.
    menu->popup(run->window().geometry().center());
    GuiRun::settle();
    QAction* rd = nullptr;
    // Matches the doubled caption; if there were several matches, the last one would win.
    for (QAction* entry : menu->actions())
        if (entry->text() == QStringLiteral("R&&D"))
            rd = entry;
    ASSERT_NE(rd, nullptr) << "the ampersand is doubled, so that it shows";
    EXPECT_FALSE(rd->icon().isNull()) << "with the category's picture";
    rd->trigger();
    GuiRun::settle();
    EXPECT_EQ(facade().GetTaskManager()->GetTask(0).GetCategory(), &category("R&D"));
}

} // namespace
} // namespace qel::test
