/*
 * Builds the full text of an outgoing mail message. buildMimeMessage writes the headers and then
 * the body. A plain message becomes one text part; an HTML message becomes multipart/alternative,
 * with a plain version made by htmlToPlainText; either one is wrapped in multipart/mixed when a
 * file is attached. Header values pass through withoutLineBreaks, and they become RFC 2047 encoded
 * words on folded lines when they hold non-ASCII characters or are too long. Text bodies go out as
 * 7bit or quoted-printable, attachments as Base64 lines.
 */
#include "messaging/MimeMessage.h"

#include "base/Base64.h"
#include "base/Errors.h"
#include "base/Guid.h"
#include "base/Text.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

namespace qel {

namespace {

// RFC 5322 allows 998 characters on a line; RFC 2047 words are at most 75 characters.
constexpr std::size_t kMaxLineLength = 998;
// 39 bytes are 52 Base64 characters, 64 with the framing: a word fits on a line after "Subject: ".
constexpr std::size_t kMaxEncodedWordBytes = 39;

// Empty text counts as printable. Tab, DEL and every byte of a UTF-8 sequence fail, so any
// non-ASCII text takes the encoded-word path.
bool isAsciiPrintable(std::string_view text) {
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u > 0x7E)
            return false;
    }
    return true;
}

// CR, LF and tab each become one space, so the length stays the same and a value can never start a
// new header line.
std::string withoutLineBreaks(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c == '\r' || c == '\n' || c == '\t')
            c = ' ';
    return out;
}

// The length of the UTF-8 sequence that starts with the byte (1 for anything that does not start
// a valid sequence, so that splitting never loops).
std::size_t utf8SequenceLength(unsigned char lead) {
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    // After the first test, leads 0xE0 to 0xEF give 3 and 0xF5 to 0xFF give 1. Below 0xC2, the
    // continuation bytes and 0xC0 and 0xC1 fall through to 1.
    if (lead >= 0xE0)
        return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC2)
        return 2;
    return 1;
}

// Encoded words of at most kMaxEncodedWordBytes bytes each, never splitting a character.
std::vector<std::string> encodedWords(std::string_view text) {
    std::vector<std::string> words;
    std::size_t start = 0;
    // Empty text yields no words at all.
    while (start < text.size()) {
        std::size_t end = start;
        while (end < text.size()) {
            const std::size_t length = utf8SequenceLength(static_cast<unsigned char>(text[end]));
            // Example: twenty 2-byte characters. After 19 of them the word holds 38 bytes; the
            // next would make 40, which exceeds 39, so the word closes at 38 bytes. The end >
            // start test lets every word take at least one sequence.
            if (end + length - start > kMaxEncodedWordBytes && end > start)
                break;
            // The min clamps a sequence cut short at the end of the text, so substr stays in
            // range.
            end = std::min(text.size(), end + length);
        }
        words.push_back("=?UTF-8?B?" + base64Encode(text.substr(start, end - start)) + "?=");
        start = end;
    }
    return words;
}

// Each word after the first starts a folded continuation line (CR LF and a space). Decoders ignore
// the whitespace between adjacent encoded words, so the text joins back up unchanged.
std::string joinFolded(const std::vector<std::string>& words) {
    std::string out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0)
            out += "\r\n ";
        out += words[i];
    }
    return out;
}

