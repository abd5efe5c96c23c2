#include "windows/Tdm.h"

#include "base/Text.h"
#include "database/XmlExport.h"
#include "exchange/CSVExport.h"
#include "exchange/CSVImport.h"
#include "exchange/ViewExport.h"
#include "messaging/MailQueue.h"
#include "model/TMUpdateBracket.h"
#include "platform/AutoRun.h"
#include "platform/GlobalHotKeys.h"
#include "platform/KeychainPasswordStore.h"
#include "shell/StartupSequence.h"
#include "views/backup/FrmRestoreBackup.h"
#include "views/categorytree/CategoryDialog.h"
#include "views/categorytree/TMCategoryTreeController.h"
#include "views/filterbar/TMFilterCtrl.h"
#include "views/find/TMSearchResultController.h"
#include "views/framework/CategoryImages.h"
#include "views/framework/DialogBase.h"
#include "views/framework/TMBaseCtrl.h"
#include "views/framework/TMErrorReport.h"
#include "views/layouts/TMColumnLayoutController.h"
#include "views/notes/TMTaskNoteController.h"
#include "views/options/OptionsDialog.h"
#include "views/recurrence/RecurrenceWizard.h"
#include "views/reminder/ReminderWindow.h"
#include "views/resources/AssignmentList.h"
#include "views/resources/ResourceDialog.h"
#include "views/resources/TMResourceViewController.h"
#include "views/stylesheets/StyleSheetRepository.h"
#include "views/taskgrid/TMTaskViewController.h"
#include "views/transfers/TMTransferController.h"
#include "windows/DatabaseDialogsQt.h"
#include "windows/MainWindow.h"
#include "windows/TipOfDay.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QStandardPaths>
#include <QStyle>
#include <QTextEdit>
#include <QThreadPool>
#include <algorithm>
#include <cstring>
#include <filesystem>

#ifndef QEL_VERSION
#define QEL_VERSION "0"
#endif

