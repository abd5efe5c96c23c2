/*
 * Builds the options dialog: seven tab pages of controls made by small factory helpers, filled
 * from the application settings, enabled according to one another, and written back to the
 * settings on Ok. Optional hooks supply what the settings object does not: the password state and
 * prompts, the SMTP test and the hot key names. A missing password or test hook disables its
 * controls. The SMTP test reports through a shared relay that queues the result onto the dialog's
 * thread and drops it once the dialog is destroyed. The active page is kept in the dialog's layout
 * file, and RenderOptionsPages captures an image of each page.
 */
#include "views/options/OptionsDialog.h"

#include "model/TMPrompt.h"
#include "shell/HotKeyComponent.h"
#include "shell/IniFile.h"
#include "shell/TMApplicationPropManager.h"
#include "views/framework/QtText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <mutex>
#include <tuple>

namespace qel {

namespace {

// Section and key in the layout file that hold the index of the active page.
constexpr const char* kPageSection = "Options";
constexpr const char* kActivePageKey = "ActivePage";

// Index of "Login(TLS)" in the authentication list, and the ports smtpTypeChosen switches between.
constexpr int kLoginTlsPosition = 2;
constexpr int kSmtpDefaultPort = 25;
constexpr int kSmtpTlsPort = 465;

// Shown, one per line, as the tooltip of the one-task subject list.
const char* const kSubjectPlaceholders[] = {
    "%TaskName%",        "%TaskPriority%",      "%CategoryName%",     "%TaskStatus%",
    "%TaskComplete%",    "%TaskEstimatedTime%", "%TaskActualTime%",   "%TaskDueDate%",
    "%TaskDueDateTime%", "%TaskReminderTime%",  "%TaskAssignments%",  "%TaskDateCreated%",
    "%TaskDateOpened%",  "%TaskDateCompleted%", "%TaskDateModified%", "%TaskDaysLeft%",
    "%TaskTimeLeft%",    "%TaskDone%"};

// Returns the widget it was given, so creating and naming a control fit in one expression.
template <typename TWidget>
TWidget* named(TWidget* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The caption is read as UTF-8, and the box has no parent until a layout takes it.
QCheckBox* checkBox(const char* caption, const char* name) {
    return named(new QCheckBox(QString::fromUtf8(caption)), name);
}

QSpinBox* spinBox(int minimum, int maximum, const char* name) {
    auto* spin = named(new QSpinBox, name);
    spin->setRange(minimum, maximum);
    return spin;
}

// The entries are added in the given order, and their positions are the values stored in the
// settings.
QComboBox* fixedList(std::initializer_list<const char*> entries, const char* name) {
    auto* combo = named(new QComboBox, name);
    for (const char* entry : entries)
        combo->addItem(QString::fromUtf8(entry));
    return combo;
}

// A masked edit shows password characters instead of the text.
QLineEdit* lineEdit(const char* name, bool masked = false) {
    auto* edit = named(new QLineEdit, name);
    if (masked)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}

// A stored list position outside the list shows its nearest entry.
void setClampedIndex(QComboBox* combo, int position) {
    // With four entries, a stored 7 shows entry 3 and -1 shows entry 0. Every list passed here is
    // built with entries, so the upper bound is never below 0.
    combo->setCurrentIndex(std::clamp(position, 0, combo->count() - 1));
}

// A control followed by a note on the same line.
QWidget* withTrailer(QWidget* control, QLabel* trailer) {
    // The stretch keeps the control and its note together at the left of the row.
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(control);
    layout->addWidget(trailer);
    layout->addStretch(1);
    return row;
}

} // namespace

// List position 0 is stored as 0 and every later position one higher, so the stored value 1 is
// never written. Position 1 ("Open") is stored as 2.
int ProxyTypeToStored(int position) {
    return position >= 1 ? position + 1 : 0;
}

// The reverse mapping: a stored 2 shows position 1, and both 0 and 1 show position 0.
int ProxyTypeFromStored(int stored) {
    return stored >= 1 ? stored - 1 : 0;
}

// Hands the result of an SMTP test, reported from any thread, to the dialog on its own thread, and
// drops it once the dialog is gone.
class TFrmOptions::TTestRelay {
public:
    // The dialog pointer is read and cleared only under the mutex.
    explicit TTestRelay(TFrmOptions* dialog) : m_dialog(dialog) {}

    // Because of the lock, a Deliver running on another thread has either queued its call already
    // or finds the pointer cleared.
    void Detach() {
        const std::lock_guard lock(m_mutex);
        m_dialog = nullptr;
    }

