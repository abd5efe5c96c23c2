/*
 * Drives the real main window through GuiRun in a temporary folder and checks what a user sees and
 * what lands on disk. It covers which commands are enabled with and without a database, and the
 * title and file after opening, switching or saving databases. It also covers the layout files
 * written on exit and restored on the next start, export, shared shortcuts, minimizing without a
 * tray, a read-only database, and a second process. Each test gets its own TempFolder from the
 * fixture; appFolder() is the program's settings folder inside it. Dialog answers and prompt
 * replies are set on run.dialogs and run.prompt before the command that asks for them is
 * triggered.
 */
#include "base/Text.h"
#include "gui/GuiTestSupport.h"
#include "model/TMUpdateBracket.h"
#include "platform/SingleInstance.h"
#include "shell/IniFile.h"
#include "views/taskgrid/TaskGridModel.h"
#include "views/taskgrid/TaskGridView.h"
#include "windows/NavigationBar.h"

#include <QDir>
#include <QDockWidget>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <set>

namespace qel::test {
namespace {

namespace fs = std::filesystem;

// Whether the status line says that the database is read-only.
bool indicatorOf(const TFrmMain& window) {
    // findChild searches the whole widget tree by object name; a missing label counts as not
    // read-only, just as a hidden one does.
    const auto* indicator = window.findChild<QLabel*>(QStringLiteral("ReadOnlyIndicator"));
    return indicator && indicator->isVisible();
}

class MainWindowTest : public ::testing::Test {
protected:
    std::string appFolder() const { return folder / "app"; }
    // Writes the demo file only when it is absent, so calling demoPath() twice in one test returns
    // the same 300-task file instead of writing it again.
    std::string demoPath() {
        const std::string path = folder / "demo.qeldb";
        if (!fs::exists(path))
            writeDemoDatabase(path, 300);
        return path;
    }

