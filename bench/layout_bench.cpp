// Applying a column layout to the task grid (offscreen): a layout that groups by "Status", sorts by
// "Due Date&Time" descending, moves "Name" first and changes widths, applied to a grid showing the
// initial arrangement; and applying the initial layout back. Best of five runs for 1,000 / 10,000 /
// 100,000 tasks of the demo database.

#include "base/Clock.h"
#include "database/DemoDatabase.h"
#include "database/TMFacade.h"
#include "storage/ByteStream.h"
#include "views/layouts/ColumnLayoutGrid.h"
#include "views/taskgrid/TMTaskViewController.h"
#include "views/taskgrid/TaskGridView.h"

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

using namespace qel;

namespace {

// Times a single call; the caller keeps the smallest of five.
double millisecondsOf(const std::function<void()>& step) {
    const auto start = std::chrono::steady_clock::now();
    step();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    return std::chrono::duration<double, std::milli>(elapsed).count();
}

void bench(int count) {
    TTMFacade facade;
    facade.SetStream(std::make_unique<TMemoryStream>());
    cli::buildDemoDatabase(facade, count, 42, now());

    TTMTaskViewController controller;
    controller.SetFacade(&facade);
    TTMTaskGridView view;
    view.SetController(&controller);
    view.resize(1200, 700);
    view.show();
    // Events are processed so that the grid has shown its columns before the initial layout is
    // captured from it.
    QApplication::processEvents();
    TTaskGridColumnLayout grid(view, controller.GetTaskGridModel());

    TSTColumnList initial;
    CaptureColumnLayout(grid, initial);
    TSTColumnList arranged = initial;
    // Swaps the first column entry with the entry at tcName, which puts "Name" first.
    std::swap(arranged.Columns[0], arranged.Columns[tcName]);
    for (TSTColumn& column : arranged.Columns)
        column.Width += 17;
    arranged.Columns[tcStatus].GroupIndex = 0;
    arranged.SortList = {std::to_string(tcStatus) + "=1", std::to_string(tcDueDateTime) + "=2"};

    double apply = 1e9;
    double back = 1e9;
    int groups = 0;
    for (int run = 0; run < 5; ++run) {
        apply = std::min(apply, millisecondsOf([&] { ApplyColumnLayout(arranged, grid); }));
        // With grouping by status, the model's top-level rows are the groups, so this row count is
        // read as the number of status groups.
        groups = controller.GetTaskGridModel().rowCount();
        // Pending view work from one apply is drained here, outside the timing, so it is not
        // counted in the next measured call.
        QApplication::processEvents();
        back = std::min(back, millisecondsOf([&] { ApplyColumnLayout(initial, grid); }));
        QApplication::processEvents();
    }
    // Read after the initial layout is applied back, so this is the row count without grouping.
    const int rows = controller.GetTaskGridModel().VisibleTaskCount();
    std::printf("%7d tasks (%7d rows, %d status groups): apply grouped+sorted layout %8.2f ms, "
                "apply initial layout %8.2f ms\n",
                count, rows, groups, apply, back);
}

} // namespace

int main(int argc, char** argv) {
    // Runs offscreen unless the environment already chooses a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("Column layout apply (best of 5; goal under 50 ms at 100,000 tasks)\n");
    for (const int count : {1000, 10000, 100000})
        bench(count);
    return 0;
}
