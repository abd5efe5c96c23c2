#pragma once

// The commands of qeltasks-cli, the command-line companion. Each prints JSON to standard output and
// returns the process exit code.

#include <string>
#include <vector>

namespace qel::cli {

enum ExitCode : int {
    kExitSuccess = 0,
    kExitFailure = 1,
    kExitUsage = 2,
    kExitUnreadable = 3,
    kExitAccessDenied = 4,
};

// Runs the command named by the first argument; the rest are its arguments.
int run(const std::vector<std::string>& args);

} // namespace qel::cli
