/*
 * Checks the category tree controller, its item model and its view against a CategoryDatabase. The
 * fixture wires an edit controller with scripted dialogs, the controller, a tree view and the
 * facade. Tests then focus a category, call controller commands and compare the model's rows,
 * rendered by shown(), with the database's own tree text. The category filter condition lives in
 * the facade's filter manager and is read back through condition(). Task counts, expansion flags
 * per tree kind and drops of task rows from a task grid are checked the same way, and saves are
 * verified by reloading the saved bytes.
 */
#include "CategoryTreeTestSupport.h"
#include "filter/TMFilterManager.h"
#include "model/TMUpdateBracket.h"
#include "views/categorytree/CategoryTreeView.h"
#include "views/categorytree/TMCategoryTreeController.h"
#include "views/framework/TMAction.h"
#include "views/taskgrid/TMTaskViewController.h"
#include "views/taskgrid/TaskDrag.h"

#include <QAbstractItemModelTester>
#include <QDropEvent>
#include <QFont>
#include <QMimeData>
#include <QTest>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace qel::test {
namespace {

class CategoryTreeTest : public ::testing::Test {
protected:
    CategoryDatabase db;
    ScriptedCategoryDialogs dialogs;
    TTMCategoryEditController editor;
    TTMCategoryTreeController controller;
    TCategoryTreeView view;
    // A reference into the controller's own model; it is valid for as long as the controller
    // member declared above it.
    TTMCategoryTreeModel& model = controller.GetModel();

    CategoryTreeTest() {
        editor.SetFacade(&db.facade);
        editor.SetDialogRunner(&dialogs);
        controller.SetEditController(&editor);
        controller.SetTreeView(&view);
        controller.SetFacade(&db.facade);
        view.resize(320, 240);
    }

    // Sets the controller's current category; null leaves nothing focused.
    void focus(const ITMCategory* category) { controller.SetCurrentCategory(category); }
    std::string current() const {
        const ITMCategory* category = controller.GetCurrentCategory();
        return category ? category->GetName() : "(none)";
    }
    // The model's tree as text, as the tree shows it: "Work(Reports) Home".
    std::string shown(const QModelIndex& parent = {}) const {
        // Walks column 0 depth-first, joining siblings with a space and wrapping a row's children
        // in parentheses after its name.
        std::string text;
        for (int row = 0; row < model.rowCount(parent); ++row) {
            const QModelIndex index = model.index(row, 0, parent);
            if (!text.empty())
                text += ' ';
            text += index.data().toString().toStdString();
            if (model.rowCount(index) > 0)
                text += '(' + shown(index) + ')';
        }
        return text;
    }
    TTMFilterItemField_Array& condition() {
        // The category condition of the filter's work item; the reference cast throws
        // std::bad_cast if the field has another type.
        return dynamic_cast<TTMFilterItemField_Array&>(
            *db.facade.GetFilterManager()->GetWorkItem().FindField(kFilterCategoryField));
    }
    std::vector<std::string> filteredNames() {
        std::vector<std::string> names;
        // Keys are category ids, and the names are sorted so the order of the keys does not
        // matter.
        for (const auto& [id, caption] : condition().GetKeys())
            names.push_back(db.facade.GetCategoryManager()->FindCategory(id)->GetName());
        std::sort(names.begin(), names.end());
        return names;
    }
    bool bold(const ITMCategory* category) const {
        // Reads the bold flag from the model's font role, which the tests use to spot filtered
        // categories.
        return model.IndexOfCategory(category).data(Qt::FontRole).value<QFont>().bold();
    }
};

TEST_F(CategoryTreeTest, ModelMirrorsTheTreeThroughEveryChange) {
    ModelTesterLog log;
    // The tester checks every model signal and reports problems as warnings, which ModelTesterLog
    // collects so that check() can fail with the first one.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    const auto check = [&](const char* step) {
        EXPECT_EQ(shown(), db.tree()) << step;
        EXPECT_TRUE(log.failures().empty())
            << step << ": " << (log.failures().empty() ? "" : log.failures()[0]);
    };
    check("start");
    ITMCategory& beta = db.addCategory(*db.work, "beta");
    ITMCategory& alpha = db.addCategory(*db.work, "Alpha");
    db.addCategory(beta, "Deep");
    check("added");
    // New children are appended in the order they were added.
    EXPECT_EQ(shown(), "Work(Reports beta(Deep) Alpha) Home");

