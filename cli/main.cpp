/*
 * Passes the arguments after the program name to qel::cli::run.
 */
#include "CliCommands.h"

int main(int argc, char** argv) {
    return qel::cli::run(std::vector<std::string>(argv + 1, argv + argc));
}
