/*
 * Builds the program's main window and ties it to the command module Tdm. The window has a stacked
 * central area holding the task grid, the resource grid and a no-database page, plus menus and
 * toolbars filled with Tdm's actions looked up by object name, dock panels, a navigation bar, a
 * status bar and a tray icon. The constructor builds these in a fixed order; openWindow then binds
 * Tdm's controllers to the widgets, loads the opened database and applies the stored layout.
 * Afterwards the window follows Tdm's signals and calls RequestUpdate or UpdateActions, so the
 * commands' states follow focus and selection. RunClosingSequence saves everything once, from
 * closeEvent or from the destructor.
 */
#include "windows/MainWindow.h"

#include "base/DateTime.h"
#include "base/Text.h"
#include "exchange/ViewTables.h"
#include "model/TMCategory.h"
#include "model/Task.h"
#include "platform/GlobalHotKeys.h"
#include "shell/IniFile.h"
#include "views/categorytree/CategoryDialog.h"
#include "views/categorytree/CategoryList.h"
#include "views/categorytree/CategoryTreeView.h"
#include "views/categorytree/TMCategoryTreeController.h"
#include "views/filterbar/FilterBar.h"
#include "views/filterbar/TMFilterCtrl.h"
#include "views/find/TMSearchResultController.h"
#include "views/framework/CategoryImages.h"
#include "views/framework/DialogBase.h"
#include "views/framework/QtText.h"
#include "views/framework/StatusImages.h"
#include "views/layouts/ColumnLayoutGrid.h"
#include "views/layouts/GridColumnMenuCtrl.h"
#include "views/layouts/LayoutDialogs.h"
#include "views/layouts/TMColumnLayoutController.h"
#include "views/notes/TMTaskNoteController.h"
#include "views/printing/ReportPrinter.h"
#include "views/reminder/ReminderWindow.h"
#include "views/resources/AssignmentList.h"
#include "views/resources/ResourceDialog.h"
#include "views/resources/ResourceGrid.h"
#include "views/resources/TMResourceViewController.h"
#include "views/stylesheets/ApplyStyleSheet.h"
#include "views/stylesheets/StyleSheetPicker.h"
#include "views/stylesheets/StyleSheetRepository.h"
#include "views/taskgrid/TMTaskViewController.h"
#include "views/taskgrid/TaskGridModel.h"
#include "views/taskgrid/TaskGridView.h"
#include "windows/NavigationBar.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <algorithm>

namespace qel {

namespace {

// Layout file sections and keys.
constexpr const char* kTraySection = "Tray";
// Key in the layout file's Tray section that counts how many more times the tray hint may show;
// RunTrayHint lowers it each time the window goes to the tray.
constexpr const char* kHintCountKey = "HintCount";
constexpr int kHintCountDefault = 5;

// The balloon text of that hint, shown only while the count is above zero.
constexpr const char* kTrayHintText = "Double Click on this icon to Restore";

// Panels in the order of the "Panels" list.
const char* const kPanelOrder[] = {"NavigationBar", "NotePanel",    "CategoriesBar",
                                   "FiltersBar",    "SearchResult", "ResourceAssignmentBar"};

// A caption shown in a menu: every "&" doubled, so that it is not taken as an accelerator.
QString menuText(const std::string& text) {
    // A category or layout named "R&D" is therefore shown as written, instead of underlining "D"
    // as a shortcut.
    return toQString(escapeAmpersands(text));
}

// Adds the commands to a menu or toolbar in order; nullptr stands for a separator.
template <class TBar>
void addCommands(TBar& bar, const Tdm& dm, std::initializer_list<const char*> names) {
    // Each name is looked up with FindAction when the menu is built, so the actions must already
    // exist in Tdm. The same action may sit in several menus and toolbars at once.
    for (const char* name : names) {
        if (name)
            bar.addAction(dm.FindAction(QLatin1String(name)));
        else
            bar.addSeparator();
    }
}

// A captioned empty place that a later view fills.
QWidget* placeholder(const QString& caption, const QString& detail, QLabel** detailLabel = nullptr) {
    // The page's layout holds, in this order, the upper stretch, the caption, the detail text and
    // a lower stretch twice as large, so the text sits above the middle. createNoDatabasePage
    // inserts its buttons relying on these positions.
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addStretch(1);
    auto* title = new QLabel(caption, page);
    QFont font = title->font();
    font.setPointSizeF(font.pointSizeF() * 1.3);
    font.setBold(true);
    title->setFont(font);
    title->setAlignment(Qt::AlignCenter);
    // Both labels are disabled so that they draw in the style's greyed text colour.
    title->setEnabled(false);
    auto* text = new QLabel(detail, page);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setEnabled(false);
    layout->addWidget(title);
    layout->addWidget(text);
    layout->addStretch(2);
    // The caller may keep the detail label to give it a name or to place widgets after it.
    if (detailLabel)
        *detailLabel = text;
    return page;
}

// The resource grid and the assignment bar: their controllers, context menus and the commands that
// follow their focus and selection.
void bindResourceViews(TFrmMain& window, Tdm& dm) {
    // The views are found by the object names given in createCentralArea and createPanels. When
    // either one is missing, nothing is bound and no menu is made.
    auto* grid =
        window.GetResourceGridPlace()->findChild<TTMResourceGridView*>(QStringLiteral("ResourceGrid"));
    QDockWidget* panel = window.GetPanel(QStringLiteral("ResourceAssignmentBar"));
    auto* bar = panel ? panel->findChild<TTMAssignmentListView*>(QStringLiteral("AssignmentList")) : nullptr;
    if (!grid || !bar)
        return;
    // Resource dialogs open over the main window.
    dm.GetResourceEditController().SetDialogParent(&window);
    TTMResourceViewController& resources = dm.GetResourceViewController();
    resources.SetResourceGridView(grid);
    auto* gridMenu = new QMenu(&window);
    gridMenu->setObjectName(QStringLiteral("MenuResourceGrid"));
    // The grid's menu holds the resource commands, then To-Do list mail and upload, then an Export
    // submenu that shares the view export commands of the File menu.
    addCommands(*gridMenu, dm,
                {"ActionNewResource", "ActionEditResource", "ActionDeleteResource", nullptr,
                 "ActionSendToDoList", "ActionPutToDoListToFTP", nullptr});
    addCommands(*gridMenu->addMenu(QObject::tr("Export")), dm,
                {"ActionExportViewToExcel", "ActionExportViewToHTML", "ActionExportViewToText",
                 "ActionExportViewToXML"});
    TTMAssignmentListController& assignments = dm.GetAssignmentListController();
    assignments.SetAssignmentGridView(bar);
    auto* barMenu = new QMenu(&window);
    barMenu->setObjectName(QStringLiteral("MenuAssignmentBar"));
    // The assignment bar uses its own RA commands, not the grid's resource commands.
    addCommands(*barMenu, dm,
                {"ActionRANewResource", "ActionRAEditResource", "ActionRADeleteResource", nullptr,
                 "ActionRASendToDoListByEMail", "ActionRAPutToDoListToFTP"});
    // Both views get the same wiring. A right click refreshes every command's state before the
    // menu opens, and any change of selection or current row asks Tdm for an update.
    for (auto [view, menu] : {std::pair<QAbstractItemView*, QMenu*>{grid, gridMenu}, {bar, barMenu}}) {
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(view, &QWidget::customContextMenuRequested, &window,
                         [&dm, view, menu](const QPoint& position) {
                             // UpdateActions runs before popup, so the menu opens with states
                             // computed for the current selection.
                             dm.UpdateActions();
                             // The click position is in viewport coordinates and is mapped to the
                             // screen for popup.
                             menu->popup(view->viewport()->mapToGlobal(position));
                         });
        QObject::connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, &dm,
                         &Tdm::RequestUpdate);
        QObject::connect(view->selectionModel(), &QItemSelectionModel::currentChanged, &dm,
                         &Tdm::RequestUpdate);
    }
}

} // namespace