    // The queued call runs on the dialog's thread, with the dialog as its context object, so Qt
    // drops it if the dialog is deleted before it runs.
    void Deliver(bool ok, std::string message) {
        const std::lock_guard lock(m_mutex);
        if (TFrmOptions* dialog = m_dialog)
            QMetaObject::invokeMethod(
                dialog, [dialog, ok, message = std::move(message)] { dialog->smtpTestDone(ok, message); },
                Qt::QueuedConnection);
    }

private:
    std::mutex m_mutex;
    TFrmOptions* m_dialog;
};

// The relay is held by a shared_ptr, and each test callback keeps only a weak_ptr to it.
TFrmOptions::TFrmOptions(QWidget* parent, TTMApplicationPropManager& settings, TOptionsHooks hooks)
    : TFrmBase(parent, "TFrmOptions"), m_settings(settings), m_hooks(std::move(hooks)),
      m_testRelay(std::make_shared<TTestRelay>(this)) {
    setWindowTitle(toQString(kOptionsCaption));
    // CustomizeWindowHint shows only the hints listed, so the dialog has a title, a system menu
    // and a close button but no minimize or maximize button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);

    m_pages = named(new QTabWidget, "PageControl");
    // Every page caption stays in sight; the dialog grows to fit them.
    m_pages->setUsesScrollButtons(false);
    // The order of the tabs gives the page indexes that storeActivePage writes, so reordering the
    // tabs changes which page a stored index opens.
    m_pages->addTab(buildGeneralPage(), tr("General"));
    m_pages->addTab(buildAppearancePage(), tr("Appearance"));
    m_pages->addTab(buildTasksListPage(), tr("Tasks List"));
    m_pages->addTab(buildSmtpPage(), tr("SMTP"));
    m_pages->addTab(buildFtpPage(), tr("FTP"));
    m_pages->addTab(buildEMailPage(), tr("E-Mail"));
    m_pages->addTab(buildHotKeysPage(), tr("Global Hotkeys"));

    m_okButton = named(new QPushButton(tr("Ok")), "ButtonOk");
    m_okButton->setDefault(true);
    m_cancelButton = named(new QPushButton(tr("Cancel")), "ButtonCancel");
    connect(m_okButton, &QPushButton::clicked, this, [this] { Ok(); });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { Cancel(); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addLayout(buttons);
    // A fixed dialog border: the pages decide the size.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The controls are filled before any handler is connected, so the loaded values fire none of
    // them. updateEnabling is then run once by hand.
    fillControls();

    connect(m_passwordProtection, &QCheckBox::toggled, this, &TFrmOptions::passwordToggled);
    connect(m_changePassword, &QPushButton::clicked, this, &TFrmOptions::changePassword);
    // activated fires only when the user picks an entry, so the port changes only on a user
    // choice. The enabling below listens to currentIndexChanged, which also follows changes made
    // in code.
    connect(m_smtpType, &QComboBox::activated, this, &TFrmOptions::smtpTypeChosen);
    connect(m_smtpTest, &QPushButton::clicked, this, &TFrmOptions::startSmtpTest);
    for (QCheckBox* box : {m_ftpSendNotify, m_proxyUsing})
        connect(box, &QCheckBox::toggled, this, &TFrmOptions::updateEnabling);
    connect(m_smtpType, &QComboBox::currentIndexChanged, this, &TFrmOptions::updateEnabling);
    for (const THotKeyRow& row : m_hotKeyRows)
        connect(row.enabled, &QCheckBox::toggled, this, &TFrmOptions::updateEnabling);
    updateEnabling();
    // Runs last, after every page has been added, so a stored index can reach any page.
    restoreActivePage();
}

// Cut off here so that an SMTP test finishing later cannot call into the destroyed dialog.
TFrmOptions::~TFrmOptions() {
    m_testRelay->Detach();
}

QWidget* TFrmOptions::buildGeneralPage() {
    m_autoRun = checkBox("Automatically load program on Windows startup", "CheckAutoRun");
    m_minimizeOnStartUp = checkBox("Run program minimized", "CheckMinimizeOnStartUp");
    m_passwordProtection = checkBox("Password protection", "CheckPasswordProtection");
    m_changePassword = named(new QPushButton(tr("Change Password...")), "ButtonChangePassword");
    // Autosave accepts 1 to 60 minutes and backups 0 to 99; the trailer labels are left empty.
    m_autoSaveMin = spinBox(1, 60, "SpinAutoSaveMin");
    m_minimizeByEsc = checkBox("Minimize by the 'Esc' button", "CheckMinimizeByEsc");
    m_minimizeToTray = checkBox("Minimize to tray", "CheckMinimizeToTray");
    m_backupCount = spinBox(0, 99, "SpinBackupCount");
    m_backupCount->setToolTip(tr("0 keeps no backup"));

    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(m_autoRun);
    layout->addWidget(m_minimizeOnStartUp);
    layout->addWidget(withTrailer(m_passwordProtection, new QLabel));
    layout->addWidget(withTrailer(m_changePassword, new QLabel));
    auto* autoSave = new QHBoxLayout;
    autoSave->addWidget(new QLabel(tr("Autosave every  ")));
    autoSave->addWidget(m_autoSaveMin);
    autoSave->addWidget(new QLabel(tr("min ")));
    autoSave->addStretch(1);
    layout->addLayout(autoSave);
    layout->addWidget(m_minimizeByEsc);
    layout->addWidget(m_minimizeToTray);
    auto* backups = new QFormLayout;
    backups->addRow(tr("Keep backups of the database:"), withTrailer(m_backupCount, new QLabel));
    layout->addLayout(backups);
    layout->addStretch(1);
    return page;
}

QWidget* TFrmOptions::buildAppearancePage() {
    // The list position is the stored look-and-feel value.
    m_lookAndFeel = fixedList({"Flat", "Standard", "Ultra Flat", "Office2003"}, "ComboLookAndFeel");
    m_nativeStyle = checkBox("Native Style", "CheckNativeStyle");
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    form->addRow(tr("Look and Feel:"), m_lookAndFeel);
    layout->addLayout(form);
    layout->addWidget(m_nativeStyle);
    layout->addStretch(1);
    return page;
}

QWidget* TFrmOptions::buildTasksListPage() {
    // 0 stands for automatic row height, as the label says.
    m_gridRowHeight = spinBox(0, 40, "SpinGridRowHeight");
    m_crossOutDone = checkBox("Strike out completed tasks", "CheckCrossOutDone");
    m_noteAsPlainText = checkBox("Show note as plain text", "CheckNoteAsPlainText");
    m_roundEA = fixedList({"Default", "In Hours", "In Days"}, "ComboRoundEA");
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* height = new QFormLayout;
    height->addRow(tr("Grid Row Height (0 - AutoHeight):"), m_gridRowHeight);
    layout->addLayout(height);
    layout->addWidget(m_crossOutDone);
    layout->addWidget(m_noteAsPlainText);
    // The label is the buddy of the list, so "&&" shows as a single "&".
    auto* round = new QFormLayout;
    round->addRow(tr("Format Estimated&&Actual Time:"), m_roundEA);
    layout->addLayout(round);
    layout->addStretch(1);
    return page;
}

QWidget* TFrmOptions::buildSmtpPage() {
    m_smtpHost = lineEdit("EditSmtpHost");
    m_smtpUser = lineEdit("EditSmtpUser");
    m_smtpPassword = lineEdit("EditSmtpPassword", true);
    // The order None, Login, Login(TLS) matches kLoginTlsPosition and the stored type. Position 0
    // disables the user and password edits.
    m_smtpType = fixedList({"None", "Login", "Login(TLS)"}, "ComboSmtpType");
    m_smtpPort = spinBox(0, 99999, "SpinSmtpPort");
    m_smtpSenderName = lineEdit("EditSmtpSenderName");
    m_smtpSenderEMail = lineEdit("EditSmtpSenderEMail");
    m_smtpTest = named(new QPushButton(tr("Test...")), "ButtonSmtpTest");
    m_smtpTestStatus = named(new QLabel, "LabelSmtpTestStatus");
    m_smtpTestStatus->setWordWrap(true);
    m_smtpTestStatus->setMinimumWidth(220);

    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    form->addRow(tr("Host:"), m_smtpHost);
    form->addRow(tr("User:"), m_smtpUser);
    form->addRow(tr("Password:"), m_smtpPassword);
    form->addRow(tr("Authentication:"), m_smtpType);
    form->addRow(tr("Port:"), withTrailer(m_smtpPort, new QLabel(tr("(Default: 25)"))));
    form->addRow(tr("Sender Name:"), m_smtpSenderName);
    form->addRow(tr("Sender E-Mail:"), m_smtpSenderEMail);
    auto* test = new QHBoxLayout;
    test->addWidget(m_smtpTest);
    test->addWidget(m_smtpTestStatus, 1);
    form->addRow(test);
    return page;
}

QWidget* TFrmOptions::buildFtpPage() {
    m_ftpHost = lineEdit("EditFtpHost");
    // Both FTP ports accept 1 to 9999, unlike the SMTP port's 0 to 99999.
    m_ftpPort = spinBox(1, 9999, "SpinFtpPort");
    m_ftpUser = lineEdit("EditFtpUser");
    m_ftpPassword = lineEdit("EditFtpPassword", true);
    m_ftpOutdir = lineEdit("EditFtpOutdir");
    m_ftpSendNotify = checkBox("Send Notification", "CheckFtpSendNotify");
    m_ftpHTTPAdress = lineEdit("EditFtpHTTPAdress");
    m_proxyUsing = checkBox("Using proxy", "CheckFtpProxyUsing");
    m_proxyHost = lineEdit("EditFtpProxyHost");
    m_proxyPort = spinBox(1, 9999, "SpinFtpProxyPort");
    m_proxyUser = lineEdit("EditFtpProxyUser");
    m_proxyPassword = lineEdit("EditFtpProxyPassword", true);
    // The positions differ from the stored proxy type; ProxyTypeFromStored and ProxyTypeToStored
    // convert between them.
    m_proxyType = fixedList({"HTTP Proxy With FTP", "Open", "Site", "Transparent", "User/Pass", "User/Site"},
                            "ComboFtpProxyType");

    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* group = named(new QGroupBox(tr("FTP parameters")), "GroupFtpParameters");
    auto* server = new QFormLayout(group);
    server->addRow(tr("Host:"), m_ftpHost);
    server->addRow(tr("Port:"), m_ftpPort);
    server->addRow(tr("User:"), m_ftpUser);
    server->addRow(tr("Password:"), m_ftpPassword);
    server->addRow(tr("Host directory:"), m_ftpOutdir);
    layout->addWidget(group);
    layout->addWidget(m_ftpSendNotify);
    auto* notify = new QFormLayout;
    notify->addRow(tr("HTTP address:"), m_ftpHTTPAdress);
    layout->addLayout(notify);
    layout->addWidget(m_proxyUsing);
    auto* proxy = new QFormLayout;
    proxy->addRow(tr("Host:"), m_proxyHost);
    proxy->addRow(tr("Port:"), m_proxyPort);
    proxy->addRow(tr("User:"), m_proxyUser);
    proxy->addRow(tr("Password:"), m_proxyPassword);
    proxy->addRow(tr("Type:"), m_proxyType);
    layout->addLayout(proxy);
    layout->addStretch(1);
    return page;
}

QWidget* TFrmOptions::buildEMailPage() {
    // One check per report column, in two columns: the first half down the left, the rest on the right.
    const TTaskColumnList& columns = m_settings.GetTaskColumnList();
    const int count = columns.GetCount();
    // With 5 columns there are 3 rows and 6 cells. Column i goes to row i % 3 and table column i /
    // 3, so 0 to 2 fill the left and 3 to 4 the right. Cell 5 becomes a disabled filler, and no
    // columns gives an empty table.
    const int rows = (count + 1) / 2;
    m_fields = named(new QTableWidget(rows, 2), "CheckListFields");
    m_fields->horizontalHeader()->hide();
    m_fields->verticalHeader()->hide();
    m_fields->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_fields->setShowGrid(false);
    m_fields->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_fields->setSelectionMode(QAbstractItemView::SingleSelection);
    m_fields->setMinimumHeight(220);
    for (int i = 0; i < rows * 2; ++i) {
        auto* item = new QTableWidgetItem;
        if (i < count) {
            item->setText(toQString(columns.GetColumn(i)->Caption));
            // Only real cells carry the column index in UserRole; fillControls and storeControls
            // skip the filler cells by that data.
            item->setData(Qt::UserRole, i);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        } else {
            item->setFlags(Qt::NoItemFlags);
        }
        m_fields->setItem(i % rows, i / rows, item);
    }

    m_subjectTask = named(new QComboBox, "ComboSubjectTask");
    // The text stays editable, and NoInsert keeps typed text out of the entries; the chosen
    // subject is read with currentText.
    m_subjectTask->setEditable(true);
    m_subjectTask->setInsertPolicy(QComboBox::NoInsert);
    for (const char* entry :
         {"%TaskName% Due:%TaskDueDate%", "%TaskDueDate% %TaskName%", "Task: %TaskName%,Due: %TaskDueDate%",
          "%TaskPriority% %TaskName%", "%TaskName%(%TaskPriority%)", "%TaskName%(%TaskStatus%)"})
        m_subjectTask->addItem(QString::fromUtf8(entry));
    QStringList placeholders;
    for (const char* placeholder : kSubjectPlaceholders)
        placeholders << QString::fromLatin1(placeholder);
    m_subjectTask->setToolTip(placeholders.join(QLatin1Char('\n')));
    m_subjectTaskList = named(new QComboBox, "ComboSubjectTaskList");
    m_subjectTaskList->setEditable(true);
    m_subjectTaskList->setInsertPolicy(QComboBox::NoInsert);
    m_subjectTaskList->addItem(QStringLiteral("Task info (%TaskCount%)"));
    m_subjectTaskList->setToolTip(QStringLiteral("%TaskCount%"));
    m_attachCSV = checkBox("Attach CSV file", "CheckAttachCSV");

    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(tr("Fields of the task to be included in the notify message:")));
    layout->addWidget(m_fields, 1);
    auto* subjects = new QFormLayout;
    subjects->addRow(tr("Subject  for one task:"), m_subjectTask);
    subjects->addRow(tr("Subject for many tasks:"), m_subjectTaskList);
    layout->addLayout(subjects);
    layout->addWidget(m_attachCSV);
    return page;
}

QWidget* TFrmOptions::buildHotKeysPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    m_hotKeysUnavailable = named(new QLabel, "LabelHotKeysUnavailable");
    m_hotKeysUnavailable->setWordWrap(true);
    layout->addWidget(m_hotKeysUnavailable);
    auto* grid = new QGridLayout;
    // The array's bound is kHotKeyRows, so there is one caption per row.
    static const char* const captions[kHotKeyRows] = {"Restore", "Minimize", "Create new task"};
    for (int i = 0; i < kHotKeyRows; ++i) {
        // Object names end with the row index, such as "CheckHotKey0".
        const auto rowName = [i](const char* kind) { return (std::string(kind) + std::to_string(i)); };
        THotKeyRow& row = m_hotKeyRows[static_cast<std::size_t>(i)];
        row.enabled = checkBox(captions[i], rowName("CheckHotKey").c_str());
        row.ctrl = checkBox("Ctrl", rowName("CheckHotKeyCtrl").c_str());
        row.shift = checkBox("Shift", rowName("CheckHotKeyShift").c_str());
        row.alt = checkBox("Alt", rowName("CheckHotKeyAlt").c_str());
        row.win = checkBox("Win", rowName("CheckHotKeyWin").c_str());
        row.key = named(new QComboBox, rowName("ComboHotKey").c_str());
        // The first, empty entry is "no key".
        row.key->addItem(QString(), 0);
        // The item data is the key's index into HotKeyNames. Index 0 is skipped because the empty
        // item stands for it, and with no names the list holds only that empty item.
        const int names = static_cast<int>(m_hooks.HotKeyNames.size());
        for (int ordinal = 1; ordinal < names; ++ordinal)
            row.key->addItem(toQString(m_hooks.HotKeyNames[static_cast<std::size_t>(ordinal)]), ordinal);
        row.key->setMinimumContentsLength(8);
        row.state = named(new QLabel, rowName("LabelHotKeyState").c_str());
        // Grid columns follow the row's order: enable box, the four modifiers, key, state.
        int column = 0;
        for (QWidget* widget : std::initializer_list<QWidget*>{row.enabled, row.ctrl, row.shift, row.alt,
                                                               row.win, row.key, row.state})
            grid->addWidget(widget, i, column++);
    }
    layout->addLayout(grid);
    layout->addStretch(1);
    return page;
}

void TFrmOptions::fillControls() {
    const TTMApplicationPropManager& s = m_settings;
    m_autoRun->setChecked(s.GetAutoRun());
    m_minimizeOnStartUp->setChecked(s.GetMinimizeOnStartUp());
    // Without the GetPassword hook, m_hasPassword and m_password keep the values they already had.
    m_hasPasswordControl = static_cast<bool>(m_hooks.GetPassword);
    if (m_hasPasswordControl)
        std::tie(m_hasPassword, m_password) = m_hooks.GetPassword();
    m_passwordProtection->setChecked(m_hasPassword);
    m_autoSaveMin->setValue(s.GetAutoSaveMin());
    m_minimizeByEsc->setChecked(s.GetMinimizeByEsc());
    m_minimizeToTray->setChecked(s.GetMinimizeToTray());
    m_backupCount->setValue(s.GetBackupCount());

    setClampedIndex(m_lookAndFeel, s.GetLookAndFeel());
    m_nativeStyle->setChecked(s.GetNativeStyle());

    m_gridRowHeight->setValue(s.GetGridRowHeight());
    m_crossOutDone->setChecked(s.GetCrossOutDone());
    m_noteAsPlainText->setChecked(s.GetNoteAsPlainText());
    setClampedIndex(m_roundEA, s.GetRoundEA());

    m_smtpHost->setText(toQString(s.GetSmtpHost()));
    m_smtpUser->setText(toQString(s.GetSmtpUser()));
    m_smtpPassword->setText(toQString(s.GetSmtpPassword()));
    setClampedIndex(m_smtpType, s.GetSmtpType());
    m_smtpPort->setValue(s.GetSmtpPort());
    m_smtpSenderName->setText(toQString(s.GetSmtpSenderName()));
    m_smtpSenderEMail->setText(toQString(s.GetSmtpSenderEMail()));
    // The test button works only when a TestSmtp hook was given.
    m_smtpTest->setEnabled(static_cast<bool>(m_hooks.TestSmtp));

    m_ftpHost->setText(toQString(s.GetFtpHost()));
    m_ftpPort->setValue(s.GetFtpPort());
    m_ftpUser->setText(toQString(s.GetFtpUser()));
    m_ftpPassword->setText(toQString(s.GetFtpPassword()));
    m_ftpOutdir->setText(toQString(s.GetFtpOutdir()));
    m_ftpSendNotify->setChecked(s.GetFtpSendNotify());
    m_ftpHTTPAdress->setText(toQString(s.GetFtpHTTPAdress()));
    m_proxyUsing->setChecked(s.GetFtpProxyUsing());
    m_proxyHost->setText(toQString(s.GetFtpProxyHost()));
    m_proxyPort->setValue(s.GetFtpProxyPort());
    m_proxyUser->setText(toQString(s.GetFtpProxyUser()));
    m_proxyPassword->setText(toQString(s.GetFtpProxyPassword()));
    setClampedIndex(m_proxyType, ProxyTypeFromStored(s.GetFtpProxyType()));

    // Each real cell is checked when its column is visible.
    const TTaskColumnList& columns = s.GetTaskColumnList();
    for (int r = 0; r < m_fields->rowCount(); ++r)
        for (int c = 0; c < m_fields->columnCount(); ++c)
            if (QTableWidgetItem* item = m_fields->item(r, c); item && item->data(Qt::UserRole).isValid())
                item->setCheckState(columns.GetColumn(item->data(Qt::UserRole).toInt())->Visible
                                        ? Qt::Checked
                                        : Qt::Unchecked);
    // setCurrentText on an editable list shows the stored subject even when it matches none of the
    // entries.
    m_subjectTask->setCurrentText(toQString(s.GetEMailSubjectTask()));
    m_subjectTaskList->setCurrentText(toQString(s.GetEMailSubjectTaskList()));
    m_attachCSV->setChecked(s.GetAttachCSV());

    fillHotKeys();
}

// The rows are filled whenever the component has enough hot keys, even when it is not available.
// They can be edited only when both hold, and a missing component leaves the rows blank. A key
// that is not in the list shows the empty "no key" entry.
void TFrmOptions::fillHotKeys() {
    m_hotKeys = m_settings.GetHotKeys();
    const bool available = m_hotKeys != nullptr && m_hotKeys->IsAvailable();
    m_hotKeysUnavailable->setText(available ? QString() : toQString(kHotKeysUnavailable));
    m_hotKeysUnavailable->setHidden(available);
    m_hotKeysEditable = available && m_hotKeys->GetHotKeyCount() >= kHotKeyRows;
    if (m_hotKeys == nullptr || m_hotKeys->GetHotKeyCount() < kHotKeyRows)
        return;
    for (int i = 0; i < kHotKeyRows; ++i) {
        THotKeyRow& row = m_hotKeyRows[static_cast<std::size_t>(i)];
        const THotKeyInfo hotKey = m_hotKeys->GetHotKey(i);
        row.enabled->setChecked(hotKey.Enabled);
        row.ctrl->setChecked((hotKey.Modifiers & modControl) != 0);
        row.shift->setChecked((hotKey.Modifiers & modShift) != 0);
        row.alt->setChecked((hotKey.Modifiers & modAlt) != 0);
        row.win->setChecked((hotKey.Modifiers & modWin) != 0);
        const int position = row.key->findData(static_cast<int>(hotKey.VirtKey));
        row.key->setCurrentIndex(std::max(position, 0));
        // A row reports "not registered" only when the key is switched on, has a key and failed to
        // register.
        const bool unregistered = available && hotKey.Enabled && hotKey.VirtKey != 0 && !hotKey.Registered;
        row.state->setText(unregistered ? toQString(kHotKeyNotRegistered) : QString());
    }
}

// Runs again after every toggle it is connected to, and each run sets every control's state from
// scratch.
void TFrmOptions::updateEnabling() {
    const bool password = m_hasPasswordControl;
    m_passwordProtection->setEnabled(password);
    m_changePassword->setEnabled(password && m_passwordProtection->isChecked());

    // List position 0 is "None", which needs no user or password.
    const bool login = m_smtpType->currentIndex() != 0;
    m_smtpUser->setEnabled(login);
    m_smtpPassword->setEnabled(login);

    m_ftpHTTPAdress->setEnabled(m_ftpSendNotify->isChecked());
    const bool proxy = m_proxyUsing->isChecked();
    for (QWidget* control :
         std::initializer_list<QWidget*>{m_proxyHost, m_proxyPort, m_proxyUser, m_proxyPassword, m_proxyType})
        control->setEnabled(proxy);

    for (const THotKeyRow& row : m_hotKeyRows) {
        row.enabled->setEnabled(m_hotKeysEditable);
        const bool on = m_hotKeysEditable && row.enabled->isChecked();
        for (QWidget* control :
             std::initializer_list<QWidget*>{row.ctrl, row.shift, row.alt, row.win, row.key})
            control->setEnabled(on);
    }
}

// Checking the box without a password asks for a new one. If the user cancels or there is no hook,
// the box is unchecked with its signals blocked, so this handler does not run again. Unchecking
// keeps the password, so checking the box again later asks nothing.
void TFrmOptions::passwordToggled(bool checked) {
    if (checked && !m_hasPassword) {
        std::string password;
        if (m_hooks.AskNewPassword && m_hooks.AskNewPassword(password)) {
            m_password = std::move(password);
            m_hasPassword = true;
        } else {
            const QSignalBlocker block(m_passwordProtection);
            m_passwordProtection->setChecked(false);
        }
    }
    updateEnabling();
}

void TFrmOptions::changePassword() {
    std::string password;
    // A cancelled prompt keeps the previous password.
    if (m_hooks.AskNewPassword && m_hooks.AskNewPassword(password)) {
        m_password = std::move(password);
        m_hasPassword = true;
    }
}

// Only a change to Login(TLS) while the port is still 25 moves it to 465. A custom port stays as
// it is, and leaving TLS does not bring 25 back.
void TFrmOptions::smtpTypeChosen(int index) {
    if (index == kLoginTlsPosition && m_smtpPort->value() == kSmtpDefaultPort)
        m_smtpPort->setValue(kSmtpTlsPort);
}

// The result starts from the stored settings and takes the page's current values on top, so the
// test uses edits not yet saved.
TSmtpSettings TFrmOptions::editedSmtpSettings() const {
    TSmtpSettings smtp = SmtpSettingsOf(m_settings);
    smtp.Host = m_smtpHost->text().toStdString();
    smtp.Port = m_smtpPort->value();
    smtp.User = m_smtpUser->text().toStdString();
    smtp.Password = m_smtpPassword->text().toStdString();
    smtp.AuthType = m_smtpType->currentIndex();
    smtp.SenderName = m_smtpSenderName->text().toStdString();
    smtp.SenderEMail = m_smtpSenderEMail->text().toStdString();
    return smtp;
}

// The button stays disabled until smtpTestDone runs. The callback holds only a weak_ptr, so once
// the dialog's relay is gone it does nothing.
void TFrmOptions::startSmtpTest() {
    if (!m_hooks.TestSmtp)
        return;
    m_smtpTest->setEnabled(false);
    m_smtpTestStatus->setText(toQString(kSmtpTestRunning));
    std::weak_ptr<TTestRelay> relay = m_testRelay;
    m_hooks.TestSmtp(editedSmtpSettings(), [relay](bool ok, std::string message) {
        if (const std::shared_ptr<TTestRelay> target = relay.lock())
            target->Deliver(ok, std::move(message));
    });
}

void TFrmOptions::smtpTestDone(bool ok, const std::string& message) {
    // Success shows a fixed text and failure shows the reported message.
    m_smtpTestStatus->setText(ok ? toQString(kSmtpTestOk) : toQString(message));
    m_smtpTest->setEnabled(true);
}

// An exception from storing shows an error and keeps the dialog open. Setters that ran before the
// failure keep their new values.
void TFrmOptions::Ok() {
    try {
        storeControls();
    } catch (const std::exception& error) {
        GetPrompt().Tell(EMessageKind::Error, error.what());
        return;
    }
    TFrmBase::Ok();
}

void TFrmOptions::storeControls() {
    TTMApplicationPropManager& s = m_settings;
    // Each setter runs its group's change callback when the value changed, so the settings take
    // effect group by group in this order.
    s.SetAutoRun(m_autoRun->isChecked());
    s.SetMinimizeOnStartUp(m_minimizeOnStartUp->isChecked());
    s.SetAutoSaveMin(m_autoSaveMin->value());
    s.SetMinimizeByEsc(m_minimizeByEsc->isChecked());
    s.SetMinimizeToTray(m_minimizeToTray->isChecked());
    s.SetBackupCount(m_backupCount->value());

    // The password is applied with the box's state, so an unchecked box passes the kept password
    // along with false.
    if (m_hasPasswordControl && m_hooks.ApplyPassword)
        m_hooks.ApplyPassword(m_passwordProtection->isChecked(), m_password);

    s.SetLookAndFeel(m_lookAndFeel->currentIndex());
    s.SetNativeStyle(m_nativeStyle->isChecked());

    s.SetSmtpHost(m_smtpHost->text().toStdString());
    s.SetSmtpUser(m_smtpUser->text().toStdString());
    s.SetSmtpPassword(m_smtpPassword->text().toStdString());
    s.SetSmtpSenderEMail(m_smtpSenderEMail->text().toStdString());
    s.SetSmtpSenderName(m_smtpSenderName->text().toStdString());
    s.SetSmtpType(m_smtpType->currentIndex());
    s.SetSmtpPort(m_smtpPort->value());

    s.SetFtpHost(m_ftpHost->text().toStdString());
    s.SetFtpPort(m_ftpPort->value());
    s.SetFtpUser(m_ftpUser->text().toStdString());
    s.SetFtpPassword(m_ftpPassword->text().toStdString());
    s.SetFtpOutdir(m_ftpOutdir->text().toStdString());
    s.SetFtpHTTPAdress(m_ftpHTTPAdress->text().toStdString());
    s.SetFtpSendNotify(m_ftpSendNotify->isChecked());

    s.SetFtpProxyUsing(m_proxyUsing->isChecked());
    s.SetFtpProxyHost(m_proxyHost->text().toStdString());
    s.SetFtpProxyUser(m_proxyUser->text().toStdString());
    s.SetFtpProxyPassword(m_proxyPassword->text().toStdString());
    s.SetFtpProxyPort(m_proxyPort->value());
    s.SetFtpProxyType(ProxyTypeToStored(m_proxyType->currentIndex()));

    s.SetGridRowHeight(m_gridRowHeight->value());
    s.SetCrossOutDone(m_crossOutDone->isChecked());
    s.SetNoteAsPlainText(m_noteAsPlainText->isChecked());
    s.SetRoundEA(m_roundEA->currentIndex());

    // Hot keys are stored after the tasks list settings and before the column visibility and
    // e-mail settings.
    storeHotKeys();

    // Column visibility is written straight into the settings' column list, through the same
    // UserRole indexes used when the page was filled.
    TTaskColumnList& columns = s.GetTaskColumnList();
    for (int r = 0; r < m_fields->rowCount(); ++r)
        for (int c = 0; c < m_fields->columnCount(); ++c)
            if (QTableWidgetItem* item = m_fields->item(r, c); item && item->data(Qt::UserRole).isValid())
                columns.GetColumn(item->data(Qt::UserRole).toInt())->Visible =
                    item->checkState() == Qt::Checked;
    s.SetEMailSubjectTask(m_subjectTask->currentText().toStdString());
    s.SetEMailSubjectTaskList(m_subjectTaskList->currentText().toStdString());
    s.SetAttachCSV(m_attachCSV->isChecked());

    // Saving comes last, once every value has been set.
    s.Save();
}

void TFrmOptions::storeHotKeys() {
    // When the rows could not be edited, the component's hot keys are left untouched.
    if (!m_hotKeysEditable)
        return;
    for (int i = 0; i < kHotKeyRows; ++i) {
        const THotKeyRow& row = m_hotKeyRows[static_cast<std::size_t>(i)];
        THotKeyInfo hotKey;
        // The item data is the key's index into HotKeyNames, and the empty entry carries 0.
        hotKey.VirtKey = static_cast<std::uint8_t>(row.key->currentData().toInt());
        // A hot key without a key keeps no modifiers and is off.
        if (hotKey.VirtKey != 0) {
            hotKey.Modifiers = static_cast<std::uint8_t>(
                (row.ctrl->isChecked() ? modControl : 0) | (row.shift->isChecked() ? modShift : 0) |
                (row.alt->isChecked() ? modAlt : 0) | (row.win->isChecked() ? modWin : 0));
            hotKey.Enabled = row.enabled->isChecked();
        }
        // The component registers the hot key anew, so a changed combination takes effect now.
        m_hotKeys->SetHotKey(i, hotKey);
    }
}

// Runs for both Ok and Cancel, so the page the dialog closed on is remembered either way.
void TFrmOptions::done(int result) {
    TFrmBase::done(result);
    storeActivePage();
}

// Without a layout file nothing is read. A stored index outside the tabs is ignored, and a missing
// key reads as page 0.
void TFrmOptions::restoreActivePage() {
    if (GetPlacementFileName().empty())
        return;
    try {
        const TIniFile ini = TIniFile::Load(GetPlacementFileName());
        const int page = ini.ReadInteger(kPageSection, kActivePageKey, 0);
        if (page >= 0 && page < m_pages->count())
            m_pages->setCurrentIndex(page);
    } catch (const std::exception&) {
        // An unreadable layout file opens the first page.
    }
}

// The file is loaded before writing, so its other keys are kept when it is saved again.
void TFrmOptions::storeActivePage() const {
    if (GetPlacementFileName().empty())
        return;
    try {
        TIniFile ini = TIniFile::Load(GetPlacementFileName());
        ini.WriteInteger(kPageSection, kActivePageKey, m_pages->currentIndex());
        ini.Save(GetPlacementFileName());
    } catch (const std::exception&) {
        // The page is a convenience; a layout folder that cannot be written loses it.
    }
}

// Since the layout has a fixed size, the dialog is resized to each page before it is grabbed,
// giving one caption and image per tab in tab order. The tab that was current before is shown
// again at the end.
std::vector<std::pair<QString, QImage>> RenderOptionsPages(TFrmOptions& dialog) {
    std::vector<std::pair<QString, QImage>> pages;
    QTabWidget* tabs = dialog.GetPages();
    const int current = tabs->currentIndex();
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        dialog.ensurePolished();
        if (dialog.layout() != nullptr)
            dialog.layout()->activate();
        dialog.adjustSize();
        pages.emplace_back(tabs->tabText(i), dialog.grab().toImage());
    }
    tabs->setCurrentIndex(current);
    return pages;
}

} // namespace qel
