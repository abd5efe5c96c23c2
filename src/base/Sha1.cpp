/*
 * Computes SHA-1 piece by piece. Add buffers bytes into a 64-byte block and hands each full block
 * to processBlock, which mixes it into the five-word state. Finish pads the message, appends its
 * bit length, reads the state out big-endian and resets, so one object can hash several messages
 * in turn.
 */
#include "base/Sha1.h"

#include <algorithm>
#include <cstring>

namespace qel {

namespace {

// bits must lie between 1 and 31, because a shift by 32 is undefined; only 1, 5 and 30 are passed.
constexpr std::uint32_t rotateLeft(std::uint32_t value, int bits) {
    return (value << bits) | (value >> (32 - bits));
}

} // namespace

void TSha1::reset() {
    // The SHA-1 initial hash values, from which every message starts.
    m_state = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
    m_blockFill = 0;
    m_length = 0;
}

void TSha1::processBlock(const std::uint8_t* block) {
    std::array<std::uint32_t, 80> w{};
    // The block's bytes are read big-endian into the first 16 words, and the other 64 words are
    // expanded from them.
    for (std::size_t i = 0; i < 16; ++i)
        w[i] = (std::uint32_t{block[4 * i]} << 24) | (std::uint32_t{block[4 * i + 1]} << 16) |
               (std::uint32_t{block[4 * i + 2]} << 8) | std::uint32_t{block[4 * i + 3]};
    for (std::size_t i = 16; i < 80; ++i)
        w[i] = rotateLeft(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);

    std::uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3], e = m_state[4];
    for (std::size_t i = 0; i < 80; ++i) {
        std::uint32_t f = 0;
        std::uint32_t k = 0;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999u;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1u;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDCu;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6u;
        }
        const std::uint32_t next = rotateLeft(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = rotateLeft(b, 30);
        b = a;
        a = next;
    }
    // The block's result is added to the state, not assigned, so each block depends on all the
    // blocks before it.
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
    m_state[4] += e;
}

void TSha1::Add(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    m_length += size;
    while (size > 0) {
        const std::size_t take = std::min(size, m_block.size() - m_blockFill);
        std::memcpy(m_block.data() + m_blockFill, bytes, take);
        m_blockFill += take;
        bytes += take;
        size -= take;
        if (m_blockFill == m_block.size()) {
            processBlock(m_block.data());
            m_blockFill = 0;
        }
    }
}

TSha1Digest TSha1::Finish() {
    // Taken before the padding, because the Add calls below raise m_length as well.
    const std::uint64_t bitLength = m_length * 8;
    // A one bit, zeros up to 8 bytes short of a block's end, then the message length in bits.
    static constexpr std::uint8_t kPadding[64] = {0x80};
    // Padding ends 8 bytes short of a block's end. With 60 bytes buffered, 120 - 60 = 60 bytes
    // bring the fill to 120, which is 56 into the second block, and the 8 length bytes complete
    // it.
    const std::size_t padding = m_blockFill < 56 ? 56 - m_blockFill : 120 - m_blockFill;
    Add(kPadding, padding);
    std::uint8_t length[8];
    for (std::size_t i = 0; i < 8; ++i)
        length[i] = static_cast<std::uint8_t>(bitLength >> (56 - 8 * i));
    Add(length, sizeof length);

    TSha1Digest digest{};
    for (std::size_t i = 0; i < 5; ++i)
        for (std::size_t k = 0; k < 4; ++k)
            digest[4 * i + k] = static_cast<std::uint8_t>(m_state[i] >> (24 - 8 * k));
    // Clears the state so the object can start a new message.
    reset();
    return digest;
}

TSha1Digest sha1(std::string_view bytes) {
    TSha1 hash;
    hash.Add(bytes);
    return hash.Finish();
}

} // namespace qel
