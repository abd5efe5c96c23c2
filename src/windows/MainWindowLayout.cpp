/*
 * Keeps the main window's layout in several files named by the application folders: the placement,
 * the toolbars, the dock state, the stored properties and a layout version. At start-up,
 * ApplyVersion applies the stored toolbars and docks only when the version file already holds
 * kLayoutVersion; otherwise it maximizes the window and saves that placement. LoadStoredProperties
 * restores navigation groups, category tree widths, task grid options, the print preview
 * placement, the chosen style sheet and old grouping or sorting. Store writes the placement, then
 * toolbars, docks and properties. Reads and writes of the non-placement files go through
 * LoadLayoutFile and SaveLayoutFile, which turn a failure into an empty file or a skipped save.
 */
#include "windows/MainWindowLayout.h"

#include "arrangement/TaskGridColumns.h"
#include "shell/AppFolders.h"
#include "views/framework/DialogBase.h"
#include "views/framework/QtText.h"
#include "views/printing/ReportPrinter.h"
#include "views/stylesheets/StyleSheetPicker.h"
#include "views/taskgrid/TaskGridModel.h"
#include "views/taskgrid/TaskGridView.h"
#include "windows/NavigationBar.h"

#include <QDockWidget>
#include <QFile>
#include <QHeaderView>
#include <QMainWindow>
#include <QToolBar>
#include <QTreeView>
#include <algorithm>
#include <tuple>

namespace qel {

namespace {

// Section and key names shared by the load and store methods; changing one stops files already
// written from being read back.
constexpr const char* kVersionSection = "Version";
constexpr const char* kVersionKey = "Value";
constexpr const char* kDockSection = "Docks";
constexpr const char* kStateKey = "State";
constexpr const char* kNavigationSection = "NavigationBar";
constexpr const char* kTaskGridSection = "TaskGrid";
constexpr const char* kCategoryTreeSection = "CategoryTree";
constexpr const char* kStyleSheetSection = "StyleSheets";
constexpr const char* kSelectedKey = "Selected";

// Grouping or sorting columns as earlier versions stored them: the columns' component names
// separated by commas, a "-" in front of a descending one. Unknown names are skipped.
std::vector<TTMTaskGridModel::TSortColumn> arrangementFromText(const std::string& text) {
    std::vector<TTMTaskGridModel::TSortColumn> columns;
    // SkipEmptyParts drops empty pieces, so " A,,-B " yields " A" and "-B", which become A
    // ascending and B descending if both names are known.
    for (const QString& part : QString::fromStdString(text).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        QString name = part.trimmed();
        // The minus is tested after trimming, so " -B" still counts as descending.
        const bool descending = name.startsWith(QLatin1Char('-'));
        if (descending)
            name.remove(0, 1);
        const int column = taskGridColumnByName(name.toStdString());
        // A negative index from the lookup skips the name, so an unknown column never aborts the
        // rest of the list.
        if (column >= 0)
            columns.push_back({column, descending ? Qt::DescendingOrder : Qt::AscendingOrder});
    }
    return columns;
}

QByteArray fromBase64Text(const std::string& text) {
    // An empty string gives an empty array, which loadDocks treats as no stored state.
    return QByteArray::fromBase64(QByteArray::fromStdString(text));
}

} // namespace

TIniFile LoadLayoutFile(const std::string& path) {
    try {
        return TIniFile::Load(path);
    } catch (const std::exception&) {
        // The default TIniFile is empty, so every later read returns its default value.
        return {}; // an unreadable layout file counts as a missing one
    }
}

void SaveLayoutFile(const TIniFile& ini, const std::string& path) {
    try {
        ini.Save(path);
    } catch (const std::exception&) {
        // Layout files are a convenience; the program works on with its current layout.
    }
}

TMainWindowLayout::TMainWindowLayout(QMainWindow& window, const TAppFolders& folders, TParts parts)
    : m_window(window), m_folders(folders), m_parts(std::move(parts)) {}

std::string TMainWindowLayout::PlacementFile(const TAppFolders& folders) {
    return folders.WindowPlacementFile("TFrmMain");
}

void TMainWindowLayout::ApplyVersion() {
    const std::string file = m_folders.LayoutVersionFile();
    TIniFile ini = LoadLayoutFile(file);
    // A missing version file reads as 0 and counts as a mismatch.
    const int stored = ini.ReadInteger(kVersionSection, kVersionKey, 0);
    // The current version is written before comparing, so a mismatched layout is skipped only
    // once; the files written at the next close match from then on.
    ini.WriteInteger(kVersionSection, kVersionKey, kLayoutVersion);
    SaveLayoutFile(ini, file);
    if (stored == kLayoutVersion) {
        loadToolBars();
        // Without a dock file the panels keep the places they were created in.
        if (QFile::exists(toQString(m_folders.DockLayoutFile())))
            loadDocks();
        return;
    }
    // A layout of another version is not applied: default toolbars and panels, maximized, and that
    // placement is stored at once.
    m_window.setWindowState(m_window.windowState() | Qt::WindowMaximized);
    try {
        TFormPlacement(PlacementFile(m_folders)).Save(m_window);
    } catch (const std::exception&) {
    }
}

void TMainWindowLayout::loadToolBars() {
    const TIniFile ini = LoadLayoutFile(m_folders.BarLayoutFile());
    // Each toolbar's area, line break and visibility, in the stored order.
    std::vector<std::pair<int, QToolBar*>> order;
    for (QToolBar* toolbar : m_parts.WindowBars) {
        const std::string section = toolbar->objectName().toStdString();
        // A toolbar with no section keeps its default place. If none has a section, nothing is
        // moved at all.
        if (ini.HasSection(section))
            order.emplace_back(ini.ReadInteger(section, "Order", 0), toolbar);
    }
    if (order.empty())
        return;
    // The stable sort keeps toolbars with equal Order values in their WindowBars order.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [position, toolbar] : order) {
        const std::string section = toolbar->objectName().toStdString();
        // Only the bottom area is honoured; any other stored value, left or right included, puts
        // the toolbar on top.
        const int stored = ini.ReadInteger(section, "Area", Qt::TopToolBarArea);
        const Qt::ToolBarArea area =
            stored == Qt::BottomToolBarArea ? Qt::BottomToolBarArea : Qt::TopToolBarArea;
        // Removing and re-adding moves the toolbar to the end of its area, so adding in Order
        // rebuilds the sequence, and a break placed first starts a new line.
        m_window.removeToolBar(toolbar);
        if (ini.ReadBool(section, "Break", false))
            m_window.addToolBarBreak(area);
        m_window.addToolBar(area, toolbar);
        toolbar->setVisible(ini.ReadBool(section, "Visible", true));
    }
    // Panel toolbars sit in their docks, so only their visibility is restored.
    for (QToolBar* toolbar : m_parts.PanelBars) {
        const std::string section = toolbar->objectName().toStdString();
        toolbar->setVisible(ini.ReadBool(section, "Visible", true));
    }
}

