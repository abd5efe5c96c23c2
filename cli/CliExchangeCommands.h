#pragma once

// The exchange commands of qeltasks-cli: CSV export and import, HTML task report.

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

} // namespace qel::cli
