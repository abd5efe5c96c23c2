// The options dialog opened from the real main window: with and without a database, its values in
// the settings file after Ok, and the database password it turns on; the backups that every save
// keeps, and one of them opened again.

#include "gui/GuiTestSupport.h"
#include "model/TMInterface.h"
#include "shell/IniFile.h"

#include <QAbstractButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <gtest/gtest.h>

namespace qel::test {
namespace {

class OptionsWindowTest : public ::testing::Test {
protected:
    TempFolder folder;
};

TEST_F(OptionsWindowTest, WithoutADatabaseTheSettingsChangeButNotThePassword) {
    GuiRun run(folder / "app");
    run.dialogs.newDatabase = {std::nullopt};
    run.start();
    ASSERT_FALSE(run.dm().IsDatabaseOpen());
    bool passwordOffered = true;
    ModalWatcher watcher;
    watcher.onDialog = [&](QWidget& dialog) {
        passwordOffered =
            dialog.findChild<QAbstractButton*>(QStringLiteral("CheckPasswordProtection"))->isEnabled();
        auto* autoSave = dialog.findChild<QSpinBox*>(QStringLiteral("SpinAutoSaveMin"));
        autoSave->selectAll();
        QTest::keyClicks(autoSave, QStringLiteral("15"));
        QTest::mouseClick(dialog.findChild<QAbstractButton*>(QStringLiteral("ButtonOk")), Qt::LeftButton);
    };
    ASSERT_TRUE(run.trigger("ActionOptions"));
    EXPECT_FALSE(passwordOffered);
    EXPECT_EQ(TIniFile::Load(run.dm().GetFolders().SettingsFile()).ReadString("Options", "AutoSaveMin", ""),
              "15");
    EXPECT_EQ(run.dm().GetAutoSaveTimer().interval(), 15 * 60 * 1000) << "applied at once";
}

TEST_F(OptionsWindowTest, APasswordTurnedOnIsAskedForWhenTheDatabaseOpensAgain) {
    const std::string database = folder / "team.qeldb";
    writeDemoDatabase(database, 10);
    GuiRun run(folder / "app", database);
    run.start();
    ASSERT_TRUE(run.dm().IsDatabaseOpen());
    run.dialogs.newPasswords = {std::pair<std::string, std::string>("Secret", "secret")};
    ModalWatcher watcher;
    watcher.onDialog = [&](QWidget& dialog) {
        QTest::mouseClick(dialog.findChild<QAbstractButton*>(QStringLiteral("CheckPasswordProtection")),
                          Qt::LeftButton, {}, QPoint(6, 6));
        QTest::mouseClick(dialog.findChild<QAbstractButton*>(QStringLiteral("ButtonOk")), Qt::LeftButton);
    };
    ASSERT_TRUE(run.trigger("ActionOptions"));
    EXPECT_EQ(run.dm().GetFacade().GetPasswordFlag(), 1);

    // Opened again: the password is asked for, and the database opens with it.
    run.dialogs.openFiles = {database};
    run.dialogs.passwords = {std::string("secret")};
    const int asked = run.dialogs.passwordDialogs;
    ASSERT_TRUE(run.trigger("ActionOpenDatabase"));
    EXPECT_EQ(run.dialogs.passwordDialogs, asked + 1);
    EXPECT_TRUE(run.dm().IsDatabaseOpen());
}

TEST_F(OptionsWindowTest, EverySaveKeepsABackupAndRestoringOneOpensItAsACopy) {
    const std::string database = folder / "team.qeldb";
    writeDemoDatabase(database, 10);
    GuiRun run(folder / "app", database);
    run.start();
    ITMTaskManager& tasks = *run.dm().GetFacade().GetTaskManager();
    const int before = tasks.GetCount();
    // Two saves: the first keeps the file as written, the second the one with the extra task.
    tasks.NewTask().SetName("Added later");
    run.dm().GetLifecycle().SaveDatabase();
    tasks.NewTask().SetName("Added last");
    run.dm().GetLifecycle().SaveDatabase();
    ASSERT_EQ(std::distance(std::filesystem::directory_iterator(folder / "Backup"), {}), 2);

    // The newest backup (first in the list) is the database with one added task.
    ModalWatcher watcher;
    watcher.onDialog = [&](QWidget& dialog) {
        auto* list = dialog.findChild<QTreeWidget*>(QStringLiteral("ListBackups"));
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->topLevelItemCount(), 2);
        list->setCurrentItem(list->topLevelItem(0));
        QTest::mouseClick(dialog.findChild<QAbstractButton*>(QStringLiteral("BtnRestore")), Qt::LeftButton);
    };
    ASSERT_TRUE(run.trigger("ActionRestoreBackup"));
    const std::string opened = run.dm().GetSettings().GetLastOpened();
    EXPECT_NE(opened.find("(restored "), std::string::npos) << opened;
    EXPECT_EQ(run.dm().GetFacade().GetTaskManager()->GetCount(), before + 1);
    EXPECT_TRUE(std::filesystem::exists(database)) << "the database itself stays as it is";
}

} // namespace
} // namespace qel::test
