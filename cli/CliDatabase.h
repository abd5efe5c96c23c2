#pragma once

// Opening and saving databases for the command-line companion.

#include "database/TMFacade.h"

#include <optional>
#include <string>

namespace qel::cli {

// Answers no question and writes messages to standard error.
class TCliPrompt final : public ITMPrompt {
public:
    bool Ask(std::string_view) override { return false; }
    void Tell(EMessageKind kind, std::string_view text) override;
};

// A facade with a database file loaded. Raises TCliError with the exit code on failure.
struct TOpenDatabase {
    TCliPrompt prompt;
    TTMFacade facade;
};

class TCliError : public std::runtime_error {
public:
    TCliError(int exitCode, const std::string& message) : std::runtime_error(message), m_code(exitCode) {}
    int code() const { return m_code; }

private:
    int m_code;
};

// How a command uses the database: commands that write it hold the database's lock (as the
// program does), so they fail while another copy has the file open; readers need no lock.
enum class EDatabaseAccess { Read, Write };

// Opens FILE; a password check answers with the given password (a missing or wrong one is refused).
// Applies the filter preset of that name (the last one, when several have it) to the work filter;
// a name no preset has is an error.
void applyPresetNamed(TTMFilterManager& filters, const std::string& name);

void openDatabase(TOpenDatabase& db, const std::string& path, const std::optional<std::string>& password,
                  EDatabaseAccess access = EDatabaseAccess::Read);
// How many backups each save keeps: "BackupCount" of the program's settings file when there is one
// (the application folder as the program resolves it, QEL_APP_DIR included), else the default 5.
int backupCountOfProgram();
// Writes the open database to another file, atomically.
void saveDatabaseAs(TTMFacade& facade, const std::string& path);

} // namespace qel::cli
