/*
 * Global hot keys for a top-level window: a fixed key table links each key ordinal to a storage
 * name, a Windows virtual-key code and an X keysym; THotKeyItem keeps one combination's state,
 * THotKeys owns the items and hands out ids, and TGlobalHotKeys ties them to a window, an ini file
 * and a registrar. Switching an item on makes it call its owner's registrar with its id, key and
 * modifiers. The X11 registrar grabs the combination on the root window, reads key presses from
 * its own connection and reports the matching ids back. TGlobalHotKeys looks each id up again and
 * runs that item's handler, so an item removed in between is ignored.
 */
#include "platform/GlobalHotKeys.h"

#include "base/Errors.h"
#include "shell/IniFile.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cstdlib>
#include <map>
#include <utility>
#include <xcb/xcb.h>

namespace qel {

namespace {

// One row of the key table; the row's index is the ordinal that items store, the ini files hold as
// "Virtkey", and every lookup below takes.
struct TKeyEntry {
    const char* name;
    std::uint8_t windowsCode;
    std::uint32_t keysym;
};

// X keysyms of the keys (from X11/keysymdef.h); letters are looked up by their lower-case keysym,
// which every keyboard map holds.
constexpr std::array<TKeyEntry, kHotKeyTableSize> kKeys = {{
    {"None", 0x00, 0},           {"Cancel", 0x03, 0xff69},   {"Back", 0x08, 0xff08},
    {"Tab", 0x09, 0xff09},       {"Clear", 0x0C, 0xff0b},    {"Return", 0x0D, 0xff0d},
    {"Pause", 0x13, 0xff13},     {"Capital", 0x14, 0xffe5},  {"Escape", 0x1B, 0xff1b},
    {"Space", 0x20, 0x0020},     {"Prior", 0x21, 0xff55},    {"Next", 0x22, 0xff56},
    {"End", 0x23, 0xff57},       {"Home", 0x24, 0xff50},     {"Left", 0x25, 0xff51},
    {"Up", 0x26, 0xff52},        {"Right", 0x27, 0xff53},    {"Down", 0x28, 0xff54},
    {"Select", 0x29, 0xff60},    {"Execute", 0x2B, 0xff62},  {"Snapshot", 0x2C, 0xff61},
    {"Insert", 0x2D, 0xff63},    {"Delete", 0x2E, 0xffff},   {"Help", 0x2F, 0xff6a},
    {"0", 0x30, 0x30},           {"1", 0x31, 0x31},          {"2", 0x32, 0x32},
    {"3", 0x33, 0x33},           {"4", 0x34, 0x34},          {"5", 0x35, 0x35},
    {"6", 0x36, 0x36},           {"7", 0x37, 0x37},          {"8", 0x38, 0x38},
    {"9", 0x39, 0x39},           {"A", 0x41, 0x61},          {"B", 0x42, 0x62},
    {"C", 0x43, 0x63},           {"D", 0x44, 0x64},          {"E", 0x45, 0x65},
    {"F", 0x46, 0x66},           {"G", 0x47, 0x67},          {"H", 0x48, 0x68},
    {"I", 0x49, 0x69},           {"J", 0x4A, 0x6a},          {"K", 0x4B, 0x6b},
    {"L", 0x4C, 0x6c},           {"M", 0x4D, 0x6d},          {"N", 0x4E, 0x6e},
    {"O", 0x4F, 0x6f},           {"P", 0x50, 0x70},          {"Q", 0x51, 0x71},
    {"R", 0x52, 0x72},           {"S", 0x53, 0x73},          {"T", 0x54, 0x74},
    {"U", 0x55, 0x75},           {"V", 0x56, 0x76},          {"W", 0x57, 0x77},
    {"X", 0x58, 0x78},           {"Y", 0x59, 0x79},          {"Z", 0x5A, 0x7a},
    {"Numpad0", 0x60, 0xffb0},   {"Numpad1", 0x61, 0xffb1},  {"Numpad2", 0x62, 0xffb2},
    {"Numpad3", 0x63, 0xffb3},   {"Numpad4", 0x64, 0xffb4},  {"Numpad5", 0x65, 0xffb5},
    {"Numpad6", 0x66, 0xffb6},   {"Numpad7", 0x67, 0xffb7},  {"Numpad8", 0x68, 0xffb8},
    {"Numpad9", 0x69, 0xffb9},   {"Multiply", 0x6A, 0xffaa}, {"Add", 0x6B, 0xffab},
    {"Separator", 0x6C, 0xffac}, {"Subtract", 0x6D, 0xffad}, {"Decimal", 0x6E, 0xffae},
    {"Divide", 0x6F, 0xffaf},    {"F1", 0x70, 0xffbe},       {"F2", 0x71, 0xffbf},
    {"F3", 0x72, 0xffc0},        {"F4", 0x73, 0xffc1},       {"F5", 0x74, 0xffc2},
    {"F6", 0x75, 0xffc3},        {"F7", 0x76, 0xffc4},       {"F8", 0x77, 0xffc5},
    {"F9", 0x78, 0xffc6},        {"F10", 0x79, 0xffc7},      {"F11", 0x7A, 0xffc8},
    {"F12", 0x7B, 0xffc9},       {"F13", 0x7C, 0xffca},      {"F14", 0x7D, 0xffcb},
    {"F15", 0x7E, 0xffcc},       {"F16", 0x7F, 0xffcd},      {"F17", 0x80, 0xffce},
    {"F18", 0x81, 0xffcf},       {"F19", 0x82, 0xffd0},      {"F20", 0x83, 0xffd1},
    {"F21", 0x84, 0xffd2},       {"F22", 0x85, 0xffd3},      {"F23", 0x86, 0xffd4},
    {"F24", 0x87, 0xffd5},       {"Numlock", 0x90, 0xff7f},  {"Scroll", 0x91, 0xff14},
    {"Apps", 0x5D, 0xff67},
}};

// Thrown by LoadHotKeys and SaveHotKeys when no ini file name has been set.
constexpr char kNoFileName[] = "IniFileName has no value!";
// The four modifier bits; SetModifiers drops every other bit.
constexpr std::uint8_t kAllModifiers = modShift | modControl | modAlt | modWin;

// The modifiers in the order of display names and storage keys.
constexpr std::array<std::pair<std::uint8_t, const char*>, 4> kModifierNames = {{
    {modShift, "Shift"},
    {modControl, "Control"},
    {modAlt, "Alt"},
    {modWin, "Win"},
}};

// Ordinals index kKeys, so any value at or past the table size is rejected by the lookups below.
bool inTable(std::uint8_t ordinal) {
    return ordinal < kHotKeyTableSize;
}

} // namespace

// Gives the empty string for an ordinal outside the table.
const char* HotKeyName(std::uint8_t ordinal) {
    return inTable(ordinal) ? kKeys[ordinal].name : "";
}

// Exact, case-sensitive linear search, so "A" finds its row while "a" gives -1.
int HotKeyOrdinal(const std::string& name) {
    for (std::size_t i = 0; i < kKeys.size(); ++i)
        if (name == kKeys[i].name)
            return static_cast<int>(i);
    return -1;
}

// Gives 0 for an ordinal outside the table.
std::uint8_t HotKeyWindowsCode(std::uint8_t ordinal) {
    return inTable(ordinal) ? kKeys[ordinal].windowsCode : 0;
}

// Gives 0 outside the table, as the "None" row does too; keycodeOf takes 0 as no key, so such a
// key is never grabbed.
std::uint32_t HotKeyKeysym(std::uint8_t ordinal) {
    return inTable(ordinal) ? kKeys[ordinal].keysym : 0;
}

// Modifier names are joined in kModifierNames order, then "_" and the key name: Shift|Control with
// F5 gives "ShiftControl_F5", F5 alone gives "F5", and an ordinal outside the table falls back to
// the vkNone row's name.
std::string HotKeyDisplayName(std::uint8_t modifiers, std::uint8_t virtKey) {
    std::string name;
    for (const auto& [bit, text] : kModifierNames)
        if (modifiers & bit)
            name += text;
    if (!name.empty())
        name += '_';
    name += inTable(virtKey) ? kKeys[virtKey].name : kKeys[vkNone].name;
    return name;
}

// ---- THotKeyItem ----

THotKeyItem::THotKeyItem(THotKeys& owner, int id) : m_owner(owner), m_id(id) {}

// Releases the grab so no registration outlives its item.
THotKeyItem::~THotKeyItem() {
    unregisterKey();
}

// Setting no key also switches the item off and clears its modifiers; changing the key of an item
// that is on leaves the grab of the old combination in place until it is switched off and on
// again.
void THotKeyItem::SetVirtKey(std::uint8_t virtKey) {
    if (!inTable(virtKey))
        virtKey = vkNone;
    if (virtKey == m_virtKey)
        return;
    m_virtKey = virtKey;
    if (virtKey == vkNone) {
        SetEnabled(false);
        m_modifiers = 0;
    }
}

// Modifiers are kept only while a key is set, so callers set the key first; like the key, a change
// does not re-register by itself.
void THotKeyItem::SetModifiers(std::uint8_t modifiers) {
    modifiers &= kAllModifiers;
    if (m_virtKey == vkNone || modifiers == m_modifiers)
        return;
    m_modifiers = modifiers;
}

void THotKeyItem::SetEnabled(bool enabled) {
    // A hot key without a key is never registered, so it never counts as switched on either: it
    // is stored disabled.
    if (enabled && m_virtKey == vkNone)
        enabled = false;
    // An unchanged state is a no-op, so switching on an item that is already on does not register
    // it again.
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (enabled)
        registerKey();
    else
        unregisterKey();
}

// Without a registrar the item stays unregistered while still counting as enabled; Registered()
// reports the real state.
void THotKeyItem::registerKey() {
    m_registered = false;
    if (m_virtKey == vkNone)
        return;
    if (IHotKeyRegistrar* registrar = m_owner.Registrar())
        m_registered = registrar->Register(m_id, m_modifiers, m_virtKey);
}

// A failed Unregister leaves the item marked registered; with no registrar the mark is simply
// dropped.
void THotKeyItem::unregisterKey() {
    if (!m_registered)
        return;
    IHotKeyRegistrar* registrar = m_owner.Registrar();
    m_registered = registrar && !registrar->Unregister(m_id);
}

// ---- THotKeys ----

THotKeys::THotKeys(IHotKeyRegistrar* registrar) : m_registrar(registrar) {}

THotKeys::~THotKeys() {
    Clear();
}

// Ids only grow, so an id reported by the registrar never points at a newer item after Clear.
THotKeyItem& THotKeys::Add() {
    m_items.push_back(std::make_unique<THotKeyItem>(*this, m_nextId++));
    return *m_items.back();
}

// Destroying the items unregisters each of them through its destructor.
void THotKeys::Clear() {
    // Taken out first, so that a handler running meanwhile sees an empty list.
    auto items = std::move(m_items);
    m_items.clear();
    items.clear();
}

// Null when the item is gone, which pressed() treats as nothing to do.
THotKeyItem* THotKeys::FindById(int id) {
    for (const auto& item : m_items)
        if (item->Id() == id)
            return item.get();
    return nullptr;
}

// ---- TGlobalHotKeys ----

TGlobalHotKeys::TGlobalHotKeys(QWidget* owner) : TGlobalHotKeys(owner, CreateHotKeyRegistrar()) {}

// The window check comes first; the press handler is set last, because pressed() needs m_hotKeys
// to exist.
TGlobalHotKeys::TGlobalHotKeys(QWidget* owner, std::unique_ptr<IHotKeyRegistrar> registrar)
    : m_registrar(std::move(registrar)) {
    init(owner);
    m_hotKeys = std::make_unique<THotKeys>(m_registrar.get());
    if (m_registrar)
        m_registrar->SetPressedHandler([this](int id) { pressed(id); });
}

// Clearing before the handler is dropped releases every grab while the registrar still exists.
TGlobalHotKeys::~TGlobalHotKeys() {
    // No registration outlives the window.
    m_hotKeys->Clear();
    if (m_registrar)
        m_registrar->SetPressedHandler({});
}

// The child scan runs before setParent, so this object is not yet among the children it checks.
void TGlobalHotKeys::init(QWidget* owner) {
    if (!owner || !owner->isWindow())
        throw EQelError("The global hot keys must be owned by a window.");
    for (QObject* child : owner->children())
        if (dynamic_cast<TGlobalHotKeys*>(child))
            throw EQelError("A window can hold only one global hot-key component.");
    setParent(owner);
}

// Presses for removed, unregistered or handler-less items are dropped.
void TGlobalHotKeys::pressed(int id) {
    THotKeyItem* item = m_hotKeys->FindById(id);
    if (!item || !item->Registered() || !item->OnHotKey())
        return;
    // A copy: the handler may remove the hot keys, this one with them.
    const std::function<void()> handler = item->OnHotKey();
    handler();
}

void TGlobalHotKeys::LoadHotKeys() {
    if (m_iniFileName.empty())
        throw EQelError(kNoFileName);
    // The old items are released before the file is read, so an unreadable file leaves the list
    // empty.
    m_hotKeys->Clear();
    TIniFile ini;
    try {
        ini = TIniFile::Load(m_iniFileName);
    } catch (const EReadError&) {
        return; // an unreadable file counts as a missing one: the defaults come back
    }
    // Each section becomes one item, in the order the ini file gives its sections.
    for (const std::string& section : ini.GetSections()) {
        THotKeyItem& item = m_hotKeys->Add();
        const std::int32_t key = ini.ReadInteger(section, "Virtkey", 0);
        // An out-of-range value, e.g. 300 or -1, becomes vkNone, which also keeps the item off and
        // its modifiers at zero.
        item.SetVirtKey(key >= 0 && key < kHotKeyTableSize ? static_cast<std::uint8_t>(key) : vkNone);
        std::uint8_t modifiers = 0;
        for (const auto& [bit, name] : kModifierNames)
            if (ini.ReadInteger(section, name, 0) != 0)
                modifiers |= bit;
        item.SetModifiers(modifiers);
        // Enabling comes last so the registration uses the final key and modifiers.
        if (ini.ReadInteger(section, "Enabled", 0) != 0)
            item.SetEnabled(true);
    }
}

// Every section of the loaded file is erased before writing, so the file ends with exactly one
// section per distinct combination.
void TGlobalHotKeys::SaveHotKeys() {
    if (m_iniFileName.empty())
        throw EQelError(kNoFileName);
    TIniFile ini;
    try {
        ini = TIniFile::Load(m_iniFileName);
    } catch (const EReadError&) {
        ini = TIniFile(); // replaced whole below
    }
    for (const std::string& section : ini.GetSections())
        ini.EraseSection(section);
    for (int i = 0; i < m_hotKeys->Count(); ++i) {
        const THotKeyItem& item = m_hotKeys->Item(i);
        // The display name is the section, so two items with the same combination share one
        // section and the later item's values win.
        const std::string section = item.DisplayName();
        ini.WriteInteger(section, "Virtkey", item.VirtKey());
        for (const auto& [bit, name] : kModifierNames)
            ini.WriteInteger(section, name, (item.Modifiers() & bit) ? 1 : 0);
        ini.WriteInteger(section, "Enabled", item.Enabled() ? 1 : 0);
    }
    ini.Save(m_iniFileName);
}

// Key, modifiers, then enabled: modifiers are ignored while no key is set, and registration needs
// both in place.
void TGlobalHotKeys::AddHotKey(std::uint8_t modifiers, std::uint8_t virtKey, bool enabled) {
    THotKeyItem& item = m_hotKeys->Add();
    item.SetVirtKey(virtKey);
    item.SetModifiers(modifiers);
    item.SetEnabled(enabled);
}

// An out-of-range index is silently ignored.
void TGlobalHotKeys::SetHotKeyHandler(int index, std::function<void()> handler) {
    if (index >= 0 && index < m_hotKeys->Count())
        m_hotKeys->Item(index).SetOnHotKey(std::move(handler));
}

// Gives a default THotKeyInfo for an out-of-range index.
THotKeyInfo TGlobalHotKeys::GetHotKey(int index) const {
    if (index < 0 || index >= m_hotKeys->Count())
        return {};
    const THotKeyItem& item = m_hotKeys->Item(index);
    return {item.Modifiers(), item.VirtKey(), item.Enabled(), item.Registered()};
}

void TGlobalHotKeys::SetHotKey(int index, const THotKeyInfo& hotKey) {
    if (index < 0 || index >= m_hotKeys->Count())
        return;
    THotKeyItem& item = m_hotKeys->Item(index);
    item.SetVirtKey(hotKey.VirtKey);
    item.SetModifiers(hotKey.Modifiers);
    item.SetEnabled(hotKey.Enabled);
    // Off and on again (or on and off), so that an enabled hot key is registered anew with its new
    // combination and a disabled one ends released.
    item.SetEnabled(!item.Enabled());
    item.SetEnabled(!item.Enabled());
}

bool TGlobalHotKeys::IsAvailable() const {
    return m_registrar && m_registrar->IsAvailable();
}

// ---- Registration with the window system ----

namespace {

// The same keysym as the table's "Numlock" row.
constexpr std::uint32_t kNumLockKeysym = 0xff7f;

// Hot keys as passive grabs on the X server's root window, over a connection of their own: the
// grabs and the key presses they deliver travel on the same connection, read on the GUI thread
// whenever its socket has data.
class TX11HotKeyRegistrar final : public IHotKeyRegistrar {
public:
    // Uses the first screen's root window; the keycode range and the Num Lock bit are read once
    // here, so they reflect the keyboard map at construction.
    explicit TX11HotKeyRegistrar(xcb_connection_t* connection) : m_connection(connection) {
        const xcb_setup_t* setup = xcb_get_setup(connection);
        m_root = xcb_setup_roots_iterator(setup).data->root;
        m_minKeycode = setup->min_keycode;
        m_maxKeycode = setup->max_keycode;
        m_numLockMask = findNumLockMask();
        m_notifier =
            std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection), QSocketNotifier::Read);
        // The notifier is the connection's context, so the slot goes away with it.
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                         [this] { readEvents(); });
    }

    // The notifier goes first so no read runs during teardown; remaining grabs are released and
    // flushed before the owned connection is closed.
    ~TX11HotKeyRegistrar() override {
        m_notifier.reset();
        for (const auto& [id, grab] : m_grabs)
            ungrab(grab);
        xcb_flush(m_connection);
        xcb_disconnect(m_connection);
    }

    bool IsAvailable() const override { return !xcb_connection_has_error(m_connection); }

    // Refused for an id already grabbed, a key with no keycode, or a combination this registrar
    // already holds.
    bool Register(int id, std::uint8_t modifiers, std::uint8_t virtKey) override {
        if (!IsAvailable() || m_grabs.count(id))
            return false;
        const TGrab grab{keycodeOf(HotKeyKeysym(virtKey)), xMask(modifiers)};
        if (grab.keycode == 0)
            return false;
        // The same combination twice is refused, as the system does for another program's.
        for (const auto& [otherId, other] : m_grabs)
            if (other.keycode == grab.keycode && other.mask == grab.mask)
                return false;
        // Four grabs per combination, one per lock state: Control+F5 with a Num Lock bit of Mod2
        // grabs Control, Control|Lock, Control|Mod2 and Control|Lock|Mod2, so the hot key fires
        // whatever the lock keys show.
        std::vector<xcb_void_cookie_t> cookies;
        for (std::uint16_t locks : lockCombinations())
            cookies.push_back(xcb_grab_key_checked(m_connection, 1, m_root,
                                                   static_cast<std::uint16_t>(grab.mask | locks),
                                                   grab.keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        bool accepted = true;
        // The requests are sent together and their errors checked afterwards; any error refuses
        // the whole combination.
        for (const xcb_void_cookie_t cookie : cookies) {
            if (xcb_generic_error_t* error = xcb_request_check(m_connection, cookie)) {
                // BadAccess: another client holds the combination; any other error refuses too.
                accepted = false;
                std::free(error);
            }
        }
        // The ungrab sends all four lock variants, whichever of them succeeded.
        if (!accepted)
            ungrab(grab); // the lock combinations that did succeed
        else
            m_grabs.emplace(id, grab);
        xcb_flush(m_connection);
        // Reading the replies may have queued events that the socket notifier will not report.
        scheduleRead();
        return accepted;
    }

    // False for an unknown id, which leaves the item still marked registered.
    bool Unregister(int id) override {
        const auto found = m_grabs.find(id);
        if (found == m_grabs.end())
            return false;
        ungrab(found->second);
        m_grabs.erase(found);
        xcb_flush(m_connection);
        scheduleRead();
        return true;
    }

    void SetPressedHandler(std::function<void(int id)> handler) override { m_handler = std::move(handler); }

private:
    struct TGrab {
        xcb_keycode_t keycode;
        std::uint16_t mask;
    };

    // Alt maps to Mod1 and Win to Mod4; readEvents compares presses against this same set of bits.
    static std::uint16_t xMask(std::uint8_t modifiers) {
        std::uint16_t mask = 0;
        if (modifiers & modShift)
            mask |= XCB_MOD_MASK_SHIFT;
        if (modifiers & modControl)
            mask |= XCB_MOD_MASK_CONTROL;
        if (modifiers & modAlt)
            mask |= XCB_MOD_MASK_1;
        if (modifiers & modWin)
            mask |= XCB_MOD_MASK_4;
        return mask;
    }

    // When no Num Lock bit was found the mask is 0, so the list holds each of the two Caps Lock
    // states twice.
    std::array<std::uint16_t, 4> lockCombinations() const {
        const auto caps = static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK);
        return {0, caps, m_numLockMask, static_cast<std::uint16_t>(caps | m_numLockMask)};
    }

    void ungrab(const TGrab& grab) {
        for (std::uint16_t locks : lockCombinations())
            xcb_ungrab_key(m_connection, grab.keycode, m_root, static_cast<std::uint16_t>(grab.mask | locks));
    }

    // The first key code whose keyboard map holds the keysym; 0 when none does.
    xcb_keycode_t keycodeOf(std::uint32_t keysym) const {
        if (keysym == 0)
            return 0;
        // The number of keycodes from min to max inclusive; the X protocol keeps keycodes in
        // 8..255, so it fits in one byte.
        const auto count = static_cast<std::uint8_t>(m_maxKeycode - m_minKeycode + 1);
        xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
            m_connection, xcb_get_keyboard_mapping(m_connection, m_minKeycode, count), nullptr);
        if (!reply)
            return 0;
        const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(reply);
        const int total = xcb_get_keyboard_mapping_keysyms_length(reply);
        const int perKeycode = reply->keysyms_per_keycode;
        xcb_keycode_t found = 0;
        // The map lists keysyms_per_keycode entries per keycode in a row, so entry i belongs to
        // keycode min + i / perKeycode: with min 8 and 7 per keycode, a match at i = 30 gives
        // keycode 12.
        for (int i = 0; perKeycode > 0 && i < total && found == 0; ++i)
            if (keysyms[i] == keysym)
                found = static_cast<xcb_keycode_t>(m_minKeycode + i / perKeycode);
        std::free(reply);
        return found;
    }

    // The modifier bit the Num Lock key sets (usually Mod2); 0 when no modifier holds it.
    std::uint16_t findNumLockMask() const {
        const xcb_keycode_t numLock = keycodeOf(kNumLockKeysym);
        if (numLock == 0)
            return 0;
        xcb_get_modifier_mapping_reply_t* reply =
            xcb_get_modifier_mapping_reply(m_connection, xcb_get_modifier_mapping(m_connection), nullptr);
        if (!reply)
            return 0;
        const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(reply);
        const int perModifier = reply->keycodes_per_modifier;
        std::uint16_t mask = 0;
        // The modifier map has eight rows (Shift, Lock, Control, Mod1 to Mod5); the row that holds
        // the Num Lock keycode gives the bit, e.g. row 4 gives 16.
        for (int modifier = 0; modifier < 8 && mask == 0; ++modifier)
            for (int k = 0; k < perModifier; ++k)
                if (keycodes[modifier * perModifier + k] == numLock)
                    mask = static_cast<std::uint16_t>(1U << modifier);
        std::free(reply);
        return mask;
    }

    // Events may already wait in the connection's queue after a reply was read, where the socket
    // notifier does not see them.
    void scheduleRead() {
        // The notifier is the timer's context, so a read queued before the registrar ends is
        // dropped with it.
        QTimer::singleShot(0, m_notifier.get(), [this] { readEvents(); });
    }

    // Matching presses are collected first; the lock bits are masked off so Caps Lock and Num Lock
    // do not stop a match, and the 0x7f mask clears the protocol's flag for sent events.
    void readEvents() {
        std::vector<int> pressed;
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            if ((event->response_type & 0x7f) == XCB_KEY_PRESS) {
                const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event);
                const auto relevant = static_cast<std::uint16_t>(XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL |
                                                                 XCB_MOD_MASK_1 | XCB_MOD_MASK_4);
                const auto mask = static_cast<std::uint16_t>(press->state & relevant);
                for (const auto& [id, grab] : m_grabs)
                    if (grab.keycode == press->detail && grab.mask == mask)
                        pressed.push_back(id);
            }
            std::free(event);
        }
        if (xcb_connection_has_error(m_connection))
            m_notifier->setEnabled(false); // the server went away: no more hot keys
        // The handlers run last: one of them may end this registrar.
        const QPointer<QSocketNotifier> alive(m_notifier.get());
        for (int id : pressed) {
            if (!alive || !m_handler)
                return;
            const auto handler = m_handler;
            handler(id);
        }
    }

    // Owned: the destructor disconnects it.
    xcb_connection_t* m_connection;
    xcb_window_t m_root = 0;
    xcb_keycode_t m_minKeycode = 0;
    xcb_keycode_t m_maxKeycode = 0;
    std::uint16_t m_numLockMask = 0;
    // Grabs keyed by hot-key item id, one entry per registered item.
    std::map<int, TGrab> m_grabs;
    std::function<void(int)> m_handler;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

