// The options dialog as the user meets it: filled from a real settings manager with a temporary
// settings file, changed with real keys and clicks, "Ok" writing the file and "Cancel" leaving it
// alone; the remembered page, the hot-key rows, the password hooks and the SMTP test.

#include "views/options/OptionsDialog.h"

#include "shell/HotKeyComponent.h"
#include "shell/IniFile.h"
#include "shell/TMApplicationPropManager.h"
#include "support/GuiApplication.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace qel {
namespace {

// A hot-key component that keeps its hot keys in memory and records every change.
class FakeHotKeys final : public IHotKeyComponent {
public:
    // The three file hooks do nothing, so this fake never reads or writes a hot-key file and its
    // whole state is the keys vector.
    void SetIniFileName(const std::string&) override {}
    void LoadHotKeys() override {}
    void SaveHotKeys() override {}
    int GetHotKeyCount() const override { return static_cast<int>(keys.size()); }
    void ClearHotKeys() override { keys.clear(); }
    // Copies enabled into both trailing fields of THotKeyInfo. Row 0 of the hot-key test is built
    // the same way, and its state label is empty.
    void AddHotKey(std::uint8_t modifiers, std::uint8_t virtKey, bool enabled) override {
        keys.push_back({modifiers, virtKey, enabled, enabled});
    }
    void SetHotKeyHandler(int, std::function<void()>) override {}
    // at() throws std::out_of_range on a row the fake doesn't hold, so a dialog asking for a
    // missing row fails the test instead of reading past the vector.
    THotKeyInfo GetHotKey(int index) const override { return keys.at(static_cast<std::size_t>(index)); }
    // Every call is logged before it is applied, even when the value is unchanged. The log
    // therefore counts writes, not differences: in the hot-key test, row 1 appears in changes
    // though nothing about it was edited.
    void SetHotKey(int index, const THotKeyInfo& hotKey) override {
        changes.push_back(hotKey);
        keys.at(static_cast<std::size_t>(index)) = hotKey;
    }
    // With false, the dialog disables every hot-key row, shows the unavailable label and writes
    // nothing back on Ok, as HotKeyRowsAreDisabledWhereTheDesktopHasNoHotKeys checks.
    bool IsAvailable() const override { return available; }

