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
    // The name-based (version 5, SHA-1) GUID of the text in the given namespace: the same text
    // always gives the same GUID.
    static TGuid FromName(const TGuid& nameSpace, std::string_view text);
    // The same in the namespace of this program's identifiers (kIdentifierNamespace).
    static TGuid FromName(std::string_view text);

    std::string ToString() const;
    const std::array<std::uint8_t, 16>& bytes() const { return m_bytes; }
    bool isNull() const;

    friend auto operator<=>(const TGuid&, const TGuid&) = default;

private:
    // The bytes in the order their digits appear in the text form.
    std::array<std::uint8_t, 16> m_bytes{};
};

constexpr std::size_t kGuidTextLength = 38;

// The namespace of the GUIDs derived from identifier texts that are no GUID.
inline constexpr std::array<std::uint8_t, 16> kIdentifierNamespace = {
    0x75, 0xF4, 0x03, 0x07, 0x54, 0x1D, 0x49, 0xD3, 0xBF, 0x9E, 0xAD, 0x2E, 0x6A, 0xA5, 0x62, 0x12};

// The identifier a stored identifier text stands for: a GUID in its canonical text form (upper
// case), any other text (from a damaged or edited file) as the text of its name-based GUID, so
// that the item and every reference to it agree at every load. Empty text names nothing and stays
// empty.
std::string identifierFromText(std::string_view text);

} // namespace qel
