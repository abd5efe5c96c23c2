// The frame as a new user meets it: the first start on a fresh account, the messages of a file that
// cannot be read, a file named on the command line that is not there, the help and the tips, the
// menus' access keys, closing when the database cannot be saved, and the title bar as the window
// manager shows it.

#include "gui/GuiTestSupport.h"
#include "model/TMUpdateBracket.h"
#include "shell/IniFile.h"
#include "storage/DatabaseFileStream.h"
#include "support/XvfbServer.h"
#include "windows/TipOfDay.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace qel::test {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable (or removes it, for nullptr) for the life of the object.
class ScopedVariable {
public:
    // Saves the earlier value before changing the variable. The destructor can then restore
    // exactly what was there, including that the variable was absent.
    ScopedVariable(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Puts the saved value back, or removes the variable if it did not exist when the object was
    // made.
    ~ScopedVariable() {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }
    // Copying is forbidden so that only one object restores the variable.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    // Only the pointer is kept, so the name string must stay alive until the destructor has run.
    const char* m_name;
    // Empty when the variable was unset at construction, which tells the destructor to remove it
    // rather than set it.
    std::optional<std::string> m_old;
};

// Each test gets its own TempFolder. The application folder, databases and settings all live
// inside it, so tests never see one another's files.
class FrameTest : public ::testing::Test {
protected:
    std::string appFolder() const { return folder / "app"; }
    // Writes the 40-task demo database only on the first call in a test. Later calls return the
    // same file, so a test can read it again and truncate a copy of the very content it opened.
    std::string demoPath() {
        const std::string path = folder / "demo.qeldb";
        if (!fs::exists(path))
            writeDemoDatabase(path, 40);
        return path;
    }
    // The settings file a user left behind, with these lines in its "Options" section.
    void writeSettings(const std::string& options, const std::string& lastOpened = {}) const {
        // The folders are made first so the settings can be written into a fresh application
        // folder.
        fs::create_directories(folder / "app/Dsk");
        // Lines end in CRLF. options must supply its own "\r\n" endings so that "[DatabaseFile]"
        // starts a new line. An empty lastOpened leaves "LastOpened=" with no value.
        writeFile(folder / "app/Dsk/qeltasks.dsk",
                  "[Options]\r\n" + options + "[DatabaseFile]\r\nLastOpened=" + lastOpened + "\r\n");
    }