namespace qel {

// A file format of the export and import dialogs: the dialog's filter ("caption|pattern"), its
// caption and pattern, and the extension with its dot.
struct TFileFormat {
    const char* Filter;
    const char* FilterName;
    const char* Pattern;
    const char* Extension;
};

namespace {

constexpr int kReminderIntervalMs = 60000;

// The export's texts.
constexpr const char* kExportDialogTitle = "Enter a filename for the export operation";
constexpr const char* kImportDialogTitle = "Enter a filename for the import operation";
constexpr const char* kExportFileName = "qel_export_file";
constexpr const char* kExportDoneQuestion =
    "Operation is successfully accomplished.\rDo you want to open the file?";
constexpr const char* kImportDoneMessage = "Operation is successfully accomplished";

constexpr TFileFormat kQelXmlFormat{"QELXML files(*.qelxml)|*.qelxml", "QELXML files(*.qelxml)", "*.qelxml",
                                    ".qelxml"};
constexpr TFileFormat kCsvFormat{"CSV files(*.csv)|*.csv", "CSV files(*.csv)", "*.csv", ".csv"};
// The view exports, by EViewExportFormat.
constexpr TFileFormat kViewFormats[] = {
    {"Microsoft Excel files(*.xls)|*.xls", "Microsoft Excel files(*.xls)", "*.xls", ".xls"},
    {"HTML files(*.html)|*.html", "HTML files(*.html)", "*.html", ".html"},
    {"Text files(*.txt)|*.txt", "Text files(*.txt)", "*.txt", ".txt"},
    {"XML files(*.xml)|*.xml", "XML files(*.xml)", "*.xml", ".xml"},
};
// Said when the system has no program to open a document or address with.
constexpr const char* kCannotOpenFormat = "Cannot open '%s'.";

constexpr int kNoIcon = -1;

// One row of the command tables: name, caption, hint (nullptr: the caption), shortcut, the desktop
// theme's icon names (the first one the theme has) and the style's icon when the theme has none,
// and where the command runs.
struct TCommandRow {
    const char* name;
    const char* caption;
    const char* hint;
    const char* shortcut;
    const char* icon;
    int fallback;
    unsigned needs;
};

constexpr unsigned DB = Tdm::cnDatabase;
constexpr unsigned FN = Tdm::cnFileName;
constexpr unsigned TV = Tdm::cnTaskView;
constexpr unsigned RV = Tdm::cnResourceView;
// Commands that change the database: a database the user may not write is shown, not changed.
constexpr unsigned WR = Tdm::cnWritable;

// clang-format off
constexpr TCommandRow kCommands[] = {
    // Database file
    {"ActionNewDatabase", "New Database ...", nullptr, nullptr, "document-new", QStyle::SP_FileIcon, 0},
    {"ActionOpenDatabase", "Open Database ...", nullptr, "Ctrl+O", "document-open", QStyle::SP_DialogOpenButton, 0},
    {"ActionSaveDatabase", "Save Database", nullptr, "Ctrl+S", "document-save", QStyle::SP_DialogSaveButton, DB | FN | WR},
    {"ActionSaveAs", "Save As...", nullptr, nullptr, "document-save-as", kNoIcon, DB | FN},
    {"ActionDatabaseSaveCopyAs", "Save Copy As ...", "Save Copy As", "Shift+Ctrl+S", "document-save-as", kNoIcon, DB | FN},
    {"ActionRestoreBackup", "Restore from backup...", "Open a copy of an earlier version of this database", nullptr, "document-revert", kNoIcon, DB | FN},
    // Import, export and printing
    {"ActionImportCSV", "Import from CSV", nullptr, nullptr, "document-import|document-open", kNoIcon, DB | WR},
    {"ActionExportCSV", "Export to CSV", nullptr, nullptr, "document-export|document-send", kNoIcon, DB},
    {"ActionExportData_XML", "Export to QELXML...", "Export to QELXML", nullptr, "document-export|document-send", kNoIcon, DB},
    {"ActionExportViewToExcel", "Export View to Excel", nullptr, nullptr, "x-office-spreadsheet", kNoIcon, DB},
    {"ActionExportViewToHTML", "Export View to HTML", nullptr, nullptr, "text-html|web-browser", kNoIcon, DB},
    {"ActionExportViewToText", "Export View to Text", nullptr, nullptr, "text-x-generic", kNoIcon, DB},
    {"ActionExportViewToXML", "Export View to XML", nullptr, nullptr, "text-xml|text-x-generic", kNoIcon, DB},
    {"ActionExportCategoryToExcel", "Export View To Excel", "Export Category View To Excel", nullptr, "x-office-spreadsheet", kNoIcon, DB},
    {"ActionExportCategoryToHTML", "Export View To HTML", "Export Category View To HTML", nullptr, "text-html|web-browser", kNoIcon, DB},
    {"ActionExportCategoryToTxt", "Export View To Text", "Export Category View To Text", nullptr, "text-x-generic", kNoIcon, DB},
    {"ActionPrint", "Print", nullptr, "Ctrl+P", "document-print", kNoIcon, DB},
    {"ActionPrintPreview", "Print Preview", nullptr, nullptr, "document-print-preview", kNoIcon, DB},
    {"ActionCategoryPrint", "Print", "Category Tree Print", nullptr, "document-print", kNoIcon, DB},
    {"ActionCategoryPreview", "Preview", "Category Tree Preview", nullptr, "document-print-preview", kNoIcon, DB},
    {"ActionPrintNote", "Print Note", nullptr, nullptr, "document-print", kNoIcon, DB},
    {"ActionPreviewNote", "Preview Note", nullptr, nullptr, "document-print-preview", kNoIcon, DB},
    // Tasks
    {"ActionNewTask", "Create Task", nullptr, "Ins", "list-add", kNoIcon, DB | TV | WR},
    {"ActionEditTask", "Edit Task", nullptr, "F4", "document-properties", kNoIcon, DB | TV | WR},
    {"ActionDeleteTask", "Delete Task(s)", "Delete Task(s) (Del)", nullptr, "edit-delete", QStyle::SP_TrashIcon, DB | TV | WR},
    {"ActionTaskView_DuplicateTask", "Duplicate Task", nullptr, "Ctrl+D", "edit-copy", kNoIcon, DB | WR},
    {"ActionTaskView_CopyTasks", "Copy Tasks", nullptr, "Ctrl+C", "edit-copy", kNoIcon, DB},
    {"ActionTaskView_PasteTasks", "Paste Tasks", nullptr, "Ctrl+V", "edit-paste", kNoIcon, DB | WR},
    {"ActionTaskMoveUp", "Task Move Up", nullptr, "Ctrl+Up", "go-up", QStyle::SP_ArrowUp, DB | TV | WR},
    {"ActionTaskMoveDown", "Task Move Down", nullptr, "Ctrl+Down", "go-down", QStyle::SP_ArrowDown, DB | TV | WR},
    {"ActionTaskListClearSorting", "Clear Sorting", nullptr, nullptr, "view-sort|view-sort-ascending", kNoIcon, DB},
    {"ActionPriorityUp", "Increase Priority", nullptr, "Shift+Ctrl+Up", "go-top", kNoIcon, DB | TV | WR},
    {"ActionDecreasePriority", "Decrease Priority", nullptr, "Shift+Ctrl+Down", "go-bottom", kNoIcon, DB | TV | WR},
    {"ActionPasteFromClipboard", "Paste New Task(s)", "Paste New Task(s) from text of clipboard", nullptr, "edit-paste", kNoIcon, DB | TV | WR},
    {"ActionSetDueDateForTasks", "Set Due Date for selected tasks", nullptr, nullptr, "x-office-calendar", kNoIcon, DB | WR},
    {"ActionSendTaskToResource", "Send task to assigned resource", nullptr, "Ctrl+I", "mail-send", kNoIcon, DB | TV},
    {"ActionFindTasks", "Find Task(s)", nullptr, "Ctrl+F", "edit-find", kNoIcon, DB},
    {"ActionExpandAll", "Expand All", nullptr, "Ctrl+Alt+E", nullptr, kNoIcon, DB},
    {"ActionCollapseAll", "Collapse All", nullptr, "Ctrl+Alt+C", nullptr, kNoIcon, DB},
    {"ActionAlwaysExpand", "Always Expand", nullptr, nullptr, nullptr, kNoIcon, DB},
    // Categories
    {"ActionAddCategory", "New Category", nullptr, "Ctrl+G", "folder-new", QStyle::SP_FileDialogNewFolder, DB | WR},
    {"ActionAddSubCategory", "Add Sub Category", nullptr, nullptr, "folder-new", kNoIcon, DB | WR},
    {"ActionEditCategory", "Edit Category", nullptr, nullptr, "document-properties", kNoIcon, DB | WR},
    {"ActionDeleteCategory", "Delete Category", nullptr, nullptr, "edit-delete", kNoIcon, DB | WR},
    {"ActionCategoryMoveUp", "Category Move Up", nullptr, nullptr, "go-up", kNoIcon, DB | WR},
    {"ActionCategoryMoveDown", "Category Move Down", nullptr, nullptr, "go-down", kNoIcon, DB | WR},
    {"ActionSortCategories", "Sort Categories", nullptr, nullptr, "view-sort-ascending", kNoIcon, DB | WR},
    {"ActionCategoryIndent", "Category Indent", nullptr, nullptr, "format-indent-more", kNoIcon, DB | WR},
    {"ActionCategoryOutdent", "Category Outdent", nullptr, nullptr, "format-indent-less", kNoIcon, DB | WR},
    {"ActionCategoryExpandAll", "Expand All", "Categories - Expand All", nullptr, nullptr, kNoIcon, DB},
    {"ActionCategoryCollapseAll", "Collapse All", "Categories - Collapse All", nullptr, nullptr, kNoIcon, DB},
    {"ActionSetFilterByCategory", "Set Filter By Category", nullptr, nullptr, "view-filter|system-search", kNoIcon, DB},
    {"ActionCategoryTree_SetFilterByParentOnly", "Set filter by parent only", nullptr, nullptr, nullptr, kNoIcon, DB},
    {"ActionCategoryFilterClear", "Show Task For All Categories", nullptr, nullptr, nullptr, kNoIcon, DB},
    // Resources
    {"ActionNewResource", "New Resource", nullptr, "Ins", "contact-new", kNoIcon, DB | RV | WR},
    {"ActionEditResource", "Edit Resource", nullptr, "F4", "document-properties", kNoIcon, DB | RV | WR},
    {"ActionDeleteResource", "Delete Resource", nullptr, "Del", "edit-delete", kNoIcon, DB | RV | WR},
    {"ActionSendToDoList", "Send To Do List", nullptr, "Ctrl+T", "mail-send", kNoIcon, DB | RV},
    {"ActionPutToDoListToFTP", "Put To Do list to FTP", nullptr, "Ctrl+W", "network-transmit", kNoIcon, DB | RV},
    {"ActionRANewResource", "New Resource", nullptr, nullptr, "contact-new", kNoIcon, DB | WR},
    {"ActionRAEditResource", "Edit Resource", nullptr, nullptr, "document-properties", kNoIcon, DB | WR},
    {"ActionRADeleteResource", "Delete Resource", nullptr, nullptr, "edit-delete", kNoIcon, DB | WR},
    {"ActionRASendToDoListByEMail", "Send To Do List", nullptr, nullptr, "mail-send", kNoIcon, DB},
    {"ActionRAPutToDoListToFTP", "Put To Do List To FTP", nullptr, nullptr, "network-transmit", kNoIcon, DB},
    // Views and windows
    {"ActionActivateTaskView", "Task View", "Activate Task View", "Shift+Ctrl+T", "view-list-details|task-due", QStyle::SP_FileDialogDetailedView, 0},
    {"ActionActivateResourceView", "Resources View", "Activate Resources View", "Shift+Ctrl+R", "system-users", QStyle::SP_DirHomeIcon, 0},
    {"ActionColumns", "Columns...", "Setup Columns", nullptr, "preferences-desktop-display", kNoIcon, DB},
    {"ActionTaskListColumns", "Tasks List Columns", nullptr, nullptr, nullptr, kNoIcon, DB | TV},
    {"ActionResourceColumns", "Resource Columns", nullptr, nullptr, nullptr, kNoIcon, DB | RV},
    {"ActionColumnLayouts", "Layouts", "Column Layouts", nullptr, "preferences-desktop-display", kNoIcon, DB},
    {"ActionSaveColumnLayoutAs", "Save Current Column Layout...", nullptr, nullptr, "document-save", kNoIcon, DB},
    {"ActionDeleteCurrentLayout", "Delete Column Layout", nullptr, nullptr, "edit-delete", kNoIcon, DB},
    {"ActionResetFilter", "Reset Filter", nullptr, "Ctrl+F9", "edit-clear", kNoIcon, DB},
    {"ActionLookAndFeel_Standard", "Standard", "Look and feel - Standard", nullptr, nullptr, kNoIcon, 0},
    {"ActionLookAndFeel_Flat", "Flat", "Look and feel - Flat", nullptr, nullptr, kNoIcon, 0},
    {"ActionLookAndFeel_UltraFlat", "UltraFlat", "Look and feel - UltraFlat", nullptr, nullptr, kNoIcon, 0},
    {"ActionMinimize", "Minimize", nullptr, nullptr, "window-minimize", QStyle::SP_TitleBarMinButton, 0},
    {"ActionRestore", "Restore", nullptr, nullptr, "window-restore|view-restore", QStyle::SP_TitleBarNormalButton, 0},
    {"ActionMinimizeToTray", "Minimize To Tray", nullptr, "Esc", nullptr, kNoIcon, 0},
    // Filter bar
    {"ActionFilterCombo", "Filter Presets", nullptr, nullptr, "view-filter|system-search", kNoIcon, DB},
    {"ActionFilterPresetNew", "New...", nullptr, nullptr, "document-new", kNoIcon, DB},
    {"ActionFilterPresetSaveAs", "Save Filter As", "Save Filter Aa...", nullptr, "document-save-as", kNoIcon, DB},
    {"ActionFilterPresetDelete", "Delete filter preset", nullptr, nullptr, "edit-delete", kNoIcon, DB},
    {"ActionFilterClear", "Clear Filter", nullptr, "Ctrl+F9", "edit-clear", kNoIcon, DB},
    // Note editing
    {"ActionBold", "Bold", nullptr, nullptr, "format-text-bold", kNoIcon, DB},
    {"ActionItalic", "Italic", nullptr, nullptr, "format-text-italic", kNoIcon, DB},
    {"ActionUnderline", "Underline", nullptr, nullptr, "format-text-underline", kNoIcon, DB},
    {"ActionAlignLeft", "Align Left", nullptr, nullptr, "format-justify-left", kNoIcon, DB},
    {"ActionAlignRight", "Align Right", nullptr, nullptr, "format-justify-right", kNoIcon, DB},
    {"ActionAlignCenter", "Align Center", nullptr, nullptr, "format-justify-center", kNoIcon, DB},
    {"ActionBullets", "Bullets", nullptr, nullptr, "format-list-unordered|format-justify-fill", kNoIcon, DB},
    {"ActionFontSizeUp", "Font Size Up", nullptr, nullptr, "zoom-in", kNoIcon, DB},
    {"ActionFontSizeDown", "Font Size Down", nullptr, nullptr, "zoom-out", kNoIcon, DB},
    {"ActionPostDataToTask", "Apply", nullptr, nullptr, "dialog-ok-apply|emblem-default", QStyle::SP_DialogApplyButton, DB},
    // Tools and help
    {"ActionOptions", "Options...", "Options", nullptr, "preferences-system", kNoIcon, 0},
    {"ActionShowTips", "Tip of The Day", nullptr, nullptr, "dialog-information", kNoIcon, 0},
    {"ActionHelp", "Help", nullptr, "F1", "help-contents", QStyle::SP_DialogHelpButton, 0},
    {"ActionAbout", "About", nullptr, nullptr, "help-about", QStyle::SP_MessageBoxInformation, 0},
    {"ActionWebPage", "Home page...", nullptr, nullptr, "go-home", kNoIcon, 0},
    {"ActionExit", "Exit", nullptr, "Alt+F4", "application-exit", QStyle::SP_DialogCloseButton, 0},
};
// clang-format on

// Commands that share a shortcut, first listed first: the key goes to the one that is enabled, to
// the first when both are.
const std::vector<std::vector<const char*>> kSharedShortcuts = {
    {"ActionNewTask", "ActionNewResource"},
    {"ActionEditTask", "ActionEditResource"},
    {"ActionResetFilter", "ActionFilterClear"},
};

QIcon commandIcon(const TCommandRow& row) {
    QIcon icon;
    // The theme's names in order of preference, separated by "|".
    if (row.icon)
        for (const QString& name : QString::fromLatin1(row.icon).split(QLatin1Char('|')))
            if (icon.isNull())
                icon = QIcon::fromTheme(name);
    if (icon.isNull() && row.fallback != kNoIcon)
        icon = QApplication::style()->standardIcon(static_cast<QStyle::StandardPixmap>(row.fallback));
    return icon;
}

// The captions as the menus show them: the same texts with an access key ("&" before the letter that
// Alt or a key press in an open menu chooses), unique within each menu of the menu bar. Toolbars and
// links show the caption without it.
struct TAccessKey {
    const char* name;
    const char* text;
};
constexpr TAccessKey kAccessKeys[] = {
    // File
    {"ActionNewDatabase", "&New Database ..."},
    {"ActionOpenDatabase", "&Open Database ..."},
    {"ActionSaveDatabase", "&Save Database"},
    {"ActionSaveAs", "Save &As..."},
    {"ActionDatabaseSaveCopyAs", "Save &Copy As ..."},
    {"ActionRestoreBackup", "&Restore from backup..."},
    {"ActionImportCSV", "Import from &CSV"},
    {"ActionExportData_XML", "Export to &QELXML..."},
    {"ActionExportCSV", "Export to &CSV"},
    {"ActionExportViewToExcel", "Export View to &Excel"},
    {"ActionExportViewToHTML", "Export View to &HTML"},
    {"ActionExportViewToText", "Export View to &Text"},
    {"ActionExportViewToXML", "Export View to &XML"},
    {"ActionPrintPreview", "Print Pre&view"},
    {"ActionPrint", "&Print"},
    {"ActionExit", "E&xit"},
    // View
    {"ActionAlwaysExpand", "&Always Expand"},
    {"ActionExpandAll", "&Expand All"},
    {"ActionCollapseAll", "&Collapse All"},
    {"ActionActivateTaskView", "&Task View"},
    {"ActionActivateResourceView", "&Resources View"},
    {"ActionMinimizeToTray", "&Minimize To Tray"},
    {"ActionColumns", "C&olumns..."},
    {"ActionTaskListColumns", "Tasks &List Columns"},
    {"ActionResourceColumns", "Reso&urce Columns"},
    {"ActionColumnLayouts", "&Layouts"},
    {"ActionSaveColumnLayoutAs", "&Save Current Column Layout..."},
    {"ActionDeleteCurrentLayout", "&Delete Column Layout"},
    {"ActionLookAndFeel_Standard", "&Standard"},
    {"ActionLookAndFeel_Flat", "&Flat"},
    {"ActionLookAndFeel_UltraFlat", "&UltraFlat"},
    // Tasks
    {"ActionNewTask", "&Create Task"},
    {"ActionEditTask", "&Edit Task"},
    {"ActionDeleteTask", "&Delete Task(s)"},
    {"ActionTaskView_DuplicateTask", "D&uplicate Task"},
    {"ActionTaskView_CopyTasks", "C&opy Tasks"},
    {"ActionTaskView_PasteTasks", "&Paste Tasks"},
    {"ActionTaskMoveUp", "Task &Move Up"},
    {"ActionTaskMoveDown", "Task Move Do&wn"},
    {"ActionPriorityUp", "&Increase Priority"},
    {"ActionDecreasePriority", "Decrease Priorit&y"},
    {"ActionFilterClear", "&Clear Filter"},
    {"ActionFilterCombo", "Filter &Presets"},
    {"ActionFilterPresetNew", "&New..."},
    {"ActionFindTasks", "Fi&nd Task(s)"},
    {"ActionPasteFromClipboard", "P&aste New Task(s)"},
    {"ActionSetDueDateForTasks", "&Set Due Date for selected tasks"},
    {"ActionSendTaskToResource", "Send task to assigned &resource"},
    // Categories
    {"ActionAddCategory", "&New Category"},
    {"ActionAddSubCategory", "&Add Sub Category"},
    {"ActionEditCategory", "&Edit Category"},
    {"ActionDeleteCategory", "&Delete Category"},
    {"ActionCategoryOutdent", "Category &Outdent"},
    {"ActionCategoryIndent", "Category &Indent"},
    {"ActionCategoryMoveUp", "Category Move &Up"},
    {"ActionCategoryMoveDown", "Category Move Do&wn"},
    {"ActionSortCategories", "&Sort Categories"},
    {"ActionSetFilterByCategory", "Set &Filter By Category"},
    {"ActionCategoryTree_SetFilterByParentOnly", "Set filter by &parent only"},
    {"ActionCategoryFilterClear", "S&how Task For All Categories"},
    {"ActionExportCategoryToExcel", "Export View To &Excel"},
    {"ActionExportCategoryToHTML", "Export View To &HTML"},
    {"ActionExportCategoryToTxt", "Export View To &Text"},
    {"ActionCategoryPreview", "Pre&view"},
    {"ActionCategoryPrint", "P&rint"},
    {"ActionCategoryExpandAll", "E&xpand All"},
    {"ActionCategoryCollapseAll", "Co&llapse All"},
    // Resources
    {"ActionNewResource", "&New Resource"},
    {"ActionEditResource", "&Edit Resource"},
    {"ActionDeleteResource", "&Delete Resource"},
    {"ActionSendToDoList", "&Send To Do List"},
    {"ActionPutToDoListToFTP", "&Put To Do list to FTP"},
    {"ActionRANewResource", "&New Resource"},
    {"ActionRAEditResource", "&Edit Resource"},
    {"ActionRADeleteResource", "&Delete Resource"},
    {"ActionRASendToDoListByEMail", "&Send To Do List"},
    {"ActionRAPutToDoListToFTP", "&Put To Do List To FTP"},
    // Tools, Help and the tray
    {"ActionOptions", "&Options..."},
    {"ActionHelp", "&Help"},
    {"ActionShowTips", "&Tip of The Day"},
    {"ActionAbout", "&About"},
    {"ActionWebPage", "H&ome page..."},
    {"ActionMinimize", "&Minimize"},
    {"ActionRestore", "&Restore"},
};

// The menu text of a command: its caption with the access key, or the caption as it stands.
QString menuTextOf(const char* name, const char* caption) {
    for (const TAccessKey& key : kAccessKeys)
        if (std::strcmp(key.name, name) == 0) {
            QString text = QLatin1String(key.text);
            // Only ever the caption itself, with the marker.
            if (QString(text).remove(QLatin1Char('&')) == QLatin1String(caption))
                return text;
        }
    return QLatin1String(caption);
}

} // namespace

Tdm::Tdm(TAppFolders folders, QObject* parent)
    : QObject(parent), m_folders(std::move(folders)),
      m_settings(std::make_unique<TTMApplicationPropManager>()), m_facade(std::make_unique<TTMFacade>()),
      m_qtDialogs(std::make_unique<TQtDatabaseDialogs>()) {
    setObjectName(QStringLiteral("dm"));
    m_urlOpener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    TFrmBase::SetLayoutFolder(m_folders.DskFolder);
    TFrmBase::SetPrompt(&GetPrompt());
    // Unexpected errors of any command or event end in one error box and the program goes on.
    SetUnexpectedErrorSink([this](std::string_view text) { GetPrompt().Tell(EMessageKind::Error, text); });

    m_updateTimer.setSingleShot(true);
    m_updateTimer.setInterval(0);
    connect(&m_updateTimer, &QTimer::timeout, this, &Tdm::UpdateActions);
    connect(&m_autoSaveTimer, &QTimer::timeout, this, [this] {
        try {
            m_lifecycle->Timer_AutoSave();
        } catch (...) {
            ReportUnexpectedError(std::current_exception());
        }
    });
    m_reminderTimer.setInterval(kReminderIntervalMs);
    connect(&m_reminderTimer, &QTimer::timeout, this, &Tdm::Timer_ReminderTimer);
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        connect(app, &QApplication::focusChanged, this, &Tdm::RequestUpdate);

    createCommands();
    // The user's own grid style sheets; a damaged file is skipped.
    m_styleSheets = std::make_unique<TStyleSheetRepository>();
    m_styleSheets->Load(m_folders.DskFolder);

    m_facade->SetPrompt(&GetPrompt());
    m_facade->SetClipboard(&m_clipboard);
    m_facade->AddListener(*this);
    m_facade->GetTaskManager()->AddListener(*this);
    m_lifecycle = std::make_unique<TDatabaseLifecycle>(*m_facade, *m_settings, m_dialogSwitch, m_folders);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty())
        m_lifecycle->SetDocumentsFolder(QDir(documents).absolutePath().toStdString() + "/");
    createControllers();
    createTransfers();

