/*
 * Runs the program's start and end steps in one fixed order through IProgramSteps, and wires the
 * settings manager for the command module before any window exists.
 */
#include "shell/StartupSequence.h"

namespace qel {

int runProgram(IProgramSteps& steps) {
    // False means another copy was brought forward: nothing has been created yet, so no end step
    // runs and 0 is returned.
    if (!steps.RestoreIfRunning())
        return 0;
    steps.CreateMutex();
    steps.InitApplication();
    steps.CreateCommandModule();
    steps.OpenDatabase();
    steps.CreateMainWindow();
    steps.RestoreMainWindowPlacement();
    if (steps.MinimizeOnStartUp())
        steps.Minimize();
    else
        steps.Restore();
    const int exitCode = steps.RunMessageLoop();
    steps.CloseMutex();
    // The windows and the command module go when the application object is torn down, after
    // the program body has ended.
    runTermination(steps);
    return exitCode;
}

void runTermination(IProgramSteps& steps) {
    steps.DestroyMainWindow();
    steps.DestroyCommandModule();
}

void startCommandModule(TTMApplicationPropManager& settings, const TAppFolders& folders,
                        const TCommandModuleHooks& hooks) {
    settings.UseFolders(folders);
    settings.SetRestoreHandler(hooks.Restore);
    settings.SetMinimizeHandler(hooks.Minimize);
    settings.SetNewTaskHandler(hooks.NewTask);
    settings.Load();
    // Installed after Load, so the loaded values fire none of them; RunChangeCallbacks then runs
    // each of them once.
    settings.SetOnGeneralChange(hooks.OnGeneralChange);
    settings.SetOnGridChange(hooks.OnGridChange);
    settings.SetOnSmtpChange(hooks.OnSmtpChange);
    settings.SetOnFtpChange(hooks.OnFtpChange);
    settings.RunChangeCallbacks();
    createStartupFolders(folders);
}

} // namespace qel
