/*
 * Byte-level text helpers: a UTF-8 check and a Windows-1252 conversion that decodeFileText chooses
 * between, ASCII-only case mapping and comparison, splitting lines and rejoining them with CRLF, a
 * small printf-style formatter, and trimming. The case functions touch only the letters A to Z and
 * a to z; bytes of 0x80 and above pass through unchanged.
 */
#include "base/Text.h"

#include <array>
#include <cstring>

namespace qel {

bool isValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
        // Plain ASCII, the usual case, eight bytes at a time.
        if (i + 8 <= n) {
            std::uint64_t word;
            std::memcpy(&word, bytes.data() + i, 8);
            if ((word & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        std::uint32_t cp = 0;
        // Lead bytes C0 and C1 are rejected because they could only start overlong two-byte forms;
        // lead bytes F5 and above would go past U+10FFFF.
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + length > n)
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto cc = static_cast<unsigned char>(bytes[i + k]);
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if ((length == 3 && cp < 0x800) || (length == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

namespace {

// Writes at most three bytes. That is enough here, because every input is below 0x10000: the
// table's largest entry is 0x2122 and the other bytes are below 0x100.
void appendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Windows-1252 code points of 0x80..0x9F; the five undefined bytes map to the C1 controls.
constexpr std::array<std::uint16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char upperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

} // namespace

std::string cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    // Reserves one and a half bytes for each input byte.
    out.reserve(bytes.size() + bytes.size() / 2);
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80)
            out.push_back(ch);
        else if (c < 0xA0)
            appendUtf8(out, kCp1252High[c - 0x80]);
        else
            appendUtf8(out, c);
    }
    return out;
}

std::string decodeFileText(std::string_view bytes) {
    // Text that is valid UTF-8 is kept as it is and any other text is read as Windows-1252; pure
    // ASCII comes out the same either way.
    if (isValidUtf8(bytes))
        return std::string(bytes);
    return cp1252ToUtf8(bytes);
}

std::string asciiUpperCase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = upperAscii(c);
    return out;
}

std::string asciiLowerCase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Letters compare upper-cased, so '_' (0x5F) sorts after every letter. When one text is a prefix
// of the other, the shorter one comes first.
int asciiCompareText(std::string_view a, std::string_view b) {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(upperAscii(a[i]));
        const auto cb = static_cast<unsigned char>(upperAscii(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool asciiSameText(std::string_view a, std::string_view b) {
    // The size test comes first and settles most unequal pairs without a scan.
    return a.size() == b.size() && asciiCompareText(a, b) == 0;
}

// CR, LF and CRLF each end a line: a, CR LF, b, LF gives {"a", "b"}, and a, LF, LF gives {"a",
// ""}. A final break adds no empty line, and empty text gives no lines.
std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.emplace_back(text.substr(start, i - start));
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    if (start < text.size())
        lines.emplace_back(text.substr(start));
    return lines;
}

// Every line, the last one included, is followed by CRLF, so normalizeLineBreaks ends any
// non-empty result with a break and leaves empty text empty.
std::string joinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) {
        out += line;
        out += "\r\n";
    }
    return out;
}

std::string normalizeLineBreaks(std::string_view text) {
    return joinLines(splitLines(text));
}

std::string escapeAmpersands(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        out.push_back(c);
        if (c == '&')
            out.push_back('&');
    }
    return out;
}

std::string formatText(std::string_view format, std::initializer_list<FormatArg> args) {
    std::string out;
    out.reserve(format.size() + 32);
    auto next = args.begin();
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        // A '%' that is the last character is copied as it stands.
        if (c != '%' || i + 1 >= format.size()) {
            out.push_back(c);
            continue;
        }
        const char kind = format[i + 1];
        if (kind == '%') {
            out.push_back('%');
            ++i;
            continue;
        }
        // An unknown letter, or a '%' with no arguments left, copies the '%' alone; the letter
        // after it is copied as ordinary text on the next round.
        if ((kind != 's' && kind != 'd' && kind != 'u') || next == args.end()) {
            out.push_back(c);
            continue;
        }
        ++i;
        const FormatArg& arg = *next++;
        // The argument's type decides the output, not the letter: a string passed for %d is
        // written as text.
        if (const auto* number = std::get_if<std::int64_t>(&arg)) {
            // %u takes the low 32 bits as unsigned, so -1 writes 4294967295.
            const std::int64_t v =
                kind == 'u' ? static_cast<std::int64_t>(static_cast<std::uint32_t>(*number)) : *number;
            out += std::to_string(v);
        } else {
            out += std::get<std::string_view>(arg);
        }
    }
    return out;
}

std::string trim(std::string_view text) {
    std::size_t b = 0;
    std::size_t e = text.size();
    // Every byte up to and including the blank is trimmed, control characters too. Bytes of 0x80
    // and above are read unsigned, so they count as text.
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ')
        --e;
    return std::string(text.substr(b, e - b));
}

std::string trimRight(std::string text) {
    std::size_t end = text.size();
    while (end > 0 && static_cast<unsigned char>(text[end - 1]) <= ' ')
        --end;
    text.resize(end);
    return text;
}

} // namespace qel
