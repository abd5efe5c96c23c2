#pragma once

// The exchange commands of qeltasks-cli: CSV export and import, HTML task report, view export.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qel::cli {

// What the command line gave a command: its positional arguments, the values of its options
// ("--ids" stands alone; its identifiers follow as positional arguments) and the password.
struct TExchangeArgs {
    const std::vector<std::string>& positional;
    const std::map<std::string, std::string>& values;
    const std::optional<std::string>& password;
};

// Adapts an exchange command to the command table, whose entries take the parsed options.
template <class F>
auto exchangeCommand(F command) {
    return [command](const auto& options) {
        return command(TExchangeArgs{options.positional, options.values, options.password});
    };
}

// export-csv FILE OUT [--ids ID...]
int commandExportCsv(const TExchangeArgs& args);
// import-csv FILE IN: imports and saves the database.
int commandImportCsv(const TExchangeArgs& args);
// report-html FILE OUT [--resource NAME] [--title T] [--columns VISIBILITY]
int commandReportHtml(const TExchangeArgs& args);
// export-view FILE OUT --format xls|html|txt|xml [--layout NAME] [--group CAPTION,...]
//             [--preset NAME | --work-filter]:
// the task list as the grid shows it with the layout (the current task layout by default; --group
// replaces its grouping) and the filter (all tasks by default), written as the window's view export
// writes it.
int commandExportView(const TExchangeArgs& args);

} // namespace qel::cli