// A display name as a quoted string, or as encoded words when it holds characters beyond ASCII.
std::string displayName(std::string_view name) {
    const std::string clean = withoutLineBreaks(name);
    if (!isAsciiPrintable(clean))
        return joinFolded(encodedWords(clean));
    std::string quoted = "\"";
    for (const char c : clean) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// Splits a recipient text at "," and ";" outside double quotes and angle brackets.
std::vector<std::string_view> splitRecipientItems(std::string_view text, bool commasOnly) {
    std::vector<std::string_view> items;
    bool quoted = false;
    bool angle = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"' && !angle)
            quoted = !quoted;
        else if (c == '<' && !quoted)
            angle = true;
        else if (c == '>' && !quoted)
            angle = false;
        else if ((c == ',' || (c == ';' && !commasOnly)) && !quoted && !angle) {
            items.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    items.push_back(text.substr(start));
    return items;
}

std::string_view trimView(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Decides between 7bit and quoted-printable. NUL or any byte above 0x7F fails, as does a line
// longer than 998 characters between LFs; a CR counts toward the line's length.
bool isSevenBitText(std::string_view text) {
    std::size_t lineLength = 0;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u == 0 || u > 0x7F)
            return false;
        if (c == '\n')
            lineLength = 0;
        else if (++lineLength > kMaxLineLength)
            return false;
    }
    return true;
}

// A text part: its content headers and its encoded body (lines end in CR LF).
std::string textPart(std::string_view subtype, std::string_view text) {
    // The header comment gives CR LF line ends for the body; quotedPrintableEncode relies on this,
    // since it recognises hard line breaks only as CR LF.
    const std::string body = normalizeLineBreaks(text);
    std::string part = "Content-Type: text/" + std::string(subtype) + "; charset=UTF-8\r\n";
    if (isSevenBitText(body))
        return part + "Content-Transfer-Encoding: 7bit\r\n\r\n" + body;
    return part + "Content-Transfer-Encoding: quoted-printable\r\n\r\n" + quotedPrintableEncode(body);
}

std::string base64Lines(std::string_view bytes) {
    const std::string encoded = base64Encode(bytes);
    std::string out;
    // Each 76-character line adds 2 bytes, which is about one extra byte per 38 characters; the
    // extra 2 cover the last, shorter line.
    out.reserve(encoded.size() + encoded.size() / 38 + 2);
    // Each line, the last one included, ends in CR LF. An empty file yields an empty string with
    // no lines.
    for (std::size_t i = 0; i < encoded.size(); i += 76) {
        out.append(encoded, i, 76);
        out += "\r\n";
    }
    return out;
}

std::string readWholeFile(const std::string& path) {
    // The deleter closes the file on every exit, including both throws.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
        throw EReadError("Cannot open the attachment '" + path + "': " + std::strerror(errno));
    std::string bytes;
    char buffer[64 * 1024];
    for (;;) {
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
        bytes.append(buffer, got);
        // A short read means end of file or an error; ferror tells the two apart. An empty file
        // returns an empty string.
        if (got < sizeof buffer) {
            if (std::ferror(file.get()))
                throw EReadError("Cannot read the attachment '" + path + "'.");
            return bytes;
        }
    }
}

std::string attachmentPart(const std::string& path) {
    const std::string bytes = readWholeFile(path);
    std::string name = std::filesystem::path(path).filename().string();
    std::string quotedName;
    // Quotes and backslashes are dropped rather than escaped, and line breaks and tabs become
    // spaces, so the name fits inside the quoted parameters.
    for (const char c : withoutLineBreaks(name))
        if (c != '"' && c != '\\')
            quotedName += c;
    const std::string extension = asciiLowerCase(std::filesystem::path(path).extension().string());
    // Only a .csv extension, in any letter case since it was lowercased, gets a text type; every
    // attachment is still sent as Base64.
    const std::string type = extension == ".csv" ? "text/csv; charset=UTF-8" : "application/octet-stream";
    return "Content-Type: " + type + "; name=\"" + quotedName + "\"\r\n" +
           "Content-Transfer-Encoding: base64\r\n" + "Content-Disposition: attachment; filename=\"" +
           quotedName + "\"\r\n\r\n" + base64Lines(bytes);
}

std::string newBoundary() {
    std::string hex;
    for (const char c : TGuid::Generate().ToString())
        if (std::isxdigit(static_cast<unsigned char>(c)))
            hex += c;
    // "=_" cannot occur in quoted-printable or Base64 text, so the boundary never appears in a part.
    return "=_qel_" + hex;
}

std::string multipart(std::string_view subtype, const std::vector<std::string>& parts) {
    const std::string boundary = newBoundary();
    std::string out =
        "Content-Type: multipart/" + std::string(subtype) + "; boundary=\"" + boundary + "\"\r\n\r\n";
    out += "This is a multi-part message in MIME format.\r\n";
    for (const std::string& part : parts) {
        out += "\r\n--" + boundary + "\r\n" + part;
        // A part that does not already end in CR LF gets one. The CR LF that starts the next
        // delimiter then counts as part of the boundary, not of the part's content.
        if (out.size() < 2 || out.compare(out.size() - 2, 2, "\r\n") != 0)
            out += "\r\n";
    }
    // The closing delimiter carries the trailing "--".
    out += "\r\n--" + boundary + "--\r\n";
    return out;
}

std::string messageIdDomain(std::string_view address) {
    const std::size_t at = address.rfind('@');
    std::string domain = at == std::string_view::npos ? std::string() : std::string(address.substr(at + 1));
    if (domain.empty() ||
        domain.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-") !=
            std::string::npos)
        return "localhost";
    return domain;
}

void appendUtf8(std::string& out, unsigned long code) {
    // NUL, code points above U+10FFFF and surrogates become U+FFFD. Example: 0xE9 takes the
    // two-byte branch and becomes 0xC3 0xA9.
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        code = 0xFFFD;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Decodes the character reference that starts at text[i] ("&"); returns its length, 0 when it is
// not one.
std::size_t decodeReference(std::string_view text, std::size_t i, std::string& out) {
    const std::size_t semicolon = text.find(';', i);
    // The ';' must lie within 10 characters of the '&'; "&amp;" has it 4 characters on. Returning
    // 0 leaves the caller to copy the '&' as it stands.
    if (semicolon == std::string_view::npos || semicolon - i > 10)
        return 0;
    const std::string_view name = text.substr(i + 1, semicolon - i - 1);
    static const std::pair<std::string_view, std::string_view> named[] = {
        {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", " "}};
    for (const auto& [entity, replacement] : named)
        if (name == entity) {
            out += replacement;
            return semicolon - i + 1;
        }
    // "#233" is read as decimal and "#xE9" as hex. There may be at most 7 digits, and every one of
    // them must parse, or the reference is left undecoded.
    if (name.size() >= 2 && name[0] == '#') {
        const bool hex = name[1] == 'x' || name[1] == 'X';
        const std::string digits(name.substr(hex ? 2 : 1));
        if (digits.empty() || digits.size() > 7)
            return 0;
        char* end = nullptr;
        const unsigned long code = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
        if (*end != '\0')
            return 0;
        appendUtf8(out, code);
        return semicolon - i + 1;
    }
    return 0;
}

} // namespace

std::vector<std::string> parseRecipientAddresses(std::string_view text) {
    std::vector<std::string> addresses;
    for (const std::string_view rawItem : splitRecipientItems(text, false)) {
        std::string_view item = trimView(rawItem);
        const std::size_t open = item.rfind('<');
        if (open != std::string_view::npos) {
            const std::size_t close = item.find('>', open);
            item = item.substr(open + 1,
                               close == std::string_view::npos ? std::string_view::npos : close - open - 1);
            item = trimView(item);
        }
        if (!item.empty())
            addresses.emplace_back(item);
    }
    return addresses;
}

bool isUsableAddress(std::string_view address) {
    // Only the length (at most 254) and the characters below are checked.
    if (address.empty() || address.size() > 254)
        return false;
    for (const char c : address) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F || c == '<' || c == '>' || c == '"' || c == ',' || c == ';')
            return false;
    }
    return true;
}

std::string unstructuredHeader(std::string_view name, std::string_view text) {
    const std::string clean = withoutLineBreaks(text);
    const std::string head = std::string(name) + ": ";
    // A value is kept as it stands only when it is printable ASCII and the whole header line fits
    // in 998 characters. Otherwise the entire value becomes encoded words.
    if (isAsciiPrintable(clean) && head.size() + clean.size() <= kMaxLineLength)
        return head + clean;
    return head + joinFolded(encodedWords(clean));
}

std::string formatMailbox(const TMailAddress& mailbox) {
    const std::string address = withoutLineBreaks(mailbox.Address);
    // A blank name gives the bare address, without angle brackets.
    if (trimView(mailbox.Name).empty())
        return address;
    return displayName(mailbox.Name) + " <" + address + ">";
}

std::string recipientHeader(std::string_view recipients) {
    std::string clean = withoutLineBreaks(recipients);
    // Addresses separated by semicolons (as the reminder field takes them) would read as a group in
    // the header: such a list is written with commas.
    const auto items = splitRecipientItems(clean, false);
    if (items.size() > splitRecipientItems(clean, true).size()) {
        std::string joined;
        for (const std::string_view item : items) {
            const std::string_view trimmed = trimView(item);
            if (trimmed.empty())
                continue;
            if (!joined.empty())
                joined += ", ";
            joined += trimmed;
        }
        clean = std::move(joined);
    }
    // 4 is the length of "To: ".
    if (isAsciiPrintable(clean) && clean.size() + 4 <= kMaxLineLength)
        return "To: " + clean;
    std::string out = "To: ";
    std::size_t lineStart = 0;
    bool first = true;
    for (const std::string_view rawItem : splitRecipientItems(clean, true)) {
        std::string item(rawItem);
        const std::string_view trimmed = trimView(rawItem);
        const std::size_t open = trimmed.rfind('<');
        // Only a non-ASCII item that has a '<' gets its display phrase, with any surrounding
        // quotes removed, replaced by encoded words. The address part and the item's leading
        // blanks are kept, and non-ASCII items without '<' stay as they are.
        if (!isAsciiPrintable(trimmed) && open != std::string_view::npos) {
            std::string_view phrase = trimView(trimmed.substr(0, open));
            if (phrase.size() >= 2 && phrase.front() == '"' && phrase.back() == '"')
                phrase = phrase.substr(1, phrase.size() - 2);
            const std::size_t indent = rawItem.find_first_not_of(" \t");
            item = std::string(rawItem.substr(0, indent)) + joinFolded(encodedWords(phrase)) + " " +
                   std::string(trimmed.substr(open));
        }
        if (!first) {
            out += ",";
            // Folding after a comma keeps every line short; unfolding gives the same list.
            if (out.size() - lineStart + item.size() > 76) {
                out += "\r\n";
                lineStart = out.size();
                if (item.empty() || item.front() != ' ')
                    item.insert(item.begin(), ' ');
            }
        }
        first = false;
        out += item;
    }
    return out;
}

std::string quotedPrintableEncode(std::string_view text) {
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    std::size_t lineStart = 0;
    // The <= lets empty text, or text ending in CR LF, finish with one empty last line. Output
    // therefore ends in CR LF exactly when the input does.
    while (lineStart <= text.size()) {
        std::size_t lineEnd = text.find("\r\n", lineStart);
        const bool lastLine = lineEnd == std::string_view::npos;
        if (lastLine)
            lineEnd = text.size();
        const std::string_view line = text.substr(lineStart, lineEnd - lineStart);
        std::size_t column = 0;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const auto u = static_cast<unsigned char>(line[i]);
            const bool blank = u == ' ' || u == '\t';
            // A space or tab is literal only when it is not the last character on its line, so
            // trailing blanks become =20 or =09. '=', lone CR or LF and bytes outside 33 to 126
            // become =XX.
            const bool literal = (u >= 33 && u <= 126 && u != '=') || (blank && i + 1 < line.size());
            std::string token;
            if (literal)
                token = static_cast<char>(u);
            else
                token = {'=', hex[u >> 4], hex[u & 0x0F]};
            // A soft break "=" keeps each encoded line at 76 characters or fewer. Example: a line
            // of 80 'a' becomes 75 characters, "=" CR LF, then 5 characters.
            if (column + token.size() > 75) {
                out += "=\r\n";
                column = 0;
            }
            out += token;
            column += token.size();
        }
        if (lastLine)
            break;
        out += "\r\n";
        lineStart = lineEnd + 2;
    }
    return out;
}

