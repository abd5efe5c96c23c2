// The database lifecycle with scripted dialogs over real files: the start-up choice, opening,
// creating, saving (also under another name), passwords, locks held by another process, files
// changed on disk by someone else and saves that fail.

#include "shell/DatabaseLifecycle.h"

#include "ShellTestSupport.h"
#include "database/TMFacade.h"
#include "shell/DatabaseLock.h"
#include "shell/TMApplicationPropManager.h"
#include "support/TestSupport.h"

#include <csignal>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace qel {
namespace {

namespace fs = std::filesystem;
using test::makeDatabase;
using test::readFile;
using test::taskNamesIn;
using test::taskNamesOf;
using Names = std::vector<std::string>;

// Host records each lifecycle callback as a text step in call order, so a test can compare the
// exact sequence the lifecycle drives, such as "before close" then "changed" when a new database
// replaces the open one.
class Host final : public IDatabaseLifecycleHost {
public:
    void BeforeCloseDatabase() override { steps.push_back("before close"); }
    void ApplyPendingEdits() override { steps.push_back("apply edits"); }
    void DatabaseChanged() override { steps.push_back("changed"); }
    bool IsMainWindowActive() const override { return active; }
    std::vector<std::string> steps;
    // What IsMainWindowActive reports; it starts true so the auto-save timer writes unless a test
    // clears it to act as if a dialog held the focus.
    bool active = true;
};

// Each test gets its own temporary folder holding the application folders and a Documents folder,
// a fresh facade, settings, scripted prompt and scripted dialogs, and a lifecycle built over all
// of them.
class Lifecycle : public ::testing::Test {
protected:
    // Folders are created before the settings use them. The prompt is attached to the facade so
    // that messages raised while opening or saving are recorded in prompt.messages, where errors()
    // reads them.
    void SetUp() override {
        createStartupFolders(folders);
        fs::create_directory(documents);
        settings.UseFolders(folders);
        facade.SetPrompt(&prompt);
        lifecycle = std::make_unique<TDatabaseLifecycle>(facade, settings, dialogs, folders);
        lifecycle->SetDocumentsFolder(documents);
        lifecycle->SetHost(&host);
    }

    // Keeps only Error-kind messages, in the order they were shown, and drops information messages
    // such as the interrupted-save notice.
    std::vector<std::string> errors() const {
        std::vector<std::string> texts;
        for (const auto& m : prompt.messages)
            if (m.kind == EMessageKind::Error)
                texts.push_back(m.text);
        return texts;
    }
    // "LastOpened" as the settings file holds it.
    std::string storedLastOpened() const {
        // A separate manager reads the settings file anew, so a test can tell a value merely set
        // in memory from one actually written to disk.
        TTMApplicationPropManager stored;
        stored.SetFileName(folders.SettingsFile());
        stored.Load();
        return stored.GetLastOpened();
    }
    void addTask(const std::string& name) {
        // The new task goes under the root's first child, so the open database must have at least
        // one category there.
        ITMTask& task = facade.GetTaskManager()->NewTask();
        task.SetName(name);
        task.SetCategory(&facade.GetCategoryManager()->GetRoot().GetChild(0));
    }
    std::string openPath() const {
        // With nothing open this yields an empty string, so tests can compare it without a null
        // check.
        const TLockedDatabaseFile* file = lifecycle->GetOpenFile();
        return file ? file->path() : std::string();
    }
    bool openElsewhere(const std::string& path) const {
        // A second lock attempt on the same path; only HeldElsewhere counts as open, and any other
        // result gives false.
        TDatabaseLock lock;
        return lock.TryAcquire(path) == TDatabaseLock::EResult::HeldElsewhere;
    }

