/*
 * Turns a TViewTable into printed pages. ReportStylesOf builds the colours from a palette,
 * optionally overridden by a grid style sheet. Layout fixes fonts, band heights, column widths and
 * the page count for one page layout. PaintPage then draws a single page, reading only that page's
 * rows from the table's row source. Layout must run before FirstRowOfPage, RowCountOfPage or
 * PaintPage, which all use the row capacities it stores. The group level carried across a page
 * break is found by scanning back from the page's first row and is cached in m_levelBefore, which
 * Layout clears.
 */
#include "views/printing/GridReport.h"

#include "base/Clock.h"
#include "base/FormatSettings.h"
#include "views/stylesheets/GridStyleSheet.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPalette>
#include <algorithm>
#include <cmath>

namespace qel {

namespace {

// Report units in one point; the lengths below are written in points through it.
constexpr double kPoint = kReportUnitsPerPoint;
// Space between a cell's border and its text.
constexpr double kCellPadding = 2 * kPoint;
// The indent of one group level.
constexpr double kLevelIndent = 12 * kPoint;
// Grid widths are screen pixels at 96 per inch.
constexpr double kUnitsPerGridPixel = kReportUnitsPerInch / 96.0;

// An invalid (unset) QColor falls through to the fallback, so nested calls pick the first valid
// colour in order.
QColor orElse(const QColor& colour, const QColor& fallback) {
    return colour.isValid() ? colour : fallback;
}

// Passes the string's size explicitly, so embedded zero bytes are kept rather than ending the
// text.
QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Rounds up to whole report units, so each band height starts from a whole line height.
double lineHeight(const QFont& font) {
    return std::ceil(QFontMetricsF(font).height());
}

} // namespace

// Starts from the palette styles and lets the sheet override them field by field; grid lines
// always keep the palette colour.
TReportStyles ReportStylesOf(const TGridStyleSheet& sheet, const QPalette& palette) {
    TReportStyles styles = ReportStylesOf(palette, sheet.HasAlternatingRows());
    const TGridStyle& even = sheet.Style(gsEvenRow);
    const TGridStyle& odd = sheet.Style(gsOddRow);
    const TGridStyle& content = sheet.Style(gsContent);
    // Even rows take the even-row style, else the content style, else the palette base.
    styles.EvenRowBackground = orElse(even.Background, orElse(content.Background, styles.EvenRowBackground));
    // When rows alternate, an unset odd-row colour falls back to the even-row colour just chosen,
    // not to the palette's alternate base.
    styles.OddRowBackground = sheet.HasAlternatingRows() ? orElse(odd.Background, styles.EvenRowBackground)
                                                         : styles.EvenRowBackground;
    styles.ContentText = orElse(even.TextColor, orElse(content.TextColor, styles.ContentText));
    const TGridStyle& group = sheet.Style(gsGroupRow);
    styles.GroupRowBackground = orElse(group.Background, styles.GroupRowBackground);
    styles.GroupRowText = orElse(group.TextColor, styles.GroupRowText);
    const TGridStyle& header = sheet.Style(gsHeader);
    styles.HeaderBackground = orElse(header.Background, styles.HeaderBackground);
    styles.HeaderText = orElse(header.TextColor, styles.HeaderText);
    // An empty family and a size of 0 are passed through as they are; Layout reads them as its
    // serif family and 8 points.
    styles.HeaderFamily = header.FontFamily;
    styles.HeaderPointSize = header.PointSize;
    // A header with no font family of its own is printed bold whatever the sheet's Bold says.
    styles.HeaderBold = header.Bold || header.FontFamily.isEmpty();
    return styles;
}

// Sets every colour from the palette, so only the three header font fields keep their
// TReportStyles defaults.
TReportStyles ReportStylesOf(const QPalette& palette, bool alternatingRows) {
    TReportStyles styles;
    styles.EvenRowBackground = palette.color(QPalette::Base);
    styles.OddRowBackground =
        alternatingRows ? palette.color(QPalette::AlternateBase) : styles.EvenRowBackground;
    styles.ContentText = palette.color(QPalette::Text);
    styles.GroupRowBackground = palette.color(QPalette::Window);
    styles.GroupRowText = palette.color(QPalette::WindowText);
    styles.HeaderBackground = palette.color(QPalette::Button);
    styles.HeaderText = palette.color(QPalette::ButtonText);
    styles.GridLines = palette.color(QPalette::Mid);
    return styles;
}

// Title and print-job caption both start as the table's title; nothing is laid out yet, so
// PageCount is 1 until Layout runs.
TGridReport::TGridReport(const TViewTable& table)
    : m_table(table), m_title(fromUtf8(table.Title)), m_caption(fromUtf8(table.Title)),
      m_date(QString::fromStdString(dateToText(today()))) {}

void TGridReport::SetPrintDate(TDateTime date) {
    m_date = QString::fromStdString(dateToText(date));
}

void TGridReport::Layout(const QPageLayout& pageLayout) {
    m_pageLayout = pageLayout;
    // Cached group levels are keyed by a page's first row, and those rows move when the capacities
    // change.
    m_levelBefore.clear();
    const QRectF area = paintArea();
    m_width = area.width();
    m_height = area.height();

    m_titleFont = ReportFont(QStringLiteral("Times New Roman"), QFont::Serif, 16, true);
    m_pageFont = ReportFont(QStringLiteral("Tahoma"), QFont::SansSerif, 8);
    m_bodyFont = ReportFont(QStringLiteral("Times New Roman"), QFont::Serif, 8);
    m_groupFont = ReportFont(QStringLiteral("Times New Roman"), QFont::Serif, 8, true);
    const QString headerFamily =
        m_styles.HeaderFamily.isEmpty() ? QStringLiteral("Times New Roman") : m_styles.HeaderFamily;
    // A named family gets a sans-serif hint, which ReportFont uses only when that family is not
    // installed.
    const QFont::StyleHint headerHint = m_styles.HeaderFamily.isEmpty() ? QFont::Serif : QFont::SansSerif;
    m_headerFont =
        ReportFont(headerFamily, headerHint, m_styles.HeaderPointSize > 0 ? m_styles.HeaderPointSize : 8,
                   m_styles.HeaderBold);

    m_pageHeaderHeight = lineHeight(m_pageFont) + 4 * kPoint;
    m_pageFooterHeight = lineHeight(m_pageFont) + 4 * kPoint;
    // No title takes no height, so the first page then holds as many rows as the others.
    m_titleHeight = m_title.isEmpty() ? 0 : lineHeight(m_titleFont) + 8 * kPoint;
    m_columnHeaderHeight = lineHeight(m_headerFont) + 2 * kCellPadding;
    // Group and data rows share one height, the taller of the two fonts, which the page-break
    // arithmetic relies on.
    m_rowHeight = std::max(lineHeight(m_bodyFont), lineHeight(m_groupFont)) + 2 * kCellPadding;

    // The grid's widths keep their proportions and fill the page width.
    double gridWidth = 0;
    // A width of 0 or less counts as one pixel, so no column vanishes or goes negative. For
    // example, widths of 100 and 300 pixels get a quarter and three quarters of the page width.
    for (const TViewColumn& column : m_table.Columns)
        gridWidth += std::max(1, column.Width) * kUnitsPerGridPixel;
    // gridWidth is 0 only when there are no columns; the scale is then unused.
    const double scale = gridWidth > 0 ? m_width / gridWidth : 1;
    m_columnWidths.clear();
    for (const TViewColumn& column : m_table.Columns)
        m_columnWidths.push_back(std::max(1, column.Width) * kUnitsPerGridPixel * scale);

    const double rowsTop = m_pageHeaderHeight + m_columnHeaderHeight;
    const double rowsBottom = m_height - m_pageFooterHeight;
    // Capacity is floored and at least one row, even when a row does not fit. For example, 100
    // units below the column headers with a row height of 12 gives floor(8.33) = 8 rows.
    m_rowsPerPage = std::max(1, static_cast<int>(std::floor((rowsBottom - rowsTop) / m_rowHeight)));
    m_rowsOnFirstPage =
        std::max(1, static_cast<int>(std::floor((rowsBottom - rowsTop - m_titleHeight) / m_rowHeight)));
    // A missing row source counts as no rows, giving one page with only the headers.
    const int rows = m_table.Rows ? m_table.Rows->RowCount() : 0;
    m_pageCount = 1;
    // Ceiling division of the rows after the first page. With 40 rows on the first page, 50 per
    // page after that and 141 rows: 1 + (101 + 49) / 50 = 4 pages, holding 40, 50, 50 and 1 rows.
    if (rows > m_rowsOnFirstPage)
        m_pageCount += (rows - m_rowsOnFirstPage + m_rowsPerPage - 1) / m_rowsPerPage;
}

int TGridReport::FirstRowOfPage(int page) const {
    // With the numbers above, page 2 starts at 40 + 50 = 90.
    return page == 0 ? 0 : m_rowsOnFirstPage + (page - 1) * m_rowsPerPage;
}

int TGridReport::RowCountOfPage(int page) const {
    const int rows = m_table.Rows ? m_table.Rows->RowCount() : 0;
    const int first = FirstRowOfPage(page);
    const int capacity = page == 0 ? m_rowsOnFirstPage : m_rowsPerPage;
    // The last page gets the remainder, e.g. 141 - 140 = 1; a page past the end gets 0.
    return std::clamp(rows - first, 0, capacity);
}

// The nearest group row above holds the level in force; with none above, the level is 0. Callers
// pass only a first row of a page that has rows, so the row source is present. The result is
// cached, so painting the same page again does not rescan.
int TGridReport::groupLevelBefore(int row) {
    const auto known = m_levelBefore.find(row);
    if (known != m_levelBefore.end())
        return known->second;
    int level = 0;
    TViewRow each;
    for (int index = row - 1; index >= 0; --index) {
        m_table.Rows->GetRow(index, each);
        if (each.IsGroup) {
            level = each.Level;
            break;
        }
    }
    m_levelBefore[row] = level;
    return level;
}

// Draws the date, the title on the first page, the column headers, the rows and then the footer,
// top to bottom, in report units from the paint area's top-left corner. The painter state is saved
// and restored, so the caller's pen and font survive.
void TGridReport::PaintPage(QPainter& painter, int page) {
    painter.save();
    const QPen gridPen(m_styles.GridLines, 0.5 * kPoint);
    const QPen textPen(Qt::black);

    // Page header: the print date at the right.
    painter.setFont(m_pageFont);
    painter.setPen(textPen);
    const QRectF headerRect(0, 0, m_width, m_pageHeaderHeight - 2 * kPoint);
    painter.drawText(headerRect, Qt::AlignRight | Qt::AlignTop, m_date);

    // y is the top of the next band.
    double y = m_pageHeaderHeight;
    if (page == 0 && !m_title.isEmpty()) {
        painter.setFont(m_titleFont);
        painter.drawText(QRectF(0, y, m_width, m_titleHeight), Qt::AlignLeft | Qt::AlignTop, m_title);
        y += m_titleHeight;
    }

    // Column headers, again on every page.
    painter.setFont(m_headerFont);
    const QFontMetricsF headerMetrics(m_headerFont);
    double x = 0;
    for (std::size_t column = 0; column < m_columnWidths.size(); ++column) {
        const QRectF cell(x, y, m_columnWidths[column], m_columnHeaderHeight);
        painter.fillRect(cell, m_styles.HeaderBackground);
        painter.setPen(gridPen);
        painter.drawRect(cell);
        painter.setPen(m_styles.HeaderText);
        // Captions are cut with an ellipsis to the cell width less the padding on both sides.
        const QRectF textRect = cell.adjusted(kCellPadding, 0, -kCellPadding, 0);
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                         headerMetrics.elidedText(fromUtf8(m_table.Columns[column].Caption), Qt::ElideRight,
                                                  textRect.width()));
        x += m_columnWidths[column];
    }
    y += m_columnHeaderHeight;

