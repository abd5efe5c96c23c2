// The task list inside the real main window: the grid bound to its controller, the commands that
// act on it, its keys, menus and mouse clicks, on a small database written for each test.

#include "base/FormatSettings.h"
#include "base/Text.h"
#include "filter/TMFilterItemFieldTypes.h"
#include "filter/TMFilterManager.h"
#include "gui/GuiTestSupport.h"
#include "model/TMUpdateBracket.h"
#include "shell/IniFile.h"
#include "storage/ByteStream.h"
#include "storage/DatabaseFileStream.h"
#include "views/taskgrid/TMTaskViewController.h"
#include "views/taskgrid/TaskGridModel.h"
#include "views/taskgrid/TaskGridView.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <gtest/gtest.h>

namespace qel::test {
namespace {

// "Now" for every test: due dates and time left are read against it.
const TDateTime kNow = at(2026, 3, 10, 12, 0);

// One task to seed the database with; the defaults (normal priority, no due date, no note) let a
// test write just {"Undated"} and have the brace list pick this constructor.
struct TaskRow {
    TaskRow(std::string taskName, std::uint8_t taskPriority = tpNormal, TDateTime dueDate = 0,
            std::string noteText = {})
        : name(std::move(taskName)), priority(taskPriority), due(dueDate), note(std::move(noteText)) {}
    std::string name;
    std::uint8_t priority;
    TDateTime due; // 0: no due date
    std::string note;
};

// Each test writes its own database, starts the real application on it through GuiRun, then reads
// the grid, its model, the list controller and the facade through the accessors below. The members
// are destroyed in reverse order, so the running application goes before the temporary folder and
// the fixed clock.
class TaskListWindowTest : public ::testing::Test {
protected:
    // A database with one category "Work" holding the tasks, in this order.
    std::string writeDatabase(const std::vector<TaskRow>& rows) {
        // The database sits in the per-test temporary folder, so every test starts from a file of
        // its own.
        const std::string file = folder / "tasks.qeldb";
        // A separate facade that only builds the file; it goes out of scope at the end, and only
        // the saved file remains for the application to open.
        TTMFacade facade;
        // "Work" is the root's only child, which is why later tests can reach it as
        // GetRoot().GetChild(0).
        ITMCategory& work = facade.GetCategoryManager()->GetRoot().AddChild();
        work.SetName("Work");
        // Tasks are created in row order; tests rely on GetTask(i) being the i-th row, for example
        // GetTask(1) being "Call back".
        for (const TaskRow& row : rows) {
            ITMTask& task = facade.GetTaskManager()->NewTask();
            task.SetName(row.name);
            task.SetCategory(&work);
            task.SetPriority(row.priority);
            // A due value of 0 means no due date, so the flag is left off and the date cells stay
            // empty.
            if (row.due > 0) {
                task.SetIsDueDate(true);
                task.SetDueDate(row.due);
            }
            // An empty note is not written, which leaves such tasks without the note picture and
            // preview.
            if (!row.note.empty())
                task.SetNote(splitLines(row.note));
        }
        // The stream is attached only after the content is built; Save then writes everything at
        // once into the new file.
        facade.SetStream(TDatabaseFileStream::CreateNew(file));
        facade.Save();
        return file;
    }

    // Must run before any accessor is used. A failed ASSERT inside this void helper only leaves
    // the helper, so the calling test goes on.
    void start(const std::vector<TaskRow>& rows) {
        path = writeDatabase(rows);
        // The application's own settings live under "app" in the same folder, so a second GuiRun
        // on that folder, as in the grouping test, finds what the first one stored.
        run = std::make_unique<GuiRun>(folder / "app", path);
        run->start();
        ASSERT_TRUE(run->dm().IsDatabaseOpen());
    }

    // These accessors dereference run, so they are valid only after start().
    TTMTaskGridView& grid() const { return *run->window().GetTaskGrid(); }
    TTMTaskGridModel& model() const { return *grid().GetModel(); }
    TTMTaskViewController& list() const { return run->dm().GetTaskViewController(); }
    TTMFacade& facade() const { return run->dm().GetFacade(); }

    // The grid's rows (task names, group captions) from the top, groups expanded.
    std::vector<std::string> shownNames() const {
        // Walks the model in visible order, so sorting, filtering and moves all show up in the
        // result.
        std::vector<std::string> names;
        for (int order = 0; order < model().VisibleTaskCount(); ++order)
            names.push_back(model().VisibleTask(order)->GetName());
        return names;
    }

