#pragma once

// The messaging commands of qeltasks-cli: mailing resources their to-do lists and publishing the
// lists by FTP, with the SMTP and FTP settings of a settings file. Each prints one JSON object a
// line as things happen: {"progress": ...} for every status line, {"message": ..., "kind": ...}
// for what the program would show in a message box, and a final {"result": ...}.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qel::cli {

// What the command line gave a command: its positional arguments, the values of its options and
// the database password.
struct TMessagingArgs {
    const std::vector<std::string>& positional;
    const std::map<std::string, std::string>& values;
    const std::optional<std::string>& password;
};

// Adapts a messaging command to the command table, whose entries take the parsed options.
template <class F>
auto messagingCommand(F command) {
    return [command](const auto& options) {
        return command(TMessagingArgs{options.positional, options.values, options.password});
    };
}

// send-todo FILE RESOURCE... --settings INI [--ca-file PEM]
int commandSendTodo(const TMessagingArgs& args);
// publish FILE RESOURCE... --settings INI [--ca-file PEM]
int commandPublish(const TMessagingArgs& args);

} // namespace qel::cli
