#pragma once

// The order in which the program starts and ends. The GUI implements the steps (windows, timers,
// the single-instance server); runStartup and runTermination call them in the program's order, so
// the order lives in one place and is tested without a window. startCommandModule does the
// command module's creation steps that need no window.

#include "shell/AppFolders.h"
#include "shell/TMApplicationPropManager.h"

namespace qel {

class IProgramSteps {
public:
    virtual ~IProgramSteps() = default;

    // --- Start, in this order ---
    // The single-instance check: false when a running copy of the same program file was brought
    // forward; this copy then ends before anything else is made.
    virtual bool RestoreIfRunning() = 0;
    // The named mutex "Qel_Team_Tasks" (kept until the end; nothing waits on it).
    virtual void CreateMutex() {}
    virtual void InitApplication() {}
    // The command module Tdm (its creation handler: see startCommandModule).
    virtual void CreateCommandModule() = 0;
    // The database step: file association, reminder timer (60000 ms), facade with its password
    // check, the view controllers, then TDatabaseLifecycle::OpenDatabaseAtStartup.
    virtual void OpenDatabase() = 0;
    // The main window; its creation loads the database (TDatabaseLifecycle::LoadOpenedDatabase)
    // and binds the views.
    virtual void CreateMainWindow() = 0;
    virtual void RestoreMainWindowPlacement() {}
    // "MinimizeOnStartUp" chooses which of these two runs.
    virtual bool MinimizeOnStartUp() const = 0;
    virtual void Minimize() = 0;
    virtual void Restore() = 0;
    // Switches off the automatic showing of the main window and runs the message loop until the
    // program is told to end; its result is the exit code.
    virtual int RunMessageLoop() = 0;
    virtual void CloseMutex() {}

    // --- End, in this order ---
    // The main window's destruction: it stores the column layout, stops and frees the reminder
    // timer, saves the style sheets, saves the database (TDatabaseLifecycle::SaveDatabase),
    // unregisters its listeners, saves the settings and clears the hot keys.
    virtual void DestroyMainWindow() = 0;
    // The command module's destruction: stops the auto-save timer, frees the settings manager
    // without saving it again, disconnects the SMTP client, closes and drops the database stream
    // (TDatabaseLifecycle::CloseDatabase), frees the mail and upload lists and the view
    // controllers, then the facade.
    virtual void DestroyCommandModule() = 0;
};

// Start: the steps from the single-instance check to the message loop, the mutex closed, then the end.
// Returns the exit code (0 when another copy was brought forward).
int runProgram(IProgramSteps& steps);
// The end alone (main window, then command module).
void runTermination(IProgramSteps& steps);

// What the command module hands its settings manager at creation.
struct TCommandModuleHooks {
    TTMApplicationPropManager::THandler Restore;
    TTMApplicationPropManager::THandler Minimize;
    TTMApplicationPropManager::THandler NewTask;
    TTMApplicationPropManager::TChangeCallback OnGeneralChange;
    TTMApplicationPropManager::TChangeCallback OnGridChange;
    TTMApplicationPropManager::TChangeCallback OnSmtpChange;
    TTMApplicationPropManager::TChangeCallback OnFtpChange;
};

// The command module's creation steps that need no window, in order: gives the settings manager
// its file names and the three hot-key handlers, loads the settings, installs the four change
// callbacks and runs each once (general, grid, SMTP, FTP); then makes the tips file, "Data/" and
// "Dsk/" when missing (failures ignored).
void startCommandModule(TTMApplicationPropManager& settings, const TAppFolders& folders,
                        const TCommandModuleHooks& hooks);

} // namespace qel
