#include "CliDatabase.h"

#include "CliCommands.h"
#include "base/Errors.h"
#include "base/Text.h"
#include "shell/LockedDatabaseFile.h"
#include "storage/DatabaseFileStream.h"

#include <iostream>

namespace qel::cli {

void TCliPrompt::Tell(EMessageKind, std::string_view text) {
    std::cerr << text << '\n';
}

void openDatabase(TOpenDatabase& db, const std::string& path, const std::optional<std::string>& password,
                  EDatabaseAccess access) {
    db.facade.SetPrompt(&db.prompt);
    db.facade.SetPasswordCheck(
        [&db, password](bool& denied) { denied = !password || *password != db.facade.GetPassword(); });
    try {
        if (access == EDatabaseAccess::Write) {
            auto file = TLockedDatabaseFile::Open(path);
            if (file->IsReadOnly())
                throw TCliError(kExitAccessDenied, path + ": access denied (the file is read-only)");
            db.facade.SetStream(std::move(file));
        } else
            db.facade.SetStream(std::make_unique<TDatabaseFileStream>(path));
    } catch (const EQelError& e) {
        throw TCliError(kExitUnreadable, std::string("Error while reading file.\n") + e.what());
    }
    if (!db.facade.Load(false))
        throw TCliError(kExitUnreadable, path + ": the file is damaged or not a database");
    if (db.facade.IsAccessDenied())
        throw TCliError(kExitAccessDenied, path + ": access denied (wrong or missing --password)");
}

void saveDatabaseAs(TTMFacade& facade, const std::string& path) {
    facade.SetStream(TDatabaseFileStream::CreateNew(path));
    facade.Save();
}

} // namespace qel::cli
