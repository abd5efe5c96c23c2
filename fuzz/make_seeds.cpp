// Writes the seed inputs of the clipboard and rule targets with the program's own writers:
//   fuzz_make_seeds <folder>  →  <folder>/clipboard/tasks.bin, <folder>/rules/{defaults,varied,sparse}.bin

#include "FuzzSupport.h"
#include "database/TMFacade.h"
#include "scheduling/TMRecurrenceRuleList.h"
#include "storage/TMArch.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace qel;

namespace {

// Writes the bytes, replacing any existing file. A failed open or write leaves the stream failed,
// so the check below throws. The folders must already exist, since nothing here creates them.
void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

// One rule of each kind with values away from the defaults and every end kind.
void varyRules(ITMRecurrenceRuleList& rules) {
    // Each rule starts from its default, so only the fields set below differ from defaults.bin.
    rules.FillDefaults();
    auto& hourly = static_cast<TTMRecurrenceRuleHourly&>(rules[rkHourly]);
    hourly.Hours = 2;
    hourly.Minutes = 30;
    hourly.EndKind = ekAfterCount;
    hourly.RepeatCount = 5;
    static_cast<TTMRecurrenceRuleDaily&>(rules[rkDaily]).Days = 3;
    auto& weekly = static_cast<TTMRecurrenceRuleWeekly&>(rules[rkWeekly]);
    weekly.WeeklyKind = wkWeekOfMonth;
    // Each mask gets two set bits; for example, bits 1 and 5 of the weekday and week-of-month
    // masks.
    weekly.WeekDays = 1U << 1 | 1U << 5;
    weekly.WeeksOfMonth = 1U << 1 | 1U << 5;
    weekly.Months = 1U << 3 | 1U << 11;
    weekly.EndKind = ekAfterCount;
    weekly.RepeatCount = 7;
    auto& monthly = static_cast<TTMRecurrenceRuleMonthly&>(rules[rkMonthly]);
    monthly.DayOfMonth = 31;
    monthly.Months = 1U << 2 | 1U << 4;
    monthly.EndKind = ekOnDate;
    // Dates count in days, so this series ends 400 days after its start.
    monthly.EndDate = monthly.StartDate + 400.0;
    static_cast<TTMRecurrenceRuleAnnually&>(rules[rkAnnually]).Years = 2;
}

// Long series over sparse selections from the far past: the costly cases of the walked kinds.
void sparseRules(ITMRecurrenceRuleList& rules) {
    rules.Clear();
    auto weekly = std::make_unique<TTMRecurrenceRuleWeekly>();
    // 146097 days make one 400-year Gregorian cycle, over which weekdays and ISO week numbers
    // repeat. Stepping back whole cycles therefore keeps the start's weekday and week number.
    weekly->StartDate = encodeDateTime(2020, 12, 31, 9, 0) - 146097.0 * 6844; // a Thursday of ISO week 53
    weekly->Weeks = 1000;
    weekly->WeekDays = 1U << 4;
    weekly->EndKind = ekAfterCount;
    // A repeat count near the int maximum keeps the series from ending by count.
    weekly->RepeatCount = 2'000'000'000;
    rules.Add(std::move(weekly));
    auto monthly = std::make_unique<TTMRecurrenceRuleMonthly>();
    monthly->StartDate = -1e9;
    monthly->Months = 1U << 2;
    monthly->DayOfMonth = 31;
    monthly->EndKind = ekAfterCount;
    monthly->RepeatCount = 2'000'000'000;
    rules.Add(std::move(monthly));
}

// The direction must be set to writing before SaveToArch is called. takeData then hands over the
// written bytes.
std::vector<std::uint8_t> storeRules(const ITMRecurrenceRuleList& rules) {
    TMemoryStream out;
    TTMArch arch(out);
    arch.SetDirection(EArchDirection::Writing);
    rules.SaveToArch(arch);
    return out.takeData();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    // Uses the same fixed now as the fuzz targets, set before any rule or task is made.
    fuzz::fixClock();

    ITMRecurrenceRuleList rules;
    rules.FillDefaults();
    writeFile(folder + "/rules/defaults.bin", storeRules(rules));
    // varyRules edits this same list in place, so varied.bin is written only after defaults.bin.
    varyRules(rules);
    writeFile(folder + "/rules/varied.bin", storeRules(rules));
    ITMRecurrenceRuleList sparse;
    sparseRules(sparse);
    writeFile(folder + "/rules/sparse.bin", storeRules(sparse));

    TTMFacade facade;
    TTMMemoryClipboard clipboard;
    facade.SetClipboard(&clipboard);
    facade.SetStream(std::make_unique<TMemoryStream>());
    TTaskRefList tasks;
    TTMTask& plain = facade.GetTaskManager()->NewTask();
    plain.SetName("plain");
    tasks.push_back(&plain);
    TTMTask& full = facade.GetTaskManager()->NewTask();
    full.SetName("recurring");
    full.SetNote({"first line", "second line"});
    full.SetHyperlink("https://example.org/");
    full.SetIsReminder(true);
    full.SetReminderEMail("someone@example.org");
    full.SetComplete(40);
    // The recurring task takes the varied rule list with the weekly rule active, so the clipboard
    // seed carries rules together with a note, a link and a reminder.
    full.SetRules(rules);
    full.SetActiveRuleKind(rkWeekly);
    tasks.push_back(&full);
    facade.CopyTasksToClipboard(tasks);
    // fuzz_clipboard places these bytes on its clipboard under the same format.
    writeFile(folder + "/clipboard/tasks.bin", clipboard.GetData(kTaskClipboardFormat));
    return 0;
}
