/*
 * Tests registering the database file type for one user under a given data folder: a MIME package
 * with the glob, and a desktop entry whose quoted Exec line opens the file. The result reports
 * whether registration succeeded and whether any file was written; files that already match are
 * left alone. No entry is written when an XDG_DATA_DIRS folder holds one for the program's install
 * prefix, and a blocked folder fails without throwing.
 */
#include "platform/FileAssociation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace qel {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class FileAssociationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps concurrent runs apart. Removing the folder first clears leftovers
        // from an earlier run.
        home = fs::temp_directory_path() / ("qel-assoc-" + std::to_string(getpid()));
        fs::remove_all(home);
        fs::create_directories(home);
    }
    void TearDown() override { fs::remove_all(home); }
    fs::path home;
};

TEST_F(FileAssociationTest, WritesTheTypeAndTheOpeningCommandOnce) {
    const auto first = RegisterFileAssociation("/opt/Qel Tasks/qeltasks", home.string());
    EXPECT_TRUE(first.succeeded);
    EXPECT_TRUE(first.written);
    const std::string mime = readAll(home / "mime" / "packages" / "qeltasks.xml");
    EXPECT_NE(mime.find("<glob pattern=\"*.qeldb\"/>"), std::string::npos);
    const std::string entry = readAll(home / "applications" / "qeltasks.desktop");
    // The path with its space is quoted as one argument, and %f passes the file being opened.
    EXPECT_NE(entry.find("Exec=\"/opt/Qel Tasks/qeltasks\" %f"), std::string::npos);
    EXPECT_NE(entry.find("MimeType=application/x-qeltasks-database;"), std::string::npos);

    const auto again = RegisterFileAssociation("/opt/Qel Tasks/qeltasks", home.string());
    EXPECT_TRUE(again.succeeded);
    EXPECT_FALSE(again.written); // unchanged files are left alone
}

TEST_F(FileAssociationTest, AnInstalledProgramUsesTheDesktopEntryItCameWith) {
    const fs::path prefix = home / "usr";
    fs::create_directories(prefix / "share" / "applications");
    std::ofstream(prefix / "share" / "applications" / "org.brenmoor.Qeltasks.desktop") << "[Desktop Entry]\n";
    const fs::path user = home / "user";
    const char* old = std::getenv("XDG_DATA_DIRS");
    const std::string saved = old ? old : "";
    // The installed prefix's share folder is listed second, after a folder that doesn't exist, so
    // the lookup covers every listed folder, not just the first.
    setenv("XDG_DATA_DIRS", (home / "elsewhere").string().append(":").append((prefix / "share").string()).c_str(), 1);
    const auto installed = RegisterFileAssociation((prefix / "bin" / "qeltasks").string(), user.string());
    const auto fromBuild = RegisterFileAssociation((home / "build" / "app" / "qeltasks").string(), user.string());
    // Puts XDG_DATA_DIRS back as it was, unset if it had been unset.
    if (old)
        setenv("XDG_DATA_DIRS", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_DIRS");
    EXPECT_TRUE(installed.succeeded);
    EXPECT_FALSE(installed.written) << "no second entry beside the installed one";
    EXPECT_TRUE(fromBuild.written) << "a program outside that prefix registers itself";
    EXPECT_TRUE(fs::exists(user / "applications" / "qeltasks.desktop"));
}

TEST_F(FileAssociationTest, FailuresAreSilent) {
    // A file where the folder of the type packages belongs: nothing can be written, nothing throws.
    fs::create_directories(home / "mime");
    std::ofstream(home / "mime" / "packages") << "in the way";
    const auto result = RegisterFileAssociation("/usr/bin/qeltasks", home.string());
    EXPECT_FALSE(result.succeeded);
    // The failed MIME step also leaves no desktop entry behind.
    EXPECT_FALSE(fs::exists(home / "applications" / "qeltasks.desktop"));
}

} // namespace
} // namespace qel