    // Focuses the row of the task as a click on its "Name" cell would.
    void clickRow(const std::string& name) {
        // scrollTo comes first because visualRect is only meaningful, and the click only lands,
        // for a row inside the viewport.
        const QModelIndex index = indexOf(name, tcName);
        ASSERT_TRUE(index.isValid()) << name;
        grid().scrollTo(index);
        QTest::mouseClick(grid().viewport(), Qt::LeftButton, {}, grid().visualRect(index).center());
        // Lets queued events and deferred updates run, so the focus change has reached the
        // controller before the test checks it.
        GuiRun::settle();
    }

    // Linear search in visible order. With duplicate names, as after a paste, the upper row wins;
    // an unknown name gives an invalid index.
    QModelIndex indexOf(const std::string& name, int column) const {
        for (int order = 0; order < model().VisibleTaskCount(); ++order)
            if (model().VisibleTask(order)->GetName() == name)
                return model().IndexOfOrder(order, column);
        return {};
    }

    // Runs the menu that the next popup opens, choosing the entry with that text.
    static void chooseFromNextPopup(const QString& text, QStringList* offered = nullptr) {
        // A popup runs its own nested event loop, so this zero-delay timer fires inside that loop
        // once the menu is open. It must therefore be armed before the click that opens the menu.
        // The ASSERT here only returns from the lambda.
        QTimer::singleShot(0, [text, offered] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr) << "no menu opened";
            QAction* chosen = nullptr;
            for (QAction* action : menu->actions()) {
                // Collects every non-separator caption in menu order, the chosen one included, so
                // a test can check what was offered.
                if (offered && !action->isSeparator())
                    offered->push_back(action->text());
                if (action->text() == text)
                    chosen = action;
            }
            // The menu is closed before the chosen action runs, so the action does not run with
            // the popup still on screen; if no caption matches, nothing is triggered.
            menu->close();
            if (chosen)
                chosen->trigger();
        });
    }

    // The completion flags of the file's tasks, as another reader sees them.
    std::map<std::string, bool> doneFlagsInFile() const {
        // A second facade loads the bytes of the file into memory, so it sees only what the
        // application has saved, not its unsaved state.
        TTMFacade reader;
        const std::string bytes = readFile(path);
        reader.SetStream(std::make_unique<TMemoryStream>(bytes.data(), bytes.size()));
        EXPECT_TRUE(reader.Load(false));
        // Keyed by name, so two tasks with the same name would collapse into one entry.
        std::map<std::string, bool> done;
        for (int i = 0; i < reader.GetTaskManager()->GetCount(); ++i)
            done[reader.GetTaskManager()->GetTask(i).GetName()] =
                reader.GetTaskManager()->GetTask(i).GetDone();
        return done;
    }

    // Declared first, so "now" is fixed before the application starts and stays fixed until the
    // last member is gone.
    ScopedClock clock{kNow};
    TempFolder folder;
    std::string path;
    std::unique_ptr<GuiRun> run;
};

TEST_F(TaskListWindowTest, TheGridShowsTheTasksWithOverdueTimeLeftInRedAndEmptyCellsWithoutDueDate) {
    // Late is due 1 + (3*60+20)/1440 days before now: 200 minutes is 200/1440 of a day, so it is
    // overdue by 1 day, 3 hours and 20 minutes. Soon is due two days ahead and is not overdue.
    start({{"Late", tpHigh, kNow - (1 + (3 * 60 + 20) / 1440.0)}, {"Undated"}, {"Soon", tpLow, kNow + 2}});
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"Late", "Undated", "Soon"}));
    ASSERT_NE(list().GetFocusedTask(), nullptr) << "the first task is focused when the database opens";
    EXPECT_EQ(list().GetFocusedTask()->GetName(), "Late");
    // The overdue time left is shown negative, and its colour comes from the foreground role.
    EXPECT_EQ(indexOf("Late", tcTimeLeft).data().toString(), QStringLiteral("-1d 3h 20m"));
    EXPECT_EQ(indexOf("Late", tcTimeLeft).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    // A task that is not overdue gets no foreground colour at all, not an explicit default.
    EXPECT_FALSE(indexOf("Soon", tcTimeLeft).data(Qt::ForegroundRole).isValid());
    for (const int column : {tcDueDateTime, tcTimeLeft, tcDaysLeft})
        EXPECT_TRUE(indexOf("Undated", column).data().toString().isEmpty()) << column;
    EXPECT_EQ(model().FooterText(tcName), QStringLiteral("Count: 3"));
    EXPECT_EQ(grid().header()->sectionSize(tcName), 280) << "default widths";
}

