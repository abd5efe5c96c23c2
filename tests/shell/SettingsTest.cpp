// The settings file: TSettings' conversions, the settings manager's keys, defaults, change groups,
// the report column visibility, "LastOpened" and the hot-key binding.

#include "ShellTestSupport.h"
#include "model/Task.h"
#include "shell/HotKeyComponent.h"
#include "shell/IniSettings.h"
#include "shell/PasswordStore.h"
#include "shell/TMApplicationPropManager.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>

namespace qel {
namespace {

using test::readFile;
using test::TempFolder;
using test::writeFile;
namespace fs = std::filesystem;

// TSettings::Read chooses its conversion from the default's type. A bool is true only for "Y", an
// int must be an optional sign followed by digits, and a string comes back verbatim. A value that
// is present but unreadable gives false, 0 or 0.0, never the default; only a missing key gives the
// default.
TEST(Settings, ReadsValuesAsTheDefaultsTypeAndWritesTheirTextForms) {
    TempFolder folder;
    const std::string file = folder / "s.dsk";
    writeFile(file, "[A]\r\nYes=Y\r\nLower=y\r\nWord=yes\r\nNum=42\r\nNeg=-7\r\nJunk=12a\r\nPadded= 5\r\n"
                    "Text= a=b;c \"q\" \r\nFloat=2.5\r\nComma=2,5\r\nDate=693596\r\n");
    // The file is read when TSettings is constructed, and every read works on a const object.
    const TSettings s(file);
    EXPECT_TRUE(s.Read("A", "Yes", false));
    EXPECT_FALSE(s.Read("A", "Lower", true));
    EXPECT_FALSE(s.Read("A", "Word", true));
    EXPECT_TRUE(s.Read("A", "Missing", true));
    EXPECT_EQ(s.Read("A", "Num", 1), 42);
    EXPECT_EQ(s.Read("A", "Neg", 1), -7);
    EXPECT_EQ(s.Read("A", "Junk", 1), 0);
    EXPECT_EQ(s.Read("A", "Padded", 1), 0);
    EXPECT_EQ(s.Read("A", "Missing", 9), 9);
    EXPECT_EQ(s.Read("A", "Text", "d"), " a=b;c \"q\" ");
    // Section and key names match without letter case.
    EXPECT_EQ(s.Read("a", "text", "d"), " a=b;c \"q\" ");
    EXPECT_EQ(s.Read("A", "Missing", "d"), "d");
    EXPECT_DOUBLE_EQ(s.ReadFloat("A", "Float", 1.0), 2.5);
    // Only '.' counts as the decimal point, so "2,5" gives 0.0 rather than the default 1.0.
    EXPECT_DOUBLE_EQ(s.ReadFloat("A", "Comma", 1.0), 0.0);
    EXPECT_DOUBLE_EQ(s.ReadDate("A", "Date", 0.0), 2.0); // 1900-01-01

    // w.dsk does not exist yet. Keys are written in call order under one section, with bools as Y
    // and N and the string's blanks kept.
    TSettings w(folder / "w.dsk");
    w.Write("B", "Int", -12);
    w.Write("B", "On", true);
    w.Write("B", "Off", false);
    w.Write("B", "Text", " x = y ");
    w.WriteFloat("B", "Float", 1234.5);
    // WriteDate(2.75) stores 693596, the same text that reads back as 2.0 above, so the fraction
    // of the day is not stored.
    w.WriteDate("B", "Date", 2.75);
    // The file is checked only after UpdateFile, which writes the values out.
    w.UpdateFile();
    EXPECT_EQ(readFile(folder / "w.dsk"),
              "[B]\r\nInt=-12\r\nOn=Y\r\nOff=N\r\nText= x = y \r\nFloat=1234.5\r\nDate=693596\r\n");
}

// With an empty name the settings file is the running program's name with ".ini"; for this test
// binary that gives test_shell.ini.
TEST(Settings, AnEmptyNameMeansTheProgramFileWithTheExtensionIni) {
    const TSettings s("");
    EXPECT_EQ(std::filesystem::path(s.GetFileName()).filename(), "test_shell.ini");
}

// With no settings file present, Load leaves every value at its default. Save then writes every
// key, empty strings included, in a fixed section and key order.
TEST(ApplicationSettings, WithoutAFileEveryKeyHasItsDefaultAndIsWrittenSo) {
    TempFolder folder;
    TTMApplicationPropManager settings;
    settings.SetFileName(folder / "qeltasks.dsk");
    settings.Load();
    EXPECT_EQ(settings.GetAutoSaveMin(), 2);
    // The interval is the minute count times 60000, so 2 minutes give 120000 ms.
    EXPECT_EQ(settings.GetAutoSaveIntervalMs(), 120000);
    EXPECT_EQ(settings.GetLookAndFeel(), 2);
    EXPECT_EQ(settings.GetGridRowHeight(), 22);
    EXPECT_EQ(settings.GetSmtpPort(), 25);
    EXPECT_EQ(settings.GetSmtpType(), 1);
    EXPECT_EQ(settings.GetFtpPort(), 21);
    EXPECT_EQ(settings.GetFtpProxyPort(), 3128);
    EXPECT_EQ(settings.GetApplicationKind(), 2);
    EXPECT_EQ(settings.GetProductName(), "Qeltasks");
    EXPECT_EQ(settings.GetLastOpened(), "");
    EXPECT_TRUE(settings.GetFileHistory().empty());

    settings.Save();
    // The visibility text comes from a fresh TTaskColumnList, so the expected file follows the
    // default columns without spelling them out here.
    const std::string columns = TTaskColumnList().GetVisibility();
    EXPECT_EQ(readFile(folder / "qeltasks.dsk"),
              "[Options]\r\nMinimizeOnStartUp=N\r\nAutoRun=Y\r\nAutoSaveMin=2\r\nShowTipsAtStartup=Y\r\n"
              "MinimizeByEsc=N\r\nMinimizeToTray=N\r\nGridRowHeight=22\r\nCrossOutDone=Y\r\n"
              "NoteAsPlainText=Y\r\nNativeStyle=Y\r\nLookAndFeel=2\r\nRoundEA=1\r\nBackupCount=5\r\n"
              "\r\n[Options_SMTP]\r\nHost=\r\nUser=\r\nPassword=\r\nSenderEMail=\r\nSenderName=\r\nType=1\r\n"
              "Port=25\r\n"
              "\r\n[Options_FTP]\r\nHost=\r\nPort=21\r\nUser=\r\nPassword=\r\nOutdir=\r\nHTTPAdress=\r\n"
              "SendNotify=Y\r\n"
              "\r\n[Options_FTPProxy]\r\nUsing=N\r\nHost=\r\nUser=\r\nPassword=\r\nPort=3128\r\nType=0\r\n"
              "\r\n[DatabaseFile]\r\nLastOpened=\r\nFileHistory=\r\n"
              "\r\n[TaskColumnListVisible]\r\nTaskColumnListVisible=" +
                  columns +
                  "\r\n"
                  "\r\n[EMail]\r\nEMailSubjectTask=%TaskName%, %TaskDueDate%\r\n"
                  "EMailSubjectTaskList=Tasks info(%TaskCount%)\r\nAttachCSV=Y\r\n");
}

// Every setter's value comes back exactly as set after Save and Load. That includes 0, false, an
// empty string, and a password with '=', ';', '#', quotes, outer blanks and a non-ASCII letter.
TEST(ApplicationSettings, EveryValueSurvivesASaveAndLoadAsTyped) {
    TempFolder folder;
    const std::string file = folder / "qeltasks.dsk";
    const std::string odd = " p=w;d \"q\" # ä ";
    {
        TTMApplicationPropManager s;
        s.SetFileName(file);
        s.SetMinimizeOnStartUp(true);
        s.SetAutoRun(false);
        s.SetAutoSaveMin(7);
        s.SetShowTipsAtStartup(false);
        s.SetMinimizeByEsc(true);
        s.SetMinimizeToTray(true);
        // 0 lies inside the accepted range for the row height, unlike 100000 in the range test
        // below, so it is kept and not replaced by 22.
        s.SetGridRowHeight(0);
        s.SetCrossOutDone(false);
        s.SetNoteAsPlainText(false);
        s.SetNativeStyle(false);
        s.SetLookAndFeel(0);
        s.SetRoundEA(2);
        s.SetSmtpHost("smtp.example.org");
        s.SetSmtpUser("me");
        s.SetSmtpPassword(odd);
        s.SetSmtpSenderEMail("me@example.org");
        s.SetSmtpSenderName("Me, Myself");
        s.SetSmtpType(2);
        s.SetSmtpPort(587);
        s.SetFtpHost("ftp.example.org");
        s.SetFtpPort(2121);
        s.SetFtpUser("up");
        s.SetFtpPassword(odd + "ftp");
        s.SetFtpOutdir("/pub/lists");
        s.SetFtpHTTPAdress("http://example.org/lists/");
        s.SetFtpSendNotify(false);
        s.SetFtpProxyUsing(true);
        s.SetFtpProxyHost("proxy");
        s.SetFtpProxyUser("pu");
        s.SetFtpProxyPassword(odd + "proxy");
        s.SetFtpProxyPort(8080);
        s.SetFtpProxyType(3);
        s.SetEMailSubjectTask("Task: %TaskName%");
        // The empty subject stays empty after Load instead of going back to its default text.
        s.SetEMailSubjectTaskList("");
        s.SetAttachCSV(false);
        s.GetTaskColumnList().SetVisibility("0110");
        s.Save();
    }
    // With no keyring set, the password goes into the file raw, without quotes or escapes, between
    // "Password=" and CR LF.
    EXPECT_NE(readFile(file).find("\r\nPassword=" + odd + "\r\n"), std::string::npos);

    TTMApplicationPropManager s;
    s.SetFileName(file);
    s.Load();
    EXPECT_TRUE(s.GetMinimizeOnStartUp());
    EXPECT_FALSE(s.GetAutoRun());
    EXPECT_EQ(s.GetAutoSaveMin(), 7);
    EXPECT_FALSE(s.GetShowTipsAtStartup());
    EXPECT_TRUE(s.GetMinimizeByEsc());
    EXPECT_TRUE(s.GetMinimizeToTray());
    EXPECT_EQ(s.GetGridRowHeight(), 0);
    EXPECT_FALSE(s.GetCrossOutDone());
    EXPECT_FALSE(s.GetNoteAsPlainText());
    EXPECT_FALSE(s.GetNativeStyle());
    EXPECT_EQ(s.GetLookAndFeel(), 0);
    EXPECT_EQ(s.GetRoundEA(), 2);
    EXPECT_EQ(s.GetSmtpHost(), "smtp.example.org");
    EXPECT_EQ(s.GetSmtpUser(), "me");
    EXPECT_EQ(s.GetSmtpPassword(), odd);
    EXPECT_EQ(s.GetSmtpSenderEMail(), "me@example.org");
    EXPECT_EQ(s.GetSmtpSenderName(), "Me, Myself");
    EXPECT_EQ(s.GetSmtpType(), 2);
    EXPECT_EQ(s.GetSmtpPort(), 587);
    EXPECT_EQ(s.GetFtpHost(), "ftp.example.org");
    EXPECT_EQ(s.GetFtpPort(), 2121);
    EXPECT_EQ(s.GetFtpUser(), "up");
    EXPECT_EQ(s.GetFtpPassword(), odd + "ftp");
    EXPECT_EQ(s.GetFtpOutdir(), "/pub/lists");
    EXPECT_EQ(s.GetFtpHTTPAdress(), "http://example.org/lists/");
    EXPECT_FALSE(s.GetFtpSendNotify());
    EXPECT_TRUE(s.GetFtpProxyUsing());
    EXPECT_EQ(s.GetFtpProxyHost(), "proxy");
    EXPECT_EQ(s.GetFtpProxyUser(), "pu");
    EXPECT_EQ(s.GetFtpProxyPassword(), odd + "proxy");
    EXPECT_EQ(s.GetFtpProxyPort(), 8080);
    EXPECT_EQ(s.GetFtpProxyType(), 3);
    EXPECT_EQ(s.GetEMailSubjectTask(), "Task: %TaskName%");
    EXPECT_EQ(s.GetEMailSubjectTaskList(), "");
    EXPECT_FALSE(s.GetAttachCSV());
    // The expected text is whatever SetVisibility makes of "0110", so the test does not depend on
    // how the list stores it.
    TTaskColumnList expectedColumns;
    expectedColumns.SetVisibility("0110");
    EXPECT_EQ(s.GetTaskColumnList().GetVisibility(), expectedColumns.GetVisibility());
}

// Unreadable values give false or 0, not the defaults: "y" is not "Y", and "often" makes the
// interval 0 as well. Save writes the current values back and keeps the key Future and the section
// Elsewhere, which the manager does not know.
TEST(ApplicationSettings, UnreadableValuesGiveZeroOrFalseAndUnknownKeysAreKept) {
    TempFolder folder;
    const std::string file = folder / "qeltasks.dsk";
    writeFile(file,
              "[Options]\r\nAutoRun=y\r\nAutoSaveMin=often\r\nFuture=7\r\n[Elsewhere]\r\nKeep=this one\r\n");
    TTMApplicationPropManager s;
    s.SetFileName(file);
    s.Load();
    EXPECT_FALSE(s.GetAutoRun());
    EXPECT_EQ(s.GetAutoSaveMin(), 0);
    EXPECT_EQ(s.GetAutoSaveIntervalMs(), 0);
    s.Save();
    const std::string text = readFile(file);
    // The lower-case y was read as false, so Save rewrites it as N.
    EXPECT_NE(text.find("AutoRun=N\r\n"), std::string::npos);
    EXPECT_NE(text.find("Future=7\r\n"), std::string::npos);
    EXPECT_NE(text.find("[Elsewhere]\r\nKeep=this one\r\n"), std::string::npos);
}

// Numbers that parse but fall outside a key's range go back to the default, while unreadable text
// gives 0. AutoSaveMin -5 gives 2, LookAndFeel 99 gives 2, GridRowHeight 100000 gives 22 and
// RoundEA -1 gives 1. SMTP Type 7 gives 1, and the ports -25 and 70000 give 25 and 21.
TEST(ApplicationSettings, NumbersOutsideTheirRangesGiveTheDefaults) {
    TempFolder folder;
    const std::string file = folder / "qeltasks.dsk";
    writeFile(file, "[Options]\r\nAutoSaveMin=-5\r\nLookAndFeel=99\r\nGridRowHeight=100000\r\nRoundEA=-1\r\n"
                    "[Options_SMTP]\r\nType=7\r\nPort=-25\r\n[Options_FTP]\r\nPort=70000\r\n");
    TTMApplicationPropManager s;
    s.SetFileName(file);
    s.Load();
    EXPECT_EQ(s.GetAutoSaveMin(), 2);
    EXPECT_EQ(s.GetLookAndFeel(), 2);
    EXPECT_EQ(s.GetGridRowHeight(), 22);
    EXPECT_EQ(s.GetRoundEA(), 1);
    EXPECT_EQ(s.GetSmtpType(), 1);
    EXPECT_EQ(s.GetSmtpPort(), 25);
    EXPECT_EQ(s.GetFtpPort(), 21);
}

// Each Save sets the file to owner read and write only, so permissions widened between saves are
// narrowed again.
TEST(ApplicationSettings, TheSettingsFileHoldsPasswordsAndIsTheOwnersAlone) {
    TempFolder folder;
    const std::string file = folder / "qeltasks.dsk";
    TTMApplicationPropManager s;
    s.SetFileName(file);
    s.SetSmtpPassword("secret");
    s.Save();
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    // A file left readable by others is repaired by the next save.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
    s.Save();
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

// A keyring that keeps entries in memory, and refuses while told to.
class MemoryPasswordStore final : public IPasswordStore {
public:
    std::string Name() const override { return "the test keyring"; }
    // A missing key yields std::nullopt rather than an empty string.
    std::optional<std::string> Read(const std::string& key) override {
        const auto it = entries.find(key);
        return it == entries.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    // While refuse is set, Write reports failure and leaves entries unchanged. An empty value
    // removes the key instead of storing an empty entry.
    bool Write(const std::string& key, const std::string& value) override {
        if (refuse)
            return false;
        if (value.empty())
            entries.erase(key);
        else
            entries[key] = value;
        return true;
    }
    // Keys have the form "Section/Key", as the expected map below shows.
    std::map<std::string, std::string> entries;
    // Setting it makes every later Write fail.
    bool refuse = false;
};

// With a keyring set, Save stores each of the three passwords there under "Section/Password" and
// leaves them out of the file, and GetPasswordPlace reports the keyring's Name(). Load reads them
// back from the keyring. When the keyring refuses, Save writes them into the file instead, and the
// reported place becomes the settings file.
TEST(ApplicationSettings, PasswordsGoToTheKeyringAndStayInTheFileWhenItRefuses) {
    TempFolder folder;
    const std::string file = folder / "qeltasks.dsk";
    MemoryPasswordStore keyring;
    {
        TTMApplicationPropManager s;
        s.SetFileName(file);
        s.SetPasswordStore(&keyring);
        s.SetSmtpPassword("smtp secret");
        s.SetFtpPassword("ftp secret");
        s.SetFtpProxyPassword("proxy secret");
        s.Save();
        EXPECT_EQ(s.GetPasswordPlace(), "the test keyring");
    }
    // Searching for "secret" covers all three values at once, since each of them contains it.
    EXPECT_EQ(readFile(file).find("secret"), std::string::npos) << "no password in the file";
    EXPECT_EQ(keyring.entries,
              (std::map<std::string, std::string>{{"Options_FTP/Password", "ftp secret"},
                                                  {"Options_FTPProxy/Password", "proxy secret"},
                                                  {"Options_SMTP/Password", "smtp secret"}}));
    {
        TTMApplicationPropManager s;
        s.SetFileName(file);
        s.SetPasswordStore(&keyring);
        // Load takes the passwords from the keyring, because the file no longer holds them.
        s.Load();
        EXPECT_EQ(s.GetSmtpPassword(), "smtp secret");
        EXPECT_EQ(s.GetFtpPassword(), "ftp secret");
        EXPECT_EQ(s.GetFtpProxyPassword(), "proxy secret");
        // A keyring that refuses: the file keeps them, readable by its owner only.
        keyring.refuse = true;
        s.Save();
        EXPECT_EQ(s.GetPasswordPlace(), "the settings file");
    }
    // After the refusal the password is back in the file as plain text, and the file is still
    // owner-only.
    EXPECT_NE(readFile(file).find("Password=smtp secret"), std::string::npos);
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    // Without a keyring at all, the file is where they are read from.
    TTMApplicationPropManager plain;
    plain.SetFileName(file);
    plain.Load();
    EXPECT_EQ(plain.GetFtpProxyPassword(), "proxy secret");
}

// Each case starts from a new manager, so its default is the starting value. The change is applied
// twice and must fire its group's callback exactly once, or not at all for keys without a group.
// Each new value differs from its default; for example, AutoRun defaults to Y and is set to false.
TEST(ApplicationSettings, ASetterRunsItsGroupsCallbackOnlyWhenTheValueChanges) {
    using Group = std::string;
    struct Case {
        const char* key;
        std::function<void(TTMApplicationPropManager&)> change;
        Group group; // "" for none
    };
    const std::vector<Case> cases = {
        {"MinimizeOnStartUp", [](auto& s) { s.SetMinimizeOnStartUp(true); }, "general"},
        {"AutoRun", [](auto& s) { s.SetAutoRun(false); }, "general"},
        {"AutoSaveMin", [](auto& s) { s.SetAutoSaveMin(5); }, "general"},
        {"ShowTipsAtStartup", [](auto& s) { s.SetShowTipsAtStartup(false); }, ""},
        {"MinimizeByEsc", [](auto& s) { s.SetMinimizeByEsc(true); }, "general"},
        {"MinimizeToTray", [](auto& s) { s.SetMinimizeToTray(true); }, "general"},
        {"GridRowHeight", [](auto& s) { s.SetGridRowHeight(30); }, "grid"},
        {"CrossOutDone", [](auto& s) { s.SetCrossOutDone(false); }, "grid"},
        {"NoteAsPlainText", [](auto& s) { s.SetNoteAsPlainText(false); }, "grid"},
        {"NativeStyle", [](auto& s) { s.SetNativeStyle(false); }, "general"},
        {"LookAndFeel", [](auto& s) { s.SetLookAndFeel(1); }, "general"},
        {"RoundEA", [](auto& s) { s.SetRoundEA(0); }, "grid"},
        {"SMTP Host", [](auto& s) { s.SetSmtpHost("h"); }, "smtp"},
        {"SMTP User", [](auto& s) { s.SetSmtpUser("u"); }, "smtp"},
        {"SMTP Password", [](auto& s) { s.SetSmtpPassword("p"); }, "smtp"},
        {"SenderEMail", [](auto& s) { s.SetSmtpSenderEMail("e"); }, "smtp"},
        {"SenderName", [](auto& s) { s.SetSmtpSenderName("n"); }, "smtp"},
        {"SMTP Type", [](auto& s) { s.SetSmtpType(0); }, "smtp"},
        {"SMTP Port", [](auto& s) { s.SetSmtpPort(26); }, "smtp"},
        {"FTP Host", [](auto& s) { s.SetFtpHost("h"); }, "ftp"},
        {"FTP Port", [](auto& s) { s.SetFtpPort(22); }, "ftp"},
        {"FTP User", [](auto& s) { s.SetFtpUser("u"); }, "ftp"},
        {"FTP Password", [](auto& s) { s.SetFtpPassword("p"); }, "ftp"},
        {"Outdir", [](auto& s) { s.SetFtpOutdir("o"); }, "ftp"},
        {"HTTPAdress", [](auto& s) { s.SetFtpHTTPAdress("a"); }, "ftp"},
        {"SendNotify", [](auto& s) { s.SetFtpSendNotify(false); }, "ftp"},
        {"Proxy Using", [](auto& s) { s.SetFtpProxyUsing(true); }, "ftp"},
        {"Proxy Host", [](auto& s) { s.SetFtpProxyHost("h"); }, "ftp"},
        {"Proxy User", [](auto& s) { s.SetFtpProxyUser("u"); }, "ftp"},
        {"Proxy Password", [](auto& s) { s.SetFtpProxyPassword("p"); }, "ftp"},
        {"Proxy Port", [](auto& s) { s.SetFtpProxyPort(1); }, "ftp"},
        {"Proxy Type", [](auto& s) { s.SetFtpProxyType(2); }, "ftp"},
        {"LastOpened", [](auto& s) { s.SetLastOpened("/x.qeldb"); }, ""},
        {"FileHistory", [](auto& s) { s.SetFileHistory({"/y.qeldb"}); }, ""},
        {"EMailSubjectTask", [](auto& s) { s.SetEMailSubjectTask("s"); }, ""},
        {"EMailSubjectTaskList", [](auto& s) { s.SetEMailSubjectTaskList("s"); }, ""},
        {"AttachCSV", [](auto& s) { s.SetAttachCSV(false); }, ""},
    };
    // SetRoundEA changes the process-wide duration mode, so the mode is saved here and restored
    // after the loop.
    const EDurationMode previousMode = estimatedTimeDurationMode();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        TTMApplicationPropManager s;
        std::vector<Group> calls;
        // Each callback captures its group name by value and the shared call list by reference, so
        // one list records every group in the order it fired.
        auto record = [&calls](Group group) {
            return [&calls, group](TTMApplicationPropManager&) { calls.push_back(group); };
        };
        s.SetOnGeneralChange(record("general"));
        s.SetOnGridChange(record("grid"));
        s.SetOnSmtpChange(record("smtp"));
        s.SetOnFtpChange(record("ftp"));
        c.change(s);
        // Setting the same value a second time must not fire the callback again.
        c.change(s); // the same value again
        // A case with an empty group expects no call at all.
        EXPECT_EQ(calls, c.group.empty() ? std::vector<Group>{} : std::vector<Group>{c.group});
    }
    setEstimatedTimeDurationMode(previousMode);
}

// RoundEA 0, 1 and 2 select Default, InHours and InDays, whether the value arrives through Load or
// through the setter.
TEST(ApplicationSettings, RoundEASetsTheModeOfEstimatedAndActualTimeTexts) {
    const EDurationMode previousMode = estimatedTimeDurationMode();
    TempFolder folder;
    writeFile(folder / "s.dsk", "[Options]\r\nRoundEA=2\r\n");
    TTMApplicationPropManager s;
    s.SetFileName(folder / "s.dsk");
    s.Load();
    EXPECT_EQ(estimatedTimeDurationMode(), EDurationMode::InDays);
    s.SetRoundEA(0);
    EXPECT_EQ(estimatedTimeDurationMode(), EDurationMode::Default);
    s.SetRoundEA(1);
    EXPECT_EQ(estimatedTimeDurationMode(), EDurationMode::InHours);
    s.SetRoundEA(9); // kept as stored, shown as "Default"
    // Load replaces an out-of-range RoundEA such as -1 with 1, but the setter keeps 9 unchanged.
    EXPECT_EQ(s.GetRoundEA(), 9);
    EXPECT_EQ(estimatedTimeDurationMode(), EDurationMode::Default);
    // Restoring the mode leaves the process-wide state as the next test expects it.
    setEstimatedTimeDurationMode(previousMode);
}

// When there is no LastOpened, Load picks the demo database from the folders only if that file
// exists. It then also becomes the only history entry.
TEST(ApplicationSettings, WithoutALastOpenedFileTheDemoDatabaseIsChosenWhenItExists) {
    TempFolder folder;
    const auto folders = TAppFolders::InFolder(folder.path(), "qeltasks");
    createStartupFolders(folders);
    {
        TTMApplicationPropManager s;
        s.UseFolders(folders);
        s.Load();
        EXPECT_EQ(s.GetLastOpened(), "");
    }
    // An empty file is enough for Load to choose it.
    writeFile(folders.DemoDatabase(), "");
    TTMApplicationPropManager s;
    s.UseFolders(folders);
    s.Load();
    EXPECT_EQ(s.GetLastOpened(), folders.DemoDatabase());
    EXPECT_EQ(s.GetFileHistory(), std::vector<std::string>{folders.DemoDatabase()});
}

// stored plays the hot-key file and keys plays the component's live list. LoadHotKeys copies
// stored into keys, and SaveHotKeys copies keys back and counts the save. Handlers sit in a list
// parallel to keys. Every setter ignores an index out of range, and GetHotKey returns an empty
// THotKeyInfo for one.
class FakeHotKeys final : public IHotKeyComponent {
public:
    struct Key {
        std::uint8_t modifiers;
        std::uint8_t virtKey;
        bool enabled;
        // The defaulted == lets the tests compare whole key lists.
        bool operator==(const Key&) const = default;
    };
    void SetIniFileName(const std::string& path) override { file = path; }
    void LoadHotKeys() override { keys = stored; }
    void SaveHotKeys() override {
        stored = keys;
        ++saves;
    }
    int GetHotKeyCount() const override { return static_cast<int>(keys.size()); }
    void ClearHotKeys() override {
        keys.clear();
        handlers.clear();
    }
    void AddHotKey(std::uint8_t modifiers, std::uint8_t virtKey, bool enabled) override {
        keys.push_back({modifiers, virtKey, enabled});
    }
    void SetHotKeyHandler(int index, std::function<void()> handler) override {
        // Growing handlers to the key count on each call lets handlers be set in any index order.
        if (index >= 0 && index < GetHotKeyCount()) {
            handlers.resize(keys.size());
            handlers[static_cast<std::size_t>(index)] = std::move(handler);
        }
    }
    THotKeyInfo GetHotKey(int index) const override {
        if (index < 0 || index >= GetHotKeyCount())
            return {};
        const Key& key = keys[static_cast<std::size_t>(index)];
        // enabled fills both of the last two THotKeyInfo fields.
        return {key.modifiers, key.virtKey, key.enabled, key.enabled};
    }
    void SetHotKey(int index, const THotKeyInfo& hotKey) override {
        if (index >= 0 && index < GetHotKeyCount())
            keys[static_cast<std::size_t>(index)] = {hotKey.Modifiers, hotKey.VirtKey, hotKey.Enabled};
    }
    bool IsAvailable() const override { return true; }
    // at() throws std::out_of_range for an index with no handler slot, and calling an empty
    // handler throws std::bad_function_call, so a missing binding fails the test.
    void fire(std::size_t index) { handlers.at(index)(); }

    std::string file;
    std::vector<Key> stored;
    std::vector<Key> keys;
    std::vector<std::function<void()>> handlers;
    // Counts SaveHotKeys calls, which shows whether the manager wrote the keys back.
    int saves = 0;
};

// SetHotKeys gives the component the hot-key file name and reads its keys. With fewer than three
// keys, it replaces them with three Ctrl+Alt defaults and saves once. Keys 0, 1 and 2 run the
// restore, minimize and new-task handlers.
TEST(ApplicationSettings, FewerThanThreeHotKeysAreReplacedByTheDefaultsWrittenAtOnce) {
    FakeHotKeys hotKeys;
    // One stored key, fewer than the three the manager needs.
    hotKeys.stored = {{modShift, 80, true}};
    TTMApplicationPropManager s;
    s.SetHotKeyFileName("/app/Dsk/qeltasks_hotkey_pro.dsk");
    std::vector<std::string> ran;
    s.SetRestoreHandler([&] { ran.push_back("restore"); });
    s.SetMinimizeHandler([&] { ran.push_back("minimize"); });
    s.SetNewTaskHandler([&] { ran.push_back("new task (module)"); });
    // The handlers are set before the component here and still end up bound to its keys.
    s.SetHotKeys(&hotKeys);

    const std::uint8_t ctrlAlt = modControl | modAlt;
    EXPECT_EQ(hotKeys.file, "/app/Dsk/qeltasks_hotkey_pro.dsk");
    EXPECT_EQ(hotKeys.stored,
              (std::vector<FakeHotKeys::Key>{{ctrlAlt, 52, true}, {ctrlAlt, 41, true}, {ctrlAlt, 34, true}}));
    EXPECT_EQ(hotKeys.saves, 1);

    // The main window's own Create Task handler, given after the component, is the one that runs.
    s.SetNewTaskHandler([&] { ran.push_back("new task (window)"); });
    // Firing the keys in index order makes ran record the handlers in that same order.
    hotKeys.fire(0);
    hotKeys.fire(1);
    hotKeys.fire(2);
    EXPECT_EQ(ran, (std::vector<std::string>{"restore", "minimize", "new task (window)"}));

    FakeHotKeys other;
    other.stored = hotKeys.stored;
    // The same manager now takes a second component whose file already holds three keys.
    s.SetHotKeys(&other);
    EXPECT_TRUE(hotKeys.keys.empty()); // the old component's keys are cleared
    EXPECT_EQ(other.saves, 0);         // three keys: nothing to put in
}

} // namespace
} // namespace qel
