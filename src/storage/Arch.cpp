/*
 * Reads and writes the archive's fixed-size values and length-prefixed strings through the
 * borrowed stream, copying each value's bytes as they lie in memory. Every read goes through
 * readExactly, which prefers the stream's Borrow view and falls back to Read. ReadString and
 * ReadLines share the checked length and turn bytes that are not valid UTF-8 into UTF-8 through
 * cp1252ToUtf8. The write side mirrors this, with WriteString emitting the Int32 length that
 * readStringLength expects.
 */
#include "storage/Arch.h"

#include "base/Errors.h"
#include "base/Text.h"

#include <bit>
#include <cstring>

namespace qel {

// The values are memcpy'd in host order, so the file layout is little-endian only on such hosts;
// on any other host the build stops.
static_assert(std::endian::native == std::endian::little, "the archive encodes values in host order");

void TArch::readExactly(void* buffer, std::size_t count, const char* what) {
    // A non-null Borrow result is copied from directly; on null, Read must deliver all count
    // bytes, and a short count means the data ended early.
    if (const std::uint8_t* in = m_stream->Borrow(count)) {
        std::memcpy(buffer, in, count);
        return;
    }
    if (m_stream->Read(buffer, count) != count)
        throw EReadError(std::string("Stream read error: the data ends inside ") + what);
}

void TArch::writeExactly(const void* buffer, std::size_t count) {
    // A zero count skips the stream call, so an empty string writes only its four-byte length.
    if (count > 0 && m_stream->Write(buffer, count) != count)
        throw EWriteError("Stream write error");
}

std::int32_t TArch::ReadInt32() {
    std::int32_t value = 0;
    readExactly(&value, sizeof value, "a 32-bit integer");
    return value;
}

std::uint8_t TArch::ReadByte() {
    std::uint8_t value = 0;
    readExactly(&value, sizeof value, "a byte");
    return value;
}

double TArch::ReadDouble() {
    double value = 0;
    readExactly(&value, sizeof value, "a floating-point number");
    return value;
}

std::size_t TArch::readStringLength() {
    const std::int32_t length = ReadInt32();
    if (length < 0)
        throw EReadError("Stream read error: negative string length " + std::to_string(length));
    // Checked before any resize: a length of 1000 with 10 bytes left throws instead of allocating
    // 1000 bytes.
    if (static_cast<std::uint64_t>(length) > m_stream->Remaining())
        throw EReadError("Stream read error: string length " + std::to_string(length) +
                         " is longer than the rest of the data");
    return static_cast<std::size_t>(length);
}

std::string TArch::readStringBytes(std::size_t length) {
    std::string bytes;
    bytes.resize(length);
    readExactly(bytes.data(), bytes.size(), "a string");
    return bytes;
}

std::string TArch::ReadString() {
    const std::size_t length = readStringLength();
    std::string bytes;
    if (const std::uint8_t* in = m_stream->Borrow(length))
        bytes.assign(reinterpret_cast<const char*>(in), length);
    else
        bytes = readStringBytes(length);
    // Valid UTF-8 is returned unchanged; any other byte sequence is taken as cp1252 and converted.
    if (isValidUtf8(bytes))
        return bytes;
    return cp1252ToUtf8(bytes);
}

std::vector<std::string> TArch::ReadLines() {
    // Text that is valid UTF-8 in the stream's memory is split where it lies, without a copy of the
    // whole text first.
    const std::size_t length = readStringLength();
    if (const std::uint8_t* in = m_stream->Borrow(length)) {
        const std::string_view bytes(reinterpret_cast<const char*>(in), length);
        if (isValidUtf8(bytes))
            return splitLines(bytes);
        return splitLines(cp1252ToUtf8(bytes));
    }
    // Without a borrowed view, the bytes are copied out first and then split the same way.
    const std::string bytes = readStringBytes(length);
    if (isValidUtf8(bytes))
        return splitLines(bytes);
    return splitLines(cp1252ToUtf8(bytes));
}

void TArch::WriteInt32(std::int32_t value) {
    writeExactly(&value, sizeof value);
}

void TArch::WriteByte(std::uint8_t value) {
    writeExactly(&value, sizeof value);
}

void TArch::WriteDouble(double value) {
    writeExactly(&value, sizeof value);
}

void TArch::WriteString(std::string_view text) {
    if (text.size() > static_cast<std::size_t>(INT32_MAX))
        throw EWriteError("Stream write error: string too long");
    // The prefix counts bytes, not characters, which readStringLength reads back.
    WriteInt32(static_cast<std::int32_t>(text.size()));
    writeExactly(text.data(), text.size());
}

void TArch::WriteLines(const std::vector<std::string>& lines) {
    WriteString(joinLines(lines));
}

} // namespace qel