// 9:00 and 17:00 on the 12th share a day and the 13th is a different one, so grouping by due date
// must give two groups.
TEST_F(TaskListWindowTest, GroupingByDueDateFromTheHeaderMenuPutsTwoTimesOfOneDayIntoOneGroup) {
    start({{"Morning", tpNormal, at(2026, 3, 12, 9)},
           {"Other day", tpNormal, at(2026, 3, 13, 9)},
           {"Evening", tpNormal, at(2026, 3, 12, 17)}});
    // The header menu for the due date column, built directly rather than popped up, so its
    // actions can be read and triggered without a nested event loop.
    std::unique_ptr<QMenu> menu = grid().CreateHeaderMenu(tcDueDateTime);
    QAction* group = nullptr;
    QMenu* columns = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->text() == QStringLiteral("Group By This Column"))
            group = action;
        if (action->text() == QStringLiteral("Columns"))
            columns = action->menu();
    }
    ASSERT_NE(group, nullptr);
    // The column list shows the caption as the header does: the ampersand doubled, not an access key.
    ASSERT_NE(columns, nullptr);
    QStringList captions;
    for (const QAction* entry : columns->actions())
        captions.push_back(entry->text());
    // "&&" is how a literal ampersand is written in an action text.
    EXPECT_TRUE(captions.contains(QStringLiteral("Due Date&&Time")))
        << captions.join(QLatin1Char('|')).toStdString();
    group->trigger();
    // The menu is destroyed only after its action has run; settle then lets the regrouping reach
    // the view.
    menu.reset();
    GuiRun::settle();

    ASSERT_EQ(model().rowCount(), 2) << "two days, two groups";
    const QModelIndex first = model().index(0, 0);
    // The first group holds the two tasks of one day; its caption starts with the column caption,
    // where a single ampersand is literal text.
    EXPECT_TRUE(first.data(TTMTaskGridModel::IsGroupRowRole).toBool());
    EXPECT_TRUE(first.data().toString().startsWith(QStringLiteral("Due Date&Time: ")));
    EXPECT_EQ(model().rowCount(first), 2);
    EXPECT_EQ(first.data(TTMTaskGridModel::GroupCountRole).toInt(), 2);

    // Group rows start collapsed until Always Expand is on.
    EXPECT_FALSE(grid().isExpanded(first));
    ASSERT_TRUE(run->trigger("ActionAlwaysExpand"));
    EXPECT_TRUE(grid().isExpanded(model().index(0, 0)));
    EXPECT_FALSE(run->command("ActionExpandAll").isEnabled()) << "nothing to expand by hand";

    // The arrangement outlives the window: the next start shows the same groups, open.
    run->stop();
    run = std::make_unique<GuiRun>(folder / "app", path);
    run->start();
    ASSERT_EQ(model().rowCount(), 2);
    EXPECT_TRUE(run->command("ActionAlwaysExpand").isChecked());
    EXPECT_TRUE(grid().isExpanded(model().index(0, 0)));
    EXPECT_TRUE(grid().isExpanded(model().index(1, 0)));
}

TEST_F(TaskListWindowTest, MoveUpIsOfferedOnlyBelowTheFirstRowAndNeverWhileTheGridIsSorted) {
    // Rows keep creation order at first, so Bravo is the first row, where Move Up must be
    // disabled.
    start({{"Bravo"}, {"Alpha"}, {"Charlie"}});
    clickRow("Bravo");
    EXPECT_FALSE(run->command("ActionTaskMoveUp").isEnabled()) << "first row";
    EXPECT_TRUE(run->command("ActionTaskMoveDown").isEnabled());
    clickRow("Alpha");
    ASSERT_TRUE(run->trigger("ActionTaskMoveUp"));
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"Alpha", "Bravo", "Charlie"}));
    EXPECT_EQ(list().GetFocusedTask()->GetName(), "Alpha") << "the focus moves with the task";

    // A click on the "Name" header sorts; moving is then not offered at all.
    clickRow("Charlie");
    // 20 pixels into the Name section and 5 pixels down: a point inside that header section, which
    // a left click turns into sorting.
    const int x = grid().header()->sectionViewportPosition(tcName) + 20;
    QTest::mouseClick(grid().header()->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
    GuiRun::settle();
    EXPECT_TRUE(model().IsSorted());
    EXPECT_FALSE(run->command("ActionTaskMoveUp").isEnabled());
    EXPECT_FALSE(run->command("ActionTaskMoveDown").isEnabled());
    // Clearing the sort restores the manual order, so Move Up is enabled again for Charlie, which
    // is not the first row.
    ASSERT_TRUE(run->trigger("ActionTaskListClearSorting"));
    EXPECT_TRUE(run->command("ActionTaskMoveUp").isEnabled());
}

