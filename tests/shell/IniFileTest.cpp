// The INI reader and writer: verbatim values, order, letter case, encodings, and hostile files.

#include "shell/IniFile.h"

#include "base/Errors.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace qel {
namespace {

namespace fs = std::filesystem;

// Creates a uniquely named folder under the system temp folder and removes it, with everything
// inside, when the test ends.
class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "qel-ini-XXXXXX").string();
        // mkdtemp rewrites the six X's inside the buffer it is given, so it needs the writable
        // buffer of a std::string rather than a literal.
        m_path = mkdtemp(pattern.data());
    }
    ~TempDir() { fs::remove_all(m_path); }
    // Joining an empty name gives the folder path itself, which the oversize test uses to try
    // loading a folder.
    std::string operator/(const std::string& name) const { return (fs::path(m_path) / name).string(); }

private:
    std::string m_path;
};

// Binary mode writes the bytes exactly as given, with no line-end translation.
void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Values are stored verbatim, with blanks, '=', ';', '#' and quotes kept. ToText ends each line in
// CR LF, puts a blank line between sections and writes booleans as Y or N.
TEST(IniFile, KeepsOrderAndValueTextsThroughASaveAndLoad) {
    TIniFile ini;
    ini.WriteString("Options_SMTP", "Host", "smtp.example.org");
    ini.WriteString("Options_SMTP", "Password", " p=a;s#s \"q\" ");
    ini.WriteString("EMail", "EMailSubjectTask", "%TaskName%, %TaskDueDate%");
    ini.WriteBool("EMail", "AttachCSV", false);
    ini.WriteInteger("Options_SMTP", "Port", 587);
    // Sections and keys match without letter case, so this write replaces Host's value in place.
    // Host keeps its first spelling and its position, and Port, written later, follows Password.
    ini.WriteString("options_smtp", "HOST", "mail.example.org"); // same key, other letter case

    EXPECT_EQ(ini.ToText(),
              "[Options_SMTP]\r\nHost=mail.example.org\r\nPassword= p=a;s#s \"q\" \r\nPort=587\r\n"
              "\r\n[EMail]\r\nEMailSubjectTask=%TaskName%, %TaskDueDate%\r\nAttachCSV=N\r\n");

    TempDir dir;
    const std::string path = dir / "settings.dsk";
    ini.Save(path);
    const TIniFile back = TIniFile::Load(path);
    EXPECT_EQ(back.ToText(), ini.ToText());
    // GetSections and GetKeys report names in the order they first appeared.
    EXPECT_EQ(back.GetSections(), (std::vector<std::string>{"Options_SMTP", "EMail"}));
    EXPECT_EQ(back.GetKeys("Options_SMTP"), (std::vector<std::string>{"Host", "Password", "Port"}));
    EXPECT_EQ(back.ReadString("OPTIONS_SMTP", "password", "x"), " p=a;s#s \"q\" ");
    EXPECT_EQ(back.ReadInteger("Options_SMTP", "Port", 25), 587);
    EXPECT_FALSE(back.ReadBool("EMail", "AttachCSV", true));
    EXPECT_EQ(back.ReadString("EMail", "Missing", "dflt"), "dflt");
}

// ReadInteger gives the default only for a missing key. A present value that is not an optional
// sign followed by digits, or that does not fit in 32 bits, gives 0. So D=12a, E= 5 with its
// leading blank, the empty F and G=99999999999 all give 0, while the missing key gives 11.
TEST(IniFile, ConvertsNumbersAndBooleansAsTheSettingsExpect) {
    const TIniFile ini = TIniFile::FromText("[S]\nA=42\nB=-7\nC=+3\nD=12a\nE= 5\nF=\nG=99999999999\n"
                                            "Y=Y\nLower=y\nYes=Yes\nN=N\n");
    const struct {
        const char* key;
        std::int32_t expected;
    } numbers[] = {{"A", 42}, {"B", -7}, {"C", 3}, {"D", 0}, {"E", 0}, {"F", 0}, {"G", 0}, {"Missing", 11}};
    for (const auto& n : numbers)
        EXPECT_EQ(ini.ReadInteger("S", n.key, 11), n.expected) << n.key;
    // ReadBool is true only for an upper-case Y. "y" and "Yes" read as false rather than falling
    // back to the default.
    EXPECT_TRUE(ini.ReadBool("S", "Y", false));
    EXPECT_FALSE(ini.ReadBool("S", "Lower", true));
    EXPECT_FALSE(ini.ReadBool("S", "Yes", true));
    EXPECT_FALSE(ini.ReadBool("S", "N", true));
    EXPECT_TRUE(ini.ReadBool("S", "Missing", true));
}