    focus(&alpha);
    controller.MoveCategoryUp();
    check("moved up");
    EXPECT_EQ(current(), "Alpha");
    controller.MoveCategoryDown();
    check("moved down");
    controller.SortCategories();
    check("sorted");
    // Sorting ignores case: Alpha, beta, Reports, where byte order would put Reports before beta.
    EXPECT_EQ(shown(), "Work(Alpha beta(Deep) Reports) Home");
    focus(&beta);
    controller.IndentCategory();
    check("indented");
    // Indent moves beta, with its child, under the sibling above it, Alpha; focus stays on beta.
    EXPECT_EQ(shown(), "Work(Alpha(beta(Deep)) Reports) Home");
    EXPECT_EQ(current(), "beta");
    controller.OutdentCategory();
    check("outdented");
    EXPECT_EQ(shown(), "Work(Alpha beta(Deep) Reports) Home");
    // Dropping moves both categories under Home, in the order given.
    controller.DropCategories({beta.GetId(), db.reports->GetId()}, *db.home);
    check("dropped");
    EXPECT_EQ(shown(), "Work(Alpha) Home(beta(Deep) Reports)");

    // Two yes answers are needed because beta has a subcategory, so deletion asks twice.
    db.prompt.script({true, true});
    focus(&beta);
    controller.DeleteCategory();
    check("deleted");

    db.facade.Save();
    // Reloading the saved bytes rebuilds the model, which must still match the tree.
    db.reload(db.saved());
    check("reloaded");
    EXPECT_EQ(shown(), "Work(Alpha) Home(Reports)");
}

TEST_F(CategoryTreeTest, FilterCaptionDoublesTheAmpersandAndFollowsTheCondition) {
    db.home->SetName("R&D");
    db.facade.GetCategoryManager()->NotifyCategoryChanged(*db.home);
    std::map<std::string, std::unique_ptr<TTMAction>> commands;
    controller.BindCommands([&](const char* name) {
        auto& command = commands[name];
        command = std::make_unique<TTMAction>();
        return command.get();
    });
    TTMAction& filter = *commands.at("ActionSetFilterByCategory");

    focus(db.home);
    filter.Update();
    // The ampersand is doubled so the action text shows a literal '&' instead of a mnemonic.
    EXPECT_EQ(filter.text().toStdString(), "Set Filter by 'R&&D'");
    EXPECT_FALSE(filter.isChecked());
    ASSERT_TRUE(filter.isEnabled());
    // Triggering filters by Home, so the caption turns to Clear, the action is checked and only
    // Home's row is bold.
    filter.trigger();
    filter.Update();
    EXPECT_EQ(filter.text().toStdString(), "Clear Filter by 'R&&D'");
    EXPECT_TRUE(filter.isChecked());
    EXPECT_TRUE(bold(db.home));
    EXPECT_FALSE(bold(db.work));

    // "Show Task For All Categories" empties the condition again.
    TTMAction& clear = *commands.at("ActionCategoryFilterClear");
    clear.Update();
    ASSERT_TRUE(clear.isEnabled());
    clear.trigger();
    EXPECT_TRUE(condition().IsEmpty());
    clear.Update();
    // With the condition empty there is nothing to clear, so the action is disabled.
    EXPECT_FALSE(clear.isEnabled());
    EXPECT_FALSE(bold(db.home));
}

TEST_F(CategoryTreeTest, FilterToggleWithoutCtrlClearsAndWithCtrlRemovesOnlyThatSubtree) {
    focus(db.home);
    // The argument says whether Ctrl is held; without it, the condition becomes Home alone.
    controller.SetFilterByCategory(false);
    focus(db.work);
    // With Ctrl, Work and its subcategory Reports join Home.
    controller.SetFilterByCategory(true);
    EXPECT_EQ(filteredNames(), (std::vector<std::string>{"Home", "Reports", "Work"}));
    EXPECT_TRUE(bold(db.reports));

    controller.SetFilterByCategory(true); // Work again, with Ctrl: Work and Reports leave
    EXPECT_EQ(filteredNames(), std::vector<std::string>{"Home"});

    focus(db.work);
    controller.SetFilterByCategory(false); // not filtered, without Ctrl: replaces the condition
    EXPECT_EQ(filteredNames(), (std::vector<std::string>{"Reports", "Work"}));
    controller.SetFilterByCategory(false); // filtered, without Ctrl: all tasks again
    EXPECT_TRUE(condition().IsEmpty());

    // "Set filter by parent only" takes the category alone.
    ASSERT_TRUE(controller.CanSetFilterByParentOnly());
    // Parent only puts Work in the condition without Reports; it is offered again only where it
    // would change the condition.
    controller.SetFilterByParentOnly(false);
    EXPECT_EQ(filteredNames(), std::vector<std::string>{"Work"});
    EXPECT_FALSE(controller.CanSetFilterByParentOnly());
}

