#pragma once

// The main window's printing component: the grid report (the task or resource grid's current view),
// the category report ("Categories") and the note report ("Note"), each printed through the
// platform's print dialog or shown in the modal preview. The grid report's settings are kept in
// "Print.dsk"; the preview window's size and state in the main window's stored properties.

#include "exchange/ViewTable.h"
#include "views/printing/PrintSettings.h"
#include "views/stylesheets/GridStyleSheet.h"

#include <QImage>
#include <QPalette>
#include <QSize>
#include <functional>
#include <optional>
#include <string>

class QPrinter;
class QTextDocument;
class QWidget;

namespace qel {

class TIniFile;
class TPrintReport;
class TGridReport;

class TReportPrinter {
public:
    // Dialogs open over the window (may be null).
    explicit TReportPrinter(QWidget* window = nullptr);

    // The grid report's settings file ("Print.dsk" in the layout folder): read now, written whenever
    // the settings change (page setup, the print dialog, SetGridSettings).
    void SetSettingsFile(const std::string& path);
    const TGridReportSettings& GridSettings() const { return m_settings; }
    void SetGridSettings(const TGridReportSettings& settings);

    // The preview window's size and state, in the stored-properties file.
    void LoadPreviewPlacement(const TIniFile& file) { m_placement = ReadPreviewPlacement(file); }
    void SavePreviewPlacement(TIniFile& file) const { WritePreviewPlacement(file, m_placement); }
    const TPreviewPlacement& PreviewPlacement() const { return m_placement; }

    // The grid's on-screen look that the grid report takes while the on-screen styles are on: its
    // style sheet (null for "System") and its palette.
    void SetGridLook(const TGridStyleSheet* sheet, const QPalette& palette, bool alternatingRows);

    // The grid report: the print dialog then printing (false when cancelled or failed), or the preview.
    bool PrintGrid(const TViewTable& table);
    void PreviewGrid(const TViewTable& table);
    // The category report of the category tree's table, captioned "Categories".
    bool PrintCategories(const TViewTable& table);
    void PreviewCategories(const TViewTable& table);
    // The note report of the note editor's document, captioned "Note".
    bool PrintNote(const QTextDocument& document);
    void PreviewNote(const QTextDocument& document);
    // The platform's page setup dialog for the grid report (paper, orientation, margins); true when
    // the user confirmed it.
    bool PageSetup();

    // Replaces the print dialog (tests): called with the set-up printer, it may direct it to a PDF
    // file; false cancels. An empty function restores the dialog.
    using TPrintDialogHook = std::function<bool(QPrinter&)>;
    static void SetPrintDialogHook(TPrintDialogHook hook);
    // Runs with the preview window once it is shown, before the user acts (tests); empty: none.
    using TPreviewHook = std::function<void(QWidget& preview)>;
    static void SetPreviewHook(TPreviewHook hook);

private:
    void configureGridReport(TGridReport& report) const;
    bool print(TPrintReport& report, const QPageLayout& layout, bool keepLayout);
    // With a grid report, the preview offers the report's settings.
    void preview(TPrintReport& report, const QPageLayout& layout, bool keepLayout,
                 TGridReport* grid = nullptr);

    QWidget* m_window;
    std::string m_settingsPath;
    TGridReportSettings m_settings;
    TPreviewPlacement m_placement;
    std::optional<TGridStyleSheet> m_sheet;
    QPalette m_palette;
    bool m_alternatingRows = false;
};

// Prints the whole grid report of the table with the settings to a PDF file, without a dialog
// (colours: plain white, or the "Print" style sheet when the on-screen styles are off).
bool PrintGridReportToPdf(const TViewTable& table, const TGridReportSettings& settings, const QString& path);

// The preview window of the table's grid report at the size, with its first page shown, as an
// image (for the documentation's screenshot).
QImage RenderPrintPreviewScreenshot(const TViewTable& table, const TGridReportSettings& settings, QSize size);

} // namespace qel