TEST_F(TaskListWindowTest, DelOnTheLastRowDeletesItAfterConfirmationAndFocusesTheNewLastRow) {
    start({{"One"}, {"Two"}, {"Three"}});
    clickRow("Three");
    // The confirmation is answered "yes" in advance; the key press then asks exactly one question,
    // which is recorded.
    run->prompt.script({true});
    QTest::keyClick(&grid(), Qt::Key_Delete);
    GuiRun::settle();
    ASSERT_EQ(run->prompt.questions.size(), 1u);
    // The question and the task name are separated by a carriage return.
    EXPECT_EQ(run->prompt.questions.front(), "Are you sure you want to delete this task?\r'Three'");
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"One", "Two"}));
    ASSERT_NE(list().GetFocusedTask(), nullptr);
    // Three was the last row, so the focus falls on the new last row, Two, and that row is
    // selected as well as current.
    EXPECT_EQ(list().GetFocusedTask()->GetName(), "Two");
    EXPECT_TRUE(grid().selectionModel()->isRowSelected(grid().currentIndex().row(), QModelIndex()));

    // Several selected rows go at once.
    grid().selectAll();
    GuiRun::settle();
    run->prompt.script({true});
    QTest::keyClick(&grid(), Qt::Key_Delete);
    GuiRun::settle();
    EXPECT_TRUE(shownNames().empty());
    // With no tasks left there is nothing to delete, so the command is disabled.
    EXPECT_FALSE(run->command("ActionDeleteTask").isEnabled());
}

TEST_F(TaskListWindowTest, ThePriorityHeaderFilterWidensWithEachChoiceAndOffersOnlyTheRest) {
    start({{"Low", tpLow}, {"High", tpHigh}, {"Urgent", tpUrgent}, {"Normal"}});
    TTMTaskGridHeader& header = grid().GetHeader();
    // Clicking the funnel of the Priority header opens its popup. The popup must already be armed
    // with chooseFromNextPopup, or the click would block in the popup's event loop.
    const auto clickFilterButton = [&] {
        const QRect button = header.FilterButtonRect(tcPriority);
        ASSERT_FALSE(button.isEmpty());
        QTest::mouseClick(header.viewport(), Qt::LeftButton, {}, button.center());
        GuiRun::settle();
    };
    chooseFromNextPopup(QStringLiteral("High"));
    clickFilterButton();
    // Each choice adds a value to the condition, so the second click shows High or Urgent rather
    // than replacing High.
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"High"}));
    chooseFromNextPopup(QStringLiteral("Urgent"));
    clickFilterButton();
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"High", "Urgent"}));

    // The header filter is stored in the filter manager's work item as an array field of keys and
    // captions.
    const auto* condition = dynamic_cast<const TTMFilterItemField_Array*>(
        facade().GetFilterManager()->GetWorkItem().FindField("FPriority"));
    ASSERT_NE(condition, nullptr);
    EXPECT_EQ(condition->GetKeys(), (TTMFilterItemField_Array::TKeyMap{{"3", "High"}, {"5", "Urgent"}}));
    QStringList offered;
    chooseFromNextPopup(QStringLiteral("(All)"), &offered);
    clickFilterButton();
    // Values already in the condition are left out of the popup. Lowest and Highest are offered
    // although no task has them, so the list comes from the priorities, not from the tasks.
    EXPECT_EQ(offered, (QStringList{"(All)", "Lowest", "Low", "Normal", "Highest"}));
    EXPECT_EQ(shownNames().size(), 4u) << "(All) removes the condition";
}

