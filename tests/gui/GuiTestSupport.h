#pragma once

// One start of the real program inside the test process: the start-up steps run one by one with
// the prompt, the dialogs and the document opener answered by the test.

#include "shell/ShellTestSupport.h"
#include "support/TestSupport.h"
#include "windows/Program.h"

#include <QUrl>
#include <memory>
#include <string>
#include <vector>

namespace qel::test {

class GuiRun {
public:
    // The program's application folder and the database named on the command line ("" for none).
    GuiRun(std::string appFolder, std::string firstArgument = {});
    ~GuiRun();
    GuiRun(const GuiRun&) = delete;
    GuiRun& operator=(const GuiRun&) = delete;

    // Command module, database, main window, placement, shown.
    void start();
    // The main window closes (Exit) and the program ends.
    void stop();

    Tdm& dm() const { return *m_program->GetDm(); }
    TFrmMain& window() const { return *m_program->GetMainWindow(); }
    const TAppFolders& folders() const { return m_folders; }

    // The command of that name, with its state brought up to date.
    TTMAction& command(const char* name) const;
    // Triggers the command as a menu would, after checking that it is enabled; false (and a test
    // failure) when it is not.
    bool trigger(const char* name) const;
    // Lets the event loop run (idle updates, queued calls).
    static void settle();

    ScriptedPrompt prompt;
    ScriptedDialogs dialogs;
    std::vector<QUrl> opened;

private:
    TAppFolders m_folders;
    std::string m_firstArgument;
    std::unique_ptr<TQelProgram> m_program;
    bool m_running = false;
};

// The demo database of the command-line companion, written to path.
void writeDemoDatabase(const std::string& path, int taskCount);

} // namespace qel::test