    TempFolder folder;
};

// Loads the file in a facade of its own, apart from the running program. A failed load is recorded
// as a test failure, but the names are still returned.
std::vector<std::string> categoryNamesIn(const std::string& path) {
    TTMFacade facade;
    facade.SetStream(std::make_unique<TDatabaseFileStream>(path));
    EXPECT_TRUE(facade.Load(false));
    return categoryNamesOf(facade);
}

// Gives an empty string both when no label of that name exists and when it is hidden, so only
// visible text counts.
QString visibleText(const QWidget& page, const char* objectName) {
    const auto* label = page.findChild<QLabel*>(QLatin1String(objectName));
    return label && label->isVisible() ? label->text() : QString();
}

TEST_F(FrameTest, TheFirstStartCreatesTheMissingDocumentsFolderAndCancelLeavesAHint) {
    // A fresh account: a home folder without "Documents".
    const std::string home = folder / "home";
    // Points HOME at a home folder without Documents, redirects XDG_CONFIG_HOME and removes
    // XDG_DOCUMENTS_DIR, so the proposed folder can only be home + "/Documents".
    fs::create_directories(home);
    ScopedVariable homeVariable("HOME", home.c_str());
    ScopedVariable config("XDG_CONFIG_HOME", (folder / "config").c_str());
    ScopedVariable documents("XDG_DOCUMENTS_DIR", nullptr);
    {
        // Kept in its own scope so that this run stops before the application folder is removed
        // and the second run starts.
        GuiRun run(appFolder());
        // The real new-database dialog is shown, and the watcher's timer answers it while start()
        // waits in the modal loop.
        run.realDialogs = true;
        ModalWatcher watcher;
        QString proposedFolder;
        watcher.onDialog = [&](QWidget& dialog) {
            ASSERT_EQ(dialog.windowTitle(), QStringLiteral("Create a new database"));
            const auto fields = dialog.findChildren<QLineEdit*>();
            ASSERT_FALSE(fields.isEmpty());
            // The first line edit holds the proposed folder; Return accepts the dialog with that
            // folder.
            proposedFolder = fields.front()->text();
            QTest::keyClick(&dialog, Qt::Key_Return);
        };
        run.start();
        const std::string created = home + "/Documents/new_database.qeldb";
        EXPECT_EQ(proposedFolder, QString::fromStdString(home + "/Documents"));
        EXPECT_TRUE(watcher.boxes.empty()) << watcher.boxes.front().text.toStdString();
        ASSERT_TRUE(run.dm().IsDatabaseOpen());
        // The title is "Qeltasks [" + path + "] ", including the trailing space.
        EXPECT_EQ(run.window().windowTitle(), QString::fromStdString("Qeltasks [" + created + "] "));
        // A newly created database holds exactly one category.
        EXPECT_EQ(categoryNamesIn(created), std::vector<std::string>{"My Tasks"});
    }

    // Another fresh start, where the user cancels the dialog: the window says how to go on, and
    // its button opens a database.
    fs::remove_all(folder / "app");
    // The application folder was just removed, so this is a fresh start again, now with the
    // scripted dialogs.
    GuiRun run(appFolder());
    // A single scripted answer, nullopt, cancels the new-database dialog.
    run.dialogs.newDatabase = {std::nullopt};
    run.start();
    ASSERT_FALSE(run.dm().IsDatabaseOpen());
    // Without an open database the grid levels stack shows the page carrying the hint and the open
    // button.
    QWidget* page = run.window().GetGridLevels()->currentWidget();
    EXPECT_EQ(visibleText(*page, "NoDatabaseHint"),
              QStringLiteral("Create a new database with File > New Database ..., or open an existing one "
                             "with File > Open Database ... (Ctrl+O)."));
    auto* open = page->findChild<QPushButton*>(QStringLiteral("ActionOpenDatabaseButton"));
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->text(), QStringLiteral("&Open Database ..."));
    // The open dialog's answer is scripted before the click, because the click asks for it at
    // once.
    run.dialogs.openFiles = {demoPath()};
    QTest::mouseClick(open, Qt::LeftButton);
    GuiRun::settle();
    ASSERT_TRUE(run.dm().IsDatabaseOpen());
    // Once a database is open, the stack switches to the task grid.
    EXPECT_EQ(run.window().GetGridLevels()->currentWidget(), run.window().GetTaskGridPlace());
}

