// One change in the filter bar until the task grid shows its result: the bar rebuilds the work
// filter, the task list's controller refilters its model once, and a tree view over the model
// takes the change in (offscreen). Two changes are timed: "Completion" set to "Uncompleted" (or
// back), and a status checked in the "Status" check list as its pop-up's Ok posts it. Best of five
// runs for 1,000 / 10,000 / 100,000 tasks.

#include "base/Clock.h"
#include "database/DemoDatabase.h"
#include "database/TMFacade.h"
#include "storage/ByteStream.h"
#include "views/filterbar/TMFilterCtrl.h"
#include "views/framework/TMPopupEdit.h"
#include "views/taskgrid/TMTaskViewController.h"

#include <QApplication>
#include <QComboBox>
#include <QTreeView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>

using namespace qel;

namespace {

double best(const std::function<void(int run)>& change) {
    double fastest = 1e9;
    for (int run = 0; run < 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
        change(run);
        // The view lays out the changed rows.
        QCoreApplication::processEvents();
        const auto elapsed = std::chrono::steady_clock::now() - start;
        fastest = std::min(fastest, std::chrono::duration<double, std::milli>(elapsed).count());
    }
    return fastest;
}

void bench(int count) {
    TTMFacade facade;
    facade.SetStream(std::make_unique<TMemoryStream>());
    cli::buildDemoDatabase(facade, count, 42, now());

    TTMTaskViewController tasks;
    QTreeView view;
    view.setUniformRowHeights(true);
    tasks.SetFacade(&facade);
    tasks.SetTaskGridView(&view);
    view.resize(800, 600);
    view.show();

    TTMFilterCtrl filter;
    TFilterBar bar;
    filter.SetFacade(&facade);
    filter.SetFilterBar(&bar);
    bar.show();
    QCoreApplication::processEvents();

    QComboBox& completion = *bar.GetCompletionEdit();
    const double completed = best([&](int run) { completion.setCurrentIndex(run % 2 == 0 ? 2 : 0); });
    const int shownUncompleted = tasks.GetTaskGridModel().VisibleTaskCount();

    completion.setCurrentIndex(2);
    TTMArrayFilterDataObject& statuses = *filter.GetArrayObject(1);
    TTMPopupEdit& statusRow = *bar.GetPopupEdit(1);
    const double status = best([&](int run) {
        statuses.Items()[1].Checked = run % 2 == 0; // "Open"
        statusRow.PostEditValue(QString::fromStdString(statuses.ToString()));
    });
    std::printf("%7d tasks | Completion change %7.2f ms (%d shown) | Status check %7.2f ms (%d shown)\n",
                count, completed, shownUncompleted, status, tasks.GetTaskGridModel().VisibleTaskCount());
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (int count : {1'000, 10'000, 100'000})
        bench(count);
    return 0;
}