    std::vector<THotKeyInfo> keys;
    std::vector<THotKeyInfo> changes;
    bool available = true;
};

// Each test gets its own temporary directory holding the settings file, the hot-key file and the
// dialog layout file. It also gets counters for the general and SMTP change callbacks, which the
// Ok and Cancel tests compare.
class OptionsDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::guiApplication();
        ASSERT_TRUE(m_dir.isValid());
        m_settingsFile = m_dir.filePath(QStringLiteral("Qeltasks.dsk")).toStdString();
        m_layoutFolder = m_dir.path().toStdString() + "/";
        // SetLayoutFolder is static and affects every TFrmBase, which is why TearDown clears it.
        // The trailing "/" matters because callers append a file name directly, as in
        // m_layoutFolder + "TFrmOptions.dsk".
        TFrmBase::SetLayoutFolder(m_layoutFolder);
        m_settings.SetFileName(m_settingsFile);
        m_settings.SetHotKeyFileName(m_dir.filePath(QStringLiteral("hotkeys.dsk")).toStdString());
        // The callbacks only count calls, so a test can tell whether Ok reported a change and
        // whether Cancel stayed silent.
        m_settings.SetOnGeneralChange([this](TTMApplicationPropManager&) { ++generalChanges; });
        m_settings.SetOnSmtpChange([this](TTMApplicationPropManager&) { ++smtpChanges; });
    }
    void TearDown() override {
        // The FakeHotKeys a test hands over is a local of the test body and is already destroyed
        // here. Detaching it keeps m_settings from holding a dangling pointer.
        m_settings.SetHotKeys(nullptr);
        TFrmBase::SetLayoutFolder({});
    }

    // Writes the settings file with the given lines and loads it.
    void loadSettings(const std::string& text) {
        QFile file(QString::fromStdString(m_settingsFile));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.data(), static_cast<qint64>(text.size()));
        file.close();
        m_settings.Load();
    }

    // Empty default hooks leave the dialog without a database, so its password controls are
    // disabled. The loop appends names to whatever HotKeyNames the caller passed. A letter's
    // ordinal is named by the letter, so virtKeyOfLetter('H') shows as "H" and one step down from
    // "A" gives "B"; every other ordinal is named like "Key5".
    std::unique_ptr<TFrmOptions> open(TOptionsHooks hooks = {}) {
        // The key table's size, with the letters at their ordinals.
        for (int ordinal = 0; ordinal < 103; ++ordinal)
            hooks.HotKeyNames.push_back(ordinal >= virtKeyOfLetter('A') && ordinal <= virtKeyOfLetter('Z')
                                            ? std::string(1, static_cast<char>('A' + ordinal - kVirtKeyA))
                                            : "Key" + std::to_string(ordinal));
        // With no parent, the unique_ptr alone owns the dialog. show() makes the widgets visible,
        // so key clicks, tab clicks and isHidden checks act as they would for a user.
        auto dialog = std::make_unique<TFrmOptions>(nullptr, m_settings, std::move(hooks));
        dialog->show();
        return dialog;
    }

    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros only compile in functions
    // returning void; the failure message names the missing object.
    template <typename T>
    static T* find(const TFrmOptions& dialog, const char* name) {
        T* widget = dialog.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // Clicks the page's tab.
    static void showPage(TFrmOptions& dialog, const QString& caption) {
        QTabBar* bar = dialog.GetPages()->tabBar();
        for (int i = 0; i < bar->count(); ++i)
            if (bar->tabText(i) == caption) {
                QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
                ASSERT_EQ(dialog.GetPages()->currentIndex(), i);
                return;
            }
        FAIL() << caption.toStdString();
    }

    // Ctrl+A selects the field's current contents, so the typed text replaces them: typing "15"
    // into a spin box holding 5 gives 15, not 515.
    static void typeInto(QWidget* field, const QString& text) {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, text);
    }

    // Reads the file back from disk, so checks see what Save wrote rather than the values held in
    // memory.
    TIniFile file() const { return TIniFile::Load(m_settingsFile); }
    std::string fileBytes() const {
        QFile f(QString::fromStdString(m_settingsFile));
        // Returns an empty string when the file can't be opened. The Cancel test uses this for a
        // byte-for-byte comparison.
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    }

    QTemporaryDir m_dir;
    std::string m_settingsFile;
    std::string m_layoutFolder;
    TTMApplicationPropManager m_settings;
    int generalChanges = 0;
    int smtpChanges = 0;
};

