/*
 * Shows a laid-out TPrintReport one page at a time as an image inside a scroll area. Buttons, keys
 * and the zoom box all end in ShowPage or renderShownPage. ShowPage clamps the page and updates
 * the counter and buttons. renderShownPage paints only when the page or the effective resolution
 * differs from the last render, and caches the image. Refresh drops that cache after the report
 * has been laid out again. The Settings button stays hidden until SetSettingsHandler supplies a
 * routine.
 */
#include "views/printing/PrintPreview.h"

#include "views/printing/PrintReport.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace qel {

namespace {

constexpr int kWholePage = 0;
constexpr int kPageWidth = 1;
// Zoom box indexes: 0 and 1 are the fitting modes, and from 2 on the entries follow this array in
// order.
constexpr int kPercentages[] = {50, 75, 100, 150, 200};
// Screen pixels per inch at 100 %.
constexpr double kScreenDotsPerInch = 96.0;
// The grey border around the page in the view.
constexpr int kPageBorder = 12;

QPushButton* makeButton(const QString& text, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    // Keeps a focused button from becoming the dialog's default for Enter.
    button->setAutoDefault(false);
    return button;
}

} // namespace

TFrmPrintPreview::TFrmPrintPreview(TPrintReport& report, std::function<void()> onPrint, QWidget* parent)
    : QDialog(parent), m_report(report), m_onPrint(std::move(onPrint)) {
    setObjectName(QStringLiteral("FrmPrintPreview"));
    setWindowTitle(QStringLiteral("Print Preview"));
    setSizeGripEnabled(true);
    setWindowFlag(Qt::WindowMaximizeButtonHint);

    m_first = makeButton(QStringLiteral("First"), QStringLiteral("ButtonFirst"), this);
    m_previous = makeButton(QStringLiteral("Previous"), QStringLiteral("ButtonPrevious"), this);
    m_next = makeButton(QStringLiteral("Next"), QStringLiteral("ButtonNext"), this);
    m_last = makeButton(QStringLiteral("Last"), QStringLiteral("ButtonLast"), this);
    m_zoom = new QComboBox(this);
    m_zoom->setObjectName(QStringLiteral("ComboZoom"));
    m_zoom->addItem(QStringLiteral("Whole Page"));
    m_zoom->addItem(QStringLiteral("Page Width"));
    for (const int percent : kPercentages)
        m_zoom->addItem(QStringLiteral("%1%").arg(percent));
    m_counter = new QLabel(this);
    m_counter->setObjectName(QStringLiteral("LabelPageCounter"));
    m_settings = makeButton(QStringLiteral("Settings..."), QStringLiteral("ButtonSettings"), this);
    m_settings->hide();
    m_print = makeButton(QStringLiteral("Print..."), QStringLiteral("ButtonPrint"), this);
    m_close = makeButton(QStringLiteral("Close"), QStringLiteral("ButtonClose"), this);

    // Created without a parent; the scroll area takes it over in setWidget. The label margin is
    // the grey border that zoomDotsPerInch subtracts.
    m_pageView = new QLabel;
    m_pageView->setObjectName(QStringLiteral("PageView"));
    m_pageView->setAlignment(Qt::AlignCenter);
    m_pageView->setMargin(kPageBorder);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("PageScroll"));
    m_scroll->setWidget(m_pageView);
    // The label fills the viewport, so a page smaller than the view stays centred.
    m_scroll->setWidgetResizable(true);
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);

    auto* bar = new QHBoxLayout;
    bar->addWidget(m_first);
    bar->addWidget(m_previous);
    bar->addWidget(m_counter);
    bar->addWidget(m_next);
    bar->addWidget(m_last);
    bar->addSpacing(16);
    bar->addWidget(m_zoom);
    bar->addStretch(1);
    bar->addWidget(m_settings);
    bar->addWidget(m_print);
    bar->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_scroll, 1);

    connect(m_first, &QPushButton::clicked, this, [this] { ShowPage(0); });
    // Out-of-range pages, such as Previous on the first page, are clamped by ShowPage.
    connect(m_previous, &QPushButton::clicked, this, [this] { ShowPage(m_page - 1); });
    connect(m_next, &QPushButton::clicked, this, [this] { ShowPage(m_page + 1); });
    connect(m_last, &QPushButton::clicked, this, [this] { ShowPage(m_report.PageCount() - 1); });
    // Re-renders only if the resolution actually changed, by the check in renderShownPage.
    connect(m_zoom, &QComboBox::currentIndexChanged, this, [this] { renderShownPage(); });
    connect(m_print, &QPushButton::clicked, this, [this] {
        if (m_onPrint)
            m_onPrint();
    });
    connect(m_settings, &QPushButton::clicked, this, [this] {
        // Refreshes only when the handler reports that it changed the report.
        if (m_onSettings && m_onSettings())
            Refresh(); // the pages may be fewer or more now
    });
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    updateControls();
    // Sizes the window from the stored placement; the resize does not render, because the window
    // is not visible yet.
    SetPlacement(m_placement);
}

