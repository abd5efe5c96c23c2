#pragma once

// TSettings: the small typed reader and writer over one INI file that the settings manager uses.
// Values are text: integers in decimal, booleans "Y" or "N", texts as they are, floating-point
// numbers with "." as the decimal separator, dates as the day number of a time stamp. A missing
// file or key gives the default. The file is read when the object is made and written whole by
// UpdateFile.

#include "base/DateTime.h"
#include "shell/IniFile.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qel {

class TSettings {
public:
    enum class EContent { FromFile, Empty };
    // An empty name means the program file's path with the extension ".ini". The file is read
    // (EReadError when it exists but cannot be read), or with Empty taken as holding nothing.
    explicit TSettings(std::string fileName, EContent content = EContent::FromFile);

    const std::string& GetFileName() const { return m_fileName; }

    // The value converted to the default's type: an integer from its decimal text (0 when it is not
    // a number), a boolean true exactly for "Y", a text as it stands.
    std::int32_t Read(std::string_view section, std::string_view key, std::int32_t defaultValue) const;
    bool Read(std::string_view section, std::string_view key, bool defaultValue) const;
    std::string Read(std::string_view section, std::string_view key, std::string_view defaultValue) const;
    std::string Read(std::string_view section, std::string_view key, const char* defaultValue) const {
        return Read(section, key, std::string_view(defaultValue));
    }
    // "." as the decimal separator; 0 when the text is not a number.
    double ReadFloat(std::string_view section, std::string_view key, double defaultValue) const;
    // The day number of a time stamp (days since 0001-01-01, counting that day as 1).
    TDateTime ReadDate(std::string_view section, std::string_view key, TDateTime defaultValue) const;

    void Write(std::string_view section, std::string_view key, std::int32_t value);
    void Write(std::string_view section, std::string_view key, bool value);
    void Write(std::string_view section, std::string_view key, std::string_view value);
    void Write(std::string_view section, std::string_view key, const char* value) {
        Write(section, key, std::string_view(value));
    }
    void WriteFloat(std::string_view section, std::string_view key, double value);
    void WriteDate(std::string_view section, std::string_view key, TDateTime value);

    // Writes the file (atomically); EWriteError on failure, the old file then unchanged.
    void UpdateFile() const;
    // The file is the user's alone (0600, also when it was readable by others before): it holds
    // passwords.
    void SetPrivate(bool isPrivate) { m_private = isPrivate; }

    const TIniFile& ini() const { return m_ini; }

private:
    std::string m_fileName;
    bool m_private = false;
    TIniFile m_ini;
};

} // namespace qel