TEST_F(FrameTest, AFileThatCannotBeReadSaysWhichFileAndWhy) {
    const std::string previous = demoPath();
    // The demo database opens first and becomes the last opened one. Every failed open below must
    // bring it back.
    GuiRun run(appFolder(), previous);
    run.start();
    ASSERT_TRUE(run.dm().IsDatabaseOpen());

    // Damaged: cut off in the middle of its tasks.
    const std::string damaged = folder / "damaged.qeldb";
    // The first 900 bytes of the demo file: a file cut off partway, which the reader reports with
    // the byte where it stopped.
    writeFile(damaged, readFile(previous).substr(0, 900));
    // Open in another copy of the program.
    const std::string held = folder / "held.qeldb";
    makeDatabase(held, {"Held"});
    // Holds the lock as a second copy of the program would. holds() is checked so that the test
    // stops before expecting a message that depends on it.
    LockHolder other(held);
    ASSERT_TRUE(other.holds());
    // In a folder the user may not write to (where the lock beside the file cannot be made).
    const std::string locked = folder / "readonly/tasks.qeldb";
    fs::create_directories(folder / "readonly");
    // The database is made before the folder becomes read-only. Mode 0555 allows reading and
    // listing but no new files, so the lock file beside the database cannot be created.
    makeDatabase(locked, {"Locked"});
    ::chmod((folder / "readonly").c_str(), 0555);

    // Clears earlier messages, scripts the open dialog's answer and triggers the command. It
    // returns the first Error message, otherwise the first message, otherwise an empty Message.
    const auto open = [&](const std::string& path, bool asOtherUser = false) -> ScriptedPrompt::Message {
        run.prompt.messages.clear();
        run.dialogs.openFiles = {path};
        // Permissions do not stop root: the open runs as an ordinary user then.
        const bool dropped = asOtherUser && geteuid() == 0;
        if (dropped) {
            ::chmod(folder.path().c_str(), 0777);
            ::chmod(previous.c_str(), 0666);
            EXPECT_EQ(::seteuid(65534), 0);
        }
        run.trigger("ActionOpenDatabase");
        if (dropped) {
            EXPECT_EQ(::seteuid(0), 0);
        }
        // After each failed open the previous database is open again and is still recorded as last
        // opened.
        EXPECT_EQ(run.dm().GetSettings().GetLastOpened(), previous) << "the previous database is back";
        EXPECT_TRUE(run.dm().IsDatabaseOpen());
        // The error of the open (a warning about the backup of the database left behind may come
        // first when the other user cannot write the backup folder).
        for (const ScriptedPrompt::Message& message : run.prompt.messages)
            if (message.kind == EMessageKind::Error)
                return message;
        return run.prompt.messages.empty() ? ScriptedPrompt::Message{} : run.prompt.messages.front();
    };

    const ScriptedPrompt::Message damagedMessage = open(damaged);
    EXPECT_EQ(damagedMessage.kind, EMessageKind::Error);
    EXPECT_EQ(damagedMessage.text, "Error while reading file.");
    // Only the start of the detail is fixed; the byte position after it depends on where the file
    // was cut.
    EXPECT_TRUE(damagedMessage.detail.starts_with(damaged + " is damaged at byte ")) << damagedMessage.detail;

    const ScriptedPrompt::Message heldMessage = open(held);
    EXPECT_EQ(heldMessage.text, "Error while reading file.");
    EXPECT_EQ(heldMessage.detail, held + " is open in another copy of Qeltasks");

    // Opened as the other user, because under root the read-only folder would not stop the lock
    // file.
    const ScriptedPrompt::Message lockedMessage = open(locked, true);
    EXPECT_EQ(lockedMessage.text, "Error while reading file.");
    // The detail names the database, the folder where the lock could not be made, and the system's
    // error text.
    EXPECT_EQ(lockedMessage.detail,
              locked + ": cannot create the lock file in " + folder / "readonly" + ": Permission denied");
    ::chmod((folder / "readonly").c_str(), 0755);
}

