// The global hot keys: the key table and display names, the component's storage file and setters
// over a recording registrar, and real key grabs on a private X server pressed with xdotool.

#include "platform/GlobalHotKeys.h"

#include "base/Errors.h"
#include "shell/IniFile.h"
#include "support/XvfbServer.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <xcb/xcb.h>

namespace qel {
namespace {

// Every file these tests write, the hot key storage file and the Xvfb log, lives in the folder
// named by the QEL_APP_DIR environment variable, so the tests expect it to be set.
std::filesystem::path privateFolder() {
    return std::filesystem::path(std::getenv("QEL_APP_DIR"));
}

// Reads in binary mode so the CRLF line ends that SaveHotKeys writes reach the comparison
// unchanged.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces the whole file in binary mode, so each damaged-file case gets exactly the bytes given,
// including its bare LF line ends.
void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// ---- Key table ----

TEST(HotKeyTable, NamesAndCodesFollowTheTable) {
    // Each case ties a table ordinal to its name and Windows virtual-key code. The rows pick the
    // first and last entry of each run (digits 24 to 33, letters 34 to 59, number pad 60 to 69, F1
    // to F24 at 76 to 99). Ordinals 103 and 255 lie past the table and must give no name and code
    // 0.
    struct Case {
        std::uint8_t ordinal;
        const char* name;
        std::uint8_t windowsCode;
    };
    const Case cases[] = {
        {0, "None", 0x00},     {1, "Cancel", 0x03},   {7, "Capital", 0x14},   {9, "Space", 0x20},
        {17, "Down", 0x28},    {18, "Select", 0x29},  {19, "Execute", 0x2B},  {23, "Help", 0x2F},
        {24, "0", 0x30},       {33, "9", 0x39},       {34, "A", 0x41},        {59, "Z", 0x5A},
        {60, "Numpad0", 0x60}, {69, "Numpad9", 0x69}, {70, "Multiply", 0x6A}, {75, "Divide", 0x6F},
        {76, "F1", 0x70},      {99, "F24", 0x87},     {100, "Numlock", 0x90}, {101, "Scroll", 0x91},
        {102, "Apps", 0x5D},   {103, "", 0x00},       {255, "", 0x00},
    };
    // Both forward lookups are checked for every ordinal, but the reverse lookup from name back to
    // ordinal runs only for cases that have a name, since the ordinals past the table have none to
    // look up.
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.ordinal));
        EXPECT_STREQ(HotKeyName(c.ordinal), c.name);
        EXPECT_EQ(HotKeyWindowsCode(c.ordinal), c.windowsCode);
        if (*c.name) {
            EXPECT_EQ(HotKeyOrdinal(c.name), c.ordinal);
        }
    }
    // A name not in the table gives -1, so the lower-case letter fails where the upper-case A
    // above resolves to 34.
    EXPECT_EQ(HotKeyOrdinal("a"), -1) << "names are matched with their exact case";
    std::set<std::string> names;
    // Every ordinal below kHotKeyTableSize goes into a set, and any repeated name would merge two
    // entries and leave the set smaller than the table.
    for (int i = 0; i < kHotKeyTableSize; ++i)
        names.insert(HotKeyName(static_cast<std::uint8_t>(i)));
    EXPECT_EQ(names.size(), static_cast<std::size_t>(kHotKeyTableSize)) << "every name is unique";
    // virtKeyOfLetter yields the table ordinal, not the Windows code. 'S' is 34 for A plus 18, so
    // 52, whereas its Windows code would be 0x41 plus 18, so 0x53.
    EXPECT_EQ(virtKeyOfLetter('S'), HotKeyOrdinal("S"));
}

