/*
 * Runs the three reports through the platform's print dialog or the modal preview: each public
 * Print or Preview call builds a report over the table or document, gives the grid report its
 * title and styles, and hands it to print() or preview() with the page layout to use. print() sets
 * up a high-resolution printer on that layout, runs the dialog or the test hook, keeps the paper
 * and margins chosen there when asked, prints, and lays the report out again for the layout it was
 * given. preview() runs the preview window, whose Print and settings callbacks come back into
 * print(), the settings dialog and the report's layout. The two free functions at the end print to
 * PDF or grab a preview image without any dialog.
 */
#include "views/printing/ReportPrinter.h"

#include "views/printing/GridReport.h"
#include "views/printing/PrintPreview.h"
#include "views/printing/ReportSettingsDialog.h"
#include "views/printing/TextDocumentReport.h"

#include <QApplication>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>
#include <utility>

namespace qel {

namespace {

// Function-local statics shared by every TReportPrinter; an empty function means the real dialog
// or no preview hook.
TReportPrinter::TPrintDialogHook& printDialogHook() {
    static TReportPrinter::TPrintDialogHook hook;
    return hook;
}

TReportPrinter::TPreviewHook& previewHook() {
    static TReportPrinter::TPreviewHook hook;
    return hook;
}

// The page of the category and note reports, which keep no settings.
QPageLayout defaultPageLayout() {
    // A default-constructed settings object gives A4 portrait with 12.7 mm margins, whatever the
    // grid report's stored settings are.
    return TGridReportSettings{}.PageLayout();
}

} // namespace

// The palette starts as the application's, so a grid report styled before SetGridLook is called
// still has colours.
TReportPrinter::TReportPrinter(QWidget* window) : m_window(window), m_palette(QApplication::palette()) {}

void TReportPrinter::SetPrintDialogHook(TPrintDialogHook hook) {
    printDialogHook() = std::move(hook);
}

void TReportPrinter::SetPreviewHook(TPreviewHook hook) {
    previewHook() = std::move(hook);
}

void TReportPrinter::SetSettingsFile(const std::string& path) {
    m_settingsPath = path;
    // Reading replaces any settings set earlier, those given to SetGridSettings included.
    m_settings = LoadGridReportSettings(path);
}

void TReportPrinter::SetGridSettings(const TGridReportSettings& settings) {
    m_settings = settings;
    // Without a settings file the change is kept in memory only.
    if (!m_settingsPath.empty())
        SaveGridReportSettings(m_settingsPath, m_settings);
}

void TReportPrinter::SetGridLook(const TGridStyleSheet* sheet, const QPalette& palette,
                                 bool alternatingRows) {
    // The sheet is copied, so the caller's pointer need not outlive this call; null selects the
    // palette-only styles below.
    m_sheet = sheet ? std::optional<TGridStyleSheet>(*sheet) : std::nullopt;
    m_palette = palette;
    m_alternatingRows = alternatingRows;
}

// On-screen styles off gives the built-in Print sheet; on with a sheet gives that sheet; on
// without one uses the palette alone with the alternating-rows flag. The stored palette is used in
// each case.
void TReportPrinter::configureGridReport(TGridReport& report) const {
    // An empty title leaves whatever title the report already has.
    if (!m_settings.TitleText.isEmpty())
        report.SetTitle(m_settings.TitleText);
    if (!m_settings.OnScreenStyles)
        report.SetStyles(ReportStylesOf(PrintStyleSheet(), m_palette));
    else if (m_sheet)
        report.SetStyles(ReportStylesOf(*m_sheet, m_palette));
    else
        report.SetStyles(ReportStylesOf(m_palette, m_alternatingRows));
}

bool TReportPrinter::print(TPrintReport& report, const QPageLayout& layout, bool keepLayout) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(report.DocumentCaption());
    // Not full page: the printer's page rectangle lies inside the margins, matching the report's
    // paint area with its origin at the top left of the margins.
    printer.setFullPage(false);
    printer.setPageLayout(layout);
    // A set hook stands in for the dialog entirely; its false return cancels just as rejecting the
    // dialog does.
    if (const TPrintDialogHook& hook = printDialogHook()) {
        if (!hook(printer))
            return false;
    } else {
        QPrintDialog dialog(&printer, m_window);
        if (dialog.exec() != QDialog::Accepted)
            return false;
    }
    // Only the grid report keeps what was chosen in the dialog; a changed layout is saved through
    // SetGridSettings, an unchanged one writes nothing.
    if (keepLayout) {
        TGridReportSettings settings = m_settings;
        settings.SetPageLayout(printer.pageLayout());
        if (!(settings == m_settings))
            SetGridSettings(settings);
    }
    // PrintReportOn lays the report out for the printer's layout, which the dialog may have
    // changed from the one passed in.
    const bool printed = PrintReportOn(report, printer);
    // A report shown in the preview goes back to the preview's pages.
    report.Layout(layout);
    return printed;
}

