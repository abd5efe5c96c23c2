#pragma once

// The grid report: a view's rows (the task grid, the resource grid or the category tree, as plain
// rows) printed as a table. The report title is printed on the first page only (16-point bold
// "Times New Roman"); every page has a header with the print date and a footer with "Page N of M"
// (8-point "Tahoma"), the column headers again, then as many rows as fit (8-point "Times New
// Roman"). Columns keep the proportions of the grid's widths, scaled to the page width. Group rows
// span the page and are indented by their level; data rows are indented by the level of the group
// they are in, tree nodes by their own level.
//
// Every row has the same height, so long texts are cut to their column with an ellipsis rather
// than wrapped. That makes the page breaks a matter of arithmetic: the report is laid out for any
// number of rows at once, and a page reads only its own rows from the row source when painted.

#include "base/DateTime.h"
#include "exchange/ViewTable.h"
#include "views/printing/PrintReport.h"

#include <QColor>
#include <QString>
#include <map>

class QPalette;

namespace qel {

class TGridStyleSheet;

// The colours (and the column header font) a grid report is printed in.
struct TReportStyles {
    QColor EvenRowBackground = Qt::white;
    QColor OddRowBackground = Qt::white;
    QColor ContentText = Qt::black;
    QColor GroupRowBackground = Qt::white;
    QColor GroupRowText = Qt::black;
    QColor HeaderBackground = Qt::white;
    QColor HeaderText = Qt::black;
    QColor GridLines = QColor(0xA0, 0xA0, 0xA0);
    // Empty: the body font's family. 0: 8 points.
    QString HeaderFamily;
    int HeaderPointSize = 0;
    bool HeaderBold = true;
};

// The styles of a style sheet; colours it leaves unset come from the palette.
TReportStyles ReportStylesOf(const TGridStyleSheet& sheet, const QPalette& palette);
// The styles of a grid in the platform's look (no style sheet): its palette's base and alternate
// base for the rows (alternating only when the grid alternates them), button colours for the headers.
TReportStyles ReportStylesOf(const QPalette& palette, bool alternatingRows);

class TGridReport final : public TPrintReport {
public:
    // The table and its row source must outlive the report.
    explicit TGridReport(const TViewTable& table);

    // The text printed on the first page; empty prints no title.
    void SetTitle(const QString& title) { m_title = title; }
    const QString& Title() const { return m_title; }
    // The print job's name; the table's title by default.
    void SetDocumentCaption(const QString& caption) { m_caption = caption; }
    void SetStyles(const TReportStyles& styles) { m_styles = styles; }
    // The date in the page headers (the short date text); today by default.
    void SetPrintDate(TDateTime date);

    QString DocumentCaption() const override { return m_caption; }
    void Layout(const QPageLayout& pageLayout) override;
    int PageCount() const override { return m_pageCount; }
    void PaintPage(QPainter& painter, int page) override;

    // The rows of a page: the index of its first row and their number.
    int FirstRowOfPage(int page) const;
    int RowCountOfPage(int page) const;

private:
    int groupLevelBefore(int row);

    const TViewTable& m_table;
    QString m_title;
    QString m_caption;
    TReportStyles m_styles;
    QString m_date;

    QFont m_titleFont;
    QFont m_pageFont;
    QFont m_bodyFont;
    QFont m_groupFont;
    QFont m_headerFont;
    double m_width = 0;
    double m_height = 0;
    double m_pageHeaderHeight = 0;
    double m_pageFooterHeight = 0;
    double m_titleHeight = 0;
    double m_columnHeaderHeight = 0;
    double m_rowHeight = 0;
    std::vector<double> m_columnWidths;
    int m_rowsOnFirstPage = 1;
    int m_rowsPerPage = 1;
    int m_pageCount = 1;
    // The group level in force before the first row of each page painted so far.
    std::map<int, int> m_levelBefore;
};

} // namespace qel
