/*
 * Base64 encoding and decoding. The encoder packs each three bytes into a 24-bit word and emits
 * four 6-bit alphabet characters. A final group of one or two bytes is padded with "=". The
 * decoder reverses this through valueOf, one quartet at a time, and accepts padding only in the
 * final two positions of the last quartet.
 */
#include "base/Base64.h"

#include <cstdint>

namespace qel {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Gives -1 for every character outside the alphabet, including "=", blanks and line breaks, so the
// decoder rejects all of them.
int valueOf(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

} // namespace

std::string base64Encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // The condition i + 2 < size consumes only whole triples. With 5 bytes, the loop runs once (i
    // = 0) and leaves 2 bytes for the tail below.
    for (; i + 2 < bytes.size(); i += 3) {
        const std::uint32_t v = static_cast<std::uint8_t>(bytes[i]) << 16 |
                                static_cast<std::uint8_t>(bytes[i + 1]) << 8 | static_cast<std::uint8_t>(bytes[i + 2]);
        out.push_back(kAlphabet[v >> 18]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(kAlphabet[(v >> 6) & 63]);
        out.push_back(kAlphabet[v & 63]);
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        std::uint32_t v = static_cast<std::uint8_t>(bytes[i]) << 16;
        if (rest == 2)
            v |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
        out.push_back(kAlphabet[v >> 18]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        // One leftover byte gives two characters and "==", two leftover bytes give three
        // characters and "=". For example, "M" (0x4D) becomes "TQ==".
        out.push_back(rest == 2 ? kAlphabet[(v >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

std::optional<std::string> base64Decode(std::string_view text) {
    // Text whose length is not a multiple of 4 is rejected. Empty text passes and decodes to an
    // empty string.
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int v[4];
        int padding = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + static_cast<std::size_t>(k)];
            // "=" is accepted only in positions 2 and 3 of the last quartet. Elsewhere it reaches
            // valueOf, gets -1 and fails, so "a===" is rejected.
            if (c == '=' && last && k >= 2) {
                v[k] = 0;
                ++padding;
                continue;
            }
            // Once padding has started, a real character after it fails the decode, so "ab=c" is
            // rejected.
            if (padding > 0)
                return std::nullopt;
            v[k] = valueOf(c);
            if (v[k] < 0)
                return std::nullopt;
        }
        const std::uint32_t word = static_cast<std::uint32_t>(v[0] << 18 | v[1] << 12 | v[2] << 6 | v[3]);
        out.push_back(static_cast<char>(word >> 16));
        // Two padding characters leave one byte in the quartet and one padding character leaves
        // two, so the padding count decides how many of the word's three bytes are emitted.
        if (padding < 2)
            out.push_back(static_cast<char>((word >> 8) & 0xFF));
        if (padding < 1)
            out.push_back(static_cast<char>(word & 0xFF));
    }
    return out;
}

} // namespace qel