TEST_F(OptionsDialogTest, ShowsItsPagesAndTheStoredValuesClampedToTheirRanges) {
    loadSettings("[Options]\r\nAutoSaveMin=0\r\n[Options_SMTP]\r\nType=0\r\nHost=smtp.example.org\r\n"
                 "[Options_FTPProxy]\r\nType=0\r\n");
    // Values that reach the settings from elsewhere, beyond what the controls allow.
    m_settings.SetLookAndFeel(99);
    // These setters bypass the controls; the expectations below show each control clamping or
    // mapping the stored value.
    m_settings.SetGridRowHeight(100);
    m_settings.SetRoundEA(-1);
    m_settings.SetSmtpPort(123456);
    auto dialog = open();
    EXPECT_EQ(dialog->windowTitle(), "Options");
    QStringList pages;
    for (int i = 0; i < dialog->GetPages()->count(); ++i)
        pages << dialog->GetPages()->tabText(i);
    EXPECT_EQ(pages, QStringList(
                         {"General", "Appearance", "Tasks List", "SMTP", "FTP", "E-Mail", "Global Hotkeys"}));

    // AutoSaveMin 0 shows as 1, row height 100 as 40 and port 123456 as 99999. Look-and-feel 99
    // falls to "Office2003", rounding -1 to "Default", and proxy type 0 shows "HTTP Proxy With
    // FTP".
    EXPECT_EQ(find<QSpinBox>(*dialog, "SpinAutoSaveMin")->value(), 1);
    EXPECT_EQ(find<QComboBox>(*dialog, "ComboLookAndFeel")->currentText(), "Office2003");
    EXPECT_EQ(find<QSpinBox>(*dialog, "SpinGridRowHeight")->value(), 40);
    EXPECT_EQ(find<QComboBox>(*dialog, "ComboRoundEA")->currentText(), "Default");
    EXPECT_EQ(find<QSpinBox>(*dialog, "SpinSmtpPort")->value(), 99999);
    EXPECT_EQ(find<QLineEdit>(*dialog, "EditSmtpHost")->text(), "smtp.example.org");
    EXPECT_EQ(find<QComboBox>(*dialog, "ComboFtpProxyType")->currentText(), "HTTP Proxy With FTP");
    EXPECT_EQ(find<QSpinBox>(*dialog, "SpinBackupCount")->value(), 5);
    // Defaults of the untouched keys.
    EXPECT_TRUE(find<QCheckBox>(*dialog, "CheckAutoRun")->isChecked());
    EXPECT_EQ(find<QSpinBox>(*dialog, "SpinFtpPort")->value(), 21);
    EXPECT_EQ(find<QSpinBox>(*dialog, "SpinFtpProxyPort")->value(), 3128);
    // Enabling as filled: authentication "None", notification on, no proxy.
    EXPECT_FALSE(find<QLineEdit>(*dialog, "EditSmtpUser")->isEnabled());
    EXPECT_FALSE(find<QLineEdit>(*dialog, "EditSmtpPassword")->isEnabled());
    EXPECT_TRUE(find<QLineEdit>(*dialog, "EditFtpHTTPAdress")->isEnabled());
    for (const char* name : {"EditFtpProxyHost", "SpinFtpProxyPort", "EditFtpProxyUser",
                             "EditFtpProxyPassword", "ComboFtpProxyType"})
        EXPECT_FALSE(find<QWidget>(*dialog, name)->isEnabled()) << name;
    // No database: no password controls.
    EXPECT_FALSE(find<QCheckBox>(*dialog, "CheckPasswordProtection")->isEnabled());
    EXPECT_FALSE(find<QPushButton>(*dialog, "ButtonChangePassword")->isEnabled());
}