// Builds the window and tray icon from the embedded images, or paints a tick on a rounded square
// when no resource file was found.
QIcon ApplicationIcon() {
    QIcon icon;
    // The program embeds the icon drawn in data/icons (":/icons/qeltasks-<size>.png"); without
    // those resources (test programs) the same picture is painted here.
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString file = QStringLiteral(":/icons/qeltasks-%1.png").arg(size);
        // Only sizes that have a resource file join the icon, so even a partial set counts as
        // found.
        if (QFile::exists(file))
            icon.addFile(file, QSize(size, size));
    }
    if (!icon.isNull())
        return icon;
    // Painted at six sizes; every shape is given in fractions of the size, so one drawing serves
    // them all.
    for (const int size : {16, 24, 32, 48, 64, 128}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal s = size;
        QPainterPath box;
        // The square leaves a margin of 6 percent on each side, is 88 percent wide, and its
        // corners are rounded by 18 percent. At 32 pixels that is a 28.16-pixel square starting at
        // 1.92, with 5.76-pixel corners.
        box.addRoundedRect(QRectF(s * 0.06, s * 0.06, s * 0.88, s * 0.88), s * 0.18, s * 0.18);
        painter.fillPath(box, QColor(0x2f, 0x6f, 0xb5));
        // The pen is 11 percent of the size but never thinner than 1.5 pixels; at 16 pixels it is
        // 1.76.
        QPen pen(Qt::white, std::max(1.5, s * 0.11), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        // The three points of the tick, again as fractions of the size.
        const QPointF check[] = {{s * 0.27, s * 0.52}, {s * 0.44, s * 0.69}, {s * 0.74, s * 0.32}};
        painter.drawPolyline(check, 3);
        // The painter must end before the pixmap is handed to the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// The build steps depend on their order. createMenus makes m_showNotes, m_fileHistoryMenu and the
// Toolbars menu, which createToolBars and createPanels use, and createNavigationBar sizes docks
// that createPanels made. openWindow comes last because it binds all of them.
TFrmMain::TFrmMain(Tdm& dm, QWidget* parent) : QMainWindow(parent), m_dm(dm) {
    setObjectName(QStringLiteral("TFrmMain"));
    setWindowIcon(ApplicationIcon());
    setDockOptions(QMainWindow::AllowTabbedDocks | QMainWindow::AnimatedDocks |
                   QMainWindow::AllowNestedDocks);
    // The size used until a stored placement is restored.
    resize(1100, 720);
    // The reports keep their settings in "Print.dsk"; the preview's size goes with the stored
    // properties.
    m_printer = std::make_unique<TReportPrinter>(this);
    // The file name is joined directly to DskFolder, which therefore has to end with a path
    // separator.
    m_printer->SetSettingsFile(m_dm.GetFolders().DskFolder + "Print.dsk");
    createCentralArea();
    createMenus();
    createToolBars();
    createPanels();
    createNavigationBar();
    createStatusBar();
    createTray();
    // Every command's shortcut works anywhere in the window, also for commands in no menu.
    for (TTMAction* command : m_dm.GetActions())
        addAction(command);
    // Installed on the application, so the filter sees key presses for every widget before the
    // widget does; the destructor removes it.
    qApp->installEventFilter(this);
    // Registered with Tdm before any signal is connected; the destructor unregisters only if the
    // registration still points here.
    m_dm.SetMainWindow(this);
    // The text of a progress signal goes straight into the status bar label.
    connect(&m_dm, &Tdm::progressChanged, this, [this](const QString& text) {
        m_progress->setText(text);
        // The mail and FTP clients block the loop: the line is painted at once.
        m_progress->repaint();
    });
    // A changed database refreshes the levels, the title and the focus through DatabaseChanged.
    connect(&m_dm, &Tdm::databaseChanged, this, [this] { DatabaseChanged(); });
    connect(&m_dm, &Tdm::activeViewChanged, this, &TFrmMain::onViewChanged);
    // Applied general settings only ask for a command update.
    connect(&m_dm, &Tdm::generalSettingsApplied, this, [this] { m_dm.RequestUpdate(); });
    openWindow();
}

// The filter is removed first so that no key reaches a window being destroyed; RunClosingSequence
// does nothing if closeEvent already ran it.
TFrmMain::~TFrmMain() {
    qApp->removeEventFilter(this);
    RunClosingSequence();
    // The layout controller outlives the grids it arranged.
    m_dm.GetColumnLayoutController().Bind(lvkTaskView, nullptr);
    // Another window may have been registered in the meantime; only this window's registration is
    // cleared.
    if (m_dm.GetMainWindow() == this)
        m_dm.SetMainWindow(nullptr);
}

// Looks up a Tdm action by its object name. Callers use the result at once, so every name passed
// here must exist.
QAction* TFrmMain::action(const char* name) const {
    return m_dm.FindAction(QLatin1String(name));
}

std::string TFrmMain::PlacementFile() const {
    return TMainWindowLayout::PlacementFile(m_dm.GetFolders());
}

// The task grid always gets the sheet; the resource grid gets it only when it exists.
void TFrmMain::applyStyleSheet(const TGridStyleSheet* sheet) {
    ApplyStyleSheet(*m_taskGrid, sheet);
    if (m_resourceGrid)
        ApplyStyleSheet(*m_resourceGrid, sheet);
}

TMainWindowLayout& TFrmMain::layout() {
    // Created on first use from the parts that exist at that moment. The parts list is taken only
    // once, so the first call must come after the window is fully built.
    if (!m_layout)
        m_layout = std::make_unique<TMainWindowLayout>(
            *this, m_dm.GetFolders(),
            TMainWindowLayout::TParts{m_windowBars, m_panelBars, m_navigation, m_categoryTree, m_taskGrid,
                                      &m_dm.GetTaskViewController().GetTaskGridModel(),
                                      GetPanel(QStringLiteral("NavigationBar")), m_styleSheetPicker,
                                      m_printer.get()});
    return *m_layout;
}

void TFrmMain::RestorePlacement() {
    layout().RestorePlacement();
}

void TFrmMain::StoreLayout() {
    layout().Store();
}

// --- building the window ---

void TFrmMain::createCentralArea() {
    // The stack holds three pages: tasks, resources and the no-database page. showActiveLevel
    // picks them by pointer, so their order does not matter.
    m_levels = new QStackedWidget(this);
    m_levels->setObjectName(QStringLiteral("GridLevels"));
    m_taskPage = new QWidget;
    m_taskPage->setObjectName(QStringLiteral("TasksList"));
    auto* taskLayout = new QVBoxLayout(m_taskPage);
    taskLayout->setContentsMargins(0, 0, 0, 0);
    m_taskGrid = new TTMTaskGridView(m_taskPage);
    // Other code and the stored layout find the widgets by these object names.
    m_taskGrid->setObjectName(QStringLiteral("TaskGrid"));
    m_taskGrid->setAlternatingRowColors(true);
    taskLayout->addWidget(m_taskGrid);
    // The resource grid; its controller lives in the command module and is bound when the window
    // opens.
    m_resourcePage = new QWidget;
    m_resourcePage->setObjectName(QStringLiteral("Resources"));
    auto* resourceLayout = new QVBoxLayout(m_resourcePage);
    resourceLayout->setContentsMargins(0, 0, 0, 0);
    auto* resourceGrid = new TTMResourceGridView(m_resourcePage);
    // Kept as a pointer to the base grid type; applyStyleSheet, the layout grids and printing all
    // use it.
    m_resourceGrid = resourceGrid;
    resourceGrid->setObjectName(QStringLiteral("ResourceGrid"));
    resourceGrid->setAlternatingRowColors(true);
    resourceLayout->addWidget(resourceGrid);
    m_levels->addWidget(m_taskPage);
    m_levels->addWidget(m_resourcePage);
    m_levels->addWidget(createNoDatabasePage());
    setCentralWidget(m_levels);
}

QWidget* TFrmMain::createNoDatabasePage() {
    // Without a database (the first database was not created, or the last one could not be read)
    // the window says how to get one, with the two commands at hand.
    QLabel* text = nullptr;
    // The page comes from placeholder, which hands back its detail label through text.
    m_noDatabasePage = placeholder(tr("No database is open"),
                                   tr("Create a new database with File > New Database ..., or open an "
                                      "existing one with File > Open Database ... (Ctrl+O)."),
                                   &text);
    m_noDatabasePage->setObjectName(QStringLiteral("NoDatabase"));
    text->setObjectName(QStringLiteral("NoDatabaseHint"));
    // This buttons row goes into the page's vertical layout at index 3, between the detail text at
    // index 2 and the lower stretch, which moves to index 4.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (const char* name : {"ActionNewDatabase", "ActionOpenDatabase"}) {
        QAction* command = action(name);
        // Icon and text are copied from the action when the page is built; later changes to the
        // action do not reach the button.
        auto* button = new QPushButton(command->icon(), command->text(), m_noDatabasePage);
        button->setObjectName(QLatin1String(name) + QStringLiteral("Button"));
        // A click triggers the action itself, so the button does exactly what the menu entry does.
        connect(button, &QPushButton::clicked, command, &QAction::trigger);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    // Between the text and the lower stretch.
    static_cast<QVBoxLayout*>(m_noDatabasePage->layout())->insertLayout(3, buttons);
    return m_noDatabasePage;
}

void TFrmMain::showActiveLevel() {
    // Without an open database the no-database page is shown, whatever the active view is.
    if (!m_dm.IsDatabaseOpen())
        m_levels->setCurrentWidget(m_noDatabasePage);
    else
        m_levels->setCurrentWidget(m_dm.GetActiveView() == EMainView::Tasks ? m_taskPage : m_resourcePage);
}

void TFrmMain::createMenus() {
    // Shorthand for filling one menu with Tdm actions by name.
    const auto add = [this](QMenu* menu, std::initializer_list<const char*> names) {
        addCommands(*menu, m_dm, names);
    };
    QMenuBar* bar = menuBar();

    QMenu* file = bar->addMenu(tr("&File"));
    file->setObjectName(QStringLiteral("MenuFile"));
    // The File menu holds the database commands, then the Import and Export submenus, then
    // printing and Exit, with a separator wherever nullptr stands.
    add(file, {"ActionNewDatabase", "ActionOpenDatabase", "ActionSaveDatabase", "ActionSaveAs",
               "ActionDatabaseSaveCopyAs", "ActionRestoreBackup", nullptr});
    add(file->addMenu(tr("&Import")), {"ActionImportCSV"});
    add(file->addMenu(tr("&Export")),
        {"ActionExportData_XML", "ActionExportCSV", nullptr, "ActionExportViewToExcel",
         "ActionExportViewToHTML", "ActionExportViewToText", "ActionExportViewToXML"});
    add(file, {nullptr, "ActionPrintPreview", "ActionPrint", nullptr, "ActionExit"});

    QMenu* view = bar->addMenu(tr("&View"));
    view->setObjectName(QStringLiteral("MenuView"));
    // The style sheets apply to both grids; "System" is the desktop's own look.
    QMenu* styleSheets = view->addMenu(tr("&Style Sheets"));
    styleSheets->setObjectName(QStringLiteral("MenuStyleSheets"));
    // The picker owns the Style Sheets entries; the sheet it emits is applied to both grids at
    // once.
    m_styleSheetPicker = new TStyleSheetPicker(m_dm.GetStyleSheets(), this);
    m_styleSheetPicker->Fill(*styleSheets);
    connect(m_styleSheetPicker, &TStyleSheetPicker::StyleSheetChosen, this,
            [this](const TGridStyleSheet* sheet, const QString&) { applyStyleSheet(sheet); });
    // The task grid's preview row holding the note; the task grid binds it.
    m_showNotes = new QAction(tr("Show &Notes"), this);
    m_showNotes->setObjectName(QStringLiteral("ButtonShowNotes"));
    // Checkable; once bindTaskGrid connects it, its toggled signal drives the task grid's preview
    // row.
    m_showNotes->setCheckable(true);
    m_showNotes->setShortcut(QKeySequence(QStringLiteral("Ctrl+N")));
    m_showNotes->setIcon(QIcon::fromTheme(QStringLiteral("accessories-text-editor")));
    // Stays disabled until a database is open and the task view is active, as set by onViewChanged
    // and DatabaseChanged.
    m_showNotes->setEnabled(false);
    view->addAction(m_showNotes);
    add(view, {"ActionAlwaysExpand", "ActionExpandAll", "ActionCollapseAll", nullptr,
               "ActionActivateTaskView", "ActionActivateResourceView", nullptr, "ActionMinimizeToTray",
               nullptr, "ActionColumns", "ActionTaskListColumns", "ActionResourceColumns"});
    add(view->addMenu(tr("Column La&youts")),
        {"ActionColumnLayouts", "ActionSaveColumnLayoutAs", "ActionDeleteCurrentLayout"});
    // Filled later with each toolbar's toggle action, by createToolBars and createPanels.
    m_toolbarsMenu = view->addMenu(tr("Tool&bars"));
    // Filled by rebuildPanelsMenu once the panels exist.
    m_panelsMenu = view->addMenu(tr("&Panels"));
    m_panelsMenu->setObjectName(QStringLiteral("MenuPanels"));
    view->addSeparator();
    add(view->addMenu(tr("Loo&k And Feel")),
        {"ActionLookAndFeel_Standard", "ActionLookAndFeel_Flat", "ActionLookAndFeel_UltraFlat"});

    QMenu* tasks = bar->addMenu(tr("&Tasks"));
    tasks->setObjectName(QStringLiteral("MenuTasks"));
    add(tasks, {"ActionNewTask", "ActionEditTask", "ActionDeleteTask", "ActionTaskView_DuplicateTask",
                nullptr, "ActionTaskView_CopyTasks", "ActionTaskView_PasteTasks", nullptr, "ActionTaskMoveUp",
                "ActionTaskMoveDown", "ActionPriorityUp", "ActionDecreasePriority", nullptr});
    add(tasks->addMenu(tr("Task &Filter")), {"ActionFilterClear", "ActionFilterCombo"});
    add(tasks, {nullptr, "ActionFindTasks", nullptr, "ActionPasteFromClipboard", nullptr,
                "ActionSetDueDateForTasks"});
    // The category and status submenus start empty and are rebuilt from the current database each
    // time they open.
    m_changeCategoryMenu = tasks->addMenu(tr("Change Cate&gory"));
    m_changeCategoryMenu->setObjectName(QStringLiteral("MenuChangeCategory"));
    m_changeStatusMenu = tasks->addMenu(tr("Change S&tatus"));
    m_changeStatusMenu->setObjectName(QStringLiteral("MenuChangeStatus"));
    add(tasks, {nullptr, "ActionSendTaskToResource"});
    connect(m_changeCategoryMenu, &QMenu::aboutToShow, this, &TFrmMain::rebuildChangeCategoryMenu);
    connect(m_changeStatusMenu, &QMenu::aboutToShow, this, &TFrmMain::rebuildChangeStatusMenu);

    QMenu* categories = bar->addMenu(tr("&Categories"));
    add(categories,
        {"ActionAddCategory", "ActionAddSubCategory", "ActionEditCategory", "ActionDeleteCategory", nullptr,
         "ActionCategoryOutdent", "ActionCategoryIndent", nullptr, "ActionCategoryMoveUp",
         "ActionCategoryMoveDown", "ActionSortCategories", nullptr, "ActionSetFilterByCategory",
         "ActionCategoryTree_SetFilterByParentOnly", "ActionCategoryFilterClear", nullptr});
    add(categories->addMenu(tr("E&xport Category")),
        {"ActionExportCategoryToExcel", "ActionExportCategoryToHTML", "ActionExportCategoryToTxt"});
    add(categories, {"ActionCategoryPreview", "ActionCategoryPrint"});

    QMenu* resources = bar->addMenu(tr("&Resources"));
    add(resources, {"ActionNewResource", "ActionEditResource", "ActionDeleteResource", nullptr,
                    "ActionSendToDoList", "ActionPutToDoListToFTP"});

    add(bar->addMenu(tr("T&ools")), {"ActionOptions"});
    add(bar->addMenu(tr("&Help")), {"ActionHelp", "ActionShowTips", "ActionAbout", nullptr, "ActionWebPage"});

    // Not placed in the menu bar: it becomes the drop-down of the Open button on the main toolbar.
    m_fileHistoryMenu = new QMenu(this);
    m_fileHistoryMenu->setObjectName(QStringLiteral("MenuFileHistory"));
    connect(m_fileHistoryMenu, &QMenu::aboutToShow, this, &TFrmMain::rebuildFileHistoryMenu);
}

void TFrmMain::createToolBars() {
    // Creates a top-level toolbar of Tdm actions; the caller adds it to the window.
    const auto bar = [this](const char* objectName, const QString& caption,
                            std::initializer_list<const char*> names, QWidget* parent) {
        auto* toolbar = new QToolBar(caption, parent);
        toolbar->setObjectName(QLatin1String(objectName));
        addCommands(*toolbar, m_dm, names);
        return toolbar;
    };
    QToolBar* main = bar("BarMain", tr("Main"),
                         {"ActionNewDatabase", "ActionOpenDatabase", "ActionSaveDatabase", nullptr,
                          "ActionPrint", "ActionPrintPreview"},
                         this);
    // The cast checks that the toolbar shows Open as a QToolButton before the history menu is
    // attached to it as a split drop-down.
    if (auto* open = qobject_cast<QToolButton*>(main->widgetForAction(action("ActionOpenDatabase")))) {
        open->setMenu(m_fileHistoryMenu);
        open->setPopupMode(QToolButton::MenuButtonPopup);
    }
    QToolBar* tasks = bar("BarTasks", tr("Tasks"),
                          {"ActionNewTask", "ActionEditTask", "ActionDeleteTask", nullptr, "ActionFindTasks",
                           nullptr, "ActionTaskMoveDown", "ActionTaskMoveUp", nullptr,
                           "ActionDecreasePriority", "ActionPriorityUp", "ActionSendTaskToResource", nullptr},
                          this);
    // Show Notes is a window action, not one of Tdm's, so it is added apart from the names.
    tasks->addAction(m_showNotes);
    QToolBar* resource = bar("BarResource", tr("Resource"),
                             {"ActionNewResource", "ActionEditResource", "ActionDeleteResource",
                              "ActionSendToDoList", "ActionPutToDoListToFTP"},
                             this);
    QToolBar* layouts = bar("BarColumnLayouts", tr("Column Layouts"),
                            {"ActionSaveColumnLayoutAs", "ActionDeleteCurrentLayout"}, this);
    // The layout picker: a combo box of the active grid's layouts; choosing one applies it.
    auto* layoutCombo = new QComboBox(layouts);
    // The combo box borrows the tooltip of the Column Layouts command.
    layoutCombo->setToolTip(action("ActionColumnLayouts")->toolTip());
    layoutCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Wide enough for 16 characters even when its items are shorter.
    layoutCombo->setMinimumContentsLength(16);
    // Inserted before the first action of the bar; for a bar without actions value(0) gives
    // nullptr, and the combo is appended instead.
    layouts->insertWidget(layouts->actions().value(0), layoutCombo);
    // The layout controller fills the combo and acts on the choice; its dialogs open over this
    // window.
    m_dm.GetColumnLayoutController().SetComboBox(layoutCombo);
    m_dm.GetColumnLayoutController().SetDialogParent(this);
    QToolBar* views =
        bar("BarViews", tr("Views"), {"ActionActivateTaskView", "ActionActivateResourceView"}, this);
    for (QToolBar* toolbar : {main, tasks, resource, layouts, views}) {
        // Toolbars dock at the top or the bottom only.
        toolbar->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
        toolbar->setIconSize(QSize(16, 16));
        // Every window toolbar starts docked at the top; m_windowBars lists them for GetToolBar
        // and for the stored layout.
        addToolBar(Qt::TopToolBarArea, toolbar);
        m_windowBars.push_back(toolbar);
        m_toolbarsMenu->addAction(toolbar->toggleViewAction());
    }
    // The Views bar starts hidden; the Toolbars menu can show it.
    views->hide();
}

QDockWidget* TFrmMain::addPanel(const char* objectName, const QString& caption, Qt::DockWidgetArea area,
                                QWidget* content) {
    // Each panel can be closed, moved and floated; its toggle action is the entry the Panels menu
    // shows.
    auto* dock = new QDockWidget(caption, this);
    dock->setObjectName(QLatin1String(objectName));
    dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                      QDockWidget::DockWidgetFloatable);
    dock->setWidget(content);
    addDockWidget(area, dock);
    // Keyed by object name for GetPanel; a second panel with the same name would leave the first
    // one in the map.
    m_panels.emplace(dock->objectName(), dock);
    return dock;
}

void TFrmMain::createPanels() {
    // A panel with its own toolbar above the place of its view.
    const auto withBar = [this](const char* barName, const QString& barCaption,
                                std::initializer_list<const char*> names, QWidget* place) {
        // The content widget stacks the panel's toolbar above its view with no margins or spacing,
        // and the view takes all the remaining height.
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto* toolbar = new QToolBar(barCaption, content);
        toolbar->setObjectName(QLatin1String(barName));
        toolbar->setIconSize(QSize(16, 16));
        addCommands(*toolbar, m_dm, names);
        layout->addWidget(toolbar);
        layout->addWidget(place, 1);
        // Panel toolbars are listed apart from the window toolbars, but they also appear in the
        // Toolbars menu.
        m_panelBars.push_back(toolbar);
        m_toolbarsMenu->addAction(toolbar->toggleViewAction());
        return content;
    };

    m_categoryTree = new TCategoryTreeView;
    m_categoryTree->setObjectName(QStringLiteral("CategoryTree"));
    // Categories, filters and assignments all dock on the right and are then split so that they
    // stand one above the other in that order.
    QDockWidget* categories = addPanel(
        "CategoriesBar", tr("Categories Bar"), Qt::RightDockWidgetArea,
        withBar("BarCategories", tr("Categories"),
                {"ActionAddCategory", "ActionAddSubCategory", "ActionEditCategory", "ActionDeleteCategory"},
                m_categoryTree));
    auto* filterBar = new TFilterBar;
    filterBar->setObjectName(QStringLiteral("FilterBar"));
    QDockWidget* filters = addPanel("FiltersBar", tr("Filters Bar"), Qt::RightDockWidgetArea,
                                    withBar("BarFilter", tr("Filter"),
                                            {"ActionFilterCombo", "ActionFilterPresetSaveAs",
                                             "ActionFilterClear", "ActionFilterPresetDelete"},
                                            filterBar));
    // "Save Filter As": "New..." first, then (filled by the controller as it opens) the presets it
    // can replace; "Filter Presets": the presets, the chosen one applied through the bar's combo.
    auto* saveFilterAs = new QMenu(this);
    saveFilterAs->setObjectName(QStringLiteral("MenuSaveFilterAs"));
    // New... stays the first entry; the filter controller adds the presets when the menu opens.
    saveFilterAs->addAction(action("ActionFilterPresetNew"));
    action("ActionFilterPresetSaveAs")->setMenu(saveFilterAs);
    auto* presets = new QMenu(this);
    presets->setObjectName(QStringLiteral("MenuFilterPresets"));
    // Rebuilt on every opening, with one checkable entry per preset of the open database's filter
    // manager, and none when there is no manager. Choosing an entry sets the preset combo's index,
    // and the bar's combo then applies that preset.
    connect(presets, &QMenu::aboutToShow, this, [this, presets, filterBar] {
        presets->clear();
        const TTMFilterManager* manager = m_dm.GetFacade().GetFilterManager();
        const int selected = m_dm.GetFilterController().GetSelectedPreset();
        for (int i = 0; manager && i < manager->GetPresetCount(); ++i) {
            QAction* entry = presets->addAction(menuText(manager->GetPreset(i)->GetName()));
            entry->setCheckable(true);
            // An entry is checked when its index equals the preset the filter controller reports
            // as selected.
            entry->setChecked(i == selected);
            connect(entry, &QAction::triggered, filterBar,
                    [filterBar, i] { filterBar->GetPresetCombo()->setCurrentIndex(i); });
        }
    });
    action("ActionFilterCombo")->setMenu(presets);
    TTMFilterCtrl& filterCtrl = m_dm.GetFilterController();
    filterCtrl.SetFilterBar(filterBar);
    filterCtrl.SetSaveAsMenu(saveFilterAs);
    // Toolbar buttons of filter commands that carry a menu open that menu on any click instead of
    // running the command.
    for (auto* button : filters->findChildren<QToolButton*>())
        if (button->defaultAction() && button->defaultAction()->menu())
            button->setPopupMode(QToolButton::InstantPopup);
    auto* assignmentList = new TTMAssignmentListView;
    assignmentList->setObjectName(QStringLiteral("AssignmentList"));
    QDockWidget* assignments = addPanel("ResourceAssignmentBar", tr("Resource Assignment Bar"),
                                        Qt::RightDockWidgetArea, assignmentList);
    // Categories, filters and assignments end up stacked vertically in the right dock area.
    splitDockWidget(categories, filters, Qt::Vertical);
    splitDockWidget(filters, assignments, Qt::Vertical);

    // The note of the focused task, edited in place; its controller lives in the command module.
    auto* noteEdit = new QTextEdit;
    noteEdit->setObjectName(QStringLiteral("NoteEdit"));
    noteEdit->setAcceptRichText(true);
    TTMTaskNoteController& notes = m_dm.GetTaskNoteController();
    // The note editor belongs to the note controller; the formatting actions below act on it.
    notes.SetField(noteEdit);
    using ENoteCommand = TRichEditController::ECommand;
    const std::pair<ENoteCommand, const char*> noteCommands[] = {
        {ENoteCommand::Bold, "ActionBold"},
        {ENoteCommand::Italic, "ActionItalic"},
        {ENoteCommand::Underline, "ActionUnderline"},
        {ENoteCommand::AlignLeft, "ActionAlignLeft"},
        {ENoteCommand::AlignCenter, "ActionAlignCenter"},
        {ENoteCommand::AlignRight, "ActionAlignRight"},
        {ENoteCommand::Bullets, "ActionBullets"},
        {ENoteCommand::FontSizeUp, "ActionFontSizeUp"},
        {ENoteCommand::FontSizeDown, "ActionFontSizeDown"},
    };
    // Each formatting command is bound by its action name, and the rich edit controller then
    // drives that action.
    for (const auto& [command, name] : noteCommands)
        notes.GetRichEditController().BindCommand(command, action(name));
    QDockWidget* note =
        addPanel("NotePanel", tr("Note"), Qt::BottomDockWidgetArea,
                 withBar("BarNote", tr("Note"),
                         {"ActionPostDataToTask", nullptr, "ActionPreviewNote", "ActionPrintNote", nullptr,
                          "ActionBold", "ActionItalic", "ActionUnderline", nullptr, "ActionFontSizeUp",
                          "ActionFontSizeDown", nullptr, "ActionAlignLeft", "ActionAlignCenter",
                          "ActionAlignRight", "ActionBullets"},
                         noteEdit));
    // The hits of Find Task(s): Enter or a double click opens one, Esc hides the panel.
    TTMSearchResultController& finder = m_dm.GetSearchResultController();
    // The finder controller makes the result list; the panel is passed back to it so it can show
    // and hide the panel.
    QDockWidget* search = addPanel("SearchResult", tr("Search result"), Qt::BottomDockWidgetArea,
                                   finder.CreateResultList(nullptr));
    finder.SetResultPanel(search);
    finder.SetDialogParent(this);
    // The note and the search results share the bottom dock as tabs, with the note tab brought to
    // the front.
    tabifyDockWidget(note, search);
    note->raise();

    m_categoryList = new TCategoryListPanel;
    m_categoryList->setObjectName(QStringLiteral("CategoryListPanel"));
    QDockWidget* list =
        addPanel("CategoryList", tr("List of Category"), Qt::RightDockWidgetArea, m_categoryList);
    // The category list panel starts floating and hidden, and it is not in the Panels menu's list.
    list->setFloating(true);
    list->hide();
}

void TFrmMain::createNavigationBar() {
    m_navigation = new TNavigationBar;
    m_navigation->setObjectName(QStringLiteral("NavigationBarContent"));
    // Adds a navigation group with one link for each named Tdm action.
    const auto group = [this](const QString& caption, std::initializer_list<const char*> names) {
        TNavigationGroup* g = m_navigation->AddGroup(caption);
        for (const char* name : names)
            g->AddLink(action(name));
        return g;
    };
    group(tr("General"), {"ActionNewDatabase", "ActionOpenDatabase", "ActionSaveDatabase", "ActionPrint",
                          "ActionPrintPreview"});
    group(tr("Task Operations"),
          {"ActionNewTask", "ActionEditTask", "ActionDeleteTask", "ActionTaskMoveUp", "ActionTaskMoveDown",
           "ActionPriorityUp", "ActionDecreasePriority", "ActionSendTaskToResource"});
    group(tr("Category Operations"),
          {"ActionAddCategory", "ActionAddSubCategory", "ActionEditCategory", "ActionDeleteCategory",
           "ActionCategoryMoveUp", "ActionCategoryMoveDown", "ActionSortCategories", "ActionCategoryOutdent",
           "ActionCategoryIndent", "ActionSetFilterByCategory"});
    // Hosts the category list; its "All" link is bound with the category tree.
    TNavigationGroup* byCategory = m_navigation->AddGroup(tr("Filter By Category"));
    auto* all = new QAction(tr("All"), this);
    all->setObjectName(QStringLiteral("NavigationAllCategories"));
    all->setToolTip(tr("Show all categories"));
    // Disabled until bindCategoryViews ties it to the category filter.
    all->setEnabled(false);
    byCategory->AddLink(all);
    // The Filter By Category group stays hidden.
    byCategory->hide();
    TNavigationGroup* resources =
        group(tr("Resource Operations"),
              {"ActionNewResource", "ActionEditResource", "ActionDeleteResource", "ActionSendToDoList"});
    // Hidden here; openWindow shows it again when it binds the views.
    resources->hide();
    QDockWidget* dock = addPanel("NavigationBar", tr("Navigation Bar"), Qt::LeftDockWidgetArea, m_navigation);
    // The navigation panel cannot shrink below 160 pixels.
    dock->setMinimumWidth(160);
    // The default widths and heights, before a stored layout applies.
    resizeDocks({dock, GetPanel(QStringLiteral("CategoriesBar"))}, {245, 300}, Qt::Horizontal);
    // The note panel starts 150 pixels tall; just above, the navigation bar and the categories bar
    // start 245 and 300 pixels wide.
    resizeDocks({GetPanel(QStringLiteral("NotePanel"))}, {150}, Qt::Vertical);
}

void TFrmMain::createStatusBar() {
    m_progress = new QLabel(this);
    m_progress->setObjectName(QStringLiteral("ProgressPanel"));
    m_progress->setAlignment(Qt::AlignCenter);
    m_progress->setMinimumWidth(200);
    // The progress label takes all the spare width of the status bar.
    statusBar()->addWidget(m_progress, 1);
    // Shown while the open database's file may not be written.
    m_readOnly = new QLabel(tr("Read-only"), this);
    m_readOnly->setObjectName(QStringLiteral("ReadOnlyIndicator"));
    m_readOnly->setToolTip(tr("You may not write this database file, so it cannot be changed here. "
                              "Save As... makes a copy that you can change."));
    // refreshTitle shows it only while the open database is read-only.
    m_readOnly->setVisible(false);
    statusBar()->addPermanentWidget(m_readOnly);
}

void TFrmMain::createTray() {
    // Reminder counts come from the reminder controller and reach the tray only while the window
    // is hidden there.
    connect(&m_dm.GetReminderController(), &TTMReminderController::remindersWaiting, this,
            &TFrmMain::tellRemindersWaiting);
    m_trayMenu = new QMenu(this);
    m_trayMenu->setObjectName(QStringLiteral("MenuTray"));
    m_trayMenu->addAction(action("ActionAbout"));
    m_trayMenu->addAction(action("ActionHelp"));
    // The tray's Internet Support entry runs the web page command, and each time the menu opens it
    // copies that command's enabled state.
    m_trayHomePage = m_trayMenu->addAction(tr("&Internet Support"));
    m_trayHomePage->setObjectName(QStringLiteral("TrayInternetSupport"));
    connect(m_trayHomePage, &QAction::triggered, this,
            [this] { m_dm.FindAction("ActionWebPage")->Execute(); });
    m_trayMenu->addSeparator();
    m_trayNewTask = m_trayMenu->addAction(tr("&New Task"));
    m_trayNewTask->setObjectName(QStringLiteral("TrayNewTask"));
    connect(m_trayNewTask, &QAction::triggered, this, [this] {
        // New Task switches to the task view and refreshes the commands first, so the command runs
        // with task-view state even when chosen from the resource view.
        m_dm.SetActiveView(EMainView::Tasks);
        m_dm.UpdateActions();
        m_dm.FindAction(QStringLiteral("ActionNewTask"))->Execute();
    });
    m_trayMenu->addAction(action("ActionMinimize"));
    m_trayMenu->addAction(action("ActionRestore"));
    m_trayMenu->addAction(action("ActionExit"));
    connect(m_trayMenu, &QMenu::aboutToShow, this, [this] {
        m_dm.UpdateActions();
        // New Task switches to the task view first, so only the database and the command count.
        TTMAction* newTask = m_dm.FindAction(QStringLiteral("ActionNewTask"));
        m_trayNewTask->setEnabled(m_dm.IsDatabaseOpen() && newTask->HasExecuteHandler());
        m_trayHomePage->setEnabled(action("ActionWebPage")->isEnabled());
    });
    // Without a notification area the program behaves as with "MinimizeToTray" off.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    // Without a notification area m_tray stays null, which makes MinimizesToTray false and turns
    // off every tray-only path.
    m_tray = new QSystemTrayIcon(ApplicationIcon(), this);
    m_tray->setObjectName(QStringLiteral("TrayIcon"));
    m_tray->setContextMenu(m_trayMenu);
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // A single click hides or shows the window, and a double click always restores it; every
        // activation ends with a command update.
        if (reason == QSystemTrayIcon::Trigger) {
            if (IsMinimized())
                Restore();
            else
                Minimize();
        } else if (reason == QSystemTrayIcon::DoubleClick) {
            Restore();
        }
        m_dm.RequestUpdate();
    });
}

