/*
 * Checks the SHA-1 digest against known digests, both through the one-call sha1 function and
 * through the incremental TSha1 object fed in two pieces. Finish must give the digest of all bytes
 * added since the start or since the last Finish, after which the object hashes anew.
 */
#include "base/Sha1.h"

#include <gtest/gtest.h>
#include <string>

namespace qel {
namespace {

// Renders a digest as lowercase hex, high nibble first, two characters per byte, to match the
// expected strings.
std::string hex(const TSha1Digest& digest) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t b : digest) {
        text += kDigits[b >> 4];
        text += kDigits[b & 0x0F];
    }
    return text;
}

TEST(Sha1, KnownDigests) {
    struct Case {
        std::string message;
        const char* digest;
    } cases[] = {
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        // 448 bits: the padding no longer fits the message's block.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmno"
         "pqrst"
         "nopqrstu",
         "a49b2446a02c645bf419f995b67091253a04a259"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    // The million-character case runs through many 64-byte blocks; the printed message is cut to
    // 64 characters so a failure stays readable.
    for (const auto& c : cases)
        EXPECT_EQ(hex(sha1(c.message)), c.digest) << c.message.substr(0, 64);
}

TEST(Sha1, PiecesGiveTheDigestOfTheWholeAndFinishStartsOver) {
    const std::string message = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    // Splits at 0 and at the full size put every byte into one Add, with an empty other half; a
    // split at 55 leaves one byte for the second call.
    for (const std::size_t split : {std::size_t{0}, std::size_t{1}, std::size_t{55}, message.size()}) {
        TSha1 hash;
        hash.Add(std::string_view(message).substr(0, split));
        hash.Add(std::string_view(message).substr(split));
        EXPECT_EQ(hex(hash.Finish()), "84983e441c3bd26ebaae4aa1f95129e5e54670f1") << split;
        // Added after Finish, "abc" alone must hash to its own digest, which shows that Finish
        // reset the state.
        hash.Add("abc");
        EXPECT_EQ(hex(hash.Finish()), "a9993e364706816aba3e25717850c26c9cd0d89d") << split;
    }
}

} // namespace
} // namespace qel