    // Declared first because members are initialised in declaration order, and folders and
    // documents are built from its path.
    test::TempFolder folder;
    TAppFolders folders = TAppFolders::InFolder(folder.path(), "qeltasks");
    std::string documents = folder / "Documents";
    test::ScriptedPrompt prompt;
    test::ScriptedDialogs dialogs;
    Host host;
    TTMFacade facade;
    TTMApplicationPropManager settings;
    // Declared last, so it is destroyed first, before the facade, settings, dialogs and folders
    // passed to its constructor.
    std::unique_ptr<TDatabaseLifecycle> lifecycle;
};

// A command-line argument wins over the stored last-opened file. OpenDatabaseAtStartup picks the
// file and locks it; the tasks are read only by the later LoadOpenedDatabase.
TEST_F(Lifecycle, StartupOpensTheCommandLineFileAndMakesItLastOpened) {
    const std::string team = folder / "team.qeldb";
    const std::string other = folder / "other.qeldb";
    makeDatabase(team, {"Call Bob"});
    makeDatabase(other, {"Other"});
    settings.SetLastOpened(other);

    lifecycle->OpenDatabaseAtStartup(team);
    EXPECT_TRUE(facade.IsOpen());
    EXPECT_EQ(settings.GetLastOpened(), team);
    EXPECT_TRUE(openElsewhere(team)); // held from now on
    ASSERT_TRUE(lifecycle->LoadOpenedDatabase());
    EXPECT_EQ(taskNamesOf(facade), Names{"Call Bob"});
    EXPECT_TRUE(lifecycle->CanSave());
    // The title is the caption, then the open path in brackets and a trailing space; with nothing
    // open it is the caption alone.
    EXPECT_EQ(lifecycle->WindowTitle("Qeltasks"), "Qeltasks [" + team + "] ");
    EXPECT_TRUE(dialogs.newDatabaseShown.empty());
}

TEST_F(Lifecycle, StartupWithoutAnExistingArgumentOpensTheLastOpenedFile) {
    const std::string team = folder / "team.qeldb";
    makeDatabase(team, {"Call Bob"});
    settings.SetLastOpened(team);
    // Saving and reloading into a second manager makes the fallback come from the stored file, not
    // from the fixture's memory.
    settings.Save();

    TTMApplicationPropManager loaded;
    loaded.UseFolders(folders);
    loaded.Load();
    TDatabaseLifecycle fresh(facade, loaded, dialogs, folders);
    // An argument naming a file that does not exist is passed over, and the stored last-opened
    // file is used instead.
    fresh.OpenDatabaseAtStartup(folder / "missing.qeldb");
    ASSERT_TRUE(fresh.LoadOpenedDatabase());
    EXPECT_EQ(taskNamesOf(facade), Names{"Call Bob"});
    EXPECT_EQ(loaded.GetLastOpened(), team);
}

TEST_F(Lifecycle, FirstStartAsksForANewDatabaseUntilOneIsCreated) {
    test::writeFile(folder / "plain-file", "not a folder");
    const std::string impossible = folder / "plain-file/sub";
    // Trace of the four answers. An empty path gets the "You must fill 'Path'" message and the
    // dialog stays. A name with a blank is refused silently. A folder under a plain file fails
    // with "Not a directory", so the dialog is shown again. The last answer succeeds and creates
    // the missing folders.
    dialogs.newDatabase = {
        TNewDatabaseParams{"", "first"},         // no path: the dialog stays
        TNewDatabaseParams{"", "with blank"},    // the name field refuses it
        TNewDatabaseParams{impossible, "first"}, // its folder cannot be made
        TNewDatabaseParams{documents + "/new/sub", "first-db_2"},
    };
    lifecycle->OpenDatabaseAtStartup("");

    // Two shows in all: the first with the defaults, the second after the failed creation. The
    // refusals that keep the dialog open add no new show.
    ASSERT_EQ(dialogs.newDatabaseShown.size(), 2u);
    EXPECT_EQ(dialogs.newDatabaseShown[0].Folder, documents);
    EXPECT_EQ(dialogs.newDatabaseShown[0].Name, "new_database");
    // Asked again with the last chosen path.
    EXPECT_EQ(dialogs.newDatabaseShown[1].Folder, impossible);
    EXPECT_EQ(dialogs.newDatabaseShown[1].Name, "first");
    EXPECT_EQ(dialogs.messages, Names{"You must fill 'Path'"});
    EXPECT_EQ(errors(), Names{"Error while creating database."});
    // The detail joins the path that failed with the system's error text for it.
    EXPECT_EQ(prompt.messages.back().detail, impossible + ": Not a directory");

    // A folder that is not there yet is made.
    const std::string created = documents + "/new/sub/first-db_2.qeldb";
    EXPECT_EQ(settings.GetLastOpened(), created);
    // The new path is both set in memory and written to the settings file right away.
    EXPECT_EQ(storedLastOpened(), created);
    ASSERT_TRUE(lifecycle->LoadOpenedDatabase());
    // A newly created database starts with one category.
    EXPECT_EQ(test::categoryNamesOf(facade), Names{"My Tasks"});
}

TEST_F(Lifecycle, WithoutADocumentsFolderTheFirstDatabaseIsProposedInTheDataFolder) {
    lifecycle->SetDocumentsFolder("");
    dialogs.newDatabase = {std::nullopt};
    lifecycle->OpenDatabaseAtStartup("");
    ASSERT_EQ(dialogs.newDatabaseShown.size(), 1u);
    // DataFolder ends in a separator and the proposed folder does not, hence the appended slash.
    EXPECT_EQ(dialogs.newDatabaseShown[0].Folder + "/", folders.DataFolder);
    EXPECT_EQ(dialogs.newDatabaseShown[0].Name, "new_database");
}

// Cancelling leaves nothing open. Saving is off, loading fails, last opened stays empty and the
// title has no brackets.
TEST_F(Lifecycle, CancellingTheFirstDatabaseStartsWithoutOne) {
    dialogs.newDatabase = {std::nullopt};
    lifecycle->OpenDatabaseAtStartup("");
    EXPECT_FALSE(facade.IsOpen());
    EXPECT_FALSE(lifecycle->CanSave());
    EXPECT_FALSE(lifecycle->LoadOpenedDatabase());
    EXPECT_EQ(settings.GetLastOpened(), "");
    EXPECT_EQ(lifecycle->WindowTitle("Qeltasks"), "Qeltasks");
}

TEST_F(Lifecycle, TheEarlierGenerationsDataFileIsCopiedAndThenConverted) {
    // With no argument and no last-opened file, a data file of the earlier generation at
    // OldDataFile is used instead of the new-database dialog.
    fs::copy_file(test::testDataFolder() + "/versions/v05.qeldb", folders.OldDataFile());
    const std::string original = readFile(folders.OldDataFile());

    lifecycle->OpenDatabaseAtStartup("");
    EXPECT_TRUE(dialogs.newDatabaseShown.empty());
    EXPECT_EQ(settings.GetLastOpened(), folders.OldVersionCopy());
    EXPECT_EQ(storedLastOpened(), folders.OldVersionCopy());
    // The copy is made byte for byte before anything is loaded, and the copy, not the old file,
    // becomes last opened.
    EXPECT_EQ(readFile(folders.OldVersionCopy()), original);

    ASSERT_TRUE(lifecycle->LoadOpenedDatabase());
    EXPECT_EQ(facade.GetLoadedVersion(), 5);
    EXPECT_EQ(taskNamesOf(facade), taskNamesIn(folders.OldDataFile()));
    EXPECT_FALSE(taskNamesOf(facade).empty());
    // The copy is written in the current format; the old file stays as it was.
    const std::string converted = readFile(folders.OldVersionCopy());
    ASSERT_GE(converted.size(), 4u);
    // Only the leading four bytes of the rewritten copy are compared, to show it was written again
    // after loading.
    EXPECT_EQ(converted.substr(0, 4), std::string("\x16\0\0\0", 4));
    EXPECT_EQ(readFile(folders.OldDataFile()), original);
}

TEST_F(Lifecycle, APasswordIsAskedUntilTypedInAnyLetterCaseOrCancelled) {
    const std::string previous = folder / "previous.qeldb";
    const std::string secret = folder / "secret.qeldb";
    makeDatabase(previous, {"Previous"});
    makeDatabase(secret, {"Secret plan"}, "open sesame");
    // An open database is in place first, so a failed open can be seen to restore it.
    ASSERT_TRUE(lifecycle->OpenDatabaseFile(previous));

    // A wrong password gives "Invalid Password" and the dialog asks again. Cancelling then ends
    // the open with false. The previous database and last opened stay, and the secret file is left
    // unlocked.
    dialogs.passwords = {"nope", std::nullopt};
    EXPECT_FALSE(lifecycle->OpenDatabaseFile(secret));
    EXPECT_EQ(dialogs.messages, Names{"Invalid Password"});
    EXPECT_EQ(taskNamesOf(facade), Names{"Previous"}); // back to the database open before
    EXPECT_EQ(settings.GetLastOpened(), previous);
    EXPECT_FALSE(openElsewhere(secret));

    dialogs.messages.clear();
    // The stored password matches regardless of letter case, so "OPEN Sesame" opens a file saved
    // with "open sesame".
    dialogs.passwords = {"wrong", "OPEN Sesame"};
    EXPECT_TRUE(lifecycle->OpenDatabaseFile(secret));
    EXPECT_EQ(dialogs.messages, Names{"Invalid Password"});
    EXPECT_EQ(taskNamesOf(facade), Names{"Secret plan"});
    EXPECT_EQ(settings.GetLastOpened(), secret);
}

TEST_F(Lifecycle, ANewPasswordMustBeTypedTwiceAndIsKeptInLowerCase) {
    // Trace: an empty pair and the pair "Abc"/"abd" are each refused with one "Invalid Password".
    // The pair "NewPass"/"newPASS" differs only in case, so it is accepted and kept as "newpass".
    dialogs.newPasswords = {std::pair<std::string, std::string>{"", ""},
                            std::pair<std::string, std::string>{"Abc", "abd"},
                            std::pair<std::string, std::string>{"NewPass", "newPASS"}};
    std::string password;
    ASSERT_TRUE(lifecycle->AskNewPassword(password));
    EXPECT_EQ(password, "newpass");
    EXPECT_EQ(dialogs.messages, (Names{"Invalid Password", "Invalid Password"}));
    dialogs.newPasswords = {std::nullopt};
    // Cancelling the dialog returns false.
    EXPECT_FALSE(lifecycle->AskNewPassword(password));
}

TEST_F(Lifecycle, ADatabaseOpenInAnotherProcessFailsToOpenAndThePreviousStaysOpen) {
    const std::string mine = folder / "mine.qeldb";
    const std::string theirs = folder / "theirs.qeldb";
    makeDatabase(mine, {"Mine"});
    makeDatabase(theirs, {"Theirs"});
    ASSERT_TRUE(lifecycle->OpenDatabaseFile(mine));
    // While the lifecycle holds its file, no other holder can take that lock.
    EXPECT_FALSE(test::LockHolder(mine).holds()); // and nobody else takes ours

    test::LockHolder other(theirs);
    ASSERT_TRUE(other.holds());
    // A file held elsewhere fails with a read error. The previous database stays open, last opened
    // is unchanged and the lock stays on the old path.
    EXPECT_FALSE(lifecycle->OpenDatabaseFile(theirs));
    EXPECT_EQ(errors(), Names{"Error while reading file."});
    EXPECT_EQ(taskNamesOf(facade), Names{"Mine"});
    EXPECT_EQ(settings.GetLastOpened(), mine);
    EXPECT_EQ(openPath(), mine);

    // After the holder crashes, the lock can be taken again.
    other.crash(); // a crashed holder leaves nothing behind that blocks
    EXPECT_TRUE(lifecycle->OpenDatabaseFile(theirs));
    EXPECT_EQ(taskNamesOf(facade), Names{"Theirs"});
    // Opening the other database releases the lock on the one opened before.
    EXPECT_FALSE(openElsewhere(mine));
}

TEST_F(Lifecycle, ALockedDatabaseAtStartupLeavesNoneOpen) {
    const std::string team = folder / "team.qeldb";
    makeDatabase(team, {"Team"});
    test::LockHolder other(team);
    ASSERT_TRUE(other.holds());
    // At startup a held file leaves nothing open and shows the same read error.
    lifecycle->OpenDatabaseAtStartup(team);
    EXPECT_FALSE(facade.IsOpen());
    EXPECT_EQ(errors(), Names{"Error while reading file."});
}

class ChangedOnDisk : public Lifecycle {
protected:
    // Opens the file, adds an unsaved task, then renames a different database over the same path.
    // The next save must notice that the file on disk is not the one it opened.
    void SetUp() override {
        Lifecycle::SetUp();
        makeDatabase(path, {"Mine"});
        ASSERT_TRUE(lifecycle->OpenDatabaseFile(path));
        addTask("Added here");
        // Another program replaces the file behind our back (a file synchroniser, a copy by hand).
        makeDatabase(folder / "theirs.tmp", {"Theirs"});
        fs::rename(folder / "theirs.tmp", path);
    }
    std::string path = folder / "team.qeldb";
};

TEST_F(ChangedOnDisk, CancelKeepsTheirFileAndTheAutoSaveDoesNotAskAgain) {
    dialogs.changedFile = {EChangedFileChoice::Cancel};
    // Cancel makes the save return false without an error and leaves their content in the file.
    EXPECT_FALSE(lifecycle->ActionSaveDatabase());
    ASSERT_EQ(dialogs.changedQuestions.size(), 1u);
    EXPECT_EQ(dialogs.changedQuestions[0],
              "The file '" + path +
                  "' was changed by another program after it was opened here.\r"
                  "Overwrite it, save this database under another name, or cancel the save?");
    EXPECT_EQ(taskNamesIn(path), Names{"Theirs"});
    EXPECT_TRUE(errors().empty());

    // The same change is not asked about twice, so the timer neither asks nor writes.
    lifecycle->Timer_AutoSave();
    EXPECT_EQ(dialogs.changedQuestions.size(), 1u);
    EXPECT_EQ(taskNamesIn(path), Names{"Theirs"});

    // Changed once more: the timer asks again.
    makeDatabase(folder / "again.tmp", {"Theirs again"});
    fs::rename(folder / "again.tmp", path);
    dialogs.changedFile = {EChangedFileChoice::Overwrite};
    // A second change on disk counts as new, so the timer asks again, and Overwrite writes our
    // tasks over theirs.
    lifecycle->Timer_AutoSave();
    EXPECT_EQ(dialogs.changedQuestions.size(), 2u);
    EXPECT_EQ(taskNamesIn(path), (Names{"Mine", "Added here"}));
}

TEST_F(ChangedOnDisk, OverwriteWritesOursAndLaterSavesDoNotAsk) {
    dialogs.changedFile = {EChangedFileChoice::Overwrite};
    // Overwrite writes ours. The later save with another task does not ask again: one question in
    // all.
    EXPECT_TRUE(lifecycle->SaveDatabase());
    EXPECT_EQ(taskNamesIn(path), (Names{"Mine", "Added here"}));
    addTask("Later");
    EXPECT_TRUE(lifecycle->SaveDatabase());
    EXPECT_EQ(dialogs.changedQuestions.size(), 1u);
    EXPECT_EQ(taskNamesIn(path), (Names{"Mine", "Added here", "Later"}));
}

TEST_F(ChangedOnDisk, SaveAsWritesOursElsewhereAndOpensIt) {
    const std::string elsewhere = folder / "mine.qeldb";
    dialogs.changedFile = {EChangedFileChoice::SaveAs};
    dialogs.saveFiles = {elsewhere};
    // Also a save that a view's controller starts through the facade itself asks.
    facade.Save();
    EXPECT_EQ(taskNamesIn(path), Names{"Theirs"});
    EXPECT_EQ(taskNamesIn(elsewhere), (Names{"Mine", "Added here"}));
    // Save As moves everything to the new file: the open path, last opened (in memory and on
    // disk), the front of the file history and the lock. The old path is released, and the host
    // hears "changed" last.
    EXPECT_EQ(openPath(), elsewhere);
    EXPECT_EQ(settings.GetLastOpened(), elsewhere);
    EXPECT_EQ(storedLastOpened(), elsewhere);
    EXPECT_EQ(settings.GetFileHistory().front(), elsewhere);
    EXPECT_FALSE(openElsewhere(path));
    EXPECT_TRUE(openElsewhere(elsewhere));
    EXPECT_EQ(host.steps.back(), "changed");
}

// Makes every file write past the given size fail with the system's "File too large", as a full
// disk or a quota would, for the lifetime of the object.
class FileSizeLimit {
public:
    // Stores the current limit and SIGXFSZ handler, then ignores SIGXFSZ. A write past the limit
    // then fails with EFBIG instead of ending the process. Only the soft limit changes; the hard
    // limit is kept.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_previous);
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Restores the limit and the handler, so later tests can write files of any size again.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }

private:
    rlimit m_previous{};
    void (*m_previousHandler)(int) = nullptr;
};