// --- opening ---

void TFrmMain::openWindow() {
    // Print settings and the user-defined style sheets come with printing and the grids.
    if (TNavigationGroup* resources = m_navigation->FindGroup(tr("Resource Operations")))
        resources->show();
    // The views bind their controllers here (task view, resource view, assignment list); then the
    // task list becomes the active level and the loaded database is announced to every view.
    bindTaskGrid();
    // The views bind in this order: the task grid with its due-date and context menus, the
    // category views and the resource views, then the column layouts and printing, which use both
    // grids.
    bindCategoryViews();
    bindResourceViews(*this, m_dm);
    bindColumnLayouts();
    bindPrinting();
    // onViewChanged runs here directly to set the stacked page, the assignment panel, Show Notes
    // and the layout binding for the task view.
    m_dm.SetActiveView(EMainView::Tasks);
    onViewChanged(EMainView::Tasks);
    // The opened database is loaded only after the views are bound, so they all receive it.
    m_dm.GetLifecycle().LoadOpenedDatabase();
    // The search result, note panel and filter bar controllers bind here.
    layout().ApplyVersion();
    m_dm.UpdateActions();
    // Stored properties load after the version step and a command update; the style sheet, the
    // Panels menu and the checks below then read the loaded state.
    layout().LoadStoredProperties();
    applyStyleSheet(m_styleSheetPicker->GetCurrent());
    rebuildPanelsMenu();
    // The two check actions take their state from the grid, not the other way round.
    m_showNotes->setChecked(m_taskGrid->GetShowPreview());
    action("ActionAlwaysExpand")->setChecked(m_taskGrid->GetAlwaysExpand());
    refreshTitle();
    refreshPlaceholders();
    if (m_tray) {
        // The tray icon appears only now, with the program title as its tooltip.
        m_tray->setToolTip(QLatin1String(Tdm::kApplicationTitle));
        m_tray->show();
    }
    // The three global hot keys (restore, minimize, new task) from their file, registered with the
    // window system where the desktop allows it.
    try {
        // If creating or registering the hot keys fails, a warning is told and the window opens
        // without them.
        m_hotKeys = new TGlobalHotKeys(this);
        m_dm.GetSettings().SetHotKeys(m_hotKeys);
    } catch (const std::exception& e) {
        m_dm.GetPrompt().Tell(EMessageKind::Warning, e.what());
    }
    applyGridSettings();
    // Runs last, once the database and the layout are in place.
    focusFirstTask();
}