// A desktop without X11 key grabs: nothing is registered.
class TNoHotKeyRegistrar final : public IHotKeyRegistrar {
public:
    bool IsAvailable() const override { return false; }
    bool Register(int, std::uint8_t, std::uint8_t) override { return false; }
    // True so items leave their registered state, though they never enter it here.
    bool Unregister(int) override { return true; }
    void SetPressedHandler(std::function<void(int)>) override {}
};

} // namespace

std::unique_ptr<IHotKeyRegistrar> CreateX11HotKeyRegistrar(const std::string& display) {
    // An empty name passes null, which makes xcb use the DISPLAY environment variable.
    xcb_connection_t* connection = xcb_connect(display.empty() ? nullptr : display.c_str(), nullptr);
    if (!connection)
        return nullptr;
    // A connection that failed to open is closed here and reported as null.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    return std::make_unique<TX11HotKeyRegistrar>(connection);
}

std::unique_ptr<IHotKeyRegistrar> CreateHotKeyRegistrar() {
    // Only on Qt's xcb platform; anywhere else, or when the connection fails, the registrar that
    // refuses everything is used.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        if (auto registrar = CreateX11HotKeyRegistrar({}))
            return registrar;
    // On Wayland the global-shortcuts portal would be the way; it is not bound here, so hot keys
    // are reported as unavailable there.
    return std::make_unique<TNoHotKeyRegistrar>();
}

// Asks the session bus whether the desktop portal exposes the GlobalShortcuts interface.
bool GlobalShortcutsPortalOffered() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    const QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
    // Blocks for at most 2000 ms; no bus, an error reply or an empty reply all give false.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    // The quotes around the interface name in the introspection text make a longer name that
    // merely contains it not match.
    return reply.arguments().constFirst().toString().contains(
        QStringLiteral("\"org.freedesktop.portal.GlobalShortcuts\""));
}

} // namespace qel