    // Destroyed with the fixture, after the GuiRun objects that are locals of each test body.
    TempFolder folder;
};

TEST_F(MainWindowTest, WithoutADatabaseOnlyTheCommandsThatNeedNoneAreEnabled) {
    GuiRun run(appFolder());
    // The answer is given before start() because, with no database argument, startup is where the
    // new-database dialog comes up.
    run.dialogs.newDatabase = {std::nullopt}; // "Create a new database" is cancelled
    run.start();
    ASSERT_FALSE(run.dm().IsDatabaseOpen());
    EXPECT_EQ(run.window().windowTitle(), QStringLiteral("Qeltasks"));

    // Every other visible command must be disabled; the loop checks the complement of this set as
    // well as the set itself.
    const std::set<QString> enabled = {
        "ActionNewDatabase", "ActionOpenDatabase", "ActionMinimize", "ActionActivateResourceView",
        "ActionShowTips",    "ActionHelp",         "ActionAbout",    "ActionWebPage",
        "ActionExit",        "ActionOptions"};
    // Hidden commands: the look and feel (Qt reports a hidden action disabled), Minimize To Tray
    // while "MinimizeByEsc" is off, and the category filter command while it is disabled.
    const std::set<QString> hidden = {"ActionLookAndFeel_Flat", "ActionLookAndFeel_Standard",
                                      "ActionLookAndFeel_UltraFlat", "ActionMinimizeToTray",
                                      "ActionSetFilterByCategory"};
    // Pinning the total makes any added or removed command fail here, so that the two sets below
    // are looked at again.
    ASSERT_EQ(run.dm().GetActions().size(), 100u) << "every command of the tables";
    for (TTMAction* action : run.dm().GetActions()) {
        // Each action is brought up to date before its flags are read, so the check sees the state
        // for no open database.
        action->Update();
        const QString name = action->objectName();
        // Visibility is checked for every action; the enabled state is checked only for the
        // visible ones, since a hidden action would read as disabled whatever its rule.
        EXPECT_EQ(action->isVisible(), hidden.count(name) == 0) << name.toStdString();
        if (action->isVisible()) {
            EXPECT_EQ(action->isEnabled(), enabled.count(name) == 1) << name.toStdString();
        }
    }
    // A hidden action can still be checked: UltraFlat is the default look even though its command
    // is not shown.
    EXPECT_TRUE(run.command("ActionLookAndFeel_UltraFlat").isChecked()) << "look and feel 2 by default";
}

TEST_F(MainWindowTest, TheDemoDatabaseOpensWithItsPathInTheTitleAndSaveWritesTheFile) {
    const std::string path = demoPath();
    GuiRun run(appFolder(), path);
    run.start();
    ASSERT_TRUE(run.dm().IsDatabaseOpen());
    // The title ends with a space after the bracket; for a file the user may not write, that slot
    // holds "(read-only)" instead.
    EXPECT_EQ(run.window().windowTitle(), QString::fromStdString("Qeltasks [" + path + "] "));
    EXPECT_EQ(run.dm().GetSettings().GetLastOpened(), path);

    TTMFacade& facade = run.dm().GetFacade();
    ASSERT_EQ(facade.GetTaskManager()->GetCount(), 300);
    {
        // The rename and its notification happen inside the bracket's scope, which ends before the
        // file is read and saved.
        TTMUpdateBracket bracket(facade);
        ITMTask& task = facade.GetTaskManager()->GetTask(0);
        task.SetName("Renamed in the window");
        facade.GetTaskManager()->NotifyTaskChanged(task);
    }
    // Only memory has changed so far, so the file still has the old first name; this shows that
    // the save below is what writes it.
    EXPECT_NE(taskNamesIn(path).front(), "Renamed in the window");
    ASSERT_TRUE(run.trigger("ActionSaveDatabase"));
    EXPECT_EQ(taskNamesIn(path).front(), "Renamed in the window");
    EXPECT_TRUE(run.prompt.messages.empty());
}

TEST_F(MainWindowTest, OpenDatabaseAndTheFileHistorySwitchDatabases) {
    const std::string first = folder / "first.qeldb";
    // The ampersand in this name exercises the escaping of history captions.
    const std::string second = folder / "R&D plans.qeldb";
    makeDatabase(first, {"one"});
    makeDatabase(second, {"two"});
    GuiRun run(appFolder(), first);
    run.start();
    run.dialogs.openFiles = {second};
    ASSERT_TRUE(run.trigger("ActionOpenDatabase"));
    EXPECT_EQ(taskNamesOf(run.dm().GetFacade()), std::vector<std::string>{"two"});
    EXPECT_EQ(run.window().windowTitle(), QString::fromStdString("Qeltasks [" + second + "] "));
    // The history lists the newest first: second was opened last, so it comes before first.
    EXPECT_EQ(run.dm().GetSettings().GetFileHistory(), (std::vector<std::string>{second, first}));

    // The menu is filled when it opens.
    QMenu* history = run.window().GetFileHistoryMenu();
    // popup() is what fills the menu; settle() lets the pending events run before the actions are
    // counted.
    history->popup(run.window().geometry().center());
    GuiRun::settle();
    ASSERT_EQ(history->actions().size(), 2);
    // The ampersand of the name is shown, not taken as an accelerator.
    EXPECT_EQ(history->actions()[0]->text(),
              QString::fromStdString(escapeAmpersands(fileHistoryCaption(second))));
    // Index 1 is the older entry, first.qeldb, so triggering it switches back to the database with
    // the task "one".
    history->actions()[1]->trigger();
    GuiRun::settle();
    EXPECT_EQ(taskNamesOf(run.dm().GetFacade()), std::vector<std::string>{"one"});
}

TEST_F(MainWindowTest, NewDatabaseAndSaveAsMakeTheNewFileTheOpenOne) {
    GuiRun run(appFolder(), demoPath());
    run.start();
    run.dialogs.saveFiles = {folder / "copy.qeldb"};
    ASSERT_TRUE(run.trigger("ActionSaveAs"));
    EXPECT_EQ(run.window().windowTitle(),
              QString::fromStdString("Qeltasks [" + (folder / "copy.qeldb") + "] "));
    EXPECT_EQ(taskNamesIn(folder / "copy.qeldb").size(), 300u);

    // Folder plus the name "fresh" gives folder/fresh.qeldb as the path of the new database.
    run.dialogs.newDatabase = {TNewDatabaseParams{folder.path(), "fresh"}};
    ASSERT_TRUE(run.trigger("ActionNewDatabase"));
    EXPECT_EQ(run.dm().GetSettings().GetLastOpened(), folder / "fresh.qeldb");
    // A new database starts with the single category "My Tasks".
    EXPECT_EQ(categoryNamesOf(run.dm().GetFacade()), std::vector<std::string>{"My Tasks"});
    EXPECT_TRUE(run.command("ActionSaveDatabase").isEnabled());
    EXPECT_TRUE(run.prompt.messages.empty());
}

TEST_F(MainWindowTest, ClosingStoresTheLayoutWhichTheNextStartRestores) {
    const std::string path = demoPath();
    // The layout and settings paths are computed as the program computes them, so the files can be
    // read after the program stops.
    const TAppFolders& folders = TAppFolders::InFolder(appFolder(), "qeltasks");
    {
        GuiRun run(appFolder(), path);
        run.start();
        // Two visible changes to the layout, so the files written on exit can be told apart from
        // the defaults.
        run.window().GetToolBar(QStringLiteral("BarTasks"))->hide();
        run.window().GetPanel(QStringLiteral("SearchResult"))->close();
        ASSERT_TRUE(run.trigger("ActionExit"));
        EXPECT_FALSE(run.window().isVisible());
        // The run is stopped and then destroyed at the end of the scope, before any of the files
        // below are read.
        run.stop();
    }
    // Each check reads one file written on exit: layout version, window size, the hidden toolbar,
    // the dock state, the navigation bar and the last database.
    EXPECT_EQ(TIniFile::Load(folders.LayoutVersionFile()).ReadInteger("Version", "Value", 0), 31);
    EXPECT_TRUE(TIniFile::Load(folders.WindowPlacementFile("TFrmMain")).HasKey("Default", "Width"));
    EXPECT_FALSE(TIniFile::Load(folders.BarLayoutFile()).ReadBool("BarTasks", "Visible", true));
    EXPECT_TRUE(TIniFile::Load(folders.DockLayoutFile()).HasKey("Docks", "State"));
    EXPECT_TRUE(TIniFile::Load(folders.StoredPropertiesFile()).HasKey("NavigationBar", "General"));
    EXPECT_EQ(TIniFile::Load(folders.SettingsFile()).ReadString("DatabaseFile", "LastOpened", ""), path);

    {
        // No argument this time: the last database, and the layout as it was left.
        GuiRun run(appFolder());
        run.start();
        EXPECT_EQ(run.dm().GetSettings().GetLastOpened(), path);
        EXPECT_TRUE(run.window().GetToolBar(QStringLiteral("BarTasks"))->isHidden());
        EXPECT_TRUE(run.window().GetPanel(QStringLiteral("SearchResult"))->isHidden());
        // NotePanel was left alone, so it must come back visible; this tells a restored layout
        // from one that hides every panel.
        EXPECT_FALSE(run.window().GetPanel(QStringLiteral("NotePanel"))->isHidden());
        run.stop();
    }

    // A layout of another version is not applied: default toolbars, maximized, version rewritten.
    TIniFile version;
    // Only the version file is rewritten, with 30, so the stored layout counts as another version
    // while the other layout files stay as saved.
    version.WriteInteger("Version", "Value", 30);
    version.Save(folders.LayoutVersionFile());
    GuiRun run(appFolder());
    run.start();
    EXPECT_FALSE(run.window().GetToolBar(QStringLiteral("BarTasks"))->isHidden());
    EXPECT_FALSE(run.window().GetPanel(QStringLiteral("SearchResult"))->isHidden());
    // Maximized is part of the default layout that is used when the version does not match.
    EXPECT_TRUE(run.window().isMaximized());
    // On start the version file is written back with the current version, 31.
    EXPECT_EQ(TIniFile::Load(folders.LayoutVersionFile()).ReadInteger("Version", "Value", 0), 31);
}

TEST_F(MainWindowTest, ExportToQelxmlWritesTheDocumentAndOffersToOpenIt) {
    const std::string path = demoPath();
    GuiRun run(appFolder(), path);
    run.start();
    // The chosen name has no extension; the document is expected as export.qelxml, so the
    // extension is added by the export.
    run.dialogs.saveFiles = {folder / "export"};
    // Answering true to the "open the file?" question leads to the single URL checked in
    // run.opened.
    run.prompt.script({true});
    ASSERT_TRUE(run.trigger("ActionExportData_XML"));
    ASSERT_EQ(run.dialogs.fileDialogs.size(), 1u);
    EXPECT_EQ(run.dialogs.fileDialogs[0].Title, "Enter a filename for the export operation");
    EXPECT_EQ(fs::path(run.dialogs.fileDialogs[0].InitialPath).filename(), "qel_export_file");
    EXPECT_EQ(
        run.prompt.questions,
        std::vector<std::string>{"Operation is successfully accomplished.\rDo you want to open the file?"});
    const std::string exported = folder / "export.qelxml";
    ASSERT_EQ(run.opened.size(), 1u);
    EXPECT_EQ(run.opened[0], QUrl::fromLocalFile(QString::fromStdString(exported)));
    pugi::xml_document document;
    ASSERT_TRUE(document.load_file(exported.c_str()));
    // One Task element per task of the 300-task demo database.
    EXPECT_EQ(document.select_nodes("/QELXML/Body/TaskManager/Tasks/Task").size(), 300u);

    // A file that cannot be written is reported, and nothing is offered.
    run.dialogs.saveFiles = {folder / "no/such/folder/export.qelxml"};
    ASSERT_TRUE(run.trigger("ActionExportData_XML"));
    ASSERT_EQ(run.prompt.messages.size(), 1u);
    EXPECT_EQ(run.prompt.messages[0].kind, EMessageKind::Error);
    // The question count stays at 1 from the first export: a failed export asks nothing.
    EXPECT_EQ(run.prompt.questions.size(), 1u);
}

TEST_F(MainWindowTest, SharedShortcutsGoToTheEnabledCommandAndDelReachesTheWindow) {
    GuiRun run(appFolder(), demoPath());
    run.start();
    std::map<std::string, int> runs;
    // The handlers replace what the five commands do, so each shortcut is only counted and the
    // database stays unchanged.
    for (const char* name :
         {"ActionNewTask", "ActionNewResource", "ActionResetFilter", "ActionFilterClear", "ActionDeleteTask"})
        run.dm().SetCommandHandlers(QLatin1String(name), [&runs, name](TTMAction&) { ++runs[name]; });
    TFrmMain& window = run.window();
    window.activateWindow();
    // Key clicks reach window shortcuts only in the active window, so the test waits for
    // activation first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    GuiRun::settle();

    // In the task view Insert belongs to New Task; New Resource shares the key and is checked
    // after the switch to the resource view.
    QTest::keyClick(&window, Qt::Key_Insert);
    EXPECT_EQ(runs["ActionNewTask"], 1);
    // Ctrl+F9 is shared by Reset Filter and Filter Clear; with both enabled only the first one
    // listed runs.
    QTest::keyClick(&window, Qt::Key_F9, Qt::ControlModifier);
    EXPECT_EQ(runs["ActionResetFilter"], 1) << "both enabled: the one listed first";
    EXPECT_EQ(runs["ActionFilterClear"], 0);
    QTest::keyClick(&window, Qt::Key_Delete);
    EXPECT_EQ(runs["ActionDeleteTask"], 1);

    // Del is not taken from the filter pane (nor the note), nor from any text being edited.
    auto* filterControl = new QPushButton(QStringLiteral("condition"));
    filterControl->setFocusPolicy(Qt::StrongFocus);
    window.GetPanel(QStringLiteral("FiltersBar"))->widget()->layout()->addWidget(filterControl);
    auto* cellEditor = new QLineEdit(window.GetTaskGridPlace());
    for (QWidget* control : std::initializer_list<QWidget*>{filterControl, cellEditor}) {
        control->show();
        control->setFocus();
        GuiRun::settle();
        QTest::keyClick(control, Qt::Key_Delete);
    }
    // Still 1: neither Del press reached Delete Task.
    EXPECT_EQ(runs["ActionDeleteTask"], 1);

    // In the resource view Insert goes to New Resource, and Delete Task is turned off.
    ASSERT_TRUE(run.trigger("ActionActivateResourceView"));
    window.setFocus();
    QTest::keyClick(&window, Qt::Key_Insert);
    EXPECT_EQ(runs["ActionNewTask"], 1);
    EXPECT_EQ(runs["ActionNewResource"], 1);
    EXPECT_FALSE(run.command("ActionDeleteTask").isEnabled());
    EXPECT_TRUE(run.command("ActionActivateTaskView").isEnabled());
}

TEST_F(MainWindowTest, WithoutANotificationAreaMinimizeMakesTheWindowIconic) {
    GuiRun run(appFolder(), demoPath());
    run.start();
    // With no tray, minimizing must give an ordinary iconic window even though the
    // minimize-to-tray setting is on.
    ASSERT_EQ(run.window().GetTrayIcon(), nullptr) << "the offscreen platform has no tray";
    run.dm().GetSettings().SetMinimizeToTray(true);
    ASSERT_TRUE(run.trigger("ActionMinimize"));
    EXPECT_TRUE(run.window().isMinimized());
    EXPECT_TRUE(run.window().isVisible());
    // While minimized, Minimize is disabled and Restore is the way back.
    EXPECT_FALSE(run.command("ActionMinimize").isEnabled());
    ASSERT_TRUE(run.trigger("ActionRestore"));
    EXPECT_FALSE(run.window().isMinimized());

    // The hint balloon counts down in the placement file and stays at 0.
    std::vector<int> counts;
    // Each run counts the hint down and the placement file is read again; the sixth read staying
    // at 0 shows that the count does not go below zero.
    for (int i = 0; i < 6; ++i) {
        run.window().RunTrayHint();
        counts.push_back(TIniFile::Load(run.window().PlacementFile()).ReadInteger("Tray", "HintCount", -1));
    }
    EXPECT_EQ(counts, (std::vector<int>{4, 3, 2, 1, 0, 0}));
}

TEST_F(MainWindowTest, ADatabaseTheUserMayNotWriteIsShownButNotChanged) {
    const std::string path = folder / "shared.qeldb";
    makeDatabase(path, {"Look, don't touch"});
    // Only read bits remain, so the program cannot write the file; its bytes are kept so the end
    // of the test can show that nothing was written back.
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string before = readFile(path);
    {
        GuiRun run(appFolder(), path);
        run.start();
        ASSERT_TRUE(run.dm().IsDatabaseOpen());
        // Same title as for a writable file, with "(read-only)" in the place of the trailing
        // space.
        EXPECT_EQ(run.window().windowTitle(), QString::fromStdString("Qeltasks [" + path + "] (read-only)"));
        auto* indicator = run.window().findChild<QLabel*>(QStringLiteral("ReadOnlyIndicator"));
        ASSERT_NE(indicator, nullptr);
        EXPECT_TRUE(indicator->isVisible());
        EXPECT_EQ(indicator->text(), QStringLiteral("Read-only"));
        // A sample of commands that would change the database or its file; each one must be off.
        for (const char* name :
             {"ActionNewTask", "ActionDeleteTask", "ActionSaveDatabase", "ActionAddCategory",
              "ActionTaskView_DuplicateTask", "ActionPriorityUp", "ActionImportCSV"})
            EXPECT_FALSE(run.command(name).isEnabled()) << name;
        EXPECT_TRUE(run.command("ActionSaveAs").isEnabled()) << "the way to a copy that can be changed";

        // A click on the done box changes nothing.
        TTMTaskGridView& grid = *run.window().GetTaskGrid();
        // Row 0 in the grid's order, done column: the click lands on the done box of the first
        // task.
        const QModelIndex done = grid.GetModel()->IndexOfOrder(0, tcDone);
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(done).center());
        GuiRun::settle();
        EXPECT_FALSE(run.dm().GetFacade().GetTaskManager()->GetTask(0).GetDone());

        ASSERT_TRUE(run.trigger("ActionExit"));
        // Leaving must raise no message, such as one about a failed save.
        EXPECT_TRUE(run.prompt.messages.empty()) << run.prompt.messages.front().text;
    }
    // The bytes on disk must equal those read before the program ran.
    EXPECT_EQ(readFile(path), before);

