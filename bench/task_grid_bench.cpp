// The task grid's three rebuilds on the demo database: a refilter (the work filter over every task,
// then the sort and grouping in force), a sort by other columns, and a regroup - each while a
// selection model holds a focused row and a few selected rows, as the grid does. Best of five runs
// for 1,000 / 10,000 / 100,000 tasks.

#include "base/Clock.h"
#include "database/DemoDatabase.h"
#include "database/TMFacade.h"
#include "filter/TMFilterManager.h"
#include "storage/ByteStream.h"
#include "views/taskgrid/TaskGridModel.h"

#include <QItemSelectionModel>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace qel;

namespace {

using TSort = TTMTaskGridModel::TSortColumn;

// Best of five runs of the step; before each run, reset puts the model back where the step starts
// and refreshes it, so the step computes the keys of every column it adds.
double best(TTMTaskGridModel& model, const std::function<void()>& reset, const std::function<void()>& step) {
    double fastest = 1e9;
    for (int run = 0; run < 5; ++run) {
        reset();
        model.Refresh();
        const auto start = std::chrono::steady_clock::now();
        step();
        const auto elapsed = std::chrono::steady_clock::now() - start;
        fastest = std::min(fastest, std::chrono::duration<double, std::milli>(elapsed).count());
    }
    return fastest;
}

void bench(int count) {
    TTMFacade facade;
    facade.SetStream(std::make_unique<TMemoryStream>());
    cli::buildDemoDatabase(facade, count, 42, now());
    TTMFilterManager& filters = *facade.GetFilterManager();

    TTMTaskDataSource source(&facade);
    TTMTaskGridModel model(source);
    model.SetRowFilter([&filters](const ITMTaskManager& tasks, std::vector<std::uint8_t>& accepted) {
        filters.EvaluateTasks(tasks, accepted);
    });
    QItemSelectionModel selection(&model);
    const auto select = [&] {
        selection.setCurrentIndex(model.IndexOfOrder(model.VisibleTaskCount() / 2, tcName),
                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        for (int i = 0; i < std::min(20, model.VisibleTaskCount()); ++i)
            selection.select(model.IndexOfOrder(i * 7 % model.VisibleTaskCount()),
                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    };

    // A work filter as the filter bar builds one: open statuses, not completed.
    TTMFilterItem& work = filters.GetWorkItem();
    auto& status = dynamic_cast<TTMFilterItemField_Array&>(work.AddField(kFilterFieldArrayClass, "FStatus"));
    for (const char* key : {"0", "1", "2", "3"})
        status.AddKey(key, "");
    auto& done = dynamic_cast<TTMFilterItemField_Integer&>(work.AddField(kFilterFieldIntegerClass, "FDone"));
    done.SetValue(2);
    done.SetHasValue(true);

    const std::vector<TSort> byDue{{tcDueDateTime, Qt::AscendingOrder}, {tcName, Qt::AscendingOrder}};
    const std::vector<TSort> byPriority{{tcPriority, Qt::DescendingOrder}, {tcTimeLeft, Qt::AscendingOrder}};
    const std::vector<TSort> byName{{tcName, Qt::AscendingOrder}};
    const std::vector<TSort> byResources{{tcResources, Qt::AscendingOrder}};
    const std::vector<TSort> byStatus{{tcStatus, Qt::AscendingOrder}};
    const std::vector<TSort> byCategoryAndDay{{tcCategory, Qt::AscendingOrder},
                                              {tcDueDateTime, Qt::DescendingOrder}};

    model.Refresh();
    select();
    const double refilterFlat = best(
        model, [] {}, [&] { model.Refresh(); });
    model.SetSortColumns(byDue);
    const double refilterSorted = best(
        model, [] {}, [&] { model.Refresh(); });
    model.SetGroupColumns(byCategoryAndDay);
    const double refilterGrouped = best(
        model, [] {}, [&] { model.Refresh(); });
    model.SetGroupColumns({});

    const double sortTwo = best(
        model, [&] { model.SetSortColumns(byDue); }, [&] { model.SetSortColumns(byPriority); });
    const double sortName = best(
        model, [&] { model.SetSortColumns(byPriority); }, [&] { model.SetSortColumns(byName); });
    const double sortResources = best(
        model, [&] { model.SetSortColumns(byDue); }, [&] { model.SetSortColumns(byResources); });

    model.SetSortColumns(byDue);
    const double groupOne = best(
        model, [&] { model.SetGroupColumns({}); }, [&] { model.SetGroupColumns(byStatus); });
    const double groupTwo = best(
        model, [&] { model.SetGroupColumns(byStatus); }, [&] { model.SetGroupColumns(byCategoryAndDay); });

    std::printf("%7d tasks, %6d shown | refilter %7.2f ms flat, %7.2f ms sorted, %7.2f ms grouped | "
                "sort %7.2f ms (priority, time left), %7.2f ms (name), %7.2f ms (resources) | "
                "regroup %7.2f ms (status), %7.2f ms (category, due day)\n",
                count, model.VisibleTaskCount(), refilterFlat, refilterSorted, refilterGrouped, sortTwo,
                sortName, sortResources, groupOne, groupTwo);
}

} // namespace

int main() {
    for (int count : {1'000, 10'000, 100'000})
        bench(count);
    return 0;
}