TEST_F(CategoryTreeTest, DeletingACategoryWithSubcategoriesAsksTwice) {
    db.addTask("report", db.reports);
    db.addTask("plan", db.work);
    db.addTask("garden", db.home);
    const std::string reportsId = db.reports->GetId();
    focus(db.work);

    // Yes to the first question and no to the second, about subcategories, cancels the whole
    // delete, so the tree and all three tasks stay.
    db.prompt.script({true, false});
    controller.DeleteCategory();
    ASSERT_EQ(db.prompt.questions.size(), 2u);
    EXPECT_EQ(db.prompt.questions[0],
              "Are you sure you want to delete this category?\r'Work'\r(WARNING!!! All "
              "tasks that are linked to this category will be removed.)");
    EXPECT_EQ(db.prompt.questions[1], std::string(kDeleteSubCategoriesQuestion));
    EXPECT_EQ(db.tree(), "Work(Reports) Home");
    EXPECT_EQ(db.facade.GetTaskManager()->GetCount(), 3);

    db.prompt.script({true, true});
    // Two yeses remove Work, Reports and their tasks report and plan, leaving one task, garden,
    // which is the model's total.
    controller.DeleteCategory();
    EXPECT_EQ(db.tree(), "Home");
    EXPECT_EQ(shown(), "Home");
    EXPECT_EQ(db.facade.GetTaskManager()->GetCount(), 1);
    EXPECT_EQ(db.facade.GetCategoryManager()->FindCategory(reportsId), nullptr);
    EXPECT_EQ(model.SumTotal(), 1);
}

TEST_F(CategoryTreeTest, IndentAndOutdentAreOfferedOnlyWhereTheyChangeSomething) {
    struct Case {
        ITMCategory* category;
        bool indent;
        bool outdent;
    };
    // Work is first at the top level, so it has no sibling above to indent under and no parent to
    // outdent to. Home has Work above it. Reports is Work's only child, so it can only be
    // outdented.
    for (const Case& c :
         {Case{db.work, false, false}, Case{db.home, true, false}, Case{db.reports, false, true}}) {
        focus(c.category);
        EXPECT_EQ(controller.CanIndentCategory(), c.indent) << c.category->GetName();
        EXPECT_EQ(controller.CanOutdentCategory(), c.outdent) << c.category->GetName();
    }
}

TEST_F(CategoryTreeTest, AddingWithNothingFocusedAppendsATopLevelCategoryAndSaves) {
    focus(nullptr);
    ASSERT_EQ(current(), "(none)");
    dialogs.accept("Errands", 4);
    ASSERT_TRUE(controller.CanAddCategory());
    // With nothing focused, the new category is appended at the top level, focused, given image 4
    // and saved.
    controller.AddCategory();
    EXPECT_EQ(dialogs.captions, std::vector<std::string>{"Create Category"});
    EXPECT_EQ(shown(), "Work(Reports) Home Errands");
    EXPECT_EQ(current(), "Errands");
    EXPECT_EQ(controller.GetCurrentCategory()->GetImageIndex(), 4);
    EXPECT_FALSE(db.saved().empty());

    // Below the focused category: the node opens and the new child is focused.
    dialogs.accept("Shop");
    // AddSubCategory adds under the focused Errands and expands it.
    controller.AddSubCategory();
    EXPECT_EQ(shown(), "Work(Reports) Home Errands(Shop)");
    EXPECT_EQ(current(), "Shop");
    EXPECT_TRUE(view.isExpanded(model.IndexOfId(db.root().GetChild(2).GetId())));

    // Cancelled: nothing changes.
    dialogs.fill = nullptr;
    controller.AddCategory();
    EXPECT_EQ(db.tree(), "Work(Reports) Home Errands(Shop)");
}

TEST_F(CategoryTreeTest, CountsFollowTaskChangesOnceTheBracketCloses) {
    ITMTask& a = db.addTask("a", db.reports);
    // b counts as the done task: Work totals 2, its own task and Reports', with 1 not done. Home
    // has no tasks, and its total cell is empty rather than 0.
    db.addTask("b", db.work, true);
    EXPECT_EQ(model.TotalOf(db.work->GetId()), 2);
    EXPECT_EQ(model.UnDoneOf(db.work->GetId()), 1);
    EXPECT_EQ(model.IndexOfCategory(db.home, TTMCategoryTreeModel::ccTotal).data().toString(), "");
    {
        // Inside the bracket, a moves to Home and a new task c is added there; counts are read
        // only after the bracket closes.
        TTMUpdateBracket bracket(db.facade);
        db.facade.GetTaskManager()->MoveTasksToCategory({a.GetId()}, db.home->GetId());
        ITMTask& c = db.facade.GetTaskManager()->NewTask();
        c.SetCategory(db.home);
        db.facade.GetTaskManager()->NotifyTaskAdded(c);
    }
    // Home now totals 2, both not done. Reports drops to empty and Work to 1, and the footers give
    // 3 tasks and 2 not done in all.
    EXPECT_EQ(model.IndexOfCategory(db.home, TTMCategoryTreeModel::ccTotal).data().toString(), "2");
    EXPECT_EQ(model.IndexOfCategory(db.home, TTMCategoryTreeModel::ccUnDone).data().toString(), "2");
    EXPECT_EQ(model.IndexOfCategory(db.reports, TTMCategoryTreeModel::ccTotal).data().toString(), "");
    EXPECT_EQ(model.TotalOf(db.work->GetId()), 1);
    EXPECT_EQ(view.FooterText(TTMCategoryTreeModel::ccTotal), "3");
    EXPECT_EQ(view.FooterText(TTMCategoryTreeModel::ccUnDone), "2");
}

