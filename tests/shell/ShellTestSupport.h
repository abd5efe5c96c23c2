#pragma once

// Shared pieces of the shell tests: a fresh application folder per test, scripted dialogs, a lock
// holder in another process, and small database files made through the real facade.

#include "database/TMFacade.h"
#include "shell/AppFolders.h"
#include "shell/DatabaseDialogs.h"

#include <deque>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace qel::test {

// A new empty folder below the test's application folder (QEL_APP_DIR), removed afterwards.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    // The folder, ending with "/".
    const std::string& path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + name; }

private:
    std::string m_path;
};

// The folder of the sample databases (QEL_TEST_DATA, else the source tree's tests/data).
std::string testDataFolder();

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);

// Writes a database file holding the given task names in one category "Work" (and a password when
// given); returns nothing.
void makeDatabase(const std::string& path, const std::vector<std::string>& taskNames,
                  const std::string& password = {});
// The task names of a database file as another reader sees them, without touching the file
// (empty when it cannot be read).
std::vector<std::string> taskNamesIn(const std::string& path, const std::string& password = {});
std::vector<std::string> taskNamesOf(TTMFacade& facade);
std::vector<std::string> categoryNamesOf(TTMFacade& facade);

// Another process holding the lock of a database file until it is ended.
class LockHolder {
public:
    explicit LockHolder(const std::string& databasePath);
    ~LockHolder();
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;
    // Whether the other process got the lock.
    bool holds() const { return m_holds; }
    // Ends the other process as a crash would (SIGKILL): nothing of it runs any more.
    void crash();

private:
    pid_t m_child = -1;
    int m_control = -1;
    bool m_holds = false;
};

// Dialogs answered from scripts, in order; every dialog and message they were shown is recorded.
// An exhausted script answers as "Cancel".
class ScriptedDialogs final : public IDatabaseDialogs {
public:
    // What a dialog is told on "Ok": nothing for a field set that the dialog keeps, for the next
    // scripted answer to be tried.
    std::deque<std::optional<TNewDatabaseParams>> newDatabase;
    std::deque<std::optional<std::string>> passwords;
    std::deque<std::optional<std::pair<std::string, std::string>>> newPasswords;
    std::deque<std::optional<std::string>> openFiles;
    std::deque<std::optional<std::string>> saveFiles;
    std::deque<EChangedFileChoice> changedFile;

    std::vector<TNewDatabaseParams> newDatabaseShown; // the fields each time the dialog opened
    std::vector<std::string> messages;                // information boxes shown by the dialogs
    std::vector<TFileDialogParams> fileDialogs;
    std::vector<std::string> changedQuestions;
    int passwordDialogs = 0;

    std::optional<TNewDatabaseParams> AskNewDatabaseParams(const TNewDatabaseParams& initial,
                                                           const TNewDatabaseValidator& validate) override;
    bool AskPassword(const TPasswordValidator& validate) override;
    std::optional<std::string> AskNewPassword(const TNewPasswordValidator& validate) override;
    std::optional<std::string> AskOpenFileName(const TFileDialogParams& params) override;
    std::optional<std::string> AskSaveFileName(const TFileDialogParams& params) override;
    EChangedFileChoice AskChangedOnDisk(const std::string& question) override;
};

} // namespace qel::test
