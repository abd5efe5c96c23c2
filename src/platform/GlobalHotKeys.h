#pragma once

// System-wide hot keys: the key table, one hot key (THotKeyItem), the ordered list of them
// (THotKeys) and the component the main window owns (TGlobalHotKeys), which keeps them in an INI
// file and registers the enabled ones with the window system.
//
// On X11 a hot key is a passive key grab on the root window, made once for each combination of
// the lock modifiers (Num Lock, Caps Lock) so that it fires whatever the lock state; a grab that
// another client already holds leaves the hot key enabled but not registered. Elsewhere (Wayland
// without a usable X server) hot keys are not registered at all and IsAvailable() says so.

#include "shell/HotKeyComponent.h"

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace qel {

// The number of entries of the key table; ordinals run from 0 to kHotKeyTableSize - 1.
inline constexpr int kHotKeyTableSize = 103;
// Ordinal 0: no key.
inline constexpr std::uint8_t vkNone = 0;

// The key's name in the table ("None", "Back", "A", "F12", ...); "" for an ordinal outside it.
const char* HotKeyName(std::uint8_t ordinal);
// The ordinal of a key name (exact case), -1 when the table has no such key.
int HotKeyOrdinal(const std::string& name);
// The Windows virtual-key code of the key (0 for "None" and outside the table).
std::uint8_t HotKeyWindowsCode(std::uint8_t ordinal);
// The X keysym of the key (0 for "None" and outside the table).
std::uint32_t HotKeyKeysym(std::uint8_t ordinal);
// The display name and storage section of a hot key: "ControlAlt_S", "Shift_F5", "Pause", "None".
std::string HotKeyDisplayName(std::uint8_t modifiers, std::uint8_t virtKey);

// The window system's side of the hot keys: registration by identifier and the report of a press.
class IHotKeyRegistrar {
public:
    virtual ~IHotKeyRegistrar() = default;
    // Whether hot keys can be registered on this desktop at all.
    virtual bool IsAvailable() const = 0;
    // Registers the combination (THotKeyModifier bits and a key ordinal) under the identifier; true
    // when the window system accepted it. Never throws.
    virtual bool Register(int id, std::uint8_t modifiers, std::uint8_t virtKey) = 0;
    // Releases the identifier's registration; true when it is gone.
    virtual bool Unregister(int id) = 0;
    // Called on the GUI thread with the identifier of a registered hot key that was pressed.
    virtual void SetPressedHandler(std::function<void(int id)> handler) = 0;
};

// Hot keys on the X server named by display (e.g. ":0"; "" for $DISPLAY), over a connection of
// their own whose events are read on the GUI thread. Null when no X server can be reached.
std::unique_ptr<IHotKeyRegistrar> CreateX11HotKeyRegistrar(const std::string& display);
// The registrar for the running application: X11 when the application runs on X (Qt's "xcb"
// platform); otherwise one that registers nothing, available only when the desktop offers the
// global-shortcuts portal.
std::unique_ptr<IHotKeyRegistrar> CreateHotKeyRegistrar();
// Whether the session bus offers org.freedesktop.portal.GlobalShortcuts.
bool GlobalShortcutsPortalOffered();

class THotKeys;

// One hot key of the list.
class THotKeyItem {
public:
    THotKeyItem(THotKeys& owner, int id);
    ~THotKeyItem();
    THotKeyItem(const THotKeyItem&) = delete;
    THotKeyItem& operator=(const THotKeyItem&) = delete;

    // The list's identifier for this item, unique and never reused; the registration's id.
    int Id() const { return m_id; }
    std::uint8_t VirtKey() const { return m_virtKey; }
    std::uint8_t Modifiers() const { return m_modifiers; }
    bool Enabled() const { return m_enabled; }
    bool Registered() const { return m_registered; }
    std::string DisplayName() const { return HotKeyDisplayName(m_modifiers, m_virtKey); }

    // Stores the key; "None" also switches the hot key off and clears the modifiers. A new key
    // takes effect at the next registration.
    void SetVirtKey(std::uint8_t virtKey);
    // Stores the modifiers (ignored without a key); they take effect at the next registration.
    void SetModifiers(std::uint8_t modifiers);
    // Switching on registers the hot key, switching off releases it. A hot key without a key stays
    // off.
    void SetEnabled(bool enabled);

    // What runs when the hot key is pressed.
    void SetOnHotKey(std::function<void()> handler) { m_onHotKey = std::move(handler); }
    const std::function<void()>& OnHotKey() const { return m_onHotKey; }

private:
    void registerKey();
    void unregisterKey();

    THotKeys& m_owner;
    int m_id;
    bool m_enabled = false;
    bool m_registered = false;
    std::uint8_t m_modifiers = 0;
    std::uint8_t m_virtKey = vkNone;
    std::function<void()> m_onHotKey;
};

// The ordered hot keys; the position is the hot key's number.
class THotKeys {
public:
    // registrar may be null: nothing is ever registered then.
    explicit THotKeys(IHotKeyRegistrar* registrar);
    ~THotKeys();
    THotKeys(const THotKeys&) = delete;
    THotKeys& operator=(const THotKeys&) = delete;

    int Count() const { return static_cast<int>(m_items.size()); }
    THotKeyItem& Item(int index) { return *m_items.at(static_cast<std::size_t>(index)); }
    const THotKeyItem& Item(int index) const { return *m_items.at(static_cast<std::size_t>(index)); }
    // Appends a hot key with a fresh identifier.
    THotKeyItem& Add();
    // Releases and removes every hot key.
    void Clear();
    // The item with the identifier, null when none.
    THotKeyItem* FindById(int id);

    IHotKeyRegistrar* Registrar() const { return m_registrar; }

private:
    IHotKeyRegistrar* m_registrar;
    int m_nextId = 1;
    std::vector<std::unique_ptr<THotKeyItem>> m_items;
};

// The main window's hot-key component. Its owner must be a top-level window, and a window holds at
// most one: anything else raises EQelError. It is a child of the owner, so it goes with it, and
// every registration is released when it goes.
class TGlobalHotKeys : public QObject, public IHotKeyComponent {
public:
    // Registers with the application's window system (CreateHotKeyRegistrar()).
    explicit TGlobalHotKeys(QWidget* owner);
    // Registers through the given registrar (null: never registers).
    TGlobalHotKeys(QWidget* owner, std::unique_ptr<IHotKeyRegistrar> registrar);
    ~TGlobalHotKeys() override;

    THotKeys& HotKeys() { return *m_hotKeys; }
    const THotKeys& HotKeys() const { return *m_hotKeys; }
    const std::string& IniFileName() const { return m_iniFileName; }

    // IHotKeyComponent
    void SetIniFileName(const std::string& path) override { m_iniFileName = path; }
    // Raises EQelError "IniFileName has no value!" without a file name; a missing file gives no
    // hot keys; a file that cannot be read counts as missing. Damaged entries (a key ordinal
    // outside the table, odd flag values) give a hot key without a key.
    void LoadHotKeys() override;
    // Raises EQelError "IniFileName has no value!" without a file name, EWriteError when the file
    // cannot be written.
    void SaveHotKeys() override;
    int GetHotKeyCount() const override { return m_hotKeys->Count(); }
    void ClearHotKeys() override { m_hotKeys->Clear(); }
    void AddHotKey(std::uint8_t modifiers, std::uint8_t virtKey, bool enabled) override;
    void SetHotKeyHandler(int index, std::function<void()> handler) override;
    THotKeyInfo GetHotKey(int index) const override;
    void SetHotKey(int index, const THotKeyInfo& hotKey) override;
    bool IsAvailable() const override;

private:
    void init(QWidget* owner);
    void pressed(int id);

    std::unique_ptr<IHotKeyRegistrar> m_registrar;
    std::unique_ptr<THotKeys> m_hotKeys;
    std::string m_iniFileName;
};

} // namespace qel
