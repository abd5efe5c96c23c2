#pragma once

// Base64 with the RFC 2045 alphabet, "=" padding and no line breaks.

#include <optional>
#include <string>
#include <string_view>

namespace qel {

std::string base64Encode(std::string_view bytes);
// nullopt for text that is not Base64 (wrong length, foreign characters, misplaced padding).
std::optional<std::string> base64Decode(std::string_view text);

} // namespace qel
