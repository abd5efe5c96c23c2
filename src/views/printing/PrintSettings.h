#pragma once

// The settings kept between runs: the grid report's own settings file ("Print.dsk": title text,
// on-screen styles, orientation, paper and margins) and the preview window's size and state, kept
// in the main window's stored properties.

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QString>
#include <string>

namespace qel {

class TIniFile;

struct TGridReportSettings {
    // Printed on the first page; empty prints the view's caption ("Tasks", "Resources").
    QString TitleText;
    // True: the report takes the grid's colours; false: the built-in "Print" style sheet.
    bool OnScreenStyles = true;
    QPageLayout::Orientation Orientation = QPageLayout::Portrait;
    QPageSize::PageSizeId PaperSize = QPageSize::A4;
    // In millimetres.
    QMarginsF Margins{12.7, 12.7, 12.7, 12.7};

    QPageLayout PageLayout() const;
    // Takes the paper, orientation and margins of a layout (after the print or page setup dialog).
    void SetPageLayout(const QPageLayout& layout);

    bool operator==(const TGridReportSettings&) const = default;
};

// Section "GridReport" of the file; defaults for what is missing or unreadable.
TGridReportSettings ReadGridReportSettings(const TIniFile& file);
void WriteGridReportSettings(TIniFile& file, const TGridReportSettings& settings);
// The file "Print.dsk" itself: a missing or unreadable file gives the defaults; a failure to write
// is swallowed (the settings are then simply not kept).
TGridReportSettings LoadGridReportSettings(const std::string& path);
void SaveGridReportSettings(const std::string& path, const TGridReportSettings& settings);

// The preview window's size and state (maximized by default).
struct TPreviewPlacement {
    int Width = 900;
    int Height = 700;
    bool Maximized = true;

    bool operator==(const TPreviewPlacement&) const = default;
};

// Section "PrintPreview" of the main window's stored-properties file: "Width", "Height" and
// "WindowState" (0 normal, 2 maximized).
TPreviewPlacement ReadPreviewPlacement(const TIniFile& file);
void WritePreviewPlacement(TIniFile& file, const TPreviewPlacement& placement);

} // namespace qel
