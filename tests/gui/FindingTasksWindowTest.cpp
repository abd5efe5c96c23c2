// Finding the right tasks in the real main window: the filter bar and its presets, Reset Filter,
// Find Task(s) with the "Search result" panel, column layouts kept in the database, and the grid
// style sheets kept between runs.

#include "base/Text.h"
#include "filter/TMFilterManager.h"
#include "gui/GuiTestSupport.h"
#include "model/ColumnsLayoutStore.h"
#include "shell/IniFile.h"
#include "storage/DatabaseFileStream.h"
#include "views/filterbar/FilterBar.h"
#include "views/filterbar/TMFilterCtrl.h"
#include "views/find/TMSearchResultController.h"
#include "views/framework/TMPopupEdit.h"
#include "views/layouts/TMColumnLayoutController.h"
#include "views/stylesheets/GridStyleSheet.h"
#include "views/taskgrid/TMTaskViewController.h"
#include "views/taskgrid/TaskGridModel.h"
#include "views/taskgrid/TaskGridView.h"

#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace qel::test {
namespace {

// One seeded task: the fields the finding tests filter and search on.
struct TaskRow {
    std::string name;
    bool done = false;
    std::uint8_t priority = tpNormal;
    std::string note;
};

class FindingTasksWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = folder / "team.qeldb";
        TTMFacade facade;
        ITMCategory& work = facade.GetCategoryManager()->GetRoot().AddChild();
        work.SetName("Work");
        // Two done tasks and two open High ones; one note has "REPORT" in capitals and the other
        // parentheses and brackets, which the Find test searches for literally.
        const TaskRow rows[] = {
            {"Weekly report", true, tpNormal, ""},
            {"Call supplier", false, tpHigh, "Ask them for the REPORT of May"},
            {"Plan sprint", false, tpHigh, ""},
            {"Fix printer", true, tpLow, "toner (cyan) [x2]"},
        };
        for (const TaskRow& row : rows) {
            ITMTask& task = facade.GetTaskManager()->NewTask();
            task.SetName(row.name);
            task.SetCategory(&work);
            task.SetPriority(row.priority);
            task.SetDone(row.done);
            // A task with an empty note gets no note set; the others get it as lines.
            if (!row.note.empty())
                task.SetNote(splitLines(row.note));
        }
        facade.SetStream(TDatabaseFileStream::CreateNew(path));
        facade.Save();
    }

    void start() {
        run = std::make_unique<GuiRun>(folder / "app", path);
        run->start();
        ASSERT_TRUE(run->dm().IsDatabaseOpen());
        // Lets the window finish what it does after opening before any test looks at it.
        GuiRun::settle();
    }
    void restart() {
        // The first run is stopped before a new one starts on the same database and app folder, so
        // the second run reads whatever the first one stored.
        run->stop();
        run.reset();
        start();
    }

    TFrmMain& window() const { return run->window(); }
    TTMTaskGridView& grid() const { return *window().GetTaskGrid(); }
    TTMTaskGridModel& model() const { return *grid().GetModel(); }
    // The bar is found by its object name and used without a null check.
    TFilterBar& bar() const { return *window().findChild<TFilterBar*>(QStringLiteral("FilterBar")); }
    TTMFilterCtrl& filterCtrl() const { return run->dm().GetFilterController(); }
    TTMTaskViewController& taskList() const { return run->dm().GetTaskViewController(); }

    // The task names the grid shows, in display order.
    std::vector<std::string> shown() const {
        std::vector<std::string> names;
        // Counts only the tasks the model shows, in display order, so filtered-out tasks are left
        // out.
        for (int order = 0; order < model().VisibleTaskCount(); ++order)
            names.push_back(model().VisibleTask(order)->GetName());
        return names;
    }

    // The entry of the menu with that text, after the menu has been filled as it opens.
    static QAction* entryOf(QMenu& menu, const QString& text) {
        // Emitting aboutToShow lets a menu that builds its entries as it opens fill itself; the
        // match is on the exact text, and nullptr means no such entry.
        emit menu.aboutToShow();
        for (QAction* action : menu.actions())
            if (action->text() == text)
                return action;
        return nullptr;
    }

    static int layoutCountInFile(const std::string& file) {
        QProcess cli;
        // The companion's "info" command on the database file; its output is searched for the
        // layouts count.
        cli.start(QStringLiteral(QEL_CLI_PROGRAM), {QStringLiteral("info"), QString::fromStdString(file)});
        EXPECT_TRUE(cli.waitForFinished(30000));
        const QByteArray out = cli.readAllStandardOutput();
        const int at = out.indexOf("\"layouts\":");
        // 10 is the length of "layouts": with its quotes and colon; the rest of that line is read
        // as an integer, so "layouts": 2 gives 2, and -1 means the key is absent.
        return at < 0 ? -1 : out.mid(at + 10).trimmed().split('\n').first().toInt();
    }

    TempFolder folder;
    std::string path;
    std::unique_ptr<GuiRun> run;
};