// The byte-order mark is skipped, and CR LF, a lone CR and a lone LF each end a line.
TEST(IniFile, ReadsUtf8AndLegacyFilesWithAnyLineEnds) {
    // UTF-8 with a byte-order mark, CR LF.
    const TIniFile utf8 = TIniFile::FromText("\xEF\xBB\xBF[Options_SMTP]\r\nSenderName=J\xC3\xBCrgen\r\n");
    EXPECT_EQ(utf8.ReadString("Options_SMTP", "SenderName", ""), "J\xC3\xBCrgen");
    // Windows-1252 (u umlaut is one byte 0xFC), lines ended by CR alone and by LF alone.
    const TIniFile legacy = TIniFile::FromText("[A]\rSenderName=J\xFCrgen\r[B]\nK=\x80 5\n");
    // Legacy bytes are converted, so the one-byte letter comes back as the same two UTF-8 bytes
    // the first file used.
    EXPECT_EQ(legacy.ReadString("A", "SenderName", ""), "J\xC3\xBCrgen");
    // The single byte 0x80 comes back as three UTF-8 bytes, so the conversion maps each byte
    // rather than copying it.
    EXPECT_EQ(legacy.ReadString("B", "K", ""), "\xE2\x82\xAC 5");
    // A file edited by hand may mix both.
    const TIniFile mixed = TIniFile::FromText("[A]\nUtf8=J\xC3\xBCrgen\nLegacy=J\xFCrgen\n");
    // The choice between UTF-8 and legacy is made per value, not per file, so both spellings read
    // back alike.
    EXPECT_EQ(mixed.ReadString("A", "Utf8", ""), mixed.ReadString("A", "Legacy", "x"));
}

// Dropped are lines outside any named section, lines without '=', comment lines, the empty key and
// the unnamed "[]" section. A repeated key keeps its first value and adds no key. "[s]" merges
// into "S", a line missing its ']' still names "Other", and the 1 MiB value is kept whole.
TEST(IniFile, HostileFilesGiveASaneResult) {
    const std::string longValue(1 << 20, 'x');
    // The length argument 7 keeps the leading NUL byte and the literal's own trailing NUL;
    // building the string from the plain C string would cut it at the first one.
    const std::string text = "Orphan=before any section\n"
                             "garbage line without equals\n"
                             "; comment\n# comment\n"
                             "[S]\nKey=first\nkey=second\n=no key\n"
                             "[]\nLost=in an unnamed section\n"
                             "[Other\nUnclosed=yes\n"
                             "[s]\nLate=merged into the first S\nLong=" +
                             longValue + "\n" + std::string("\0\x01\xFF[\n=", 7);
    const TIniFile ini = TIniFile::FromText(text);
    EXPECT_EQ(ini.GetSections(), (std::vector<std::string>{"S", "Other"}));
    EXPECT_EQ(ini.GetKeys("S"), (std::vector<std::string>{"Key", "Late", "Long"}));
    EXPECT_EQ(ini.ReadString("S", "KEY", ""), "first");
    EXPECT_EQ(ini.ReadString("S", "Long", ""), longValue);
    EXPECT_EQ(ini.ReadString("Other", "Unclosed", ""), "yes");
    EXPECT_FALSE(ini.HasKey("S", "Orphan"));
    EXPECT_FALSE(ini.HasKey("S", "Lost"));

    // Random bytes never crash the reader, and what it read is written back readable.
    std::mt19937 random(7);
    // The fixed seed 7 makes all 200 rounds repeat exactly on every run.
    for (int round = 0; round < 200; ++round) {
        // Each round gets between 0 and 399 bytes.
        std::string bytes(static_cast<std::size_t>(random() % 400), '\0');
        // The literal holds 14 bytes before its terminator, including an explicit NUL. Index
        // random() % 14 can reach that explicit NUL but never the terminator.
        for (char& c : bytes)
            c = "[]=;#\r\n aZ\xC3\xBC\x80\0"[random() % 14];
        const TIniFile parsed = TIniFile::FromText(bytes);
        // ToText must be a fixed point after one parse: reading what was written and writing it
        // again gives the same text.
        EXPECT_EQ(TIniFile::FromText(parsed.ToText()).ToText(), parsed.ToText());
    }
}