void TFrmMain::focusFirstTask() {
    // A database opens with its first task focused, so the keyboard works on the list at once.
    TTMTaskViewController& list = m_dm.GetTaskViewController();
    const TTMTaskGridModel& model = list.GetTaskGridModel();
    // Acts only when nothing is focused and at least one task is visible; an empty list leaves the
    // focus empty.
    if (!list.GetFocusedTask() && model.VisibleTaskCount() > 0)
        list.SetFocusedTask(model.VisibleTask(0));
}

void TFrmMain::bindTaskGrid() {
    TTMTaskViewController& controller = m_dm.GetTaskViewController();
    // The grid gets its model from the task view controller; changes of selection or current row
    // ask for a command update.
    m_taskGrid->SetController(&controller);
    connect(m_taskGrid->selectionModel(), &QItemSelectionModel::selectionChanged, &m_dm, &Tdm::RequestUpdate);
    connect(m_taskGrid->selectionModel(), &QItemSelectionModel::currentChanged, &m_dm, &Tdm::RequestUpdate);
    connect(m_taskGrid, &TTMTaskGridView::EditRequested, this, [this](bool onTask) {
        m_dm.UpdateActions();
        TTMAction* edit = m_dm.FindAction(QStringLiteral("ActionEditTask"));
        // A request on a task row runs Edit. A request anywhere else, or an Edit that does not
        // run, creates a new task instead. The commands are refreshed first, so Execute sees the
        // current selection.
        if (!onTask || !edit->Execute())
            m_dm.FindAction(QStringLiteral("ActionNewTask"))->Execute();
    });
    // A resource dropped on a task row is assigned to that task, or to every selected task when the
    // row is one of them.
    connect(m_taskGrid, &TTMTaskGridView::ResourceDropped, this,
            [this](const QModelIndex& index, const QString& id) {
                TTMTaskViewController& list = m_dm.GetTaskViewController();
                ITMTask* task = list.GetTaskGridModel().TaskOf(index);
                ITMResourceManager& resources = *m_dm.GetFacade().GetResourceManager();
                // An unknown resource id gives a negative position. In that case, and likewise
                // with no task, no open database or a read-only database, the drop changes
                // nothing.
                const int position = resources.IndexOfResource(id.toStdString());
                if (!task || position < 0 || !m_dm.IsDatabaseOpen() || m_dm.GetFacade().IsReadOnly())
                    return;
                ITMResource& resource = resources.GetResource(position);
                // A drop on a row outside the selection focuses that row's task, so only that task
                // gets the resource. A drop on a selected row keeps the selection, so every
                // selected task gets it.
                if (!m_taskGrid->selectionModel()->isRowSelected(index.row(), index.parent()))
                    list.SetFocusedTask(task);
                m_dm.GetAssignmentListController().DropTasks(resource);
            });
    connect(m_taskGrid, &TTMTaskGridView::ToggleDoneRequested, this, [this] {
        TTMTaskViewController& list = m_dm.GetTaskViewController();
        // Toggling done acts only on the focused task, and only while a database is open.
        if (ITMTask* task = list.GetFocusedTask(); task && m_dm.IsDatabaseOpen())
            list.ClickDone(*task);
    });
    TTMTaskGridModel& model = controller.GetTaskGridModel();
    // Changing the sorting or grouping asks for a command update.
    connect(&model, &TTMTaskGridModel::SortingChanged, &m_dm, &Tdm::RequestUpdate);
    connect(&model, &TTMTaskGridModel::GroupingChanged, &m_dm, &Tdm::RequestUpdate);
    // The note preview row follows "Show Notes", which belongs to the task view.
    connect(m_showNotes, &QAction::toggled, m_taskGrid, &TTMTaskGridView::SetShowPreview);
    // createTaskGridMenu's handler uses m_dueDateCalendar, which createDueDateMenu makes, so this
    // call must come first.
    createDueDateMenu();
    createTaskGridMenu();
    // Grid settings applied later set the row height and preview lines again.
    connect(&m_dm, &Tdm::gridSettingsApplied, this, &TFrmMain::applyGridSettings);
}