TEST_F(FrameTest, TheMessageBoxShowsTheDetailUnderTheMessage) {
    GuiRun run(appFolder(), demoPath());
    // A real message box is shown, so the watcher records its icon, text and informative text and
    // clicks Ok.
    run.realDialogs = true;
    run.start();
    ModalWatcher watcher;
    const std::string damaged = folder / "damaged.qeldb";
    // Cut at 2000 bytes this time, from the same demo file the run opened.
    writeFile(damaged, readFile(demoPath()).substr(0, 2000));
    // Called directly rather than through a command. The box is modal inside this call, and the
    // watcher closes it there.
    run.dm().OpenDatabaseFile(damaged);
    // Exactly one box, so the damage is reported once, with its detail under the message rather
    // than in a second box.
    ASSERT_EQ(watcher.boxes.size(), 1u);
    EXPECT_EQ(watcher.boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(watcher.boxes[0].text, QStringLiteral("Error while reading file."));
    EXPECT_TRUE(watcher.boxes[0].detail.startsWith(QString::fromStdString(damaged + " is damaged at byte ")))
        << watcher.boxes[0].detail.toStdString();
}

TEST_F(FrameTest, AMissingFileOnTheCommandLineIsNamedAndTheLastDatabaseOpens) {
    const std::string last = demoPath();
    // No options, only a last-opened database, which the program falls back to.
    writeSettings("", last);
    const std::string missing = folder / "not-there.qeldb";
    GuiRun run(appFolder(), missing);
    run.start();
    // Exactly one message, for the missing file. The fallback open itself must raise no message.
    ASSERT_EQ(run.prompt.messages.size(), 1u);
    EXPECT_EQ(run.prompt.messages[0].kind, EMessageKind::Error);
    EXPECT_EQ(run.prompt.messages[0].text, "Invalid file name.");
    EXPECT_EQ(run.prompt.messages[0].detail,
              "The file " + missing + " named on the command line was not found.");
    EXPECT_TRUE(run.dm().IsDatabaseOpen());
    // The title shows the last database, not the missing file.
    EXPECT_EQ(run.window().windowTitle(), QString::fromStdString("Qeltasks [" + last + "] "));
}

TEST_F(FrameTest, ClosingIsNeverRefusedAndAFailedSaveLeavesTheChangesInACopy) {
    fs::create_directories(folder / "gone");
    const std::string path = folder / "gone/tasks.qeldb";
    // The database lives in a folder of its own, so removing that folder later makes saving at
    // exit fail.
    makeDatabase(path, {"keep me"});
    GuiRun run(appFolder(), path);
    run.start();
    ASSERT_TRUE(run.dm().IsDatabaseOpen());
    {
        // The rename runs inside an update bracket and is announced with NotifyTaskChanged, so the
        // database has unsaved changes at exit.
        TTMUpdateBracket bracket(run.dm().GetFacade());
        ITMTask& task = run.dm().GetFacade().GetTaskManager()->GetTask(0);
        task.SetName("changed after the last save");
        run.dm().GetFacade().GetTaskManager()->NotifyTaskChanged(task);
    }
    // Removed after the change, so the save at exit has nowhere to write.
    fs::remove_all(folder / "gone");
    // A scripted Overwrite answers the changed-file dialog in case the exit asks it.
    run.dialogs.changedFile = {EChangedFileChoice::Overwrite};

    ASSERT_TRUE(run.trigger("ActionExit"));
    EXPECT_FALSE(run.window().isVisible()) << "the window closed";
    EXPECT_TRUE(run.prompt.questions.empty()) << "nobody was asked to stay";
    // Two messages: first the error of the failed save, then where the changes went.
    ASSERT_EQ(run.prompt.messages.size(), 2u);
    EXPECT_EQ(run.prompt.messages[0].kind, EMessageKind::Error) << "the failed save said why";
    const std::string told = run.prompt.messages[1].text;
    // The path of the copy follows the "\r" at the end of this prefix.
    const std::string prefix = "The database could not be saved. Its changes were written to a copy:\r";
    ASSERT_TRUE(told.starts_with(prefix)) << told;
    const std::string copy = told.substr(prefix.size());
    // The copy is written to the data folder under a name starting "tasks-unsaved-".
    EXPECT_TRUE(copy.starts_with(run.folders().DataFolder + "tasks-unsaved-")) << copy;
    // The copy holds the change that could not be saved.
    EXPECT_EQ(taskNamesIn(copy), std::vector<std::string>{"changed after the last save"});
}

TEST_F(FrameTest, F1OpensTheManualShippedWithTheProgram) {
    GuiRun run(appFolder(), demoPath());
    run.start();
    // Activated so that F1 reaches the main window's shortcut.
    run.window().activateWindow();
    QTest::keyClick(&run.window(), Qt::Key_F1);
    GuiRun::settle();
    // The test's URL opener records the URL instead of opening it. Exactly one URL means F1 asked
    // for one page.
    ASSERT_EQ(run.opened.size(), 1u);
    ASSERT_TRUE(run.opened[0].isLocalFile());
    const std::string manual = run.opened[0].toLocalFile().toStdString();
    EXPECT_EQ(fs::path(manual).filename(), "Qeltasks.html");
    const std::string page = readFile(manual);
    EXPECT_NE(page.find("<title>Qeltasks"), std::string::npos);
    // Its picture ships beside it.
    EXPECT_TRUE(fs::exists(fs::path(manual).parent_path() / "main-window.png"));
    EXPECT_TRUE(run.prompt.messages.empty());
}

TEST_F(FrameTest, ATipIsShownAtStartFromTheShippedTips) {
    GuiRun run(appFolder(), demoPath());
    // Without this, GuiRun turns the tips off in the settings.
    run.showTips = true;
    run.start();
    // Polls up to 50 times, 20 ms apart (about one second), for a visible tip window. The loop
    // also stops if no top-level window is left.
    for (int i = 0; i < 50 && QApplication::topLevelWidgets().size() > 0; ++i) {
        bool shown = false;
        for (QWidget* window : QApplication::topLevelWidgets())
            shown = shown || (qobject_cast<TFrmTipOfDay*>(window) && window->isVisible());
        if (shown)
            break;
        QTest::qWait(20);
    }
    // A second pass picks the visible tip window. If there are several, the last one found wins.
    TFrmTipOfDay* tip = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* candidate = qobject_cast<TFrmTipOfDay*>(window); candidate && candidate->isVisible())
            tip = candidate;
    ASSERT_NE(tip, nullptr) << "no tip at start";
    EXPECT_EQ(tip->windowTitle(), QStringLiteral("Tip of The Day"));
    const QString text = visibleText(*tip, "TipText");
    const std::string tips = readFile(run.folders().TipsFile());
    EXPECT_FALSE(text.isEmpty());
    // The shown text must appear verbatim in the shipped tips file.
    EXPECT_NE(tips.find(text.toStdString()), std::string::npos) << "a line of the shipped tips";
    // Closed so the window does not outlive the test.
    tip->close();
}