TEST(HotKeyTable, DisplayNames) {
    // F turns a key name into its ordinal, narrowed to the uint8_t that HotKeyDisplayName takes.
    // The names used here all exist, so the -1 of a failed lookup never reaches the cast.
    const auto F = [](const char* name) { return static_cast<std::uint8_t>(HotKeyOrdinal(name)); };
    // The display name joins the names of the set modifiers, then an underscore and the key name.
    // With Control, Alt and key S that is ControlAlt_S, the same text the storage file uses as a
    // section name.
    EXPECT_EQ(HotKeyDisplayName(modControl | modAlt, F("S")), "ControlAlt_S");
    EXPECT_EQ(HotKeyDisplayName(modShift, F("F5")), "Shift_F5");
    // With no modifiers the underscore is left out as well, leaving the bare key name.
    EXPECT_EQ(HotKeyDisplayName(0, F("Pause")), "Pause");
    EXPECT_EQ(HotKeyDisplayName(0, vkNone), "None");
    // All four modifiers come out as Shift, Control, Alt, Win, whatever order the flags are
    // combined in.
    EXPECT_EQ(HotKeyDisplayName(modWin | modAlt | modControl | modShift, F("Apps")),
              "ShiftControlAltWin_Apps");
}

// ---- The component over a recording registrar ----

// Records registrations; refuses the combinations listed in taken.
class TRecordingRegistrar final : public IHotKeyRegistrar {
public:
    // The test and the registrar that the component owns share this state through a shared_ptr, so
    // the test can still read it after the window has destroyed the component. registered maps
    // each live id to its modifiers and key, and taken lists combinations to refuse. pressed is
    // the handler the component installs, which the test calls to fake a key press, and
    // registerCalls counts every attempt, refused ones included.
    struct State {
        std::map<int, std::pair<std::uint8_t, std::uint8_t>> registered; // id → modifiers, key
        std::set<std::pair<std::uint8_t, std::uint8_t>> taken;
        std::function<void(int)> pressed;
        int registerCalls = 0;
    };
    explicit TRecordingRegistrar(std::shared_ptr<State> state) : m_state(std::move(state)) {}
    bool IsAvailable() const override { return true; }
    // Each attempt is counted first. A combination in taken returns false and leaves registered
    // untouched, which the component shows as a hot key that is enabled but not registered.
    bool Register(int id, std::uint8_t modifiers, std::uint8_t virtKey) override {
        ++m_state->registerCalls;
        if (m_state->taken.count({modifiers, virtKey}))
            return false;
        m_state->registered[id] = {modifiers, virtKey};
        return true;
    }
    // Succeeds only for an id that is currently registered, so releasing an unknown id, or
    // releasing the same id twice, returns false.
    bool Unregister(int id) override { return m_state->registered.erase(id) == 1; }
    void SetPressedHandler(std::function<void(int)> handler) override {
        m_state->pressed = std::move(handler);
    }

private:
    std::shared_ptr<State> m_state;
};

class GlobalHotKeysTest : public ::testing::Test {
protected:
    // Each test gets a new QApplication and a top-level window. The component is parented to the
    // window and deleted with it, which is why hotKeys is a plain pointer. The storage file is
    // removed so that a file left by an earlier test cannot be loaded.
    void SetUp() override {
        app = std::make_unique<QApplication>(argc, argv);
        window = std::make_unique<QWidget>();
        state = std::make_shared<TRecordingRegistrar::State>();
        hotKeys = new TGlobalHotKeys(window.get(), std::make_unique<TRecordingRegistrar>(state));
        file = privateFolder() / "qeltasks_hotkey_pro.dsk";
        std::filesystem::remove(file);
        hotKeys->SetIniFileName(file.string());
    }
    // The window is destroyed before the application, taking the component and its registrations
    // with it while Qt is still up.
    void TearDown() override {
        window.reset();
        app.reset();
    }

    // The three defaults as the settings manager puts them in.
    void addDefaults() {
        // Adds Ctrl+Alt+S, Ctrl+Alt+H and Ctrl+Alt+A in that order, so they sit at indexes 0, 1
        // and 2 with ordinals 52, 41 and 34.
        for (char letter : {'S', 'H', 'A'})
            hotKeys->AddHotKey(modControl | modAlt, virtKeyOfLetter(letter), true);
    }