    TCommandModuleHooks hooks;
    hooks.Restore = [this] { FindAction(QStringLiteral("ActionRestore"))->Execute(); };
    hooks.Minimize = [this] { FindAction(QStringLiteral("ActionMinimize"))->Execute(); };
    hooks.NewTask = [this] {
        SetActiveView(EMainView::Tasks);
        FindAction(QStringLiteral("ActionNewTask"))->Execute();
    };
    hooks.OnGeneralChange = [this](TTMApplicationPropManager&) { ApplyGeneralSettings(); };
    hooks.OnGridChange = [this](TTMApplicationPropManager&) { ApplyGridSettings(); };
    hooks.OnSmtpChange = [this](TTMApplicationPropManager&) { ApplySmtpSettings(); };
    hooks.OnFtpChange = [this](TTMApplicationPropManager&) { ApplyFtpSettings(); };
    // The SMTP, FTP and proxy passwords live in the desktop's keyring where there is one.
    m_passwordStore = CreateDesktopPasswordStore(QLatin1String(kProductName));
    m_settings->SetPasswordStore(m_passwordStore.get());
    try {
        startCommandModule(*m_settings, m_folders, hooks);
    } catch (const std::exception& e) {
        // An unreadable settings file: the program starts with the defaults and says why.
        GetPrompt().Tell(EMessageKind::Error, e.what());
        m_settings->SetOnGeneralChange(hooks.OnGeneralChange);
        m_settings->SetOnGridChange(hooks.OnGridChange);
        m_settings->SetOnSmtpChange(hooks.OnSmtpChange);
        m_settings->SetOnFtpChange(hooks.OnFtpChange);
        m_settings->RunChangeCallbacks();
        createStartupFolders(m_folders);
    }
    bindOwnCommands();
    bindViewCommands();
    bindTransferCommands();
    // The last start-up step: the protocol logs of the mail and FTP transfers, in the program
    // folder (a failure is ignored).
    m_transfers->SetProtocolLogs(m_folders.SmtpLogFile(), m_folders.FtpLogFile());
}

