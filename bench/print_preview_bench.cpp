// The print preview of the grid report (offscreen): for 1,000 / 10,000 / 100,000 tasks in groups,
// the time from asking for the preview until its first page is painted (layout, window, first
// page), the time to show the last page, and, for scale, the time to read every row of the view once
// through its row source (the preview's figure as a multiple of it). Best of five runs. With a file
// name as the argument the preview window of 1,000 tasks is also saved there as a PNG image, with a
// second one the printed PDF of 1,000 tasks. Printing to a PDF file is timed for 1,000 and 10,000.

#include "exchange/ViewTable.h"
#include "views/printing/GridReport.h"
#include "views/printing/PrintPreview.h"
#include "views/printing/PrintSettings.h"
#include "views/printing/ReportPrinter.h"

#include <QApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

using namespace qel;

namespace {

double millisecondsOf(const std::function<void()>& step) {
    const auto start = std::chrono::steady_clock::now();
    step();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    return std::chrono::duration<double, std::milli>(elapsed).count();
}

const char* const kStatuses[] = {"Created", "Open", "Waiting", "Put On Hold", "Cancelled", "Ok"};
const char* const kPriorities[] = {"Lowest", "Low", "Normal", "High", "Highest", "Urgent"};

// Tasks grouped by status, as the grid shows them with a "Status" group.
TViewTable makeTable(TViewRowList& rows, int count) {
    rows.Rows.clear();
    rows.Rows.reserve(static_cast<std::size_t>(count) + 6);
    const int perGroup = (count + 5) / 6;
    for (int index = 0; index < count; ++index) {
        if (index % perGroup == 0) {
            TViewRow group;
            group.Level = 1;
            group.IsGroup = true;
            group.GroupCaption = std::string("Status : ") + kStatuses[index / perGroup];
            rows.Rows.push_back(group);
        }
        TViewRow row;
        row.Cells = {{"Task number " + std::to_string(index + 1) + " of the team's list", 0, false},
                     {kPriorities[index % 6], 0, false},
                     {"14.03.2026 10:00", 46095.4167, true},
                     {std::to_string(index % 101) + "%", static_cast<double>(index % 101), true},
                     {"", index % 3 == 0 ? 1.0 : 0.0, true}};
        rows.Rows.push_back(row);
    }
    TViewTable table;
    table.Title = "Tasks";
    table.Columns = {{"FTaskName", "Task Name", 260},
                     {"FPriority", "Priority", 70},
                     {"FDueDate", "Due Date&Time", 110, EViewCellKind::Date},
                     {"FPercent", "% Complete", 70, EViewCellKind::Number},
                     {"FDone", "Done", 40, EViewCellKind::Boolean}};
    table.Rows = &rows;
    return table;
}

void bench(int count, const QString& pdfPath) {
    TViewRowList rows;
    const TViewTable table = makeTable(rows, count);
    const TGridReportSettings settings;

    double readAll = 1e9;
    double firstPage = 1e9;
    double lastPage = 1e9;
    int pages = 0;
    for (int run = 0; run < 5; ++run) {
        readAll = std::min(readAll, millisecondsOf([&] {
                               TViewRow row;
                               std::size_t bytes = 0;
                               for (int index = 0; index < rows.RowCount(); ++index) {
                                   rows.GetRow(index, row);
                                   for (const TViewCell& cell : row.Cells)
                                       bytes += cell.Text.size();
                               }
                               if (bytes == 0)
                                   std::puts("");
                           }));
        TGridReport report(table);
        std::unique_ptr<TFrmPrintPreview> preview;
        firstPage = std::min(firstPage, millisecondsOf([&] {
                                 report.Layout(settings.PageLayout());
                                 preview =
                                     std::make_unique<TFrmPrintPreview>(report, std::function<void()>{});
                                 preview->SetPlacement({1200, 900, false});
                                 preview->show();
                                 QApplication::processEvents();
                             }));
        pages = report.PageCount();
        lastPage = std::min(lastPage, millisecondsOf([&] {
                                preview->ShowPage(pages - 1);
                                QApplication::processEvents();
                            }));
        preview->close();
    }
    // Printing the whole report to a PDF file (as after the print dialog), for the smaller counts.
    if (count <= 10000) {
        const double print = millisecondsOf([&] { PrintGridReportToPdf(table, settings, pdfPath); });
        std::printf("%7d tasks, %5d pages: print to PDF %8.1f ms\n", count, pages, print);
    }
    std::printf("%7d tasks, %5d pages: preview to first page %7.1f ms (%6.1f x reading all rows %6.2f ms), "
                "last page %6.1f ms\n",
                count, pages, firstPage, firstPage / std::max(readAll, 1e-3), readAll, lastPage);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QTemporaryDir folder;
    const QString pdfPath =
        argc > 2 ? QString::fromLocal8Bit(argv[2]) : folder.filePath(QStringLiteral("report.pdf"));
    for (const int count : {1000, 10000, 100000})
        bench(count, count == 1000 && argc > 2 ? pdfPath : folder.filePath(QStringLiteral("report.pdf")));
    if (argc > 1) {
        TViewRowList rows;
        const TViewTable table = makeTable(rows, 1000);
        const QImage image = RenderPrintPreviewScreenshot(table, TGridReportSettings{}, QSize(1100, 820));
        std::printf("screenshot %s: %s\n", argv[1],
                    image.save(QString::fromLocal8Bit(argv[1])) ? "saved" : "failed");
    }
    return 0;
}
