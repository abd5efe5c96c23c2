// Message texts: recipient lists, encoded header words, quoted-printable lines and the plain-text
// rendering of the reports. What a real mail reader makes of whole messages is checked against the
// SMTP test server (SmtpTest.cpp).

#include "messaging/MimeMessage.h"

#include "base/Base64.h"
#include "base/Text.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace qel {
namespace {

using Strings = std::vector<std::string>;

TEST(MimeMessage, RecipientTextsGiveTheirAddresses) {
    const struct {
        const char* text;
        Strings addresses;
    } cases[] = {
        {"ann@example.test", {"ann@example.test"}},
        {"ann@example.test, bob@example.test", {"ann@example.test", "bob@example.test"}},
        {"ann@example.test;bob@example.test;", {"ann@example.test", "bob@example.test"}},
        {"Ann Lee <ann@example.test>, \"Doe, John; Jr\" <john@example.test>",
         {"ann@example.test", "john@example.test"}},
        {" , ; ", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseRecipientAddresses(c.text), c.addresses) << c.text;
    for (const char* bad : {"", "a b@x", "a@x\r\nRCPT TO:<evil@x>", "<a@x>", "a,b@x"})
        EXPECT_FALSE(isUsableAddress(bad)) << bad;
    EXPECT_TRUE(isUsableAddress("first.last+tag@example.test"));
}

// The text of encoded words, decoded again (checking each word's shape on the way).
std::string decodeWords(const std::string& header, std::size_t prefix) {
    std::string text;
    for (const std::string& line : splitLines(header)) {
        EXPECT_LE(line.size(), 78u) << line;
        std::string word = trim(line);
        if (text.empty() && prefix > 0)
            word = trim(word.substr(prefix));
        EXPECT_EQ(word.substr(0, 10), "=?UTF-8?B?");
        EXPECT_EQ(word.substr(word.size() - 2), "?=");
        const auto bytes = base64Decode(word.substr(10, word.size() - 12));
        EXPECT_TRUE(bytes.has_value());
        EXPECT_TRUE(isValidUtf8(*bytes)) << "a word split a character";
        text += *bytes;
    }
    return text;
}

TEST(MimeMessage, SubjectsBeyondAsciiBecomeEncodedWordsThatNeverSplitACharacter) {
    EXPECT_EQ(unstructuredHeader("Subject", "Tasks info(2)"), "Subject: Tasks info(2)");
    std::string subject = "To Do List for 'J\xC3\xBCrgen' ";
    for (int i = 0; i < 30; ++i)
        subject += "\xE2\x82\xAC\xF0\x9F\x93\x85"; // three- and four-byte characters
    EXPECT_EQ(decodeWords(unstructuredHeader("Subject", subject), 9), subject);
    // A line break in a subject cannot start a new header line.
    EXPECT_EQ(unstructuredHeader("Subject", "a\r\nBcc: x@y"), "Subject: a  Bcc: x@y");
    // An ASCII text too long for one line is encoded as well.
    const std::string longSubject(1200, 'x');
    EXPECT_EQ(decodeWords(unstructuredHeader("Subject", longSubject), 9), longSubject);
}

TEST(MimeMessage, TheToLineIsTheRecipientTextAsEntered) {
    EXPECT_EQ(recipientHeader("Ann <ann@example.test>,bob@example.test"),
              "To: Ann <ann@example.test>,bob@example.test");
    // Semicolons would make a group in a header; the list is written with commas.
    EXPECT_EQ(recipientHeader("ann@example.test; bob@example.test;"),
              "To: ann@example.test, bob@example.test");
    const std::string header = recipientHeader("J\xC3\xBCrgen <j@example.test>, bob@example.test");
    EXPECT_EQ(header, "To: =?UTF-8?B?SsO8cmdlbg==?= <j@example.test>, bob@example.test");
    EXPECT_EQ(formatMailbox({"Team \"A\" Lead", "lead@example.test"}),
              "\"Team \\\"A\\\" Lead\" <lead@example.test>");
    EXPECT_EQ(formatMailbox({"", "lead@example.test"}), "lead@example.test");
}

TEST(MimeMessage, QuotedPrintableLinesStayShortAndEncodeWhatTheyMust) {
    const std::string text = std::string(200, 'a') + "\r\nend with blank \r\nx=y \xC3\xBC\r\n";
    const std::string encoded = quotedPrintableEncode(text);
    for (const std::string& line : splitLines(encoded))
        EXPECT_LE(line.size(), 76u);
    EXPECT_NE(encoded.find("end with blank=20\r\n"), std::string::npos);
    EXPECT_NE(encoded.find("x=3Dy =C3=BC\r\n"), std::string::npos);
}

TEST(MimeMessage, ReportsReadAsPlainText) {
    const std::string table =
        "<html>\r\n<head>\r\n<title>\r\nT &amp; Co\r\n</title>\r\n</head>\r\n<body>\r\n"
        "<h3>T &amp; Co</h3>\r\n<table border=\"1\">\r\n<tr>\r\n<th>\r\nName\r\n</th>\r\n"
        "<th>\r\nDone\r\n</th>\r\n</tr>\r\n<tr>\r\n<td align=\"left\">\r\n&lt;a&gt; &quot;b&quot;\r\n"
        "</td>\r\n<td align=\"center\">\r\n&nbsp;\r\n</td>\r\n</tr>\r\n<tr><td colspan=\"2\">"
        "<pre><i>line 1\r\n  line 2</i></pre></td></tr>\r\n</table>\r\n</body></html>\r\n";
    EXPECT_EQ(htmlToPlainText(table), "T & Co\r\n\r\nName | Done\r\n<a> \"b\"\r\n\r\nline 1\r\n  line 2\r\n");
    const std::string card =
        "<table border=\"0\"><tr><td align=\"right\"><b>Name:</b></td><td>Call &#233;&#x20AC;</td>"
        "</tr><tr><td align=\"right\"><b>Hyperlink:</b></td><td align=\"left\">"
        "<a href=\"http://x.test/\">http://x.test/</a></td></tr></table>";
    EXPECT_EQ(htmlToPlainText(card), "Name: Call \xC3\xA9\xE2\x82\xAC\r\nHyperlink: http://x.test/\r\n");
}

} // namespace
} // namespace qel