TEST_F(Lifecycle, AFailedSaveShowsTheSystemsErrorAndLeavesTheFileAsItWas) {
    const std::string team = folder / "team.qeldb";
    const std::string other = folder / "other.qeldb";
    makeDatabase(team, {"Kept"});
    makeDatabase(other, {"Other"});
    ASSERT_TRUE(lifecycle->OpenDatabaseFile(team));
    // Two hundred names of about 56 characters each add roughly 11 KB. Saving them needs far more
    // than the 512 bytes allowed beyond the current file size, so the write must fail.
    for (int i = 0; i < 200; ++i)
        addTask("A task with a name long enough to make the file grow " + std::to_string(i));
    const std::string before = readFile(team);
    {
        FileSizeLimit limit(before.size() + 512);
        EXPECT_FALSE(lifecycle->ActionSaveDatabase());
        // Opening another database saves this one first: it stays open rather than lose its tasks.
        EXPECT_FALSE(lifecycle->OpenDatabaseFile(other));
    }
    const auto shown = errors();
    ASSERT_EQ(shown.size(), 2u);
    // The first error names the file and includes the system's text for EFBIG.
    EXPECT_NE(shown[0].find(team), std::string::npos);
    EXPECT_NE(shown[0].find(std::strerror(EFBIG)), std::string::npos);
    EXPECT_EQ(readFile(team), before);
    EXPECT_TRUE(facade.IsOpen());
    EXPECT_EQ(openPath(), team);
    // Nothing half-written is left beside it.
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(folder.path()))
        if (entry.is_regular_file())
            files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    // Only the dot-prefixed lock file beside the database and the two databases remain; no
    // temporary or backup file is left behind.
    EXPECT_EQ(files, (Names{".team.qeldb.lock", "other.qeldb", "team.qeldb"}));

    // With the limit lifted, the same content saves: 1 + 200 = 201 tasks.
    EXPECT_TRUE(lifecycle->SaveDatabase()); // the next save tries again
    EXPECT_EQ(taskNamesIn(team).size(), 201u);
}

