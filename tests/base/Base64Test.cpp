/*
 * Checks that base64Encode and base64Decode round-trip texts with padding, and that decoding
 * rejects malformed text.
 */
#include "base/Base64.h"

#include <gtest/gtest.h>

namespace qel {
namespace {

TEST(Base64, RoundTripsWithPadding) {
    struct Case {
        const char* bytes;
        const char* text;
    } cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
        {"one line\r\n", "b25lIGxpbmUNCg=="}, {"\xFF\xFE\x00", "//4A"},
    };
    for (const auto& c : cases) {
        // The last byte string has a zero byte, where the length count stops. For that case one is
        // added, so it holds 3 bytes.
        const std::string bytes(c.bytes, std::char_traits<char>::length(c.bytes) + (c.text == std::string("//4A")));
        EXPECT_EQ(base64Encode(bytes), c.text);
        EXPECT_EQ(base64Decode(c.text), bytes);
    }
}

TEST(Base64, RejectsMalformedText) {
    // The bad inputs cover wrong padding length, padding before data, a character outside the
    // alphabet and leading padding.
    for (const char* bad : {"Zg=", "Z===", "Zg=a", "Zm9v!", "=Zm9"})
        EXPECT_FALSE(base64Decode(bad)) << bad;
}

} // namespace
} // namespace qel