TEST_F(TaskListWindowTest, ClickingDoneStrikesTheRowThroughAndWritesTheFileAtOnce) {
    start({{"Write report"}, {"Call back"}});
    // Strike-through of done tasks is a setting, switched on here before the click.
    run->dm().GetSettings().SetCrossOutDone(true);
    GuiRun::settle();
    clickRow("Call back");
    // Where the style draws the check box of the cell.
    grid().scrollTo(indexOf("Call back", tcDone));
    // Builds the same style option a delegate would use, so the style reports where it draws this
    // cell's check box, and the click lands exactly on it.
    QStyleOptionViewItem option;
    option.initFrom(&grid());
    option.rect = grid().visualRect(indexOf("Call back", tcDone));
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    option.widget = &grid();
    const QRect box = grid().style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &grid());
    QTest::mouseClick(grid().viewport(), Qt::LeftButton, {}, box.center());
    GuiRun::settle();
    EXPECT_TRUE(facade().GetTaskManager()->GetTask(1).GetDone());
    EXPECT_TRUE(indexOf("Call back", tcName).data(Qt::FontRole).value<QFont>().strikeOut());
    EXPECT_FALSE(indexOf("Write report", tcName).data(Qt::FontRole).value<QFont>().strikeOut());
    // No Save is called by the test, so a match here shows the application wrote the file as soon
    // as the flag changed.
    EXPECT_EQ(doneFlagsInFile(), (std::map<std::string, bool>{{"Call back", true}, {"Write report", false}}));

    // Space on the focused row toggles it back, and the file follows again.
    QTest::keyClick(&grid(), Qt::Key_Space);
    GuiRun::settle();
    EXPECT_EQ(doneFlagsInFile(),
              (std::map<std::string, bool>{{"Call back", false}, {"Write report", false}}));
}

TEST_F(TaskListWindowTest, PriorityCommandsStopAtUrgentAndLowest) {
    // Top starts at the highest priority and Bottom at the lowest, the two ends where the commands
    // must stop.
    start({{"Top", tpUrgent}, {"Bottom", tpLowest}});
    clickRow("Top");
    EXPECT_FALSE(run->command("ActionPriorityUp").isEnabled());
    ASSERT_TRUE(run->trigger("ActionDecreasePriority"));
    // One step down from Urgent is Highest.
    EXPECT_EQ(facade().GetTaskManager()->GetTask(0).GetPriority(), tpHighest);
    // The row may move while its priority changes; the focus stays on the same task.
    EXPECT_EQ(list().GetFocusedTask()->GetName(), "Top");
    clickRow("Bottom");
    EXPECT_FALSE(run->command("ActionDecreasePriority").isEnabled());
    EXPECT_TRUE(run->command("ActionPriorityUp").isEnabled());
}

TEST_F(TaskListWindowTest, ShowNotesGrowsTheRowsThatHaveANote) {
    start({{"With note", tpNormal, 0, "first line\nsecond line"}, {"Without"}});
    // The height is measured before notes are shown, as the baseline for both rows.
    const int plain = grid().visualRect(indexOf("With note", tcName)).height();
    EXPECT_EQ(grid().visualRect(indexOf("Without", tcName)).height(), plain);
    run->window().GetShowNotesAction()->trigger();
    GuiRun::settle();
    ASSERT_TRUE(grid().GetShowPreview());
    // Forces a layout pass now, so visualRect reports the new row heights rather than the old
    // ones.
    grid().doItemsLayout();
    EXPECT_GT(grid().visualRect(indexOf("With note", tcName)).height(), plain);
    EXPECT_EQ(grid().visualRect(indexOf("Without", tcName)).height(), plain);
    // The preview text is the note with its lines joined by a newline.
    EXPECT_EQ(indexOf("With note", tcName).data(TTMTaskGridModel::PreviewRole).toString(),
              QStringLiteral("first line\nsecond line"));
}

TEST_F(TaskListWindowTest, TheDueDatePickerSetsThePickedDayOnEverySelectedTask) {
    start({{"One"}, {"Two"}, {"Three"}});
    clickRow("One");
    // Ctrl-click adds Three to the selection that already holds One, leaving Two out.
    QTest::mouseClick(grid().viewport(), Qt::LeftButton, Qt::ControlModifier,
                      grid().visualRect(indexOf("Three", tcName)).center());
    GuiRun::settle();
    // Recomputes the enabled state of the commands at once instead of waiting for an idle update.
    run->dm().UpdateActions();
    ASSERT_TRUE(run->command("ActionSetDueDateForTasks").isEnabled());
    QMenu* dueDateMenu = run->window().GetDueDateMenu();
    auto* calendar = dueDateMenu->findChild<QCalendarWidget*>();
    ASSERT_NE(calendar, nullptr);
    dueDateMenu->popup(run->window().geometry().center());
    GuiRun::settle();
    // Shows April 2026. Leading days from March on that page run from the 20s upward and never
    // read "1", so the first "1" found row by row is the first of April.
    calendar->setCurrentPage(2026, 4);
    // A real click on the day "1" of April: the first "1" of the page.
    auto* days = calendar->findChild<QTableView*>();
    ASSERT_NE(days, nullptr);
    QModelIndex first;
    for (int row = 0; row < days->model()->rowCount() && !first.isValid(); ++row)
        for (int column = 0; column < days->model()->columnCount() && !first.isValid(); ++column)
            if (days->model()->index(row, column).data().toString() == QLatin1String("1"))
                first = days->model()->index(row, column);
    ASSERT_TRUE(first.isValid());
    QTest::mouseClick(days->viewport(), Qt::LeftButton, {}, days->visualRect(first).center());
    GuiRun::settle();
    // Tasks 0 and 2 were selected and get the day; task 1 keeps having no due date.
    ITMTaskManager& tasks = *facade().GetTaskManager();
    EXPECT_TRUE(tasks.GetTask(0).GetIsDueDate());
    // The day is picked; a task keeps the time of day of its due date (here the creation time).
    EXPECT_EQ(tasks.GetTask(0).GetDueDate(), at(2026, 4, 1, 12));
    EXPECT_FALSE(tasks.GetTask(1).GetIsDueDate());
    EXPECT_EQ(tasks.GetTask(2).GetDueDate(), at(2026, 4, 1, 12));
}

