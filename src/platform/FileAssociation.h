#pragma once

// The file association of database files, in the freedesktop form: a shared-mime-info package that
// names "*.qeldb" files, and a desktop entry that opens them with this program. Both live below the
// user's data folder ($XDG_DATA_HOME, usually ~/.local/share). The program registers them at every
// start; files are rewritten only when their content changes, and any failure is silent — the
// program works the same without the association.

#include <string>

namespace qel {

inline constexpr const char* kDatabaseMimeType = "application/x-qeltasks-database";

struct TFileAssociationResult {
    bool written = false;   // at least one file was (re)written
    bool succeeded = false; // both files hold the wanted content
};

// programPath: the program file's full path. dataHome: the user's data folder; empty means
// $XDG_DATA_HOME, else ~/.local/share.
TFileAssociationResult RegisterFileAssociation(const std::string& programPath, const std::string& dataHome = {});

} // namespace qel
