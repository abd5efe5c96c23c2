/*
 * Tests of the binary archive: exact byte layouts of strings, numbers, booleans and line lists,
 * round trips through memory and file streams, and the exceptions thrown on short, corrupt or
 * unwritable data. written() runs a writer in the Writing direction on a memory stream and returns
 * its bytes, so each case is compared against a literal layout.
 */
#include "base/Errors.h"
#include "storage/TMArch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>

namespace qel {
namespace {

std::vector<std::uint8_t> written(const std::function<void(TTMArch&)>& write) {
    TMemoryStream stream;
    TTMArch arch(stream);
    arch.SetDirection(EArchDirection::Writing);
    write(arch);
    return stream.data();
}

using Bytes = std::vector<std::uint8_t>;

TEST(Arch, PrimitiveEncodings) {
    // Strings and line lists are a little-endian 32-bit length followed by the bytes; WriteLines
    // ends every line with CR LF, so "A", "B" gives 6 bytes; a double is its 8 IEEE 754 bytes, low
    // byte first.
    struct Case {
        const char* what;
        std::function<void(TTMArch&)> write;
        Bytes bytes;
    } cases[] = {
        {"String abc", [](TTMArch& a) { a.WriteString("abc"); }, {3, 0, 0, 0, 0x61, 0x62, 0x63}},
        {"empty String", [](TTMArch& a) { a.WriteString(""); }, {0, 0, 0, 0}},
        {"Double 1.0", [](TTMArch& a) { a.WriteDouble(1.0); }, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
        {"Int32 -1", [](TTMArch& a) { a.WriteInt32(-1); }, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"Byte and bool", [](TTMArch& a) { a.WriteByte(200); a.WriteBool(true); }, {200, 1}},
        {"note A, B", [](TTMArch& a) { a.WriteLines({"A", "B"}); }, {6, 0, 0, 0, 'A', 13, 10, 'B', 13, 10}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(written(c.write), c.bytes) << c.what;
}

TEST(Arch, ValuesReadBackAsWritten) {
    TMemoryStream stream;
    TTMArch arch(stream);
    arch.WriteInt32(-123456);
    arch.WriteDouble(45000.375);
    // The literal is split so the hex escape ends before 'e'; multi-byte UTF-8 must come back byte
    // for byte.
    arch.WriteString("Gr\xC3\xBC\xC3\x9F" "e");
    arch.WriteLines({"one", "", "three"});
    arch.WriteBool(false);
    arch.WriteEnum<std::uint8_t>(5);
    stream.Seek(0);
    EXPECT_EQ(arch.ReadInt32(), -123456);
    EXPECT_EQ(arch.ReadDouble(), 45000.375);
    EXPECT_EQ(arch.ReadString(), "Gr\xC3\xBC\xC3\x9F" "e");
    EXPECT_EQ(arch.ReadLines(), (std::vector<std::string>{"one", "", "three"}));
    EXPECT_FALSE(arch.ReadBool());
    EXPECT_EQ(arch.ReadEnum<std::uint8_t>(), 5);
    // Nothing left over shows each read consumed exactly what its write produced.
    EXPECT_EQ(stream.Remaining(), 0u);
}

TEST(Arch, BooleansAreTrueWhenNotZero) {
    // Any non-zero byte, such as 7, reads as true.
    TMemoryStream stream(Bytes{0, 1, 7}.data(), 3);
    TArch arch(stream);
    EXPECT_FALSE(arch.ReadBool());
    EXPECT_TRUE(arch.ReadBool());
    EXPECT_TRUE(arch.ReadBool());
}

TEST(Arch, LegacyCodePageStringsBecomeUtf8) {
    // Length 4, then a byte that is not valid UTF-8 on its own; ReadString converts it, so the
    // result is one byte longer than what was stored.
    const Bytes bytes{4, 0, 0, 0, 'G', 'r', 0xFC, 'n'};
    TMemoryStream stream(bytes.data(), bytes.size());
    TArch arch(stream);
    EXPECT_EQ(arch.ReadString(), "Gr\xC3\xBCn");
}

TEST(Arch, IncompleteValuesAreReadErrors) {
    // 0xFFFFFFFF read as a signed 32-bit length is -1; 0x7FFFFFFF is the largest positive length,
    // with only one byte behind it.
    struct Case {
        const char* what;
        Bytes bytes;
        std::function<void(TArch&)> read;
    } cases[] = {
        {"Int32 with two bytes left", {1, 2}, [](TArch& a) { a.ReadInt32(); }},
        {"Double with seven bytes", {0, 0, 0, 0, 0, 0, 0}, [](TArch& a) { a.ReadDouble(); }},
        {"Byte at the end", {}, [](TArch& a) { a.ReadByte(); }},
        {"negative String length", {0xFF, 0xFF, 0xFF, 0xFF}, [](TArch& a) { a.ReadString(); }},
        {"String longer than the rest", {4, 0, 0, 0, 'a', 'b', 'c'}, [](TArch& a) { a.ReadString(); }},
        // Two gigabytes announced: refused before anything is allocated.
        {"absurd String length", {0xFF, 0xFF, 0xFF, 0x7F, 'x'}, [](TArch& a) { a.ReadString(); }},
    };
    for (const auto& c : cases) {
        TMemoryStream stream(c.bytes.data(), c.bytes.size());
        TArch arch(stream);
        EXPECT_THROW(c.read(arch), EReadError) << c.what;
    }
}

TEST(Arch, DirectionResetsVersion) {
    TMemoryStream stream;
    TTMArch arch(stream);
    // A new archive has version -1; changing direction resets it but keeps the application kind.
    EXPECT_EQ(arch.GetVersion(), -1);
    arch.SetVersion(22);
    arch.SetApplicationKind(2);
    arch.SetDirection(EArchDirection::Reading);
    EXPECT_EQ(arch.GetVersion(), -1);
    EXPECT_EQ(arch.GetApplicationKind(), 2);
}

TEST(Arch, FileStreamRoundTripAndFailures) {
    const auto dir = std::filesystem::temp_directory_path() / "qel-arch-test";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "values.bin").string();
    {
        TFileStream file(path, TFileStream::Mode::Create);
        TArch arch(file);
        arch.WriteString("hello");
        arch.WriteInt32(42);
        file.Close();
    }
    {
        TFileStream file(path, TFileStream::Mode::Read);
        TArch arch(file);
        // 13 bytes: 4 for the length of "hello", 5 for its text and 4 for the Int32.
        EXPECT_EQ(file.Size(), 13u);
        EXPECT_EQ(arch.ReadString(), "hello");
        EXPECT_EQ(arch.ReadInt32(), 42);
        EXPECT_THROW(arch.ReadByte(), EReadError);
    }
    // Opening a missing file for reading fails with EReadError, creating one in a missing folder
    // with EWriteError.
    EXPECT_THROW(TFileStream((dir / "missing.bin").string(), TFileStream::Mode::Read), EReadError);
    EXPECT_THROW(TFileStream((dir / "no-such-folder" / "x.bin").string(), TFileStream::Mode::Create), EWriteError);
    std::filesystem::remove_all(dir);
}

// A full disk: the archive reports the failure instead of losing data silently.
TEST(Arch, WriteToFullDeviceFails) {
    // On Linux /dev/full can be opened, but every write to it fails for lack of space.
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    TFileStream file("/dev/full", TFileStream::Mode::Create);
    TArch arch(file);
    // 100000 strings of 35 bytes each (length plus 31 characters) make about 3.5 MB, so buffered
    // data has to reach the device; the failure may surface in a write or in Close, and both are
    // inside the expected throw.
    EXPECT_THROW(
        {
            for (int i = 0; i < 100000; ++i)
                arch.WriteString("some text that fills the buffer");
            file.Close();
        },
        EWriteError);
}

} // namespace
} // namespace qel
