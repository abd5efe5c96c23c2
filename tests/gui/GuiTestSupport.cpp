/*
 * Runs the real program's start-up steps inside the test process, swapping in the test's prompt,
 * dialogs and URL opener before the database opens. A timer-driven watcher records and answers
 * modal windows as a user would. A separate helper writes the demo database with fixed contents.
 */
#include "gui/GuiTestSupport.h"

#include "database/DemoDatabase.h"
#include "storage/DatabaseFileStream.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QPushButton>
#include <gtest/gtest.h>

namespace qel::test {

// Folders are resolved from the built program's path and the given application folder.
GuiRun::GuiRun(std::string appFolder, std::string firstArgument)
    // As the program finds its folders: the help shipped beside the program comes with them.
    : m_folders(TAppFolders::Resolve(QEL_GUI_PROGRAM, appFolder)), m_firstArgument(std::move(firstArgument)) {
}

GuiRun::~GuiRun() {
    if (m_running)
        stop();
}

void GuiRun::start() {
    m_program = std::make_unique<TQelProgram>(m_folders, QStringLiteral(QEL_GUI_PROGRAM), m_firstArgument);
    // The command module comes first; dm() is only reachable once it exists.
    m_program->CreateCommandModule();
    // The scripts replace the prompt and dialogs before OpenDatabase, so messages from the open
    // are recorded.
    if (!realDialogs) {
        dm().SetPrompt(&prompt);
        dm().SetDialogs(&dialogs);
    }
    if (!showTips)
        dm().GetSettings().SetShowTipsAtStartup(false);
    // Records each URL and reports success, so nothing is launched.
    dm().SetUrlOpener([this](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    m_program->OpenDatabase();
    m_program->CreateMainWindow();
    m_program->RestoreMainWindowPlacement();
    if (m_program->MinimizeOnStartUp())
        m_program->Minimize();
    else
        m_program->Restore();
    // Set before settle so stop() and the destructor clean up even if settling fails.
    m_running = true;
    settle();
}

void GuiRun::stop() {
    if (!m_running)
        return;
    // Cleared first, so a second stop(), or the destructor after it, does nothing.
    m_running = false;
    if (window().isVisible() || !window().IsMinimized())
        window().close();
    runTermination(*m_program);
    m_program.reset();
    settle();
}

TTMAction& GuiRun::command(const char* name) const {
    // Found by its object name, as any window finds a command.
    auto* action = dm().findChild<TTMAction*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
    if (!action)
        throw std::runtime_error(std::string("no command ") + name);
    // Update refreshes the enabled state before trigger() checks it.
    action->Update();
    return *action;
}

bool GuiRun::trigger(const char* name) const {
    settle();
    TTMAction& action = command(name);
    EXPECT_TRUE(action.isEnabled()) << name << " is disabled";
    if (!action.isEnabled())
        return false;
    action.trigger();
    settle();
    return true;
}

void GuiRun::settle() {
    // Three passes let events posted while handling earlier ones run as well.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

ModalWatcher::ModalWatcher() {
    QObject::connect(&m_timer, &QTimer::timeout, [this] { look(); });
    m_timer.start(10);
}

ModalWatcher::~ModalWatcher() = default;

void ModalWatcher::look() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    // A box without Ok or a default button stays open and is recorded again on the next tick.
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        boxes.push_back({box->icon(), box->text(), box->informativeText()});
        QAbstractButton* button = box->button(QMessageBox::Ok);
        if (!button)
            button = box->defaultButton();
        if (button)
            button->click();
        return;
    }
    // Any other dialog that stays open is passed to onDialog only once.
    if (modal == m_lastDialog)
        return;
    m_lastDialog = modal;
    if (onDialog)
        onDialog(*modal);
}

void writeDemoDatabase(const std::string& path, int taskCount) {
    TTMFacade facade;
    facade.SetStream(TDatabaseFileStream::CreateNew(path));
    cli::buildDemoDatabase(facade, taskCount, 7, encodeDateTime(2026, 1, 5, 9, 0));
    facade.Save();
}

} // namespace qel::test
