#pragma once

// A small INI file reader and writer: sections of "key=value" lines. Sections and keys keep the
// order in which they were read or added; values are kept exactly as written after the first "="
// (nothing is unquoted, unescaped or trimmed), so that texts such as mail subjects and passwords
// survive a save and load unchanged. Section and key names are compared without regard to ASCII
// letter case, as the INI format has always done.
//
// Reading is lenient: a file in UTF-8 (with or without a byte-order mark) or in the legacy
// Windows-1252 code page (decided line by line); lines ending in CR LF, CR or LF; comment lines starting with
// ";" or "#"; lines without "=" and keys before the first section are ignored; a section that appears twice
// is merged into the first one and a key that appears twice in a section keeps its first value. Files are
// written as UTF-8 with CR LF line ends, replaced whole or not at all.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qel {

class TIniFile {
public:
    // A settings file larger than this is refused rather than read into memory.
    static constexpr std::size_t kMaxFileSize = 16 * 1024 * 1024;

    TIniFile() = default;

    // The sections and keys of the text (the bytes of a file).
    static TIniFile FromText(std::string_view bytes);
    // Reads the file; a missing file gives an empty INI. Raises EReadError when the file exists but
    // cannot be read or is larger than kMaxFileSize.
    static TIniFile Load(const std::string& path);

    // The whole file text.
    std::string ToText() const;
    // Writes the file atomically; raises EWriteError on failure (the old file is then unchanged).
    // Writes the file atomically; a private one is readable by its owner only (0600).
    void Save(const std::string& path, bool isPrivate = false) const;

    std::vector<std::string> GetSections() const;
    // The keys of the section in file order (empty for a missing section).
    std::vector<std::string> GetKeys(std::string_view section) const;
    bool HasSection(std::string_view section) const;
    bool HasKey(std::string_view section, std::string_view key) const;

    // The value text, or nothing when the key is missing.
    std::optional<std::string> Find(std::string_view section, std::string_view key) const;
    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;
    // The decimal text (optional sign, digits only) as a 32-bit integer; 0 when the text is not
    // such a number; the default when the key is missing.
    std::int32_t ReadInteger(std::string_view section, std::string_view key, std::int32_t defaultValue) const;
    // True exactly when the text is "Y"; the default when the key is missing.
    bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;

    // Sets the value, adding the section and key at the end when missing. A value cannot span lines:
    // each CR or LF in it is written as a blank. Section names must not be empty or hold "]" or a
    // line break; keys must not be empty, start with "[", ";" or "#", hold "=" or a line break, or
    // begin or end with blanks: such names raise std::invalid_argument.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);
    // "Y" or "N".
    void WriteBool(std::string_view section, std::string_view key, bool value);

    void DeleteKey(std::string_view section, std::string_view key);
    void EraseSection(std::string_view section);

private:
    struct Entry {
        std::string key;
        std::string value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
        // Lower-cased key → position in entries.
        std::unordered_map<std::string, std::size_t> index;
    };

    const Section* findSection(std::string_view name) const;
    Section* findSection(std::string_view name);
    Section& sectionForWriting(std::string_view name);
    void rebuildSectionIndex();

    std::vector<Section> m_sections;
    // Lower-cased section name → position in m_sections.
    std::unordered_map<std::string, std::size_t> m_sectionIndex;
};

} // namespace qel
