// The application folder, the side files made at start-up and the order of start and end.

#include "ShellTestSupport.h"
#include "shell/StartupSequence.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace qel {
namespace {

namespace fs = std::filesystem;
using Steps = std::vector<std::string>;

// Sets an environment variable for its own lifetime, then puts back the earlier value or removes
// the variable if it had none; only the name pointer is kept, so the name must outlive the object.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = std::getenv(name))
            m_old = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment() {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST(AppFolders, TheOverrideTheProgramsWritableFolderOrThePerUserDataFolder) {
    test::TempFolder folder;
    // An override without a trailing slash still gives an AppFolder ending in "/", and every side
    // file lies in a fixed subfolder of it.
    const auto overridden = TAppFolders::Resolve("/opt/qeltasks/bin/qeltasks", folder / "app");
    EXPECT_EQ(overridden.AppFolder, folder / "app/");
    EXPECT_EQ(overridden.SettingsFile(), folder / "app/Dsk/qeltasks.dsk");
    EXPECT_EQ(overridden.HotKeyFile(), folder / "app/Dsk/qeltasks_hotkey_pro.dsk");
    EXPECT_EQ(overridden.DemoDatabase(), folder / "app/Data/demo.qeldb");
    EXPECT_EQ(overridden.OldDataFile(), folder / "app/Data/tm_date.dat");
    EXPECT_EQ(overridden.OldVersionCopy(), folder / "app/Data/oldversion.qeldb");
    EXPECT_EQ(overridden.HelpFile(), folder / "app/Help/Qeltasks.html");
    EXPECT_EQ(overridden.TipsFile(), folder / "app/Help/tips.txt");
    EXPECT_EQ(overridden.SoundFolder, folder / "app/Sound/");

    // Without a "Help/" of its own, the manual and the tips are the ones shipped beside the program.
    fs::create_directories(folder / "bin/Help");
    // Only bin/Help exists so far, so the help files are expected from beside the program.
    const auto shipped = TAppFolders::Resolve(folder / "bin/qeltasks", folder / "app");
    EXPECT_EQ(shipped.HelpFile(), folder / "bin/Help/Qeltasks.html");
    EXPECT_EQ(shipped.TipsFile(), folder / "bin/Help/tips.txt");
    // Once the application folder has a Help/ of its own, its files take precedence over the
    // shipped ones.
    fs::create_directories(folder / "app/Help");
    EXPECT_EQ(TAppFolders::Resolve(folder / "bin/qeltasks", folder / "app").HelpFile(),
              folder / "app/Help/Qeltasks.html");

    // bin already exists from above; without an override, a program in an existing folder is
    // expected to keep its files there.
    fs::create_directory(folder / "bin");
    EXPECT_EQ(TAppFolders::Resolve(folder / "bin/qeltasks").AppFolder, folder / "bin/");

    // From here to the end of the test XDG_DATA_HOME points into the temp folder; the guard's
    // destructor restores it.
    ScopedEnvironment xdg("XDG_DATA_HOME", folder / "share");
    // For a program whose folder does not exist, the expected folder is XDG_DATA_HOME plus the
    // program name, which is the last component of the path.
    EXPECT_EQ(TAppFolders::Resolve(folder / "not-there/qeltasks").AppFolder, folder / "share/qeltasks/");
    EXPECT_EQ(TAppFolders::Resolve(folder / "not-there/qeltasks").ProgramName, "qeltasks");
    // An installed program keeps its files per user, also for root, who may write to /usr/bin.
    EXPECT_EQ(TAppFolders::Resolve("/usr/bin/qeltasks").AppFolder, folder / "share/qeltasks/");
}

TEST(AppFolders, StartUpMakesDataAndDskAndTheTipsFileOnlyWhereHelpExists) {
    test::TempFolder folder;
    auto folders = TAppFolders::InFolder(folder / "app", "qeltasks");
    // In a fresh folder only Data and Dsk are made; Help and Sound are left alone.
    createStartupFolders(folders);
    EXPECT_TRUE(fs::is_directory(folders.DataFolder));
    EXPECT_TRUE(fs::is_directory(folders.DskFolder));
    EXPECT_FALSE(fs::exists(folders.HelpFolder));
    EXPECT_FALSE(fs::exists(folders.SoundFolder));

    fs::create_directory(folders.HelpFolder);
    // A second call is allowed and now creates the tips file, because Help exists.
    createStartupFolders(folders);
    EXPECT_TRUE(fs::is_regular_file(folders.TipsFile()));
    test::writeFile(folders.TipsFile(), "Tip one");
    // A third call must leave the content of the existing tips file as it is.
    createStartupFolders(folders);
    EXPECT_EQ(test::readFile(folders.TipsFile()), "Tip one");
}

// Stands in for the real program: each step appends its name to steps, so the test can compare the
// whole order runProgram uses.
class RecordingSteps final : public IProgramSteps {
public:
    // Returning false, as when another copy runs, is expected to stop start-up right there with
    // result 0.
    bool RestoreIfRunning() override { return record("single instance", !anotherCopyRuns); }
    void CreateMutex() override { record("mutex"); }
    void InitApplication() override { record("application"); }
    void CreateCommandModule() override { record("command module"); }
    void OpenDatabase() override { record("database"); }
    void CreateMainWindow() override { record("main window"); }
    void RestoreMainWindowPlacement() override { record("placement"); }
    bool MinimizeOnStartUp() const override { return minimized; }
    void Minimize() override { record("minimize"); }
    void Restore() override { record("restore"); }
    // The test checks that runProgram passes this value on as its own result.
    int RunMessageLoop() override {
        record("message loop");
        return 3;
    }
    void CloseMutex() override { record("close mutex"); }
    void DestroyMainWindow() override { record("destroy main window"); }
    void DestroyCommandModule() override { record("destroy command module"); }

    bool anotherCopyRuns = false;
    bool minimized = false;
    Steps steps;

private:
    bool record(const char* step, bool result = true) {
        steps.emplace_back(step);
        return result;
    }
};

TEST(ProgramSteps, StartAndEndInTheProgramsOrder) {
    RecordingSteps program;
    program.minimized = true;
    // With minimized set, "minimize" follows "placement"; the end runs close mutex, destroy main
    // window, then destroy command module.
    EXPECT_EQ(runProgram(program), 3);
    EXPECT_EQ(program.steps, (Steps{"single instance", "mutex", "application", "command module", "database",
                                    "main window", "placement", "minimize", "message loop", "close mutex",
                                    "destroy main window", "destroy command module"}));

    RecordingSteps restored;
    runProgram(restored);
    // Index 7 is the slot right after "placement"; without minimized it holds "restore".
    EXPECT_EQ(restored.steps[7], "restore");

    RecordingSteps second;
    second.anotherCopyRuns = true;
    EXPECT_EQ(runProgram(second), 0);
    // When another copy is found nothing after the single-instance check runs, not even the mutex.
    EXPECT_EQ(second.steps, Steps{"single instance"});
}

TEST(ProgramSteps, TheCommandModuleLoadsTheSettingsThenRunsEachCallbackOnce) {
    test::TempFolder folder;
    auto folders = TAppFolders::InFolder(folder / "app", "qeltasks");
    fs::create_directories(folders.DskFolder);
    // CR LF lines as in the settings file; AutoSaveMin=5 must come back as 5 × 60 × 1000 = 300000
    // ms.
    test::writeFile(folders.SettingsFile(), "[Options]\r\nAutoSaveMin=5\r\n[Options_FTP]\r\nPort=2121\r\n");
    TTMApplicationPropManager settings;
    Steps calls;
    TCommandModuleHooks hooks;
    hooks.OnGeneralChange = [&](TTMApplicationPropManager& s) {
        calls.push_back("general " + std::to_string(s.GetAutoSaveIntervalMs()));
    };
    hooks.OnGridChange = [&](TTMApplicationPropManager&) { calls.push_back("grid"); };
    hooks.OnSmtpChange = [&](TTMApplicationPropManager&) { calls.push_back("smtp"); };
    hooks.OnFtpChange = [&](TTMApplicationPropManager& s) {
        calls.push_back("ftp " + std::to_string(s.GetFtpPort()));
    };
    // Each hook must run exactly once, in the order general, grid, smtp, ftp, and only after the
    // settings file was read, as the values in the recorded calls show.
    startCommandModule(settings, folders, hooks);
    EXPECT_EQ(calls, (Steps{"general 300000", "grid", "smtp", "ftp 2121"}));
    EXPECT_EQ(settings.GetFileName(), folders.SettingsFile());
    // Only Dsk was made beforehand, so this shows startCommandModule also creates the Data folder.
    EXPECT_TRUE(fs::is_directory(folders.DataFolder));
}

} // namespace
} // namespace qel