TEST_F(TaskListWindowTest, TheDueDatePickerInTheTasksMenuTakesArrowsAndEnterAndClosesTheMenus) {
    // A task with no due date; the picked day then combines with its creation time, 12:00.
    start({{"One"}});
    clickRow("One");
    run->dm().UpdateActions();
    QMenu* tasksMenu = nullptr;
    for (QAction* entry : run->window().menuBar()->actions())
        if (entry->menu() && entry->text() == QLatin1String("&Tasks"))
            tasksMenu = entry->menu();
    ASSERT_NE(tasksMenu, nullptr);
    auto* calendar = run->window().GetDueDateMenu()->findChild<QCalendarWidget*>();
    // The picker starts on the first of April, so the arrow keys below move from that day.
    calendar->setSelectedDate(QDate(2026, 4, 1));
    tasksMenu->popup(run->window().geometry().center());
    GuiRun::settle();
    // Makes the due date entry current, so Right opens its submenu.
    tasksMenu->setActiveAction(&run->command("ActionSetDueDateForTasks"));
    // Keys go where the window system sends them: to the open menu's window.
    const auto press = [](Qt::Key key) {
        QWidget* popup = QApplication::activePopupWidget();
        ASSERT_NE(popup, nullptr);
        // Keys go to the window of the popup that is open at that moment, so each press reaches
        // whichever menu is on top.
        QTest::keyClick(popup->windowHandle(), key);
        GuiRun::settle();
    };
    press(Qt::Key_Right); // opens the picker
    ASSERT_EQ(QApplication::activePopupWidget(), run->window().GetDueDateMenu());
    // Inside the picker, Right moves one day ahead, to the 2nd, and Down seven days further, to
    // the 9th.
    press(Qt::Key_Right); // the next day, not the next menu
    press(Qt::Key_Down);  // a week later
    press(Qt::Key_Return);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "every menu is closed after the pick";
    // April 1 + 1 day + 7 days = April 9, at the task's time of day, 12:00.
    EXPECT_EQ(facade().GetTaskManager()->GetTask(0).GetDueDate(), at(2026, 4, 9, 12));
}
TEST_F(TaskListWindowTest, TheContextMenuOffersTheTaskCommandsInOrder) {
    start({{"One"}});
    QStringList captions;
    // As the menu shows them: the access keys are underlined letters, not characters.
    for (QAction* action : run->window().GetTaskGridMenu()->actions())
        if (!action->isSeparator())
            captions.push_back(action->text().remove(QLatin1Char('&')));
    EXPECT_EQ(captions, (QStringList{"Create Task",
                                     "Edit Task",
                                     "Delete Task(s)",
                                     "Duplicate Task",
                                     "Copy Tasks",
                                     "Paste Tasks",
                                     "Task Move Up",
                                     "Task Move Down",
                                     "Increase Priority",
                                     "Decrease Priority",
                                     "Filter Presets",
                                     "Send task to assigned resource",
                                     "Paste New Task(s)",
                                     "Change Status",
                                     "Change Category",
                                     "Set Due Date for selected tasks",
                                     "Export",
                                     "Always Expand",
                                     "Expand All",
                                     "Collapse All"}));
}