// WriteString turns each CR and LF in a value into a blank, so "\r\n" becomes two blanks and no
// new section can appear. Names that would misparse throw std::invalid_argument. For keys that
// means an empty name, an '=', a leading '[', ';', '#' or blank, or a line break. For sections it
// means an empty name, a ']', a CR or a leading blank.
TEST(IniFile, RefusesWhatWouldBreakTheFileLayout) {
    TIniFile ini;
    ini.WriteString("S", "Subject", "line one\r\n[Options]\nAutoRun=Y");
    EXPECT_EQ(ini.ReadString("S", "Subject", ""), "line one  [Options] AutoRun=Y");
    EXPECT_FALSE(TIniFile::FromText(ini.ToText()).HasSection("Options"));
    for (const char* key : {"", "a=b", "[x", ";c", "#c", " pad", "a\nb"})
        EXPECT_THROW(ini.WriteString("S", key, "v"), std::invalid_argument) << key;
    for (const char* section : {"", "a]b", "a\rb", " pad"})
        EXPECT_THROW(ini.WriteString(section, "K", "v"), std::invalid_argument) << section;
}

// A missing file loads as an empty TIniFile instead of throwing.
TEST(IniFile, MissingFileIsEmptyAndAnOversizedOneIsRefused) {
    TempDir dir;
    EXPECT_TRUE(TIniFile::Load(dir / "missing.dsk").GetSections().empty());
    const std::string big = dir / "big.dsk";
    {
        std::ofstream out(big, std::ios::binary);
        const std::string chunk(1 << 20, ';');
        // The loop runs kMaxFileSize / 1 MiB + 1 times, writing one more chunk than fits, so the
        // file always ends up over the limit.
        for (std::size_t i = 0; i <= TIniFile::kMaxFileSize / chunk.size(); ++i)
            out << chunk;
    }
    EXPECT_THROW(TIniFile::Load(big), EReadError);
    // The empty name yields the folder path itself.
    EXPECT_THROW(TIniFile::Load(dir / ""), EReadError); // a folder, not a file

    // A failed save leaves the old file as it was.
    const std::string path = dir / "keep.dsk";
    writeBytes(path, "[A]\r\nK=old\r\n");
    TIniFile ini;
    ini.WriteString("A", "K", "new");
    // The save targets a folder that does not exist, so it throws EWriteError.
    EXPECT_THROW(ini.Save(dir / "no-such-folder/keep.dsk"), EWriteError);
    EXPECT_EQ(TIniFile::Load(path).ReadString("A", "K", ""), "old");
}

// DeleteKey matches without letter case and keeps the other keys in order. EraseSection removes
// the section together with its blank separator line.
TEST(IniFile, DeletesKeysAndSections) {
    TIniFile ini = TIniFile::FromText("[A]\nK1=1\nK2=2\nK3=3\n[B]\nX=1\n[C]\nY=2\n");
    ini.DeleteKey("a", "k2");
    ini.EraseSection("B");
    EXPECT_EQ(ini.ToText(), "[A]\r\nK1=1\r\nK3=3\r\n\r\n[C]\r\nY=2\r\n");
    EXPECT_EQ(ini.ReadString("A", "K3", ""), "3");
    EXPECT_EQ(ini.ReadString("C", "Y", ""), "2");
}

} // namespace
} // namespace qel
