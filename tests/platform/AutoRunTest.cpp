// Starting at log-in: the XDG autostart entry in the test's private config folder, checked with
// desktop-file-validate.

#include "platform/AutoRun.h"

#include <QProcess>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace qel {
namespace {

// An unopened file yields an empty string. Binary mode keeps the bytes as written for the exact
// comparison.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// "" when desktop-file-validate accepts the file, else its complaints.
std::string validate(const std::string& path) {
    QProcess validator;
    validator.start(QStringLiteral("desktop-file-validate"), {QString::fromStdString(path)});
    // Waits up to 10 seconds. A validator that can't start or doesn't finish is reported as a
    // message rather than passing.
    if (!validator.waitForFinished(10'000))
        return "desktop-file-validate did not run: " + validator.errorString().toStdString();
    const std::string output =
        (validator.readAllStandardOutput() + validator.readAllStandardError()).toStdString();
    // Any output counts as a complaint, even with exit code 0, so warnings fail the test too.
    return validator.exitCode() == 0 && output.empty()
               ? std::string()
               : output + " (exit code " + std::to_string(validator.exitCode()) + ")";
}

class AutoRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Refuses to go on unless XDG_CONFIG_HOME lies inside QEL_APP_DIR, so the remove_all below
        // can only clear a private autostart folder.
        const std::string configHome = std::getenv("XDG_CONFIG_HOME");
        ASSERT_NE(configHome.find(std::getenv("QEL_APP_DIR")), std::string::npos) << "a private folder";
        std::filesystem::remove_all(configHome + "/autostart");
    }
};

TEST_F(AutoRunTest, TheEntryLivesInTheConfigFoldersAutostartFolder) {
    EXPECT_EQ(AutoRunFileName(), std::string(std::getenv("XDG_CONFIG_HOME")) + "/autostart/qeltasks.desktop");
    const std::string saved = std::getenv("XDG_CONFIG_HOME");
    // An empty or relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules require,
    // and the folder falls back to $HOME/.config.
    for (const char* value : {"", "relative/path"}) {
        setenv("XDG_CONFIG_HOME", value, 1);
        EXPECT_EQ(AutoStartFolder(), std::string(std::getenv("HOME")) + "/.config/autostart") << value;
    }
    // Restores the private folder so the later tests write inside it.
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
}

TEST_F(AutoRunTest, OnWritesAValidEntryAndOffRemovesIt) {
    const std::string program = "/opt/qeltasks/bin/qeltasks";
    ApplyAutoRun(true, program);
    const std::string file = AutoRunFileName();
    ASSERT_TRUE(std::filesystem::exists(file));
    // Byte-exact: the program path is quoted on the Exec line and autostart is enabled explicitly.
    EXPECT_EQ(readFile(file), "[Desktop Entry]\n"
                              "Type=Application\n"
                              "Version=1.0\n"
                              "Name=Qeltasks\n"
                              "Comment=Team to-do list manager\n"
                              "Exec=\"/opt/qeltasks/bin/qeltasks\"\n"
                              "Icon=qeltasks\n"
                              "Terminal=false\n"
                              "X-GNOME-Autostart-enabled=true\n");
    EXPECT_EQ(validate(file), "");

    // Every start rewrites it with the current path.
    ApplyAutoRun(true, "/home/user/new place/qeltasks");
    EXPECT_NE(readFile(file).find("Exec=\"/home/user/new place/qeltasks\"\n"), std::string::npos);

    ApplyAutoRun(false, program);
    EXPECT_FALSE(std::filesystem::exists(file));
    // Removing an entry that isn't there succeeds. A second ApplyAutoRun(false) is a no-op.
    EXPECT_TRUE(RemoveAutoRun()) << "nothing to remove is no failure";
    ApplyAutoRun(false, program);
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(AutoRunTest, ThePathIsQuotedAsOneExecArgument) {
    struct Case {
        const char* path;
        const char* exec;
    };
    const Case cases[] = {
        {"/usr/bin/qeltasks", R"("/usr/bin/qeltasks")"},
        {"/home/a b/My Apps/qeltasks", R"("/home/a b/My Apps/qeltasks")"},
        {R"(/home/x/"quoted" dir/qeltasks)", R"("/home/x/\\"quoted\\" dir/qeltasks")"},
        {"/home/x/$HOME`cmd`/q", R"("/home/x/\\$HOME\\`cmd\\`/q")"},
        {R"(/home/x/back\slash/q)", R"("/home/x/back\\\\slash/q")"},
        {"/home/x/100%/q", R"("/home/x/100%%/q")"},
        {"/home/x/it's/q", R"("/home/x/it's/q")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(DesktopEntryQuotedArgument(c.path), c.exec);
        // Each case rewrites the entry and is validated on its own.
        ASSERT_TRUE(AddAutoRun(c.path));
        EXPECT_NE(readFile(AutoRunFileName()).find(std::string("\nExec=") + c.exec + "\n"),
                  std::string::npos);
        EXPECT_EQ(validate(AutoRunFileName()), "");
    }
}

TEST_F(AutoRunTest, AFolderThatCannotBeMadeIsASilentFailure) {
    // The autostart folder's place is taken by a file.
    const std::string folder = AutoStartFolder();
    std::filesystem::create_directories(std::filesystem::path(folder).parent_path());
    // A plain file at the folder's path makes creating the folder fail.
    std::ofstream(folder) << "not a folder";
    EXPECT_FALSE(AddAutoRun("/usr/bin/qeltasks"));
    EXPECT_NO_THROW(ApplyAutoRun(true, "/usr/bin/qeltasks"));
    // Removes the blocking file so later tests can create the folder.
    std::filesystem::remove(folder);
}

} // namespace
} // namespace qel
