/*
 * Runs the life of the one open database: picking and opening a file at start-up, the New, Open,
 * Save, Save As, Save Copy As and rescue-copy commands, and the password prompts. Each path ends
 * in the facade: a TLockedDatabaseFile made by openFile becomes its stream, Load reads it and Save
 * writes it. The settings' "LastOpened" path is the shared record of which file is current; it is
 * updated only after a file has opened or been created. Dialogs come through m_dialogs, and window
 * updates through m_host. The file callbacks installed here let a save ask what to do when the
 * file changed on disk.
 */
#include "shell/DatabaseLifecycle.h"

#include "base/Errors.h"
#include "base/Text.h"
#include "database/TMFacade.h"
#include "model/TMUpdateBracket.h"
#include "shell/TMApplicationPropManager.h"
#include "storage/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <unistd.h>

namespace qel {

namespace fs = std::filesystem;

namespace {
// Told when a save could not keep the file it replaced as a backup (the save itself went on).
constexpr const char* kBackupFailed = "No backup of the database could be made before this save.";
} // namespace

// --- The new-database dialog's rules -----------------------------------------------------------

bool isDatabaseNameChar(char c) {
    // Only ASCII letters, digits, '_' and '-' pass, so a name can never hold a slash, a dot or a
    // space.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

bool isValidDatabaseName(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), isDatabaseNameChar);
}

TNewDatabaseParams splitDatabasePath(const std::string& path) {
    TNewDatabaseParams params;
    const auto slash = path.rfind('/');
    // For example, "/home/u/Tasks.qeldb" gives the name "Tasks.qeldb" and the folder "/home/u",
    // while "/x.qeldb" gives the folder "/". A path without a slash leaves Folder empty.
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (slash != std::string::npos)
        params.Folder = slash == 0 ? std::string("/") : path.substr(0, slash);
    // A path chosen before carries the extension, which the name field does not take.
    const std::string extension = dbtext::kDatabaseExtension;
    // The size test keeps a name that is nothing but the extension, such as ".qeldb", as it stands
    // instead of cutting it to an empty string.
    if (name.size() > extension.size() && name.ends_with(extension))
        name.resize(name.size() - extension.size());
    params.Name = std::move(name);
    return params;
}

std::string validateNewDatabaseParams(const TNewDatabaseParams& params) {
    // Only the folder is checked here; the name's characters are checked by isValidDatabaseName.
    if (params.Folder.empty())
        return dbtext::kMustFillPath;
    return {};
}

std::string composeDatabasePath(const TNewDatabaseParams& params) {
    std::string path = params.Folder;
    // A folder such as "/home/u" and the name "Tasks" give "/home/u/Tasks.qeldb"; a folder that
    // already ends in '/' gets no second slash.
    if (path.empty() || path.back() != '/')
        path += '/';
    return path + params.Name + dbtext::kDatabaseExtension;
}

std::string fileHistoryCaption(std::string_view path) {
    constexpr std::size_t kShownWhole = 45;
    constexpr std::size_t kTail = 46;
    // Counted in characters, so that a name is never cut inside a character.
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < path.size(); ++i)
        if ((static_cast<unsigned char>(path[i]) & 0xC0) != 0x80)
            starts.push_back(i);
    if (starts.size() <= kShownWhole)
        return std::string(path);
    // With 50 characters, starts[50 - 46] is the fifth character, so the first four are dropped
    // and 46 remain after "... ".
    return "... " + std::string(path.substr(starts[starts.size() - kTail]));
}

// --- The lifecycle -------------------------------------------------------------------------------

TDatabaseLifecycle::TDatabaseLifecycle(TTMFacade& facade, TTMApplicationPropManager& settings,
                                       IDatabaseDialogs& dialogs, TAppFolders folders)
    : m_facade(facade), m_settings(settings), m_dialogs(dialogs), m_folders(std::move(folders)),
      m_documentsFolder(documentsFolder()) {
    // The lambda captures this; the destructor clears it again so the facade never calls into a
    // destroyed lifecycle.
    m_facade.SetPasswordCheck([this](bool& denied) { CheckPassword(denied); });
}

