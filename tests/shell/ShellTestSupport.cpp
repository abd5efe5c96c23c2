/*
 * Helpers for the shell tests: a per-test scratch folder, whole-file reads and writes, database
 * files built and read back through TTMFacade, a forked process holding a database lock, and
 * dialogs answered from queued scripts. Folder names carry the test name and process id, and
 * taskNamesIn reads through an in-memory copy, so tests stay apart from each other and from the
 * files they check. LockHolder's constructor returns only after its child has tried the lock.
 */
#include "ShellTestSupport.h"

#include "shell/DatabaseLock.h"
#include "storage/ByteStream.h"
#include "storage/DatabaseFileStream.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace qel::test {

namespace fs = std::filesystem;

TempFolder::TempFolder() {
    const char* base = std::getenv("QEL_APP_DIR");
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Outside a running test the name is "shell"; slashes from parameterized test names become
    // underscores so the name stays one path component.
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "shell";
    for (char& c : name)
        if (c == '/')
            c = '_';
    // An empty QEL_APP_DIR counts as unset and falls back to the system temp folder.
    fs::path folder = fs::path(base && *base ? base : fs::temp_directory_path().string()) /
                      (name + "-" + std::to_string(getpid()));
    // Leftovers of an earlier run with the same name and pid are removed, so each test starts from
    // an empty folder.
    fs::remove_all(folder);
    fs::create_directories(folder);
    m_path = folder.string() + "/";
}

TempFolder::~TempFolder() {
    std::error_code error;
    // Owner permissions are added back first so a test that took them away from the folder cannot
    // make the removal fail; the error_code overloads keep the destructor from throwing.
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(m_path, error);
}

