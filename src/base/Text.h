#pragma once

// Text helpers. Text is UTF-8 in memory and in every file the program writes; strings read from
// files written in the legacy Western code page (Windows-1252) are converted when they are not
// valid UTF-8. Case rules that compare "without regard to case" use plain ASCII only.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qel {

bool isValidUtf8(std::string_view bytes);
std::string cp1252ToUtf8(std::string_view bytes);
// Bytes read from a file: kept when valid UTF-8, otherwise taken as Windows-1252.
std::string decodeFileText(std::string_view bytes);

// Upper-cases 'a'..'z' only; every other byte is kept.
std::string asciiUpperCase(std::string_view text);
std::string asciiLowerCase(std::string_view text);
// Compares with 'a'..'z' folded to upper case: <0, 0, >0.
int asciiCompareText(std::string_view a, std::string_view b);
bool asciiSameText(std::string_view a, std::string_view b);

// Splits at CR LF, CR or LF. A final line break does not start another line; the empty text has no
// lines.
std::vector<std::string> splitLines(std::string_view text);
// Every line followed by CR LF (so a non-empty list gives a text ending in CR LF).
std::string joinLines(const std::vector<std::string>& lines);
// A multi-line text with its line breaks normalised to CR LF after every line.
std::string normalizeLineBreaks(std::string_view text);

// "&" marks an access key in captions; names shown in captions have every "&" doubled.
std::string escapeAmpersands(std::string_view text);

// A small printf-like formatter for the program's message formats: %s, %d, %u and %%.
// A missing argument leaves the directive as it stands; surplus arguments are ignored.
using FormatArg = std::variant<std::int64_t, std::string_view>;
std::string formatText(std::string_view format, std::initializer_list<FormatArg> args);

std::string trim(std::string_view text);
// Without trailing blanks, tabs and line breaks.
std::string trimRight(std::string text);

} // namespace qel
