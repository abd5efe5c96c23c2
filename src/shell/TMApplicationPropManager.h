#pragma once

// The program's settings: every user preference (as opposed to the data of a database), kept in
// one INI file, "Dsk/" + program name + ".dsk" in the application folder. The settings manager
// holds them in memory, loads them once at start-up, saves them when asked and tells the command
// module about changes through four change callbacks (general, grid, SMTP, FTP). It also keeps the
// list of recently opened databases, owns the report column list and binds the three global hot
// keys.

#include "database/FormatConstants.h"
#include "messaging/FtpClient.h"
#include "messaging/SmtpClient.h"
#include "model/TaskColumnList.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

class IHotKeyComponent;
class IPasswordStore;
struct TAppFolders;

// The comma text of a list: entries joined with ","; an entry holding a blank (or any character up
// to the blank), a comma or a double quote is written between double quotes with inner double
// quotes doubled. A list of one empty entry is written as two double quotes.
std::string toCommaText(const std::vector<std::string>& entries);
// Splits at commas and at blanks outside double quotes.
std::vector<std::string> fromCommaText(std::string_view text);

class TTMApplicationPropManager {
public:
    using TChangeCallback = std::function<void(TTMApplicationPropManager&)>;
    using THandler = std::function<void()>;

    static constexpr std::size_t kMaxFileHistory = 10;

    TTMApplicationPropManager();
    ~TTMApplicationPropManager();
    TTMApplicationPropManager(const TTMApplicationPropManager&) = delete;
    TTMApplicationPropManager& operator=(const TTMApplicationPropManager&) = delete;

    // The settings file; Load and Save do nothing while it is empty.
    void SetFileName(std::string fileName) { m_fileName = std::move(fileName); }
    const std::string& GetFileName() const { return m_fileName; }
    // The hot-key file, "Dsk/" + program name + "_hotkey_pro.dsk".
    void SetHotKeyFileName(std::string fileName) { m_hotKeyFileName = std::move(fileName); }
    const std::string& GetHotKeyFileName() const { return m_hotKeyFileName; }
    // The "Data/" folder, where "demo.qeldb" is looked for when no database was used yet.
    void SetDataFolder(std::string folder) { m_dataFolder = std::move(folder); }
    // All three from the application's folders.
    void UseFolders(const TAppFolders& folders);

    // The desktop's keyring for the SMTP, FTP and proxy passwords (nullptr: the settings file keeps
    // them). Load reads there what the file does not hold; Save moves them there and leaves them out
    // of the file, or keeps them in the file when the keyring refuses.
    void SetPasswordStore(IPasswordStore* store) { m_passwordStore = store; }
    // Where the passwords were last kept: the keyring's name, or "the settings file".
    std::string GetPasswordPlace() const;

    // Reads every key (missing ones give their defaults), then the hot keys.
    void Load();
    // Writes every key with its current value, then the hot keys. A failure raises an error.
    void Save();

    std::uint8_t GetApplicationKind() const { return kApplicationKind; }
    std::string GetProductName() const;

    // "Options" (general unless stated)
    bool GetMinimizeOnStartUp() const { return m_minimizeOnStartUp; }
    void SetMinimizeOnStartUp(bool value);
    bool GetAutoRun() const { return m_autoRun; }
    void SetAutoRun(bool value);
    int GetAutoSaveMin() const { return m_autoSaveMin; }
    void SetAutoSaveMin(int value);
    // The auto-save timer's interval: "AutoSaveMin" × 60000 ms; 0 (never) for 0 or less.
    int GetAutoSaveIntervalMs() const;
    bool GetShowTipsAtStartup() const { return m_showTipsAtStartup; } // no callback
    void SetShowTipsAtStartup(bool value) { m_showTipsAtStartup = value; }
    bool GetMinimizeByEsc() const { return m_minimizeByEsc; }
    void SetMinimizeByEsc(bool value);
    bool GetMinimizeToTray() const { return m_minimizeToTray; }
    void SetMinimizeToTray(bool value);
    int GetGridRowHeight() const { return m_gridRowHeight; } // grid
    void SetGridRowHeight(int value);
    bool GetCrossOutDone() const { return m_crossOutDone; } // grid
    void SetCrossOutDone(bool value);
    bool GetNoteAsPlainText() const { return m_noteAsPlainText; } // grid
    void SetNoteAsPlainText(bool value);
    bool GetNativeStyle() const { return m_nativeStyle; }
    void SetNativeStyle(bool value);
    int GetLookAndFeel() const { return m_lookAndFeel; }
    void SetLookAndFeel(int value);
    // grid; also the mode of every estimated and actual time text (0 "Default", 1 "In Hours",
    // 2 "In Days"; other values count as "Default").
    int GetRoundEA() const { return m_roundEA; }
    void SetRoundEA(int value);
    // How many backups of the database each save keeps beside it (DatabaseBackup.h): "BackupCount",
    // 0 (none) to 99, default 5; values outside are clamped.
    int GetBackupCount() const { return m_backupCount; }
    void SetBackupCount(int value);