    // QApplication keeps references to argc and argv for its whole lifetime, so they are members
    // that outlive it rather than locals of SetUp.
    int argc = 1;
    char name[16] = "qeltasks-test";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QApplication> app;
    std::unique_ptr<QWidget> window;
    std::shared_ptr<TRecordingRegistrar::State> state;
    TGlobalHotKeys* hotKeys = nullptr; // owned by the window
    std::filesystem::path file;
};

TEST_F(GlobalHotKeysTest, TheDefaultsAreRegisteredAndStoredSectionBySection) {
    addDefaults();
    ASSERT_EQ(hotKeys->GetHotKeyCount(), 3);
    EXPECT_EQ(state->registered.size(), 3u);
    // THotKeyInfo reads as modifiers, key, enabled and registered, and the last field reports the
    // registrar's answer.
    EXPECT_EQ(hotKeys->GetHotKey(0), (THotKeyInfo{modControl | modAlt, virtKeyOfLetter('S'), true, true}));
    hotKeys->SaveHotKeys();
    // Each section is named by the display name, in list order. It stores Virtkey as the table
    // ordinal (S 52, H 41, A 34) and each modifier and the enabled flag as 0 or 1, with CRLF line
    // ends and an empty line between sections.
    const std::string section = "Shift=0\r\nControl=1\r\nAlt=1\r\nWin=0\r\nEnabled=1\r\n";
    EXPECT_EQ(readFile(file), "[ControlAlt_S]\r\nVirtkey=52\r\n" + section +
                                  "\r\n[ControlAlt_H]\r\nVirtkey=41\r\n" + section +
                                  "\r\n[ControlAlt_A]\r\nVirtkey=34\r\n" + section);

    // Loaded back into a fresh window's component: the same hot keys, registered again.
    hotKeys->ClearHotKeys();
    EXPECT_TRUE(state->registered.empty()) << "clearing releases every registration";
    // LoadHotKeys rebuilds the list from the file just written and registers each enabled entry
    // again through the same registrar.
    hotKeys->LoadHotKeys();
    ASSERT_EQ(hotKeys->GetHotKeyCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(hotKeys->GetHotKey(i).Registered) << i;
    EXPECT_EQ(hotKeys->GetHotKey(2).VirtKey, virtKeyOfLetter('A'));
}

TEST_F(GlobalHotKeysTest, APressRunsTheHandlerOfItsHotKeyOnly) {
    addDefaults();
    // Handlers are set by list index, and index 7 lies outside the three defaults.
    std::vector<int> runs;
    for (int i = 0; i < 3; ++i)
        hotKeys->SetHotKeyHandler(i, [&runs, i] { runs.push_back(i); });
    hotKeys->SetHotKeyHandler(7, [&runs] { runs.push_back(7); }); // outside the list: nothing
    // The registrar's ids are map keys, and the test relies on ids growing in the order hot keys
    // were added, so the highest id belongs to index 2. The press with id 9999, which no hot key
    // holds, must run nothing.
    const int idOfCreate = state->registered.rbegin()->first;
    state->pressed(idOfCreate);
    state->pressed(9999);
    EXPECT_EQ(runs, std::vector<int>{2});
    // A handler that removes every hot key (as closing the window does) is safe.
    hotKeys->SetHotKeyHandler(0, [this] { hotKeys->ClearHotKeys(); });
    // The lowest id belongs to index 0, the hot key whose handler clears the list.
    state->pressed(state->registered.begin()->first);
    EXPECT_EQ(hotKeys->GetHotKeyCount(), 0);
}

TEST_F(GlobalHotKeysTest, SettersFollowTheItemRules) {
    addDefaults();
    // A combination another program holds: enabled but not registered, without a message.
    state->taken.insert({modControl | modShift, virtKeyOfLetter('S')});
    // The Registered field passed in is ignored. The stored value reflects what the registrar
    // answered, so it comes back false.
    hotKeys->SetHotKey(0, {modControl | modShift, virtKeyOfLetter('S'), true, true});
    EXPECT_EQ(hotKeys->GetHotKey(0), (THotKeyInfo{modControl | modShift, virtKeyOfLetter('S'), true, false}));
    // A changed combination is registered anew.
    hotKeys->SetHotKey(0, {modWin, static_cast<std::uint8_t>(HotKeyOrdinal("F5")), true, false});
    EXPECT_TRUE(hotKeys->GetHotKey(0).Registered);
    EXPECT_EQ(state->registered.at(state->registered.begin()->first),
              (std::pair<std::uint8_t, std::uint8_t>{modWin, HotKeyOrdinal("F5")}));
    // Disabled: released.
    hotKeys->SetHotKey(1, {modControl | modAlt, virtKeyOfLetter('H'), false, false});
    EXPECT_EQ(hotKeys->GetHotKey(1), (THotKeyInfo{modControl | modAlt, virtKeyOfLetter('H'), false, false}));
    EXPECT_EQ(state->registered.size(), 2u);
    // No key: no modifiers, switched off, stored in a section named None.
    hotKeys->SetHotKey(2, {modControl | modAlt, vkNone, true, false});
    EXPECT_EQ(hotKeys->GetHotKey(2), THotKeyInfo{});
    // The item enforces the same rule on its own: with no key, a modifier set through it is
    // discarded.
    THotKeyItem& item = hotKeys->HotKeys().Item(2);
    item.SetModifiers(modShift);
    EXPECT_EQ(item.Modifiers(), 0) << "modifiers without a key are not kept";
    hotKeys->SaveHotKeys();
    const TIniFile ini = TIniFile::Load(file.string());
    // The saved sections follow list order and are named from the current combinations. The
    // disabled Ctrl+Alt+H entry is still stored.
    EXPECT_EQ(ini.GetSections(), (std::vector<std::string>{"Win_F5", "ControlAlt_H", "None"}));
    EXPECT_EQ(ini.ReadString("None", "Enabled", "?"), "0");
    // Outside the list: a default hot key, and nothing changes.
    EXPECT_EQ(hotKeys->GetHotKey(3), THotKeyInfo{});
    hotKeys->SetHotKey(-1, {modShift, 3, true, false});
    EXPECT_EQ(hotKeys->GetHotKeyCount(), 3);
}

TEST_F(GlobalHotKeysTest, DamagedStorageFilesNeverFail) {
    // Each case is a storage file and the list it must load to. An ordinal of 103 or -5 lies
    // outside the table and clears the whole entry, and non-numeric text reads as no key. Absent
    // entries read as 0, giving a disabled hot key. Any non-zero number counts as set, so Alt=7
    // and Win=-1 both add their modifier, and Enabled=2 enables and registers.
    struct Case {
        const char* what;
        const char* text;
        std::vector<THotKeyInfo> expected;
    };
    const std::uint8_t s = virtKeyOfLetter('S');
    const Case cases[] = {
        {"key ordinal outside the table",
         "[A]\nVirtkey=103\nControl=1\nEnabled=1\n[B]\nVirtkey=-5\nShift=1\nEnabled=1\n",
         {THotKeyInfo{}, THotKeyInfo{}}},
        {"texts where numbers belong", "[A]\nVirtkey=S\nControl=yes\nEnabled=x\n", {THotKeyInfo{}}},
        {"missing keys read as 0", "[A]\nVirtkey=52\n", {THotKeyInfo{0, s, false, false}}},
        {"any non-zero number is true",
         "[A]\nVirtkey=52\nAlt=7\nWin=-1\nEnabled=2\n",
         {THotKeyInfo{modAlt | modWin, s, true, true}}},
        {"modifiers without a key are dropped", "[A]\nShift=1\nControl=1\nEnabled=1\n", {THotKeyInfo{}}},
        {"garbage lines", "\x01\x02garbage\n[A\n=\n[]\nVirtkey=99999999999999\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(file, c.text);
        ASSERT_NO_THROW(hotKeys->LoadHotKeys());
        std::vector<THotKeyInfo> loaded;
        for (int i = 0; i < hotKeys->GetHotKeyCount(); ++i)
            loaded.push_back(hotKeys->GetHotKey(i));
        // The garbage case only bounds the result, since what the reader salvages from broken
        // lines is not pinned down.
        if (std::string(c.what) == "garbage lines") {
            EXPECT_LE(loaded.size(), 1u); // whatever survives is a hot key without a key
        } else {
            EXPECT_EQ(loaded, c.expected);
        }
        // Whatever was loaded, no key may lie past the end of the table.
        for (const THotKeyInfo& info : loaded)
            EXPECT_LT(info.VirtKey, kHotKeyTableSize);
    }
    // A missing file gives no hot keys; no file name is an error with the component's message.
    std::filesystem::remove(file);
    hotKeys->LoadHotKeys();
    EXPECT_EQ(hotKeys->GetHotKeyCount(), 0);
    // Once the name is empty, both the load and the save throw EQelError, and only the load's
    // message is checked.
    hotKeys->SetIniFileName("");
    try {
        hotKeys->LoadHotKeys();
        FAIL() << "no error";
    } catch (const EQelError& error) {
        EXPECT_STREQ(error.what(), "IniFileName has no value!");
    }
    EXPECT_THROW(hotKeys->SaveHotKeys(), EQelError);
}

TEST_F(GlobalHotKeysTest, SavingReplacesEverySectionAndKeepsFourHotKeys) {
    // The file starts with two unrelated sections, and after saving only the four current hot keys
    // remain, in list order.
    writeFile(file, "[Old]\r\nVirtkey=3\r\n[Other]\r\nx=1\r\n");
    addDefaults();
    hotKeys->AddHotKey(modShift, static_cast<std::uint8_t>(HotKeyOrdinal("F5")), true);
    hotKeys->SaveHotKeys();
    EXPECT_EQ(TIniFile::Load(file.string()).GetSections(),
              (std::vector<std::string>{"ControlAlt_S", "ControlAlt_H", "ControlAlt_A", "Shift_F5"}));
    // Loading over a populated list replaces it, so four registrations remain, not the earlier
    // four plus four more.
    hotKeys->LoadHotKeys();
    EXPECT_EQ(hotKeys->GetHotKeyCount(), 4);
    EXPECT_EQ(state->registered.size(), 4u);
}

TEST_F(GlobalHotKeysTest, OnlyAWindowOwnsOneComponentAndItsGrabsGoWithIt) {
    // Each construction is a temporary that throws before it exists: with no owner, with a child
    // widget as owner, and with the fixture's window, which already holds a component.
    EXPECT_THROW(TGlobalHotKeys(nullptr, nullptr), EQelError);
    auto* child = new QWidget(window.get());
    EXPECT_THROW(TGlobalHotKeys(child, nullptr), EQelError) << "the owner must be a window";
    EXPECT_THROW(TGlobalHotKeys(window.get(), nullptr), EQelError) << "a window holds one at most";
    QWidget other;
    // A component on a second window with no registrar accepts hot keys but never registers them
    // and reports itself unavailable. It is deleted with other at the end of the test.
    TGlobalHotKeys* without = new TGlobalHotKeys(&other, nullptr);
    without->AddHotKey(modControl, virtKeyOfLetter('Q'), true);
    EXPECT_FALSE(without->GetHotKey(0).Registered) << "without a registrar nothing registers";
    EXPECT_FALSE(without->IsAvailable());

    addDefaults();
    EXPECT_EQ(state->registered.size(), 3u);
    // Destroying the window deletes its component, which releases every registration it held.
    window.reset();
    EXPECT_TRUE(state->registered.empty()) << "no grab outlives the window";
}

// ---- Real grabs on a private X server ----

class X11HotKeysTest : public ::testing::Test {
protected:
    // Runs once for the suite. With no Xvfb program it records a reason, so that every test skips
    // rather than fails. Otherwise it starts one private server for all tests, logging to the
    // private folder, and keeps Start's result: empty on success, a failure text otherwise.
    static void SetUpTestSuite() {
        const std::string program = test::XvfbServer::FindProgram();
        if (program.empty()) {
            s_skipReason =
                "Xvfb is not installed (Debian package xvfb, which scripts/install-deps.sh installs)";
            return;
        }
        s_server = std::make_unique<test::XvfbServer>();
        s_startFailure = s_server->Start(program, (privateFolder() / "xvfb-hotkeys.log").string());
    }
    // The server stops after the last test of the suite.
    static void TearDownTestSuite() { s_server.reset(); }

    // A missing Xvfb skips each test and a failed start fails each one. The registrar is connected
    // to the private server's display, so grabs never reach the desktop the tests run on.
    void SetUp() override {
        if (!s_skipReason.empty())
            GTEST_SKIP() << s_skipReason;
        ASSERT_EQ(s_startFailure, "");
        app = std::make_unique<QApplication>(argc, argv);
        window = std::make_unique<QWidget>();
        auto registrar = CreateX11HotKeyRegistrar(s_server->Display());
        ASSERT_TRUE(registrar);
        hotKeys = new TGlobalHotKeys(window.get(), std::move(registrar));
    }
    void TearDown() override {
        window.reset();
        app.reset();
    }

    // Presses the keys with xdotool on the private server; "" on success.
    static std::string press(const QString& keys) {
        // DISPLAY is set only in the child's environment, so xdotool sends its keys to the private
        // server. A run longer than 10 seconds or a non-zero exit gives a message made of
        // xdotool's standard error and Qt's error string.
        QProcess xdotool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), QString::fromStdString(s_server->Display()));
        xdotool.setProcessEnvironment(environment);
        xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), keys});
        if (!xdotool.waitForFinished(10'000) || xdotool.exitCode() != 0)
            return "xdotool failed: " + xdotool.readAllStandardError().toStdString() +
                   xdotool.errorString().toStdString();
        return {};
    }

    // Pumps Qt's event loop in 50 ms slices until the condition holds or 5 seconds pass, then
    // tests it once more so that a condition met in the last slice still counts.
    static bool waitFor(const std::function<bool()>& condition) {
        const QDeadlineTimer deadline(5000);
        while (!condition() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return condition();
    }

    static std::unique_ptr<test::XvfbServer> s_server;
    static std::string s_skipReason;
    static std::string s_startFailure;

    int argc = 1;
    char name[16] = "qeltasks-test";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QApplication> app;
    std::unique_ptr<QWidget> window;
    TGlobalHotKeys* hotKeys = nullptr;
};

// The suite's static state is defined once here, and it outlives each test's application and
// window.
std::unique_ptr<test::XvfbServer> X11HotKeysTest::s_server;
std::string X11HotKeysTest::s_skipReason;
std::string X11HotKeysTest::s_startFailure;

TEST_F(X11HotKeysTest, PressingARegisteredHotKeyRunsItsHandlerWhateverTheLockKeys) {
    EXPECT_TRUE(hotKeys->IsAvailable());
    // Index 0 is S and index 1 is A, and the second must hold a real grab for the presses below to
    // mean anything.
    hotKeys->AddHotKey(modControl | modAlt, virtKeyOfLetter('S'), true);
    hotKeys->AddHotKey(modControl | modAlt, virtKeyOfLetter('A'), true);
    ASSERT_TRUE(hotKeys->GetHotKey(1).Registered);
    int restores = 0;
    int creates = 0;
    hotKeys->SetHotKeyHandler(0, [&restores] { ++restores; });
    hotKeys->SetHotKeyHandler(1, [&creates] { ++creates; });

    ASSERT_EQ(press(QStringLiteral("ctrl+alt+a")), "");
    EXPECT_TRUE(waitFor([&] { return creates == 1; }));
    // With Num Lock on the grab still matches.
    ASSERT_EQ(press(QStringLiteral("Num_Lock")), "");
    ASSERT_EQ(press(QStringLiteral("ctrl+alt+a")), "");
    EXPECT_TRUE(waitFor([&] { return creates == 2; }));
    ASSERT_EQ(press(QStringLiteral("Num_Lock")), "");
    // Another combination of the same key does not fire it.
    ASSERT_EQ(press(QStringLiteral("ctrl+a")), "");
    // Nothing should happen here, so there is no condition to wait for, and the loop simply runs
    // up to 200 ms before the counts are checked.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    EXPECT_EQ(creates, 2);
    EXPECT_EQ(restores, 0);

    // Switched off: released, so the press goes nowhere.
    hotKeys->SetHotKey(1, {modControl | modAlt, virtKeyOfLetter('A'), false, false});
    ASSERT_EQ(press(QStringLiteral("ctrl+alt+a")), "");
    // The Ctrl+Alt+A press is sent before Ctrl+Alt+S. Once the S handler has run, the A press has
    // had its chance, and creates staying at 2 shows that it went nowhere.
    ASSERT_EQ(press(QStringLiteral("ctrl+alt+s")), "");
    EXPECT_TRUE(waitFor([&] { return restores == 1; }));
    EXPECT_EQ(creates, 2);
}

TEST_F(X11HotKeysTest, ACombinationAnotherClientHoldsIsNotRegistered) {
    // Another program grabs Ctrl+Alt+B first (without lock keys), on a connection of its own.
    xcb_connection_t* other = xcb_connect(s_server->Display().c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(other));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    xcb_keycode_t keycodeB = 0;
    {
        // The keyboard mapping lists keysyms_per_keycode entries for each keycode from min_keycode
        // on, so entry i belongs to keycode min_keycode + i / keysyms_per_keycode. With 4 entries
        // per keycode, entry 9 is the third keycode. The lower-case b keysym has the value of the
        // ASCII letter, hence the comparison with 'b'.
        const xcb_setup_t* setup = xcb_get_setup(other);
        auto* reply = xcb_get_keyboard_mapping_reply(
            other,
            xcb_get_keyboard_mapping(other, setup->min_keycode,
                                     static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1)),
            nullptr);
        ASSERT_TRUE(reply);
        const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(reply);
        for (int i = 0; i < xcb_get_keyboard_mapping_keysyms_length(reply) && !keycodeB; ++i)
            if (keysyms[i] == 'b')
                keycodeB = static_cast<xcb_keycode_t>(setup->min_keycode + i / reply->keysyms_per_keycode);
        // xcb replies are allocated with malloc and belong to the caller.
        std::free(reply);
    }
    ASSERT_NE(keycodeB, 0);
    // Control plus Mod1, the mask the test uses for Alt, with no lock masks, so only the exact
    // combination is held.
    const auto ctrlAlt = static_cast<std::uint16_t>(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1);
    // The checked request followed by xcb_request_check waits for the server's answer, so the grab
    // is in place before the component tries the same combination.
    xcb_generic_error_t* error =
        xcb_request_check(other, xcb_grab_key_checked(other, 1, root, ctrlAlt, keycodeB, XCB_GRAB_MODE_ASYNC,
                                                      XCB_GRAB_MODE_ASYNC));
    ASSERT_EQ(error, nullptr);

    hotKeys->AddHotKey(modControl | modAlt, virtKeyOfLetter('B'), true);
    // The server refuses the conflicting grab, so the entry is enabled but not registered.
    EXPECT_EQ(hotKeys->GetHotKey(0), (THotKeyInfo{modControl | modAlt, virtKeyOfLetter('B'), true, false}));
    // Two of our own on one combination: the second is refused too.
    hotKeys->AddHotKey(modShift, static_cast<std::uint8_t>(HotKeyOrdinal("F5")), true);
    hotKeys->AddHotKey(modShift, static_cast<std::uint8_t>(HotKeyOrdinal("F5")), true);
    EXPECT_TRUE(hotKeys->GetHotKey(1).Registered);
    EXPECT_FALSE(hotKeys->GetHotKey(2).Registered);

    // Once the other program lets go, the next attempt succeeds.
    xcb_ungrab_key(other, keycodeB, root, ctrlAlt);
    // xcb_ungrab_key is sent without waiting. The input focus request forces a round trip, so the
    // server has handled the ungrab before the component retries.
    std::free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr)); // a round trip
    hotKeys->SetHotKey(0, {modControl | modAlt, virtKeyOfLetter('B'), true, false});
    EXPECT_TRUE(hotKeys->GetHotKey(0).Registered);
    xcb_disconnect(other);
}

} // namespace
} // namespace qel
