// Column layouts over the real task grid and resource grid: a layout saved, the columns rearranged
// by the user, the saved layout chosen again in the combo box; the name conflicts, the question
// about a changed layout, deleting, applying layouts with unknown and repeated columns, the column
// menu, the column chooser and the name window.

#include "arrangement/TaskGridColumns.h"
#include "support/GuiApplication.h"
#include "support/TaskListDatabase.h"
#include "views/framework/TMAction.h"
#include "views/layouts/ColumnLayoutGrid.h"
#include "views/layouts/GridColumnMenuCtrl.h"
#include "views/layouts/LayoutDialogs.h"
#include "views/layouts/TMColumnLayoutController.h"
#include "views/resources/ResourceGrid.h"
#include "views/resources/TMResourceViewController.h"
#include "views/taskgrid/TMTaskViewController.h"
#include "views/taskgrid/TaskGridView.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <map>

namespace qel::test {
namespace {

// The constructor body calls guiApplication(), and db is the fixture's first member. Members are
// built in declaration order, so the Qt application exists before any view, header or combo box
// further down is created.
class LayoutDatabase : public TaskListDatabase {
public:
    LayoutDatabase() { guiApplication(); }
};

// Each test gets fresh members: a database holding three tasks, a task grid and a resource grid,
// each with its layout adapter, and one combo box shared by whichever grid the controller is bound
// to. namesAsked collects every title the scripted name query was shown.
class ColumnLayoutTest : public ::testing::Test {
protected:
    LayoutDatabase db;
    TTMTaskViewController taskController;
    TTMTaskGridView taskView;
    TTMResourceViewController resourceController;
    TTMResourceGridView resourceView;
    std::unique_ptr<TTaskGridColumnLayout> taskGrid;
    std::unique_ptr<TResourceGridColumnLayout> resourceGrid;
    QComboBox combo;
    TTMColumnLayoutController layouts;
    std::vector<std::string> namesAsked;

    // Only the first two tasks get a priority, so "Buy milk" keeps the default. The width of 1200
    // gives every task column room in the header.
    ColumnLayoutTest() {
        db.add("Write report", fields().priority(tpHigh));
        db.add("Call Ann", fields().priority(tpLow));
        db.add("Buy milk");
        taskController.SetFacade(&db.facade);
        taskView.SetController(&taskController);
        taskView.resize(1200, 400);
        resourceController.SetFacade(&db.facade);
        resourceController.SetResourceGridView(&resourceView);
        // The layout controller never touches the views directly; it reads and applies layouts
        // through these adapters, which wrap a view (and, for tasks, its model).
        taskGrid = std::make_unique<TTaskGridColumnLayout>(taskView, taskController.GetTaskGridModel());
        resourceGrid = std::make_unique<TResourceGridColumnLayout>(resourceView);
        layouts.SetFacade(&db.facade);
        layouts.SetComboBox(&combo);
    }

    TSTColumnListList& store() { return db.facade.GetColumnLayouts(); }
    QHeaderView& header() { return taskView.GetHeader(); }
    TTMTaskGridModel& model() { return taskController.GetTaskGridModel(); }

    // Answers the name window with the name (and records the title it had).
    void answerName(const std::string& name) {
        // Replaces the name window. It checks that the title shown equals the proposed name,
        // records that title and always accepts with the given name.
        layouts.SetNameQuery([this, name](const std::string& title, const std::string& proposal) {
            EXPECT_EQ(title, proposal);
            namesAsked.push_back(title);
            return std::optional<std::string>(name);
        });
    }

    QStringList comboItems() const {
        QStringList items;
        for (int i = 0; i < combo.count(); ++i)
            items << combo.itemText(i);
        return items;
    }

    // The user's rearrangement: "Name" first, "Priority" wider, "Due Date&Time" hidden, grouped by
    // "Status", sorted by "Priority" descending.
    void rearrange() {
        // moveSection works on visual positions, so the current visual index of Name is looked up
        // first. resizeSection and setColumnHidden take logical indexes.
        header().moveSection(header().visualIndex(tcName), 0);
        header().resizeSection(tcPriority, 150);
        taskView.setColumnHidden(tcDueDateTime, true);
        // Grouping and sorting go through the model rather than the header, which is how the
        // layout records them too.
        model().SetGroupColumns({{tcStatus, Qt::AscendingOrder}});
        model().SetSortColumns({{tcPriority, Qt::DescendingOrder}});
    }