void TMainWindowLayout::storeToolBars() const {
    // Starting from an empty file drops the sections of toolbars that no longer exist.
    TIniFile ini;
    std::vector<QToolBar*> bars = m_parts.WindowBars;
    // The order in which loading adds them back: by area, then line, then position on the line.
    std::stable_sort(bars.begin(), bars.end(), [this](QToolBar* a, QToolBar* b) {
        // A hidden toolbar has no place on a line: it goes after the visible ones of its area.
        const auto key = [this](QToolBar* t) {
            const bool hidden = t->isHidden();
            // Tuples compare area, then hidden (false first), then y, then x. Two visible top bars
            // at y=0 with x=200 and x=0 store the x=0 bar first. Hidden bars all get 0,0 and keep
            // their default order.
            return std::tuple(static_cast<int>(m_window.toolBarArea(t)), hidden,
                              hidden ? 0 : t->geometry().y(), hidden ? 0 : t->geometry().x());
        };
        return key(a) < key(b);
    });
    int order = 0;
    for (QToolBar* toolbar : bars) {
        const std::string section = toolbar->objectName().toStdString();
        // Order is the index in the sorted list, which loadToolBars sorts by again.
        ini.WriteInteger(section, "Order", order++);
        ini.WriteInteger(section, "Area", static_cast<int>(m_window.toolBarArea(toolbar)));
        ini.WriteBool(section, "Break", m_window.toolBarBreak(toolbar));
        ini.WriteBool(section, "Visible", !toolbar->isHidden());
    }
    for (QToolBar* toolbar : m_parts.PanelBars)
        ini.WriteBool(toolbar->objectName().toStdString(), "Visible", !toolbar->isHidden());
    SaveLayoutFile(ini, m_folders.BarLayoutFile());
}

void TMainWindowLayout::loadDocks() {
    const TIniFile ini = LoadLayoutFile(m_folders.DockLayoutFile());
    // A missing key gives an empty string and thus no restore.
    const QByteArray state = fromBase64Text(ini.ReadString(kDockSection, kStateKey, ""));
    // Qt checks the state's own format and version and ignores a damaged one.
    if (!state.isEmpty())
        m_window.restoreState(state, kLayoutVersion);
}

