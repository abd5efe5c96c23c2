/*
 * Holds the user's preferences in memory and moves them between the INI settings file, the desktop
 * keyring and the hot-key component. Every setter goes through change, which assigns only a
 * differing value and then runs the callback of the setting's group. Load reads each key through
 * these setters, so callbacks installed before it would fire. Save reopens the file before writing
 * so that keys it does not know survive, and decides on each save whether the passwords live in
 * the keyring. The comma-text pair encodes the recent-file list as a single INI value.
 */
#include "shell/TMApplicationPropManager.h"

#include "base/Errors.h"
#include "base/Text.h"
#include "model/Task.h"
#include "shell/AppFolders.h"
#include "shell/HotKeyComponent.h"
#include "shell/IniSettings.h"
#include "shell/PasswordStore.h"

#include <algorithm>
#include <climits>

namespace qel {

namespace {

// Section names of the settings file; kColumnsVisible names both a section and the key inside it.
constexpr const char* kOptions = "Options";
constexpr const char* kSmtp = "Options_SMTP";
constexpr const char* kFtp = "Options_FTP";
constexpr const char* kFtpProxy = "Options_FTPProxy";
constexpr const char* kDatabaseFile = "DatabaseFile";
constexpr const char* kColumnsVisible = "TaskColumnListVisible";
constexpr const char* kEMail = "EMail";

// Defaults for the e-mail subjects when the file lacks them; the header's member initialisers use
// the same texts.
constexpr const char* kDefaultSubjectTask = "%TaskName%, %TaskDueDate%";
constexpr const char* kDefaultSubjectTaskList = "Tasks info(%TaskCount%)";

// An entry needs quotes when it holds a comma, a double quote or any byte up to the blank
// (controls and space); bytes above 127 count as plain because of the unsigned cast.
bool needsQuotes(const std::string& entry) {
    return std::any_of(entry.begin(), entry.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte <= ' ' || c == '"' || c == ',';
    });
}

// NUL is left out because fromCommaText already stops at the first one.
bool isSpaceOrControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 1 && byte <= ' ';
}

// 1 gives InHours, 2 gives InDays, and 0 or any other number gives Default.
EDurationMode durationModeOf(int roundEA) {
    switch (roundEA) {
    case 1:
        return EDurationMode::InHours;
    case 2:
        return EDurationMode::InDays;
    default:
        return EDurationMode::Default;
    }
}

} // namespace

// Example: {"a b", "x"} gives "a b",x with only the first entry quoted, and ab"c becomes "ab""c".
// An empty list gives an empty text, and {"", ""} gives a lone comma, which fromCommaText reads
// back as two empty entries.
std::string toCommaText(const std::vector<std::string>& entries) {
    // A single empty entry would otherwise give an empty text, which reads back as no entries at
    // all; the two quotes read back as one empty entry.
    if (entries.size() == 1 && entries.front().empty())
        return "\"\"";
    std::string text;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i > 0)
            text += ',';
        const std::string& entry = entries[i];
        if (!needsQuotes(entry)) {
            text += entry;
            continue;
        }
        text += '"';
        for (char c : entry) {
            if (c == '"')
                text += '"';
            text += c;
        }
        text += '"';
    }
    return text;
}