void TReportPrinter::preview(TPrintReport& report, const QPageLayout& layout, bool keepLayout,
                             TGridReport* grid) {
    // Laid out before the window opens so its first page can be shown at once.
    report.Layout(layout);
    // "Print..." prints the report shown; paper or margins changed in the print dialog show in the
    // preview afterwards.
    QPageLayout current = layout;
    // The Print callback must refresh the window, which does not exist yet when the lambda is
    // built; it reads this pointer, set right after construction.
    TFrmPrintPreview* shown = nullptr;
    TFrmPrintPreview window(
        report,
        [this, &report, &current, &shown, keepLayout] {
            // The result is not looked at: a cancelled or failed print still refreshes the
            // preview.
            print(report, current, keepLayout);
            // print() laid the report back out for the old layout, so a layout kept from the
            // dialog (A4 changed to Letter there, say) becomes current and the report is laid out
            // for it again.
            if (keepLayout && !m_settings.PageLayout().isEquivalentTo(current)) {
                current = m_settings.PageLayout();
                report.Layout(current);
            }
            shown->Refresh();
        },
        m_window);
    shown = &window;
    if (grid) {
        // New title, styles or orientation show at once and are kept for the next report.
        window.SetSettingsHandler([this, grid, &current] {
            const std::optional<TGridReportSettings> chosen = TFrmReportSettings::Ask(m_settings, m_window);
            // On cancel the settings, the report and current stay as they were.
            if (!chosen)
                return false;
            SetGridSettings(*chosen);
            // Resetting the title to the caption before configuring means a title cleared in the
            // dialog brings back the view's caption instead of keeping the old title.
            grid->SetTitle(grid->DocumentCaption()); // the view's caption unless a title is set
            configureGridReport(*grid);
            // The orientation may have changed, so the layout is rebuilt from the saved settings
            // and the report laid out for it.
            current = m_settings.PageLayout();
            grid->Layout(current);
            return true;
        });
    }
    window.SetPlacement(m_placement);
    if (const TPreviewHook& hook = previewHook())
        QTimer::singleShot(0, &window, [&window, hook] { hook(window); });
    window.exec();
    // Taken after exec() returns, however the window was closed, and kept for the next preview and
    // for SavePreviewPlacement.
    m_placement = window.Placement();
}

bool TReportPrinter::PrintGrid(const TViewTable& table) {
    TGridReport report(table);
    configureGridReport(report);
    // Paper and margins chosen in the print dialog are saved for the next grid report.
    return print(report, m_settings.PageLayout(), true);
}

void TReportPrinter::PreviewGrid(const TViewTable& table) {
    TGridReport report(table);
    configureGridReport(report);
    // The report is passed again as the grid so the preview offers the settings button.
    preview(report, m_settings.PageLayout(), true, &report);
}

bool TReportPrinter::PrintCategories(const TViewTable& table) {
    TGridReport report(table);
    report.SetTitle(QStringLiteral("Categories"));
    report.SetDocumentCaption(QStringLiteral("Categories"));
    // The category report keeps nothing from the dialog and always starts on the default page.
    return print(report, defaultPageLayout(), false);
}

void TReportPrinter::PreviewCategories(const TViewTable& table) {
    TGridReport report(table);
    report.SetTitle(QStringLiteral("Categories"));
    report.SetDocumentCaption(QStringLiteral("Categories"));
    preview(report, defaultPageLayout(), false);
}

bool TReportPrinter::PrintNote(const QTextDocument& document) {
    TTextDocumentReport report(document, QStringLiteral("Note"));
    return print(report, defaultPageLayout(), false);
}

void TReportPrinter::PreviewNote(const QTextDocument& document) {
    TTextDocumentReport report(document, QStringLiteral("Note"));
    preview(report, defaultPageLayout(), false);
}

bool TReportPrinter::PageSetup() {
    QPrinter printer(QPrinter::HighResolution);
    // The dialog opens on the saved grid layout; on OK the result is saved even when nothing
    // changed.
    printer.setPageLayout(m_settings.PageLayout());
    QPageSetupDialog dialog(&printer, m_window);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    TGridReportSettings settings = m_settings;
    settings.SetPageLayout(printer.pageLayout());
    SetGridSettings(settings);
    return true;
}

// Unlike PrintGrid, the grid's on-screen look is not used: with the on-screen styles on, the
// report keeps the styles it was built with.
bool PrintGridReportToPdf(const TViewTable& table, const TGridReportSettings& settings, const QString& path) {
    TGridReport report(table);
    if (!settings.TitleText.isEmpty())
        report.SetTitle(settings.TitleText);
    if (!settings.OnScreenStyles)
        report.SetStyles(ReportStylesOf(PrintStyleSheet(), QApplication::palette()));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setDocName(report.DocumentCaption());
    printer.setFullPage(false);
    // The settings' layout, margins trimmed to the paper, sets the PDF's pages.
    printer.setPageLayout(settings.PageLayout());
    return PrintReportOn(report, printer);
}

QImage RenderPrintPreviewScreenshot(const TViewTable& table, const TGridReportSettings& settings,
                                    QSize size) {
    TGridReport report(table);
    if (!settings.TitleText.isEmpty())
        report.SetTitle(settings.TitleText);
    report.Layout(settings.PageLayout());
    // Built with no print callback; the window is only shown and grabbed, never run modally.
    TFrmPrintPreview window(report, {});
    window.SetPlacement({size.width(), size.height(), false});
    // Events are processed after showing and again after resizing so layout and painting catch up
    // before the grab.
    window.show();
    QApplication::processEvents();
    window.resize(size);
    QApplication::processEvents();
    QImage image = window.grab().toImage();
    window.close();
    return image;
}

} // namespace qel