TEST_F(OptionsDialogTest, OkWritesTheChangedControlsIntoTheSettingsFile) {
    // Writes the defaults first, so the file exists before the dialog opens and the checks after
    // Ok read what Ok wrote over them.
    m_settings.Save();
    auto dialog = open();

    QTest::keyClick(find<QCheckBox>(*dialog, "CheckAutoRun"), Qt::Key_Space);
    typeInto(find<QSpinBox>(*dialog, "SpinAutoSaveMin"), QStringLiteral("15"));
    typeInto(find<QSpinBox>(*dialog, "SpinBackupCount"), QStringLiteral("0"));

    showPage(*dialog, "Appearance");
    // One step down from the default look-and-feel is stored as "3" below.
    QTest::keyClick(find<QComboBox>(*dialog, "ComboLookAndFeel"), Qt::Key_Down);

    showPage(*dialog, "SMTP");
    typeInto(find<QLineEdit>(*dialog, "EditSmtpHost"), QStringLiteral("mail.example.org"));
    // The default type is Login, as LoginTlsMovesOnlyTheDefaultPort shows, so one step down
    // reaches Login(TLS), stored as "2". The untouched port jumps to 465.
    QTest::keyClick(find<QComboBox>(*dialog, "ComboSmtpType"), Qt::Key_Down); // "Login(TLS)"
    EXPECT_EQ(find<QSpinBox>(*dialog, "SpinSmtpPort")->value(), 465);

    showPage(*dialog, "FTP");
    QTest::keyClick(find<QCheckBox>(*dialog, "CheckFtpProxyUsing"), Qt::Key_Space);
    QTest::keyClick(find<QComboBox>(*dialog, "ComboFtpProxyType"), Qt::Key_Down); // "Open"
    QTest::keyClick(find<QCheckBox>(*dialog, "CheckFtpSendNotify"), Qt::Key_Space);
    // Unchecking the notification disables the HTTP address field, the opposite of the enabled
    // state shown when the dialog is first filled.
    EXPECT_FALSE(find<QLineEdit>(*dialog, "EditFtpHTTPAdress")->isEnabled());

    showPage(*dialog, "E-Mail");
    // The table's rows follow the task column list, so row 0 carries column 0's caption.
    // Unchecking it makes the stored TaskColumnListVisible value start with "0".
    auto* fields = find<QTableWidget>(*dialog, "CheckListFields");
    EXPECT_EQ(fields->item(0, 0)->text(),
              QString::fromStdString(m_settings.GetTaskColumnList().GetColumn(0)->Caption));
    fields->setFocus();
    fields->setCurrentCell(0, 0);
    QTest::keyClick(fields, Qt::Key_Space);
    EXPECT_EQ(fields->item(0, 0)->checkState(), Qt::Unchecked);
    // The subject combo is editable; the typed text, placeholder included, is stored literally
    // under EMail/EMailSubjectTask.
    typeInto(find<QComboBox>(*dialog, "ComboSubjectTask"), QStringLiteral("%TaskName% now"));

    // Takes a snapshot so only callbacks fired by Ok are counted, whatever opening the dialog or
    // the edits did to generalChanges.
    const int generalBefore = generalChanges;
    QTest::mouseClick(dialog->GetOkButton(), Qt::LeftButton);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_GT(generalChanges, generalBefore);
    EXPECT_GT(smtpChanges, 0);

    const TIniFile ini = file();
    EXPECT_EQ(ini.ReadString("Options", "AutoRun", ""), "N");
    EXPECT_EQ(ini.ReadString("Options", "AutoSaveMin", ""), "15");
    EXPECT_EQ(ini.ReadString("Options", "BackupCount", ""), "0");
    EXPECT_EQ(ini.ReadString("Options", "LookAndFeel", ""), "3");
    EXPECT_EQ(ini.ReadString("Options_SMTP", "Host", ""), "mail.example.org");
    EXPECT_EQ(ini.ReadString("Options_SMTP", "Type", ""), "2");
    EXPECT_EQ(ini.ReadString("Options_SMTP", "Port", ""), "465");
    EXPECT_EQ(ini.ReadString("Options_FTP", "SendNotify", ""), "N");
    EXPECT_EQ(ini.ReadString("Options_FTPProxy", "Using", ""), "Y");
    EXPECT_EQ(ini.ReadString("Options_FTPProxy", "Type", ""), "2");
    EXPECT_EQ(ini.ReadString("TaskColumnListVisible", "TaskColumnListVisible", "").substr(0, 1), "0");
    EXPECT_EQ(ini.ReadString("EMail", "EMailSubjectTask", ""), "%TaskName% now");

    // Reopened, the stored proxy type 2 shows "Open".
    auto again = open();
    EXPECT_EQ(find<QComboBox>(*again, "ComboFtpProxyType")->currentText(), "Open");
}

// Cancel must leave the file byte-identical, the in-memory settings at their saved values and both
// change callbacks unfired.
TEST_F(OptionsDialogTest, CancelLeavesTheSettingsFileAndTheSettingsUnchanged) {
    m_settings.Save();
    const std::string before = fileBytes();
    auto dialog = open();
    QTest::keyClick(find<QCheckBox>(*dialog, "CheckAutoRun"), Qt::Key_Space);
    showPage(*dialog, "SMTP");
    typeInto(find<QLineEdit>(*dialog, "EditSmtpHost"), QStringLiteral("changed"));
    QTest::mouseClick(dialog->GetCancelButton(), Qt::LeftButton);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(fileBytes(), before);
    EXPECT_TRUE(m_settings.GetAutoRun());
    EXPECT_EQ(m_settings.GetSmtpHost(), "");
    EXPECT_EQ(generalChanges + smtpChanges, 0);
}