// A quoted entry runs to its unpaired closing quote (without one, it takes the rest of the text);
// an unquoted one runs up to a blank, control or comma. Example: a b,"c,d" gives a, b and c,d,
// because blanks separate entries as commas do.
std::vector<std::string> fromCommaText(std::string_view text) {
    std::vector<std::string> entries;
    std::size_t p = 0;
    const std::size_t n = text.size();
    // A NUL ends the text, as it always has for this format.
    const std::size_t end = std::min(n, text.find('\0'));
    auto skipBlanks = [&] {
        while (p < end && isSpaceOrControl(text[p]))
            ++p;
    };
    skipBlanks();
    while (p < end) {
        std::string entry;
        if (text[p] == '"') {
            ++p;
            while (p < end) {
                if (text[p] == '"') {
                    // A doubled quote inside quotes stands for one quote and does not end the
                    // entry.
                    if (p + 1 < end && text[p + 1] == '"') {
                        entry += '"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                entry += text[p++];
            }
        } else {
            const std::size_t start = p;
            while (p<end&& static_cast<unsigned char>(text[p])> ' ' && text[p] != ',')
                ++p;
            entry.assign(text.substr(start, p - start));
        }
        entries.push_back(std::move(entry));
        skipBlanks();
        // A comma followed directly by the end adds a final empty entry, so "a," gives a and an
        // empty string; the loop then steps over the comma and any blanks after it.
        if (p < end && text[p] == ',') {
            if (p + 1 == end)
                entries.emplace_back();
            do {
                ++p;
            } while (p < end && isSpaceOrControl(text[p]));
        }
    }
    return entries;
}

// The column list is made here, so GetTaskColumnList always has an object to return.
TTMApplicationPropManager::TTMApplicationPropManager() : m_taskColumns(std::make_unique<TTaskColumnList>()) {}

TTMApplicationPropManager::~TTMApplicationPropManager() = default;

// Call before Load, which does nothing while the file name is empty.
void TTMApplicationPropManager::UseFolders(const TAppFolders& folders) {
    SetFileName(folders.SettingsFile());
    SetHotKeyFileName(folders.HotKeyFile());
    SetDataFolder(folders.DataFolder);
}

std::string TTMApplicationPropManager::GetProductName() const {
    return kProductName;
}

template <typename T>
void TTMApplicationPropManager::change(T& field, const T& value, EGroup group) {
    if (field == value)
        return;
    field = value;
    notify(group);
}

// A group of None, or a group whose callback was never set, runs nothing. The callback receives
// this manager, so it can read every current value.
void TTMApplicationPropManager::notify(EGroup group) {
    const TChangeCallback* callback = nullptr;
    switch (group) {
    case EGroup::General:
        callback = &m_onGeneralChange;
        break;
    case EGroup::Grid:
        callback = &m_onGridChange;
        break;
    case EGroup::Smtp:
        callback = &m_onSmtpChange;
        break;
    case EGroup::Ftp:
        callback = &m_onFtpChange;
        break;
    case EGroup::None:
        break;
    }
    if (callback && *callback)
        (*callback)(*this);
}

// Lets the callbacks see values that were loaded before they were installed.
void TTMApplicationPropManager::RunChangeCallbacks() {
    notify(EGroup::General);
    notify(EGroup::Grid);
    notify(EGroup::Smtp);
    notify(EGroup::Ftp);
}

// clang-format off
void TTMApplicationPropManager::SetMinimizeOnStartUp(bool value) { change(m_minimizeOnStartUp, value, EGroup::General); }
void TTMApplicationPropManager::SetAutoRun(bool value) { change(m_autoRun, value, EGroup::General); }
void TTMApplicationPropManager::SetAutoSaveMin(int value) { change(m_autoSaveMin, value, EGroup::General); }
void TTMApplicationPropManager::SetMinimizeByEsc(bool value) { change(m_minimizeByEsc, value, EGroup::General); }
void TTMApplicationPropManager::SetMinimizeToTray(bool value) { change(m_minimizeToTray, value, EGroup::General); }
void TTMApplicationPropManager::SetGridRowHeight(int value) { change(m_gridRowHeight, value, EGroup::Grid); }
void TTMApplicationPropManager::SetCrossOutDone(bool value) { change(m_crossOutDone, value, EGroup::Grid); }
void TTMApplicationPropManager::SetNoteAsPlainText(bool value) { change(m_noteAsPlainText, value, EGroup::Grid); }
void TTMApplicationPropManager::SetNativeStyle(bool value) { change(m_nativeStyle, value, EGroup::General); }
void TTMApplicationPropManager::SetLookAndFeel(int value) { change(m_lookAndFeel, value, EGroup::General); }
void TTMApplicationPropManager::SetSmtpHost(const std::string& value) { change(m_smtpHost, value, EGroup::Smtp); }
void TTMApplicationPropManager::SetSmtpUser(const std::string& value) { change(m_smtpUser, value, EGroup::Smtp); }
void TTMApplicationPropManager::SetSmtpPassword(const std::string& value) { change(m_smtpPassword, value, EGroup::Smtp); }
void TTMApplicationPropManager::SetSmtpSenderEMail(const std::string& value) { change(m_smtpSenderEMail, value, EGroup::Smtp); }
void TTMApplicationPropManager::SetSmtpSenderName(const std::string& value) { change(m_smtpSenderName, value, EGroup::Smtp); }
void TTMApplicationPropManager::SetSmtpType(int value) { change(m_smtpType, value, EGroup::Smtp); }
void TTMApplicationPropManager::SetSmtpPort(int value) { change(m_smtpPort, value, EGroup::Smtp); }
void TTMApplicationPropManager::SetFtpHost(const std::string& value) { change(m_ftpHost, value, EGroup::Ftp); }
void TTMApplicationPropManager::SetFtpPort(int value) { change(m_ftpPort, value, EGroup::Ftp); }
void TTMApplicationPropManager::SetFtpUser(const std::string& value) { change(m_ftpUser, value, EGroup::Ftp); }
void TTMApplicationPropManager::SetFtpPassword(const std::string& value) { change(m_ftpPassword, value, EGroup::Ftp); }
void TTMApplicationPropManager::SetFtpOutdir(const std::string& value) { change(m_ftpOutdir, value, EGroup::Ftp); }
void TTMApplicationPropManager::SetFtpHTTPAdress(const std::string& value) { change(m_ftpHTTPAdress, value, EGroup::Ftp); }
void TTMApplicationPropManager::SetFtpSendNotify(bool value) { change(m_ftpSendNotify, value, EGroup::Ftp); }
void TTMApplicationPropManager::SetFtpProxyUsing(bool value) { change(m_ftpProxyUsing, value, EGroup::Ftp); }
void TTMApplicationPropManager::SetFtpProxyHost(const std::string& value) { change(m_ftpProxyHost, value, EGroup::Ftp); }
void TTMApplicationPropManager::SetFtpProxyUser(const std::string& value) { change(m_ftpProxyUser, value, EGroup::Ftp); }
void TTMApplicationPropManager::SetFtpProxyPassword(const std::string& value) { change(m_ftpProxyPassword, value, EGroup::Ftp); }
void TTMApplicationPropManager::SetFtpProxyPort(int value) { change(m_ftpProxyPort, value, EGroup::Ftp); }
void TTMApplicationPropManager::SetFtpProxyType(int value) { change(m_ftpProxyType, value, EGroup::Ftp); }
// clang-format on

void TTMApplicationPropManager::SetRoundEA(int value) {
    // The texts follow the setting also when it is loaded unchanged.
    setEstimatedTimeDurationMode(durationModeOf(value));
    change(m_roundEA, value, EGroup::Grid);
}

void TTMApplicationPropManager::SetBackupCount(int value) {
    // Out-of-range counts are clamped rather than defaulted: 150 stores 99 and -3 stores 0. Load
    // passes the stored number straight here.
    change(m_backupCount, std::clamp(value, 0, 99), EGroup::General);
}

// Example: 2 minutes give 120000 ms. Minutes above INT_MAX / 60000 (35791) are capped there so
// that the product fits an int.
int TTMApplicationPropManager::GetAutoSaveIntervalMs() const {
    constexpr int kMsPerMinute = 60000;
    if (m_autoSaveMin <= 0)
        return 0;
    return std::min(m_autoSaveMin, INT_MAX / kMsPerMinute) * kMsPerMinute;
}

void TTMApplicationPropManager::SetLastOpened(const std::string& path) {
    // Returning on an equal path also leaves the order of the history as it is.
    if (path == m_lastOpened)
        return;
    m_lastOpened = path;
    if (path.empty())
        return; // "no database" is not a recent file
    // Example: with history {"A.qeldb", "b.qeldb"} and path "B.qeldb", the case-insensitive match
    // removes b.qeldb and the path goes first, giving {"B.qeldb", "A.qeldb"}; entries beyond ten
    // are dropped from the end.
    std::erase_if(m_fileHistory, [&](const std::string& entry) { return asciiSameText(entry, path); });
    m_fileHistory.insert(m_fileHistory.begin(), path);
    while (m_fileHistory.size() > kMaxFileHistory)
        m_fileHistory.pop_back();
}

// Falls back to the demo database only when the file names none and it exists. The name is
// appended directly, so m_dataFolder must end with its separator.
void TTMApplicationPropManager::loadLastOpened(const std::string& stored) {
    SetLastOpened(stored);
    if (m_lastOpened.empty() && !m_dataFolder.empty()) {
        const std::string demo = m_dataFolder + "demo.qeldb";
        if (fileExists(demo))
            SetLastOpened(demo);
    }
}

// Files that no longer exist are dropped before the list is cut to ten. The history is replaced
// whole, so the entry loadLastOpened added stays only through the empty-list case below.
void TTMApplicationPropManager::loadFileHistory(const std::string& commaText) {
    std::vector<std::string> files = fromCommaText(commaText);
    std::erase_if(files, [](const std::string& file) { return !fileExists(file); });
    if (files.size() > kMaxFileHistory)
        files.resize(kMaxFileHistory);
    if (files.empty() && !m_lastOpened.empty())
        files.push_back(m_lastOpened);
    m_fileHistory = std::move(files);
}

// The pointers address this object's own members, so callers read and fill the passwords in place.
// Each key is the section plus "/Password", e.g. "Options_SMTP/Password".
std::vector<std::pair<std::string, std::string*>> TTMApplicationPropManager::passwordKeys() {
    return {{std::string(kSmtp) + "/Password", &m_smtpPassword},
            {std::string(kFtp) + "/Password", &m_ftpPassword},
            {std::string(kFtpProxy) + "/Password", &m_ftpProxyPassword}};
}

std::string TTMApplicationPropManager::GetPasswordPlace() const {
    // Names the keyring only when one is set and the last Load or Save placed the passwords there.
    return m_passwordStore && m_passwordsInStore ? m_passwordStore->Name() : std::string("the settings file");
}

namespace {

// A stored number outside the range the program can use (an edited or damaged file) gives the
// default, as a missing one does.
int ranged(int value, int low, int high, int fallback) {
    // Example: an AutoSaveMin of 90 with range 0..60 gives the fallback 2, and -1 gives 2 as well;
    // the bounds themselves are kept.
    return value < low || value > high ? fallback : value;
}

} // namespace

void TTMApplicationPropManager::Load() {
    // Without a file name nothing is read, and every member keeps its current value.
    if (m_fileName.empty())
        return;
    std::unique_ptr<TSettings> settings;
    try {
        // Only EReadError is caught; any other failure of the constructor leaves Load.
        settings = std::make_unique<TSettings>(m_fileName);
    } catch (const EReadError&) {
        // A settings file that cannot be read gives the defaults, like a missing one.
        settings = std::make_unique<TSettings>(m_fileName, TSettings::EContent::Empty);
    }
    const TSettings& s = *settings;
    // Values go through the setters, so each change runs its group's callback if one is already
    // installed; startCommandModule installs them only after Load.
    SetMinimizeOnStartUp(s.Read(kOptions, "MinimizeOnStartUp", false));
    SetAutoRun(s.Read(kOptions, "AutoRun", true));
    SetAutoSaveMin(ranged(s.Read(kOptions, "AutoSaveMin", 2), 0, 60, 2));
    // Assigned directly: this setting belongs to no callback group.
    m_showTipsAtStartup = s.Read(kOptions, "ShowTipsAtStartup", true);
    SetMinimizeByEsc(s.Read(kOptions, "MinimizeByEsc", false));
    SetMinimizeToTray(s.Read(kOptions, "MinimizeToTray", false));

    SetSmtpHost(s.Read(kSmtp, "Host", ""));
    SetSmtpUser(s.Read(kSmtp, "User", ""));
    SetSmtpPassword(s.Read(kSmtp, "Password", ""));
    SetSmtpSenderEMail(s.Read(kSmtp, "SenderEMail", ""));
    SetSmtpSenderName(s.Read(kSmtp, "SenderName", ""));
    SetSmtpType(ranged(s.Read(kSmtp, "Type", 1), 0, 2, 1));
    SetSmtpPort(ranged(s.Read(kSmtp, "Port", 25), 0, 65535, 25));

    SetFtpHost(s.Read(kFtp, "Host", ""));
    SetFtpPort(ranged(s.Read(kFtp, "Port", 21), 0, 65535, 21));
    SetFtpUser(s.Read(kFtp, "User", ""));
    SetFtpPassword(s.Read(kFtp, "Password", ""));
    SetFtpOutdir(s.Read(kFtp, "Outdir", ""));
    SetFtpHTTPAdress(s.Read(kFtp, "HTTPAdress", ""));
    SetFtpSendNotify(s.Read(kFtp, "SendNotify", true));

    SetFtpProxyUsing(s.Read(kFtpProxy, "Using", false));
    SetFtpProxyHost(s.Read(kFtpProxy, "Host", ""));
    SetFtpProxyUser(s.Read(kFtpProxy, "User", ""));
    SetFtpProxyPassword(s.Read(kFtpProxy, "Password", ""));
    SetFtpProxyPort(ranged(s.Read(kFtpProxy, "Port", 3128), 0, 65535, 3128));
    SetFtpProxyType(s.Read(kFtpProxy, "Type", 0));

    SetGridRowHeight(ranged(s.Read(kOptions, "GridRowHeight", 22), 0, 40, 22));
    SetCrossOutDone(s.Read(kOptions, "CrossOutDone", true));
    SetNoteAsPlainText(s.Read(kOptions, "NoteAsPlainText", true));
    SetNativeStyle(s.Read(kOptions, "NativeStyle", true));
    SetLookAndFeel(ranged(s.Read(kOptions, "LookAndFeel", 2), 0, 3, 2));
    SetRoundEA(ranged(s.Read(kOptions, "RoundEA", 1), 0, 2, 1));
    SetBackupCount(s.Read(kOptions, "BackupCount", 5));

    // Passwords the file does not hold come from the keyring.
    if (m_passwordStore) {
        // Set before reading, so GetPasswordPlace names the keyring whenever one is installed,
        // even if it holds nothing.
        m_passwordsInStore = true;
        // The keyring is asked only for passwords the file left empty: a value in the file wins,
        // and a keyring that has none leaves the password empty.
        for (auto& [key, password] : passwordKeys())
            if (password->empty())
                if (const auto kept = m_passwordStore->Read(key))
                    *password = *kept;
    }

    // LastOpened is read before FileHistory so that loadFileHistory can fall back to it when none
    // of the listed files exists.
    loadLastOpened(s.Read(kDatabaseFile, "LastOpened", ""));
    loadFileHistory(s.Read(kDatabaseFile, "FileHistory", ""));
    m_taskColumns->SetVisibility(s.Read(kColumnsVisible, "TaskColumnListVisible", ""));
    m_emailSubjectTask = s.Read(kEMail, "EMailSubjectTask", kDefaultSubjectTask);
    m_emailSubjectTaskList = s.Read(kEMail, "EMailSubjectTaskList", kDefaultSubjectTaskList);
    m_attachCSV = s.Read(kEMail, "AttachCSV", true);

    // Hot keys load only when a component is set; SetHotKeys loads them itself when one is set
    // later.
    if (m_hotKeys)
        loadHotKeys();
}

void TTMApplicationPropManager::Save() {
    // Without a file name nothing is written: not the file, the keyring or the hot keys.
    if (m_fileName.empty())
        return;
    // Keys the program does not know (written by another version) are kept.
    std::unique_ptr<TSettings> settings;
    try {
        settings = std::make_unique<TSettings>(m_fileName);
    } catch (const EReadError&) {
        settings = std::make_unique<TSettings>(m_fileName, TSettings::EContent::Empty);
    }
    TSettings& s = *settings;
    s.Write(kOptions, "MinimizeOnStartUp", m_minimizeOnStartUp);
    s.Write(kOptions, "AutoRun", m_autoRun);
    s.Write(kOptions, "AutoSaveMin", m_autoSaveMin);
    s.Write(kOptions, "ShowTipsAtStartup", m_showTipsAtStartup);
    s.Write(kOptions, "MinimizeByEsc", m_minimizeByEsc);
    s.Write(kOptions, "MinimizeToTray", m_minimizeToTray);
    s.Write(kOptions, "GridRowHeight", m_gridRowHeight);
    s.Write(kOptions, "CrossOutDone", m_crossOutDone);
    s.Write(kOptions, "NoteAsPlainText", m_noteAsPlainText);
    s.Write(kOptions, "NativeStyle", m_nativeStyle);
    s.Write(kOptions, "LookAndFeel", m_lookAndFeel);
    s.Write(kOptions, "RoundEA", m_roundEA);
    s.Write(kOptions, "BackupCount", m_backupCount);

    s.Write(kSmtp, "Host", m_smtpHost);
    s.Write(kSmtp, "User", m_smtpUser);
    // In the keyring when it takes all three, else in the file.
    m_passwordsInStore = m_passwordStore != nullptr;
    // The && stops at the first refusal, so the passwords after it are not sent to the keyring. An
    // empty password is still sent, which removes its entry.
    for (auto& [key, password] : passwordKeys())
        m_passwordsInStore = m_passwordsInStore && m_passwordStore->Write(key, *password);
    // While the keyring holds all three, the file gets empty password values, so an old copy in
    // the file is cleared; Load then refills the empty values from the keyring.
    const auto fileText = [this](const std::string& password) {
        return m_passwordsInStore ? std::string() : password;
    };
    s.Write(kSmtp, "Password", fileText(m_smtpPassword));
    s.Write(kSmtp, "SenderEMail", m_smtpSenderEMail);
    s.Write(kSmtp, "SenderName", m_smtpSenderName);
    s.Write(kSmtp, "Type", m_smtpType);
    s.Write(kSmtp, "Port", m_smtpPort);

    s.Write(kFtp, "Host", m_ftpHost);
    s.Write(kFtp, "Port", m_ftpPort);
    s.Write(kFtp, "User", m_ftpUser);
    s.Write(kFtp, "Password", fileText(m_ftpPassword));
    s.Write(kFtp, "Outdir", m_ftpOutdir);
    s.Write(kFtp, "HTTPAdress", m_ftpHTTPAdress);
    s.Write(kFtp, "SendNotify", m_ftpSendNotify);

    s.Write(kFtpProxy, "Using", m_ftpProxyUsing);
    s.Write(kFtpProxy, "Host", m_ftpProxyHost);
    s.Write(kFtpProxy, "User", m_ftpProxyUser);
    s.Write(kFtpProxy, "Password", fileText(m_ftpProxyPassword));
    s.Write(kFtpProxy, "Port", m_ftpProxyPort);
    s.Write(kFtpProxy, "Type", m_ftpProxyType);

    s.Write(kDatabaseFile, "LastOpened", m_lastOpened);
    // The whole history is one value, encoded here and decoded by fromCommaText in
    // loadFileHistory.
    s.Write(kDatabaseFile, "FileHistory", toCommaText(m_fileHistory));
    s.Write(kColumnsVisible, "TaskColumnListVisible", m_taskColumns->GetVisibility());
    s.Write(kEMail, "EMailSubjectTask", m_emailSubjectTask);
    s.Write(kEMail, "EMailSubjectTaskList", m_emailSubjectTaskList);
    s.Write(kEMail, "AttachCSV", m_attachCSV);
    // The SMTP, FTP and proxy passwords are in it.
    s.SetPrivate(true);
    // The file is written only here, after every key. The keyring writes above have already
    // happened even if this raises.
    s.UpdateFile();

    if (m_hotKeys)
        m_hotKeys->SaveHotKeys();
}

void TTMApplicationPropManager::SetHotKeys(IHotKeyComponent* component) {
    // Passing the current component again does nothing, so its hot keys are neither cleared nor
    // reloaded.
    if (component == m_hotKeys)
        return;
    // The old component's keys are cleared before the pointer moves, so they do not stay
    // registered.
    if (m_hotKeys)
        m_hotKeys->ClearHotKeys();
    m_hotKeys = component;
    if (m_hotKeys)
        loadHotKeys();
}

void TTMApplicationPropManager::loadHotKeys() {
    IHotKeyComponent& hotKeys = *m_hotKeys;
    hotKeys.SetIniFileName(m_hotKeyFileName);
    hotKeys.LoadHotKeys();
    // Fewer than three loaded keys reset the set to Ctrl+Alt+S, Ctrl+Alt+H and Ctrl+Alt+A, in that
    // order, and write it back to the hot-key file.
    if (hotKeys.GetHotKeyCount() < 3) {
        constexpr auto kControlAlt = static_cast<std::uint8_t>(modControl | modAlt);
        hotKeys.ClearHotKeys();
        hotKeys.AddHotKey(kControlAlt, virtKeyOfLetter('S'), true);
        hotKeys.AddHotKey(kControlAlt, virtKeyOfLetter('H'), true);
        hotKeys.AddHotKey(kControlAlt, virtKeyOfLetter('A'), true);
        hotKeys.SaveHotKeys();
    }
    // Through the manager, so that a handler given later (the main window's Create Task) is used.
    hotKeys.SetHotKeyHandler(0, [this] {
        if (m_restoreHandler)
            m_restoreHandler();
    });
    hotKeys.SetHotKeyHandler(1, [this] {
        if (m_minimizeHandler)
            m_minimizeHandler();
    });
    hotKeys.SetHotKeyHandler(2, [this] {
        if (m_newTaskHandler)
            m_newTaskHandler();
    });
}

// Copies the SMTP settings field by field; the SMTP type becomes the client's AuthType.
TSmtpSettings SmtpSettingsOf(const TTMApplicationPropManager& s) {
    TSmtpSettings smtp;
    smtp.Host = s.GetSmtpHost();
    smtp.Port = s.GetSmtpPort();
    smtp.User = s.GetSmtpUser();
    smtp.Password = s.GetSmtpPassword();
    smtp.AuthType = s.GetSmtpType();
    smtp.SenderName = s.GetSmtpSenderName();
    smtp.SenderEMail = s.GetSmtpSenderEMail();
    return smtp;
}

TFtpSettings FtpSettingsOf(const TTMApplicationPropManager& s) {
    TFtpSettings ftp;
    ftp.Host = s.GetFtpHost();
    ftp.Port = s.GetFtpPort();
    ftp.User = s.GetFtpUser();
    ftp.Password = s.GetFtpPassword();
    ftp.Outdir = s.GetFtpOutdir();
    ftp.HTTPAdress = s.GetFtpHTTPAdress();
    ftp.SendNotify = s.GetFtpSendNotify();
    ftp.Proxy.Using = s.GetFtpProxyUsing();
    ftp.Proxy.Host = s.GetFtpProxyHost();
    ftp.Proxy.Port = s.GetFtpProxyPort();
    ftp.Proxy.User = s.GetFtpProxyUser();
    ftp.Proxy.Password = s.GetFtpProxyPassword();
    ftp.Proxy.Type = s.GetFtpProxyType();
    return ftp;
}

} // namespace qel
