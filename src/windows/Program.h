#pragma once

// The program's start and end as steps of the start-up order: the single-instance check, the
// command module, the database, the main window, minimized or restored, the event loop, and the
// teardown. The GUI's main runs them; the GUI tests run them one by one.

#include "platform/SingleInstance.h"
#include "shell/StartupSequence.h"
#include "windows/MainWindow.h"
#include "windows/Tdm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <memory>
#include <optional>
#include <string>

namespace qel {

// The application object: an error that escapes an event handler reaches the application's error
// report and the program goes on.
class TQelApplication final : public QApplication {
    Q_OBJECT
public:
    TQelApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

class TQelProgram final : public IProgramSteps {
public:
    // folders: the application folder and its files; programPath names the single-instance record;
    // firstArgument is the database named on the command line ("" for none).
    TQelProgram(TAppFolders folders, QString programPath, std::string firstArgument);
    ~TQelProgram() override;

    bool RestoreIfRunning() override;
    void InitApplication() override;
    void CreateCommandModule() override;
    void OpenDatabase() override;
    void CreateMainWindow() override;
    void RestoreMainWindowPlacement() override;
    bool MinimizeOnStartUp() const override;
    void Minimize() override;
    void Restore() override;
    int RunMessageLoop() override;
    void DestroyMainWindow() override;
    void DestroyCommandModule() override;

    // Saves a picture of the main window to the file once it has been shown, then ends the program
    // (for the documentation's screenshots).
    void SetScreenshotFile(QString path) { m_screenshotFile = std::move(path); }
    // Opens the main window on the resource grid instead of the task list.
    void SetStartWithResources(bool resources) { m_startWithResources = resources; }
    // Prints, on standard error, the time from the given start to the main window's first painting.
    void ReportFirstPaint(QElapsedTimer sinceStart) { m_reportStartup = sinceStart; }

    Tdm* GetDm() const { return m_dm.get(); }
    TFrmMain* GetMainWindow() const { return m_mainWindow.get(); }

private:
    TAppFolders m_folders;
    QString m_programPath;
    std::string m_firstArgument;
    QString m_screenshotFile;
    bool m_startWithResources = false;
    std::optional<QElapsedTimer> m_reportStartup;
    std::unique_ptr<ISingleInstance> m_singleInstance;
    std::unique_ptr<Tdm> m_dm;
    std::unique_ptr<TFrmMain> m_mainWindow;
};

} // namespace qel
