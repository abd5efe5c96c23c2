/*
 * Wraps one TIniFile with typed reads and writes. Integers, booleans and texts pass straight to
 * the INI's own readers and writers, while floating-point numbers and dates are turned into and
 * out of their text and day-number forms here. The INI is filled once, in the constructor, and
 * written back only by UpdateFile.
 */
#include "shell/IniSettings.h"

#include "shell/AppFolders.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace qel {

namespace {

// Days from 0001-01-01 (day 1 of a time stamp) to 1899-12-30 (day 0 of a date-time), plus one.
constexpr std::int64_t kDateDelta = 693594;

std::string defaultFileName() {
    // The program file's extension is replaced, or ".ini" is added when it has none:
    // "dir/prog.exe" and "dir/prog" both give "dir/prog.ini".
    std::filesystem::path path(programFilePath());
    path.replace_extension(".ini");
    return path.string();
}

} // namespace

TSettings::TSettings(std::string fileName, EContent content)
    : m_fileName(fileName.empty() ? defaultFileName() : std::move(fileName)) {
    // With Empty nothing is read, but the file name is still kept, so a later UpdateFile replaces
    // whatever file is there.
    if (content == EContent::FromFile)
        m_ini = TIniFile::Load(m_fileName);
}

std::int32_t TSettings::Read(std::string_view section, std::string_view key,
                             std::int32_t defaultValue) const {
    return m_ini.ReadInteger(section, key, defaultValue);
}

bool TSettings::Read(std::string_view section, std::string_view key, bool defaultValue) const {
    return m_ini.ReadBool(section, key, defaultValue);
}

std::string TSettings::Read(std::string_view section, std::string_view key,
                            std::string_view defaultValue) const {
    return m_ini.ReadString(section, key, defaultValue);
}

double TSettings::ReadFloat(std::string_view section, std::string_view key, double defaultValue) const {
    const auto text = m_ini.Find(section, key);
    if (!text)
        return defaultValue;
    std::string_view digits = *text;
    if (!digits.empty() && digits.front() == '+')
        digits.remove_prefix(1);
    double value = 0.0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars also takes "inf" and "nan"; isfinite turns them away, so such text reads 0 like
    // any other non-number.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
        !std::isfinite(value))
        return 0.0;
    return value;
}

TDateTime TSettings::ReadDate(std::string_view section, std::string_view key, TDateTime defaultValue) const {
    // HasKey is checked first, because ReadInteger would otherwise return its integer default. A
    // stored 693595 reads as date-time 1, and a non-number text reads as -693594.
    if (!m_ini.HasKey(section, key))
        return defaultValue;
    return static_cast<TDateTime>(m_ini.ReadInteger(section, key, 0) - kDateDelta);
}

void TSettings::Write(std::string_view section, std::string_view key, std::int32_t value) {
    m_ini.WriteInteger(section, key, value);
}

void TSettings::Write(std::string_view section, std::string_view key, bool value) {
    m_ini.WriteBool(section, key, value);
}

void TSettings::Write(std::string_view section, std::string_view key, std::string_view value) {
    m_ini.WriteString(section, key, value);
}

void TSettings::WriteFloat(std::string_view section, std::string_view key, double value) {
    // The shortest text that reads back as the same number, "." as the separator, no grouping.
    char buffer[64];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, std::isfinite(value) ? value : 0.0);
    m_ini.WriteString(section, key, error == std::errc() ? std::string_view(buffer, end - buffer) : "0");
}

void TSettings::WriteDate(std::string_view section, std::string_view key, TDateTime value) {
    // Any time of day is cut off toward zero and the sum clamped to the 32-bit range: 45000.75
    // becomes 45000 and is stored as 738594.
    const double days = std::isfinite(value) ? std::trunc(value) : 0.0;
    const double stamp = std::clamp(days + static_cast<double>(kDateDelta), -2147483648.0, 2147483647.0);
    m_ini.WriteInteger(section, key, static_cast<std::int32_t>(stamp));
}

void TSettings::UpdateFile() const {
    m_ini.Save(m_fileName, m_private);
}

} // namespace qel