TEST_F(Lifecycle, SaveAsAndSaveCopyAs) {
    const std::string team = folder / "team.qeldb";
    makeDatabase(team, {"One"});
    ASSERT_TRUE(lifecycle->OpenDatabaseFile(team));

    // The open file, once under its own path and once spelled with "./", is refused as a target
    // each time. The check sees through the different spelling.
    dialogs.saveFiles = {team, folder / "./team.qeldb"};
    lifecycle->ActionSaveAs();
    lifecycle->ActionDatabaseSaveCopyAs();
    EXPECT_EQ(errors(), (Names{"Database file has been locked", "Database file has been locked"}));
    ASSERT_FALSE(dialogs.fileDialogs.empty());
    EXPECT_EQ(dialogs.fileDialogs[0].Title, "Creating a new database file");
    EXPECT_EQ(dialogs.fileDialogs[0].Filter, "Qeltasks Database(*.qeldb)|*.qeldb");
    EXPECT_EQ(dialogs.fileDialogs[0].DefaultExtension, ".qeldb");

    const std::string copy = folder / "copy.qeldb";
    addTask("Two");
    dialogs.saveFiles = {copy};
    // A copy gets the current tasks, unsaved ones included. It changes nothing about the open
    // file, its lock or last opened.
    lifecycle->ActionDatabaseSaveCopyAs();
    EXPECT_EQ(taskNamesIn(copy), (Names{"One", "Two"}));
    EXPECT_EQ(settings.GetLastOpened(), team);
    EXPECT_EQ(openPath(), team);
    EXPECT_FALSE(openElsewhere(copy));
    EXPECT_EQ(taskNamesIn(team), Names{"One"}); // the open file itself was not written

    const std::string moved = folder / "moved.qeldb";
    dialogs.saveFiles = {moved};
    // Save As writes to the new path, moves the lock there, releases the old path and updates last
    // opened and the title.
    lifecycle->ActionSaveAs();
    EXPECT_EQ(taskNamesIn(moved), (Names{"One", "Two"}));
    EXPECT_EQ(settings.GetLastOpened(), moved);
    EXPECT_EQ(storedLastOpened(), moved);
    EXPECT_EQ(openPath(), moved);
    EXPECT_TRUE(openElsewhere(moved));
    EXPECT_FALSE(openElsewhere(team));
    EXPECT_EQ(lifecycle->WindowTitle("Qeltasks"), "Qeltasks [" + moved + "] ");

    // A target another copy of the program holds open is left alone.
    const std::string held = folder / "held.qeldb";
    makeDatabase(held, {"Held"});
    test::LockHolder other(held);
    ASSERT_TRUE(other.holds());
    dialogs.saveFiles = {held};
    // A target locked by another holder gets an error naming it, is not written, and the open file
    // stays the same.
    lifecycle->ActionSaveAs();
    EXPECT_EQ(errors().back(), held + " is open in another copy of Qeltasks");
    EXPECT_EQ(taskNamesIn(held), Names{"Held"});
    EXPECT_EQ(openPath(), moved);
}

