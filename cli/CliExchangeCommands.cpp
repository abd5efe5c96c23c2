/*
 * Four commands that each check their arguments, open the database (with write access only for
 * import-csv), gather tasks, write OUT and print a JSON summary on standard output. Argument
 * errors raise exit code 2 through usage(); some checks run before the database opens and some
 * only after, as in report-html's --columns and export-view's --group. export-view builds its rows
 * by feeding the chosen layout, the grouping and an optional filter into a task arrangement, then
 * renders that as a table.
 */
#include "CliExchangeCommands.h"

#include "CliCommands.h"
#include "CliDatabase.h"
#include "base/Text.h"
#include "exchange/CSVExport.h"
#include "exchange/CSVImport.h"
#include "exchange/TaskToHTML.h"
#include "exchange/ViewExport.h"
#include "exchange/ViewTables.h"
#include "filter/TMFilterManager.h"
#include "model/ColumnsLayoutStore.h"
#include "storage/AtomicFile.h"

#include <algorithm>
#include <iostream>
#include <nlohmann/json.hpp>

namespace qel::cli {

namespace {

using json = nlohmann::ordered_json;

// Two-space indentation; ordered_json keeps the keys in the order they were inserted.
void printJson(const json& value) {
    std::cout << value.dump(2) << '\n';
}

// Never returns: every usage error leaves the command through TCliError with exit code 2.
[[noreturn]] void usage(const std::string& message) {
    throw TCliError(kExitUsage, "qeltasks-cli: " + message + " (see qeltasks-cli --help)");
}

// To-do list order: due date, then priority, then name without regard to case.
void sortToDoOrder(TTaskRefList& tasks) {
    // stable_sort keeps the incoming order for tasks equal on all three keys, including names that
    // differ only in case.
    std::stable_sort(tasks.begin(), tasks.end(), [](const ITMTask* a, const ITMTask* b) {
        if (a->GetDueDate() != b->GetDueDate())
            return a->GetDueDate() < b->GetDueDate();
        if (a->GetPriority() != b->GetPriority())
            return a->GetPriority() < b->GetPriority();
        return asciiCompareText(a->GetName(), b->GetName()) < 0;
    });
}

} // namespace

int commandExportCsv(const TExchangeArgs& args) {
    const bool byIds = args.values.count("--ids") != 0;
    // Without --ids exactly FILE and OUT are allowed; with it, any further positional arguments
    // are identifiers, e.g. "export-csv a.db out.csv --ids T1 T2" gives four positionals.
    if (args.positional.size() < 2 || (!byIds && args.positional.size() != 2))
        usage("export-csv needs FILE and OUT, and task IDs only after --ids");
    TOpenDatabase db;
    openDatabase(db, args.positional[0], args.password);
    ITMTaskManager& manager = *db.facade.GetTaskManager();
    TTaskRefList tasks;
    if (byIds) {
        for (std::size_t i = 2; i < args.positional.size(); ++i) {
            ITMTask* task = manager.FindTask(args.positional[i]);
            // An unknown identifier stops the command before anything is written.
            if (!task)
                throw TCliError(kExitFailure, "no task has the identifier " + args.positional[i]);
            tasks.push_back(task);
        }
    }
    // A null list asks for every task of the manager.
    writeTasksCSVFile(manager, args.positional[1], byIds ? &tasks : nullptr);
    // The count is the number of identifiers given, duplicates included, or every task when --ids
    // is absent.
    printJson({{"written", args.positional[1]},
               {"tasks", byIds ? static_cast<int>(tasks.size()) : manager.GetCount()}});
    return kExitSuccess;
}

int commandImportCsv(const TExchangeArgs& args) {
    if (args.positional.size() != 2)
        usage("import-csv needs FILE and IN");
    TOpenDatabase db;
    // Write access takes the database's lock, so the import fails while another copy holds the
    // file open.
    openDatabase(db, args.positional[0], args.password, EDatabaseAccess::Write);
    std::string error;
    int created = 0;
    int updated = 0;
    // The created and updated counts are filled in by the import; on failure its message arrives
    // in error.
    if (!importTasksFromCSVFile(db.facade, args.positional[1], error, &created, &updated))
        throw TCliError(kExitFailure, "The file cannot be imported: " + error);
    // Saving happens only after a successful import and goes through the locked stream, so the
    // program's backup policy applies.
    db.facade.Save();
    printJson({{"created", created},
               {"updated", updated},
               {"tasks", db.facade.GetTaskManager()->GetCount()},
               {"categories", db.facade.GetCategoryManager()->GetCount() - 1}});
    return kExitSuccess;
}

int commandReportHtml(const TExchangeArgs& args) {
    if (args.positional.size() != 2)
        usage("report-html needs FILE and OUT");
    TOpenDatabase db;
    openDatabase(db, args.positional[0], args.password);
    TTaskColumnList columns;
    if (const auto visible = args.values.find("--columns"); visible != args.values.end()) {
        // Only '0' and '1' are accepted; an empty value passes this check and is handed to
        // SetVisibility unchanged.
        if (visible->second.find_first_not_of("01") != std::string::npos)
            usage("--columns takes one 1 or 0 per report column");
        columns.SetVisibility(visible->second);
    }
    TTaskRefList tasks;
    std::string title = "Tasks Info";
    if (const auto named = args.values.find("--resource"); named != args.values.end()) {
        ITMResourceManager& resources = *db.facade.GetResourceManager();
        ITMResource* resource = nullptr;
        // The first resource whose name matches exactly is taken; the loop stops once one is
        // found.
        for (int i = 0; i < resources.GetCount() && !resource; ++i)
            if (resources.GetResource(i).GetName() == named->second)
                resource = &resources.GetResource(i);
        if (!resource)
            throw TCliError(kExitFailure, "no resource is named " + named->second);
        db.facade.GetAssignmentManager()->TasksOfResource(*resource, tasks, true);
        // An empty list for the resource is an error, not an empty report.
        if (tasks.empty())
            throw TCliError(kExitFailure,
                            formatText("No data to send for resource '%s',all task have been completed.",
                                       {resource->GetName()}));
        // Only the resource report is sorted; the whole-database report keeps the manager's task
        // order.
        sortToDoOrder(tasks);
        title = formatText("To Do List for '%s'", {resource->GetName()});
    } else {
        ITMTaskManager& manager = *db.facade.GetTaskManager();
        for (int i = 0; i < manager.GetCount(); ++i)
            tasks.push_back(&manager.GetTask(i));
        if (tasks.empty())
            throw TCliError(kExitFailure, "The database holds no tasks.");
    }
    // --title replaces both the default title and the resource title.
    if (const auto given = args.values.find("--title"); given != args.values.end())
        title = given->second;
    writeFileAtomically(args.positional[1], tasksToHTMLText(columns, tasks, title));
    printJson({{"written", args.positional[1]}, {"tasks", static_cast<int>(tasks.size())}, {"title", title}});
    return kExitSuccess;
}

int commandExportView(const TExchangeArgs& args) {
    if (args.positional.size() != 2)
        usage("export-view needs FILE and OUT");
    const auto format = args.values.find("--format");
    if (format == args.values.end())
        usage("export-view needs --format xls, html, txt or xml");
    // Maps each --format word to its export format; the word itself goes back out in the JSON.
    const std::map<std::string, EViewExportFormat> formats = {{"xls", EViewExportFormat::Xls},
                                                              {"html", EViewExportFormat::Html},
                                                              {"txt", EViewExportFormat::Text},
                                                              {"xml", EViewExportFormat::Xml}};
    const auto chosen = formats.find(format->second);
    if (chosen == formats.end())
        usage("--format takes xls, html, txt or xml");
    const auto preset = args.values.find("--preset");
    const bool workFilter = args.values.count("--work-filter") != 0;
    // The two filter options exclude each other; this is checked before the database is opened.
    if (preset != args.values.end() && workFilter)
        usage("export-view takes --preset or --work-filter, not both");
    TOpenDatabase db;
    openDatabase(db, args.positional[0], args.password);

    // The columns, grouping and sorting: the named layout, else the current task layout, else the
    // grid as it starts.
    TSTColumnListList& layouts = db.facade.GetColumnLayouts();
    const TSTColumnList* layout = nullptr;
    if (const auto named = args.values.find("--layout"); named != args.values.end()) {
        layout = layouts.Find(named->second);
        // A layout that exists but belongs to another view kind is rejected like a missing one.
        if (!layout || layout->ViewKind != lvkTaskView)
            throw TCliError(kExitFailure, "no task view column layout is named " + named->second);
    } else {
        // GetCurrent may give no layout; then the start-up setup is used and the JSON "layout" is
        // empty.
        layout = layouts.GetCurrent(lvkTaskView);
    }
    TTaskViewSetup setup = layout ? taskViewSetupFromLayout(*layout) : defaultTaskViewSetup();
    // --group "Status,Priority": grouping by these captions instead, the outermost first.
    if (const auto group = args.values.find("--group"); group != args.values.end()) {
        setup.Grouping.clear();
        std::size_t start = 0;
        // Splits on commas: for "Status,Priority" the first pass takes "Status" (start 0, comma 6)
        // and the second takes "Priority" up to the end, after which start passes the size and the
        // loop ends; an empty value or a trailing comma yields an empty caption, which is looked
        // up like any other.
        while (start <= group->second.size()) {
            const std::size_t comma = std::min(group->second.find(',', start), group->second.size());
            const std::string caption = group->second.substr(start, comma - start);
            const int column = taskGridColumnByCaption(caption);
            if (column < 0 || !taskGridColumn(column).Groupable)
                usage("--group takes captions of columns that can group, separated by commas: " + caption);
            // Each caption is appended in order, so the first caption is the outermost grouping.
            setup.Grouping.push_back({column, false});
            start = comma + 1;
        }
    }

    // The rows: every task, or those the preset or the work filter lets through.
    TTMFilterManager& filters = *db.facade.GetFilterManager();
    // The preset is applied to the work filter before the arrangement exists; with --work-filter
    // the work filter is used as the database stored it.
    if (preset != args.values.end())
        applyPresetNamed(filters, preset->second);
    TTMTaskDataSource source(&db.facade);
    TTaskArrangement arrangement(source);
    // Without a preset or --work-filter no row filter is set, so every task is a row; the filter
    // is captured by reference and db outlives the arrangement.
    if (preset != args.values.end() || workFilter)
        arrangement.SetRowFilter(
            [&filters](const ITMTaskManager& tasks, std::vector<std::uint8_t>& accepted) {
                filters.EvaluateTasks(tasks, accepted);
            });
    // The setup is applied after the row filter is in place.
    applyTaskViewSetup(setup, arrangement);

    const TTaskViewTable view(arrangement, setup.Columns);
    // Notes from the writer are not errors; they are passed on in the JSON summary.
    const TViewExportNotes notes = WriteView(chosen->second, view.Table(), args.positional[1]);
    json columns = json::array();
    for (const TViewColumn& column : view.Table().Columns)
        columns.push_back(column.Caption);
    // Reports both the visible task count of the arrangement and the row count of the rendered
    // table.
    printJson({{"written", args.positional[1]},
               {"format", chosen->first},
               {"layout", layout ? layout->Name : std::string()},
               {"columns", columns},
               {"tasks", arrangement.VisibleTaskCount()},
               {"rows", view.Table().Rows->RowCount()},
               {"notes", notes.Messages}});
    return kExitSuccess;
}

} // namespace qel::cli