// Login(TLS) replaces only port 25 with 465; a port the user set, like 587, stays. Going back to
// Login doesn't undo the move.
TEST_F(OptionsDialogTest, LoginTlsMovesOnlyTheDefaultPort) {
    struct Case {
        int port;
        int expected;
    };
    for (const Case c : {Case{25, 465}, Case{587, 587}}) {
        // Each case opens a fresh dialog and types its own port, so the cases don't depend on each
        // other.
        auto dialog = open();
        showPage(*dialog, "SMTP");
        auto* port = find<QSpinBox>(*dialog, "SpinSmtpPort");
        typeInto(port, QString::number(c.port));
        auto* type = find<QComboBox>(*dialog, "ComboSmtpType");
        QTest::keyClick(type, Qt::Key_Down); // "Login(TLS)"
        EXPECT_EQ(port->value(), c.expected) << c.port;
        QTest::keyClick(type, Qt::Key_Up); // back to "Login"
        EXPECT_EQ(port->value(), c.expected) << c.port;
        // Reaching "None" disables the user field again.
        QTest::keyClick(type, Qt::Key_Up); // "None"
        EXPECT_FALSE(find<QLineEdit>(*dialog, "EditSmtpUser")->isEnabled());
    }
}

TEST_F(OptionsDialogTest, RemembersTheLastActivePage) {
    {
        auto dialog = open();
        EXPECT_EQ(dialog->GetPages()->currentIndex(), 0);
        showPage(*dialog, "FTP");
        QTest::mouseClick(dialog->GetCancelButton(), Qt::LeftButton);
    }
    // Cancel still stores the page. Index 4 is "FTP" in the page order General, Appearance, Tasks
    // List, SMTP, FTP, E-Mail, Global Hotkeys, and the file is named after the dialog class inside
    // the layout folder.
    EXPECT_EQ(TIniFile::Load(m_layoutFolder + "TFrmOptions.dsk").ReadInteger("Options", "ActivePage", -1), 4);
    auto dialog = open();
    EXPECT_EQ(dialog->GetPages()->tabText(dialog->GetPages()->currentIndex()), "FTP");
}

TEST_F(OptionsDialogTest, HotKeyRowsEditTheComponentOnOk) {
    // Row 0 is Ctrl+Alt+S, enabled and registered; row 1 is Ctrl+Alt+H, enabled but not
    // registered; row 2 is Ctrl+Alt+A, disabled.
    FakeHotKeys hotKeys;
    hotKeys.keys = {{modControl | modAlt, virtKeyOfLetter('S'), true, true},
                    {modControl | modAlt, virtKeyOfLetter('H'), true, false},
                    {modControl | modAlt, virtKeyOfLetter('A'), false, false}};
    m_settings.SetHotKeys(&hotKeys);
    auto dialog = open();
    showPage(*dialog, "Global Hotkeys");
    EXPECT_TRUE(find<QLabel>(*dialog, "LabelHotKeysUnavailable")->isHidden());
    EXPECT_EQ(find<QLabel>(*dialog, "LabelHotKeyState0")->text(), "");
    EXPECT_EQ(find<QLabel>(*dialog, "LabelHotKeyState1")->text(), "not registered");
    EXPECT_EQ(find<QComboBox>(*dialog, "ComboHotKey1")->currentText(), "H");
    EXPECT_TRUE(find<QCheckBox>(*dialog, "CheckHotKeyCtrl0")->isChecked());
    EXPECT_FALSE(find<QCheckBox>(*dialog, "CheckHotKeyShift0")->isChecked());
    // Row 2 is off: its editors are disabled until its box is checked.
    EXPECT_FALSE(find<QComboBox>(*dialog, "ComboHotKey2")->isEnabled());
    QTest::keyClick(find<QCheckBox>(*dialog, "CheckHotKey2"), Qt::Key_Space);
    EXPECT_TRUE(find<QComboBox>(*dialog, "ComboHotKey2")->isEnabled());
    QTest::keyClick(find<QCheckBox>(*dialog, "CheckHotKeyShift2"), Qt::Key_Space);
    // Row 2 ends as Ctrl+Alt+Shift+B, enabled.
    QTest::keyClick(find<QComboBox>(*dialog, "ComboHotKey2"), Qt::Key_Down); // "B"
    // Row 0's key list cleared.
    QTest::keyClick(find<QComboBox>(*dialog, "ComboHotKey0"), Qt::Key_Home);

    QTest::mouseClick(dialog->GetOkButton(), Qt::LeftButton);
    // Ok writes every row once, in row order, changed or not. ASSERT stops the test before the
    // indexing below if the count differs.
    ASSERT_EQ(hotKeys.changes.size(), 3U);
    EXPECT_EQ(hotKeys.changes[0], (THotKeyInfo{0, 0, false, false}));
    EXPECT_EQ(hotKeys.changes[1], (THotKeyInfo{modControl | modAlt, virtKeyOfLetter('H'), true, false}));
    // The new row's last field stays false.
    EXPECT_EQ(hotKeys.changes[2],
              (THotKeyInfo{modControl | modAlt | modShift, virtKeyOfLetter('B'), true, false}));
}