Tdm::~Tdm() {
    m_updateTimer.stop();
    m_autoSaveTimer.stop();
    m_reminderTimer.stop();
    // A running mail or upload stops and its thread ends before anything it reports to goes.
    m_transfers.reset();
    SetUnexpectedErrorSink({});
    TFrmBase::SetPrompt(nullptr);
    m_lifecycle->CloseDatabase();
    m_lifecycle.reset();
    m_facade->GetTaskManager()->RemoveListener(*this);
    m_facade->RemoveListener(*this);
    m_facade->SetClipboard(nullptr);
    m_facade->SetPrompt(nullptr);
    // The view controllers (children of this object) go before the facade they listen to, the
    // last created first; the commands go with this object.
    const QList<TTMBaseCtrl*> controllers = findChildren<TTMBaseCtrl*>(Qt::FindDirectChildrenOnly);
    m_taskSelection = nullptr;
    for (auto it = controllers.rbegin(); it != controllers.rend(); ++it)
        delete *it;
    m_taskView = nullptr;
    m_categoryEditor = nullptr;
    m_categoryTree = nullptr;
    m_taskNote = nullptr;
    m_resourceEditor = nullptr;
    m_resourceView = nullptr;
    m_assignmentList = nullptr;
    delete m_reminders;
    m_reminders = nullptr;
    m_search->SetTaskManager(nullptr);
    delete m_search;
    m_search = nullptr;
    m_categoryLookup->SetFacade(nullptr);
    m_settings.reset();
    m_facade.reset();
}

void Tdm::OpenDatabaseAtStartup(const std::string& firstArgument) {
    m_reminderTimer.start();
    // The view controllers are created here, in the order task editor, task view, category editor,
    // category tree, column layouts, search result, reminders, note panel, resource editor,
    // resource view, assignment list, as their views are built.
    m_lifecycle->OpenDatabaseAtStartup(firstArgument);
    // The look-and-feel command of the current kind is ticked.
    UpdateActions();
}

bool Tdm::IsDatabaseOpen() const {
    return m_lifecycle && m_lifecycle->IsDatabaseOpen();
}

// --- commands ---

