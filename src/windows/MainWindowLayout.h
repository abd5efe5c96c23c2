#pragma once

// The main window's layout files in "Dsk/": the layout version ("ver.dsk"), the window placement,
// the toolbars (area, line, order, visibility), the dock panels (Qt's own state, base64) and the
// stored properties of the views: the navigation groups, the category tree's column widths, the
// task grid's preview row and expansion, the style sheet and the print preview's placement. Layout
// files are a convenience: an unreadable one counts as missing and a failed write leaves the window
// as it is.

#include "shell/IniFile.h"

#include <string>
#include <vector>

class QDockWidget;
class QMainWindow;
class QToolBar;
class QTreeView;

namespace qel {

class TAppFolders;
class TNavigationBar;
class TStyleSheetPicker;
class TReportPrinter;
class TTMTaskGridModel;
class TTMTaskGridView;

// The INI file at the path, or an empty one when it is missing or unreadable.
TIniFile LoadLayoutFile(const std::string& path);
// Writes the file whole; a failure is ignored.
void SaveLayoutFile(const TIniFile& ini, const std::string& path);

class TMainWindowLayout {
public:
    // The layout format version of "ver.dsk"; other versions discard the stored layouts.
    static constexpr int kLayoutVersion = 31;

    // What the layout files describe; the widgets belong to the window.
    struct TParts {
        std::vector<QToolBar*> WindowBars; // the toolbars of the window, which may move
        std::vector<QToolBar*> PanelBars;  // the toolbars inside panels, which only show or hide
        TNavigationBar* Navigation = nullptr;
        QTreeView* CategoryTree = nullptr;
        TTMTaskGridView* TaskGrid = nullptr;
        TTMTaskGridModel* TaskModel = nullptr;
        QDockWidget* NavigationPanel = nullptr;
        TStyleSheetPicker* StyleSheets = nullptr; // the chosen style sheet is stored by caption
        TReportPrinter* Printer = nullptr;        // the print preview's size and state
    };

    TMainWindowLayout(QMainWindow& window, const TAppFolders& folders, TParts parts);

    // The main window's placement file (also holding the tray hint count).
    static std::string PlacementFile(const TAppFolders& folders);
    // Writes the current layout version. A stored layout of that version is applied (toolbars and
    // docks); one of another version is not: the window is maximized and that placement stored.
    void ApplyVersion();
    // The views' stored properties.
    void LoadStoredProperties();
    // Restores the window's placement.
    void RestorePlacement();
    // Writes every layout file: placement, toolbars, docks and stored properties.
    void Store() const;

private:
    void loadToolBars();
    void storeToolBars() const;
    void loadDocks();
    void storeDocks() const;
    void storeStoredProperties() const;

    QMainWindow& m_window;
    const TAppFolders& m_folders;
    TParts m_parts;
};

} // namespace qel
