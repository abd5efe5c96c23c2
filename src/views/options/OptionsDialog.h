#pragma once

// TFrmOptions, the "Options" dialog: the application settings of the settings manager on pages
// ("General", "Appearance", "Tasks List", "SMTP", "FTP", "E-Mail", "Global Hotkeys"), the task
// columns of mail reports, the three global hot keys and the database password. Every control is
// filled from the settings when the dialog is made; "Ok" writes every control back through the
// settings' setters (which run their change callbacks group by group), applies the password and
// saves the settings; "Cancel" changes nothing. The last active page is kept in the dialog's
// placement file.

#include "messaging/SmtpClient.h"
#include "views/framework/DialogBase.h"

#include <QImage>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;

namespace qel {

class IHotKeyComponent;
class TTMApplicationPropManager;

// What the dialog needs from outside the settings; every member may stay empty.
struct TOptionsHooks {
    // The open database's password state when the dialog opens; without it (no database open) the
    // password controls are disabled.
    std::function<std::pair<bool, std::string>()> GetPassword;
    // Asks for a new password ("Create a new password"); false when the user cancelled.
    std::function<bool(std::string& password)> AskNewPassword;
    // Run on "Ok" only: sets the database's password flag and password, then saves the database.
    std::function<void(bool protect, const std::string& password)> ApplyPassword;

    // Sends the test message with the given SMTP settings and reports once (from any thread) whether
    // it went out and the client's last text.
    using TSmtpTestDone = std::function<void(bool ok, std::string message)>;
    std::function<void(const TSmtpSettings&, TSmtpTestDone)> TestSmtp;

    // The key table's names by ordinal (0 is "None"); the key lists of the hot-key rows hold the
    // entries from ordinal 1 on.
    std::vector<std::string> HotKeyNames;
};

inline constexpr const char* kOptionsCaption = "Options";
inline constexpr const char* kHotKeysUnavailable = "Global hot keys are not available on this desktop.";
inline constexpr const char* kHotKeyNotRegistered = "not registered";
inline constexpr const char* kSmtpTestRunning = "Sending the test message...";
inline constexpr const char* kSmtpTestOk = "OK";

class TFrmOptions : public TFrmBase {
    Q_OBJECT
public:
    static constexpr int kHotKeyRows = 3;

    TFrmOptions(QWidget* parent, TTMApplicationPropManager& settings, TOptionsHooks hooks = {});
    ~TFrmOptions() override;

    // "Ok": stores every control into the settings, applies the password, saves the settings and
    // closes. A settings file that cannot be written is reported and the dialog stays open.
    void Ok() override;

    // The page control (its pages in order); its current page is remembered.
    QTabWidget* GetPages() const { return m_pages; }
    QPushButton* GetOkButton() const { return m_okButton; }
    QPushButton* GetCancelButton() const { return m_cancelButton; }

protected:
    void done(int result) override;

private:
    struct THotKeyRow {
        QCheckBox* enabled = nullptr;
        QCheckBox* ctrl = nullptr;
        QCheckBox* shift = nullptr;
        QCheckBox* alt = nullptr;
        QCheckBox* win = nullptr;
        QComboBox* key = nullptr;
        QLabel* state = nullptr;
    };
    class TTestRelay;

    QWidget* buildGeneralPage();
    QWidget* buildAppearancePage();
    QWidget* buildTasksListPage();
    QWidget* buildSmtpPage();
    QWidget* buildFtpPage();
    QWidget* buildEMailPage();
    QWidget* buildHotKeysPage();

    void fillControls();
    void fillHotKeys();
    void storeControls();
    void storeHotKeys();
    void updateEnabling();
    void passwordToggled(bool checked);
    void changePassword();
    void smtpTypeChosen(int index);
    void startSmtpTest();
    void smtpTestDone(bool ok, const std::string& message);
    TSmtpSettings editedSmtpSettings() const;
    void restoreActivePage();
    void storeActivePage() const;

    TTMApplicationPropManager& m_settings;
    TOptionsHooks m_hooks;
    IHotKeyComponent* m_hotKeys = nullptr;
    bool m_hotKeysEditable = false;
    bool m_hasPasswordControl = false;
    bool m_hasPassword = false; // the database (or this dialog) holds a password
    std::string m_password;
    std::shared_ptr<TTestRelay> m_testRelay;

    QTabWidget* m_pages = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;

    QCheckBox* m_autoRun = nullptr;
    QCheckBox* m_minimizeOnStartUp = nullptr;
    QCheckBox* m_passwordProtection = nullptr;
    QPushButton* m_changePassword = nullptr;
    QSpinBox* m_autoSaveMin = nullptr;
    QCheckBox* m_minimizeByEsc = nullptr;
    QCheckBox* m_minimizeToTray = nullptr;
    QSpinBox* m_backupCount = nullptr;

    QComboBox* m_lookAndFeel = nullptr;
    QCheckBox* m_nativeStyle = nullptr;

    QSpinBox* m_gridRowHeight = nullptr;
    QCheckBox* m_crossOutDone = nullptr;
    QCheckBox* m_noteAsPlainText = nullptr;
    QComboBox* m_roundEA = nullptr;

    QLineEdit* m_smtpHost = nullptr;
    QLineEdit* m_smtpUser = nullptr;
    QLineEdit* m_smtpPassword = nullptr;
    QComboBox* m_smtpType = nullptr;
    QSpinBox* m_smtpPort = nullptr;
    QLineEdit* m_smtpSenderName = nullptr;
    QLineEdit* m_smtpSenderEMail = nullptr;
    QPushButton* m_smtpTest = nullptr;
    QLabel* m_smtpTestStatus = nullptr;

    QLineEdit* m_ftpHost = nullptr;
    QSpinBox* m_ftpPort = nullptr;
    QLineEdit* m_ftpUser = nullptr;
    QLineEdit* m_ftpPassword = nullptr;
    QLineEdit* m_ftpOutdir = nullptr;
    QCheckBox* m_ftpSendNotify = nullptr;
    QLineEdit* m_ftpHTTPAdress = nullptr;
    QCheckBox* m_proxyUsing = nullptr;
    QLineEdit* m_proxyHost = nullptr;
    QSpinBox* m_proxyPort = nullptr;
    QLineEdit* m_proxyUser = nullptr;
    QLineEdit* m_proxyPassword = nullptr;
    QComboBox* m_proxyType = nullptr;

    QTableWidget* m_fields = nullptr;
    QComboBox* m_subjectTask = nullptr;
    QComboBox* m_subjectTaskList = nullptr;
    QCheckBox* m_attachCSV = nullptr;

    QLabel* m_hotKeysUnavailable = nullptr;
    std::array<THotKeyRow, kHotKeyRows> m_hotKeyRows;
};

// FTP proxy "Type": list position 0 is stored as 0, position p >= 1 as p + 1, and back.
int ProxyTypeToStored(int position);
int ProxyTypeFromStored(int stored);

// Each page of the dialog, as it looks, for the documentation: page caption and picture.
std::vector<std::pair<QString, QImage>> RenderOptionsPages(TFrmOptions& dialog);

} // namespace qel