void Tdm::createCommands() {
    m_lookAndFeelGroup = new QActionGroup(this);
    m_lookAndFeelGroup->setExclusive(true);
    for (const TCommandRow& row : kCommands) {
        auto* action = new TTMAction(this);
        const QString name = QLatin1String(row.name);
        action->setObjectName(name);
        action->setText(menuTextOf(row.name, row.caption));
        const QString hint = QLatin1String(row.hint ? row.hint : row.caption);
        action->setToolTip(hint);
        action->setStatusTip(hint);
        if (row.shortcut)
            action->setShortcut(QKeySequence(QLatin1String(row.shortcut)));
        action->setIcon(commandIcon(row));
        action->setEnabled(false);
        // What the command table says the command needs holds whoever binds its handlers.
        action->SetPrecondition([this, needs = row.needs] { return needsMet(needs); });
        connect(action, &TTMAction::executed, this, &Tdm::RequestUpdate);
        m_actions.push_back(action);
        m_commands.emplace(name, TCommand{action, row.needs});
    }
    for (const char* name :
         {"ActionLookAndFeel_Standard", "ActionLookAndFeel_Flat", "ActionLookAndFeel_UltraFlat"}) {
        TTMAction* action = FindAction(QLatin1String(name));
        action->setCheckable(true);
        action->setVisible(false);
        m_lookAndFeelGroup->addAction(action);
    }
    FindAction(QStringLiteral("ActionAlwaysExpand"))->setCheckable(true);
    // The category filter toggle is offered only where it can be used.
    FindAction(QStringLiteral("ActionSetFilterByCategory"))->SetHiddenWhileDisabled(true);
}

TTMAction* Tdm::FindAction(const QString& name) const {
    const auto it = m_commands.find(name);
    return it == m_commands.end() ? nullptr : it->second.action;
}

bool Tdm::needsMet(unsigned needs) const {
    if ((needs & cnDatabase) && !IsDatabaseOpen())
        return false;
    if ((needs & cnWritable) && m_facade->IsReadOnly())
        return false;
    if ((needs & cnFileName) && !m_lifecycle->CanSave())
        return false;
    if ((needs & cnTaskView) && m_view != EMainView::Tasks)
        return false;
    if ((needs & cnResourceView) && m_view != EMainView::Resources)
        return false;
    return true;
}

void Tdm::SetCommandHandlers(const QString& name, TTMAction::THandler execute, TTMAction::THandler update) {
    TTMAction* action = FindAction(name);
    if (!action)
        return;
    action->SetOnExecute(std::move(execute));
    action->SetOnUpdate(std::move(update));
    RequestUpdate();
}

void Tdm::bindOwnCommands() {
    const auto on = [this](const char* name, std::function<void()> execute, TTMAction::THandler update = {}) {
        SetCommandHandlers(
            QLatin1String(name), [execute = std::move(execute)](TTMAction&) { execute(); },
            std::move(update));
    };
    // Database file (the lifecycle does the work).
    on("ActionNewDatabase", [this] { m_lifecycle->ActionNewDatabase(); });
    on("ActionOpenDatabase", [this] { m_lifecycle->ActionOpenDatabase(); });
    on("ActionSaveDatabase", [this] { m_lifecycle->ActionSaveDatabase(); });
    on("ActionSaveAs", [this] { m_lifecycle->ActionSaveAs(); });
    on("ActionDatabaseSaveCopyAs", [this] { m_lifecycle->ActionDatabaseSaveCopyAs(); });
    on("ActionRestoreBackup", [this] { ActionRestoreBackupExecute(); });
    on("ActionExportData_XML", [this] { ActionExportData_XMLExecute(); });
    on("ActionExportCSV", [this] { ActionExportCSVExecute(); });
    const std::pair<const char*, EViewExportFormat> viewExports[] = {
        {"ActionExportViewToExcel", EViewExportFormat::Xls},
        {"ActionExportViewToHTML", EViewExportFormat::Html},
        {"ActionExportViewToText", EViewExportFormat::Text},
        {"ActionExportViewToXML", EViewExportFormat::Xml},
    };
    for (const auto& [name, format] : viewExports)
        on(name, [this, format = format] { ExportView(format, false); });
    const std::pair<const char*, EViewExportFormat> categoryExports[] = {
        {"ActionExportCategoryToExcel", EViewExportFormat::Xls},
        {"ActionExportCategoryToHTML", EViewExportFormat::Html},
        {"ActionExportCategoryToTxt", EViewExportFormat::Text},
    };
    for (const auto& [name, format] : categoryExports)
        on(name, [this, format = format] { ExportView(format, true); });
    on("ActionImportCSV", [this] { ActionImportCSVExecute(); });
    on(
        "ActionPasteFromClipboard", [this] { ActionPasteFromClipboardExecute(); },
        [](TTMAction& a) {
            // Only the formats on offer: the text itself is fetched from its owner when pasting.
            const QClipboard* clipboard = QGuiApplication::clipboard();
            a.setEnabled(clipboard && clipboard->mimeData() && clipboard->mimeData()->hasText());
        });

    // Views.
    on(
        "ActionActivateTaskView", [this] { SetActiveView(EMainView::Tasks); },
        [this](TTMAction& a) { a.setEnabled(m_view == EMainView::Resources); });
    on(
        "ActionActivateResourceView", [this] { SetActiveView(EMainView::Resources); },
        [this](TTMAction& a) { a.setEnabled(m_view == EMainView::Tasks); });

    // The header filters of the task grid are conditions of the work filter: resetting them clears
    // every condition but the category one, which the category tree owns, as Clear Filter does.
    on(
        "ActionResetFilter", [this] { m_filterCtrl->ClearFilter(); },
        [this](TTMAction& a) {
            a.setEnabled(a.isEnabled() && m_view == EMainView::Tasks && m_filterCtrl->CanClearFilter());
        });

    // Look and feel: kind 0 flat, 1 standard, 2 ultra-flat; the command of the current kind is checked.
    const std::pair<const char*, int> kinds[] = {
        {"ActionLookAndFeel_Flat", 0}, {"ActionLookAndFeel_Standard", 1}, {"ActionLookAndFeel_UltraFlat", 2}};
    for (const auto& [name, kind] : kinds)
        on(
            name, [this, kind = kind] { m_settings->SetLookAndFeel(kind); },
            [this, kind = kind](TTMAction& a) { a.setChecked(m_settings->GetLookAndFeel() == kind); });

    // Window.
    on(
        "ActionMinimize",
        [this] {
            if (m_mainWindow)
                m_mainWindow->Minimize();
        },
        [this](TTMAction& a) { a.setEnabled(m_mainWindow && !m_mainWindow->IsMinimized()); });
    on(
        "ActionRestore",
        [this] {
            if (m_mainWindow)
                m_mainWindow->Restore();
        },
        [this](TTMAction& a) { a.setEnabled(m_mainWindow && m_mainWindow->IsMinimized()); });
    on(
        "ActionMinimizeToTray", [this] { FindAction(QStringLiteral("ActionMinimize"))->Execute(); },
        [this](TTMAction& a) {
            const bool byEsc = m_settings->GetMinimizeByEsc();
            a.setVisible(byEsc);
            a.setEnabled(byEsc && m_mainWindow && !m_mainWindow->IsMinimized());
        });

    // Tools and help.
    // "Save Filter As" only opens its menu ("New..." and the presets to replace).
    on("ActionFilterPresetSaveAs", [] {});
    on(
        "ActionFindTasks", [this] { m_search->Find(); },
        [this](TTMAction& a) { a.setEnabled(a.isEnabled() && m_search->CanFind()); });

    on("ActionOptions", [this] { ActionOptionsExecute(); });
    on("ActionShowTips", [this] { ActionShowTipsExecute(); });
    on("ActionHelp", [this] { ActionHelpExecute(); });
    on("ActionAbout", [this] { ActionAboutExecute(); });
    on("ActionWebPage", [this] { ActionWebPageExecute(); });
    on("ActionExit", [this] {
        if (m_mainWindow)
            m_mainWindow->close();
    });
}