TEST_F(FindingTasksWindowTest, TheFilterBarFiltersTheGridAndItsPresetsComeBackAndGo) {
    start();
    // All four seeded tasks are shown before any filter is set.
    ASSERT_EQ(shown().size(), 4u);

    // Completion: the drop-down list, chosen with the keyboard.
    QComboBox& completion = *bar().GetCompletionEdit();
    completion.setFocus();
    QTest::keyClick(&completion, Qt::Key_Down);
    QTest::keyClick(&completion, Qt::Key_Down);
    GuiRun::settle();
    EXPECT_EQ(completion.currentText(), "Uncompleted");
    EXPECT_EQ(shown(), (std::vector<std::string>{"Call supplier", "Plan sprint"}));

    // Task Name: typed, applied with Enter.
    QLineEdit& name = *bar().GetTaskNameEdit();
    QTest::keyClicks(&name, "plan");
    GuiRun::settle();
    // Typed text alone does not filter: the grid still shows the two open tasks.
    EXPECT_EQ(shown().size(), 2u) << "nothing applies before Enter";
    QTest::keyClick(&name, Qt::Key_Return);
    GuiRun::settle();
    // "plan" matches "Plan sprint" regardless of case, and within the two open tasks only that
    // one.
    EXPECT_EQ(shown(), (std::vector<std::string>{"Plan sprint"}));

    // Saved as a preset: the combo box shows its name.
    filterCtrl().SetNameAsker([] { return std::optional<std::string>("Open plans"); });
    ASSERT_TRUE(run->trigger("ActionFilterPresetNew"));
    QComboBox& presets = *bar().GetPresetCombo();
    EXPECT_EQ(presets.currentText(), "Open plans");

    // Ctrl+F9 clears every condition of the bar and of the grid's header filters.
    taskList().ColumnFilterChosen(tcPriority, {"High", tpHigh, std::to_string(tpHigh)});
    GuiRun::settle();
    // Actions are updated and the window activated so that Ctrl+F9 reaches an enabled command.
    run->dm().UpdateActions();
    window().activateWindow();
    QTest::keyClick(&window(), Qt::Key_F9, Qt::ControlModifier);
    GuiRun::settle();
    EXPECT_EQ(shown().size(), 4u);
    EXPECT_TRUE(run->dm().GetFacade().GetFilterManager()->GetWorkItem().IsEmpty());
    EXPECT_EQ(completion.currentIndex(), 0);
    EXPECT_EQ(name.text(), "");
    // No preset is chosen any more, and the combo shows its "Custom" placeholder instead.
    EXPECT_EQ(presets.currentIndex(), -1);
    EXPECT_EQ(presets.placeholderText(), "Custom");
    run->dm().UpdateActions();
    // With nothing left to clear, both clear commands are off.
    EXPECT_FALSE(run->command("ActionResetFilter").isEnabled());
    EXPECT_FALSE(run->command("ActionFilterClear").isEnabled());

    // The preset chosen again from Tasks > Task Filter > Filter Presets.
    QMenu& presetMenu = *run->command("ActionFilterCombo").menu();
    QAction* openPlans = entryOf(presetMenu, "Open plans");
    ASSERT_NE(openPlans, nullptr);
    openPlans->trigger();
    GuiRun::settle();
    EXPECT_EQ(shown(), (std::vector<std::string>{"Plan sprint"}));
    EXPECT_EQ(presets.currentText(), "Open plans");
    // The preset brings the bar back as it was when saved, the typed name included, not just the
    // grid's result.
    EXPECT_EQ(name.text(), "plan");

    // Deleted after the question; no preset is left to choose.
    run->prompt.script({true});
    ASSERT_TRUE(run->trigger("ActionFilterPresetDelete"));
    ASSERT_EQ(run->prompt.questions.size(), 1u);
    EXPECT_EQ(run->prompt.questions[0], "Do you want to delete filter preset 'Open plans'?");
    EXPECT_EQ(presets.count(), 0);
    run->dm().UpdateActions();
    // With no preset left, the presets command is disabled.
    EXPECT_FALSE(run->command("ActionFilterCombo").isEnabled());
}