TEST_F(FrameTest, MinimizedAtStartWithoutTheTrayTheHintStillCounts) {
    // Minimize on start, but to the taskbar rather than the tray.
    writeSettings("MinimizeOnStartUp=Y\r\nMinimizeToTray=N\r\n");
    GuiRun run(appFolder(), demoPath());
    run.start();
    EXPECT_TRUE(run.window().isMinimized());
    // The tray hint counter in the placement file must be 4 even without the tray. -1 would mean
    // the key was never written.
    EXPECT_EQ(TIniFile::Load(run.window().PlacementFile()).ReadInteger("Tray", "HintCount", -1), 4);
}

TEST_F(FrameTest, EveryMenuEntryHasItsOwnAccessKey) {
    GuiRun run(appFolder(), demoPath());
    run.start();
    run.window().activateWindow();
    QMenuBar& bar = *run.window().menuBar();
    QStringList titles;
    for (QAction* entry : bar.actions())
        titles << entry->text();
    // The seven top-level titles each have a different access letter.
    EXPECT_EQ(titles,
              (QStringList{"&File", "&View", "&Tasks", "&Categories", "&Resources", "T&ools", "&Help"}));

    // Within each menu (the lists built from data aside: file history, categories, statuses,
    // toolbars, panels, style sheets, layouts, presets, columns) every entry has a letter, and no
    // two the same.
    const QStringList builtFromData = {
        "MenuChangeCategory", "MenuChangeStatus",  "MenuFileHistory",           "MenuStyleSheets",
        "MenuColumnLayouts",  "MenuFilterPresets", "ActionTaskListColumnsMenu", "ActionResourceColumnsMenu"};
    // Recursive: taken maps each upper-cased access letter to the first entry in this menu that
    // uses it.
    std::function<void(QMenu&)> check = [&](QMenu& menu) {
        std::map<QChar, QString> taken;
        for (QAction* entry : menu.actions()) {
            // Separators, hidden entries and entries without text are not checked.
            if (entry->isSeparator() || !entry->isVisible() || entry->text().isEmpty())
                continue;
            // mnemonic() gives Alt plus the letter after '&', or an empty sequence when the text
            // has none.
            const QKeySequence key = QKeySequence::mnemonic(entry->text());
            EXPECT_FALSE(key.isEmpty()) << menu.title().toStdString() << ": " << entry->text().toStdString();
            if (!key.isEmpty()) {
                // key() drops the Alt modifier, so toString() yields just the letter. Upper-casing
                // makes "&o" and "&O" collide.
                const QChar letter = QKeySequence(key[0].key()).toString().at(0).toUpper();
                EXPECT_EQ(taken.count(letter), 0u)
                    << menu.title().toStdString() << ": " << entry->text().toStdString() << " and "
                    << taken[letter].toStdString();
                taken[letter] = entry->text();
            }
            // Submenus are checked too, except those built from data. Toolbars and Panels are left
            // out by title, as they have no object name in the list.
            if (QMenu* sub = entry->menu(); sub && !builtFromData.contains(sub->objectName()) &&
                                            sub->title() != "Tool&bars" && sub->title() != "&Panels")
                check(*sub);
        }
    };
    for (QAction* entry : bar.actions())
        check(*entry->menu());

    // Alt and the letter open the menu; the letter then runs the command.
    QTest::keyClick(&run.window(), Qt::Key_F, Qt::AltModifier);
    GuiRun::settle();
    auto* file = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->title(), QStringLiteral("&File"));
    // The file dialog is cancelled; the test only checks that it was asked.
    run.dialogs.openFiles = {std::nullopt};
    // O inside the File menu runs Open Database.
    QTest::keyClick(file, Qt::Key_O);
    GuiRun::settle();
    ASSERT_EQ(run.dialogs.fileDialogs.size(), 1u) << "Open Database ... asked for a file";
    EXPECT_EQ(run.dialogs.fileDialogs[0].Title, "Open database");
}

