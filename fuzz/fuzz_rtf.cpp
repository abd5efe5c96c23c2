// A formatted note: any bytes read as RTF give a text (never a crash, a hang or a huge allocation),
// already in normalised form; what is read is written and read back to the same text, and writing
// that again gives the same bytes. The same holds for a note made from the bytes as plain text.

#include "FuzzSupport.h"
#include "richtext/RichText.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

using namespace qel;

namespace {

// Writes the text, reads it back and writes it again: the text comes back normalised, the second
// writing gives the same bytes, and the written note is recognised as RTF.
void checkRoundTrip(const rtf::TRichText& text) {
    const std::string written = rtf::writeRtf(text);
    fuzz::check(rtf::looksLikeRtf(written), "written text is recognised as RTF");
    const rtf::TRichText reread = rtf::readRtf(written);
    fuzz::check(reread == rtf::normalized(text), "written text reads back to the normalised text");
    fuzz::check(rtf::plainText(reread) == rtf::plainText(rtf::normalized(text)),
                "written text keeps its characters");
    fuzz::check(rtf::writeRtf(reread) == written, "text read back writes the same bytes");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    (void)rtf::looksLikeRtf(bytes);

    const rtf::TRichText text = rtf::readRtf(bytes);
    fuzz::check(rtf::normalized(text) == text, "what is read is normalised");
    const std::string plain = rtf::plainText(text);
    std::size_t breaks = 0;
    for (const char c : plain)
        breaks += c == '\n' ? 1 : 0;
    fuzz::check(plain.size() <= 4 * size + 16, "the text is not larger than the input allows");
    fuzz::check(text.paragraphs.empty() || breaks + 1 >= text.paragraphs.size(),
                "paragraphs are separated in the plain text");
    checkRoundTrip(text);

    // The bytes as a plain-text note, in a format taken from the first bytes: a font name that may
    // be damaged or too long, and a size that may be out of range.
    rtf::TCharFormat format;
    if (size > 0) {
        format.halfPoints = static_cast<int>(data[0]) * 16 - 8;
        format.bold = (data[0] & 1) != 0;
        format.italic = (data[0] & 2) != 0;
        format.underline = (data[0] & 4) != 0;
        if ((data[0] & 8) != 0)
            format.color = rtf::TColor{data[0], static_cast<std::uint8_t>(size), 7};
        format.font = std::string(bytes.substr(1, std::min<std::size_t>(size - 1, data[0] % 80)));
    }
    checkRoundTrip(rtf::fromPlainText(bytes, format));
    return 0;
}