void TFrmMain::bindCategoryViews() {
    TTMCategoryTreeController& tree = m_dm.GetCategoryTreeController();
    // The tree controller drives both the tree and the category list; category and task dialogs
    // open over the main window.
    tree.SetTreeView(m_categoryTree);
    m_dm.GetCategoryEditController().SetDialogParent(this);
    m_dm.GetTaskEditController().SetDialogParent(this);
    m_categoryList->SetLookup(&m_dm.GetCategoryLookup());
    m_categoryList->SetController(&tree);
    // The All link from createNavigationBar clears the list's filter. It is enabled only while a
    // database is open and the tree controller can clear a category filter, and this is checked
    // again on every filter or database change.
    if (QAction* all = findChild<QAction*>(QStringLiteral("NavigationAllCategories"))) {
        connect(all, &QAction::triggered, m_categoryList, &TCategoryListPanel::ShowAll);
        const auto enableAll = [this, all] {
            TTMCategoryTreeController& controller = m_dm.GetCategoryTreeController();
            all->setEnabled(m_dm.IsDatabaseOpen() && controller.CanClearCategoryFilter());
        };
        connect(&tree, &TTMCategoryTreeController::filterChanged, this, enableAll);
        connect(&m_dm, &Tdm::databaseChanged, this, enableAll);
    }
    // The tree's and the list's menu: the category commands in the menu's order, then Paste Tasks
    // and the tree's Expand All and Collapse All.
    m_categoryMenu = new QMenu(this);
    // One menu serves both the tree and the list.
    m_categoryMenu->setObjectName(QStringLiteral("MenuCategoryTree"));
    addCommands(*m_categoryMenu, m_dm,
                {"ActionAddCategory",
                 "ActionAddSubCategory",
                 "ActionEditCategory",
                 "ActionDeleteCategory",
                 nullptr,
                 "ActionCategoryOutdent",
                 "ActionCategoryIndent",
                 nullptr,
                 "ActionCategoryMoveUp",
                 "ActionCategoryMoveDown",
                 "ActionSortCategories",
                 nullptr,
                 "ActionSetFilterByCategory",
                 "ActionCategoryTree_SetFilterByParentOnly",
                 "ActionCategoryFilterClear",
                 nullptr,
                 "ActionTaskView_PasteTasks",
                 nullptr,
                 "ActionCategoryExpandAll",
                 "ActionCategoryCollapseAll"});
    // Both views open the same menu after a command update. A right click in the list first makes
    // its current category the tree's current one, so the commands act on that category.
    for (QAbstractItemView* view :
         std::initializer_list<QAbstractItemView*>{m_categoryTree, m_categoryList}) {
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& position) {
            // A right click on a list row makes its category the current one of the tree.
            if (view == m_categoryList)
                if (ITMCategory* category = m_categoryList->GetCurrentCategory())
                    m_dm.GetCategoryTreeController().SetCurrentCategory(category);
            m_dm.UpdateActions();
            m_categoryMenu->popup(view->viewport()->mapToGlobal(position));
        });
    }
    // The tree's current category decides the state of the category commands.
    connect(m_categoryTree->selectionModel(), &QItemSelectionModel::currentChanged, &m_dm,
            &Tdm::RequestUpdate);
}