TEST_F(CategoryTreeTest, ExpansionIsKeptPerTreeKindAndSavedInTheFile) {
    // Expanding in the tree pane sets only the ctkTreePane flag; the ctkDropDown flag stays 0.
    view.expand(model.IndexOfCategory(db.work));
    EXPECT_EQ(db.work->GetExpanded(ctkTreePane), 1);
    EXPECT_EQ(db.work->GetExpanded(ctkDropDown), 0);
    view.collapse(model.IndexOfCategory(db.work));
    EXPECT_EQ(db.work->GetExpanded(ctkTreePane), 0);
    view.expand(model.IndexOfCategory(db.work));

    db.facade.Save();
    db.reload(db.saved());
    // The flag survives save and reload, so the view opens Work again while Home stays collapsed.
    EXPECT_EQ(db.work->GetExpanded(ctkTreePane), 1);
    EXPECT_TRUE(view.isExpanded(model.IndexOfCategory(db.work)));
    EXPECT_FALSE(view.isExpanded(model.IndexOfCategory(db.home)));

    // Another tree kind reads its own flag.
    TTMCategoryTreeController dropDown;
    TCategoryTreeView dropDownView;
    TTMPopupEdit edit;
    // With a drop-down edit set, this controller is of the drop-down kind and reads the
    // ctkDropDown flag, which is still 0, so Work stays collapsed.
    dropDown.SetDropDownEdit(&edit);
    dropDown.SetTreeView(&dropDownView);
    dropDown.SetFacade(&db.facade);
    EXPECT_FALSE(dropDownView.isExpanded(dropDown.GetModel().IndexOfCategory(db.work)));
}

// Task rows dragged from the task list and dropped on the tree.
class CategoryTreeDropTest : public CategoryTreeTest {
protected:
    TTMTaskViewController tasks;
    QItemSelectionModel selection{&tasks.GetTaskGridModel()};

    CategoryTreeDropTest() {
        tasks.SetFacade(&db.facade);
        tasks.SetSelectionModel(&selection);
        // The tree controller is given the task controller, so a drop can move the tasks selected
        // in its grid.
        controller.SetTaskViewController(&tasks);
        // Once shown and with events processed, the view has a layout, so visualRect and indexAt
        // give real positions.
        view.show();
        QApplication::processEvents();
    }
    void select(const ITMTask& task) {
        selection.select(tasks.GetTaskGridModel().IndexOfTask(task),
                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    bool drop(const QPoint& point) {
        QMimeData mime;
        // The payload carries the task-rows type; the tasks that move are the ones selected, as
        // the drop test shows.
        mime.setData(kTaskRowsMimeType, encodeTaskRows({"dragged"}));
        // As a real drag: it enters the tree, moves over the point and drops there.
        QDragEnterEvent enter(point, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &enter);
        QDragMoveEvent move(point, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &move);
        QDropEvent event(QPointF(point), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &event);
        // Reports whether the view accepted the final drop event.
        return event.isAccepted();
    }
};

TEST_F(CategoryTreeDropTest, DroppingTaskRowsOnANodeMovesThemAndBelowTheLastNodeDoesNothing) {
    ITMTask& a = db.addTask("a", db.work);
    ITMTask& b = db.addTask("b", db.work);
    ITMTask& c = db.addTask("c", db.work);
    select(a);
    select(c);

    // Two pixels above the bottom of the viewport lies below the last node, so the drop is refused
    // and a stays in Work.
    EXPECT_FALSE(drop(QPoint(10, view.viewport()->height() - 2)));
    EXPECT_EQ(a.GetCategory(), db.work);

    const QPoint onHome = view.visualRect(model.IndexOfCategory(db.home)).center();
    // Confirms that the point hits Home's row before the drop relies on it.
    ASSERT_EQ(view.indexAt(onHome), model.IndexOfCategory(db.home)) << onHome.x() << "," << onHome.y();
    // Only the selected a and c move to Home; b stays in Work.
    EXPECT_TRUE(drop(onHome));
    EXPECT_EQ(a.GetCategory(), db.home);
    EXPECT_EQ(c.GetCategory(), db.home);
    EXPECT_EQ(b.GetCategory(), db.work);
    EXPECT_EQ(model.TotalOf(db.home->GetId()), 2);
}

} // namespace
} // namespace qel::test