TEST_F(FindingTasksWindowTest, FindListsTheHitsOfEachScopeAndEnterOpensOne) {
    start();
    TTMSearchResultController& finder = run->dm().GetSearchResultController();
    auto* list = window().findChild<QListWidget*>(QStringLiteral("SearchResultList"));
    ASSERT_NE(list, nullptr);
    // Each call installs an asker that returns these fixed parameters in place of the dialog, runs
    // Find, and returns the list's lines in order.
    const auto find = [&](const std::string& text, std::uint8_t scope, bool inNote) {
        finder.SetAskParams([=](const std::string&) {
            return std::optional(TFindTaskParam{text, scope, inNote});
        });
        EXPECT_TRUE(run->trigger("ActionFindTasks"));
        QStringList lines;
        for (int i = 0; i < list->count(); ++i)
            lines << list->item(i)->text();
        return lines;
    };
    // The text is taken literally and in any case of ASCII letters.
    EXPECT_EQ(find("report", fsAllTasks, false), QStringList{"Weekly report"});
    // Searching notes adds "Call supplier", whose note holds "REPORT"; with done tasks only, it
    // drops out again because it is open.
    EXPECT_EQ(find("report", fsAllTasks, true), (QStringList{"Weekly report", "Call supplier"}));
    EXPECT_EQ(find("report", fsDoneTasks, true), QStringList{"Weekly report"});
    // The brackets and parentheses are matched as plain text, and "CYAN" matches the note's
    // "cyan".
    EXPECT_EQ(find("(CYAN) [x2]", fsAllTasks, true), QStringList{"Fix printer"});
    EXPECT_FALSE(window().GetPanel(QStringLiteral("SearchResult"))->isHidden());
    // The first hit is selected as the list is filled.
    EXPECT_EQ(list->currentRow(), 0);

    // "Use filter settings": only what the grid shows.
    bar().GetCompletionEdit()->setCurrentIndex(2); // Uncompleted
    GuiRun::settle();
    // Of the two tasks the grid shows, both contain "r"; "Weekly report" and "Fix printer" also
    // do, but are hidden by the filter.
    EXPECT_EQ(find("r", fsFilterSettings, false), (QStringList{"Call supplier", "Plan sprint"}));

    // Nothing found: said, and the list is empty.
    EXPECT_EQ(find("no such task", fsAllTasks, true), QStringList{});
    ASSERT_FALSE(run->prompt.messages.empty());
    EXPECT_EQ(run->prompt.messages.back().text, "Search task for 'no such task' not found");

    // Enter on a hit opens it in the task dialog.
    EXPECT_EQ(find("supplier", fsAllTasks, false), QStringList{"Call supplier"});
    QString opened;
    ModalWatcher watcher;
    // The watcher handles the modal task dialog: it takes the name field's text and closes the
    // dialog so the test can go on.
    watcher.onDialog = [&opened](QWidget& dialog) {
        if (auto* nameEdit = dialog.findChild<QLineEdit*>(QStringLiteral("EditName")))
            opened = nameEdit->text();
        dialog.close();
    };
    list->setFocus();
    // Return on the selected hit, the only one left from the last search, opens the task dialog.
    QTest::keyClick(list, Qt::Key_Return);
    GuiRun::settle();
    EXPECT_EQ(opened, "Call supplier");
}

TEST_F(FindingTasksWindowTest, ASavedLayoutComesBackAfterRearrangingAndAfterARestart) {
    start();
    TTMColumnLayoutController& layouts = run->dm().GetColumnLayoutController();
    auto* combo = window().findChild<QComboBox*>(QStringLiteral("ColumnLayoutCombo"));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->currentText(), "Default Task View Layout");

    // Arranged: "Priority" hidden from the columns menu, grouped by Status, "Name" widened.
    QMenu& columns = *run->command("ActionTaskListColumns").menu();
    QAction* priority = entryOf(columns, "Priority");
    ASSERT_NE(priority, nullptr);
    // Priority starts visible, so triggering its entry hides it.
    ASSERT_TRUE(priority->isChecked());
    priority->trigger();
    model().SetGroupColumns({{tcStatus, Qt::AscendingOrder}});
    grid().header()->resizeSection(tcName, 333);
    GuiRun::settle();
    // The query returns "Triage" in place of the name dialog.
    layouts.SetNameQuery(
        [](const std::string&, const std::string&) { return std::optional<std::string>("Triage"); });
    ASSERT_TRUE(run->trigger("ActionSaveColumnLayoutAs"));
    EXPECT_EQ(combo->currentText(), "Triage");

    // The default layout brings every column back, ungrouped.
    combo->setCurrentIndex(combo->findText(QStringLiteral("Default Task View Layout")));
    GuiRun::settle();
    EXPECT_FALSE(grid().isColumnHidden(tcPriority));
    EXPECT_TRUE(model().GetGroupColumns().empty());
    // ... and the saved one its arrangement.
    combo->setCurrentIndex(combo->findText(QStringLiteral("Triage")));
    GuiRun::settle();
    EXPECT_TRUE(grid().isColumnHidden(tcPriority));
    ASSERT_EQ(model().GetGroupColumns().size(), 1u);
    EXPECT_EQ(model().GetGroupColumns()[0].Column, tcStatus);
    // The saved width of 333 comes back exactly.
    EXPECT_EQ(grid().header()->sectionSize(tcName), 333);

    // The layouts are in the database file, and the current one is applied at the next start.
    restart();
    // Two layouts in the file: the default one and "Triage".
    EXPECT_EQ(layoutCountInFile(path), 2);
    auto* again = window().findChild<QComboBox*>(QStringLiteral("ColumnLayoutCombo"));
    // The layout that was current when the first run stopped is chosen again and applied.
    EXPECT_EQ(again->currentText(), "Triage");
    EXPECT_TRUE(grid().isColumnHidden(tcPriority));
    ASSERT_EQ(model().GetGroupColumns().size(), 1u);
    EXPECT_EQ(grid().header()->sectionSize(tcName), 333);
}