void TFrmMain::createDueDateMenu() {
    // The picker: a calendar in the command's submenu; picking a day sets it on the selected tasks.
    m_dueDateMenu = new QMenu(this);
    m_dueDateMenu->setObjectName(QStringLiteral("MenuDueDate"));
    // The calendar sits in a widget action of the submenu, so it shows inside the menu itself.
    m_dueDateCalendar = new QCalendarWidget(m_dueDateMenu);
    m_dueDateCalendar->setObjectName(QStringLiteral("DueDateCalendar"));
    m_dueDateCalendar->setGridVisible(true);
    auto* holder = new QWidgetAction(m_dueDateMenu);
    holder->setDefaultWidget(m_dueDateCalendar);
    m_dueDateMenu->addAction(holder);
    // A click on a day, or Enter on the day the arrow keys moved to, picks it and closes every open
    // menu (the picker sits in a submenu of the Tasks menu or of the grid's context menu).
    const auto pick = [this](QDate date) {
        // Closes the active popup, then the next one, until none is left: the calendar's submenu
        // and every menu it was opened from.
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        TTMTaskViewController& list = m_dm.GetTaskViewController();
        // The date goes to the controller in its encoded form; an invalid date gives 0.
        list.SetPickedDueDate(date.isValid() ? encodeDate(date.year(), date.month(), date.day()) : 0);
        // The due-date command reads the picked date. Setting it back to 0 afterwards means a
        // later run without a pick sees no date.
        m_dm.FindAction(QStringLiteral("ActionSetDueDateForTasks"))->Execute();
        list.SetPickedDueDate(0);
    };
    // clicked covers the mouse and activated covers Enter; both go through the same pick.
    connect(m_dueDateCalendar, &QCalendarWidget::clicked, this, pick);
    connect(m_dueDateCalendar, &QCalendarWidget::activated, this, pick);
    // The arrow keys belong to the calendar while the picker is open, not to the menu.
    connect(m_dueDateMenu, &QMenu::aboutToShow, this, [this] {
        // Deferred by one turn of the event loop, so the calendar's day view takes the focus after
        // the menu has been shown and taken the focus itself.
        QTimer::singleShot(0, m_dueDateCalendar, [calendar = m_dueDateCalendar] {
            if (QWidget* days = calendar->findChild<QAbstractItemView*>())
                days->setFocus(Qt::PopupFocusReason);
        });
    });
    // The command's submenu is the calendar menu, both in the Tasks menu and in the grid's context
    // menu.
    action("ActionSetDueDateForTasks")->setMenu(m_dueDateMenu);
}

void TFrmMain::createTaskGridMenu() {
    m_taskGridMenu = new QMenu(this);
    m_taskGridMenu->setObjectName(QStringLiteral("MenuTaskGrid"));
    const auto add = [this](std::initializer_list<const char*> names) {
        addCommands(*m_taskGridMenu, m_dm, names);
    };
    add({"ActionNewTask",
         "ActionEditTask",
         "ActionDeleteTask",
         "ActionTaskView_DuplicateTask",
         nullptr,
         "ActionTaskView_CopyTasks",
         "ActionTaskView_PasteTasks",
         nullptr,
         "ActionTaskMoveUp",
         "ActionTaskMoveDown",
         nullptr,
         "ActionPriorityUp",
         "ActionDecreasePriority",
         nullptr,
         "ActionFilterCombo",
         nullptr,
         "ActionSendTaskToResource",
         nullptr,
         "ActionPasteFromClipboard",
         nullptr});
    // The same status and category submenus as in the Tasks menu; they rebuild themselves
    // whichever place opens them.
    m_taskGridMenu->addMenu(m_changeStatusMenu);
    m_taskGridMenu->addMenu(m_changeCategoryMenu);
    m_taskGridMenu->addAction(action("ActionSetDueDateForTasks"));
    m_taskGridMenu->addSeparator();
    // The Export submenu lists the view export commands.
    QMenu* exportMenu = m_taskGridMenu->addMenu(tr("&Export"));
    for (const char* name : {"ActionExportViewToExcel", "ActionExportViewToHTML", "ActionExportViewToText",
                             "ActionExportViewToXML"})
        exportMenu->addAction(action(name));
    add({nullptr, "ActionAlwaysExpand", "ActionExpandAll", "ActionCollapseAll"});
    m_taskGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_taskGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        m_dm.UpdateActions();
        // The picker opens on yesterday, without picking it.
        {
            // The blocker keeps the date change from emitting the calendar's signals; it goes out
            // of scope before the menu pops up.
            const QSignalBlocker blocker(m_dueDateCalendar);
            // Only the selection moves to the day before; clicked and activated, the two signals
            // that pick a date, come from the user alone.
            m_dueDateCalendar->setSelectedDate(QDate::currentDate().addDays(-1));
        }
        // UpdateActions ran first, so the menu shows the states for the row just clicked.
        m_taskGridMenu->popup(m_taskGrid->viewport()->mapToGlobal(position));
    });
}

void TFrmMain::applyGridSettings() {
    if (!m_taskGrid)
        return;
    const TTMApplicationPropManager& settings = m_dm.GetSettings();
    // The row height comes from the application settings. Plain-text notes give the preview a line
    // limit of 0, formatted notes a limit of 3.
    m_taskGrid->SetDataRowHeight(settings.GetGridRowHeight());
    // A plain-text note grows the preview to fit it; a formatted one shows its first lines.
    m_taskGrid->SetPreviewMaxLines(settings.GetNoteAsPlainText() ? 0 : 3);
}

// --- menus rebuilt when they open ---

void TFrmMain::rebuildPanelsMenu() {
    // Rebuilt in the order of kPanelOrder. A name with no panel is skipped, and panels outside the
    // list, such as the category list, get no entry.
    m_panelsMenu->clear();
    for (const char* name : kPanelOrder)
        if (QDockWidget* dock = GetPanel(QLatin1String(name)))
            m_panelsMenu->addAction(dock->toggleViewAction());
}

void TFrmMain::rebuildFileHistoryMenu() {
    m_fileHistoryMenu->clear();
    // One entry per history path, captioned by fileHistoryCaption with each "&" doubled and the
    // full path as tooltip. The path is captured by value, so the entry still opens it after the
    // history changes.
    for (const std::string& path : m_dm.GetSettings().GetFileHistory()) {
        QAction* entry = m_fileHistoryMenu->addAction(menuText(fileHistoryCaption(path)));
        entry->setToolTip(toQString(path));
        connect(entry, &QAction::triggered, this, [this, path] { m_dm.OpenDatabaseFile(path); });
    }
}

void TFrmMain::rebuildChangeStatusMenu() {
    m_changeStatusMenu->clear();
    const bool usable = m_dm.IsDatabaseOpen() && m_dm.GetTaskViewController().CanChangeStatus();
    // One entry per status from tsCreated to tsOk inclusive, each with its image; they are all
    // enabled or disabled together.
    for (std::uint8_t status = tsCreated; status <= tsOk; ++status) {
        QAction* entry = m_changeStatusMenu->addAction(StatusImage(status), toQString(statusName(status)));
        entry->setEnabled(usable);
        connect(entry, &QAction::triggered, this, [this, status] {
            // The database is checked again when an entry runs, because the menu outlives the
            // state it was built for.
            if (m_dm.IsDatabaseOpen())
                m_dm.GetTaskViewController().ChangeStatus(status);
        });
    }
}

void TFrmMain::rebuildChangeCategoryMenu() {
    m_changeCategoryMenu->clear();
    // Without a database the menu stays empty.
    if (!m_dm.IsDatabaseOpen())
        return;
    const bool usable = m_dm.GetTaskViewController().CanChangeCategory();
    const ITMCategoryManager& categories = *m_dm.GetFacade().GetCategoryManager();
    for (int i = 0; i < categories.GetCount(); ++i) {
        const ITMCategory& category = categories.GetByIndex(i);
        QAction* entry = m_changeCategoryMenu->addAction(CategoryImage(category.GetImageIndex()),
                                                         menuText(category.GetName()));
        // The root category is added but hidden, so it can never be chosen.
        entry->setVisible(!category.IsRoot());
        entry->setEnabled(usable);
        // The id is copied, so the entry does not depend on the category object staying alive.
        const std::string id = category.GetId();
        connect(entry, &QAction::triggered, this, [this, id] {
            if (m_dm.IsDatabaseOpen())
                m_dm.GetTaskViewController().ChangeCategory(id);
        });
    }
}

// --- state ---

void TFrmMain::refreshTitle() {
    setWindowTitle(m_dm.WindowTitle());
    // The Read-only label shows only for an open database that is read-only.
    m_readOnly->setVisible(m_dm.IsDatabaseOpen() && m_dm.GetFacade().IsReadOnly());
}