// The title as the window manager receives it: the real program on a private X server, its
// window's name read back from the server.
TEST_F(FrameTest, TheTitleBarShowsTheTitleAndTheOpenFileExactly) {
    // Skips rather than fails when Xvfb or xwininfo is not installed.
    const std::string xvfb = XvfbServer::FindProgram();
    if (xvfb.empty() || QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty())
        GTEST_SKIP() << "Xvfb and xwininfo are installed by scripts/install-deps.sh";
    XvfbServer server;
    // Start returns an empty string on success and error text otherwise, which the assertion then
    // prints.
    ASSERT_EQ(server.Start(xvfb, folder / "xvfb.log"), "");
    const std::string path = demoPath();
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromStdString(server.Display()));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // QEL_APP_DIR points the separate process at this test's application folder.
    environment.insert(QStringLiteral("QEL_APP_DIR"), QString::fromStdString(appFolder()));
    program.setProcessEnvironment(environment);
    // A copy of the program under a name of its own: a copy that another test starts at the same
    // time from the build folder is then not this one's single instance.
    const std::string copy = folder / "qeltasks";
    std::error_code error;
    // A hard link costs no space. If it cannot be made, a full copy is used instead.
    fs::create_hard_link(QEL_GUI_PROGRAM, copy, error);
    if (error)
        fs::copy_file(QEL_GUI_PROGRAM, copy);
    // With --screenshot the program writes the image and exits on its own, which the wait for the
    // program's end below relies on.
    program.start(QString::fromStdString(copy), {QString::fromStdString(path), QStringLiteral("--screenshot"),
                                                 QString::fromStdString(folder / "shot.png")});
    ASSERT_TRUE(program.waitForStarted(10000));

    // xwininfo prints window names in double quotes, so the quotes pin the exact title, trailing
    // space included.
    const QString expected = QString::fromStdString("\"Qeltasks [" + path + "] \"");
    QString names;
    // Polls up to 200 times, each xwininfo run allowed 5 s plus a 50 ms pause, until the exact
    // name appears.
    for (int i = 0; i < 200 && !names.contains(expected); ++i) {
        QProcess xwininfo;
        xwininfo.start(QStringLiteral("xwininfo"),
                       {QStringLiteral("-display"), QString::fromStdString(server.Display()),
                        QStringLiteral("-root"), QStringLiteral("-tree")});
        xwininfo.waitForFinished(5000);
        names = QString::fromLocal8Bit(xwininfo.readAllStandardOutput());
        QTest::qWait(50);
    }
    EXPECT_TRUE(names.contains(expected)) << names.toStdString();
    // An em dash after the closing bracket would mean something was appended to the title.
    EXPECT_FALSE(names.contains(QStringLiteral("] \u2014"))) << "nothing appended to the title";
    ASSERT_TRUE(program.waitForFinished(30000));
    // A nonzero exit code fails the test and prints the program's error output.
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
}

} // namespace
} // namespace qel::test
