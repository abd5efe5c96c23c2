#pragma once

// Starting the program when the user logs in: an XDG autostart entry, the desktop entry file
// "qeltasks.desktop" in $XDG_CONFIG_HOME/autostart (~/.config/autostart when that variable is unset
// or not an absolute path). Failures to write or remove the entry are silent: the functions say
// whether they succeeded and change nothing else.

#include <string>

namespace qel {

// The folder of the user's autostart entries.
std::string AutoStartFolder();
// The full path of the program's autostart entry.
std::string AutoRunFileName();

// The program path as one argument of a desktop entry's Exec key: in double quotes, with the
// characters the quoting rules reserve escaped, then the string escapes applied ("%" is doubled).
std::string DesktopEntryQuotedArgument(const std::string& programPath);
// The text of the autostart entry that runs the program at programPath without arguments.
std::string AutoRunDesktopEntry(const std::string& programPath);

// Writes the autostart entry for the program (atomically, creating the folder when missing).
bool AddAutoRun(const std::string& programPath);
// Deletes the autostart entry when there is one; true when none is left.
bool RemoveAutoRun();
// The log-in rule run at start and whenever the "AutoRun" setting changes: remove any entry, then,
// when autoRun is on, write it anew with the current program path.
void ApplyAutoRun(bool autoRun, const std::string& programPath);

} // namespace qel