    // "Options_SMTP" (SMTP)
    const std::string& GetSmtpHost() const { return m_smtpHost; }
    void SetSmtpHost(const std::string& value);
    const std::string& GetSmtpUser() const { return m_smtpUser; }
    void SetSmtpUser(const std::string& value);
    const std::string& GetSmtpPassword() const { return m_smtpPassword; }
    void SetSmtpPassword(const std::string& value);
    const std::string& GetSmtpSenderEMail() const { return m_smtpSenderEMail; }
    void SetSmtpSenderEMail(const std::string& value);
    const std::string& GetSmtpSenderName() const { return m_smtpSenderName; }
    void SetSmtpSenderName(const std::string& value);
    int GetSmtpType() const { return m_smtpType; }
    void SetSmtpType(int value);
    int GetSmtpPort() const { return m_smtpPort; }
    void SetSmtpPort(int value);

    // "Options_FTP" (FTP)
    const std::string& GetFtpHost() const { return m_ftpHost; }
    void SetFtpHost(const std::string& value);
    int GetFtpPort() const { return m_ftpPort; }
    void SetFtpPort(int value);
    const std::string& GetFtpUser() const { return m_ftpUser; }
    void SetFtpUser(const std::string& value);
    const std::string& GetFtpPassword() const { return m_ftpPassword; }
    void SetFtpPassword(const std::string& value);
    const std::string& GetFtpOutdir() const { return m_ftpOutdir; }
    void SetFtpOutdir(const std::string& value);
    const std::string& GetFtpHTTPAdress() const { return m_ftpHTTPAdress; }
    void SetFtpHTTPAdress(const std::string& value);
    bool GetFtpSendNotify() const { return m_ftpSendNotify; }
    void SetFtpSendNotify(bool value);

    // "Options_FTPProxy" (FTP)
    bool GetFtpProxyUsing() const { return m_ftpProxyUsing; }
    void SetFtpProxyUsing(bool value);
    const std::string& GetFtpProxyHost() const { return m_ftpProxyHost; }
    void SetFtpProxyHost(const std::string& value);
    const std::string& GetFtpProxyUser() const { return m_ftpProxyUser; }
    void SetFtpProxyUser(const std::string& value);
    const std::string& GetFtpProxyPassword() const { return m_ftpProxyPassword; }
    void SetFtpProxyPassword(const std::string& value);
    int GetFtpProxyPort() const { return m_ftpProxyPort; }
    void SetFtpProxyPort(int value);
    int GetFtpProxyType() const { return m_ftpProxyType; }
    void SetFtpProxyType(int value);

    // "DatabaseFile" (no callback)
    const std::string& GetLastOpened() const { return m_lastOpened; }
    // Nothing when path equals the current value; otherwise stores it and moves it to the top of
    // the recent files (an entry equal to it ignoring letter case is removed), keeping at most ten.
    void SetLastOpened(const std::string& path);
    // Recently opened database files, newest first.
    const std::vector<std::string>& GetFileHistory() const { return m_fileHistory; }
    void SetFileHistory(std::vector<std::string> files) { m_fileHistory = std::move(files); }

    // "TaskColumnListVisible": the report columns (owned) and their visibility text (no callback).
    TTaskColumnList& GetTaskColumnList() { return *m_taskColumns; }
    const TTaskColumnList& GetTaskColumnList() const { return *m_taskColumns; }

    // "EMail" (no callback)
    const std::string& GetEMailSubjectTask() const { return m_emailSubjectTask; }
    void SetEMailSubjectTask(const std::string& value) { m_emailSubjectTask = value; }
    const std::string& GetEMailSubjectTaskList() const { return m_emailSubjectTaskList; }
    void SetEMailSubjectTaskList(const std::string& value) { m_emailSubjectTaskList = value; }
    bool GetAttachCSV() const { return m_attachCSV; }
    void SetAttachCSV(bool value) { m_attachCSV = value; }