TDatabaseLifecycle::~TDatabaseLifecycle() {
    m_facade.SetPasswordCheck({});
    // The open file's callbacks set in openFile also capture this, so they are cleared as well.
    if (TLockedDatabaseFile* file = GetOpenFile()) {
        file->SetChangedFileGuard({});
        file->SetPathChangedHandler({});
    }
}

void TDatabaseLifecycle::tell(const std::string& text, bool error) {
    m_facade.GetPrompt().Tell(error ? EMessageKind::Error : EMessageKind::Information, text);
}

void TDatabaseLifecycle::tellError(const std::string& text, const std::string& detail) {
    m_facade.GetPrompt().TellDetailed(EMessageKind::Error, text, detail);
}

void TDatabaseLifecycle::saveSettings() {
    try {
        m_settings.Save();
    } catch (const std::exception& e) {
        tell(e.what());
    }
}

bool TDatabaseLifecycle::IsDatabaseOpen() const {
    return m_facade.IsOpen();
}

bool TDatabaseLifecycle::CanSave() const {
    // Without a "LastOpened" path the save commands stay disabled, even while a stream is open.
    return m_facade.IsOpen() && !m_settings.GetLastOpened().empty();
}

TLockedDatabaseFile* TDatabaseLifecycle::GetOpenFile() const {
    // This is nullptr both when no stream is set and when the stream is of another type.
    return dynamic_cast<TLockedDatabaseFile*>(m_facade.GetStream());
}

std::string TDatabaseLifecycle::WindowTitle(std::string_view applicationTitle) const {
    std::string title(applicationTitle);
    if (m_facade.IsOpen()) {
        const TLockedDatabaseFile* file = GetOpenFile();
        // A stream that is not a TLockedDatabaseFile is named by the "LastOpened" setting instead.
        title += " [" + (file ? file->path() : m_settings.GetLastOpened()) + "] ";
        if (m_facade.IsReadOnly())
            title += "(read-only)";
    }
    return title;
}

TFileDialogParams TDatabaseLifecycle::OpenDialogParams() const {
    TFileDialogParams params;
    params.Title = dbtext::kOpenDialogTitle;
    params.Filter = formatText(dbtext::kDatabaseFilterFormat, {m_settings.GetProductName()});
    // The formatted filter is "name|pattern". Without a '|', find gives npos and npos + 1 wraps to
    // 0, so both parts become the whole string.
    const auto bar = params.Filter.find('|');
    params.FilterName = params.Filter.substr(0, bar);
    params.Pattern = params.Filter.substr(bar + 1);
    params.DefaultExtension = dbtext::kDatabaseExtension;
    params.InitialPath = splitDatabasePath(m_settings.GetLastOpened()).Folder;
    return params;
}

TFileDialogParams TDatabaseLifecycle::SaveDialogParams() const {
    TFileDialogParams params = OpenDialogParams();
    params.Title = dbtext::kSaveDialogTitle;
    return params;
}

// --- Opening -------------------------------------------------------------------------------------

std::unique_ptr<TLockedDatabaseFile> TDatabaseLifecycle::openFile(const std::string& path) {
    auto file = TLockedDatabaseFile::Open(path);
    // Both callbacks capture this and are cleared in the destructor.
    file->SetChangedFileGuard([this](const std::string& changed) { return onChangedFile(changed); });
    file->SetPathChangedHandler([this](const std::string& moved) { onPathChanged(moved); });
    // Every save keeps the file it replaces as a backup; a failed backup is told, the save goes on.
    file->SetBackupPolicy({[this] { return m_settings.GetBackupCount(); },
                           [this](const std::string& error) {
                               m_facade.GetPrompt().TellDetailed(EMessageKind::Warning, kBackupFailed, error);
                           }});
    return file;
}