void TFrmMain::refreshPlaceholders() {
    // The resource grid and the assignment bar show the resources themselves.
}

void TFrmMain::onViewChanged(EMainView view) {
    // The assignment panel is usable only in the task view; Show Notes needs the task view and an
    // open database.
    const bool tasks = view == EMainView::Tasks;
    showActiveLevel();
    if (QDockWidget* assignments = GetPanel(QStringLiteral("ResourceAssignmentBar")))
        assignments->setEnabled(tasks);
    m_showNotes->setEnabled(tasks && m_dm.IsDatabaseOpen());
    // The column layout controller follows the active grid (asking first when the layout of the
    // grid left behind was changed).
    bindActiveLayout();
}

void TFrmMain::bindColumnLayouts() {
    // These wrappers let the column layout code read and change each grid's columns. They are made
    // once, and bindActiveLayout returns early until they exist.
    m_taskLayoutGrid =
        std::make_unique<TTaskGridColumnLayout>(*m_taskGrid, m_dm.GetTaskViewController().GetTaskGridModel());
    m_resourceLayoutGrid = std::make_unique<TResourceGridColumnLayout>(*m_resourceGrid);
    // "Tasks List Columns" and "Resource Columns": one check entry per column of that grid.
    const auto columnMenu = [this](const char* name, IColumnLayoutGrid& grid) {
        auto* menu = new QMenu(this);
        // The menu's name is the command name plus "Menu", so "ActionTaskListColumns" gives
        // "ActionTaskListColumnsMenu".
        menu->setObjectName(QLatin1String(name) + QLatin1String("Menu"));
        // The column menu control keeps the menu's check entries in step with the grid's columns.
        auto* control = new TGridColumnMenuCtrl(this);
        control->SetGridView(&grid);
        control->SetMenu(menu);
        action(name)->setMenu(menu);
        // The command gets an execute handler that does nothing, because its submenu does the
        // work.
        m_dm.SetCommandHandlers(QLatin1String(name), [](TTMAction&) {});
    };
    columnMenu("ActionTaskListColumns", *m_taskLayoutGrid);
    columnMenu("ActionResourceColumns", *m_resourceLayoutGrid);
    // "Columns...": the active grid's columns to show or hide.
    m_dm.SetCommandHandlers(QStringLiteral("ActionColumns"), [this](TTMAction&) {
        // Columns... opens the chooser for whichever grid is active.
        if (IColumnLayoutGrid* grid = activeLayoutGrid())
            TFrmColumnChooser::Execute(*grid, this);
    });
    // "Layouts" in the View menu: the layouts of the combo box, the current one checked.
    auto* layouts = new QMenu(this);
    layouts->setObjectName(QStringLiteral("MenuColumnLayouts"));
    // Rebuilt on each opening from the combo box, with one checkable entry per layout and the
    // combo's current one checked; choosing an entry sets the combo's index.
    connect(layouts, &QMenu::aboutToShow, this, [this, layouts] {
        layouts->clear();
        QComboBox* combo = m_dm.GetColumnLayoutController().GetComboBox();
        for (int i = 0; combo && i < combo->count(); ++i) {
            QAction* entry = layouts->addAction(menuText(combo->itemText(i).toStdString()));
            entry->setCheckable(true);
            entry->setChecked(i == combo->currentIndex());
            connect(entry, &QAction::triggered, combo, [combo, i] { combo->setCurrentIndex(i); });
        }
    });
    action("ActionColumnLayouts")->setMenu(layouts);
}

namespace {

// A view's rows kept together with what produces them, for as long as a writer or a report needs
// them.
template <class TView>
struct THeldView {
    template <class... TArgs>
    explicit THeldView(TArgs&&... args) : View(std::forward<TArgs>(args)...) {}
    // The view object; what its Table returns stays usable for as long as this object lives.
    TView View;
};

template <class TView, class... TArgs>
std::shared_ptr<const TViewTable> holdView(TArgs&&... args) {
    auto held = std::make_shared<THeldView<TView>>(std::forward<TArgs>(args)...);
    // An aliasing shared_ptr: it points at the table but owns the whole THeldView, so the view
    // that produced the rows lives exactly as long as the last holder of the table.
    return std::shared_ptr<const TViewTable>(held, &held->View.Table());
}

// The visible columns of a grid in the order shown, with their widths.
std::vector<TGridColumnWidth> visibleColumns(const QHeaderView& header) {
    // Walks the header in visual order and records the logical index and width of each shown
    // column. For example, logical columns 0, 1 and 2 dragged into the visual order 2, 0, 1, with
    // column 0 hidden, give {2, width of 2} and {1, width of 1}.
    std::vector<TGridColumnWidth> columns;
    for (int visual = 0; visual < header.count(); ++visual) {
        const int logical = header.logicalIndex(visual);
        if (!header.isSectionHidden(logical))
            columns.push_back({logical, header.sectionSize(logical)});
    }
    return columns;
}

} // namespace

// Builds the rows for printing or exporting: the category tree when asked for, otherwise the
// active grid as it is shown.
std::shared_ptr<const TViewTable> TFrmMain::CurrentViewTable(bool categoryTree) const {
    if (categoryTree) {
        // For the category tree, three widths come from the tree header, with 60 for each column
        // the header lacks; a header with two sections gives {w0, w1, 60}.
        const QHeaderView& header = *m_categoryTree->header();
        std::vector<int> widths;
        for (int column = 0; column < 3; ++column)
            widths.push_back(column < header.count() ? header.sectionSize(column) : 60);
        return holdView<TCategoryViewTable>(*m_dm.GetFacade().GetCategoryManager(), widths);
    }
    if (m_dm.GetActiveView() == EMainView::Resources) {
        const QAbstractItemModel& model = *m_resourceGrid->model();
        std::vector<const ITMResource*> resources;
        // The resource rows are collected in the grid's row order; if the model is not a resource
        // grid model, the list stays empty.
        const auto* grid = qobject_cast<const TTMResourceGridModel*>(&model);
        for (int row = 0; grid && row < model.rowCount(); ++row)
            if (const ITMResource* resource = grid->ResourceOf(model.index(row, 0)))
                resources.push_back(resource);
        return holdView<TResourceViewTable>(resources, visibleColumns(*m_resourceGrid->header()));
    }
    // Otherwise the task view: the task model's arrangement together with the task grid's shown
    // columns.
    return holdView<TTaskViewTable>(m_dm.GetTaskViewController().GetTaskGridModel().GetArrangement(),
                                    visibleColumns(*m_taskGrid->header()));
}

void TFrmMain::bindPrinting() {
    // The grid report prints the active grid as it looks on screen (unless its settings say not to).
    const auto gridTable = [this] {
        // The active grid decides what is printed. Its palette, its alternating rows setting and
        // the current style sheet go to the printer before the table is built.
        QTreeView* grid = m_dm.GetActiveView() == EMainView::Resources
                              ? static_cast<QTreeView*>(m_resourceGrid)
                              : static_cast<QTreeView*>(m_taskGrid);
        m_printer->SetGridLook(m_styleSheetPicker->GetCurrent(), grid->palette(),
                               grid->alternatingRowColors());
        return CurrentViewTable(false);
    };
    // Print and Print Preview for the grid and for the category tree are handled here, and each
    // run builds a fresh table.
    m_dm.SetCommandHandlers(QStringLiteral("ActionPrint"),
                            [this, gridTable](TTMAction&) { m_printer->PrintGrid(*gridTable()); });
    m_dm.SetCommandHandlers(QStringLiteral("ActionPrintPreview"),
                            [this, gridTable](TTMAction&) { m_printer->PreviewGrid(*gridTable()); });
    m_dm.SetCommandHandlers(QStringLiteral("ActionCategoryPrint"),
                            [this](TTMAction&) { m_printer->PrintCategories(*CurrentViewTable(true)); });
    m_dm.SetCommandHandlers(QStringLiteral("ActionCategoryPreview"),
                            [this](TTMAction&) { m_printer->PreviewCategories(*CurrentViewTable(true)); });
    // The note report prints what the note panel shows, once more checking that it shows a task.
    TTMTaskNoteController& notes = m_dm.GetTaskNoteController();
    notes.SetPrintHandler([this, &notes](bool preview) {
        QTextEdit* field = notes.GetField();
        // Nothing is printed without a note field, or without a task shown in it.
        if (!field || !notes.GetTask())
            return;
        if (preview)
            m_printer->PreviewNote(*field->document());
        else
            m_printer->PrintNote(*field->document());
    });
}

IColumnLayoutGrid* TFrmMain::activeLayoutGrid() const {
    // Any view other than Tasks counts as the resource grid.
    if (m_dm.GetActiveView() == EMainView::Tasks)
        return m_taskLayoutGrid.get();
    return m_resourceLayoutGrid.get();
}

void TFrmMain::bindActiveLayout() {
    // Returns before bindColumnLayouts has made the layout grids, and once the closing sequence
    // has started.
    if (!m_taskLayoutGrid || m_closed)
        return;
    TTMColumnLayoutController& layouts = m_dm.GetColumnLayoutController();
    // Without a database the controller is unbound from every grid.
    if (!m_dm.IsDatabaseOpen()) {
        layouts.Bind(lvkTaskView, nullptr);
        return;
    }
    const bool tasks = m_dm.GetActiveView() == EMainView::Tasks;
    // Otherwise it is bound to the active grid under the matching layout kind.
    layouts.Bind(tasks ? lvkTaskView : lvkResourceView, activeLayoutGrid());
}

QDockWidget* TFrmMain::GetPanel(const QString& objectName) const {
    const auto it = m_panels.find(objectName);
    return it == m_panels.end() ? nullptr : it->second;
}

QToolBar* TFrmMain::GetToolBar(const QString& objectName) const {
    // Window toolbars are searched before panel toolbars; the first match by object name wins, and
    // no match gives nullptr.
    for (QToolBar* toolbar : m_windowBars)
        if (toolbar->objectName() == objectName)
            return toolbar;
    for (QToolBar* toolbar : m_panelBars)
        if (toolbar->objectName() == objectName)
            return toolbar;
    return nullptr;
}

