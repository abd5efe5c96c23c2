// The "Restore from backup" dialog over the backups that real saves kept: newest first with their
// times and task counts, "damaged" for a file that cannot be read, and "Restore" writing a copy
// beside the database that opens with the backup's tasks.

#include "database/TMFacade.h"
#include "storage/DatabaseBackup.h"
#include "storage/DatabaseFileStream.h"
#include "support/TaskListDatabase.h"
#include "views/backup/FrmRestoreBackup.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace qel {
namespace {

namespace fs = std::filesystem;

std::vector<QStringList> rowsOf(const QTreeWidget& list) {
    std::vector<QStringList> rows;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        rows.push_back({list.topLevelItem(i)->text(0), list.topLevelItem(i)->text(1)});
    return rows;
}

class RestoreBackupTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("team.qeldb").toStdString();
    }

    // Saves the database once per task added, a minute apart, each save keeping a backup of the
    // file it replaces: the backups hold 1, 2, ... tasks.
    void saveWithTasks(int count) {
        auto stream = TDatabaseFileStream::CreateNew(path);
        stream->SetBackupPolicy({[] { return 5; }, {}});
        db.facade.SetStream(std::move(stream));
        db.facade.Save();
        for (int n = 1; n <= count; ++n) {
            db.clock.advance(encodeTime(0, 1));
            db.add("Task " + std::to_string(n));
            db.facade.Save();
        }
    }

    QTemporaryDir dir;
    std::string path;
    test::TaskListDatabase db; // its clock stands at 2024-05-15 12:00
};

TEST_F(RestoreBackupTest, ListsTheBackupsNewestFirstWithTheirTaskCounts) {
    saveWithTasks(3);
    std::ofstream(fs::path(backupFolderOf(path)) / "team-20240515-110000.qeldb") << "not a database";

    TFrmRestoreBackup dialog(path);
    dialog.show();
    auto* list = dialog.findChild<QTreeWidget*>("ListBackups");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(dialog.windowTitle(), "Restore from backup");
    EXPECT_EQ(list->headerItem()->text(0), "Saved");
    EXPECT_EQ(list->headerItem()->text(1), "Tasks");
    QTRY_VERIFY(dialog.CountsRead());
    EXPECT_EQ(rowsOf(*list), (std::vector<QStringList>{{"2024-05-15 12:03:00", "2"},
                                                       {"2024-05-15 12:02:00", "1"},
                                                       {"2024-05-15 12:01:00", "0"},
                                                       {"2024-05-15 11:00:00", "damaged"}}));
    EXPECT_FALSE(dialog.findChild<QLabel*>("LabelNoBackups")->isVisible());
    EXPECT_TRUE(dialog.findChild<QPushButton*>("BtnRestore")->isEnabled());
}

TEST_F(RestoreBackupTest, RestoreWritesACopyBesideTheDatabaseThatOpens) {
    saveWithTasks(3);
    db.clock.set(encodeDateTime(2024, 5, 16, 9, 30));
    TFrmRestoreBackup dialog(path);
    dialog.show();
    auto* list = dialog.findChild<QTreeWidget*>("ListBackups");
    const QRect second = list->visualItemRect(list->topLevelItem(1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
    ASSERT_EQ(list->currentItem(), list->topLevelItem(1));
    QTest::mouseClick(dialog.findChild<QPushButton*>("BtnRestore"), Qt::LeftButton);

    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.ChosenBackup(), dialog.Backups()[1].Path);
    EXPECT_EQ(dialog.RestoredPath(), dir.filePath("team (restored 2024-05-16 09-30).qeldb").toStdString());
    // The copy opens as a database with the backup's tasks; the database itself is unchanged.
    TTMFacade restored;
    restored.SetStream(std::make_unique<TDatabaseFileStream>(dialog.RestoredPath()));
    ASSERT_TRUE(restored.Load(false));
    ASSERT_EQ(restored.GetTaskManager()->GetCount(), 1);
    EXPECT_EQ(backupTaskCount(path), 3);
}

TEST_F(RestoreBackupTest, WithoutBackupsNothingCanBeRestored) {
    saveWithTasks(0);
    TFrmRestoreBackup dialog(path);
    dialog.show();
    EXPECT_EQ(dialog.findChild<QTreeWidget*>("ListBackups")->topLevelItemCount(), 0);
    EXPECT_TRUE(dialog.findChild<QLabel*>("LabelNoBackups")->isVisible());
    EXPECT_EQ(dialog.findChild<QLabel*>("LabelNoBackups")->text(),
              "There are no backups of this database yet.");
    EXPECT_FALSE(dialog.findChild<QPushButton*>("BtnRestore")->isEnabled());
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(dialog.RestoredPath().empty());
}

} // namespace
} // namespace qel
