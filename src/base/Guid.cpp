#include "base/Guid.h"

#include <random>

namespace qel {

namespace {

std::mt19937_64& generator() {
    thread_local std::mt19937_64 engine = [] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }();
    return engine;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Positions of the hyphens in the text form.
constexpr bool isHyphenPosition(std::size_t i) {
    return i == 9 || i == 14 || i == 19 || i == 24;
}

} // namespace

TGuid TGuid::Generate() {
    std::array<std::uint8_t, 16> bytes{};
    auto& engine = generator();
    for (std::size_t i = 0; i < 16; i += 8) {
        const std::uint64_t word = engine();
        for (std::size_t k = 0; k < 8; ++k)
            bytes[i + k] = static_cast<std::uint8_t>(word >> (8 * k));
    }
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    return TGuid(bytes);
}

std::optional<TGuid> TGuid::Parse(std::string_view text) {
    if (text.size() != kGuidTextLength || text.front() != '{' || text.back() != '}')
        return std::nullopt;
    std::array<std::uint8_t, 16> bytes{};
    std::size_t byteIndex = 0;
    int high = -1;
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        if (isHyphenPosition(i)) {
            if (text[i] != '-')
                return std::nullopt;
            continue;
        }
        const int v = hexValue(text[i]);
        if (v < 0)
            return std::nullopt;
        if (high < 0) {
            high = v;
        } else {
            bytes[byteIndex++] = static_cast<std::uint8_t>(high * 16 + v);
            high = -1;
        }
    }
    return TGuid(bytes);
}

std::string TGuid::ToString() const {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    char text[kGuidTextLength];
    std::size_t at = 0;
    text[at++] = '{';
    for (std::size_t i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text[at++] = '-';
        text[at++] = kDigits[m_bytes[i] >> 4];
        text[at++] = kDigits[m_bytes[i] & 0x0F];
    }
    text[at++] = '}';
    return std::string(text, at);
}

bool TGuid::isNull() const {
    for (auto b : m_bytes)
        if (b != 0)
            return false;
    return true;
}

} // namespace qel
