// Opening the task dialog on a large database: the demo database of 100,000 tasks with its team
// brought to 50 resources. Measured as the user waits for it: the working copy built from the task
// (or a new one), the dialog built and filled, and shown until it is exposed on the offscreen
// platform. Best of five runs for "Create Task" and "Edit Task", and for the category drop-down
// opened the first time.

#include "base/Clock.h"
#include "database/DemoDatabase.h"
#include "database/TMFacade.h"
#include "model/TMResource.h"
#include "storage/ByteStream.h"
#include "views/framework/TMPopupEdit.h"
#include "views/taskeditor/TaskDialog.h"

#include <QApplication>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

using namespace qel;

namespace {

// Best of five runs of the step: its whole time, or the part it measures itself into *measured.
double best(const std::function<void()>& step, const double* measured = nullptr) {
    double fastest = 1e9;
    for (int run = 0; run < 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
        step();
        const auto elapsed = std::chrono::steady_clock::now() - start;
        const double ms = measured ? *measured : std::chrono::duration<double, std::milli>(elapsed).count();
        fastest = std::min(fastest, ms);
    }
    return fastest;
}

void open(TTMFacade& facade, TFrmBaseEdit::EMode mode, ITMTask* task) {
    TTaskDataObject data =
        task ? TaskDataOf(*task, *facade.GetResourceManager(), *facade.GetAssignmentManager())
             : NewTaskData(*facade.GetResourceManager());
    TFrmTask dialog(nullptr, mode, data, facade);
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog))
        std::printf("the dialog was not exposed\n");
    dialog.Cancel();
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TTMFacade facade;
    facade.SetStream(std::make_unique<TMemoryStream>());
    cli::buildDemoDatabase(facade, 100000, 42, now());
    ITMResourceManager& resources = *facade.GetResourceManager();
    for (int i = resources.GetCount(); i < 50; ++i) {
        ITMResource& resource = resources.NewResource();
        resource.SetName("Member " + std::to_string(i));
        resource.SetEMail("member" + std::to_string(i) + "@example.org");
    }
    ITMTaskManager& tasks = *facade.GetTaskManager();
    ITMTask& task = tasks.GetTask(tasks.GetCount() / 2);
    std::printf("%d tasks, %d resources, %d categories\n", tasks.GetCount(), resources.GetCount(),
                facade.GetCategoryManager()->GetCount() - 1);
    double dropDownMs = 0;
    open(facade, TFrmBaseEdit::EMode::New, nullptr); // the first window pays for fonts and styles
    std::printf("Create Task opened in %.1f ms (best of 5)\n",
                best([&] { open(facade, TFrmBaseEdit::EMode::New, nullptr); }));
    std::printf("Edit Task opened in %.1f ms (best of 5)\n",
                best([&] { open(facade, TFrmBaseEdit::EMode::Edit, &task); }));
    // The category drop-down builds its tree, with the task counts, when it first opens.
    std::printf("category drop-down first opened in %.1f ms (best of 5)\n",
                best(
                    [&] {
                        TTaskDataObject data = NewTaskData(*facade.GetResourceManager());
                        TFrmTask dialog(nullptr, TFrmBaseEdit::EMode::New, data, facade);
                        dialog.show();
                        if (!QTest::qWaitForWindowExposed(&dialog))
                            std::printf("the dialog was not exposed\n");
                        const auto start = std::chrono::steady_clock::now();
                        dialog.GetCategoryEdit().DropDown();
                        QCoreApplication::processEvents();
                        dropDownMs = std::chrono::duration<double, std::milli>(
                                         std::chrono::steady_clock::now() - start)
                                         .count();
                        dialog.GetCategoryEdit().CloseUp();
                        dialog.Cancel();
                    },
                    &dropDownMs));
    return 0;
}
