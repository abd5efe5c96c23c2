// "Find Task(s)" on the demo database: the search by name alone and with the notes, over all tasks
// and in the scope "Use filter settings" (the tasks the grid shows after the work filter). The texts
// are found nowhere, so every name and note is read to its end, which is the slowest case; a common
// word is timed as well. Best of five runs for 1,000 / 10,000 / 100,000 tasks, each also as a
// multiple of summing the bytes of the saved database once.

#include "base/Clock.h"
#include "database/DemoDatabase.h"
#include "database/TMFacade.h"
#include "filter/TMFilterManager.h"
#include "storage/ByteStream.h"
#include "views/find/TaskSearch.h"
#include "views/taskgrid/TaskGridModel.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <numeric>
#include <vector>

using namespace qel;

namespace {

double bestOf(const std::function<void()>& step) {
    double fastest = 1e9;
    for (int run = 0; run < 5; ++run) {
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
    facade.Save();
    const auto& bytes = dynamic_cast<const TMemoryStream&>(*facade.GetStream()).data();
    volatile std::uint64_t sink = 0;
    const double sumBytes =
        bestOf([&] { sink = std::accumulate(bytes.begin(), bytes.end(), std::uint64_t{0}); });

    // The grid with a work filter on open tasks gives the scope "Use filter settings".
    TTMFilterManager& filters = *facade.GetFilterManager();
    TTMFilterItem& work = filters.GetWorkItem();
    auto& done = dynamic_cast<TTMFilterItemField_Integer&>(work.AddField(kFilterFieldIntegerClass, "FDone"));
    done.SetValue(2);
    done.SetHasValue(true);
    TTMTaskDataSource source(&facade);
    TTMTaskGridModel model(source);
    model.SetRowFilter([&filters](const ITMTaskManager& tasks, std::vector<std::uint8_t>& accepted) {
        filters.EvaluateTasks(tasks, accepted);
    });
    model.Refresh();
    const TTaskShownQuery shown = [&model](const ITMTask& task) { return model.OrderOfTask(task) >= 0; };

    const ITMTaskManager& tasks = *facade.GetTaskManager();
    std::size_t hits = 0;
    const auto timed = [&](const TFindTaskParam& param, const TTaskShownQuery& query = {}) {
        return bestOf([&] { hits = FindTasks(tasks, param, query).size(); });
    };
    const double name = timed({"no such text", fsAllTasks, false});
    const double note = timed({"no such text", fsAllTasks, true});
    const double filtered = timed({"no such text", fsFilterSettings, true}, shown);
    const double word = timed({"REPORT", fsAllTasks, true});
    const std::size_t wordHits = hits;

    std::printf("%7d tasks (%5.1f MB, summed in %6.2f ms) | name %6.2f ms (%4.1fx) | with notes %6.2f ms "
                "(%4.1fx) | filter scope with notes %6.2f ms (%4.1fx) | \"REPORT\" with notes %6.2f ms, "
                "%zu hits\n",
                count, static_cast<double>(bytes.size()) / 1e6, sumBytes, name, name / sumBytes, note,
                note / sumBytes, filtered, filtered / sumBytes, word, wordHits);
}

} // namespace

int main() {
    for (int count : {1'000, 10'000, 100'000})
        bench(count);
    return 0;
}
