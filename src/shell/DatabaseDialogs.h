#pragma once

// What the database lifecycle asks of the user interface: its dialogs (the new-database dialog,
// the two password dialogs, the open and save file dialogs, the question before a file changed by
// someone else is overwritten) and a few facts and steps of the main window. The GUI implements
// these with real windows; tests script them. Error and information boxes go through the facade's
// prompt (model/TMPrompt.h).
//
// The dialogs that stay open on a wrong entry take a validator: the dialog calls it on "Ok"; an
// empty answer accepts and closes the dialog, any other text is shown as an information box while
// the dialog stays open (the GUI then focuses the field in question: "Path:" or the first
// password field).

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qel {

// The system's own texts of the database lifecycle.
namespace dbtext {
inline constexpr const char* kErrorReadingFile = "Error while reading file.";
inline constexpr const char* kErrorCreatingDatabase = "Error while creating database.";
inline constexpr const char* kInvalidFileName = "Invalid file name.";
inline constexpr const char* kFileAlreadyExists = "File already exists.";
inline constexpr const char* kDatabaseLocked = "Database file has been locked";
inline constexpr const char* kInvalidPassword = "Invalid Password";
inline constexpr const char* kMustFillPath = "You must fill 'Path'";
inline constexpr const char* kNewDatabaseName = "new_database";
inline constexpr const char* kDatabaseExtension = ".qeldb";
inline constexpr const char* kNewDatabaseCaption = "Create a new database";
inline constexpr const char* kPasswordCheckCaption = "Enter password";
inline constexpr const char* kSetPasswordCaption = "Create a new password";
inline constexpr const char* kOpenDialogTitle = "Open database";
inline constexpr const char* kSaveDialogTitle = "Creating a new database file";
// The detail of "Invalid file name." when the file named on the command line is missing.
inline constexpr const char* kArgumentNotFoundFormat = "The file %s named on the command line was not found.";
// Told when closing could not save the database: filled with the copy that holds its changes.
inline constexpr const char* kRescueCopyFormat =
    "The database could not be saved. Its changes were written to a copy:\r%s";
inline constexpr const char* kNoRescueCopy =
    "The database could not be saved, and no copy of its changes could be written.";
// Told when a database opens beside the backup that an interrupted in-place save left; filled with
// the backup's path.
inline constexpr const char* kInterruptedSaveFormat =
    "A save of this database was interrupted. The complete content it was saving is kept in\r%s";
// Filled with the product name: "Qeltasks Database(*.qeldb)|*.qeldb" (description, "|", pattern).
inline constexpr const char* kDatabaseFilterFormat = "%s Database(*.qeldb)|*.qeldb";
// Asked before a database file that someone else changed is overwritten; filled with its path.
inline constexpr const char* kChangedOnDiskFormat =
    "The file '%s' was changed by another program after it was opened here.\r"
    "Overwrite it, save this database under another name, or cancel the save?";
} // namespace dbtext

// The "Database name:" field takes only what "[a-zA-Z0-9_\-]+" allows.
inline constexpr const char* kDatabaseNamePattern = "[a-zA-Z0-9_\\-]+";
bool isDatabaseNameChar(char c);
// Not empty and every character allowed.
bool isValidDatabaseName(std::string_view name);

// The two fields of "Create a new database".
struct TNewDatabaseParams {
    std::string Folder; // "Path:"
    std::string Name;   // "Database name:"
};
// The proposal shown for a path: its folder part and its file-name part.
TNewDatabaseParams splitDatabasePath(const std::string& path);
// What "Ok" accepts: "" when the fields are complete, else the message to show ("You must fill
// 'Path'"). "Ok" itself is enabled only while the name is a valid one.
std::string validateNewDatabaseParams(const TNewDatabaseParams& params);
// The chosen file: the folder, a "/" unless it ends with one, the name and ".qeldb".
std::string composeDatabasePath(const TNewDatabaseParams& params);

// A file dialog's settings. Filter is the "description|pattern" text; FilterName and Pattern are its
// two halves (a Qt name filter is FilterName as it stands).
struct TFileDialogParams {
    std::string Title;
    std::string Filter;
    std::string FilterName;
    std::string Pattern;
    std::string DefaultExtension; // ".qeldb"
    std::string InitialPath;      // the folder or file the dialog starts at
};

enum class EChangedFileChoice { Overwrite, SaveAs, Cancel };

class IDatabaseDialogs {
public:
    virtual ~IDatabaseDialogs() = default;

    using TNewDatabaseValidator = std::function<std::string(const TNewDatabaseParams&)>;
    using TPasswordValidator = std::function<std::string(std::string_view typed)>;
    using TNewPasswordValidator = std::function<std::string(std::string_view first, std::string_view second)>;

    // TFrmInputNewDatabaseParam ("Create a new database"), filled with initial; the fields when "Ok"
    // was accepted, nothing on "Cancel".
    virtual std::optional<TNewDatabaseParams> AskNewDatabaseParams(const TNewDatabaseParams& initial,
                                                                   const TNewDatabaseValidator& validate) = 0;
    // TFrmPasswordCheck ("Enter password"): true when "Ok" was accepted, false on "Cancel". The
    // field converts what is typed to lower case and sets no length limit.
    virtual bool AskPassword(const TPasswordValidator& validate) = 0;
    // TFrmSetPassword ("Create a new password"): the first field's text when "Ok" was accepted.
    // Both fields convert what is typed to lower case.
    virtual std::optional<std::string> AskNewPassword(const TNewPasswordValidator& validate) = 0;
    // The open-file dialog; the chosen path or nothing.
    virtual std::optional<std::string> AskOpenFileName(const TFileDialogParams& params) = 0;
    // The save-file dialog; it asks itself before replacing an existing file and refuses read-only
    // files. The chosen path or nothing.
    virtual std::optional<std::string> AskSaveFileName(const TFileDialogParams& params) = 0;
    // The open database's file was changed on disk by someone else: question is the text to show,
    // with the three choices "Overwrite", "Save As..." and "Cancel".
    virtual EChangedFileChoice AskChangedOnDisk(const std::string& question) = 0;
};

// The main window's part in the lifecycle. Every step does nothing by default.
class IDatabaseLifecycleHost {
public:
    virtual ~IDatabaseLifecycleHost() = default;
    // Before the open database is closed: the note panel switches to no task, offering to keep a
    // pending note edit.
    virtual void BeforeCloseDatabase() {}
    // Before Save Database: the note panel applies a pending note edit.
    virtual void ApplyPendingEdits() {}
    // The open database or its path changed: refresh the window title.
    virtual void DatabaseChanged() {}
    // Whether the main window is the program's active window (not a dialog or a floating panel);
    // the auto-save timer saves only then.
    virtual bool IsMainWindowActive() const { return true; }
};

} // namespace qel