TEST_F(OptionsDialogTest, HotKeyRowsAreDisabledWhereTheDesktopHasNoHotKeys) {
    FakeHotKeys hotKeys;
    hotKeys.available = false;
    // The fake starts empty here, so the rows shown are whatever SetHotKeys put in.
    m_settings.SetHotKeys(&hotKeys); // puts in the three defaults
    auto dialog = open();
    showPage(*dialog, "Global Hotkeys");
    EXPECT_EQ(find<QLabel>(*dialog, "LabelHotKeysUnavailable")->text(),
              "Global hot keys are not available on this desktop.");
    EXPECT_FALSE(find<QLabel>(*dialog, "LabelHotKeysUnavailable")->isHidden());
    for (const char* name :
         {"CheckHotKey0", "CheckHotKeyCtrl0", "ComboHotKey0", "CheckHotKey2", "ComboHotKey2"})
        EXPECT_FALSE(find<QWidget>(*dialog, name)->isEnabled()) << name;
    QTest::mouseClick(dialog->GetOkButton(), Qt::LeftButton);
    // Even with Ok clicked, nothing is written to an unavailable component.
    EXPECT_TRUE(hotKeys.changes.empty());
}

// The new password is asked for as soon as the box is checked or the change button is clicked, but
// ApplyPassword runs only on Ok, once, with the last answer.
TEST_F(OptionsDialogTest, PasswordIsAskedAtOnceButAppliedOnlyOnOk) {
    struct Applied {
        bool protect;
        std::string password;
    };
    std::vector<Applied> applied;
    std::vector<std::string> answers; // popped from the back; empty: cancelled
    int asked = 0;
    // Each dialog gets fresh hooks sharing applied, answers and asked by reference. hasPassword
    // decides whether the box starts checked, with "old" as the existing password.
    const auto hooks = [&](bool hasPassword) {
        TOptionsHooks h;
        h.GetPassword = [hasPassword] {
            return std::pair<bool, std::string>(hasPassword, hasPassword ? "old" : "");
        };
        h.AskNewPassword = [&](std::string& password) {
            ++asked;
            if (answers.empty())
                return false;
            password = answers.back();
            answers.pop_back();
            return true;
        };
        h.ApplyPassword = [&](bool protect, const std::string& password) {
            applied.push_back({protect, password});
        };
        return h;
    };

    { // cancelled: the box is unchecked again
        auto dialog = open(hooks(false));
        auto* box = find<QCheckBox>(*dialog, "CheckPasswordProtection");
        // Without a password, there is nothing to change.
        EXPECT_FALSE(find<QPushButton>(*dialog, "ButtonChangePassword")->isEnabled());
        QTest::keyClick(box, Qt::Key_Space);
        EXPECT_EQ(asked, 1);
        EXPECT_FALSE(box->isChecked());
    }
    { // chosen, then the dialog cancelled: nothing reaches the database
        answers = {"secret"};
        auto dialog = open(hooks(false));
        QTest::keyClick(find<QCheckBox>(*dialog, "CheckPasswordProtection"), Qt::Key_Space);
        EXPECT_TRUE(find<QPushButton>(*dialog, "ButtonChangePassword")->isEnabled());
        QTest::mouseClick(dialog->GetCancelButton(), Qt::LeftButton);
        EXPECT_TRUE(applied.empty());
    }
    { // chosen, changed, then Ok
        // Popped from the back: checking the box takes "first", the change button takes "second",
        // and Ok applies "second".
        answers = {"second", "first"};
        auto dialog = open(hooks(false));
        QTest::keyClick(find<QCheckBox>(*dialog, "CheckPasswordProtection"), Qt::Key_Space);
        QTest::mouseClick(find<QPushButton>(*dialog, "ButtonChangePassword"), Qt::LeftButton);
        EXPECT_TRUE(applied.empty());
        QTest::mouseClick(dialog->GetOkButton(), Qt::LeftButton);
        ASSERT_EQ(applied.size(), 1U);
        EXPECT_TRUE(applied[0].protect);
        EXPECT_EQ(applied[0].password, "second");
    }
    { // an existing password switched off
        applied.clear();
        const int before = asked;
        auto dialog = open(hooks(true));
        auto* box = find<QCheckBox>(*dialog, "CheckPasswordProtection");
        EXPECT_TRUE(box->isChecked());
        QTest::keyClick(box, Qt::Key_Space);
        QTest::mouseClick(dialog->GetOkButton(), Qt::LeftButton);
        // Switching protection off asks for nothing and applies protect == false.
        EXPECT_EQ(asked, before);
        ASSERT_EQ(applied.size(), 1U);
        EXPECT_FALSE(applied[0].protect);
    }
}

