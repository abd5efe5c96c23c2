#pragma once

// SHA-1 (FIPS 180-4), for deriving name-based GUIDs. Not for anything that needs a secure hash.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qel {

using TSha1Digest = std::array<std::uint8_t, 20>;

// Hashes the bytes given piece by piece; Finish pads, returns the digest and starts over.
class TSha1 {
public:
    TSha1() { reset(); }

    void Add(const void* data, std::size_t size);
    void Add(std::string_view bytes) { Add(bytes.data(), bytes.size()); }
    TSha1Digest Finish();

private:
    void reset();
    void processBlock(const std::uint8_t* block);

    std::array<std::uint32_t, 5> m_state{};
    std::array<std::uint8_t, 64> m_block{};
    std::size_t m_blockFill = 0;
    std::uint64_t m_length = 0; // in bytes
};

TSha1Digest sha1(std::string_view bytes);

} // namespace qel
