/*
 * Prints a clone of a rich-text document in report units: the clone's layout is bound to a 1×1
 * image whose resolution is 720 dots per inch, so QTextDocument paginates in those units. Layout
 * strips the root frame's margin, padding and border and sets the page size to the paint area,
 * after which the document's own page count is the report's; PaintPage shifts the painter up by
 * whole page heights and draws that page's slice only.
 */
#include "views/printing/TextDocumentReport.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextDocument>
#include <QTextFrame>
#include <algorithm>
#include <cmath>
#include <utility>

namespace qel {

TTextDocumentReport::TTextDocumentReport(const QTextDocument& document, QString caption)
    : m_caption(std::move(caption)), m_layoutDevice(1, 1, QImage::Format_RGB32),
      m_document(document.clone()) {
    // QImage takes dots per metre: 720 / 0.0254 is about 28346.46, rounded to 28346.
    const int dotsPerMeter = static_cast<int>(std::lround(kReportUnitsPerInch / 0.0254));
    m_layoutDevice.setDotsPerMeterX(dotsPerMeter);
    m_layoutDevice.setDotsPerMeterY(dotsPerMeter);
    m_document->documentLayout()->setPaintDevice(&m_layoutDevice);
}

TTextDocumentReport::~TTextDocumentReport() = default;

void TTextDocumentReport::Layout(const QPageLayout& pageLayout) {
    m_pageLayout = pageLayout;
    const QRectF area = paintArea();
    // The document's own margin would come on top of the page margins.
    QTextFrameFormat frame = m_document->rootFrame()->frameFormat();
    frame.setMargin(0);
    frame.setPadding(0);
    frame.setBorder(0);
    m_document->rootFrame()->setFrameFormat(frame);
    // Setting the page size makes the document break into pages of the paint area, and pageCount()
    // counts them.
    m_document->setPageSize(area.size());
}

int TTextDocumentReport::PageCount() const {
    // An empty document still prints one blank page.
    return std::max(1, m_document->pageCount());
}

void TTextDocumentReport::PaintPage(QPainter& painter, int page) {
    const QRectF area = paintArea();
    painter.save();
    painter.setClipRect(area);
    // Page n starts n paint-area heights down the continuous layout: with an area 9000 units high,
    // page 2 is drawn from y 18000 at the top of the area.
    painter.translate(0, -page * area.height());
    QAbstractTextDocumentLayout::PaintContext context;
    // The clip is in document coordinates so the layout draws only this page's slice; the
    // painter's clip cuts what overlaps the area.
    context.clip = QRectF(0, page * area.height(), area.width(), area.height());
    // Text is drawn black whatever the application palette.
    context.palette.setColor(QPalette::Text, Qt::black);
    m_document->documentLayout()->draw(&painter, context);
    painter.restore();
}

} // namespace qel