    // The rows of the page.
    const int first = FirstRowOfPage(page);
    const int count = RowCountOfPage(page);
    // The level carries over from rows on earlier pages. It is looked up only when the page has
    // rows, because the lookup reads the row source.
    int groupLevel = count > 0 ? groupLevelBefore(first) : 0;
    const QFontMetricsF bodyMetrics(m_bodyFont);
    const QFontMetricsF groupMetrics(m_groupFont);
    TViewRow row;
    for (int index = first; index < first + count; ++index) {
        m_table.Rows->GetRow(index, row);
        const QRectF line(0, y, m_width, m_rowHeight);
        if (row.IsGroup) {
            groupLevel = row.Level;
            // Level 1 captions are not indented; each deeper level adds one indent, and the row
            // gets only a bottom rule instead of cell borders.
            const double indent = std::max(0, row.Level - 1) * kLevelIndent;
            painter.fillRect(line, m_styles.GroupRowBackground);
            painter.setPen(gridPen);
            painter.drawLine(line.bottomLeft(), line.bottomRight());
            painter.setFont(m_groupFont);
            painter.setPen(m_styles.GroupRowText);
            const QRectF textRect = line.adjusted(indent + kCellPadding, 0, -kCellPadding, 0);
            painter.drawText(
                textRect, Qt::AlignLeft | Qt::AlignVCenter,
                groupMetrics.elidedText(fromUtf8(row.GroupCaption), Qt::ElideRight, textRect.width()));
        } else {
            // Data rows sit under their group; tree nodes are indented by their own level.
            const int level = row.Level > 0 ? row.Level - 1 : groupLevel;
            // Data rows sit one indent deeper than their group's caption. Under a level 2 group, a
            // row with Level 0 is indented 2 steps; a tree node with Level 3 is also indented 2.
            const double indent = level * kLevelIndent;
            // Stripes follow the absolute row index, group rows included, so they continue across
            // page breaks.
            painter.fillRect(line, index % 2 == 0 ? m_styles.EvenRowBackground : m_styles.OddRowBackground);
            painter.setFont(m_bodyFont);
            x = 0;
            for (std::size_t column = 0; column < m_columnWidths.size(); ++column) {
                const QRectF cell(x, y, m_columnWidths[column], m_rowHeight);
                painter.setPen(gridPen);
                painter.drawRect(cell);
                x += m_columnWidths[column];
                // Rows with fewer cells than columns still get borders for the remaining columns.
                if (column >= row.Cells.size())
                    continue;
                const TViewCell& value = row.Cells[column];
                // Only the first column carries the indent.
                const double left = column == 0 ? indent : 0;
                const QRectF textRect = cell.adjusted(left + kCellPadding, 0, -kCellPadding, 0);
                // A deep indent in a narrow column can leave no room for text; the border is still
                // drawn.
                if (textRect.width() <= 0)
                    continue;
                painter.setPen(m_styles.ContentText);
                // A boolean cell that carries text prints that text like any other cell.
                if (m_table.Columns[column].Kind == EViewCellKind::Boolean && value.Text.empty()) {
                    // A check box, ticked for a true value.
                    const double side = std::min(textRect.height() - 2 * kPoint, 7 * kPoint);
                    const QRectF box(textRect.center().x() - side / 2, textRect.center().y() - side / 2, side,
                                     side);
                    painter.setPen(QPen(m_styles.ContentText, 0.5 * kPoint));
                    painter.drawRect(box);
                    // A cell with no value shows an empty box.
                    if (value.HasValue && value.Value != 0) {
                        painter.drawLine(QPointF(box.left() + side * 0.2, box.top() + side * 0.55),
                                         QPointF(box.left() + side * 0.42, box.bottom() - side * 0.2));
                        painter.drawLine(QPointF(box.left() + side * 0.42, box.bottom() - side * 0.2),
                                         QPointF(box.right() - side * 0.15, box.top() + side * 0.2));
                    }
                    continue;
                }
                const Qt::Alignment alignment =
                    m_table.Columns[column].Kind == EViewCellKind::Number ? Qt::AlignRight : Qt::AlignLeft;
                painter.drawText(
                    textRect, alignment | Qt::AlignVCenter,
                    bodyMetrics.elidedText(fromUtf8(value.Text), Qt::ElideRight, textRect.width()));
            }
        }
        y += m_rowHeight;
    }

    // Page footer: the page number in the middle.
    painter.setFont(m_pageFont);
    painter.setPen(textPen);
    // Page numbers are 1-based, and the total is the count set by Layout.
    const QRectF footerRect(0, m_height - m_pageFooterHeight + 2 * kPoint, m_width,
                            m_pageFooterHeight - 2 * kPoint);
    painter.drawText(footerRect, Qt::AlignHCenter | Qt::AlignBottom,
                     QStringLiteral("Page %1 of %2").arg(page + 1).arg(m_pageCount));
    painter.restore();
}

} // namespace qel
