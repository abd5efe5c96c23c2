/*
 * Reads and writes the grid report's settings and the preview window's placement in an INI file,
 * and turns the stored paper, orientation and margins into a QPageLayout. Margins are millimetres
 * in memory but whole hundredths of a millimetre in the file, clamped to 0..100 mm on reading. The
 * Load and Save functions wrap the section reader and writer around a whole-file load and fall
 * back to defaults, or drop the write, when anything throws. PageLayout trims each margin to what
 * the paper allows, and SetPageLayout takes paper, orientation and margins back, turning a custom
 * paper size into A4.
 */
#include "views/printing/PrintSettings.h"

#include "shell/IniFile.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace qel {

namespace {

constexpr const char* kGridSection = "GridReport";
constexpr const char* kPreviewSection = "PrintPreview";
// Margins are kept in hundredths of a millimetre.
constexpr double kMarginUnit = 100.0;
// Upper bound in millimetres for a margin read from the file; a larger or negative stored value is
// clamped into 0..100.
constexpr double kMaxMargin = 100.0;

// The fallback goes in as hundredths too, so a missing key reads back as the default: 12.7 mm
// becomes 1270, then 12.7 again.
double readMargin(const TIniFile& file, const char* key, double fallback) {
    const int value =
        file.ReadInteger(kGridSection, key, static_cast<int>(std::lround(fallback * kMarginUnit)));
    // Dividing by a double keeps the fraction: a stored 1234 becomes 12.34 mm.
    return std::clamp(value / kMarginUnit, 0.0, kMaxMargin);
}

void writeMargin(TIniFile& file, const char* key, double value) {
    // Rounds to the nearest hundredth before storing: 3.456 mm is 345.6 hundredths and is written
    // as 346.
    file.WriteInteger(kGridSection, key, static_cast<int>(std::lround(value * kMarginUnit)));
}

} // namespace

QPageLayout TGridReportSettings::PageLayout() const {
    // Built with no margins first, so the paper and orientation alone set the maximum margins read
    // below.
    QPageLayout layout(QPageSize(PaperSize), Orientation, QMarginsF(), QPageLayout::Millimeter);
    // Margins wider than the paper allows are cut to what it allows.
    layout.setMode(QPageLayout::StandardMode);
    QMarginsF margins = Margins;
    // Each side is cut to its own maximum separately, so one oversized side leaves the others as
    // they were.
    const QMarginsF maximum = layout.maximumMargins();
    margins.setLeft(std::min(margins.left(), maximum.left()));
    margins.setTop(std::min(margins.top(), maximum.top()));
    margins.setRight(std::min(margins.right(), maximum.right()));
    margins.setBottom(std::min(margins.bottom(), maximum.bottom()));
    // Every side is now within its maximum, so standard mode does not turn the margins down.
    layout.setMargins(margins);
    return layout;
}

void TGridReportSettings::SetPageLayout(const QPageLayout& layout) {
    Orientation = layout.orientation();
    // The reader skips Custom when it looks a key up, so a custom paper could not be found again;
    // it is kept as A4.
    PaperSize = layout.pageSize().id();
    if (PaperSize == QPageSize::Custom)
        PaperSize = QPageSize::A4;
    // Asked for in millimetres whatever unit the layout itself uses, since the settings keep
    // millimetres.
    Margins = layout.margins(QPageLayout::Millimeter);
}

TGridReportSettings ReadGridReportSettings(const TIniFile& file) {
    TGridReportSettings settings;
    settings.TitleText = QString::fromStdString(file.ReadString(kGridSection, "TitleText", ""));
    settings.OnScreenStyles = file.ReadBool(kGridSection, "OnScreenStyles", settings.OnScreenStyles);
    // Any value but the exact text "Landscape", a missing key included, gives portrait.
    settings.Orientation = file.ReadString(kGridSection, "Orientation", "Portrait") == "Landscape"
                               ? QPageLayout::Landscape
                               : QPageLayout::Portrait;
    const QString paper = QString::fromStdString(file.ReadString(kGridSection, "PaperSize", "A4"));
    // Looks the stored key up among every id below LastPageSize except Custom; a key that matches
    // none leaves the A4 of the fresh settings.
    for (int id = 0; id < QPageSize::LastPageSize; ++id) {
        const auto each = static_cast<QPageSize::PageSizeId>(id);
        if (each != QPageSize::Custom && QPageSize::key(each) == paper) {
            settings.PaperSize = each;
            break;
        }
    }
    // The defaults come from the fresh settings object before its margins are replaced, so each
    // missing side falls back to 12.7 mm.
    const QMarginsF defaults = settings.Margins;
    settings.Margins = QMarginsF(readMargin(file, "MarginLeft", defaults.left()),
                                 readMargin(file, "MarginTop", defaults.top()),
                                 readMargin(file, "MarginRight", defaults.right()),
                                 readMargin(file, "MarginBottom", defaults.bottom()));
    return settings;
}

void WriteGridReportSettings(TIniFile& file, const TGridReportSettings& settings) {
    file.WriteString(kGridSection, "TitleText", settings.TitleText.toStdString());
    file.WriteBool(kGridSection, "OnScreenStyles", settings.OnScreenStyles);
    file.WriteString(kGridSection, "Orientation",
                     settings.Orientation == QPageLayout::Landscape ? "Landscape" : "Portrait");
    file.WriteString(kGridSection, "PaperSize", QPageSize::key(settings.PaperSize).toStdString());
    writeMargin(file, "MarginLeft", settings.Margins.left());
    writeMargin(file, "MarginTop", settings.Margins.top());
    writeMargin(file, "MarginRight", settings.Margins.right());
    writeMargin(file, "MarginBottom", settings.Margins.bottom());
}

TGridReportSettings LoadGridReportSettings(const std::string& path) {
    try {
        // Any std::exception from loading or reading the file gives the settings of a
        // default-constructed object.
        return ReadGridReportSettings(TIniFile::Load(path));
    } catch (const std::exception&) {
        return {};
    }
}

void SaveGridReportSettings(const std::string& path, const TGridReportSettings& settings) {
    try {
        // The file is read first and updated, not written from scratch; only the section's own
        // keys are set before saving.
        TIniFile file = TIniFile::Load(path);
        WriteGridReportSettings(file, settings);
        file.Save(path);
    } catch (const std::exception&) {
        // Settings that cannot be written are not kept; printing itself went through.
    }
}

TPreviewPlacement ReadPreviewPlacement(const TIniFile& file) {
    TPreviewPlacement placement;
    // Width is held to 200..20000 and height to 150..20000, so a damaged or tiny stored value
    // still gives a window of usable size.
    placement.Width = std::clamp(file.ReadInteger(kPreviewSection, "Width", placement.Width), 200, 20000);
    placement.Height = std::clamp(file.ReadInteger(kPreviewSection, "Height", placement.Height), 150, 20000);
    // A missing key reads as 2, so the preview opens maximized by default; any stored value but 2
    // means a normal window.
    placement.Maximized = file.ReadInteger(kPreviewSection, "WindowState", 2) == 2;
    return placement;
}

void WritePreviewPlacement(TIniFile& file, const TPreviewPlacement& placement) {
    file.WriteInteger(kPreviewSection, "Width", placement.Width);
    file.WriteInteger(kPreviewSection, "Height", placement.Height);
    // Only 0 and 2 are written, the two values the reader tells apart.
    file.WriteInteger(kPreviewSection, "WindowState", placement.Maximized ? 2 : 0);
}

} // namespace qel
