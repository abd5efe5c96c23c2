#pragma once

// The desktop's keyring (a Secret Service: GNOME Keyring, KWallet) as the settings' password store,
// through QtKeychain. Every call waits for the keyring's answer, at most a few seconds: a keyring
// that does not answer counts as one that refused, and the passwords stay in the settings file.

#include "shell/PasswordStore.h"

#include <QString>
#include <memory>

namespace qel {

class TKeychainPasswordStore final : public IPasswordStore {
public:
    // Entries are kept under the service name (the product name) and the key.
    explicit TKeychainPasswordStore(QString service);

    std::string Name() const override { return "the desktop's keyring"; }
    std::optional<std::string> Read(const std::string& key) override;
    bool Write(const std::string& key, const std::string& value) override;

private:
    QString m_service;
};

// The keyring of the desktop session, or nullptr where there is none to ask: no session bus, or
// QEL_NO_KEYRING set (the tests keep away from the user's keyring with it).
std::unique_ptr<IPasswordStore> CreateDesktopPasswordStore(const QString& service);

} // namespace qel
