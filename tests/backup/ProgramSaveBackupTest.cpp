// The program's own saves through the database lifecycle: each keeps the file it replaces, as many
// as "BackupCount" says; a backup that cannot be made is told as a warning and the save goes on; a
// restored copy opens as the database.

#include "../shell/ShellTestSupport.h"
#include "database/TMFacade.h"
#include "model/TMCategory.h"
#include "model/TaskManager.h"
#include "shell/AppFolders.h"
#include "shell/DatabaseLifecycle.h"
#include "shell/TMApplicationPropManager.h"
#include "storage/DatabaseBackup.h"
#include "support/TestSupport.h"
#include "views/backup/FrmRestoreBackup.h"

#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>

namespace qel {
namespace {

namespace fs = std::filesystem;

// SetUp creates the folders, points the settings at them, and routes the facade's messages to
// prompt so warnings can be read. It then builds the lifecycle and opens a new database holding
// "Call Bob". TearDown releases the lifecycle first, because it refers to the facade, settings,
// dialogs and folders.
class ProgramSaveBackup : public ::testing::Test {
protected:
    void SetUp() override {
        createStartupFolders(folders);
        settings.UseFolders(folders);
        facade.SetPrompt(&prompt);
        lifecycle = std::make_unique<TDatabaseLifecycle>(facade, settings, dialogs, folders);
        test::makeDatabase(team, {"Call Bob"});
        ASSERT_TRUE(lifecycle->OpenDatabaseFile(team));
    }
    void TearDown() override { lifecycle.reset(); }

    // Adds one task under the first top-level category and saves. The save replaces the file and
    // so may keep a backup.
    void addTaskAndSave(const std::string& name) {
        ITMTask& task = facade.GetTaskManager()->NewTask();
        task.SetName(name);
        task.SetCategory(&facade.GetCategoryManager()->GetRoot().GetChild(0));
        facade.Save();
    }
    // Each warning is "text | detail", so a test can split the summary from the system's reason.
    std::vector<std::string> warnings() const {
        std::vector<std::string> texts;
        for (const auto& m : prompt.messages)
            if (m.kind == EMessageKind::Warning)
                texts.push_back(m.text + " | " + m.detail);
        return texts;
    }

    test::TempFolder folder;
    TAppFolders folders = TAppFolders::InFolder(folder.path(), "qeltasks");
    std::string team = folder / "team.qeldb";
    // Fixes the clock at 2 March 2026 10:00, so backup file names can be predicted.
    test::ScopedClock clock{encodeDateTime(2026, 3, 2, 10, 0)};
    test::ScriptedPrompt prompt;
    test::ScriptedDialogs dialogs;
    TTMFacade facade;
    TTMApplicationPropManager settings;
    std::unique_ptr<TDatabaseLifecycle> lifecycle;
};

TEST_F(ProgramSaveBackup, EachSaveKeepsTheReplacedFileAsManyAsTheSettingSays) {
    settings.SetBackupCount(2);
    // Saves at 10:01, 10:02 and 10:03. With a count of 2, only the files replaced by the last two
    // saves remain, newest first.
    for (const char* name : {"Two", "Three", "Four"}) {
        clock.advance(encodeTime(0, 1));
        addTaskAndSave(name);
    }
    const auto backups = listDatabaseBackups(team);
    ASSERT_EQ(backups.size(), 2u);
    EXPECT_EQ(fs::path(backups[0].Path).filename(), "team-20260302-100300.qeldb");
    // The files that the saves of "Four" and "Three" replaced.
    EXPECT_EQ(test::taskNamesIn(backups[0].Path), (std::vector<std::string>{"Call Bob", "Two", "Three"}));
    EXPECT_EQ(test::taskNamesIn(backups[1].Path), (std::vector<std::string>{"Call Bob", "Two"}));
    EXPECT_TRUE(warnings().empty());

    // A count of 0 makes no new backup, and the existing ones stay.
    settings.SetBackupCount(0);
    addTaskAndSave("Five");
    EXPECT_EQ(listDatabaseBackups(team).size(), 2u);
}

TEST_F(ProgramSaveBackup, ABackupThatCannotBeMadeIsToldAndTheSaveGoesOn) {
    // A file where the backup folder would go makes the backup fail. The detail carries the
    // system's "Not a directory" text.
    test::writeFile(folder / "Backup", "a file where the folder should be");
    addTaskAndSave("Two");
    EXPECT_EQ(test::taskNamesIn(team), (std::vector<std::string>{"Call Bob", "Two"}));
    ASSERT_EQ(warnings().size(), 1u);
    EXPECT_EQ(warnings()[0].substr(0, warnings()[0].find(" | ")),
              "No backup of the database could be made before this save.");
    EXPECT_NE(warnings()[0].find("Not a directory"), std::string::npos) << warnings()[0];
}

TEST_F(ProgramSaveBackup, ARestoredBackupOpensAsTheDatabase) {
    addTaskAndSave("Two");
    addTaskAndSave("Three");
    // Two saves left backups: the newest holds the file the "Three" save replaced.
    TFrmRestoreBackup dialog(team);
    dialog.show();
    // Waits, running the event loop, until the dialog has read the task counts.
    QTRY_VERIFY(dialog.CountsRead());
    QTest::mouseClick(dialog.findChild<QPushButton*>("BtnRestore"), Qt::LeftButton); // the newest
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_TRUE(lifecycle->OpenDatabaseFile(dialog.RestoredPath()));
    // Opening the restored copy makes it the last opened database, while the original file keeps
    // all three tasks.
    EXPECT_EQ(settings.GetLastOpened(), dialog.RestoredPath());
    EXPECT_EQ(test::taskNamesOf(facade), (std::vector<std::string>{"Call Bob", "Two"}));
    EXPECT_EQ(test::taskNamesIn(team), (std::vector<std::string>{"Call Bob", "Two", "Three"}));
}

} // namespace
} // namespace qel