void TFrmPrintPreview::SetSettingsHandler(std::function<bool()> onSettings) {
    m_onSettings = std::move(onSettings);
    m_settings->setVisible(static_cast<bool>(m_onSettings));
}

void TFrmPrintPreview::SetPlacement(const TPreviewPlacement& placement) {
    m_placement = placement;
    resize(placement.Width, placement.Height);
    // Changes only the maximized bit and keeps the other window state flags.
    setWindowState(placement.Maximized ? (windowState() | Qt::WindowMaximized)
                                       : (windowState() & ~Qt::WindowMaximized));
}

TPreviewPlacement TFrmPrintPreview::Placement() const {
    TPreviewPlacement placement = m_placement;
    // Reads the live window state rather than the stored placement.
    placement.Maximized = (windowState() & Qt::WindowMaximized) != 0;
    // A maximized window keeps the size it had before.
    if (!placement.Maximized) {
        placement.Width = width();
        placement.Height = height();
    }
    return placement;
}

void TFrmPrintPreview::ShowPage(int page) {
    m_page = std::clamp(page, 0, m_report.PageCount() - 1);
    updateControls();
    renderShownPage();
}

void TFrmPrintPreview::Refresh() {
    // -1 never matches a page, so the same page at the same zoom is painted again.
    m_renderedPage = -1;
    ShowPage(m_page);
}

void TFrmPrintPreview::SetZoomIndex(int index) {
    m_zoom->setCurrentIndex(index);
}

void TFrmPrintPreview::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_PageDown:
        ShowPage(m_page + 1);
        return;
    case Qt::Key_PageUp:
        ShowPage(m_page - 1);
        return;
    case Qt::Key_Home:
        ShowPage(0);
        return;
    case Qt::Key_End:
        ShowPage(m_report.PageCount() - 1);
        return;
    default:
        // Other keys, Esc included, go to QDialog, which rejects the dialog on Esc.
        QDialog::keyPressEvent(event);
    }
}

void TFrmPrintPreview::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Resizes before the first show are skipped; showEvent does the first render.
    if (isVisible())
        renderShownPage();
}

void TFrmPrintPreview::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    renderShownPage();
}

double TFrmPrintPreview::zoomDotsPerInch() const {
    const QSizeF inches = m_report.PageLayout().fullRect(QPageLayout::Inch).size();
    const int index = m_zoom->currentIndex();
    // Fixed percentages, and also the fallback when the page has no size. Index 4 gives 96 × 100 /
    // 100 = 96 dots per inch; a fitting mode with an empty page gets 50 %, i.e. 48.
    if (index >= 2 || inches.isEmpty())
        return kScreenDotsPerInch * kPercentages[std::max(0, index - 2)] / 100.0;
    const QSize viewport = m_scroll->viewport()->size();
    // Covers the label margin on both sides of the page.
    const double room = 2 * kPageBorder + 2;
    // Leaves room for a vertical scroll bar. For example, a viewport 800 wide with a 16-pixel bar
    // fits an 8.5-inch page at (800 − 26 − 16) / 8.5 ≈ 89.2 dots per inch.
    const double byWidth =
        (viewport.width() - room - m_scroll->verticalScrollBar()->sizeHint().width()) / inches.width();
    if (index == kPageWidth)
        return std::max(8.0, byWidth);
    const double byHeight = (viewport.height() - room) / inches.height();
    // Whole Page takes the smaller of the width and height fits.
    return std::max(8.0, std::min(byWidth, byHeight));
}

void TFrmPrintPreview::renderShownPage() {
    const double ratio = devicePixelRatioF();
    // Renders at device pixels; the pixmap's ratio below shows the image at its logical size.
    const double dotsPerInch = zoomDotsPerInch() * ratio;
    if (m_renderedPage == m_page && m_renderedDotsPerInch == dotsPerInch)
        return;
    m_image = RenderPageImage(m_report, m_page, dotsPerInch);
    // Counted so RenderedPageCount can tell cached views from new renders.
    ++m_renderCount;
    m_renderedPage = m_page;
    m_renderedDotsPerInch = dotsPerInch;
    QPixmap pixmap = QPixmap::fromImage(m_image);
    pixmap.setDevicePixelRatio(ratio);
    m_pageView->setPixmap(pixmap);
}

void TFrmPrintPreview::updateControls() {
    const int count = m_report.PageCount();
    m_counter->setText(QStringLiteral("Page %1 of %2").arg(m_page + 1).arg(count));
    // First and Previous are disabled on the first page, Next and Last on the last.
    m_first->setEnabled(m_page > 0);
    m_previous->setEnabled(m_page > 0);
    m_next->setEnabled(m_page + 1 < count);
    m_last->setEnabled(m_page + 1 < count);
}

} // namespace qel