// Scans the HTML once: tags become line breaks or cell separators, entities are decoded,
// whitespace runs collapse outside <pre>, and <head> content is skipped; the result is then tidied
// line by line.
std::string htmlToPlainText(std::string_view html) {
    std::string out;
    int preDepth = 0;
    bool inHead = false;
    bool rowHasCell = false;
    auto newline = [&out] {
        // Trailing blanks and the separators of empty cells at the end of a row go.
        for (;;) {
            while (!out.empty() && out.back() == ' ')
                out.pop_back();
            // Example: "a | b | " loses its space, then "|", then the space before it, ending as
            // "a | b".
            if (out.size() < 2 || out.back() != '|' || out[out.size() - 2] != ' ')
                break;
            out.pop_back();
        }
        out += '\n';
    };
    std::size_t i = 0;
    while (i < html.size()) {
        const char c = html[i];
        if (c == '<') {
            const std::size_t close = html.find('>', i);
            // A '<' with no later '>' is not a tag and falls through to be copied as text.
            if (close != std::string_view::npos) {
                std::string_view tag = html.substr(i + 1, close - i - 1);
                const bool closing = !tag.empty() && tag.front() == '/';
                if (closing)
                    tag.remove_prefix(1);
                std::size_t nameEnd = 0;
                // The tag name is the run of letters and digits after '<' or '</', lowercased;
                // attributes are ignored.
                while (nameEnd < tag.size() && std::isalnum(static_cast<unsigned char>(tag[nameEnd])))
                    ++nameEnd;
                const std::string name = asciiLowerCase(tag.substr(0, nameEnd));
                if (name == "head") {
                    inHead = !closing;
                } else if (name == "br") {
                    newline();
                } else if (name == "tr") {
                    if (closing)
                        newline();
                    rowHasCell = false;
                } else if ((name == "td" || name == "th") && !closing) {
                    if (rowHasCell) {
                        while (!out.empty() && out.back() == ' ')
                            out.pop_back();
                        // Example: cells "Name:" and "Ann" join as "Name: Ann"; other cells are
                        // joined with " | ".
                        out += (!out.empty() && out.back() == ':') ? " " : " | ";
                    }
                    rowHasCell = true;
                } else if (name == "pre") {
                    newline();
                    // Counts nested <pre> elements; an unmatched closing tag cannot take the count
                    // below zero.
                    preDepth = closing ? std::max(0, preDepth - 1) : preDepth + 1;
                } else if (name == "p" || name == "div" || name == "table" || name == "title" ||
                           (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6')) {
                    newline();
                }
                i = close + 1;
                continue;
            }
        }
        // Tags inside <head> are still handled above; only their text is dropped.
        if (inHead) {
            ++i;
            continue;
        }
        if (c == '&') {
            const std::size_t used = decodeReference(html, i, out);
            if (used > 0) {
                i += used;
                continue;
            }
        }
        if (preDepth > 0) {
            // Inside <pre>, a CR or a CR LF pair becomes one LF, and everything else, LF included,
            // is copied as it stands.
            if (c == '\r') {
                out += '\n';
                if (i + 1 < html.size() && html[i + 1] == '\n')
                    ++i;
            } else {
                out += c;
            }
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            // Outside <pre>, each whitespace run becomes at most one space, and none is added at
            // the start of a line.
            if (!out.empty() && out.back() != ' ' && out.back() != '\n')
                out += ' ';
        } else {
            out += c;
        }
        ++i;
    }
    // At most one empty line in a row, none at the start or end.
    std::vector<std::string> lines;
    bool lastEmpty = true;
    for (std::string& line : splitLines(out)) {
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        const bool empty = line.empty();
        if (empty && lastEmpty)
            continue;
        lines.push_back(std::move(line));
        lastEmpty = empty;
    }
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    return joinLines(lines);
}

std::string mailDateText(std::time_t instant) {
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm local{};
    localtime_r(&instant, &local);
    // tm_gmtoff is in seconds east of UTC. Example: an offset of -330 minutes gives absolute 330
    // and prints as "-0530".
    const long offset = local.tm_gmtoff / 60;
    const long absolute = offset < 0 ? -offset : offset;
    char text[64];
    // The % 7 and % 12 keep the name lookups in range.
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld", days[local.tm_wday % 7],
                  local.tm_mday, months[local.tm_mon % 12], local.tm_year + 1900, local.tm_hour, local.tm_min,
                  local.tm_sec, offset < 0 ? '-' : '+', absolute / 60, absolute % 60);
    return text;
}

