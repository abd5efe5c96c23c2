#include "windows/Program.h"

#include "platform/FileAssociation.h"
#include "views/framework/SystemFormatSettings.h"
#include "views/framework/TMErrorReport.h"

#include <QEvent>
#include <QFileInfo>
#include <QIcon>
#include <QScreen>
#include <QTimer>
#include <cstdio>

namespace qel {

namespace {

// Without a desktop icon theme (a bare X server, the offscreen platform), the commands take their
// icons from Adwaita when it is installed in one of the system's data folders.
void useIconThemeFallback() {
    if (!QIcon::themeName().isEmpty() && QIcon::themeName() != QLatin1String("hicolor"))
        return;
    QStringList paths = QIcon::themeSearchPaths();
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty())
        dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString& dir : dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QString icons = dir + QStringLiteral("/icons");
        if (!paths.contains(icons))
            paths << icons;
    }
    QIcon::setThemeSearchPaths(paths);
    for (const QString& path : paths)
        if (QFileInfo::exists(path + QStringLiteral("/Adwaita/index.theme"))) {
            QIcon::setThemeName(QStringLiteral("Adwaita"));
            return;
        }
}

} // namespace

TQelApplication::TQelApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("qeltasks"));
    // No application display name: the platform would append it to every window title, and the
    // main window's title is the application title and the open file, exactly. Message boxes name
    // the application themselves.
    setApplicationVersion(QStringLiteral(QEL_VERSION));
    setWindowIcon(ApplicationIcon());
    // The main window ends the program (its closing sequence), not the last window that closes: a
    // dialog closing while the main window sits in the tray must not end it.
    setQuitOnLastWindowClosed(false);
    useIconThemeFallback();
}

bool TQelApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ReportUnexpectedError(std::current_exception());
        return false;
    }
}

TQelProgram::TQelProgram(TAppFolders folders, QString programPath, std::string firstArgument)
    : m_folders(std::move(folders)), m_programPath(std::move(programPath)),
      m_firstArgument(std::move(firstArgument)) {}

TQelProgram::~TQelProgram() {
    m_mainWindow.reset();
    m_dm.reset();
}

bool TQelProgram::RestoreIfRunning() {
    m_singleInstance = CreateSingleInstance(m_programPath);
    if (m_singleInstance->RestoreIfRunning())
        return false;
    // A later copy of this program asks this one to come forward.
    m_singleInstance->SetRestoreHandler([this] {
        if (m_dm)
            if (TTMAction* restore = m_dm->FindAction(QStringLiteral("ActionRestore"))) {
                m_dm->UpdateActions();
                if (!restore->Execute() && m_mainWindow) {
                    m_mainWindow->raise();
                    m_mainWindow->activateWindow();
                }
            }
    });
    return true;
}

void TQelProgram::InitApplication() {}

void TQelProgram::CreateCommandModule() {
    m_dm = std::make_unique<Tdm>(m_folders);
}

void TQelProgram::OpenDatabase() {
    // Dates, times and numbers as the user's locale writes them.
    setFormatSettings(formatSettingsOf(QLocale::system()));
    // The file association comes first; a failure to write it changes nothing else.
    RegisterFileAssociation(m_programPath.toStdString());
    m_dm->OpenDatabaseAtStartup(m_firstArgument);
}

void TQelProgram::CreateMainWindow() {
    m_mainWindow = std::make_unique<TFrmMain>(*m_dm);
    QObject::connect(m_mainWindow.get(), &TFrmMain::closed, qApp, &QCoreApplication::quit,
                     Qt::QueuedConnection);
}

void TQelProgram::RestoreMainWindowPlacement() {
    m_mainWindow->RestorePlacement();
}

bool TQelProgram::MinimizeOnStartUp() const {
    return m_dm->GetSettings().GetMinimizeOnStartUp();
}

void TQelProgram::Minimize() {
    m_mainWindow->MinimizeAtStartUp();
}

void TQelProgram::Restore() {
    m_mainWindow->Restore();
}

namespace {

// Prints the time from the program's start to the first painting of the watched window, once.
class TFirstPaintReport final : public QObject {
public:
    TFirstPaintReport(QElapsedTimer sinceStart, QObject* parent)
        : QObject(parent), m_sinceStart(sinceStart) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_reported) {
            m_reported = true;
            std::fprintf(stderr, "first paint after %lld ms\n",
                         static_cast<long long>(m_sinceStart.elapsed()));
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QElapsedTimer m_sinceStart;
    bool m_reported = false;
};

} // namespace

int TQelProgram::RunMessageLoop() {
    if (m_startWithResources && m_dm->IsDatabaseOpen())
        m_dm->SetActiveView(EMainView::Resources);
    if (m_reportStartup)
        m_mainWindow->installEventFilter(new TFirstPaintReport(*m_reportStartup, m_mainWindow.get()));
    if (!m_screenshotFile.isEmpty()) {
        // Without a window manager nobody sizes a maximized window: it takes the screen itself.
        if (m_mainWindow->isMaximized())
            if (const QScreen* screen = m_mainWindow->screen())
                m_mainWindow->setGeometry(screen->availableGeometry());
        // Give the window time to lay out and paint, then take the picture and close.
        QTimer::singleShot(1500, m_mainWindow.get(), [this] {
            const bool saved = m_mainWindow->grab().save(m_screenshotFile);
            if (!saved)
                std::fprintf(stderr, "Cannot write %s\n", qPrintable(m_screenshotFile));
            m_mainWindow->close();
            if (!saved)
                QCoreApplication::exit(1);
        });
    }
    return QApplication::exec();
}

void TQelProgram::DestroyMainWindow() {
    m_mainWindow.reset();
}

void TQelProgram::DestroyCommandModule() {
    m_dm.reset();
    m_singleInstance.reset();
}

} // namespace qel
