#pragma once

// Internet mail messages (RFC 5322 with MIME): the text that is handed to the SMTP server.
//
// A plain-text body is one text/plain part. An HTML body travels as multipart/alternative: a
// plain-text rendering of the HTML first, then the HTML itself, so that every mail reader shows
// something readable. With an attachment, the body and the attached file are the two parts of a
// multipart/mixed message. Texts are UTF-8; a part is sent as 7bit when it is plain ASCII with
// short lines and as quoted-printable otherwise; attachments are base64, so their bytes (the CSV
// file's carriage returns included) arrive unchanged. Header texts with characters beyond ASCII
// are written as RFC 2047 encoded words.

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

struct TMailAddress {
    std::string Name;
    std::string Address;
};

struct TMailMessage {
    // The sender, also written as the single reply-to address.
    TMailAddress From;
    // The recipient text as entered (one address or several separated by commas or semicolons); it
    // is written as the "To" line and every address in it receives the message.
    std::string Recipients;
    std::string Subject;
    // The body text; line breaks of any kind are sent as CR LF.
    std::string Body;
    bool IsHtml = false;
    // A file to attach, or empty.
    std::string AttachmentPath;
};

// The addresses of a recipient text: items separated by "," or ";" (outside double quotes and
// angle brackets), each either "address" or "display name <address>"; empty items are skipped.
std::vector<std::string> parseRecipientAddresses(std::string_view text);

// True for an address that can be given to the server as it stands: not empty, at most 254 bytes,
// no blanks, control characters, angle brackets, quotes, commas or semicolons.
bool isUsableAddress(std::string_view address);

// An unstructured header field ("Subject: ..."): the text as it stands when it is short printable
// ASCII, otherwise as RFC 2047 encoded words on folded lines. Line breaks in the text become blanks.
std::string unstructuredHeader(std::string_view name, std::string_view text);

// A mailbox: the address alone, or the display name (quoted, or as encoded words when it holds
// characters beyond ASCII) followed by the address in angle brackets.
std::string formatMailbox(const TMailAddress& mailbox);

// The "To" field for a recipient text: the text as entered; display names beyond ASCII are written
// as encoded words and a very long list is folded after its commas.
std::string recipientHeader(std::string_view recipients);

// Quoted-printable (RFC 2045) of a text whose lines end in CR LF; lines of at most 76 characters.
std::string quotedPrintableEncode(std::string_view text);

// A readable plain-text rendering of the HTML reports: table cells separated by " | ", one table
// row per line, preformatted blocks kept, character references decoded, the head left out.
std::string htmlToPlainText(std::string_view html);

// "Tue, 03 Jun 2025 14:05:09 +0200" for the instant, in local time.
std::string mailDateText(std::time_t instant);

// The whole message text, headers and body, lines ending in CR LF. Reads the attachment; raises
// EReadError when it cannot be read.
std::string buildMimeMessage(const TMailMessage& message, std::time_t date);

} // namespace qel
