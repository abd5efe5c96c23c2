// The main of every GoogleTest suite: a fixed environment before any test runs. Tests never touch
// the user's folders or depend on the machine's locale or time zone.

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {

void setDefault(const char* name, const std::string& value) {
    if (!std::getenv(name))
        setenv(name, value.c_str(), 1);
}

} // namespace

int main(int argc, char** argv) {
    setenv("TZ", "UTC", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    setenv("LANG", "C.UTF-8", 1);
    tzset();
    setDefault("QT_QPA_PLATFORM", "offscreen");
    // The user's keyring stays out of the tests; the keyring test sets up a private one.
    setDefault("QEL_NO_KEYRING", "1");
    setDefault("QEL_TEST_DATA", std::string(QEL_SOURCE_DIR) + "/tests/data");
    // A private application folder per test process, removed when it ends.
    const auto appFolder =
        std::filesystem::temp_directory_path() / ("qel-test-app-" + std::to_string(getpid()));
    const bool ownFolder = !std::getenv("QEL_APP_DIR");
    if (ownFolder) {
        std::filesystem::create_directories(appFolder);
        setenv("QEL_APP_DIR", appFolder.c_str(), 1);
    }
    // The desktop's per-user folders point inside the test's own folder, so nothing the program
    // registers (file association, autostart) reaches the real user's.
    const std::string base = std::getenv("QEL_APP_DIR");
    setenv("XDG_DATA_HOME", (base + "/xdg-data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (base + "/xdg-config").c_str(), 1);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    if (ownFolder) {
        std::error_code ignored;
        std::filesystem::remove_all(appFolder, ignored);
    }
    return result;
}