void Tdm::createControllers() {
    // The task list's controller; the task editor, category, resource and note controllers come
    // with their views.
    m_taskView = new TTMTaskViewController(this);
    m_taskView->setObjectName(QStringLiteral("TaskViewController"));
    m_taskView->SetFacade(m_facade.get());
    m_taskView->SetTaskTabActiveQuery([this] { return m_view == EMainView::Tasks; });
    // A "Done" click and an accepted category dialog write the database through the lifecycle,
    // which reports a failure itself.
    const auto saveOpenDatabase = [this] {
        if (IsDatabaseOpen())
            m_lifecycle->SaveDatabase();
    };
    m_taskView->SetSaveHandler(saveOpenDatabase);
    m_taskView->SetOpenUrlHandler([this](const QUrl& url) { openDocument(url); });
    SetTaskSelection(m_taskView);
    connect(&m_taskView->GetTaskGridModel(), &QAbstractItemModel::modelReset, this, &Tdm::RequestUpdate);
    connect(&m_taskView->GetTaskGridModel(), &QAbstractItemModel::layoutChanged, this, &Tdm::RequestUpdate);

    m_categoryLookup = std::make_unique<TCategoryLookupList>();
    m_categoryLookup->SetFacade(m_facade.get());

    // The task dialog opens from the task list's commands (Create Task, Edit Task, Enter, a
    // double-click) and from the tray.
    m_taskEditor = new TTMTaskEditController(this);
    m_taskEditor->setObjectName(QStringLiteral("TaskEditController"));
    m_taskEditor->SetFacade(m_facade.get());
    m_taskEditor->SetSaveHandler(saveOpenDatabase);
    m_taskEditor->SetRulesFile(m_folders.RecurrenceRulesFile());
    m_taskEditor->SetSoundFolder(m_folders.SoundFolder);
    m_taskEditor->SetRuleEditor([](QWidget* parent, ITMRecurrenceRuleList& rules, std::uint8_t& kind) {
        return TFrmRecurrenceRuleEdit::Execute(parent, rules, kind);
    });
    // A note typed in the note panel is offered for saving before the dialog shows the task.
    m_taskEditor->SetBeforeEditHandler([this] {
        if (m_taskNote)
            m_taskNote->OfferToSave();
    });
    m_taskView->SetEditController(m_taskEditor);
    // The task just created or edited becomes the focused row (when the filter shows it).
    connect(m_taskEditor, &TTMTaskEditController::taskEdited, this, [this](const QString& id) {
        if (ITMTask* task = m_facade->GetTaskManager()->FindTask(id.toStdString()))
            m_taskView->SetFocusedTask(task);
    });

    m_categoryEditor = new TTMCategoryEditController(this);
    m_taskEditor->SetCategoryEditor(m_categoryEditor);
    m_categoryEditor->setObjectName(QStringLiteral("CategoryEditController"));
    m_categoryEditor->SetFacade(m_facade.get());
    m_categoryEditor->SetSaveHandler(saveOpenDatabase);

    m_categoryTree = new TTMCategoryTreeController(this);
    m_categoryTree->setObjectName(QStringLiteral("CategoryTreeController"));
    m_categoryTree->SetFacade(m_facade.get());
    m_categoryTree->SetLookup(m_categoryLookup.get());
    m_categoryTree->SetEditController(m_categoryEditor);
    m_categoryTree->SetTaskViewController(m_taskView);
    m_categoryTree->SetDatabaseOpenQuery([this] { return IsDatabaseOpen(); });
    connect(m_categoryTree, &TTMCategoryTreeController::currentCategoryChanged, this, &Tdm::RequestUpdate);
    connect(m_categoryTree, &TTMCategoryTreeController::filterChanged, this, &Tdm::RequestUpdate);
    // The note panel follows the task list's focused task; its formatting commands are bound with
    // its field by the main window.
    m_taskNote = new TTMTaskNoteController(this);
    m_taskNote->setObjectName(QStringLiteral("TaskNoteController"));
    m_taskNote->SetFacade(m_facade.get());
    m_taskNote->SetTaskViewController(m_taskView);
    connect(m_taskNote, &TTMTaskNoteController::stateChanged, this, &Tdm::RequestUpdate);
    m_taskView->SetNoteEditorFocusQuery([this] {
        const QWidget* field = m_taskNote ? m_taskNote->GetField() : nullptr;
        return field && field->hasFocus();
    });

    // Tasks whose alarm has come are listed in the reminder window; Edit opens the task dialog,
    // and a typed note is offered for saving before the window changes a task.
    m_reminders = new TTMReminderController(this);
    m_reminders->setObjectName(QStringLiteral("ReminderController"));
    m_reminders->SetFacade(m_facade.get());
    m_reminders->SetEditController(m_taskEditor);
    m_reminders->SetBeforeTaskActionHandler([this] { m_taskNote->OfferToSave(); });
    m_reminders->SetMailHandler(
        [this](const std::string& to, const std::string& subject, const TTextLines& body) {
            m_transfers->QueueReminderMail(to, subject, body);
        });
    m_reminders->SetSendMailHandler([this] { m_transfers->SendReminderMails(); });

    // The saved column layouts of the task and resource grids, kept in the database; a changed
    // layout is saved with every database save.
    m_columnLayouts = new TTMColumnLayoutController(this);
    m_columnLayouts->setObjectName(QStringLiteral("ColumnLayoutController"));
    m_columnLayouts->SetFacade(m_facade.get());

    // Find Task(s) searches the task manager and lists the hits in the "Search result" panel; a hit
    // opens in the task dialog.
    m_search = new TTMSearchResultController(this);
    m_search->setObjectName(QStringLiteral("SearchResultController"));
    m_search->SetTaskManager(m_facade->GetTaskManager());
    m_search->SetTaskViewController(m_taskView);
    m_search->SetEditController(m_taskEditor);
    // Its messages go where the dialogs' go (TFrmBase's prompt, which follows SetPrompt).

    // The filter bar edits the work filter; the task list refilters from its events.
    m_filterCtrl = new TTMFilterCtrl(this);
    m_filterCtrl->setObjectName(QStringLiteral("FilterController"));
    m_filterCtrl->SetFacade(m_facade.get());

    // The resource dialog, the resource grid and the assignment bar; an accepted dialog and a
    // deleted resource write the database at once.
    m_resourceEditor = new TTMResourceEditController(this);
    m_resourceEditor->setObjectName(QStringLiteral("ResourceEditController"));
    m_resourceEditor->SetFacade(m_facade.get());
    m_resourceEditor->SetSaveHandler(saveOpenDatabase);
    m_resourceView = new TTMResourceViewController(this);
    m_resourceView->setObjectName(QStringLiteral("ResourceViewController"));
    m_resourceView->SetFacade(m_facade.get());
    m_resourceView->SetEditController(m_resourceEditor);
    m_resourceView->SetSaveHandler(saveOpenDatabase);
    m_resourceView->SetResourceTabActiveQuery([this] { return m_view == EMainView::Resources; });
    // The mail link goes to the desktop without the quotes a shell command line needs.
    m_resourceView->SetOpenMailHandler(
        [this](const QString& link) { openDocument(QUrl(link.mid(1, link.size() - 2))); });
    connect(&m_resourceView->GetModel(), &QAbstractItemModel::modelReset, this, &Tdm::RequestUpdate);
    m_assignmentList = new TTMAssignmentListController(this);
    m_assignmentList->setObjectName(QStringLiteral("AssignmentListController"));
    m_assignmentList->SetFacade(m_facade.get());
    m_assignmentList->SetEditController(m_resourceEditor);
    m_assignmentList->SetSaveHandler(saveOpenDatabase);
    m_assignmentList->SetTaskTabActiveQuery([this] { return m_view == EMainView::Tasks; });
    m_assignmentList->SetTaskViewController(m_taskView);
    // The bar shows the focused task's assignments in the task view and none in the resource view.
    connect(this, &Tdm::activeViewChanged, m_assignmentList, [this](EMainView view) {
        m_assignmentList->SetCurrentTask(view == EMainView::Tasks ? m_taskView->GetFocusedTask() : nullptr);
    });
    connect(&m_assignmentList->GetModel(), &QAbstractItemModel::modelReset, this, &Tdm::RequestUpdate);

    // Pasted tasks go to the category chosen in the tree.
    SetSelectedCategoryQuery(
        [this] { return m_categoryTree ? m_categoryTree->GetCurrentCategory() : nullptr; });
}

