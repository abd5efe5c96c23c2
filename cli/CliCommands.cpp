#include "CliCommands.h"

#include "base/Clock.h"
#include "base/Errors.h"
#include "base/FormatSettings.h"
#include "scheduling/TMRecurrenceRuleList.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <functional>
#include <iostream>
#include <map>
#include <optional>

namespace qel::cli {

namespace {

using nlohmann::json;

constexpr const char* kUsage = R"(usage: qeltasks-cli [--now "yyyy-mm-dd hh:nn"] COMMAND ARGS...

commands:
  rules FILE          the rule set of a rule file (Recurrence.dsk): each rule's description
                      and its next occurrences
  sample-rules OUT    writes a rule file with one rule of each kind
)";

struct Options {
    std::vector<std::string> positional;
};

void printJson(const json& value) {
    std::cout << value.dump(2) << '\n';
}

int usageError(const std::string& message) {
    std::cerr << "qeltasks-cli: " << message << "\n\n" << kUsage;
    return kExitUsage;
}

// "yyyy-mm-dd hh:nn" (or just the date) as a serial.
std::optional<TDateTime> parseInstant(const std::string& text) {
    int y = 0, m = 0, d = 0, h = 0, n = 0;
    const int fields = std::sscanf(text.c_str(), "%d-%d-%d %d:%d", &y, &m, &d, &h, &n);
    if ((fields != 3 && fields != 5) || m < 1 || m > 12 || d < 1 || d > daysInMonth(y, m) || h < 0 || h > 23 ||
        n < 0 || n > 59)
        return std::nullopt;
    return encodeDateTime(y, m, d, h, n);
}

std::string isoText(TDateTime value) {
    return formatDateTime("yyyy-mm-dd hh:nn", value);
}

int commandRules(const Options& options) {
    if (options.positional.size() != 1)
        return usageError("rules needs one FILE");
    ITMRecurrenceRuleList rules;
    rules.LoadFromFile(options.positional[0]);
    json out = json::array();
    for (int i = 0; i < rules.GetCount(); ++i) {
        const TTMRecurrenceRuleBase& rule = rules[i];
        json next = json::array();
        TDateTime x = now();
        for (int k = 0; k < 5; ++k) {
            const TDateTime occurrence = rule.GetNextOccurrence(x);
            if (CompareMinutes(occurrence, x) <= 0)
                break;
            next.push_back(isoText(occurrence));
            x = occurrence;
        }
        out.push_back({{"kind", rule.GetKind()},
                       {"description", rule.GetDescription()},
                       {"firstOccurrence", isoText(rule.GetFirstOccurrence())},
                       {"nextOccurrences", next}});
    }
    printJson(out);
    return kExitSuccess;
}

int commandSampleRules(const Options& options) {
    if (options.positional.size() != 1)
        return usageError("sample-rules needs one OUT file");
    ITMRecurrenceRuleList rules;
    rules.FillDefaults();
    const TDateTime start = dateOf(now()) + encodeTime(9, 0);
    for (int i = 0; i < rules.GetCount(); ++i)
        rules[i].StartDate = start;
    auto& weekly = static_cast<TTMRecurrenceRuleWeekly&>(*rules.FindByKind(rkWeekly));
    weekly.WeekDays = 1U << 1 | 1U << 3 | 1U << 5;
    auto& monthly = static_cast<TTMRecurrenceRuleMonthly&>(*rules.FindByKind(rkMonthly));
    monthly.DayOfMonth = 31;
    rules.FindByKind(rkDaily)->EndKind = ekAfterCount;
    rules.FindByKind(rkDaily)->RepeatCount = 3;
    rules.SaveToFile(options.positional[0]);
    printJson({{"written", options.positional[0]}});
    return kExitSuccess;
}

} // namespace

int run(const std::vector<std::string>& args) {
    const std::map<std::string, std::function<int(const Options&)>> commands = {
        {"rules", commandRules},
        {"sample-rules", commandSampleRules},
    };
    std::optional<std::string> command;
    Options options;
    std::shared_ptr<const IClock> fixedClock;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return kExitSuccess;
        }
        if (a == "--now") {
            if (i + 1 >= args.size())
                return usageError("--now needs a value");
            const auto instant = parseInstant(args[++i]);
            if (!instant)
                return usageError("--now takes \"yyyy-mm-dd hh:nn\"");
            fixedClock = std::make_shared<FixedClock>(*instant);
            continue;
        }
        if (!command)
            command = a;
        else
            options.positional.push_back(a);
    }
    if (!command)
        return usageError("no command given");
    const auto found = commands.find(*command);
    if (found == commands.end())
        return usageError("unknown command '" + *command + "'");
    if (fixedClock)
        setClock(fixedClock);
    try {
        return found->second(options);
    } catch (const EReadError& e) {
        std::cerr << "Error while reading file.\n" << e.what() << '\n';
        return kExitUnreadable;
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return kExitFailure;
    }
}

} // namespace qel::cli