    // The hot-key handlers; hot keys 0, 1 and 2 run them (also when replaced later).
    void SetRestoreHandler(THandler handler) { m_restoreHandler = std::move(handler); }
    void SetMinimizeHandler(THandler handler) { m_minimizeHandler = std::move(handler); }
    void SetNewTaskHandler(THandler handler) { m_newTaskHandler = std::move(handler); }
    // The hot-key component (not owned; nullptr for none). When it differs from the current one the
    // old one's hot keys are cleared, and the new one is pointed at the hot-key file, loaded (with
    // the three defaults put in and saved when it holds fewer than three) and bound.
    void SetHotKeys(IHotKeyComponent* component);
    IHotKeyComponent* GetHotKeys() const { return m_hotKeys; }

    void SetOnGeneralChange(TChangeCallback callback) { m_onGeneralChange = std::move(callback); }
    void SetOnGridChange(TChangeCallback callback) { m_onGridChange = std::move(callback); }
    void SetOnSmtpChange(TChangeCallback callback) { m_onSmtpChange = std::move(callback); }
    void SetOnFtpChange(TChangeCallback callback) { m_onFtpChange = std::move(callback); }
    // Runs each installed callback once, in the order general, grid, SMTP, FTP (start-up).
    void RunChangeCallbacks();

private:
    // The keyring key and the member of each password.
    std::vector<std::pair<std::string, std::string*>> passwordKeys();
    enum class EGroup { None, General, Grid, Smtp, Ftp };
    template <typename T>
    void change(T& field, const T& value, EGroup group);
    void notify(EGroup group);
    void loadLastOpened(const std::string& stored);
    void loadFileHistory(const std::string& commaText);
    void loadHotKeys();

    std::string m_fileName;
    std::string m_hotKeyFileName;
    std::string m_dataFolder;

    bool m_minimizeOnStartUp = false;
    bool m_autoRun = true;
    int m_autoSaveMin = 2;
    bool m_showTipsAtStartup = true;
    bool m_minimizeByEsc = false;
    bool m_minimizeToTray = false;
    int m_gridRowHeight = 22;
    bool m_crossOutDone = true;
    bool m_noteAsPlainText = true;
    bool m_nativeStyle = true;
    int m_lookAndFeel = 2;
    int m_roundEA = 1;
    int m_backupCount = 5;

    std::string m_smtpHost;
    std::string m_smtpUser;
    IPasswordStore* m_passwordStore = nullptr;
    bool m_passwordsInStore = false;
    std::string m_smtpPassword;
    std::string m_smtpSenderEMail;
    std::string m_smtpSenderName;
    int m_smtpType = 1;
    int m_smtpPort = 25;

    std::string m_ftpHost;
    int m_ftpPort = 21;
    std::string m_ftpUser;
    std::string m_ftpPassword;
    std::string m_ftpOutdir;
    std::string m_ftpHTTPAdress;
    bool m_ftpSendNotify = true;

    bool m_ftpProxyUsing = false;
    std::string m_ftpProxyHost;
    std::string m_ftpProxyUser;
    std::string m_ftpProxyPassword;
    int m_ftpProxyPort = 3128;
    int m_ftpProxyType = 0;

    std::string m_lastOpened;
    std::vector<std::string> m_fileHistory;
    std::unique_ptr<TTaskColumnList> m_taskColumns;
    std::string m_emailSubjectTask = "%TaskName%, %TaskDueDate%";
    std::string m_emailSubjectTaskList = "Tasks info(%TaskCount%)";
    bool m_attachCSV = true;

    IHotKeyComponent* m_hotKeys = nullptr;
    THandler m_restoreHandler;
    THandler m_minimizeHandler;
    THandler m_newTaskHandler;

    TChangeCallback m_onGeneralChange;
    TChangeCallback m_onGridChange;
    TChangeCallback m_onSmtpChange;
    TChangeCallback m_onFtpChange;
};

// The SMTP and FTP clients' settings from the program's settings.
TSmtpSettings SmtpSettingsOf(const TTMApplicationPropManager& settings);
TFtpSettings FtpSettingsOf(const TTMApplicationPropManager& settings);

} // namespace qel