void TMainWindowLayout::storeDocks() const {
    TIniFile ini;
    // The state is tagged with kLayoutVersion, and restoreState rejects a state tagged with
    // another version.
    ini.WriteString(kDockSection, kStateKey, m_window.saveState(kLayoutVersion).toBase64().toStdString());
    SaveLayoutFile(ini, m_folders.DockLayoutFile());
}

void TMainWindowLayout::LoadStoredProperties() {
    const TIniFile ini = LoadLayoutFile(m_folders.StoredPropertiesFile());
    for (TNavigationGroup* group : m_parts.Navigation->GetGroups())
        group->SetExpanded(ini.ReadBool(kNavigationSection, group->GetCaption().toStdString(), true));
    for (int column = 0; column < m_parts.CategoryTree->header()->count(); ++column) {
        // Only positive widths are applied, capped at 2000: a stored 3500 becomes 2000 and a
        // missing 0 leaves the column as it is.
        const int width = ini.ReadInteger(kCategoryTreeSection, "Width" + std::to_string(column), 0);
        if (width > 0)
            m_parts.CategoryTree->header()->resizeSection(column, std::min(width, 2000));
    }
    m_parts.TaskGrid->SetShowPreview(ini.ReadBool(kTaskGridSection, "Preview", false));
    m_parts.TaskGrid->SetAlwaysExpand(ini.ReadBool(kTaskGridSection, "AlwaysExpand", false));
    // The printer and the style sheet picker are optional parts and are skipped when absent.
    if (m_parts.Printer)
        m_parts.Printer->LoadPreviewPlacement(ini);
    if (m_parts.StyleSheets)
        m_parts.StyleSheets->SetCurrentCaption(
            QString::fromStdString(ini.ReadString(kStyleSheetSection, kSelectedKey, "System")));
    // Grouping and sorting kept here by earlier versions: the grid starts with them, and the first
    // column layout of a database that has none takes them over (the layouts keep them since).
    TTMTaskGridModel& model = *m_parts.TaskModel;
    model.SetGroupColumns(arrangementFromText(ini.ReadString(kTaskGridSection, "Group", "")));
    model.SetSortColumns(arrangementFromText(ini.ReadString(kTaskGridSection, "Sort", "")));
}

void TMainWindowLayout::storeStoredProperties() const {
    const std::string file = m_folders.StoredPropertiesFile();
    // Unlike the toolbar and dock files, the existing file is loaded first, so keys this method
    // does not write survive.
    TIniFile ini = LoadLayoutFile(file);
    for (TNavigationGroup* group : m_parts.Navigation->GetGroups())
        ini.WriteBool(kNavigationSection, group->GetCaption().toStdString(), group->IsExpanded());
    for (int column = 0; column < m_parts.CategoryTree->header()->count(); ++column)
        ini.WriteInteger(kCategoryTreeSection, "Width" + std::to_string(column),
                         m_parts.CategoryTree->header()->sectionSize(column));
    ini.WriteBool(kTaskGridSection, "Preview", m_parts.TaskGrid->GetShowPreview());
    ini.WriteBool(kTaskGridSection, "AlwaysExpand", m_parts.TaskGrid->GetAlwaysExpand());
    if (m_parts.Printer)
        m_parts.Printer->SavePreviewPlacement(ini);
    if (m_parts.StyleSheets)
        ini.WriteString(kStyleSheetSection, kSelectedKey,
                        m_parts.StyleSheets->GetCurrentCaption().toStdString());
    // Grouping and sorting belong to the column layouts in the database now.
    ini.DeleteKey(kTaskGridSection, "Group");
    ini.DeleteKey(kTaskGridSection, "Sort");
    // The panel's visibility and width are written only when a navigation panel was given.
    if (const QDockWidget* dock = m_parts.NavigationPanel) {
        ini.WriteBool(kNavigationSection, "Visible", !dock->isHidden());
        ini.WriteInteger(kNavigationSection, "Width", dock->width());
    }
    SaveLayoutFile(ini, file);
}

void TMainWindowLayout::RestorePlacement() {
    // Unlike Store, there is no catch here, so a failure from TFormPlacement reaches the caller.
    TFormPlacement(PlacementFile(m_folders)).Restore(m_window);
}

void TMainWindowLayout::Store() const {
    try {
        // The placement has its own try, so a failed save still lets the toolbars, docks and
        // properties be written.
        TFormPlacement(PlacementFile(m_folders)).Save(m_window);
    } catch (const std::exception&) {
    }
    storeToolBars();
    storeDocks();
    storeStoredProperties();
}

} // namespace qel