bool TDatabaseLifecycle::openStream(const std::string& path) {
    std::unique_ptr<TLockedDatabaseFile> file;
    try {
        // TLockedDatabaseFile::Open may throw; the error text becomes the detail of "Error while
        // reading file.".
        file = openFile(path);
    } catch (const std::exception& e) {
        tellError(dbtext::kErrorReadingFile, e.what());
        return false;
    }
    // Each path findSaveBackups returns is told as information, not as an error, and the open goes
    // on.
    for (const std::string& backup : findSaveBackups(path))
        tell(formatText(dbtext::kInterruptedSaveFormat, {backup}), false);
    m_facade.SetStream(std::move(file));
    return true;
}

bool TDatabaseLifecycle::openAndLoad(const std::string& path, bool convertOlderFiles) {
    if (!openStream(path))
        return false;
    // A failed load has told its message and dropped the stream; a refused password dropped it too.
    const bool loaded = m_facade.Load(convertOlderFiles);
    // All three must hold; otherwise the stream is dropped so that no half-loaded database stays
    // current.
    if (!loaded || !m_facade.IsOpen() || m_facade.IsAccessDenied()) {
        m_facade.SetStream(nullptr);
        return false;
    }
    return true;
}

void TDatabaseLifecycle::OpenDatabaseAtStartup(const std::string& firstArgument) {
    if (!firstArgument.empty() && !fileExists(firstArgument))
        // Said, so that the user knows why another database opens instead.
        tellError(dbtext::kInvalidFileName, formatText(dbtext::kArgumentNotFoundFormat, {firstArgument}));
    // An existing argument wins over "LastOpened", even when the setting names another file.
    if (fileExists(firstArgument)) {
        std::error_code error;
        const fs::path absolute = fs::absolute(firstArgument, error);
        // Kept as a full path: it names the database in the file history and the title later on.
        m_settings.SetLastOpened(error ? firstArgument : absolute.lexically_normal().string());
    } else if (m_settings.GetLastOpened().empty() && fileExists(m_folders.OldDataFile())) {
        if (copyOldDataFile()) {
            m_settings.SetLastOpened(m_folders.OldVersionCopy());
            saveSettings();
        }
    }
    // createFirstDatabase leaves "LastOpened" empty when the user cancels, and then nothing is
    // opened.
    if (m_settings.GetLastOpened().empty())
        createFirstDatabase();
    const std::string path = m_settings.GetLastOpened();
    if (!path.empty() && fileExists(path)) {
        m_facade.Reset();
        // The stream is only opened here. Loading waits for LoadOpenedDatabase, when the main
        // window exists.
        openStream(path);
    }
}