    void expectRearranged() {
        EXPECT_EQ(header().visualIndex(tcName), 0);
        EXPECT_EQ(header().sectionSize(tcPriority), 150);
        EXPECT_TRUE(taskView.isColumnHidden(tcDueDateTime));
        EXPECT_EQ(model().GetGroupColumns(),
                  (std::vector<TTMTaskGridModel::TSortColumn>{{tcStatus, Qt::AscendingOrder}}));
        EXPECT_EQ(model().GetSortColumns(),
                  (std::vector<TTMTaskGridModel::TSortColumn>{{tcPriority, Qt::DescendingOrder}}));
        // One group row for the three new tasks, the high one first inside it.
        ASSERT_EQ(model().rowCount(), 1);
        // All three tasks share the status "Created", so they fall into one group row that carries
        // the count. Under descending priority, the high task is the group's first child.
        EXPECT_EQ(model().index(0, 0).data().toString(), QStringLiteral("Status: Created (3)"));
        EXPECT_EQ(model().index(0, tcName, model().index(0, 0)).data().toString(),
                  QStringLiteral("Write report"));
    }

    void expectInitial() {
        // A visual index equal to the logical one means the column was never moved. Together with
        // no grouping, Name keeps its place in the initial arrangement.
        EXPECT_EQ(header().visualIndex(tcName), tcName);
        // Only the rearranged width is excluded, because the initial width of Priority depends on
        // the grid's defaults.
        EXPECT_NE(header().sectionSize(tcPriority), 150);
        EXPECT_FALSE(taskView.isColumnHidden(tcDueDateTime));
        EXPECT_TRUE(model().GetGroupColumns().empty());
        EXPECT_TRUE(model().GetSortColumns().empty());
        // Without grouping, each task is a top-level row.
        EXPECT_EQ(model().rowCount(), 3);
    }
};

TEST_F(ColumnLayoutTest, SavedLayoutComesBackWhenChosenAgain) {
    // Binding fills the combo box with the view's layouts and creates the default layout when the
    // kind has none.
    layouts.Bind(lvkTaskView, taskGrid.get());
    EXPECT_EQ(comboItems(), QStringList{QStringLiteral("Default Task View Layout")});
    EXPECT_FALSE(layouts.IsModified());

    rearrange();
    EXPECT_TRUE(layouts.IsModified());
    answerName("Mine");
    layouts.SaveColumnLayoutAs();
    // The proposal shown in the name window is the name of the layout current at the time of
    // saving.
    EXPECT_EQ(namesAsked, std::vector<std::string>{"Default Task View Layout"});
    EXPECT_EQ(comboItems(),
              (QStringList{QStringLiteral("Default Task View Layout"), QStringLiteral("Mine")}));
    EXPECT_EQ(combo.currentText(), QStringLiteral("Mine"));
    EXPECT_FALSE(layouts.IsModified());

    // The record: display order, visibility, width, grouping; grouping first in the sort list.
    const TSTColumnList& mine = *store().Find("mine");
    EXPECT_EQ(mine.ViewKind, lvkTaskView);
    ASSERT_EQ(mine.Columns.size(), std::size_t{kTaskColumnCount});
    // Columns are stored in display order. Name moved to the front, and everything after it keeps
    // its logical place, so entry 3 is Priority (width 150), entry 4 is the hidden Due Date&Time,
    // and entry 8 is Status with group index 0.
    EXPECT_EQ(mine.Columns[0].Name, "gridTaskViewColumnTasksName");
    EXPECT_EQ(mine.Columns[1].Name, "gridTaskViewColumnTasksDone");
    EXPECT_EQ(mine.Columns[3].Width, 150);
    EXPECT_FALSE(mine.Columns[4].Visible);
    EXPECT_EQ(mine.Columns[8].GroupIndex, 0);
    EXPECT_EQ(mine.Columns[0].GroupIndex, -1);
    // Sort entries read "logical index=direction", with 1 for ascending and 2 for descending. The
    // Status grouping comes first as "8=1", then the descending Priority sort as "3=2".
    EXPECT_EQ(mine.SortList, (std::vector<std::string>{"8=1", "3=2"}));
    EXPECT_EQ(store().GetCurrent(lvkTaskView)->Name, "Mine");

    // Choosing the default layout with the keyboard puts the initial arrangement back.
    combo.setFocus();
    // With focus on the combo, Key_Up selects the previous item. Changing the selection applies
    // that layout to the grid.
    QTest::keyClick(&combo, Qt::Key_Up);
    EXPECT_EQ(combo.currentText(), QStringLiteral("Default Task View Layout"));
    expectInitial();
    EXPECT_EQ(store().GetCurrent(lvkTaskView)->Name, "Default Task View Layout");
    EXPECT_FALSE(layouts.IsModified());

    QTest::keyClick(&combo, Qt::Key_Down);
    expectRearranged();
    // A layout applied from the combo leaves the modified flag clear, so only later edits by the
    // user raise it.
    EXPECT_FALSE(layouts.IsModified()) << "applying is not the user's change";
    // The hidden column kept its width for when it shows again.
    taskView.setColumnHidden(tcDueDateTime, false);
    // The default layout recorded Due Date&Time while it was still shown. Applying Mine hid the
    // column without losing that width, so showing it again brings back the stored width.
    EXPECT_EQ(header().sectionSize(tcDueDateTime),
              store().Find("Default Task View Layout")->Columns[4].Width);
    EXPECT_TRUE(layouts.IsModified());
}

TEST_F(ColumnLayoutTest, NameConflictsAreCaseInsensitiveAndRefusedAcrossViews) {
    // Team belongs to the resource view. The task-view cases that follow test how its name clashes
    // across views.
    layouts.Bind(lvkResourceView, resourceGrid.get());
    layouts.SaveAs("Team");
    layouts.Bind(lvkTaskView, taskGrid.get());
    layouts.SaveAs("Mine");
    const std::vector<std::string> mineBefore = store().Find("Mine")->SortList;
    // This gives the grid a state that differs from Mine's record. A successful replace would
    // store it as "2=1" (Name ascending).
    model().SetSortColumns({{tcName, Qt::AscendingOrder}});

    struct Case {
        std::string name;
        bool answer;
        std::string question;
        std::string error;
        std::vector<std::string> mineSortList;
    };
    // The cases run in order against one store. "team" clashes with the other view's layout and is
    // refused with an error and no question. "MINE" is declined, so Mine stays unchanged. "mine"
    // is accepted and overwrites Mine under its stored name.
    const std::vector<Case> cases = {
        {"team", true, "", "Layout with name 'team' already exists on another View.", mineBefore},
        {"MINE", false, "The Layout with name 'MINE' already exists.\nDo you want to replace it?", "",
         mineBefore},
        {"mine",
         true,
         "The Layout with name 'mine' already exists.\nDo you want to replace it?",
         "",
         {"2=1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorded questions and messages are cleared for each case, and one answer is
        // scripted for the question that SaveAs may ask.
        db.prompt.questions.clear();
        db.prompt.messages.clear();
        db.prompt.script({c.answer});
        layouts.SaveAs(c.name);
        EXPECT_EQ(db.prompt.questions,
                  c.question.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.question});
        if (c.error.empty()) {
            EXPECT_TRUE(db.prompt.messages.empty());
        } else {
            ASSERT_EQ(db.prompt.messages.size(), 1u);
            EXPECT_EQ(db.prompt.messages[0].kind, EMessageKind::Error);
            EXPECT_EQ(db.prompt.messages[0].text, c.error);
        }
        EXPECT_EQ(store().Find("Mine")->SortList, c.mineSortList);
        // The count stays 4 after every case, so a replace never adds a record.
        EXPECT_EQ(store().GetCount(), 4) << "the two defaults, Team and Mine";
    }
    EXPECT_EQ(store().Find("Team")->ViewKind, lvkResourceView);
}

TEST_F(ColumnLayoutTest, SwitchingViewsAsksAboutTheChangedLayout) {
    // The same scenario runs once declining the save question and once accepting it. Clearing the
    // store first gives each pass a fresh default layout.
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save);
        store().Clear();
        layouts.Bind(lvkTaskView, taskGrid.get());
        // Hiding a column with the column menu and grouping by "Status".
        QMenu menu;
        TGridColumnMenuCtrl columnMenu;
        columnMenu.SetGridView(taskGrid.get());
        columnMenu.SetMenu(&menu);
        // Rebuild fills the menu with one checkable entry per column. Triggering "Hyperlink" flips
        // that column's visibility, hiding it here.
        columnMenu.Rebuild(menu);
        for (QAction* entry : menu.actions())
            if (entry->text() == QStringLiteral("Hyperlink"))
                entry->trigger();
        model().SetGroupColumns({{tcStatus, Qt::AscendingOrder}});
        ASSERT_TRUE(taskView.isColumnHidden(tcHyperlink));

        db.prompt.questions.clear();
        db.prompt.script({save});
        // Binding another grid while the task layout is modified asks the save question once,
        // before the switch.
        layouts.Bind(lvkResourceView, resourceGrid.get());
        EXPECT_EQ(db.prompt.questions,
                  std::vector<std::string>{"The Columns Layout was changed, do you want to save it?"});
        const TSTColumnList& stored = *store().Find("Default Task View Layout");
        // Only an accepted question writes the hidden column and the grouping into the stored
        // default.
        EXPECT_EQ(stored.Columns[tcHyperlink].Visible, !save);
        EXPECT_EQ(stored.Columns[tcStatus].GroupIndex, save ? 0 : -1);
        // The grid stays as arranged either way; the resource grid got its default layout.
        EXPECT_TRUE(taskView.isColumnHidden(tcHyperlink));
        EXPECT_EQ(model().GetGroupColumns().size(), 1u);
        EXPECT_EQ(comboItems(), QStringList{QStringLiteral("Default Resource View Layout")});
        EXPECT_FALSE(layouts.IsModified());
        // Back to the task grid: unchanged, so nothing to ask; its current layout is applied.
        db.prompt.questions.clear();
        // The task grid was no longer modified, so rebinding asks nothing. It then applies the
        // stored default: if the save was declined, the column shows again and the grouping
        // disappears.
        layouts.Bind(lvkTaskView, taskGrid.get());
        EXPECT_TRUE(db.prompt.questions.empty());
        EXPECT_EQ(taskView.isColumnHidden(tcHyperlink), save);
        EXPECT_EQ(model().GetGroupColumns().size(), save ? 1u : 0u);
    }
}

TEST_F(ColumnLayoutTest, SavingTheDatabaseSavesTheChangedLayoutWithoutAsking) {
    layouts.Bind(lvkTaskView, taskGrid.get());
    // Resizing a header section counts as a user change and raises the modified flag.
    header().resizeSection(tcName, 333);
    ASSERT_TRUE(layouts.IsModified());
    // Saving the database writes the modified layout into the store first, without asking.
    db.facade.Save();
    EXPECT_TRUE(db.prompt.questions.empty());
    EXPECT_EQ(store().Find("Default Task View Layout")->Columns[tcName].Width, 333);
    EXPECT_FALSE(layouts.IsModified());

    // Hiding a column with the grid's own header menu counts as well.
    std::unique_ptr<QMenu> headerMenu = taskView.CreateHeaderMenu(tcPriority);
    for (QAction* entry : headerMenu->actions())
        if (entry->text() == QStringLiteral("Remove This Column"))
            entry->trigger();
    ASSERT_TRUE(taskView.isColumnHidden(tcPriority));
    EXPECT_TRUE(layouts.IsModified());
    db.facade.Save();
    EXPECT_FALSE(store().Find("Default Task View Layout")->Columns[tcPriority].Visible);

    // The saved file carries it.
    TTMFacade reloaded;
    // A second facade loads the bytes the first one wrote. This proves the layout records are part
    // of the saved data and not only kept in memory.
    reloaded.SetStream(std::make_unique<TMemoryStream>(db.stream().data()));
    ASSERT_TRUE(reloaded.Load(false));
    ASSERT_NE(reloaded.GetColumnLayouts().Find("Default Task View Layout"), nullptr);
    EXPECT_EQ(reloaded.GetColumnLayouts().Find("Default Task View Layout")->Columns[tcName].Width, 333);
}

TEST_F(ColumnLayoutTest, UnknownAndRepeatedColumnsAreSkipped) {
    // Done is not named in the layout below, so its width must survive the apply untouched.
    const int doneWidth = header().sectionSize(tcDone);
    TSTColumnList layout;
    // Entries are name, visible, width and group index. An unknown name is skipped together with
    // its group index. The second Status entry is a repeat and is ignored, so Status stays visible
    // at width 120 and ungrouped.
    layout.Columns = {{"gridTaskViewColumnNoLongerThere", true, 90, 0},
                      {"gridTaskViewColumnTaskStatus", true, 120, -1},
                      {"gridTaskViewColumnTasksName", false, 200, -1},
                      {"gridTaskViewColumnTaskStatus", false, 300, 0}};
    // "99=1" is out of range and "nonsense" does not parse. "11=2" names Note, which cannot be
    // sorted, leaving only "2=2", which is Name descending.
    layout.SortList = {"99=1", "nonsense", "11=2", "2=2"};
    ApplyColumnLayout(layout, *taskGrid);

    EXPECT_EQ(header().logicalIndex(0), tcStatus);
    EXPECT_EQ(header().logicalIndex(1), tcName);
    // The columns the layout names come first in its order. The remaining ones follow in ascending
    // logical order.
    EXPECT_EQ(header().logicalIndex(2), tcDone) << "the others follow in their order";
    EXPECT_EQ(header().logicalIndex(3), tcInfo);
    EXPECT_EQ(header().sectionSize(tcStatus), 120);
    EXPECT_FALSE(taskView.isColumnHidden(tcStatus));
    EXPECT_TRUE(taskView.isColumnHidden(tcName));
    EXPECT_EQ(header().sectionSize(tcDone), doneWidth);
    EXPECT_TRUE(model().GetGroupColumns().empty());
    // "Note" cannot be sorted; "Name" can.
    EXPECT_EQ(model().GetSortColumns(),
              (std::vector<TTMTaskGridModel::TSortColumn>{{tcName, Qt::DescendingOrder}}));
}

TEST_F(ColumnLayoutTest, DeletingTheSelectedLayoutAppliesTheFirstRemaining) {
    layouts.Bind(lvkTaskView, taskGrid.get());
    // A view's only layout cannot be deleted, so the view always keeps at least one.
    EXPECT_FALSE(layouts.CanDeleteCurrentLayout()) << "the only layout of the view";
    rearrange();
    layouts.SaveAs("Mine");
    ASSERT_EQ(combo.currentText(), QStringLiteral("Mine"));
    ASSERT_TRUE(layouts.CanDeleteCurrentLayout());

    // The first delete is declined, so both layouts stay in the combo box.
    db.prompt.script({false});
    layouts.DeleteCurrentLayout();
    EXPECT_EQ(db.prompt.questions,
              std::vector<std::string>{"Are you sure you want to delete this layout?\n'Mine'"});
    EXPECT_EQ(combo.count(), 2);

    db.prompt.script({true});
    // After an accepted delete, the first remaining layout of the view becomes current and is
    // applied. Here that restores the initial arrangement.
    layouts.DeleteCurrentLayout();
    EXPECT_EQ(comboItems(), QStringList{QStringLiteral("Default Task View Layout")});
    EXPECT_EQ(store().Find("Mine"), nullptr);
    EXPECT_EQ(store().GetCurrent(lvkTaskView)->Name, "Default Task View Layout");
    expectInitial();
    EXPECT_FALSE(layouts.CanDeleteCurrentLayout());
}

TEST_F(ColumnLayoutTest, ResourceGridLayoutKeepsOrderWidthsAndItsOneSortColumn) {
    layouts.Bind(lvkResourceView, resourceGrid.get());
    const TSTColumnList& initial = *store().Find("Default Resource View Layout");
    // The resource default records all seven columns. The resource grid has no grouping, so every
    // group index is -1.
    ASSERT_EQ(initial.Columns.size(), 7u);
    EXPECT_EQ(initial.Columns[2].Name, "gridResourceView_Adress");
    for (const TSTColumn& column : initial.Columns)
        EXPECT_EQ(column.GroupIndex, -1);
    EXPECT_TRUE(initial.SortList.empty());

    // The user sorts by "Job Title" descending, moves "Department" first and hides "Phone".
    resourceView.sortByColumn(rcJobTitle, Qt::DescendingOrder);
    // No column has moved yet, so Department's logical index is also its visual position here.
    resourceView.header()->moveSection(rcDepartment, 0);
    resourceView.setColumnHidden(rcPhone, true);
    EXPECT_TRUE(layouts.IsModified());
    layouts.SaveAs("Sorted");
    EXPECT_EQ(store().Find("Sorted")->SortList, std::vector<std::string>{"4=2"});
    EXPECT_EQ(store().Find("Sorted")->Columns[0].Name, "gridResourceView_Department");

    // Item 0 is the default layout. A sort column of -1 means the model is unsorted again.
    combo.setCurrentIndex(0);
    EXPECT_EQ(resourceController.GetModel().GetSortColumn(), -1);
    EXPECT_EQ(resourceView.header()->visualIndex(rcDepartment), rcDepartment);
    EXPECT_FALSE(resourceView.isColumnHidden(rcPhone));
    // Choosing Sorted brings back the sort column and the header's descending indicator, along
    // with the order and visibility.
    combo.setCurrentIndex(1);
    EXPECT_EQ(resourceController.GetModel().GetSortColumn(), rcJobTitle);
    EXPECT_EQ(resourceView.header()->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(resourceView.header()->visualIndex(rcDepartment), 0);
    EXPECT_TRUE(resourceView.isColumnHidden(rcPhone));
    EXPECT_FALSE(layouts.IsModified());
}

TEST_F(ColumnLayoutTest, CommandsFollowTheBinding) {
    TTMAction save;
    TTMAction remove;
    TTMAction picker;
    const std::map<std::string, TTMAction*> actions = {{"ActionSaveColumnLayoutAs", &save},
                                                       {"ActionDeleteCurrentLayout", &remove},
                                                       {"ActionColumnLayouts", &picker}};
    // BindCommands looks up each command by name. Names missing from the map yield nullptr.
    layouts.BindCommands([&](const char* name) {
        const auto found = actions.find(name);
        return found == actions.end() ? nullptr : found->second;
    });
    // Each action refreshes its enabled state in Update. The combo box's own enabled state is
    // returned alongside.
    const auto states = [&] {
        for (TTMAction* action : {&save, &remove, &picker})
            action->Update();
        return std::vector<bool>{save.isEnabled(), remove.isEnabled(), picker.isEnabled(), combo.isEnabled()};
    };
    // With no grid bound, every command and the combo box are disabled.
    EXPECT_EQ(states(), (std::vector<bool>{false, false, false, false})) << "no grid bound";
    layouts.Bind(lvkTaskView, taskGrid.get());
    // Delete stays disabled while the view has only its default layout.
    EXPECT_EQ(states(), (std::vector<bool>{true, false, true, true}));

    answerName("Second");
    save.trigger();
    EXPECT_EQ(comboItems(),
              (QStringList{QStringLiteral("Default Task View Layout"), QStringLiteral("Second")}));
    EXPECT_EQ(states(), (std::vector<bool>{true, true, true, true}));
    db.prompt.script({true});
    remove.trigger();
    EXPECT_EQ(comboItems(), QStringList{QStringLiteral("Default Task View Layout")});

    // Without a current layout of the kind the proposal counts the store's layouts.
    store().Clear();
    answerName("Third");
    layouts.SaveColumnLayoutAs();
    EXPECT_EQ(namesAsked.back(), "ColumnLayout0");
}

TEST_F(ColumnLayoutTest, ColumnMenuListsTheCustomizableColumnsWithTheirState) {
    layouts.Bind(lvkTaskView, taskGrid.get());
    QMenu menu;
    TGridColumnMenuCtrl columnMenu;
    columnMenu.SetGridView(taskGrid.get());
    columnMenu.SetMenu(&menu);
    // Opening the menu builds it.
    menu.popup(QPoint(0, 0));
    QStringList captions;
    QStringList checked;
    for (const QAction* entry : menu.actions()) {
        captions << entry->text();
        if (entry->isChecked())
            checked << entry->text();
    }
    menu.hide();
    EXPECT_EQ(captions.size(), kTaskColumnCount - 1) << "every column but the note";
    EXPECT_FALSE(captions.contains(QStringLiteral("Note")));
    // Entry 4 is Due Date&Time, with the ampersand doubled so QAction does not treat it as a
    // mnemonic marker.
    EXPECT_EQ(captions[4], QStringLiteral("Due Date&&Time"));
    EXPECT_TRUE(checked.contains(QStringLiteral("Name")));
    // A check mark means the column is visible. Date Created starts hidden.
    EXPECT_FALSE(checked.contains(QStringLiteral("Date Created")));

    // Entries follow the logical order, except that Note is left out. Every column after Note
    // therefore sits one entry lower than its logical index.
    menu.actions()[tcDateCreated - 1]->trigger();
    EXPECT_FALSE(taskView.isColumnHidden(tcDateCreated));
    EXPECT_TRUE(layouts.IsModified());
}

TEST_F(ColumnLayoutTest, ColumnChooserShowsAndHidesWithOk) {
    layouts.Bind(lvkResourceView, resourceGrid.get());
    resourceView.show();
    bool sawList = false;
    // The zero-delay timer fires inside the modal event loop that Execute starts, so the lambda
    // can drive the open window. An ASSERT failing there only leaves the lambda.
    QTimer::singleShot(0, [&] {
        auto* window = qobject_cast<TFrmColumnChooser*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        QListWidget& list = window->GetList();
        // Row 1 is E-Mail and starts ticked, because the column is visible.
        sawList = list.count() == kResourceColumnCount && list.item(1)->text() == QStringLiteral("E-Mail") &&
                  list.item(1)->checkState() == Qt::Checked;
        // Space on the focused entry unticks it.
        list.setFocus();
        list.setCurrentRow(1);
        QTest::keyClick(&list, Qt::Key_Space);
        auto* buttons = window->findChild<QDialogButtonBox*>();
        // Clicking OK accepts the window and applies the unticked entry, hiding E-Mail.
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    EXPECT_TRUE(TFrmColumnChooser::Execute(*resourceGrid, &resourceView));
    EXPECT_TRUE(sawList);
    EXPECT_TRUE(resourceView.isColumnHidden(rcEMail));
    EXPECT_TRUE(layouts.IsModified());
}

TEST_F(ColumnLayoutTest, NameWindowAcceptsOnlyANonEmptyName) {
    layouts.Bind(lvkTaskView, taskGrid.get());
    taskView.show();
    // No scripted name query is set in this test, so SaveColumnLayoutAs opens the real name window
    // over the task view.
    layouts.SetDialogParent(&taskView);
    QString title;
    QString label;
    std::vector<bool> okStates;
    QTimer::singleShot(0, [&] {
        auto* window = qobject_cast<TFrmColumnLayoutName*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        title = window->windowTitle();
        label = window->findChild<QLabel*>()->text();
        QPushButton* ok = window->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        auto* edit = window->findChild<QLineEdit*>();
        okStates.push_back(ok->isEnabled());
        // The proposal fills the edit at first, so OK starts enabled. Ctrl+A and Backspace empty
        // the edit, which disables OK. Typing "Night" enables it again.
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Backspace);
        okStates.push_back(ok->isEnabled());
        QTest::keyClicks(edit, QStringLiteral("Night"));
        okStates.push_back(ok->isEnabled());
        // Return accepts the window, and the layout is saved under the typed name and selected.
        QTest::keyClick(edit, Qt::Key_Return);
    });
    layouts.SaveColumnLayoutAs();
    EXPECT_EQ(title, QStringLiteral("Default Task View Layout"));
    EXPECT_EQ(label, QStringLiteral("Name:"));
    EXPECT_EQ(okStates, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(combo.currentText(), QStringLiteral("Night"));
    ASSERT_NE(store().Find("Night"), nullptr);
}

} // namespace
} // namespace qel::test
