#pragma once

// The database lifecycle: which database file the program opens at start-up, and the New, Open,
// Save, Save As and Save Copy As commands, the auto-save timer's tick, the password check installed
// in the facade and the new-password dialog. At most one database is open: the facade's stream, a
// TLockedDatabaseFile held under its lock for as long as it is open. The commands of the command
// module call these operations; the dialogs and the main window's part come in through
// IDatabaseDialogs and IDatabaseLifecycleHost, messages through the facade's prompt.

#include "shell/AppFolders.h"
#include "shell/DatabaseDialogs.h"
#include "shell/LockedDatabaseFile.h"

#include <optional>
#include <string>
#include <string_view>

namespace qel {

class TTMFacade;
class TTMApplicationPropManager;

// How a path of the file history is shown in its menu: "... " and the last 46 characters when it is
// longer than 45 characters, else as it stands.
std::string fileHistoryCaption(std::string_view path);

class TDatabaseLifecycle {
public:
    // Installs CheckPassword as the facade's password check. The host may be given later.
    TDatabaseLifecycle(TTMFacade& facade, TTMApplicationPropManager& settings, IDatabaseDialogs& dialogs,
                       TAppFolders folders);
    ~TDatabaseLifecycle();
    TDatabaseLifecycle(const TDatabaseLifecycle&) = delete;
    TDatabaseLifecycle& operator=(const TDatabaseLifecycle&) = delete;

    void SetHost(IDatabaseLifecycleHost* host) { m_host = host ? host : &m_noHost; }
    // Where the first database is proposed (the personal documents folder; documentsFolder() by
    // default; the program's "Data/" folder when there is none).
    void SetDocumentsFolder(std::string folder) { m_documentsFolder = std::move(folder); }

    // Start-up, after the file association, the timers, the facade and the controllers: chooses the
    // database file (the first command-line argument when it names an existing file, else
    // "LastOpened", else a copy of an earlier generation's "Data/tm_date.dat" as
    // "Data/oldversion.qeldb", else a new database the user names) and opens it without loading.
    void OpenDatabaseAtStartup(const std::string& firstArgument);
    // The main window's creation: loads the database opened at start-up, converting older files.
    // False when none is open afterwards.
    bool LoadOpenedDatabase();

    // "New Database ...".
    void ActionNewDatabase();
    // "Open Database ...": the open-file dialog, then OpenDatabaseFile.
    void ActionOpenDatabase();
    // Opens and loads another database file (also for the file history). True when it is open.
    bool OpenDatabaseFile(const std::string& path);
    // "Save Database": applies a pending note edit and saves. True when the file was written.
    bool ActionSaveDatabase();
    // "Save As...": the open database is written to another file, which becomes the open one.
    void ActionSaveAs();
    // "Save Copy As ...": the open database is written to another file; the open one stays.
    void ActionDatabaseSaveCopyAs();
    // A tick of Timer_AutoSave: saves when a database is open and the main window is active.
    void Timer_AutoSave();
    // Every other saving point (after an editor's "Ok", a done click, the options dialog, closing
    // the main window): saves when a database is open. A failure shows the system's error text
    // and leaves the file as it was; the database stays open. True when the file was written.
    bool SaveDatabase();
    // When closing cannot save the open database, its changes go to a copy instead of being lost:
    // "<name>-unsaved-<date>-<time>.qeldb" in the program's "Data/" folder (else the documents
    // folder, else the temporary folder). The user is told where; the open file stays as it was.
    // The copy's path, "" when none could be written.
    std::string SaveRescueCopy();
    // Closes the open database without saving (the command module's destruction).
    void CloseDatabase();

    // Shows "Create a new database" for path (the folder and file-name parts); on "Ok" path becomes
    // the chosen folder, "/", the name and ".qeldb".
    bool AskNewDatabasePath(std::string& path);
    // The facade's password check: "Enter password" until the stored password is typed (any
    // letter case) or the dialog is cancelled (denied).
    void CheckPassword(bool& denied);
    // "Create a new password": the password in lower case when accepted.
    bool AskNewPassword(std::string& password);

    // Save, Save As and Save Copy As are enabled only then.
    bool CanSave() const;
    bool IsDatabaseOpen() const;
    // The open database file, or nullptr.
    TLockedDatabaseFile* GetOpenFile() const;
    // The application title; while a database is open followed by " [", its path and "] ", and
    // "(read-only)" when the user may not write its file.
    std::string WindowTitle(std::string_view applicationTitle) const;
    // The settings of the open and save file dialogs.
    TFileDialogParams OpenDialogParams() const;
    TFileDialogParams SaveDialogParams() const;

private:
    enum class ESaveMode { Normal, Auto };
    // Saves the open database; reports a failure (but not a save the user called off).
    bool save(ESaveMode mode);
    // Saves and closes the open database before another one takes its place; false (the database
    // stays open) when it could not be saved.
    bool saveAndClose();
    std::unique_ptr<TLockedDatabaseFile> openFile(const std::string& path);
    // Opens path and makes it the stream; "Error while reading file." when it cannot be opened.
    bool openStream(const std::string& path);
    // Opens and loads; false when no database is open afterwards.
    bool openAndLoad(const std::string& path, bool convertOlderFiles);
    void createFirstDatabase();
    bool copyOldDataFile();
    void saveAsTarget(TLockedDatabaseFile::ETargetMode mode);
    std::optional<std::string> askSaveTarget(const TLockedDatabaseFile& file);
    TChangedFileAnswer onChangedFile(const std::string& path);
    void onPathChanged(const std::string& path);
    void saveSettings();
    void tell(const std::string& text, bool error = true);
    void tellError(const std::string& text, const std::string& detail);

    TTMFacade& m_facade;
    TTMApplicationPropManager& m_settings;
    IDatabaseDialogs& m_dialogs;
    TAppFolders m_folders;
    IDatabaseLifecycleHost m_noHost;
    IDatabaseLifecycleHost* m_host = &m_noHost;
    std::string m_documentsFolder;
    bool m_autoSaving = false;
    // The state of the changed file that the user chose not to overwrite: the auto-save timer does
    // not ask again about the same state.
    std::optional<TDiskIdentity> m_declined;
};

} // namespace qel