bool TFrmMain::MinimizesToTray() const {
    // Minimizing to the tray needs both a tray icon and the setting.
    return m_tray && m_dm.GetSettings().GetMinimizeToTray();
}

bool TFrmMain::IsMinimized() const {
    // In tray mode, minimized means hidden; otherwise it is the window's minimized state.
    return MinimizesToTray() ? !isVisible() : isMinimized();
}

void TFrmMain::Minimize() {
    // Tray mode hides the window and runs the tray hint, while a window already hidden after being
    // shown stays as it is, so the hint does not run twice. Before its first show the window is
    // not visible either, and m_shownOnce lets that case hide too. Without tray mode the window is
    // minimized to the task bar unless it already is.
    if (MinimizesToTray()) {
        // At start-up the window was never shown: it simply stays in the tray.
        if (isVisible() || !m_shownOnce) {
            hide();
            RunTrayHint();
        }
    } else if (!isMinimized()) {
        showMinimized();
    }
    m_dm.RequestUpdate();
}

void TFrmMain::MinimizeAtStartUp() {
    Minimize();
    // Hidden to the tray, Minimize showed the hint already; minimized to the task bar, the hint
    // still tells (where there is a tray icon) how to bring the window back.
    if (!MinimizesToTray())
        RunTrayHint();
}

void TFrmMain::Restore() {
    // A hidden window is shown again, maximized if it was maximized before.
    if (!isVisible()) {
        if (isMaximized())
            showMaximized();
        else
            show();
    }
    // The minimized flag is cleared and the window marked active, while other state flags such as
    // maximized stay as they were.
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    raise();
    // Raised and activated so the window comes to the front from the tray or the task bar.
    activateWindow();
    m_dm.RequestUpdate();
}

void TFrmMain::tellRemindersWaiting(int count) {
    // Only while the window is away in the tray: otherwise the reminder window is in plain sight.
    if (!m_tray || !m_tray->isVisible() || isVisible())
        return;
    // The balloon stays for 10000 milliseconds, that is ten seconds.
    m_tray->showMessage(QLatin1String(kProductName), ReminderBalloonText(count), QSystemTrayIcon::Information,
                        10000);
}

QString TFrmMain::ReminderBalloonText(int count) {
    // Singular for 1; the plural text for any other count, including 0.
    return count == 1 ? tr("1 reminder is waiting") : tr("%1 reminders are waiting").arg(count);
}

void TFrmMain::RunTrayHint() {
    // The count is read from the layout file, lowered by one but not below 0, and written back on
    // every call; the hint shows only while the new count is above 0. With the default 5, the
    // first four calls show it (leaving 4, 3, 2 and 1), and from the fifth call on it stays
    // silent.
    const std::string file = PlacementFile();
    TIniFile ini = LoadLayoutFile(file);
    const int count = std::max(0, ini.ReadInteger(kTraySection, kHintCountKey, kHintCountDefault) - 1);
    ini.WriteInteger(kTraySection, kHintCountKey, count);
    SaveLayoutFile(ini, file);
    // Without a tray icon the count is still lowered.
    if (count > 0 && m_tray)
        m_tray->showMessage(QLatin1String(kProductName), QLatin1String(kTrayHintText),
                            QSystemTrayIcon::Information, kTrayHintSeconds * 1000);
}

// --- IDatabaseLifecycleHost ---

void TFrmMain::BeforeCloseDatabase() {
    // The note panel switches to no task, offering to keep a pending note edit.
    m_dm.GetTaskNoteController().ShowTask(nullptr);
}

void TFrmMain::ApplyPendingEdits() {
    // The note panel applies a pending note edit ("Apply").
    m_dm.GetTaskNoteController().ApplyPendingEdit();
}

void TFrmMain::DatabaseChanged() {
    // The views refresh from the same load after this window hears of it: the layout is applied
    // once they have.
    QMetaObject::invokeMethod(
        this, [this] { bindActiveLayout(); }, Qt::QueuedConnection);
    // The queued bindActiveLayout runs after the other receivers of the same databaseChanged
    // signal have refreshed their views.
    m_showNotes->setEnabled(m_dm.GetActiveView() == EMainView::Tasks && m_dm.IsDatabaseOpen());
    showActiveLevel();
    // A newly loaded database gets its first task focused, just as in openWindow.
    focusFirstTask();
    refreshTitle();
    refreshPlaceholders();
    m_dm.RequestUpdate();
}

bool TFrmMain::IsMainWindowActive() const {
    return QApplication::activeWindow() == this;
}

// --- closing ---

void TFrmMain::RunClosingSequence() {
    // Runs only once: closeEvent and the destructor both call it, and from then on m_closed also
    // makes bindActiveLayout return early.
    if (m_closed)
        return;
    m_closed = true;
    // 1. The column layout is stored by its controller; the reminder timer stops.
    if (m_dm.IsDatabaseOpen())
        m_dm.GetColumnLayoutController().SaveCurrentIfModified(false);
    // Reminders stop before the saves begin.
    m_dm.StopReminderTimer();
    // 2. The style sheets are saved with the grids; the database is saved. The window closes even
    // when the save fails (which said why and left the file as it was): the changes then go to a
    // copy, and the user is told where.
    TDatabaseLifecycle& lifecycle = m_dm.GetLifecycle();
    // A note typed in the note panel is kept with the database.
    if (lifecycle.IsDatabaseOpen())
        ApplyPendingEdits();
    // A failing style sheet save is told as an error, and closing goes on.
    try {
        m_dm.GetStyleSheets().Save(m_dm.GetFolders().DskFolder);
    } catch (const std::exception& e) {
        m_dm.GetPrompt().Tell(EMessageKind::Error, e.what());
    }
    // When saving the open database fails, SaveRescueCopy is called; the window closes either way.
    if (lifecycle.IsDatabaseOpen() && !lifecycle.SaveDatabase())
        lifecycle.SaveRescueCopy();
    // 3. The window stops listening; the settings and the layout are saved; the hot keys are
    // cleared by their component.
    disconnect(&m_dm, nullptr, this, nullptr);
    // After the disconnect no Tdm signal reaches the window during the remaining saves; a failing
    // settings save is told, and closing goes on.
    try {
        m_dm.GetSettings().Save();
    } catch (const std::exception& e) {
        m_dm.GetPrompt().Tell(EMessageKind::Error, e.what());
    }
    // The settings manager lets go of the hot keys, which release their keys.
    m_dm.GetSettings().SetHotKeys(nullptr);
    // The window layout is stored last, after the settings.
    StoreLayout();
}

void TFrmMain::closeEvent(QCloseEvent* event) {
    RunClosingSequence();
    // The close is always accepted; nothing here keeps the window open.
    event->accept();
    QMainWindow::closeEvent(event);
    // The tray icon is hidden so it does not stay behind after the window has closed.
    if (m_tray)
        m_tray->hide();
    // Tells the receivers of closed that the window has closed.
    emit closed();
}

void TFrmMain::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange) {
        // The platform's own minimize hides the window to the tray when the option says so.
        if (isMinimized() && MinimizesToTray()) {
            // The hiding is queued, so it runs after this state change has been handled; it hides
            // the window, runs the tray hint and asks for an update.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    hide();
                    RunTrayHint();
                    m_dm.RequestUpdate();
                },
                Qt::QueuedConnection);
        }
        // Every state change asks for a command update.
        m_dm.RequestUpdate();
    } else if (event->type() == QEvent::ActivationChange && isActiveWindow() && !m_activatedOnce) {
        m_activatedOnce = true;
        if (m_dm.GetSettings().GetShowTipsAtStartup())
            QMetaObject::invokeMethod(
                this, [this] { m_dm.FindAction(QStringLiteral("ActionShowTips"))->Execute(); },
                Qt::QueuedConnection);
    }
    QMainWindow::changeEvent(event);
}

void TFrmMain::showEvent(QShowEvent* event) {
    // Minimize reads this flag: a window that was never shown is hidden to the tray without being
    // visible first.
    m_shownOnce = true;
    refreshTitle();
    QMainWindow::showEvent(event);
    // A pending reminder window comes up with the main window.
    m_dm.GetReminderController().BringReminderToFront();
    // A command update follows every show.
    m_dm.RequestUpdate();
}

// Tells whether the focused widget edits text, in which case the Delete key belongs to it.
bool TFrmMain::focusInEditingPanel() const {
    const QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return false;
    // Focus anywhere inside the note panel or the filters panel counts as editing, so Delete stays
    // with those widgets.
    for (const char* name : {"NotePanel", "FiltersBar"}) {
        const QDockWidget* dock = GetPanel(QLatin1String(name));
        if (dock && dock->isAncestorOf(focus))
            return true;
    }
    // Any text being edited (a grid cell's editor, a picker of a toolbar) keeps its Del as well.
    if (qobject_cast<const QLineEdit*>(focus) || qobject_cast<const QTextEdit*>(focus) ||
        qobject_cast<const QPlainTextEdit*>(focus) || qobject_cast<const QAbstractSpinBox*>(focus))
        return true;
    // An editable combo box keeps Delete; a plain one does not.
    const auto* combo = qobject_cast<const QComboBox*>(focus);
    return combo && combo->isEditable();
}

bool TFrmMain::eventFilter(QObject* watched, QEvent* event) {
    // The window sees the keys before its controls: Del without a modifier deletes tasks, unless
    // the note editor or an editor of the filter pane has the focus.
    if (event->type() == QEvent::KeyPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only an unmodified Delete, pressed in a widget of this window outside the editors, is
        // taken here; Shift+Delete, or Delete in a dialog window, passes on.
        if (widget && widget->window() == this && key->key() == Qt::Key_Delete &&
            key->modifiers() == Qt::NoModifier && !focusInEditingPanel()) {
            TTMAction* deleteTasks = m_dm.FindAction(QStringLiteral("ActionDeleteTask"));
            // The key is consumed only when the task view is active and Delete Task actually runs;
            // otherwise the widget gets it as usual.
            if (m_dm.GetActiveView() == EMainView::Tasks && deleteTasks->Execute())
                return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace qel