void Tdm::bindViewCommands() {
    // Each view controller binds its own commands by name.
    const auto find = [this](const char* name) { return FindAction(QLatin1String(name)); };
    m_taskView->BindCommands(find);
    m_categoryTree->BindCommands(find);
    m_taskNote->BindCommands(find);
    m_resourceView->BindCommands(find);
    m_assignmentList->BindCommands(find);
    m_filterCtrl->BindCommands(find);
    m_columnLayouts->BindCommands(find);
    RequestUpdate();
}

void Tdm::SetSelectedCategoryQuery(std::function<ITMCategory*()> query) {
    m_selectedCategoryQuery = query;
    m_taskView->SetSelectedCategoryQuery(std::move(query));
}

void Tdm::ActionPasteFromClipboardExecute() {
    ITMCategory* category = nullptr;
    if (m_selectedCategoryQuery)
        category = m_selectedCategoryQuery();
    if (!category) {
        GetPrompt().Tell(EMessageKind::Information, std::string(kPasteWithoutCategoryText));
        return;
    }
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    const std::string text = clipboard->text().toStdString();
    if (text.empty())
        return;
    TTMUpdateBracket bracket(*m_facade);
    m_facade->GetTaskManager()->NewTasksFromText(category->GetId(), text);
}

void Tdm::RequestUpdate() {
    if (!m_updateTimer.isActive())
        m_updateTimer.start();
}

void Tdm::UpdateActions() {
    m_updateTimer.stop();
    for (TTMAction* action : m_actions)
        action->Update();
    resolveSharedShortcuts();
}

void Tdm::resolveSharedShortcuts() {
    for (const auto& group : kSharedShortcuts) {
        bool taken = false;
        for (const char* name : group) {
            TTMAction* action = FindAction(QLatin1String(name));
            const TCommandRow* row = nullptr;
            for (const TCommandRow& r : kCommands)
                if (qstrcmp(r.name, name) == 0)
                    row = &r;
            const QKeySequence key(QLatin1String(row->shortcut));
            // Only one enabled command may hold the key at a time, or the key would do nothing.
            const bool holds = action->isEnabled() && !taken;
            action->setShortcut(holds || !action->isEnabled() ? key : QKeySequence());
            taken = taken || holds;
        }
    }
}

// --- operations ---

void Tdm::ShowProgress(const std::string& text) {
    if (!m_settings)
        return;
    m_progress = text;
    emit progressChanged(QString::fromStdString(text));
}

void Tdm::OpenDatabaseFile(const std::string& path) {
    m_lifecycle->OpenDatabaseFile(path);
    RequestUpdate();
}

QString Tdm::WindowTitle() const {
    return QString::fromStdString(m_lifecycle->WindowTitle(kApplicationTitle));
}

void Tdm::SetActiveView(EMainView view) {
    if (m_view == view)
        return;
    m_view = view;
    emit activeViewChanged(view);
    RequestUpdate();
}

void Tdm::SetTaskSelection(ITMTaskSelection* selection) {
    m_taskSelection = selection;
    RequestUpdate();
}

void Tdm::SetMainWindow(TFrmMain* window) {
    m_mainWindow = window;
    m_lifecycle->SetHost(window);
    if (window && m_transfers)
        m_transfers->AttachIndicator(window->statusBar());
    RequestUpdate();
}

void Tdm::SetPrompt(ITMPrompt* prompt) {
    m_prompt = prompt;
    m_facade->SetPrompt(&GetPrompt());
    TFrmBase::SetPrompt(&GetPrompt());
}

ITMPrompt& Tdm::GetPrompt() {
    return m_prompt ? *m_prompt : m_messagePrompt;
}

void Tdm::SetDialogs(IDatabaseDialogs* dialogs) {
    m_dialogs = dialogs;
}

IDatabaseDialogs& Tdm::GetDialogs() {
    return m_dialogs ? *m_dialogs : *m_qtDialogs;
}

void Tdm::SetUrlOpener(TUrlOpener opener) {
    m_urlOpener = std::move(opener);
}

// --- settings ---

void Tdm::ApplyGeneralSettings() {
    // Start at log-in: the desktop's autostart entry follows the setting, with this program's path.
    ApplyAutoRun(m_settings->GetAutoRun(), m_folders.ProgramPath);
    const int interval = m_settings->GetAutoSaveIntervalMs();
    if (interval > 0)
        m_autoSaveTimer.start(interval);
    else
        m_autoSaveTimer.stop();
    emit generalSettingsApplied();
    RequestUpdate();
}

void Tdm::ApplyGridSettings() {
    // The row height and the note editor belong to the main window's grid; the rest to the list.
    if (m_taskView) {
        m_taskView->GetTaskDataSource().SetNoteAsPlainText(m_settings->GetNoteAsPlainText());
        m_taskView->GetTaskGridModel().SetStrikeOutCompleted(m_settings->GetCrossOutDone());
        m_taskView->Refresh();
    }
    emit gridSettingsApplied();
    RequestUpdate();
}

void Tdm::ApplySmtpSettings() {
    if (m_transfers)
        m_transfers->ApplySmtpSettings();
}

void Tdm::ApplyFtpSettings() {
    if (m_transfers)
        m_transfers->ApplyFtpSettings();
}

// --- e-mail and FTP publishing ---

void Tdm::createTransfers() {
    // The mails and uploads run on a worker thread; their progress goes to the status line and
    // their messages to the prompt.
    m_transfers = std::make_unique<TTMTransferController>();
    m_transfers->setObjectName(QStringLiteral("TransferController"));
    m_transfers->SetFacade(m_facade.get());
    m_transfers->SetSettings(m_settings.get());
    m_transfers->SetPrompt([this]() -> ITMPrompt& { return GetPrompt(); });
    connect(m_transfers.get(), &TTMTransferController::progressChanged, this,
            [this](const QString& text) { ShowProgress(text.toStdString()); });
}

void Tdm::bindTransferCommands() {
    // "Send task to assigned resource": the task list hands over its selected tasks. "Send To Do
    // List" and "Put To Do list to FTP" of the resource grid and of the assignment bar: each hands
    // over its selected resources. While a transfer runs the views have no handler, so these
    // commands show disabled until it has ended.
    const auto bind = [this](bool busy) {
        using TResourceHandler = std::function<void(const TResourceRefList&)>;
        std::function<void(const TTaskRefList&)> sendTasks;
        TResourceHandler send;
        TResourceHandler publish;
        if (!busy) {
            sendTasks = [this](const TTaskRefList& tasks) { m_transfers->SendTasks(tasks); };
            send = [this](const TResourceRefList& resources) { m_transfers->SendToDoList(resources); };
            publish = [this](const TResourceRefList& resources) { m_transfers->PutToDoListToFTP(resources); };
        }
        m_taskView->SetSendTasksHandler(sendTasks);
        m_resourceView->SetSendToDoListsHandler(send);
        m_resourceView->SetPublishToDoListsHandler(publish);
        m_assignmentList->SetSendToDoListsHandler(send);
        m_assignmentList->SetPublishToDoListsHandler(publish);
        RequestUpdate();
    };
    bind(false);
    connect(m_transfers.get(), &TTMTransferController::busyChanged, this, bind);
}

// --- command handlers ---

namespace {

TFileDialogParams fileDialogParams(const char* title, const TFileFormat& format,
                                   const std::string& folderOf) {
    TFileDialogParams params;
    params.Title = title;
    params.Filter = format.Filter;
    params.FilterName = format.FilterName;
    params.Pattern = format.Pattern;
    params.DefaultExtension = format.Extension;
    const std::filesystem::path database(folderOf);
    params.InitialPath = (database.has_parent_path() ? database.parent_path() / kExportFileName
                                                     : std::filesystem::path(kExportFileName))
                             .string();
    return params;
}

} // namespace