TEST_F(Lifecycle, OpenAndNewDatabase) {
    const std::string team = folder / "team.qeldb";
    makeDatabase(team, {"One"});
    // A path that does not exist is refused with "Invalid file name."
    EXPECT_FALSE(lifecycle->OpenDatabaseFile(folder / "missing.qeldb"));
    EXPECT_EQ(errors(), Names{"Invalid file name."});

    dialogs.openFiles = {team};
    lifecycle->ActionOpenDatabase();
    ASSERT_EQ(dialogs.fileDialogs.size(), 1u);
    EXPECT_EQ(dialogs.fileDialogs[0].Title, "Open database");
    EXPECT_EQ(dialogs.fileDialogs[0].FilterName, "Qeltasks Database(*.qeldb)");
    EXPECT_EQ(dialogs.fileDialogs[0].Pattern, "*.qeldb");
    EXPECT_EQ(taskNamesOf(facade), Names{"One"});
    addTask("Unsaved");

    // folder.path() ends in a separator, and dropping its last character gives the folder without
    // it, e.g. "/t/x/" becomes "/t/x". That is the form the dialog proposes.
    const std::string folderOfTeam = folder.path().substr(0, folder.path().size() - 1);
    dialogs.newDatabase = {TNewDatabaseParams{folderOfTeam, "team"},
                           TNewDatabaseParams{folderOfTeam, "fresh"}};
    // The dialog proposes the open database's folder and the default name. A name that already
    // exists there is an error, and the action ends without showing the dialog again.
    lifecycle->ActionNewDatabase();
    EXPECT_EQ(errors().back(), "File already exists.");
    EXPECT_EQ(openPath(), team);
    ASSERT_EQ(dialogs.newDatabaseShown.size(), 1u);
    EXPECT_EQ(dialogs.newDatabaseShown[0].Folder, folderOfTeam);
    EXPECT_EQ(dialogs.newDatabaseShown[0].Name, "new_database");

    // A folder that is not there: said, and the open database stays.
    dialogs.newDatabase = {TNewDatabaseParams{folder / "not-there", "lost"}};
    // Here a missing folder is not created. The error detail gives the full target path and "No
    // such file or directory", and the open database keeps its unsaved task.
    lifecycle->ActionNewDatabase();
    EXPECT_EQ(errors().back(), "Error while creating database.");
    EXPECT_EQ(prompt.messages.back().detail, folder / "not-there/lost.qeldb" + ": No such file or directory");
    EXPECT_EQ(openPath(), team);
    EXPECT_EQ(taskNamesOf(facade), (Names{"One", "Unsaved"}));

    dialogs.newDatabase = {TNewDatabaseParams{folderOfTeam, "fresh"}};
    host.steps.clear();
    // Success saves the old database, unsaved task included, before closing it. The host hears
    // "before close" then "changed", and the file history lists the new file ahead of the old one.
    lifecycle->ActionNewDatabase();
    const std::string fresh = folder / "fresh.qeldb";
    EXPECT_EQ(taskNamesIn(team), (Names{"One", "Unsaved"})); // saved before it was closed
    EXPECT_EQ(host.steps, (Names{"before close", "changed"}));
    EXPECT_EQ(openPath(), fresh);
    EXPECT_EQ(settings.GetLastOpened(), fresh);
    EXPECT_EQ(storedLastOpened(), fresh);
    EXPECT_TRUE(taskNamesOf(facade).empty());
    EXPECT_EQ(test::categoryNamesOf(facade), Names{"My Tasks"});
    EXPECT_EQ(settings.GetFileHistory(), (Names{fresh, team}));
}

