/*
 * Checks name-based GUIDs and the conversion of user text into an identifier. FromName hashes a
 * name within a namespace GUID into a version 5 GUID, compared here with known values for the DNS
 * namespace. The program's own namespace is used when no namespace is passed. identifierFromText
 * keeps a braced GUID in canonical upper case, names any other text into a GUID and leaves empty
 * text empty.
 */
#include "base/Guid.h"

#include <gtest/gtest.h>

namespace qel {
namespace {

// Parse returns an optional; dereferencing it relies on this braced text parsing.
const TGuid kDnsNamespace = *TGuid::Parse("{6BA7B810-9DAD-11D1-80B4-00C04FD430C8}");

TEST(NameBasedGuid, MatchesTheVersion5GuidsOfOtherImplementations) {
    EXPECT_EQ(TGuid::FromName(kDnsNamespace, "python.org").ToString(),
              "{886313E1-3B8A-5372-9B90-0C9AEE199E5D}");
    EXPECT_EQ(TGuid::FromName(kDnsNamespace, "www.example.com").ToString(),
              "{2ED6657D-E927-568B-95E1-2665A8AEA6A2}");
}

TEST(NameBasedGuid, ProgramNamespaceIsFixedAndDistinguishesTexts) {
    const TGuid ours(kIdentifierNamespace);
    EXPECT_EQ(ours.ToString(), "{75F40307-541D-49D3-BF9E-AD2E6AA56212}");
    for (const char* text : {"task-7", "", "Task-7", "{NOT-A-GUID}"}) {
        const TGuid guid = TGuid::FromName(text);
        // The one-argument FromName must equal naming in kIdentifierNamespace and must differ from
        // naming the same text in the DNS namespace.
        EXPECT_EQ(guid, TGuid::FromName(ours, text)) << text;
        EXPECT_NE(guid, TGuid::FromName(kDnsNamespace, text)) << text;
        EXPECT_EQ(guid.bytes()[6] >> 4, 5) << text;      // version 5
        EXPECT_EQ(guid.bytes()[8] & 0xC0, 0x80) << text; // RFC 4122 variant
    }
    // Naming is case-sensitive: texts that differ only in case give different GUIDs.
    EXPECT_NE(TGuid::FromName("task-7"), TGuid::FromName("Task-7"));
}

TEST(IdentifierText, GuidsAreCanonicalOtherTextIsNamedAndEmptyStaysEmpty) {
    struct Case {
        const char* text;
        std::string identifier;
    } cases[] = {
        {"{0A0B0C0D-0000-1111-2222-333344445555}", "{0A0B0C0D-0000-1111-2222-333344445555}"},
        {"{abcdef01-2345-6789-abcd-ef0123456789}", "{ABCDEF01-2345-6789-ABCD-EF0123456789}"},
        // Text that is no braced GUID is named in the program's namespace.
        {"task-7", "{37D73704-D57B-5AAB-8BCF-03BE79C65AD3}"},
        {"abcdef01-2345-6789-abcd-ef0123456789", "{DDAE511C-7EA0-543A-96FE-4921DDC86765}"},
        {" {ABCDEF01-2345-6789-ABCD-EF0123456789}", "{88BBEC97-586E-5029-A0CF-D8088BA15D5A}"},
        {"", ""},
    };
    // A leading space or missing braces make text no GUID, so it is named rather than parsed; only
    // the exact braced form is upper-cased and kept.
    for (const auto& c : cases) {
        const std::string identifier = identifierFromText(c.text);
        EXPECT_EQ(identifier, c.identifier) << c.text;
        // Written back and read again, an identifier stays what it is.
        EXPECT_EQ(identifierFromText(identifier), identifier) << c.text;
    }
    // FromName does name empty text to a GUID, yet identifierFromText returned "" above, so the
    // empty case is handled before any naming.
    EXPECT_EQ(TGuid::FromName("").ToString(), "{5D5C7780-84E3-5811-B0BC-2817B43D8E37}");
}

} // namespace
} // namespace qel