TEST_F(OptionsDialogTest, TestButtonSendsTheEditedValuesAndShowsTheAnswer) {
    TSmtpSettings sent;
    TOptionsHooks::TSmtpTestDone done;
    TOptionsHooks hooks;
    // The hook keeps the report callback instead of answering, so the test decides when, and from
    // which thread, the answer arrives.
    hooks.TestSmtp = [&](const TSmtpSettings& smtp, TOptionsHooks::TSmtpTestDone report) {
        sent = smtp;
        done = std::move(report);
    };
    auto dialog = open(std::move(hooks));
    showPage(*dialog, "SMTP");
    typeInto(find<QLineEdit>(*dialog, "EditSmtpHost"), QStringLiteral("smtp.test"));
    typeInto(find<QLineEdit>(*dialog, "EditSmtpSenderEMail"), QStringLiteral("me@test"));
    auto* button = find<QPushButton>(*dialog, "ButtonSmtpTest");
    auto* status = find<QLabel>(*dialog, "LabelSmtpTestStatus");

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(sent.Host, "smtp.test");
    EXPECT_EQ(sent.SenderEMail, "me@test");
    EXPECT_EQ(m_settings.GetSmtpHost(), ""); // the settings are not touched
    // While a test is pending, the button stays disabled and the status shows the sending text.
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(status->text(), "Sending the test message...");
    // The answer comes from another thread. join() makes sure it was delivered, and QTRY_COMPARE
    // keeps the event loop running until the label shows the failure text unchanged.
    std::thread([&] { done(false, "Connection refused"); }).join();
    QTRY_COMPARE(status->text(), QStringLiteral("Connection refused"));
    EXPECT_TRUE(button->isEnabled());

    QTest::mouseClick(button, Qt::LeftButton);
    // Called on the GUI thread this time. Success shows "OK" whatever text the hook passes.
    done(true, "Disconnected.");
    QTRY_COMPARE(status->text(), QStringLiteral("OK"));
    EXPECT_TRUE(button->isEnabled());

    // A late answer after the dialog is gone is dropped.
    QTest::mouseClick(button, Qt::LeftButton);
    // The dialog is destroyed while a test is pending. The late answer and the events it may queue
    // must then pass without touching the gone widgets.
    dialog.reset();
    done(true, "late");
    QCoreApplication::processEvents();
}

TEST_F(OptionsDialogTest, RendersEveryPage) {
    auto dialog = open();
    // Yields one (caption, image) pair per tab, in tab order.
    const auto pages = RenderOptionsPages(*dialog);
    ASSERT_EQ(pages.size(), 7U);
    EXPECT_EQ(pages.front().first, "General");
    EXPECT_EQ(pages.back().first, "Global Hotkeys");
    for (const auto& [name, image] : pages)
        EXPECT_GT(image.width(), 200) << name.toStdString();
}

} // namespace
} // namespace qel
