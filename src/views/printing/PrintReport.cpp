/*
 * Shared printing helpers that let a report paint in report units alone. paintArea gives the
 * layout's paintable size in those units, with its origin at 0,0. ReportFont builds pixel-sized
 * fonts in report units. PrintReportOn and RenderPageImage scale the painter from report units to
 * the device before each PaintPage call.
 */
#include "views/printing/PrintReport.h"

#include <QFontDatabase>
#include <QPagedPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace qel {

QRectF TPrintReport::paintArea() const {
    const QRectF points = m_pageLayout.paintRect(QPageLayout::Point);
    return {0, 0, points.width() * kReportUnitsPerPoint, points.height() * kReportUnitsPerPoint};
}

QFont ReportFont(const QString& family, QFont::StyleHint hint, double pointSize, bool bold) {
    QFont font;
    // A missing family falls back to the default family for the style hint.
    if (QFontDatabase::hasFamily(family)) {
        font.setFamily(family);
    } else {
        QFont generic;
        generic.setStyleHint(hint);
        font.setFamily(generic.defaultFamily());
    }
    font.setStyleHint(hint);
    // Report units are pixels under the painter's scale; glyphs are placed unhinted so that widths
    // measured for the layout hold on every device.
    font.setPixelSize(static_cast<int>(std::lround(pointSize * kReportUnitsPerPoint)));
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setBold(bold);
    return font;
}

bool PrintReportOn(TPrintReport& report, QPagedPaintDevice& device) {
    // Laid out for the device's own page layout, so the page count matches what is printed.
    report.Layout(device.pageLayout());
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    const double scaleX = device.logicalDpiX() / kReportUnitsPerInch;
    const double scaleY = device.logicalDpiY() / kReportUnitsPerInch;
    for (int page = 0; page < report.PageCount(); ++page) {
        // A new page is started between pages, never before the first.
        if (page > 0)
            device.newPage();
        painter.save();
        painter.scale(scaleX, scaleY);
        report.PaintPage(painter, page);
        painter.restore();
    }
    // Reports failure both when painting cannot begin and when it cannot end.
    return painter.end();
}

QImage RenderPageImage(TPrintReport& report, int page, double dotsPerInch) {
    const QPageLayout& layout = report.PageLayout();
    const QRectF full = layout.fullRect(QPageLayout::Point);
    const QRectF paint = layout.paintRect(QPageLayout::Point);
    // 72 points to the inch.
    const double pixelsPerPoint = dotsPerInch / 72.0;
    QImage image(std::max(1, static_cast<int>(std::lround(full.width() * pixelsPerPoint))),
                 std::max(1, static_cast<int>(std::lround(full.height() * pixelsPerPoint))),
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Shifts to the paint rectangle so the margins show as white space, then scales report units
    // to image pixels.
    painter.translate(paint.left() * pixelsPerPoint, paint.top() * pixelsPerPoint);
    painter.scale(dotsPerInch / kReportUnitsPerInch, dotsPerInch / kReportUnitsPerInch);
    report.PaintPage(painter, page);
    return image;
}

} // namespace qel