TEST_F(TaskListWindowTest, CopyAndPasteTasksNeedACategoryAndSelectThePastedTasks) {
    start({{"Alpha", tpHigh}, {"Beta"}});
    grid().selectAll();
    GuiRun::settle();
    // Both tasks are selected, so both are copied, which enables Paste.
    ASSERT_TRUE(run->trigger("ActionTaskView_CopyTasks"));
    ASSERT_TRUE(run->command("ActionTaskView_PasteTasks").isEnabled());

    // With no category selected, paste shows a message and adds no task: the count stays 2.
    run->dm().SetSelectedCategoryQuery([] { return nullptr; });
    ASSERT_TRUE(run->trigger("ActionTaskView_PasteTasks"));
    ASSERT_EQ(run->prompt.messages.size(), 1u);
    EXPECT_EQ(run->prompt.messages.front().text,
              "In the beginning you necessary to choose category for insertion.");
    EXPECT_EQ(facade().GetTaskManager()->GetCount(), 2);

    // Once Work is selected, the copies are appended after the originals, as tasks 2 and 3.
    ITMCategory* work = &facade().GetCategoryManager()->GetRoot().GetChild(0);
    run->dm().SetSelectedCategoryQuery([work] { return work; });
    ASSERT_TRUE(run->trigger("ActionTaskView_PasteTasks"));
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"Alpha", "Beta", "Alpha", "Beta"}));
    // The selection moves to the pasted copies, in order, and the copies keep their priority.
    const TTaskRefList selected = list().GetSelectedTasks();
    ASSERT_EQ(selected.size(), 2u);
    EXPECT_EQ(selected[0], &facade().GetTaskManager()->GetTask(2));
    EXPECT_EQ(selected[1], &facade().GetTaskManager()->GetTask(3));
    EXPECT_EQ(selected[0]->GetPriority(), tpHigh);
}

TEST_F(TaskListWindowTest, PasteNewTasksMakesOneTaskPerLineInTheChosenCategory) {
    start({{"Existing"}});
    // Three lines, one of them only spaces, plus a trailing newline; only the two lines with text
    // become tasks.
    QGuiApplication::clipboard()->setText(QStringLiteral("Buy milk\n   \nCall Ann\n"));
    GuiRun::settle();
    // No category is chosen yet, so only a message appears and the single existing task stays
    // alone.
    run->dm().SetSelectedCategoryQuery([] { return nullptr; });
    ASSERT_TRUE(run->trigger("ActionPasteFromClipboard"));
    ASSERT_EQ(run->prompt.messages.size(), 1u);
    EXPECT_EQ(facade().GetTaskManager()->GetCount(), 1);

    ITMCategory* work = &facade().GetCategoryManager()->GetRoot().GetChild(0);
    run->dm().SetSelectedCategoryQuery([work] { return work; });
    ASSERT_TRUE(run->trigger("ActionPasteFromClipboard"));
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"Existing", "Buy milk", "Call Ann"}));
    // The new tasks belong to the category the query returned.
    EXPECT_EQ(facade().GetTaskManager()->GetTask(2).GetCategory(), work);

    // An empty clipboard disables the command.
    QGuiApplication::clipboard()->clear();
    EXPECT_FALSE(run->command("ActionPasteFromClipboard").isEnabled()) << "no text, nothing to paste";
}

TEST_F(TaskListWindowTest, TypingJumpsToTheNextTaskWhoseNameStartsWithTheText) {
    start({{"Alpha"}, {"Beta"}, {"Bravo"}, {"Charlie"}});
    clickRow("Alpha");
    // Typed within the input interval, "b" finds Beta and "br" then finds Bravo, the next name
    // starting with the whole text.
    QTest::keyClicks(&grid(), QStringLiteral("br"));
    EXPECT_EQ(list().GetFocusedTask()->GetName(), "Bravo");
    // Waiting past the keyboard input interval resets the typed text, so "c" starts a new search
    // and finds Charlie.
    QTest::qWait(QApplication::keyboardInputInterval() + 50);
    QTest::keyClick(&grid(), Qt::Key_C);
    EXPECT_EQ(list().GetFocusedTask()->GetName(), "Charlie");
}

