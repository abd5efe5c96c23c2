#pragma once

// The main window: menus, toolbars, the navigation bar, the dock panels, the task and resource
// grid area, the status line and the tray icon. It loads the database opened at start-up into the
// views, keeps its layout in the "Dsk/" files (placement, toolbars, docks, stored properties and
// the layout version) and runs the closing sequence. The views of the grids, the category tree,
// the filter bar, the note, the search result and the resource assignments take the places their
// panels hold for them.

#include "shell/DatabaseDialogs.h"
#include "windows/MainWindowLayout.h"
#include "windows/Tdm.h"

#include <QMainWindow>
#include <QPointer>
#include <map>
#include <memory>
#include <string>

class QCalendarWidget;
class QDockWidget;
class QLabel;
class QMenu;
class QStackedWidget;
class QSystemTrayIcon;
class QToolBar;

namespace qel {

class TCategoryListPanel;
class TCategoryTreeView;
class TNavigationBar;
class TTMTaskGridView;
class TTMResourceGridView;
class TGridStyleSheet;
class TStyleSheetPicker;
class IColumnLayoutGrid;
class TReportPrinter;
class TGlobalHotKeys;
struct TViewTable;

class TFrmMain final : public QMainWindow, public IDatabaseLifecycleHost {
    Q_OBJECT
public:
    // How long the tray balloon stays.
    static constexpr int kTrayHintSeconds = 10;

    // Creation: names the layout files, loads the database opened at start-up into the views and
    // runs the opening steps.
    explicit TFrmMain(Tdm& dm, QWidget* parent = nullptr);
    ~TFrmMain() override;

    Tdm& GetDm() { return m_dm; }

    // Start-up: the stored placement (position, size, maximized).
    void RestorePlacement();
    // Minimize: to the tray when "MinimizeToTray" is on and a tray exists, else iconic.
    void Minimize();
    // Restore from the tray or from iconic, then raise and activate.
    void Restore();
    // Hidden to the tray (with "MinimizeToTray") or iconic.
    // The start-up's minimize ("MinimizeOnStartUp"): to the tray or the task bar, with the tray hint.
    void MinimizeAtStartUp();
    bool IsMinimized() const;
    // Whether minimizing hides the window to the tray.
    bool MinimizesToTray() const;

    // The closing steps (column layout, reminder timer, database, settings, layout files); runs
    // once. Closing is never refused: a database that cannot be saved leaves its changes in a copy.
    void RunClosingSequence();
    // Writes the layout files: placement, toolbars, docks and stored properties.
    void StoreLayout();

    // The tray hint routine: counts "HintCount" down and shows the balloon while it stays above 0.
    void RunTrayHint();

    // The parts later views fill.
    QDockWidget* GetPanel(const QString& objectName) const;
    QWidget* GetTaskGridPlace() const { return m_taskPage; }
    TTMTaskGridView* GetTaskGrid() const { return m_taskGrid; }
    QMenu* GetTaskGridMenu() const { return m_taskGridMenu; }
    QMenu* GetDueDateMenu() const { return m_dueDateMenu; }
    // The tray balloon's text when reminders came while the window was in the tray.
    static QString ReminderBalloonText(int count);
    // The rows of the active grid (task or resource list) or of the category tree, every group and
    // node expanded, for exports and printing.
    std::shared_ptr<const TViewTable> CurrentViewTable(bool categoryTree) const;
    TCategoryTreeView* GetCategoryTree() const { return m_categoryTree; }
    TCategoryListPanel* GetCategoryList() const { return m_categoryList; }
    QMenu* GetCategoryMenu() const { return m_categoryMenu; }
    QAction* GetShowNotesAction() const { return m_showNotes; }
    QWidget* GetResourceGridPlace() const { return m_resourcePage; }
    QStackedWidget* GetGridLevels() const { return m_levels; }
    TNavigationBar* GetNavigationBar() const { return m_navigation; }
    QLabel* GetProgressPanel() const { return m_progress; }
    QSystemTrayIcon* GetTrayIcon() const { return m_tray; }
    QMenu* GetFileHistoryMenu() const { return m_fileHistoryMenu; }
    QMenu* GetChangeStatusMenu() const { return m_changeStatusMenu; }
    QMenu* GetChangeCategoryMenu() const { return m_changeCategoryMenu; }
    QMenu* GetPanelsMenu() const { return m_panelsMenu; }
    QMenu* GetTrayMenu() const { return m_trayMenu; }
    QToolBar* GetToolBar(const QString& objectName) const;