std::string buildMimeMessage(const TMailMessage& message, std::time_t date) {
    std::string out;
    out += "Date: " + mailDateText(date) + "\r\n";
    out += "From: " + formatMailbox(message.From) + "\r\n";
    // Reply-To repeats the From mailbox.
    out += "Reply-To: " + formatMailbox(message.From) + "\r\n";
    out += recipientHeader(message.Recipients) + "\r\n";
    out += unstructuredHeader("Subject", message.Subject) + "\r\n";
    std::string id = TGuid::Generate().ToString();
    // Drops the first and last characters of the GUID text before it is used as the local part of
    // the ID.
    id = id.substr(1, id.size() - 2);
    out += "Message-ID: <" + id + "@" + messageIdDomain(message.From.Address) + ">\r\n";
    out += "MIME-Version: 1.0\r\n";

    std::string body;
    // The plain version comes first and the HTML second, since readers of multipart/alternative
    // prefer the last part they can show.
    if (message.IsHtml)
        body = multipart("alternative",
                         {textPart("plain", htmlToPlainText(message.Body)), textPart("html", message.Body)});
    else
        body = textPart("plain", message.Body);
    // Reading the attachment can raise EReadError, in which case no message text is returned.
    if (!message.AttachmentPath.empty())
        body = multipart("mixed", {body, attachmentPart(message.AttachmentPath)});
    return out + body;
}

} // namespace qel
