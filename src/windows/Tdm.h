#pragma once

// The command module: every user command of the application as a TTMAction (object name = the
// command's name), and what several windows share: the settings manager, the facade of the open
// database, the database lifecycle, the timers, the system clipboard and the XML document of the
// export. Created first at start-up and destroyed last.
//
// Update handlers run when the event loop is idle: a zero-timeout timer, re-armed by model events,
// focus and selection changes and after every command, runs each command's update step once.
// A command whose behaviour belongs to a view that is not bound yet has no execute handler and
// stays disabled.

#include "database/TMFacade.h"
#include "exchange/ViewExport.h"
#include "shell/AppFolders.h"
#include "shell/DatabaseDialogs.h"
#include "shell/DatabaseLifecycle.h"
#include "shell/PasswordStore.h"
#include "shell/TMApplicationPropManager.h"
#include "views/framework/TMAction.h"
#include "views/framework/TMDataObject.h"
#include "views/framework/TMMessagePrompt.h"
#include "views/framework/TMSystemClipboard.h"
#include "views/taskeditor/TaskDialog.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <vector>

class QActionGroup;

namespace qel {

class TCategoryLookupList;
class TFrmMain;
struct TFileFormat;
class TTMCategoryEditController;
class TTMCategoryTreeController;
class TTMAssignmentListController;
class TTMResourceEditController;
class TTMResourceViewController;
class TTMSearchResultController;
class TTMFilterCtrl;
class TTMColumnLayoutController;
class TStyleSheetRepository;
class TTMReminderController;
class TTMTaskNoteController;
class TTMTaskViewController;
class TTMTransferController;

// The two levels of the main grid.
enum class EMainView { Tasks, Resources };

class Tdm final : public QObject, private ITMFacadeListener, private ITaskEventListener {
    Q_OBJECT
public:
    // The application title: window title, tray hint, message boxes.
    static constexpr const char* kApplicationTitle = "Qeltasks";
    // The product's home page (Home page..., "Internet Support").
    static constexpr const char* kHomePage = "https://qeltasks.org/";

    // Where a command needs to be to run. A command's own update step may add conditions.
    enum ENeeds : unsigned {
        cnNone = 0,
        cnDatabase = 1,     // a database is open
        cnFileName = 2,     // ... and its file name is known ("LastOpened")
        cnTaskView = 4,     // the task list is the active grid level
        cnResourceView = 8, // the resource list is the active grid level
        cnWritable = 16,    // the user may write the open database's file
    };

    // The creation handler: names the folders, creates and loads the settings (running the four
    // apply steps once), creates "Data/" and "Dsk/", the facade and the database lifecycle, and
    // every command.
    explicit Tdm(TAppFolders folders, QObject* parent = nullptr);
    // The destruction handler: stops the auto-save timer, frees the settings manager without
    // saving, closes the database stream, frees the facade.
    ~Tdm() override;
    Tdm(const Tdm&) = delete;
    Tdm& operator=(const Tdm&) = delete;

    // The database step of start-up: the one-minute reminder timer, then the start-up database
    // (command-line file, last file, or a new one). The contents load when the main window opens.
    void OpenDatabaseAtStartup(const std::string& firstArgument);

    TTMFacade& GetFacade() { return *m_facade; }
    TTMApplicationPropManager& GetSettings() { return *m_settings; }
    TDatabaseLifecycle& GetLifecycle() { return *m_lifecycle; }
    const TAppFolders& GetFolders() const { return m_folders; }
    bool IsDatabaseOpen() const;

    // --- commands ---
    TTMAction* FindAction(const QString& name) const;
    const std::vector<TTMAction*>& GetActions() const { return m_actions; }
    // Gives a command its behaviour (views bind theirs here): execute runs it, update (optional)
    // adds its own conditions to those of the command's table row.
    void SetCommandHandlers(const QString& name, TTMAction::THandler execute,
                            TTMAction::THandler update = {});
    // Arms the idle update of every command.
    void RequestUpdate();
    // Runs every command's update step now.
    void UpdateActions();

    // --- operations other windows call ---
    // The status line of the main window; an empty text clears it.
    void ShowProgress(const std::string& text);
    // Exports the active grid view (or the category tree) to a file the user names, as a
    // spreadsheet, web page, text or XML file, then offers to open it.
    void ExportView(EViewExportFormat format, bool categoryTree);
    // Opens another database file (the file history).
    void OpenDatabaseFile(const std::string& path);
    // "Qeltasks", with " [" + path + "] " while a database is open.
    QString WindowTitle() const;

