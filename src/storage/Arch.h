#pragma once

// The binary archive: little-endian Int32, Byte, Double and length-prefixed String over a byte
// stream that it does not own. Every read checks that the whole value is there; a String length
// that is negative or longer than the rest of the stream is rejected before anything is allocated.

#include "storage/ByteStream.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

class TArch {
public:
    explicit TArch(IByteStream& stream) : m_stream(&stream) {}
    virtual ~TArch() = default;

    std::int32_t ReadInt32();
    std::uint8_t ReadByte();
    bool ReadBool() { return ReadByte() != 0; }
    double ReadDouble();
    // The bytes as stored; text from files written in the legacy code page is converted to UTF-8.
    std::string ReadString();
    // A multi-line text: one String whose lines are split at CR LF, CR or LF.
    std::vector<std::string> ReadLines();

    void WriteInt32(std::int32_t value);
    void WriteByte(std::uint8_t value);
    void WriteBool(bool value) { WriteByte(value ? 1 : 0); }
    void WriteDouble(double value);
    void WriteString(std::string_view text);
    // Every line followed by CR LF, as one String.
    void WriteLines(const std::vector<std::string>& lines);

    IByteStream& stream() { return *m_stream; }

private:
    void readExactly(void* buffer, std::size_t count, const char* what);
    // The length before a String's bytes, checked against the rest of the stream.
    std::size_t readStringLength();
    // A String's bytes copied out of the stream.
    std::string readStringBytes(std::size_t length);
    void writeExactly(const void* buffer, std::size_t count);

    IByteStream* m_stream;
};

} // namespace qel
