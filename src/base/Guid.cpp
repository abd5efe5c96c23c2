#include "base/Guid.h"

#include "base/Sha1.h"

#include <algorithm>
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

// The value of every hex digit, -1 for any other byte: a table rather than range tests, because
// GUID digits are random and every test of a letter against a digit would be guessed wrong half
// the time (reading a database parses two identifiers per task).
constexpr std::array<std::int8_t, 256> kHexValues = [] {
    std::array<std::int8_t, 256> values{};
    values.fill(-1);
    for (int c = '0'; c <= '9'; ++c)
        values[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c) {
        values[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - 'A' + 10);
        values[static_cast<std::size_t>(c - 'A' + 'a')] = static_cast<std::int8_t>(c - 'A' + 10);
    }
    return values;
}();

int hexValue(char c) {
    return kHexValues[static_cast<unsigned char>(c)];
}

// Where the two digits of each byte start in the text form.
constexpr std::array<std::size_t, 16> kBytePositions = {1,  3,  5,  7,  10, 12, 15, 17,
                                                        20, 22, 25, 27, 29, 31, 33, 35};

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
    if (text.size() != kGuidTextLength || text.front() != '{' || text.back() != '}' || text[9] != '-' ||
        text[14] != '-' || text[19] != '-' || text[24] != '-')
        return std::nullopt;
    std::array<std::uint8_t, 16> bytes{};
    // Any byte that is no hex digit turns the sign bit on; one test at the end rejects it.
    int invalid = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const int high = hexValue(text[kBytePositions[i]]);
        const int low = hexValue(text[kBytePositions[i] + 1]);
        invalid |= high | low;
        bytes[i] = static_cast<std::uint8_t>(((high & 0x0F) << 4) | (low & 0x0F));
    }
    if (invalid < 0)
        return std::nullopt;
    return TGuid(bytes);
}

TGuid TGuid::FromName(const TGuid& nameSpace, std::string_view text) {
    TSha1 hash;
    hash.Add(nameSpace.m_bytes.data(), nameSpace.m_bytes.size());
    hash.Add(text);
    const TSha1Digest digest = hash.Finish();
    std::array<std::uint8_t, 16> bytes{};
    std::copy_n(digest.begin(), bytes.size(), bytes.begin());
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x50); // version 5
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    return TGuid(bytes);
}

TGuid TGuid::FromName(std::string_view text) {
    return FromName(TGuid(kIdentifierNamespace), text);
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

std::string identifierFromText(std::string_view text) {
    if (text.empty())
        return {};
    if (const auto guid = TGuid::Parse(text))
        return guid->ToString();
    return TGuid::FromName(text).ToString();
}

} // namespace qel
