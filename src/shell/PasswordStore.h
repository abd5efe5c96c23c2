#pragma once

// Where the settings keep the SMTP, FTP and proxy passwords when the desktop has a keyring (a Secret
// Service such as GNOME Keyring or KWallet): the settings file then holds none of them. Without a
// keyring, or when it refuses, they stay in the settings file, which only its owner may read.

#include <optional>
#include <string>

namespace qel {

class IPasswordStore {
public:
    virtual ~IPasswordStore() = default;
    // How the options dialog names the place of the passwords.
    virtual std::string Name() const = 0;
    // The password kept under the key; nothing when the keyring holds none or does not answer.
    virtual std::optional<std::string> Read(const std::string& key) = 0;
    // Keeps it (an empty one removes the entry); false when the keyring refused.
    virtual bool Write(const std::string& key, const std::string& value) = 0;
};

} // namespace qel