bool TDatabaseLifecycle::copyOldDataFile() {
    const std::string target = m_folders.OldVersionCopy();
    // Never overwrite a database another copy of the program holds open.
    TDatabaseLock lock;
    // When the lock cannot be taken (held elsewhere or failed), no copy is made and start-up goes
    // on without it.
    if (lock.TryAcquire(target) != TDatabaseLock::EResult::Acquired)
        return false;
    try {
        std::ifstream source(m_folders.OldDataFile(), std::ios::binary);
        if (!source)
            return false;
        TAtomicFileWriter writer(target);
        char buffer[64 * 1024];
        // The last read stops at end of file with a partial chunk; gcount still counts those
        // bytes, so they are written too.
        while (source) {
            source.read(buffer, sizeof buffer);
            if (source.gcount() > 0)
                writer.Write(buffer, static_cast<std::size_t>(source.gcount()));
        }
        // bad() marks a real read error, as opposed to the eof and fail bits that every finished
        // read sets.
        if (source.bad())
            return false;
        // Only a fully read source reaches Commit.
        writer.Commit();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void TDatabaseLifecycle::createFirstDatabase() {
    // Without a documents folder the first database goes where the program keeps its data.
    std::string folder = m_documentsFolder.empty() ? m_folders.DataFolder : m_documentsFolder;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    std::string path = folder + dbtext::kNewDatabaseName;
    // Each failure tells its cause and shows the dialog again with the path last chosen;
    // cancelling the dialog ends the loop.
    while (AskNewDatabasePath(path)) {
        try {
            // The proposed folder may not exist yet on a fresh account (no "Documents" folder).
            std::error_code error;
            const fs::path parent = fs::path(path).parent_path();
            if (!parent.empty() && !fs::is_directory(parent, error)) {
                fs::create_directories(parent, error);
                if (error)
                    throw EWriteError(parent.string() + ": " + error.message());
            }
            m_facade.SetStream(TLockedDatabaseFile::Create(path));
            // This writes an empty database, and the stream is dropped right after.
            // OpenDatabaseAtStartup opens the file later through "LastOpened".
            m_facade.Save();
            m_facade.SetStream(nullptr);
        } catch (const std::exception& e) {
            m_facade.SetStream(nullptr);
            tellError(dbtext::kErrorCreatingDatabase, e.what());
            continue;
        }
        m_settings.SetLastOpened(path);
        saveSettings();
        return;
    }
}

bool TDatabaseLifecycle::LoadOpenedDatabase() {
    if (!m_facade.IsOpen())
        return false;
    const bool loaded = m_facade.Load(true) && m_facade.IsOpen() && !m_facade.IsAccessDenied();
    if (!loaded)
        m_facade.SetStream(nullptr);
    // The host is told in both cases, so the window also reflects a load that failed.
    m_host->DatabaseChanged();
    return loaded;
}

bool TDatabaseLifecycle::saveAndClose() {
    if (!m_facade.IsOpen())
        return true;
    // The host comes first so that edits pending in the window can reach the database before it is
    // saved.
    m_host->BeforeCloseDatabase();
    // Unsaved work is never dropped: when it cannot be written the database stays open.
    if (!save(ESaveMode::Normal))
        return false;
    m_facade.SetStream(nullptr);
    return true;
}

bool TDatabaseLifecycle::OpenDatabaseFile(const std::string& path) {
    if (!fileExists(path)) {
        tell(dbtext::kInvalidFileName);
        return false;
    }
    if (!saveAndClose())
        return false;
    bool opened = false;
    {
        // The bracket spans the reset, the load and any fallback, so the host sees one change.
        TTMUpdateBracket bracket(m_facade);
        m_facade.Reset();
        opened = openAndLoad(path, false);
        if (opened) {
            m_settings.SetLastOpened(path);
            saveSettings();
        } else {
            // Back to the database that was open before, when there is one.
            const std::string previous = m_settings.GetLastOpened();
            if (fileExists(previous)) {
                m_facade.Reset();
                openAndLoad(previous, false);
            }
        }
        m_host->DatabaseChanged();
    }
    return opened;
}

void TDatabaseLifecycle::ActionOpenDatabase() {
    const auto path = m_dialogs.AskOpenFileName(OpenDialogParams());
    if (path)
        OpenDatabaseFile(*path);
}

void TDatabaseLifecycle::ActionNewDatabase() {
    const std::string lastOpened = m_settings.GetLastOpened();
    const auto slash = lastOpened.rfind('/');
    std::string path = (slash == std::string::npos ? std::string() : lastOpened.substr(0, slash + 1)) +
                       dbtext::kNewDatabaseName;
    if (!AskNewDatabasePath(path))
        return;
    std::error_code error;
    // symlink_status also catches a dangling symbolic link, which a plain existence test would
    // miss.
    if (fs::exists(fs::symlink_status(path, error))) {
        tell(dbtext::kFileAlreadyExists);
        return;
    }
    // The new file is made first: when it cannot be (a folder that is not there or not writable),
    // the user is told why and the open database stays as it is.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        tellError(dbtext::kErrorCreatingDatabase, path + ": " + std::strerror(errno));
        return;
    }
    close(fd);
    if (!saveAndClose()) {
        // The empty file made above is removed again because the old database stays open.
        fs::remove(path, error);
        return;
    }
    // "LastOpened" moves to the new path before the load, so a later start-up opens the new file
    // even when loading it fails here.
    m_settings.SetLastOpened(path);
    saveSettings();
    TTMUpdateBracket bracket(m_facade);
    m_facade.Reset();
    // A failure to open it has told its cause.
    if (!openAndLoad(path, true))
        m_facade.Reset();
    m_host->DatabaseChanged();
}

// --- Saving --------------------------------------------------------------------------------------

bool TDatabaseLifecycle::save(ESaveMode mode) {
    // A busy facade is not saved again while it is already at work.
    if (!m_facade.IsOpen() || m_facade.IsBusy())
        return false;
    // A database the user may not write was never changed here: there is nothing to save, unless
    // it goes to another file (Save As, Save Copy As).
    if (const TLockedDatabaseFile* file = GetOpenFile();
        m_facade.IsReadOnly() && file && !file->HasNextSaveTarget())
        return true;
    // The destructor clears m_autoSaving on every way out, including an exception from Save.
    // onChangedFile reads this flag while Save runs.
    struct TAutoFlag {
        bool& flag;
        ~TAutoFlag() { flag = false; }
    } autoFlag{m_autoSaving};
    m_autoSaving = mode == ESaveMode::Auto;
    try {
        m_facade.Save();
        return true;
    } catch (const ESaveCancelled&) {
        return false;
    } catch (const std::exception& e) {
        // The file on disk is as it was; the database stays open and the next save tries again.
        tell(e.what());
        return false;
    }
}

bool TDatabaseLifecycle::SaveDatabase() {
    return save(ESaveMode::Normal);
}

bool TDatabaseLifecycle::ActionSaveDatabase() {
    if (!m_facade.IsOpen())
        return false;
    m_host->ApplyPendingEdits();
    return save(ESaveMode::Normal);
}

void TDatabaseLifecycle::Timer_AutoSave() {
    // Auto-save waits while the main window is inactive.
    if (m_facade.IsOpen() && m_host->IsMainWindowActive())
        save(ESaveMode::Auto);
}

std::string TDatabaseLifecycle::SaveRescueCopy() {
    TLockedDatabaseFile* file = GetOpenFile();
    if (!file || m_facade.IsBusy())
        return {};
    char stamp[32] = {};
    const std::time_t seconds = std::time(nullptr);
    std::tm local{};
    localtime_r(&seconds, &local);
    // "%Y%m%d-%H%M%S" yields 15 characters, well within the 32-byte buffer.
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string name =
        fs::path(file->path()).stem().string() + "-unsaved-" + stamp + dbtext::kDatabaseExtension;
    std::error_code error;
    const std::string temporary = fs::temp_directory_path(error).string();
    // The folders are tried in order. An empty one is skipped, and so is a name already taken, so
    // an existing file is never overwritten.
    for (std::string folder : {m_folders.DataFolder, m_documentsFolder, temporary}) {
        if (folder.empty())
            continue;
        if (folder.back() != '/')
            folder += '/';
        const std::string path = folder + name;
        if (fs::exists(fs::symlink_status(path, error)))
            continue;
        try {
            // Copy mode writes to path while the open file stays the stream's file.
            file->SetNextSaveTarget(path, TLockedDatabaseFile::ETargetMode::Copy);
            m_facade.Save();
        } catch (const std::exception&) {
            // The target is cleared on both outcomes, so the next ordinary save goes to the open
            // file again.
            file->ClearNextSaveTarget();
            continue;
        }
        file->ClearNextSaveTarget();
        tell(formatText(dbtext::kRescueCopyFormat, {path}), false);
        return path;
    }
    tell(dbtext::kNoRescueCopy);
    return {};
}

void TDatabaseLifecycle::CloseDatabase() {
    m_facade.SetStream(nullptr);
}

std::optional<std::string> TDatabaseLifecycle::askSaveTarget(const TLockedDatabaseFile& file) {
    const auto path = m_dialogs.AskSaveFileName(SaveDialogParams());
    if (!path)
        return std::nullopt;
    // The open database may not be its own Save As target: compared by "LastOpened" and by the
    // file's own identity check.
    if (*path == m_settings.GetLastOpened() || file.IsSameFile(*path)) {
        tell(dbtext::kDatabaseLocked);
        return std::nullopt;
    }
    return path;
}

void TDatabaseLifecycle::saveAsTarget(TLockedDatabaseFile::ETargetMode mode) {
    TLockedDatabaseFile* file = GetOpenFile();
    if (!file || m_facade.IsBusy())
        return;
    const auto path = askSaveTarget(*file);
    if (!path)
        return;
    try {
        file->SetNextSaveTarget(*path, mode);
    } catch (const std::exception& e) {
        tell(e.what());
        return;
    }
    save(ESaveMode::Normal);
    // Whatever happened, the next save goes to the open file again.
    if (TLockedDatabaseFile* open = GetOpenFile())
        open->ClearNextSaveTarget();
}

void TDatabaseLifecycle::ActionSaveAs() {
    saveAsTarget(TLockedDatabaseFile::ETargetMode::Move);
}

void TDatabaseLifecycle::ActionDatabaseSaveCopyAs() {
    saveAsTarget(TLockedDatabaseFile::ETargetMode::Copy);
}

TChangedFileAnswer TDatabaseLifecycle::onChangedFile(const std::string& path) {
    const TDiskIdentity now = TDiskIdentity::Of(path);
    // Only auto-save skips the question, and only while the file on disk still has the same
    // identity the user declined; a manual save always asks.
    if (m_autoSaving && m_declined && *m_declined == now)
        return {EChangedFileDecision::Cancel, {}};
    switch (m_dialogs.AskChangedOnDisk(formatText(dbtext::kChangedOnDiskFormat, {path}))) {
    case EChangedFileChoice::Overwrite:
        m_declined.reset();
        return {EChangedFileDecision::Overwrite, {}};
    case EChangedFileChoice::SaveAs:
        if (const TLockedDatabaseFile* file = GetOpenFile()) {
            if (auto target = askSaveTarget(*file)) {
                m_declined.reset();
                return {EChangedFileDecision::SaveElsewhere, *target};
            }
        }
        // Cancelling the save dialog after choosing "Save As" counts as declining.
        break;
    case EChangedFileChoice::Cancel:
        break;
    }
    // A later change on disk gives another identity, so the timer asks again then.
    m_declined = now;
    return {EChangedFileDecision::Cancel, {}};
}

void TDatabaseLifecycle::onPathChanged(const std::string& path) {
    // "LastOpened" follows the file to its new path, so the title and the next start-up use it.
    m_settings.SetLastOpened(path);
    saveSettings();
    m_host->DatabaseChanged();
}

// --- Dialogs -------------------------------------------------------------------------------------

bool TDatabaseLifecycle::AskNewDatabasePath(std::string& path) {
    const auto params = m_dialogs.AskNewDatabaseParams(splitDatabasePath(path), validateNewDatabaseParams);
    // "Ok" is not accepted with a name the field does not allow or without a folder.
    if (!params || !isValidDatabaseName(params->Name) || !validateNewDatabaseParams(*params).empty())
        return false;
    path = composeDatabasePath(*params);
    return true;
}

void TDatabaseLifecycle::CheckPassword(bool& denied) {
    const std::string stored = m_facade.GetPassword();
    const bool granted = m_dialogs.AskPassword([&stored](std::string_view typed) -> std::string {
        // The typed text is lowercased before comparing, so a match needs the stored password to
        // be in lower case, as AskNewPassword stores it.
        if (asciiLowerCase(typed) == stored)
            return {};
        return dbtext::kInvalidPassword;
    });
    denied = !granted;
}

bool TDatabaseLifecycle::AskNewPassword(std::string& password) {
    const auto validate = [](std::string_view first, std::string_view second) -> std::string {
        const std::string typed = asciiLowerCase(first);
        // An empty password, or two entries that differ apart from letter case, is rejected.
        if (typed.empty() || typed != asciiLowerCase(second))
            return dbtext::kInvalidPassword;
        return {};
    };
    const auto typed = m_dialogs.AskNewPassword(validate);
    // Passing the one answer twice rechecks only that it is not empty.
    if (!typed || !validate(*typed, *typed).empty())
        return false;
    password = asciiLowerCase(*typed);
    return true;
}

} // namespace qel
