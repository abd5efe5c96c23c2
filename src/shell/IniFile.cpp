/*
 * Parses INI bytes into an ordered list of sections, each with an ordered list of key and value
 * entries, plus hash maps from lower-cased names to positions that give lookups without regard to
 * letter case. FromText fills both the lists and the maps line by line, and Load only gathers a
 * file's bytes for it. ToText and Save turn the lists back into CR LF text for the atomic file
 * writer. Writers check names, then change an entry in place or append one. A removal shifts the
 * positions behind it, so DeleteKey and EraseSection rebuild the affected map.
 */
#include "shell/IniFile.h"

#include "base/Errors.h"
#include "base/Text.h"
#include "storage/AtomicFile.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>

namespace qel {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string foldKey(std::string_view name) {
    return asciiLowerCase(name);
}

bool hasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// Refuses names that would not read back as the same section: blank, holding "]" (it would end the
// header early), a line break, or blanks at either end (FromText trims them away).
void checkSectionName(std::string_view name) {
    if (trimBlanks(name).empty() || name.find(']') != std::string_view::npos || hasLineBreak(name) ||
        name != trimBlanks(name))
        throw std::invalid_argument("invalid INI section name '" + std::string(name) + "'");
}

// A key must read back unchanged. FromText trims blanks around a key, skips lines starting with
// ";" or "#", takes "[" as a section header and splits at the first "=", so a key with any of
// these is refused.
void checkKeyName(std::string_view key) {
    if (key.empty() || key != trimBlanks(key) || key.front() == '[' || key.front() == ';' ||
        key.front() == '#' || key.find('=') != std::string_view::npos || hasLineBreak(key))
        throw std::invalid_argument("invalid INI key '" + std::string(key) + "'");
}

} // namespace

TIniFile TIniFile::FromText(std::string_view bytes) {
    // A leading UTF-8 byte-order mark is dropped once, so it never becomes part of the first
    // section name.
    constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
    if (bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom)
        bytes.remove_prefix(kUtf8Bom.size());
    const std::string_view text = bytes;

    TIniFile ini;
    Section* current = nullptr;
    std::size_t start = 0;
    // Walks the lines in place rather than splitting them into a list first: a file of millions of
    // tiny lines costs no more than its own size.
    while (start <= text.size()) {
        // The loop runs while start <= size, so text ending in a line break yields one more empty
        // line, which is then skipped; when no break is left, the line runs to the end of the
        // text.
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        // Each line on its own: a file edited by hand may mix UTF-8 and Windows-1252 lines.
        const std::string decoded = decodeFileText(text.substr(start, end - start));
        const std::string_view raw = decoded;
        // CR directly followed by LF is one line end. For "a\r\nb", end is at the CR and start
        // moves past both bytes, so no empty line appears between a and b.
        start = end + 1;
        if (end < text.size() && text[end] == '\r' && start < text.size() && text[start] == '\n')
            ++start;

        std::string_view line = raw;
        while (!line.empty() && isBlank(line.front()))
            line.remove_prefix(1);
        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;
        if (line.front() == '[') {
            line.remove_prefix(1);
            const std::size_t close = line.find(']');
            // The name is the text after "[" up to the first "]", trimmed; with no "]" the rest of
            // the line is taken, and anything after "]" is ignored. "[ Main ]" names Main.
            const std::string_view name = trimBlanks(line.substr(0, close));
            if (name.empty()) {
                current = nullptr; // keys under "[]" have no section to belong to
                continue;
            }
            // A section met again, in any letter case, continues the first one and keeps its first
            // spelling: "[Main]" then "[MAIN]" give one section named Main. current is set right
            // after push_back, so the growth of m_sections never leaves it pointing at a moved
            // element.
            current = ini.findSection(name);
            if (!current) {
                ini.m_sectionIndex.emplace(foldKey(name), ini.m_sections.size());
                ini.m_sections.push_back(Section{std::string(name), {}, {}});
                current = &ini.m_sections.back();
            }
            continue;
        }
        const std::size_t equals = line.find('=');
        if (!current || equals == std::string_view::npos)
            continue;
        // Only the key is trimmed. The value is everything after the first "=", so "name = a=b "
        // gives key "name" and value " a=b ", blanks included.
        const std::string_view key = trimBlanks(line.substr(0, equals));
        if (key.empty())
            continue;
        // The first occurrence of a key wins, as with the system's own INI reader.
        if (current->index.emplace(foldKey(key), current->entries.size()).second)
            current->entries.push_back(Entry{std::string(key), std::string(line.substr(equals + 1))});
    }
    return ini;
}

TIniFile TIniFile::Load(const std::string& path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) {
        if (errno == ENOENT)
            return TIniFile();
        throw EReadError("Cannot open '" + path + "': " + std::strerror(errno));
    }
    std::string bytes;
    char buffer[64 * 1024];
    for (;;) {
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
        if (got > 0) {
            // The limit is checked before appending, so no more than kMaxFileSize bytes are ever
            // held; a file of exactly that size is still read.
            if (bytes.size() + got > kMaxFileSize)
                throw EReadError("The file '" + path + "' is too large for a settings file.");
            bytes.append(buffer, got);
        }
        // A short read means end of file or an error, and ferror tells them apart. A file whose
        // size is a multiple of the buffer ends with one more read of zero bytes.
        if (got < sizeof buffer) {
            if (std::ferror(file.get()))
                throw EReadError("Cannot read '" + path + "': " + std::strerror(errno));
            break;
        }
    }
    return FromText(bytes);
}