TEST_F(FindingTasksWindowTest, GroupingKeptByAnEarlierVersionMovesIntoTheFirstLayout) {
    // Earlier versions kept the task grid's grouping and sorting with the window's properties.
    const std::filesystem::path store = folder / "app/Dsk/Storeqeltasks.dsk";
    std::filesystem::create_directories(store.parent_path());
    std::ofstream(store)
        << "[TaskGrid]\nGroup=gridTaskViewColumnTaskStatus\nSort=-gridTaskViewColumnTasksName\n";
    start();
    auto* combo = window().findChild<QComboBox*>(QStringLiteral("ColumnLayoutCombo"));
    EXPECT_EQ(combo->currentText(), "Default Task View Layout");
    ASSERT_EQ(model().GetGroupColumns().size(), 1u);
    EXPECT_EQ(model().GetGroupColumns()[0].Column, tcStatus);

    restart();
    // After a restart the old key is gone from the properties file, and the grouping is read from
    // the database layout instead.
    EXPECT_FALSE(TIniFile::Load(store.string()).HasKey("TaskGrid", "Group"));
    ASSERT_EQ(model().GetGroupColumns().size(), 1u) << "the layout in the database keeps it now";
    EXPECT_EQ(model().GetGroupColumns()[0].Column, tcStatus);
    ASSERT_EQ(model().GetSortColumns().size(), 1u);
    EXPECT_EQ(model().GetSortColumns()[0].Column, tcName);
    EXPECT_EQ(model().GetSortColumns()[0].Order, Qt::DescendingOrder);
}

TEST_F(FindingTasksWindowTest, TheChosenStyleSheetColoursBothGridsAndIsKeptBetweenRuns) {
    start();
    QMenu* styles = window().findChild<QMenu*>(QStringLiteral("MenuStyleSheets"));
    ASSERT_NE(styles, nullptr);
    QAction* brick = entryOf(*styles, "Brick");
    ASSERT_NE(brick, nullptr);
    brick->trigger();
    GuiRun::settle();
    const TGridStyleSheet* sheet = nullptr;
    // The predefined sheet captioned "Brick", whose even-row background the grids should take as
    // their base colour.
    for (const TGridStyleSheet& s : PredefinedGridStyleSheets())
        if (s.Caption == QLatin1String("Brick"))
            sheet = &s;
    ASSERT_NE(sheet, nullptr);
    const QColor rows = sheet->Style(gsEvenRow).Background;
    EXPECT_EQ(grid().palette().color(QPalette::Base), rows);
    auto* resources = window().findChild<QTreeView*>(QStringLiteral("ResourceGrid"));
    ASSERT_NE(resources, nullptr);
    // The resource grid takes the same colour, not only the task grid.
    EXPECT_EQ(resources->palette().color(QPalette::Base), rows);

    restart();
    EXPECT_EQ(grid().palette().color(QPalette::Base), rows);
    QMenu* stylesAgain = window().findChild<QMenu*>(QStringLiteral("MenuStyleSheets"));
    QAction* checked = nullptr;
    // The last checked entry is kept; the check expects it to be Brick.
    for (QAction* action : stylesAgain->actions())
        if (action->isChecked())
            checked = action;
    ASSERT_NE(checked, nullptr);
    EXPECT_EQ(checked->text(), "Brick");

    // "System" gives the grid the desktop's palette back.
    entryOf(*stylesAgain, "System")->trigger();
    GuiRun::settle();
    // "System" gives the grid the application's palette back, so its base colour is the desktop's
    // again.
    EXPECT_EQ(grid().palette().color(QPalette::Base), QApplication::palette(&grid()).color(QPalette::Base));
}

} // namespace
} // namespace qel::test