    // Save As makes a copy that can be changed.
    GuiRun again(appFolder(), path);
    again.start();
    again.dialogs.saveFiles = {folder / "mine.qeldb"};
    ASSERT_TRUE(again.trigger("ActionSaveAs"));
    EXPECT_EQ(again.window().windowTitle(),
              QString::fromStdString("Qeltasks [" + (folder / "mine.qeldb") + "] "));
    // After Save As the indicator is gone and the editing commands return, because the copy can be
    // written.
    EXPECT_FALSE(indicatorOf(again.window()));
    EXPECT_TRUE(again.command("ActionDeleteTask").isEnabled());
    EXPECT_TRUE(again.command("ActionSaveDatabase").isEnabled());
}

// Two processes: the program started while a copy of it runs asks that copy to come forward and
// ends without a window or a file; a copy that was killed does not block the next start.
TEST_F(MainWindowTest, ASecondCopyOfTheProgramIsRefused) {
    // The program's path comes from QEL_GUI_PROGRAM; this test process holds the single instance
    // under that name and acts as the running copy.
    const QString program = QStringLiteral(QEL_GUI_PROGRAM);
    auto running = CreateSingleInstance(program);
    int restores = 0;
    running->SetRestoreHandler([&restores] { ++restores; });
    // No other process holds the instance yet, so there is nothing to restore and this process
    // becomes the running one.
    ASSERT_FALSE(running->RestoreIfRunning());

    const auto startCopy = [&](QProcess& process, const std::string& appFolderOfCopy,
                               const QStringList& arguments) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Each copy gets its own app folder and the offscreen platform, so it runs without a
        // display and writes nowhere else.
        environment.insert(QStringLiteral("QEL_APP_DIR"), QString::fromStdString(appFolderOfCopy));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        ASSERT_TRUE(process.waitForStarted(10000));
    };