std::string testDataFolder() {
    const char* data = std::getenv("QEL_TEST_DATA");
    return data && *data ? std::string(data) : std::string(QEL_TEST_DATA_DIR);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

void makeDatabase(const std::string& path, const std::vector<std::string>& taskNames,
                  const std::string& password) {
    TTMFacade facade;
    ITMCategory& work = facade.GetCategoryManager()->GetRoot().AddChild();
    work.SetName("Work");
    for (const std::string& name : taskNames) {
        ITMTask& task = facade.GetTaskManager()->NewTask();
        task.SetName(name);
        task.SetCategory(&work);
    }
    if (!password.empty())
        facade.SetPassword(1, password);
    // The stream is attached only once the content exists; Save then writes all of it to the new
    // file.
    facade.SetStream(TDatabaseFileStream::CreateNew(path));
    facade.Save();
}

std::vector<std::string> taskNamesOf(TTMFacade& facade) {
    std::vector<std::string> names;
    for (int i = 0; i < facade.GetTaskManager()->GetCount(); ++i)
        names.push_back(facade.GetTaskManager()->GetTask(i).GetName());
    return names;
}

std::vector<std::string> categoryNamesOf(TTMFacade& facade) {
    std::vector<std::string> names;
    const ITMCategory& root = facade.GetCategoryManager()->GetRoot();
    for (int i = 0; i < root.GetChildCount(); ++i)
        names.push_back(root.GetChild(i).GetName());
    return names;
}

std::vector<std::string> taskNamesIn(const std::string& path, const std::string& password) {
    TTMFacade facade;
    // The callback denies access whenever the facade's password differs from the expected one.
    facade.SetPasswordCheck([&](bool& denied) { denied = facade.GetPassword() != password; });
    // From memory: the facade writes an older file back in the current format at once, and a
    // reader here must not change what it looks at.
    const std::string bytes = readFile(path);
    // A missing or empty file gives an empty list without calling Load.
    if (bytes.empty())
        return {};
    facade.SetStream(std::make_unique<TMemoryStream>(bytes.data(), bytes.size()));
    if (!facade.Load(false) || !facade.IsOpen())
        return {};
    return taskNamesOf(facade);
}

LockHolder::LockHolder(const std::string& databasePath) {
    int ready[2];
    int control[2];
    if (pipe(ready) != 0 || pipe(control) != 0)
        throw std::runtime_error("pipe failed");
    // Each side closes the pipe ends it does not use, so a close on the other side is seen as
    // end-of-file.
    m_child = fork();
    if (m_child == 0) {
        close(ready[0]);
        close(control[1]);
        TDatabaseLock lock;
        const char answer = lock.TryAcquire(databasePath) == TDatabaseLock::EResult::Acquired ? 'y' : 'n';
        (void)!write(ready[1], &answer, 1);
        char ignored;
        (void)!read(control[0], &ignored, 1); // until the test lets go
        lock.Release();
        // _exit skips atexit handlers and static destructors, so the forked copy of the test
        // framework does not run its own shutdown.
        _exit(0);
    }
    close(ready[1]);
    close(control[0]);
    m_control = control[1];
    char answer = 'n';
    // If fork failed or the child died before answering, no writer is left once ready[1] was
    // closed above, so read returns 0 and holds() is false.
    if (read(ready[0], &answer, 1) != 1)
        answer = 'n';
    close(ready[0]);
    m_holds = answer == 'y';
}

void LockHolder::crash() {
    if (m_child <= 0)
        return;
    // SIGKILL gives the child no chance to run Release; setting m_child to -1 afterwards keeps the
    // destructor from waiting again.
    kill(m_child, SIGKILL);
    waitpid(m_child, nullptr, 0);
    m_child = -1;
}

LockHolder::~LockHolder() {
    // Closing the control pipe ends the child's blocking read, so it releases the lock and exits;
    // waitpid then reaps it.
    if (m_control >= 0)
        close(m_control);
    if (m_child > 0)
        waitpid(m_child, nullptr, 0);
}

std::optional<TNewDatabaseParams>
ScriptedDialogs::AskNewDatabaseParams(const TNewDatabaseParams& initial,
                                      const TNewDatabaseValidator& validate) {
    newDatabaseShown.push_back(initial);
    // Example: the script {bad name, name the validator rejects, nullopt} skips the first
    // silently, records the validator's message for the second and returns nullopt for the third;
    // an exhausted script also returns nullopt.
    while (!newDatabase.empty()) {
        auto answer = newDatabase.front();
        newDatabase.pop_front();
        if (!answer)
            return std::nullopt;
        // "Ok" is enabled only with a valid name.
        if (!isValidDatabaseName(answer->Name))
            continue;
        const std::string message = validate(*answer);
        if (message.empty())
            return answer;
        messages.push_back(message);
    }
    return std::nullopt;
}

bool ScriptedDialogs::AskPassword(const TPasswordValidator& validate) {
    // Counted before the script is read, so a dialog answered by an exhausted script still counts.
    ++passwordDialogs;
    while (!passwords.empty()) {
        auto typed = passwords.front();
        passwords.pop_front();
        if (!typed)
            return false;
        const std::string message = validate(*typed);
        if (message.empty())
            return true;
        messages.push_back(message);
    }
    return false;
}

std::optional<std::string> ScriptedDialogs::AskNewPassword(const TNewPasswordValidator& validate) {
    while (!newPasswords.empty()) {
        auto typed = newPasswords.front();
        newPasswords.pop_front();
        if (!typed)
            return std::nullopt;
        // Both strings of the pair go to the validator; only the first is returned on success.
        const std::string message = validate(typed->first, typed->second);
        if (message.empty())
            return typed->first;
        messages.push_back(message);
    }
    return std::nullopt;
}

std::optional<std::string> ScriptedDialogs::AskOpenFileName(const TFileDialogParams& params) {
    // Open and save dialogs share one record; a scripted nullopt and an empty script both answer
    // Cancel.
    fileDialogs.push_back(params);
    if (openFiles.empty())
        return std::nullopt;
    auto answer = openFiles.front();
    openFiles.pop_front();
    return answer;
}

std::optional<std::string> ScriptedDialogs::AskSaveFileName(const TFileDialogParams& params) {
    fileDialogs.push_back(params);
    if (saveFiles.empty())
        return std::nullopt;
    auto answer = saveFiles.front();
    saveFiles.pop_front();
    return answer;
}

EChangedFileChoice ScriptedDialogs::AskChangedOnDisk(const std::string& question) {
    changedQuestions.push_back(question);
    if (changedFile.empty())
        return EChangedFileChoice::Cancel;
    const auto choice = changedFile.front();
    changedFile.pop_front();
    return choice;
}

} // namespace qel::test
