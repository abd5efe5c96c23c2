#include "CliCommands.h"

#include "CliDatabase.h"
#include "CliExchangeCommands.h"
#include "CliMessagingCommands.h"
#include "base/Clock.h"
#include "base/Errors.h"
#include "base/FormatSettings.h"
#include "database/DatabaseJson.h"
#include "database/DemoDatabase.h"
#include "database/XmlExport.h"
#include "filter/TMFilterManager.h"
#include "scheduling/TMRecurrenceRuleList.h"
#include "storage/DatabaseFileStream.h"

#include <cstdio>
#include <functional>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

namespace qel::cli {

namespace {

using json = nlohmann::ordered_json;

#ifndef QEL_VERSION
// When the build supplies no QEL_VERSION, the version is "0"; it is joined to the --version text
// by string-literal concatenation, so it has to be a string literal.
#define QEL_VERSION "0"
#endif

// Printed whole by --help, and after the message of every usage error.
constexpr const char* kUsage =
    R"(usage: qeltasks-cli [--now "yyyy-mm-dd hh:nn"] [--password P] COMMAND ARGS...
       qeltasks-cli --help | --version

commands:
  info FILE                 format version, application kind, password flag and counts
  dump FILE                 the whole database as one JSON document
  list FILE [--preset NAME | --work-filter]
                            the tasks (all, or those the named preset or the work filter let
                            through) in manual order, one JSON object a line
  done FILE ID...           marks tasks done (recurring ones complete their occurrence) and saves
  convert FILE [OUT]        writes the database in the current format (in place or to OUT)
  export-xml FILE OUT       the XML data export
  demo OUT [--tasks N] [--seed S]
                            writes a sample database (the same seed gives the same file)
  rules FILE                the rule set of a rule file (Recurrence.dsk): each rule's description
                            and its next occurrences
  sample-rules OUT          writes a rule file with one rule of each kind
  export-csv FILE OUT [--ids ID...]
                            the tasks (all, or the given ones in that order) as a CSV file
  import-csv FILE IN        imports a CSV file (new tasks, or updates by "id") and saves
  report-html FILE OUT [--resource NAME] [--title T] [--columns VISIBILITY]
                            the HTML task report of all tasks, or of a resource's open tasks
  export-view FILE OUT --format xls|html|txt|xml [--layout NAME] [--group CAPTION,...]
                     [--preset NAME | --work-filter]
                            the task list as the grid shows it with the column layout (the current
                            one by default; --group groups by those columns instead), the filter,
                            as a spreadsheet, web page, text or XML file
  send-todo FILE RESOURCE... --settings INI [--ca-file PEM]
                            mails each resource (name or id) its to-do list over SMTP
  publish FILE RESOURCE... --settings INI [--ca-file PEM]
                            uploads each resource's to-do list page by FTP and mails the notices

exit codes: 0 success, 1 failure, 2 usage, 3 the file cannot be read, 4 access denied
)";

// Filled by run in one pass over the arguments. positional holds the words after the command name.
// The flags --work-filter and --ids are stored in values with an empty string, so commands test
// them with find or count and never by their value. run also adds a "--now-given" entry holding
// the raw --now text.
struct Options {
    std::vector<std::string> positional;
    std::map<std::string, std::string> values; // --name value options after the command
    // Empty when --password was not given; passed as it is to openDatabase.
    std::optional<std::string> password;
};

// One document per call, indented by two spaces, so a command's result can span several lines.
void printJson(const json& value) {
    std::cout << value.dump(2) << '\n';
}

// Returns kExitUsage, so a command can end with return usageError(...) and the usage text follows
// the message on standard error.
int usageError(const std::string& message) {
    std::cerr << "qeltasks-cli: " << message << "\n\n" << kUsage;
    return kExitUsage;
}

// "yyyy-mm-dd hh:nn" (or just the date) as a serial.
std::optional<TDateTime> parseInstant(const std::string& text) {
    int y = 0, m = 0, d = 0, h = 0, n = 0;
    // sscanf reports how many fields it matched: 3 for a date alone (hour and minute stay 0) and 5
    // with a time. "2026-03-14 10" matches 4 and is rejected. Text after the last field is
    // ignored, so "2026-03-14 10:00x" is accepted. The year is not range-checked. The day is
    // bounded by daysInMonth(y, m).
    const int fields = std::sscanf(text.c_str(), "%d-%d-%d %d:%d", &y, &m, &d, &h, &n);
    if ((fields != 3 && fields != 5) || m < 1 || m > 12 || d < 1 || d > daysInMonth(y, m) || h < 0 ||
        h > 23 || n < 0 || n > 59)
        return std::nullopt;
    return encodeDateTime(y, m, d, h, n);
}

std::string isoText(TDateTime value) {
    return formatDateTime("yyyy-mm-dd hh:nn", value);
}

int commandInfo(const Options& options) {
    if (options.positional.size() != 1)
        return usageError("info needs one FILE");
    TOpenDatabase db;
    openDatabase(db, options.positional[0], options.password);
    TTMFacade& f = db.facade;
    // categories is reported as one less than the category manager's count.
    printJson({{"formatVersion", f.GetLoadedVersion()},
               {"applicationKind", f.GetLoadedApplicationKind()},
               {"password", f.GetPasswordFlag() != 0},
               {"categories", f.GetCategoryManager()->GetCount() - 1},
               {"tasks", f.GetTaskManager()->GetCount()},
               {"resources", f.GetResourceManager()->GetCount()},
               {"assignments", f.GetAssignmentManager()->GetCount()},
               {"layouts", f.GetColumnLayouts().GetCount()}});
    return kExitSuccess;
}

int commandDump(const Options& options) {
    if (options.positional.size() != 1)
        return usageError("dump needs one FILE");
    TOpenDatabase db;
    openDatabase(db, options.positional[0], options.password);
    printJson(dumpDatabase(db.facade));
    return kExitSuccess;
}

int commandList(const Options& options) {
    if (options.positional.size() != 1)
        return usageError("list needs one FILE");
    TOpenDatabase db;
    openDatabase(db, options.positional[0], options.password);
    TTMFilterManager& filters = *db.facade.GetFilterManager();
    const auto preset = options.values.find("--preset");
    // Either --preset or --work-filter turns filtering on. With --work-filter alone no preset is
    // applied, so the filter manager is evaluated as the loaded database left it.
    const bool filtered = preset != options.values.end() || options.values.count("--work-filter");
    if (preset != options.values.end())
        applyPresetNamed(filters, preset->second);
    ITMTaskManager& tasks = *db.facade.GetTaskManager();
    // One entry per task index, filled only when filtering; the loop reads it only in that case.
    std::vector<std::uint8_t> accepted;
    if (filtered)
        filters.EvaluateTasks(tasks, accepted);
    for (int i = 0; i < tasks.GetCount(); ++i) {
        if (filtered && !accepted[static_cast<std::size_t>(i)])
            continue;
        const ITMTask& t = tasks.GetTask(i);
        // One compact JSON object per line, in the task manager's index order.
        const json line = {
            {"id", t.GetId()},         {"name", t.GetName()},         {"dueDate", t.GetDueDate()},
            {"status", t.GetStatus()}, {"priority", t.GetPriority()}, {"done", t.GetDone()}};
        std::cout << line.dump() << '\n';
    }
    return kExitSuccess;
}

int commandDone(const Options& options) {
    if (options.positional.size() < 2)
        return usageError("done needs FILE and at least one task ID");
    TOpenDatabase db;
    openDatabase(db, options.positional[0], options.password, EDatabaseAccess::Write);
    ITMTaskManager& tasks = *db.facade.GetTaskManager();
    // Every ID is resolved before anything changes. An unknown ID throws TCliError with
    // kExitFailure, so no task is marked and the file is not saved.
    std::vector<ITMTask*> found;
    for (std::size_t i = 1; i < options.positional.size(); ++i) {
        ITMTask* task = tasks.FindTask(options.positional[i]);
        if (!task)
            throw TCliError(kExitFailure, "no task has the identifier " + options.positional[i]);
        found.push_back(task);
    }
    json changed = json::array();
    {
        // All SetDone and NotifyTaskChanged calls sit between BeginUpdate and EndUpdate. The file
        // is saved only after EndUpdate.
        db.facade.BeginUpdate();
        for (ITMTask* task : found) {
            task->SetDone(true);
            tasks.NotifyTaskChanged(*task);
            changed.push_back(task->GetId());
        }
        db.facade.EndUpdate();
    }
    db.facade.Save();
    printJson({{"done", changed}, {"tasks", tasks.GetCount()}});
    return kExitSuccess;
}

int commandConvert(const Options& options) {
    if (options.positional.empty() || options.positional.size() > 2)
        return usageError("convert needs FILE and optionally OUT");
    TOpenDatabase db;
    openDatabase(db, options.positional[0], options.password, EDatabaseAccess::Write);
    // Read before saving, so "from" is the version as loaded and "to" is the version just written.
    const std::int32_t from = db.facade.GetLoadedVersion();
    const std::string target = options.positional.size() == 2 ? options.positional[1] : options.positional[0];
    // With OUT, saveDatabaseAs writes the database to the new path. Without it, Save rewrites the
    // source file in place. The source is opened for writing in both cases.
    if (options.positional.size() == 2)
        saveDatabaseAs(db.facade, target);
    else
        db.facade.Save();
    printJson({{"from", from}, {"to", kFormatVersion}, {"written", target}});
    return kExitSuccess;
}

int commandExportXml(const Options& options) {
    if (options.positional.size() != 2)
        return usageError("export-xml needs FILE and OUT");
    TOpenDatabase db;
    openDatabase(db, options.positional[0], options.password);
    pugi::xml_document document;
    // The whole export is built in memory as a pugixml document, then written in one call.
    db.facade.ExportToXml(document);
    SaveXmlDocument(document, options.positional[1]);
    printJson({{"written", options.positional[1]}, {"tasks", db.facade.GetTaskManager()->GetCount()}});
    return kExitSuccess;
}

// Gives the fallback when the option is absent, and nullopt when its text is not a whole number.
// "12abc" stops after 2 of 5 characters, so used differs from the size. No digits, or a value
// beyond long long, makes stoll throw; the throw is caught here.
std::optional<long long> numberOption(const Options& options, const std::string& name, long long fallback) {
    const auto found = options.values.find(name);
    if (found == options.values.end())
        return fallback;
    try {
        std::size_t used = 0;
        const long long value = std::stoll(found->second, &used);
        if (used != found->second.size())
            return std::nullopt;
        return value;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

int commandDemo(const Options& options) {
    if (options.positional.size() != 1)
        return usageError("demo needs one OUT file");
    const auto count = numberOption(options, "--tasks", 300);
    const auto seed = numberOption(options, "--seed", 1);
    // --tasks must lie in 0..10,000,000, so the later cast to int keeps the value. Any long long
    // is accepted as the seed; a negative one wraps when cast to uint64_t, so -1 becomes 2^64-1.
    if (!count || *count < 0 || *count > 10'000'000)
        return usageError("--tasks takes a number from 0 to 10000000");
    if (!seed)
        return usageError("--seed takes a number");
    // The sample is built around the present: at the given instant, or else at nine o'clock today,
    // so that the same seed gives the same file all day long.
    const TDateTime anchor = options.values.count("--now-given") ? now() : dateOf(now()) + encodeTime(9, 0);
    TCliPrompt prompt;
    TTMFacade facade;
    // The prompt is attached before the stream is created for the output path.
    facade.SetPrompt(&prompt);
    facade.SetStream(TDatabaseFileStream::CreateNew(options.positional[0]));
    cli::buildDemoDatabase(facade, static_cast<int>(*count), static_cast<std::uint64_t>(*seed), anchor);
    facade.Save();
    printJson({{"written", options.positional[0]}, {"tasks", facade.GetTaskManager()->GetCount()}});
    return kExitSuccess;
}

int commandRules(const Options& options) {
    if (options.positional.size() != 1)
        return usageError("rules needs one FILE");
    // A rule file needs no database, so --password plays no part here.
    ITMRecurrenceRuleList rules;
    rules.LoadFromFile(options.positional[0]);
    json out = json::array();
    for (int i = 0; i < rules.GetCount(); ++i) {
        const TTMRecurrenceRuleBase& rule = rules[i];
        json next = json::array();
        TDateTime x = now();
        // Up to five occurrences after the present. Each search starts from the previous result.
        // The loop stops early once a rule returns an instant that is not at least a minute after
        // x, so no occurrence is listed twice.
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
    // Every rule starts at nine o'clock today, so the saved file depends on the day it is written.
    const TDateTime start = dateOf(now()) + encodeTime(9, 0);
    for (int i = 0; i < rules.GetCount(); ++i)
        rules[i].StartDate = start;
    // The static_cast relies on FindByKind(rkWeekly) returning a weekly rule object. The mask sets
    // bits 1, 3 and 5, giving 42.
    auto& weekly = static_cast<TTMRecurrenceRuleWeekly&>(*rules.FindByKind(rkWeekly));
    weekly.WeekDays = 1U << 1 | 1U << 3 | 1U << 5;
    auto& monthly = static_cast<TTMRecurrenceRuleMonthly&>(*rules.FindByKind(rkMonthly));
    monthly.DayOfMonth = 31;
    // The daily rule ends after a count of 3.
    rules.FindByKind(rkDaily)->EndKind = ekAfterCount;
    rules.FindByKind(rkDaily)->RepeatCount = 3;
    rules.SaveToFile(options.positional[0]);
    printJson({{"written", options.positional[0]}});
    return kExitSuccess;
}

} // namespace

int run(const std::vector<std::string>& args) {
    // Every handler takes Options and returns an exit code. The exchange and messaging handlers
    // are adapted to this signature through exchangeCommand and messagingCommand.
    const std::map<std::string, std::function<int(const Options&)>> commands = {
        {"info", commandInfo},
        {"dump", commandDump},
        {"list", commandList},
        {"done", commandDone},
        {"convert", commandConvert},
        {"export-xml", commandExportXml},
        {"demo", commandDemo},
        {"rules", commandRules},
        {"sample-rules", commandSampleRules},
        {"export-csv", exchangeCommand(commandExportCsv)},
        {"import-csv", exchangeCommand(commandImportCsv)},
        {"report-html", exchangeCommand(commandReportHtml)},
        {"export-view", exchangeCommand(commandExportView)},
        {"send-todo", messagingCommand(commandSendTodo)},
        {"publish", messagingCommand(commandPublish)},
    };
    // These options take the next argument as their value. Any other argument starting with "--"
    // is rejected unless it is handled explicitly below.
    const std::set<std::string> valueOptions = {"--tasks",  "--seed",    "--preset",   "--resource",
                                                "--title",  "--columns", "--settings", "--ca-file",
                                                "--format", "--layout",  "--group"};
    std::optional<std::string> command;
    Options options;
    std::shared_ptr<const IClock> fixedClock;
    // Options may stand before or after the command. The first word that is not an option is the
    // command; the later ones are positional. Since --ids is only a flag, the IDs after it land in
    // positional. --help and --version answer at once, before later arguments are checked.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return kExitSuccess;
        }
        if (a == "--version") {
            std::cout << "qeltasks-cli " QEL_VERSION "\n";
            return kExitSuccess;
        }
        if (a == "--now") {
            if (i + 1 >= args.size())
                return usageError("--now needs a value");
            const auto instant = parseInstant(args[++i]);
            if (!instant)
                return usageError("--now takes \"yyyy-mm-dd hh:nn\"");
            // The clock is only kept here. It is installed after parsing succeeds and the command
            // is known, so a usage error leaves the global clock as it was.
            fixedClock = std::make_shared<FixedClock>(*instant);
            options.values["--now-given"] = args[i];
            continue;
        }
        if (a == "--password") {
            if (i + 1 >= args.size())
                return usageError("--password needs a value");
            options.password = args[++i];
            continue;
        }
        if (valueOptions.count(a)) {
            if (i + 1 >= args.size())
                return usageError(a + " needs a value");
            options.values[a] = args[++i];
            continue;
        }
        if (a == "--work-filter" || a == "--ids") {
            options.values[a] = "";
            continue;
        }
        // The size test lets a bare "--" or "-" through as an ordinary word.
        if (a.size() > 2 && a.rfind("--", 0) == 0)
            return usageError("unknown option " + a);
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
    // Installed before the command runs, so every now() call during the command sees the fixed
    // instant.
    if (fixedClock)
        setClock(fixedClock);
    // TCliError carries its own exit code, EReadError maps to kExitUnreadable, and any other
    // std::exception maps to kExitFailure. The specific handlers come first, and each prints its
    // message to standard error.
    try {
        return found->second(options);
    } catch (const TCliError& e) {
        std::cerr << e.what() << '\n';
        return e.code();
    } catch (const EReadError& e) {
        std::cerr << "Error while reading file.\n" << e.what() << '\n';
        return kExitUnreadable;
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return kExitFailure;
    }
}

} // namespace qel::cli
