// The stored rule list (task records and the rule-set file): any bytes either fail with a read
// error, or give rules whose every computation ends quickly and which store and load back unchanged.

#include "FuzzSupport.h"
#include "base/Clock.h"
#include "base/Errors.h"
#include "scheduling/TMRecurrenceRuleList.h"
#include "storage/TMArch.h"

#include <cstdint>
#include <vector>

using namespace qel;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::fixClock();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TMemoryStream stream(data, size);
    TTMArch arch(stream);
    ITMRecurrenceRuleList list;
    try {
        list.LoadFromArch(arch);
    } catch (const EQelError&) {
        fuzz::check(list.GetCount() == 0, "a damaged list leaves the list as it was");
        return 0;
    }
    fuzz::check(list.GetCount() <= ITMRecurrenceRuleList::kMaxRules, "at most six rules are kept");

    for (int i = 0; i < list.GetCount(); ++i) {
        const TTMRecurrenceRuleBase& rule = list[i];
        for (const TDateTime x : {rule.StartDate, rule.EndDate, now()})
            rule.GetNextOccurrence(x);
        rule.GetFirstOccurrence();
        rule.GetLastDate();
        rule.IsNeverOccurring();
        rule.GetDescription();
    }

    // Stored and read back, the list stores to the same bytes again.
    const auto store = [](const ITMRecurrenceRuleList& rules) {
        TMemoryStream out;
        TTMArch writer(out);
        writer.SetDirection(EArchDirection::Writing);
        rules.SaveToArch(writer);
        return out.takeData();
    };
    const std::vector<std::uint8_t> stored = store(list);
    TMemoryStream in(stored);
    TTMArch reader(in);
    ITMRecurrenceRuleList reread;
    reread.LoadFromArch(reader);
    fuzz::check(store(reread) == stored, "a stored list loads back to the same bytes");
    return 0;
}
