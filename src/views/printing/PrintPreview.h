#pragma once

// The print preview: a modal window that shows one page of a report at a time, painted only when
// it is shown, so a report of thousands of pages opens at once. Buttons (and keys) go to the first,
// previous, next and last page (Home, Page Up, Page Down, End); the zoom is the whole page, the
// page width or a fixed percentage; "Print..." prints the report through the print dialog; "Close"
// or Esc closes the window. The counter reads "Page N of M".

#include "views/printing/PrintSettings.h"

#include <QDialog>
#include <QImage>
#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;

namespace qel {

class TPrintReport;

class TFrmPrintPreview final : public QDialog {
    Q_OBJECT
public:
    // The report must be laid out and outlive the window. onPrint runs for "Print...".
    TFrmPrintPreview(TPrintReport& report, std::function<void()> onPrint, QWidget* parent = nullptr);

    // Offers "Settings..." (the grid report's own settings); the routine changes and re-lays out the
    // report when the user accepts new settings, and says whether it did.
    void SetSettingsHandler(std::function<bool()> onSettings);

    // Size and state before the window opens, and after it closed.
    void SetPlacement(const TPreviewPlacement& placement);
    TPreviewPlacement Placement() const;

    int CurrentPage() const { return m_page; }
    void ShowPage(int page);
    // Paints the shown page again (after the report was laid out anew).
    void Refresh();
    // The zoom entries: "Whole Page", "Page Width", then percentages.
    void SetZoomIndex(int index);
    // How many pages have been painted since the window was made (each shown page once per zoom).
    int RenderedPageCount() const { return m_renderCount; }
    // The image of the page shown.
    const QImage& PageImage() const { return m_image; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void renderShownPage();
    double zoomDotsPerInch() const;
    void updateControls();

    TPrintReport& m_report;
    std::function<void()> m_onPrint;
    std::function<bool()> m_onSettings;
    int m_page = 0;
    int m_renderCount = 0;
    int m_renderedPage = -1;
    double m_renderedDotsPerInch = 0;
    QImage m_image;
    TPreviewPlacement m_placement;

    QPushButton* m_first = nullptr;
    QPushButton* m_previous = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_last = nullptr;
    QComboBox* m_zoom = nullptr;
    QLabel* m_counter = nullptr;
    QPushButton* m_print = nullptr;
    QPushButton* m_settings = nullptr;
    QPushButton* m_close = nullptr;
    QScrollArea* m_scroll = nullptr;
    QLabel* m_pageView = nullptr;
};

} // namespace qel