    // --- views ---
    // The task list's controller; the main window binds its grid.
    TTMTaskViewController& GetTaskViewController() const { return *m_taskView; }
    // The note panel's controller; the main window binds its field.
    TTMTaskNoteController& GetTaskNoteController() const { return *m_taskNote; }
    // The reminder window's controller, the task manager's reminder listener.
    TTMReminderController& GetReminderController() const { return *m_reminders; }
    // The category dialog's controller and the category tree's; the main window binds the tree.
    TTMCategoryEditController& GetCategoryEditController() const { return *m_categoryEditor; }
    TTMTaskEditController& GetTaskEditController() const { return *m_taskEditor; }
    TTMCategoryTreeController& GetCategoryTreeController() const { return *m_categoryTree; }
    // The resource dialog's controller, the resource grid's and the assignment bar's; the main
    // window binds the grid and the bar.
    TTMResourceEditController& GetResourceEditController() const { return *m_resourceEditor; }
    TTMResourceViewController& GetResourceViewController() const { return *m_resourceView; }
    TTMAssignmentListController& GetAssignmentListController() const { return *m_assignmentList; }
    // The column layouts of both grids; the main window binds the active grid and the combo box.
    TTMColumnLayoutController& GetColumnLayoutController() const { return *m_columnLayouts; }
    // The filter bar's controller; the main window hands it the bar and the "Save Filter As" menu.
    TTMFilterCtrl& GetFilterController() const { return *m_filterCtrl; }
    // The grid style sheets: the predefined ones and those the user defined (loaded at start, saved
    // when the main window closes).
    TStyleSheetRepository& GetStyleSheets() const { return *m_styleSheets; }
    // Find Task(s) and the "Search result" panel; the main window hands it the panel.
    TTMSearchResultController& GetSearchResultController() const { return *m_search; }
    // Category identifiers to names and pictures, kept current for every view.
    TCategoryLookupList& GetCategoryLookup() const { return *m_categoryLookup; }
    // E-mail and FTP publishing: the mail and upload transfers behind "Send task to assigned
    // resource", "Send To Do List" and "Put To Do list to FTP", run off the user-interface thread.
    TTMTransferController& GetTransferController() const { return *m_transfers; }
    // The category chosen in the category tree: where pasted tasks and tasks from text go.
    void SetSelectedCategoryQuery(std::function<ITMCategory*()> query);
    // The date the "Set Due Date for selected tasks" picker gives the command when it runs.
    EMainView GetActiveView() const { return m_view; }
    void SetActiveView(EMainView view);
    // The task grid's focused and selected tasks (not owned); nullptr while no grid is bound.
    void SetTaskSelection(ITMTaskSelection* selection);
    ITMTaskSelection* GetTaskSelection() const { return m_taskSelection; }
    void SetMainWindow(TFrmMain* window);
    TFrmMain* GetMainWindow() const { return m_mainWindow; }

    // --- hooks (tests) ---
    // Where questions and messages go; nullptr restores the message boxes.
    void SetPrompt(ITMPrompt* prompt);
    ITMPrompt& GetPrompt();
    // The lifecycle's dialogs and the file dialogs; nullptr restores the real windows.
    void SetDialogs(IDatabaseDialogs* dialogs);
    IDatabaseDialogs& GetDialogs();
    // Opens a document or web address with the program the system associates with it.
    using TUrlOpener = std::function<bool(const QUrl& url)>;
    void SetUrlOpener(TUrlOpener opener);

    QTimer& GetAutoSaveTimer() { return m_autoSaveTimer; }
    QTimer& GetReminderTimer() { return m_reminderTimer; }
    // Stops the one-minute reminder timer (the main window's closing).
    void StopReminderTimer() { m_reminderTimer.stop(); }

signals:
    void progressChanged(const QString& text);
    // The open database or its path changed.
    void databaseChanged();
    void activeViewChanged(qel::EMainView view);
    // The general settings were applied (minimize to tray, minimize by Esc ...).
    void generalSettingsApplied();
    // The grid settings were applied (row height, note as plain text ...).
    void gridSettingsApplied();

private:
    // Lets the lifecycle's dialog calls go to the current dialogs (tests replace them).
    class TDialogSwitch final : public IDatabaseDialogs {
    public:
        explicit TDialogSwitch(Tdm& owner) : m_owner(owner) {}
        std::optional<TNewDatabaseParams>
        AskNewDatabaseParams(const TNewDatabaseParams& initial,
                             const TNewDatabaseValidator& validate) override {
            return m_owner.GetDialogs().AskNewDatabaseParams(initial, validate);
        }
        bool AskPassword(const TPasswordValidator& validate) override {
            return m_owner.GetDialogs().AskPassword(validate);
        }
        std::optional<std::string> AskNewPassword(const TNewPasswordValidator& validate) override {
            return m_owner.GetDialogs().AskNewPassword(validate);
        }
        std::optional<std::string> AskOpenFileName(const TFileDialogParams& params) override {
            return m_owner.GetDialogs().AskOpenFileName(params);
        }
        std::optional<std::string> AskSaveFileName(const TFileDialogParams& params) override {
            return m_owner.GetDialogs().AskSaveFileName(params);
        }
        EChangedFileChoice AskChangedOnDisk(const std::string& question) override {
            return m_owner.GetDialogs().AskChangedOnDisk(question);
        }

