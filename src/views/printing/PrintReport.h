#pragma once

// A printed report: a document that lays itself out on pages of a given size and paints any one
// page on request, so that the preview shows a page without laying out or painting the others.
//
// Reports work in report units of a tenth of a point (720 per inch) whatever the device: the page
// is laid out once for a page layout and painted onto a printer, a PDF file or a preview image by
// scaling the painter from report units to the device's resolution. Fonts are sized in report
// units (pixel sizes under that scale), so the layout does not change with the device or the
// preview's zoom.

#include <QFont>
#include <QImage>
#include <QPageLayout>
#include <QRectF>
#include <QString>

class QPainter;
class QPagedPaintDevice;

namespace qel {

// Report units per inch and per point.
inline constexpr double kReportUnitsPerInch = 720.0;
inline constexpr double kReportUnitsPerPoint = 10.0;

class TPrintReport {
public:
    virtual ~TPrintReport() = default;

    // The print job's document name ("Tasks", "Categories", "Note").
    virtual QString DocumentCaption() const = 0;
    // Lays the report out on pages of the layout (its paint rectangle, inside the margins). Cheap
    // enough to run before the preview opens, whatever the size of the report.
    virtual void Layout(const QPageLayout& pageLayout) = 0;
    // The number of pages of the last layout (at least 1).
    virtual int PageCount() const = 0;
    // Paints the page (0-based) with the painter in report units, its origin at the top left corner
    // of the paint rectangle.
    virtual void PaintPage(QPainter& painter, int page) = 0;

    const QPageLayout& PageLayout() const { return m_pageLayout; }

protected:
    // The paint rectangle of the layout in report units, its origin at (0, 0).
    QRectF paintArea() const;
    QPageLayout m_pageLayout;
};

// The font of the family at the point size, in report units. A family that is not installed
// ("Times New Roman", "Tahoma", "MS Sans Serif" on most systems outside Windows) is replaced by the
// platform's font of the style hint (serif or sans serif).
QFont ReportFont(const QString& family, QFont::StyleHint hint, double pointSize, bool bold = false);

// Lays the report out for the printer's page layout and prints every page on it (the printer is
// set up already: a real printer after the print dialog, or a PDF file). False when the painter
// cannot start on the device.
bool PrintReportOn(TPrintReport& report, QPagedPaintDevice& device);

// The whole page (paper with margins, white) as an image at the resolution, for the preview and for
// tests. The report must have been laid out.
QImage RenderPageImage(TPrintReport& report, int page, double dotsPerInch);

} // namespace qel
