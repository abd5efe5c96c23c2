#pragma once

// One start of the real program inside the test process: the start-up steps run one by one with
// the prompt, the dialogs and the document opener answered by the test.

#include "shell/ShellTestSupport.h"
#include "support/TestSupport.h"
#include "windows/Program.h"

#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <functional>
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
    // Set before start(): the program's own dialogs and message boxes instead of the scripts (a
    // ModalWatcher answers them).
    bool realDialogs = false;
    // Set before start(): "Tip of The Day" at start as the settings say; off otherwise, so that the
    // tip window does not take the focus from the main window in every test.
    bool showTips = false;

private:
    TAppFolders m_folders;
    std::string m_firstArgument;
    std::unique_ptr<TQelProgram> m_program;
    bool m_running = false;
};

// Answers the modal windows that open while it lives, as a user would: every few milliseconds it
// looks at the active modal window. A message box is recorded and closed with its Ok (or default)
// button; any other dialog goes to onDialog once.
class ModalWatcher {
public:
    ModalWatcher();
    ~ModalWatcher();
    ModalWatcher(const ModalWatcher&) = delete;
    ModalWatcher& operator=(const ModalWatcher&) = delete;

    struct Box {
        QMessageBox::Icon icon;
        QString text;
        QString detail; // the informative text under the message
    };
    std::vector<Box> boxes;
    std::function<void(QWidget&)> onDialog;

private:
    void look();
    QTimer m_timer;
    QPointer<QWidget> m_lastDialog;
};

// The demo database of the command-line companion, written to path.
void writeDemoDatabase(const std::string& path, int taskCount);

} // namespace qel::test
