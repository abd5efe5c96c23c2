#pragma once

// The constants that identify a database file of this program: the format version written by
// every save, and the application kind stored beside it (files of a later kind are refused).

#include <cstdint>

namespace qel {

// The database format version every save writes; versions 1 to this one are readable.
inline constexpr std::int32_t kFormatVersion = 22;

// The kind of program that wrote a file; also the "Type" of the XML data export.
inline constexpr std::uint8_t kApplicationKind = 2;

} // namespace qel