    // IDatabaseLifecycleHost
    void BeforeCloseDatabase() override;
    void ApplyPendingEdits() override;
    void DatabaseChanged() override;
    bool IsMainWindowActive() const override;

    // The layout file names.
    std::string PlacementFile() const;

signals:
    // The window closed (after its closing sequence): the program ends.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createCentralArea();
    QWidget* createNoDatabasePage();
    // The task or resource grid, or the page that says how to open a database when none is open.
    void showActiveLevel();
    void createMenus();
    void createToolBars();
    void createPanels();
    void createNavigationBar();
    void createStatusBar();
    // The task grid: its controller, context menu, keys and the commands that act on the grid.
    void bindTaskGrid();
    void createTaskGridMenu();
    void createDueDateMenu();
    void applyGridSettings();
    void focusFirstTask();
    // The category tree and the flat category list: controller, context menu, stored widths.
    void bindCategoryViews();
    void createTray();
    // The layout files, made when first needed (the views are bound by then).
    TMainWindowLayout& layout();
    void openWindow();
    void rebuildPanelsMenu();
    void rebuildFileHistoryMenu();
    void rebuildChangeStatusMenu();
    void rebuildChangeCategoryMenu();
    void refreshTitle();
    void refreshPlaceholders();
    void onViewChanged(EMainView view);
    // Whether the keyboard focus is in a panel whose editors take Del themselves (the note, the
    // filter pane) or in any text editor.
    bool focusInEditingPanel() const;
    QAction* action(const char* name) const;
    // Both grids take the style sheet (nullptr: the desktop's own look).
    void applyStyleSheet(const TGridStyleSheet* sheet);
    // The column layouts: both grids' adapters, their column menus, "Columns..." and the layouts
    // menu; the controller is bound to the active grid after each load and view change.
    void bindColumnLayouts();
    // The grid, category and note reports and their commands.
    void bindPrinting();
    void tellRemindersWaiting(int count);
    void bindActiveLayout();
    IColumnLayoutGrid* activeLayoutGrid() const;
    QDockWidget* addPanel(const char* objectName, const QString& caption, Qt::DockWidgetArea area,
                          QWidget* content);

    Tdm& m_dm;
    QStackedWidget* m_levels = nullptr;
    QWidget* m_taskPage = nullptr;
    TTMTaskGridView* m_taskGrid = nullptr;
    TTMResourceGridView* m_resourceGrid = nullptr;
    TStyleSheetPicker* m_styleSheetPicker = nullptr;
    std::unique_ptr<IColumnLayoutGrid> m_taskLayoutGrid;
    std::unique_ptr<IColumnLayoutGrid> m_resourceLayoutGrid;
    std::unique_ptr<TReportPrinter> m_printer;
    TGlobalHotKeys* m_hotKeys = nullptr; // a child of the window
    QMenu* m_taskGridMenu = nullptr;
    QMenu* m_dueDateMenu = nullptr;
    QCalendarWidget* m_dueDateCalendar = nullptr;
    TCategoryTreeView* m_categoryTree = nullptr;
    TCategoryListPanel* m_categoryList = nullptr;
    QMenu* m_categoryMenu = nullptr;
    QWidget* m_resourcePage = nullptr;
    QWidget* m_noDatabasePage = nullptr;
    QLabel* m_readOnly = nullptr;
    QLabel* m_resourceSummary = nullptr;
    TNavigationBar* m_navigation = nullptr;
    QLabel* m_progress = nullptr;
    QSystemTrayIcon* m_tray = nullptr;
    QMenu* m_trayMenu = nullptr;
    QAction* m_trayNewTask = nullptr;
    QAction* m_trayHomePage = nullptr;
    QAction* m_showNotes = nullptr;
    QMenu* m_fileHistoryMenu = nullptr;
    QMenu* m_changeStatusMenu = nullptr;
    QMenu* m_changeCategoryMenu = nullptr;
    QMenu* m_panelsMenu = nullptr;
    QMenu* m_toolbarsMenu = nullptr;
    std::map<QString, QDockWidget*> m_panels;
    std::vector<QToolBar*> m_windowBars; // the toolbars of the window itself, in default order
    std::vector<QToolBar*> m_panelBars;  // the toolbars docked in panels
    std::unique_ptr<TMainWindowLayout> m_layout;
    bool m_closed = false;
    bool m_shownOnce = false;
    bool m_activatedOnce = false;
};

// The application's icon (window, tray).
QIcon ApplicationIcon();

} // namespace qel
