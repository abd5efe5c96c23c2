#pragma once

// GUIDs identify every domain item. Their text form, 38 characters of upper-case hexadecimal digits
// grouped 8-4-4-4-12 in braces, is what files, lookups and cross-references use.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qel {

class TGuid {
public:
    // The all-zero GUID.
    TGuid() = default;
    explicit TGuid(const std::array<std::uint8_t, 16>& bytes) : m_bytes(bytes) {}

    // A random (version 4) GUID from a generator seeded by the operating system.
    static TGuid Generate();
    // Parses "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (hex digits of either case); nothing else.
    static std::optional<TGuid> Parse(std::string_view text);

    std::string ToString() const;
    const std::array<std::uint8_t, 16>& bytes() const { return m_bytes; }
    bool isNull() const;

    friend auto operator<=>(const TGuid&, const TGuid&) = default;

private:
    // The bytes in the order their digits appear in the text form.
    std::array<std::uint8_t, 16> m_bytes{};
};

constexpr std::size_t kGuidTextLength = 38;

} // namespace qel
