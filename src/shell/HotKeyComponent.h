#pragma once

// The global hot-key component as the settings manager sees it. The component itself (with its key
// table, the storage file's sections and the registration with the window system) lives with the
// main window; the settings manager only points it at its file, loads and saves it, puts in the
// three default hot keys when the file holds fewer than three, and binds hot keys 0, 1 and 2 to
// the Restore, Minimize and Create Task handlers.

#include <cstdint>
#include <functional>
#include <string>

namespace qel {

// Modifier bits of a hot key.
enum THotKeyModifier : std::uint8_t { modShift = 1, modControl = 2, modAlt = 4, modWin = 8 };

// Key ordinals of the key table used by the defaults: "A" to "Z" are 34 to 59.
inline constexpr std::uint8_t kVirtKeyA = 34;
inline constexpr std::uint8_t virtKeyOfLetter(char letter) {
    return static_cast<std::uint8_t>(kVirtKeyA + (letter - 'A'));
}

// One hot key as the options dialog shows and edits it.
struct THotKeyInfo {
    std::uint8_t Modifiers = 0; // THotKeyModifier bits
    std::uint8_t VirtKey = 0;   // ordinal into the key table; 0 is "None"
    bool Enabled = false;
    bool Registered = false; // the window system accepted it (read only)
    friend bool operator==(const THotKeyInfo&, const THotKeyInfo&) = default;
};

class IHotKeyComponent {
public:
    virtual ~IHotKeyComponent() = default;
    // The storage file (INI).
    virtual void SetIniFileName(const std::string& path) = 0;
    virtual void LoadHotKeys() = 0;
    virtual void SaveHotKeys() = 0;
    virtual int GetHotKeyCount() const = 0;
    // Unregisters and removes every hot key.
    virtual void ClearHotKeys() = 0;
    // Appends a hot key (enabling it registers it).
    virtual void AddHotKey(std::uint8_t modifiers, std::uint8_t virtKey, bool enabled) = 0;
    // What hot key number index runs when it fires (nothing for an index outside the list).
    virtual void SetHotKeyHandler(int index, std::function<void()> handler) = 0;
    // The hot key at the index (a default one outside the list).
    virtual THotKeyInfo GetHotKey(int index) const = 0;
    // Changes the hot key at the index and registers it anew (Registered is ignored); nothing for an
    // index outside the list.
    virtual void SetHotKey(int index, const THotKeyInfo& hotKey) = 0;
    // Whether this desktop lets a program register global hot keys at all.
    virtual bool IsAvailable() const = 0;
};

} // namespace qel
