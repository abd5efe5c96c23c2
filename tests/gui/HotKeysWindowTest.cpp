// The program as the user meets it on an X desktop: the real program on a private X server with a
// window manager, its global hot keys pressed from outside with xdotool, and its start-at-log-in
// entry in the user's autostart folder.

#include "gui/GuiTestSupport.h"
#include "support/XvfbServer.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>

namespace qel::test {
namespace {

namespace fs = std::filesystem;

class HotKeysWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string xvfb = XvfbServer::FindProgram();
        for (const char* tool : {"xdotool", "openbox", "desktop-file-validate"})
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                GTEST_SKIP() << tool << " is installed by scripts/install-deps.sh";
        if (xvfb.empty())
            GTEST_SKIP() << "Xvfb is installed by scripts/install-deps.sh";
        ASSERT_EQ(server.Start(xvfb, folder / "xvfb.log"), "");
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), QString::fromStdString(server.Display()));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("QEL_APP_DIR"), QString::fromStdString(folder / "app"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(folder / "config"));
        windowManager.setProcessEnvironment(environment);
        windowManager.start(QStringLiteral("openbox"), {});
        ASSERT_TRUE(windowManager.waitForStarted(10000));
    }
    void TearDown() override {
        for (QProcess* process : {&program, &windowManager}) {
            if (process->state() == QProcess::NotRunning)
                continue;
            process->terminate();
            if (!process->waitForFinished(10000)) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }

    // Runs xdotool on the private server; its output.
    QString xdotool(const QStringList& arguments) {
        QProcess tool;
        tool.setProcessEnvironment(environment);
        tool.start(QStringLiteral("xdotool"), arguments);
        tool.waitForFinished(10000);
        return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
    }
    // Whether a window whose name matches is shown, waiting up to a few seconds for it to become so.
    bool shown(const QString& name, bool expected) {
        for (int i = 0; i < 100; ++i) {
            const bool now = !xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                       QStringLiteral("--name"), name})
                                  .isEmpty();
            if (now == expected)
                return now;
            QTest::qWait(100);
        }
        return !expected;
    }

    TempFolder folder;
    XvfbServer server;
    QProcessEnvironment environment;
    QProcess windowManager;
    QProcess program;
};

TEST_F(HotKeysWindowTest, TheThreeHotKeysHideRestoreAndCreateFromAnywhereAndTheProgramStartsAtLogIn) {
    const std::string database = folder / "team.qeldb";
    writeDemoDatabase(database, 20);
    // A copy of the program under a name of its own, so that no other test's copy is its single
    // instance.
    const std::string copy = folder / "qeltasks";
    std::error_code error;
    fs::create_hard_link(QEL_GUI_PROGRAM, copy, error);
    if (error)
        fs::copy_file(QEL_GUI_PROGRAM, copy);
    program.setProcessEnvironment(environment);
    program.start(QString::fromStdString(copy), {QString::fromStdString(database)});
    ASSERT_TRUE(program.waitForStarted(10000));
    const QString mainWindow = QStringLiteral("^Qeltasks \\[");
    ASSERT_TRUE(shown(mainWindow, true)) << "the main window comes up";

    // Ctrl+Alt+H hides it, Ctrl+Alt+S brings it back, whichever window has the focus.
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+h")});
    EXPECT_FALSE(shown(mainWindow, false)) << "hidden by Ctrl+Alt+H";
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+s")});
    EXPECT_TRUE(shown(mainWindow, true)) << "back with Ctrl+Alt+S";
    // Ctrl+Alt+A starts a new task.
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+a")});
    EXPECT_TRUE(shown(QStringLiteral("^Create Task$"), true)) << "the task dialog opens";

    // "AutoRun" is on by default: the desktop starts the program at log-in, by its own path.
    const fs::path entry = folder / "config/autostart/qeltasks.desktop";
    ASSERT_TRUE(fs::exists(entry));
    EXPECT_NE(readFile(entry.string()).find("Exec=\"" + copy + "\"\n"), std::string::npos)
        << readFile(entry.string());
    QProcess validate;
    validate.start(QStringLiteral("desktop-file-validate"), {QString::fromStdString(entry.string())});
    ASSERT_TRUE(validate.waitForFinished(10000));
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();
}

} // namespace
} // namespace qel::test