    QProcess second;
    startCopy(second, folder / "second", {QString::fromStdString(demoPath())});
    // The second copy must end by itself with exit code 0, because it only asks the running one to
    // come forward.
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    // The restore request arrives through the event loop, so the test waits up to 100 × 50 ms = 5
    // s for the handler to run.
    for (int i = 0; i < 100 && restores == 0; ++i)
        QTest::qWait(50);
    EXPECT_EQ(restores, 1);
    // No Dsk folder under its app folder means the second copy never wrote its desktop files.
    EXPECT_FALSE(fs::exists(folder / "second/Dsk")) << "the second copy made nothing";
    // Releasing the instance lets the next copy start as the running one.
    running.reset();

    // A real copy runs, and is killed.
    QProcess killed;
    startCopy(killed, folder / "killed", {QString::fromStdString(demoPath())});
    const std::string started = folder / "killed/Dsk/ver.dsk";
    // ver.dsk shows the copy got as far as writing its files; up to 400 × 50 ms = 20 s is allowed.
    for (int i = 0; i < 400 && !fs::exists(started); ++i)
        QTest::qWait(50);
    ASSERT_TRUE(fs::exists(started)) << "the copy did not start";
    ::kill(static_cast<pid_t>(killed.processId()), SIGKILL);
    ASSERT_TRUE(killed.waitForFinished(10000));

    auto next = CreateSingleInstance(program);
    EXPECT_FALSE(next->RestoreIfRunning()) << "the killed copy does not block the next start";
}

} // namespace
} // namespace qel::test
