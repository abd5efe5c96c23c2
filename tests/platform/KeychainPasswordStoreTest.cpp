// The settings' passwords in a real Secret Service: a private GNOME Keyring on a private session bus
// (tests/platform/with_keyring.sh starts both; without them this test skips).

#include "platform/KeychainPasswordStore.h"

#include "shell/TMApplicationPropManager.h"

#include <QCoreApplication>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace qel {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes, and a file that cannot be opened gives an empty string.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(KeychainPasswordStore, SettingsKeepTheirPasswordsInTheDesktopsKeyring) {
    // Without QEL_KEYRING_TEST the private keyring and bus are taken to be absent, and the test
    // skips.
    if (qEnvironmentVariableIsEmpty("QEL_KEYRING_TEST"))
        GTEST_SKIP() << "runs under tests/platform/with_keyring.sh (ctest: platform.keyring)";
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    // QEL_NO_KEYRING is cleared in this process before the store is created, so it has no say in
    // CreateDesktopPasswordStore.
    qunsetenv("QEL_NO_KEYRING");
    const auto store = CreateDesktopPasswordStore(QStringLiteral("Qeltasks test"));
    ASSERT_NE(store, nullptr) << "a session bus is there";

    // A folder named after the process id keeps concurrent runs from sharing a settings file.
    const fs::path folder = fs::temp_directory_path() / ("qel-keyring-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const std::string file = (folder / "qeltasks.dsk").string();
    {
        TTMApplicationPropManager settings;
        settings.SetFileName(file);
        settings.SetPasswordStore(store.get());
        settings.SetSmtpPassword("smtp secret");
        settings.SetFtpPassword("ftp secret");
        settings.Save();
        EXPECT_EQ(settings.GetPasswordPlace(), "the desktop's keyring");
    }
    // Neither secret may appear in the saved settings file, and on failure the file's text is
    // printed.
    EXPECT_EQ(readText(file).find("secret"), std::string::npos) << readText(file);
    // The store keys each password by its settings section and entry name.
    EXPECT_EQ(store->Read("Options_SMTP/Password"), std::optional<std::string>("smtp secret"));
    {
        TTMApplicationPropManager settings;
        settings.SetFileName(file);
        settings.SetPasswordStore(store.get());
        settings.Load();
        EXPECT_EQ(settings.GetSmtpPassword(), "smtp secret");
        EXPECT_EQ(settings.GetFtpPassword(), "ftp secret");
        EXPECT_EQ(settings.GetFtpProxyPassword(), "");
        // An emptied password leaves the keyring.
        settings.SetFtpPassword("");
        settings.Save();
    }
    EXPECT_EQ(store->Read("Options_FTP/Password"), std::nullopt);
    // The SMTP password is written empty in the store and the temporary folder is removed.
    store->Write("Options_SMTP/Password", "");
    fs::remove_all(folder);
}

} // namespace
} // namespace qel