TEST_F(Lifecycle, OpeningBesideTheBackupOfAnInterruptedSaveSaysWhereItIs) {
    const std::string team = folder / "team.qeldb";
    makeDatabase(team, {"One"});
    const std::string backup = team + ".qel-backup-Ab12Cd";
    // Any file beside the database named with the .qel-backup- suffix counts as left over from an
    // interrupted save.
    test::writeFile(backup, readFile(team));
    ASSERT_TRUE(lifecycle->OpenDatabaseFile(team));
    // Opening still succeeds, with exactly one information message giving the backup's path, and
    // the backup is kept.
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(prompt.messages[0].kind, EMessageKind::Information);
    EXPECT_EQ(prompt.messages[0].text,
              "A save of this database was interrupted. The complete content it was saving is kept in\r" +
                  backup);
    EXPECT_TRUE(fs::exists(backup)) << "the user decides what becomes of it";
}

TEST_F(Lifecycle, TheAutoSaveTimerSavesOnlyWhileTheMainWindowIsActive) {
    const std::string team = folder / "team.qeldb";
    makeDatabase(team, {"One"});
    ASSERT_TRUE(lifecycle->OpenDatabaseFile(team));
    addTask("Two");
    host.active = false; // a dialog is open
    // While the host reports an inactive window, the timer does nothing, so the file keeps only
    // "One".
    lifecycle->Timer_AutoSave();
    EXPECT_EQ(taskNamesIn(team), Names{"One"});
    host.active = true;
    lifecycle->Timer_AutoSave();
    EXPECT_EQ(taskNamesIn(team), (Names{"One", "Two"}));

    // Closing releases the lock; a timer tick afterwards, with nothing open, must simply do
    // nothing.
    lifecycle->CloseDatabase();
    EXPECT_FALSE(facade.IsOpen());
    EXPECT_FALSE(openElsewhere(team));
    lifecycle->Timer_AutoSave(); // nothing open: nothing happens
}