std::string TIniFile::ToText() const {
    std::string out;
    bool first = true;
    for (const Section& section : m_sections) {
        // Sections are separated by an empty line. An INI with no sections gives an empty text.
        if (!first)
            out += "\r\n";
        first = false;
        out += "[" + section.name + "]\r\n";
        for (const Entry& entry : section.entries)
            out += entry.key + "=" + entry.value + "\r\n";
    }
    return out;
}

void TIniFile::Save(const std::string& path, bool isPrivate) const {
    writeFileAtomically(path, ToText(),
                        isPrivate ? TAtomicFileWriter::EAccess::Private : TAtomicFileWriter::EAccess::Shared);
}

std::vector<std::string> TIniFile::GetSections() const {
    std::vector<std::string> names;
    names.reserve(m_sections.size());
    for (const Section& section : m_sections)
        names.push_back(section.name);
    return names;
}

std::vector<std::string> TIniFile::GetKeys(std::string_view section) const {
    std::vector<std::string> keys;
    if (const Section* s = findSection(section))
        for (const Entry& entry : s->entries)
            keys.push_back(entry.key);
    return keys;
}

bool TIniFile::HasSection(std::string_view section) const {
    return findSection(section) != nullptr;
}

bool TIniFile::HasKey(std::string_view section, std::string_view key) const {
    return Find(section, key).has_value();
}

std::optional<std::string> TIniFile::Find(std::string_view section, std::string_view key) const {
    const Section* s = findSection(section);
    if (!s)
        return std::nullopt;
    const auto found = s->index.find(foldKey(key));
    if (found == s->index.end())
        return std::nullopt;
    return s->entries[found->second].value;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) const {
    auto value = Find(section, key);
    return value ? std::move(*value) : std::string(defaultValue);
}

std::int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key,
                                   std::int32_t defaultValue) const {
    const auto value = Find(section, key);
    if (!value)
        return defaultValue;
    std::string_view text = *value;
    // from_chars accepts a leading "-" but not "+", so the plus is stripped here. "+12" reads 12,
    // while "", "12px" or a number outside the 32-bit range reads 0, not the default.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    std::int32_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return 0;
    return number;
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
    const auto value = Find(section, key);
    // Only an exact, case-sensitive "Y" is true; "y", "yes" and "1" read false.
    return value ? *value == "Y" : defaultValue;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    // The key is checked before sectionForWriting, so a refused key leaves no new empty section
    // behind.
    checkKeyName(key);
    Section& s = sectionForWriting(section);
    std::string text(value);
    for (char& c : text)
        if (c == '\r' || c == '\n')
            c = ' ';
    // An existing key written in another letter case keeps its first spelling and position; only
    // the value is replaced.
    const auto found = s.index.find(foldKey(key));
    if (found != s.index.end()) {
        s.entries[found->second].value = std::move(text);
        return;
    }
    s.index.emplace(foldKey(key), s.entries.size());
    s.entries.push_back(Entry{std::string(key), std::move(text)});
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "Y" : "N");
}

void TIniFile::DeleteKey(std::string_view section, std::string_view key) {
    Section* s = findSection(section);
    if (!s)
        return;
    const auto found = s->index.find(foldKey(key));
    if (found == s->index.end())
        return;
    // Erasing shifts each later entry down by one, so the index is rebuilt from scratch rather
    // than patched.
    s->entries.erase(s->entries.begin() + static_cast<std::ptrdiff_t>(found->second));
    s->index.clear();
    for (std::size_t i = 0; i < s->entries.size(); ++i)
        s->index.emplace(foldKey(s->entries[i].key), i);
}

void TIniFile::EraseSection(std::string_view section) {
    const auto found = m_sectionIndex.find(foldKey(section));
    if (found == m_sectionIndex.end())
        return;
    m_sections.erase(m_sections.begin() + static_cast<std::ptrdiff_t>(found->second));
    rebuildSectionIndex();
}

const TIniFile::Section* TIniFile::findSection(std::string_view name) const {
    const auto found = m_sectionIndex.find(foldKey(name));
    return found == m_sectionIndex.end() ? nullptr : &m_sections[found->second];
}

TIniFile::Section* TIniFile::findSection(std::string_view name) {
    const auto found = m_sectionIndex.find(foldKey(name));
    return found == m_sectionIndex.end() ? nullptr : &m_sections[found->second];
}

TIniFile::Section& TIniFile::sectionForWriting(std::string_view name) {
    checkSectionName(name);
    if (Section* s = findSection(name))
        return *s;
    m_sectionIndex.emplace(foldKey(name), m_sections.size());
    m_sections.push_back(Section{std::string(name), {}, {}});
    return m_sections.back();
}

void TIniFile::rebuildSectionIndex() {
    m_sectionIndex.clear();
    for (std::size_t i = 0; i < m_sections.size(); ++i)
        m_sectionIndex.emplace(foldKey(m_sections[i].name), i);
}

} // namespace qel