std::optional<std::string> Tdm::askExportFileName(const TFileFormat& format) {
    const std::optional<std::string> chosen = GetDialogs().AskSaveFileName(
        fileDialogParams(kExportDialogTitle, format, m_settings->GetLastOpened()));
    if (!chosen || chosen->empty())
        return std::nullopt;
    std::string path = *chosen;
    if (std::filesystem::path(path).extension().empty())
        path += format.Extension;
    return path;
}

void Tdm::offerToOpen(const std::string& path) {
    if (GetPrompt().Ask(kExportDoneQuestion))
        openDocument(QUrl::fromLocalFile(QString::fromStdString(path)));
}

void Tdm::ActionExportData_XMLExecute() {
    const std::optional<std::string> path = askExportFileName(kQelXmlFormat);
    if (!path)
        return;
    try {
        m_facade->ExportToXml(m_xmlDocument);
        SaveXmlDocument(m_xmlDocument, *path);
    } catch (const std::exception& e) {
        // The file was not written (or not completely): the user must know.
        GetPrompt().Tell(EMessageKind::Error, e.what());
        m_xmlDocument.reset();
        return;
    }
    m_xmlDocument.reset();
    offerToOpen(*path);
}

void Tdm::ExportView(EViewExportFormat format, bool categoryTree) {
    if (!m_mainWindow)
        return;
    const TFileFormat& fileFormat = kViewFormats[static_cast<int>(format)];
    std::optional<std::string> path = askExportFileName(fileFormat);
    if (!path)
        return;
    // Written with the format's extension, whatever extension was typed.
    path = std::filesystem::path(*path).replace_extension(fileFormat.Extension).string();
    TViewExportNotes notes;
    try {
        // The grid's active view as it is shown (columns, grouping, sorting, filter), every group
        // expanded; or the whole category tree.
        notes = WriteView(format, *m_mainWindow->CurrentViewTable(categoryTree), *path);
    } catch (const std::exception& e) {
        // The old file, if any, is left as it was: the user must know that nothing was written.
        GetPrompt().Tell(EMessageKind::Error, e.what());
        return;
    }
    for (const std::string& message : notes.Messages)
        GetPrompt().Tell(EMessageKind::Warning, message);
    offerToOpen(*path);
}

void Tdm::ActionExportCSVExecute() {
    const std::optional<std::string> path = askExportFileName(kCsvFormat);
    if (!path)
        return;
    try {
        // The file is replaced whole or not at all.
        writeTasksCSVFile(*m_facade->GetTaskManager(), *path);
    } catch (const std::exception& e) {
        GetPrompt().Tell(EMessageKind::Error, e.what());
    }
}

void Tdm::ActionImportCSVExecute() {
    TFileDialogParams params = fileDialogParams(kImportDialogTitle, kCsvFormat, m_settings->GetLastOpened());
    params.InitialPath = std::filesystem::path(params.InitialPath).parent_path().string();
    const std::optional<std::string> path = GetDialogs().AskOpenFileName(params);
    if (!path || path->empty())
        return;
    std::string error;
    bool imported = false;
    {
        // A large file takes a moment: the status line says what is going on meanwhile.
        ShowProgress("Importing tasks from " + std::filesystem::path(*path).filename().string() + " ...");
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        TTMUpdateBracket bracket(*m_facade);
        imported = importTasksFromCSVFile(*m_facade, *path, error);
        QGuiApplication::restoreOverrideCursor();
        ShowProgress({});
    }
    if (!imported) {
        // Nothing of the file was taken: the database is as it was.
        GetPrompt().Tell(EMessageKind::Error, "The file " + *path + " cannot be imported: " + error);
        return;
    }
    if (IsDatabaseOpen())
        m_lifecycle->SaveDatabase();
    GetPrompt().Tell(EMessageKind::Information, kImportDoneMessage);
}

void Tdm::ActionRestoreBackupExecute() {
    // The chosen backup is copied beside the database and opened; the database itself stays as it is.
    TFrmRestoreBackup dialog(m_settings->GetLastOpened(), m_mainWindow);
    dialog.SetPrompt(&GetPrompt());
    if (dialog.exec() == QDialog::Accepted && !dialog.RestoredPath().empty())
        OpenDatabaseFile(dialog.RestoredPath());
}

void Tdm::ActionOptionsExecute() {
    TOptionsHooks hooks;
    // The password belongs to the open database, and only a database that may be written can
    // change it.
    if (IsDatabaseOpen() && !m_facade->IsReadOnly()) {
        hooks.GetPassword = [this] {
            return std::pair<bool, std::string>(m_facade->GetPasswordFlag() != 0, m_facade->GetPassword());
        };
        hooks.AskNewPassword = [this](std::string& password) {
            return m_lifecycle->AskNewPassword(password);
        };
        hooks.ApplyPassword = [this](bool protect, const std::string& password) {
            m_facade->SetPassword(protect ? 1 : 0, protect ? password : std::string());
            m_lifecycle->SaveDatabase();
        };
    }
    // The test message goes out on a worker thread; the dialog hears the answer when it comes.
    hooks.TestSmtp = [](const TSmtpSettings& settings, TOptionsHooks::TSmtpTestDone done) {
        QThreadPool::globalInstance()->start([settings, done = std::move(done)] {
            const TTestMessageResult result = SendTestMessage(settings, {}, {});
            done(result.Ok, result.Text);
        });
    };
    for (int ordinal = 0; ordinal < kHotKeyTableSize; ++ordinal)
        hooks.HotKeyNames.emplace_back(HotKeyName(static_cast<std::uint8_t>(ordinal)));
    TFrmOptions dialog(m_mainWindow, *m_settings, std::move(hooks));
    dialog.exec();
    RequestUpdate();
}

void Tdm::ActionShowTipsExecute() {
    if (!fileExists(m_folders.TipsFile()))
        return;
    TFrmTipOfDay::ShowTips(m_mainWindow, QString::fromStdString(m_folders.TipsFile()), *m_settings);
}

void Tdm::ActionHelpExecute() {
    openDocument(QUrl::fromLocalFile(QString::fromStdString(m_folders.HelpFile())));
}

void Tdm::ActionAboutExecute() {
    QMessageBox::about(m_mainWindow, tr("About"),
                       QStringLiteral("<b>%1</b><br>Version %2<br><br>A to-do list manager for a small team.")
                           .arg(QLatin1String(kApplicationTitle), QLatin1String(QEL_VERSION)));
}

void Tdm::ActionWebPageExecute() {
    openDocument(QUrl(QLatin1String(kHomePage)));
}

void Tdm::openDocument(const QUrl& url) {
    const bool opened =
        (!url.isLocalFile() || QFileInfo::exists(url.toLocalFile())) && m_urlOpener && m_urlOpener(url);
    if (!opened) {
        const std::string target =
            url.isLocalFile() ? url.toLocalFile().toStdString() : url.toString().toStdString();
        GetPrompt().Tell(EMessageKind::Error, formatText(kCannotOpenFormat, {target}));
    }
}

void Tdm::Timer_ReminderTimer() {
    // An error of one scan is ignored; the next tick tries again.
    try {
        if (IsDatabaseOpen())
            m_facade->GetTaskManager()->CheckReminders();
    } catch (...) {
    }
}

// --- model events ---

void Tdm::BeforeSave(IByteStream*) {}

void Tdm::AfterSave(IByteStream*) {
    RequestUpdate();
}

void Tdm::AfterLoad(IByteStream*, bool) {
    emit databaseChanged();
    RequestUpdate();
}

void Tdm::BeginUpdate() {}

void Tdm::EndUpdate() {
    RequestUpdate();
}

void Tdm::TaskAdded(ITMTask&, int) {
    RequestUpdate();
}
void Tdm::TaskDeleted(int) {
    RequestUpdate();
}
void Tdm::TaskDeleting(ITMTask&, int) {}
void Tdm::TaskChanged(ITMTask&, int) {
    RequestUpdate();
}
void Tdm::TaskMoved(int, int) {
    RequestUpdate();
}
void Tdm::TasksCleared() {
    RequestUpdate();
}

} // namespace qel