TEST(NewDatabaseName, TakesLettersDigitsUnderscoresAndHyphensAndGetsTheExtension) {
    // Names may hold only letters, digits, underscores and hyphens. Empty names, blanks, dots,
    // non-ASCII letters and slashes are refused. Composing adds the extension and does not double
    // a trailing slash, and splitting a bare name gives an empty folder.
    for (const char* name : {"team", "Team_2024-b", "x"})
        EXPECT_TRUE(isValidDatabaseName(name)) << name;
    for (const char* name : {"", "with blank", "dot.ted", "ä", "a/b"})
        EXPECT_FALSE(isValidDatabaseName(name)) << name;
    EXPECT_EQ(composeDatabasePath({"/home/u", "team"}), "/home/u/team.qeldb");
    EXPECT_EQ(composeDatabasePath({"/home/u/", "team"}), "/home/u/team.qeldb");
    EXPECT_EQ(validateNewDatabaseParams({"", "team"}), "You must fill 'Path'");
    EXPECT_EQ(validateNewDatabaseParams({"/home/u", "team"}), "");
    const TNewDatabaseParams split = splitDatabasePath("/home/u/team.qeldb");
    EXPECT_EQ(split.Folder, "/home/u");
    EXPECT_EQ(split.Name, "team");
    EXPECT_EQ(splitDatabasePath("new_database").Folder, "");
}

TEST(FileHistoryCaption, ShowsLongPathsByTheirLast46Characters) {
    // Up to 45 characters the path is shown whole. From 46 on it gets a "... " prefix and shows
    // its last 46 characters, counted as characters, not bytes.
    const std::string short45(45, 'a');
    const std::string long46 = std::string(1, 'b') + std::string(45, 'c');
    EXPECT_EQ(fileHistoryCaption(short45), short45);
    EXPECT_EQ(fileHistoryCaption(long46), "... " + long46);
    // Trace: 1+30+1+10+1 ASCII bytes, then four two-byte letters and ".qeldb", give 57 bytes and
    // 53 characters. Dropping 7 leading characters leaves the last 50 bytes.
    const std::string umlauts = "/" + std::string(30, 'x') + "/" + std::string(10, 'y') + "/ääää.qeldb";
    EXPECT_EQ(fileHistoryCaption(umlauts),
              "... " + umlauts.substr(umlauts.size() - 50)); // 4 two-byte letters
}

} // namespace
} // namespace qel