    private:
        Tdm& m_owner;
    };

    struct TCommand {
        TTMAction* action = nullptr;
        unsigned needs = cnNone;
    };

    void createCommands();
    void bindOwnCommands();
    void createControllers();
    void bindViewCommands();
    // Paste New Task(s): one task per line of the clipboard's text, in the category chosen in the
    // category tree.
    void ActionPasteFromClipboardExecute();
    bool needsMet(unsigned needs) const;
    // Shortcuts given to two commands go to the one that is enabled, or to the first listed.
    void resolveSharedShortcuts();

    // The four apply steps the settings manager calls when its values change.
    void ApplyGeneralSettings();
    void ApplyGridSettings();
    void ApplySmtpSettings();
    void ApplyFtpSettings();

    // E-mail and FTP publishing: creates the transfer controller and binds its commands.
    void createTransfers();
    void bindTransferCommands();

    // The export's save dialog for the format: the chosen path, with the format's extension when
    // none was typed; nothing when cancelled.
    std::optional<std::string> askExportFileName(const TFileFormat& format);
    // "Operation is successfully accomplished. Do you want to open the file?"
    void offerToOpen(const std::string& path);

    // Command handlers.
    void ActionExportData_XMLExecute();
    void ActionExportCSVExecute();
    void ActionImportCSVExecute();
    void ActionOptionsExecute();
    void ActionRestoreBackupExecute();
    void ActionShowTipsExecute();
    void ActionHelpExecute();
    void ActionAboutExecute();
    void ActionWebPageExecute();
    void Timer_ReminderTimer();

    // Opens the address, reporting a failure.
    void openDocument(const QUrl& url);

    // ITMFacadeListener: every load, save and closed update bracket refreshes the commands.
    void BeforeSave(IByteStream* stream) override;
    void AfterSave(IByteStream* stream) override;
    void AfterLoad(IByteStream* stream, bool isCurrentFormat) override;
    void BeginUpdate() override;
    void EndUpdate() override;
    // ITaskEventListener: task changes outside a bracket refresh the commands too.
    void TaskAdded(ITMTask& task, int position) override;
    void TaskDeleted(int position) override;
    void TaskDeleting(ITMTask& task, int position) override;
    void TaskChanged(ITMTask& task, int position) override;
    void TaskMoved(int from, int to) override;
    void TasksCleared() override;

    TAppFolders m_folders;
    // Declared before the settings, so that it outlives them.
    std::unique_ptr<IPasswordStore> m_passwordStore;
    std::unique_ptr<TTMApplicationPropManager> m_settings;
    std::unique_ptr<TTMFacade> m_facade;
    TTMMessagePrompt m_messagePrompt;
    ITMPrompt* m_prompt = nullptr;
    TTMSystemClipboard m_clipboard;
    TDialogSwitch m_dialogSwitch{*this};
    std::unique_ptr<IDatabaseDialogs> m_qtDialogs;
    IDatabaseDialogs* m_dialogs = nullptr;
    std::unique_ptr<TDatabaseLifecycle> m_lifecycle;
    TUrlOpener m_urlOpener;
    pugi::xml_document m_xmlDocument;

    std::vector<TTMAction*> m_actions;
    std::map<QString, TCommand> m_commands;
    QActionGroup* m_lookAndFeelGroup = nullptr;
    QTimer m_updateTimer;
    QTimer m_autoSaveTimer;
    QTimer m_reminderTimer;

    EMainView m_view = EMainView::Tasks;
    TTMTaskViewController* m_taskView = nullptr;
    TTMCategoryEditController* m_categoryEditor = nullptr;
    TTMTaskEditController* m_taskEditor = nullptr;
    TTMCategoryTreeController* m_categoryTree = nullptr;
    TTMTaskNoteController* m_taskNote = nullptr;
    TTMResourceEditController* m_resourceEditor = nullptr;
    TTMResourceViewController* m_resourceView = nullptr;
    TTMAssignmentListController* m_assignmentList = nullptr;
    TTMReminderController* m_reminders = nullptr;
    TTMSearchResultController* m_search = nullptr;
    TTMFilterCtrl* m_filterCtrl = nullptr;
    TTMColumnLayoutController* m_columnLayouts = nullptr;
    std::unique_ptr<TStyleSheetRepository> m_styleSheets;
    std::unique_ptr<TTMTransferController> m_transfers;
    std::unique_ptr<TCategoryLookupList> m_categoryLookup;
    std::function<ITMCategory*()> m_selectedCategoryQuery;
    ITMTaskSelection* m_taskSelection = nullptr;
    QPointer<TFrmMain> m_mainWindow;
    std::string m_progress;
};

} // namespace qel
