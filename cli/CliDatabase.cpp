/*
 * Opens a database file into a facade for the companion's commands and turns every failure into a
 * TCliError that carries the process exit code. Writers get a locked stream whose saves keep
 * backups; readers get a plain file stream. The prompt and the password check are set before the
 * stream and the Load, and the password outcome is read through IsAccessDenied only after loading.
 * Helpers also read the program's backup count, save to a new file and apply a filter preset by
 * name.
 */
#include "CliDatabase.h"

#include "CliCommands.h"
#include "base/Errors.h"
#include "base/Text.h"
#include "shell/AppFolders.h"
#include "shell/LockedDatabaseFile.h"
#include "shell/TMApplicationPropManager.h"
#include "storage/DatabaseBackup.h"
#include "storage/DatabaseFileStream.h"

#include <filesystem>
#include <iostream>

namespace qel::cli {

// The kind is ignored: every message goes to standard error, which leaves standard output for the
// command's JSON alone.
void TCliPrompt::Tell(EMessageKind, std::string_view text) {
    std::cerr << text << '\n';
}

int backupCountOfProgram() {
    // The program sits beside the companion; its settings file is found as the program finds it.
    const std::filesystem::path companion = programFilePath();
    // The folders are resolved from a path named "qeltasks" beside the companion, with the
    // environment override taking part.
    const auto folders = TAppFolders::Resolve((companion.parent_path() / "qeltasks").string(),
                                              appFolderOverrideFromEnvironment());
    std::error_code error;
    // The error_code form keeps is_regular_file from throwing; an unknown companion path, an error
    // or a missing file all fall back to the default count.
    if (companion.empty() || !std::filesystem::is_regular_file(folders.SettingsFile(), error))
        return kDefaultBackupCount;
    TTMApplicationPropManager settings;
    settings.SetFileName(folders.SettingsFile());
    settings.Load();
    return settings.GetBackupCount();
}

void openDatabase(TOpenDatabase& db, const std::string& path, const std::optional<std::string>& password,
                  EDatabaseAccess access) {
    db.facade.SetPrompt(&db.prompt);
    // The check captures db by reference and the password by value; without a password every check
    // is denied, so a protected file can only be opened with --password.
    db.facade.SetPasswordCheck(
        [&db, password](bool& denied) { denied = !password || *password != db.facade.GetPassword(); });
    try {
        if (access == EDatabaseAccess::Write) {
            auto file = TLockedDatabaseFile::Open(path);
            // A read-only file is refused here, before any load, with exit code 4 rather than 3.
            if (file->IsReadOnly())
                throw TCliError(kExitAccessDenied, path + ": access denied (the file is read-only)");
            // Its saves keep backups as the program's do, as many as the program's settings say.
            file->SetBackupPolicy({[count = backupCountOfProgram()] { return count; },
                                   [](const std::string& error) {
                                       // This callback only reports a failed backup on standard
                                       // error.
                                       std::cerr
                                           << "No backup of the database could be made before this save.\n"
                                           << error << '\n';
                                   }});
            // The backup count was captured by value when the policy was built, so the settings
            // file is read once per open, not once per save; the facade now owns the locked file.
            db.facade.SetStream(std::move(file));
        } else
            db.facade.SetStream(std::make_unique<TDatabaseFileStream>(path));
    } catch (const EQelError& e) {
        // Any EQelError from opening the stream becomes exit code 3, with the library's message
        // after a fixed first line.
        throw TCliError(kExitUnreadable, std::string("Error while reading file.\n") + e.what());
    }
    if (!db.facade.Load(false))
        throw TCliError(kExitUnreadable, path + ": the file is damaged or not a database");
    // Checked only after a successful Load, so a damaged file reports 3 even when the password is
    // also wrong.
    if (db.facade.IsAccessDenied())
        throw TCliError(kExitAccessDenied, path + ": access denied (wrong or missing --password)");
}

void saveDatabaseAs(TTMFacade& facade, const std::string& path) {
    // The facade's stream is replaced, so any later Save on this facade also goes to the new file.
    facade.SetStream(TDatabaseFileStream::CreateNew(path));
    facade.Save();
}

void applyPresetNamed(TTMFilterManager& filters, const std::string& name) {
    int index = -1;
    for (int i = 0; i < filters.GetPresetCount(); ++i)
        if (filters.GetPreset(i)->GetName() == name)
            index = i;
    // With no presets at all the index stays -1 and the name is reported as unknown.
    if (index < 0)
        throw TCliError(kExitFailure, "no filter preset is named " + name);
    filters.ApplyPreset(index);
}

} // namespace qel::cli