TEST_F(TaskListWindowTest, TheFooterMenuChoosesTheSummaryOfTheColumnUnderThePointer) {
    start({{"One", tpLow}, {"Two", tpHigh}});
    QWidget& footer = grid().GetFooter();
    // 10 pixels into the Priority section; footer and header share their horizontal positions, so
    // the same x falls under that column in the footer.
    const int x = grid().header()->sectionViewportPosition(tcPriority) + 10;
    chooseFromNextPopup(QStringLiteral("Max"));
    // A context-menu event sent straight to the footer, as a right click would send it; the popup
    // was armed just before so that Max gets picked.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(x, 5), footer.mapToGlobal(QPoint(x, 5)));
    QApplication::sendEvent(&footer, &event);
    GuiRun::settle();
    EXPECT_EQ(model().GetFooterSummary(tcPriority), ESummaryKind::Max);
    EXPECT_EQ(model().FooterText(tcPriority), QStringLiteral("Max: 3"));

    // Group rows show their summaries under the columns.
    model().SetGroupColumns({{tcStatus, Qt::AscendingOrder}});
    model().SetGroupSummary(tcPriority, ESummaryKind::Count);
    GuiRun::settle();
    EXPECT_EQ(model().index(0, tcPriority).data(TTMTaskGridModel::SummaryTextRole).toString(),
              QStringLiteral("Count: 2"));
}

TEST_F(TaskListWindowTest, TheInfoTooltipSaysInWordsWhatThePicturesMean) {
    start({{"Plain"}, {"Busy", tpNormal, 0, "Call the supplier"}});
    {
        // The bracket groups the changes into one update of the task.
        TTMUpdateBracket bracket(facade());
        ITMTask& busy = facade().GetTaskManager()->GetTask(1);
        busy.SetIsReminder(true);
        busy.SetReminderDate(at(2026, 3, 11));
        // Only the time of day is taken from this value: the tooltip shows the reminder's date
        // with 9:30.
        busy.SetReminderTime(at(1899, 12, 30, 9, 30));
        busy.SetHyperlink("https://example.org/order/17");
        // The alarm is recalculated from the new reminder values, and the change is announced so
        // the grid's pictures and tooltip follow.
        busy.RecalcAlarm();
        facade().GetTaskManager()->NotifyTaskChanged(busy);
    }
    GuiRun::settle();
    // What the pointer resting on a cell shows.
    const auto tooltipAt = [this](const std::string& name) {
        // Any tooltip left from before is hidden, so a visible tooltip afterwards comes from this
        // event.
        QToolTip::hideText();
        const QModelIndex index = indexOf(name, tcInfo);
        grid().scrollTo(index);
        const QPoint at = grid().visualRect(index).center();
        // A tooltip help event at the cell's centre, as a resting pointer would produce; an empty
        // string means no tooltip appeared.
        QHelpEvent help(QEvent::ToolTip, at, grid().viewport()->mapToGlobal(at));
        QApplication::sendEvent(grid().viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // One line for each picture, in order: note, reminder with date and time, and link.
    EXPECT_EQ(tooltipAt("Busy"),
              QString::fromStdString("Has a note\nReminder: " + dateTimeToText(at(2026, 3, 11, 9, 30)) +
                                     "\nLink: https://example.org/order/17"));
    // A task without pictures has no tooltip role at all, not an empty text.
    EXPECT_FALSE(indexOf("Plain", tcInfo).data(Qt::ToolTipRole).isValid()) << "no pictures, no tooltip";
}

TEST_F(TaskListWindowTest, TheChangeStatusMenuShowsEachStatusWithItsOwnPicture) {
    start({{"One"}});
    clickRow("One");
    QMenu* statusMenu = nullptr;
    // The submenu is found by its object name rather than by its caption.
    for (QMenu* menu : run->window().findChildren<QMenu*>())
        if (menu->objectName() == QLatin1String("MenuChangeStatus"))
            statusMenu = menu;
    ASSERT_NE(statusMenu, nullptr);
    // The menu is popped up, so that its entries and icons are the ones actually on screen.
    statusMenu->popup(run->window().geometry().center());
    GuiRun::settle();
    QStringList names;
    std::vector<QImage> pictures;
    for (QAction* entry : statusMenu->actions()) {
        names << entry->text();
        // Each status is drawn at 16 by 16 pixels; a null image would mean the status has no
        // picture.
        pictures.push_back(entry->icon().pixmap(16, 16).toImage());
        EXPECT_FALSE(pictures.back().isNull()) << entry->text().toStdString();
    }
    statusMenu->close();
    EXPECT_EQ(names, (QStringList{"Created", "Open", "Waiting", "Put On Hold", "Cancelled", "Ok"}));
    // Every pair of pictures is compared, so two statuses sharing one picture would fail.
    for (std::size_t i = 0; i < pictures.size(); ++i)
        for (std::size_t j = i + 1; j < pictures.size(); ++j)
            EXPECT_NE(pictures[i], pictures[j]) << "statuses " << i << " and " << j << " look alike";
}

} // namespace
} // namespace qel::test
