/*
 * Reads RTF bytes into a TRichText of paragraphs made of formatted runs, writes a TRichText back
 * as RTF, and converts that model to and from plain text. TReader makes one pass over the bytes
 * with an explicit stack of group states. Each group sends its content to the text, the font
 * table, the colour table or nowhere, and bytes above ASCII are decoded through the code-page
 * table of the current font. TWriter first collects the font and colour tables from the runs, then
 * writes only the format changes between runs. readRtf, writeRtf and fromPlainText all pass their
 * text through normalized, so run text is well-formed UTF-8, empty runs are dropped and neighbours
 * with equal formats are merged.
 */
#include "richtext/RichText.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <map>
#include <unordered_map>

namespace qel::rtf {

namespace {

// Single-byte code pages the reader decodes: the upper half of each, byte 0x80 first. Bytes a code
// page leaves undefined map to the C1 control of the same value, as the platform's own conversion
// does.
// Code page 1250, bytes 0x80..0xFF.
constexpr std::array<char16_t, 128> kCp1250 = {{
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021, 0x0088, 0x2030, 0x0160, 0x2039, 0x015A,
    0x0164, 0x017D, 0x0179, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, 0x00B0, 0x00B1, 0x02DB, 0x0142,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, 0x0154,
    0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD,
    0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA,
    0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4,
    0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
}};

// Code page 1251, bytes 0x80..0xFF.
constexpr std::array<char16_t, 128> kCp1251 = {{
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, 0x0410,
    0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D,
    0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A,
    0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444,
    0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
}};

// Code page 1252, bytes 0x80..0xFF.
constexpr std::array<char16_t, 128> kCp1252 = {{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152,
    0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122,
    0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, 0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF, 0x00B0, 0x00B1, 0x00B2, 0x00B3,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF, 0x00C0,
    0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7, 0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD,
    0x00CE, 0x00CF, 0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7, 0x00D8, 0x00D9, 0x00DA,
    0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF, 0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4,
    0x00F5, 0x00F6, 0x00F7, 0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,
}};

// Code page 1253, bytes 0x80..0xFF.
constexpr std::array<char16_t, 128> kCp1253 = {{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x0088, 0x2030, 0x008A, 0x2039, 0x008C,
    0x008D, 0x008E, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x009A, 0x203A, 0x009C, 0x009D, 0x009E, 0x009F, 0x00A0, 0x0385, 0x0386, 0x00A3, 0x00A4, 0x00A5, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x2015, 0x00B0, 0x00B1, 0x00B2, 0x00B3,
    0x0384, 0x00B5, 0x00B6, 0x00B7, 0x0388, 0x0389, 0x038A, 0x00BB, 0x038C, 0x00BD, 0x038E, 0x038F, 0x0390,
    0x0391, 0x0392, 0x0393, 0x0394, 0x0395, 0x0396, 0x0397, 0x0398, 0x0399, 0x039A, 0x039B, 0x039C, 0x039D,
    0x039E, 0x039F, 0x03A0, 0x03A1, 0x00D2, 0x03A3, 0x03A4, 0x03A5, 0x03A6, 0x03A7, 0x03A8, 0x03A9, 0x03AA,
    0x03AB, 0x03AC, 0x03AD, 0x03AE, 0x03AF, 0x03B0, 0x03B1, 0x03B2, 0x03B3, 0x03B4, 0x03B5, 0x03B6, 0x03B7,
    0x03B8, 0x03B9, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BE, 0x03BF, 0x03C0, 0x03C1, 0x03C2, 0x03C3, 0x03C4,
    0x03C5, 0x03C6, 0x03C7, 0x03C8, 0x03C9, 0x03CA, 0x03CB, 0x03CC, 0x03CD, 0x03CE, 0x00FF,
}};

// Code page 1254, bytes 0x80..0xFF.
constexpr std::array<char16_t, 128> kCp1254 = {{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152,
    0x008D, 0x008E, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122,
    0x0161, 0x203A, 0x0153, 0x009D, 0x009E, 0x0178, 0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF, 0x00B0, 0x00B1, 0x00B2, 0x00B3,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF, 0x00C0,
    0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7, 0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD,
    0x00CE, 0x00CF, 0x011E, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7, 0x00D8, 0x00D9, 0x00DA,
    0x00DB, 0x00DC, 0x0130, 0x015E, 0x00DF, 0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x011F, 0x00F1, 0x00F2, 0x00F3, 0x00F4,
    0x00F5, 0x00F6, 0x00F7, 0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x0131, 0x015F, 0x00FF,
}};

// Code page 1255, bytes 0x80..0xFF.
constexpr std::array<char16_t, 128> kCp1255 = {{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x008A, 0x2039, 0x008C,
    0x008D, 0x008E, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122,
    0x009A, 0x203A, 0x009C, 0x009D, 0x009E, 0x009F, 0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x20AA, 0x00A5, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x00D7, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF, 0x00B0, 0x00B1, 0x00B2, 0x00B3,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x00F7, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF, 0x05B0,
    0x05B1, 0x05B2, 0x05B3, 0x05B4, 0x05B5, 0x05B6, 0x05B7, 0x05B8, 0x05B9, 0x00CA, 0x05BB, 0x05BC, 0x05BD,
    0x05BE, 0x05BF, 0x05C0, 0x05C1, 0x05C2, 0x05C3, 0x05F0, 0x05F1, 0x05F2, 0x05F3, 0x05F4, 0x00D9, 0x00DA,
    0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF, 0x05D0, 0x05D1, 0x05D2, 0x05D3, 0x05D4, 0x05D5, 0x05D6, 0x05D7,
    0x05D8, 0x05D9, 0x05DA, 0x05DB, 0x05DC, 0x05DD, 0x05DE, 0x05DF, 0x05E0, 0x05E1, 0x05E2, 0x05E3, 0x05E4,
    0x05E5, 0x05E6, 0x05E7, 0x05E8, 0x05E9, 0x05EA, 0x00FB, 0x00FC, 0x200E, 0x200F, 0x00FF,
}};

// Code page 1256, bytes 0x80..0xFF.
constexpr std::array<char16_t, 128> kCp1256 = {{
    0x20AC, 0x067E, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0679, 0x2039, 0x0152,
    0x0686, 0x0698, 0x0688, 0x06AF, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x06A9, 0x2122,
    0x0691, 0x203A, 0x0153, 0x200C, 0x200D, 0x06BA, 0x00A0, 0x060C, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x06BE, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF, 0x00B0, 0x00B1, 0x00B2, 0x00B3,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x061B, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x061F, 0x06C1,
    0x0621, 0x0622, 0x0623, 0x0624, 0x0625, 0x0626, 0x0627, 0x0628, 0x0629, 0x062A, 0x062B, 0x062C, 0x062D,
    0x062E, 0x062F, 0x0630, 0x0631, 0x0632, 0x0633, 0x0634, 0x0635, 0x0636, 0x00D7, 0x0637, 0x0638, 0x0639,
    0x063A, 0x0640, 0x0641, 0x0642, 0x0643, 0x00E0, 0x0644, 0x00E2, 0x0645, 0x0646, 0x0647, 0x0648, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x0649, 0x064A, 0x00EE, 0x00EF, 0x064B, 0x064C, 0x064D, 0x064E, 0x00F4,
    0x064F, 0x0650, 0x00F7, 0x0651, 0x00F9, 0x0652, 0x00FB, 0x00FC, 0x200E, 0x200F, 0x06D2,
}};

// Code page 1257, bytes 0x80..0xFF.
constexpr std::array<char16_t, 128> kCp1257 = {{
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021, 0x0088, 0x2030, 0x008A, 0x2039, 0x008C,
    0x00A8, 0x02C7, 0x00B8, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x009A, 0x203A, 0x009C, 0x00AF, 0x02DB, 0x009F, 0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6,
    0x00A7, 0x00D8, 0x00A9, 0x0156, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00C6, 0x00B0, 0x00B1, 0x00B2, 0x00B3,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00F8, 0x00B9, 0x0157, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00E6, 0x0104,
    0x012E, 0x0100, 0x0106, 0x00C4, 0x00C5, 0x0118, 0x0112, 0x010C, 0x00C9, 0x0179, 0x0116, 0x0122, 0x0136,
    0x012A, 0x013B, 0x0160, 0x0143, 0x0145, 0x00D3, 0x014C, 0x00D5, 0x00D6, 0x00D7, 0x0172, 0x0141, 0x015A,
    0x016A, 0x00DC, 0x017B, 0x017D, 0x00DF, 0x0105, 0x012F, 0x0101, 0x0107, 0x00E4, 0x00E5, 0x0119, 0x0113,
    0x010D, 0x00E9, 0x017A, 0x0117, 0x0123, 0x0137, 0x012B, 0x013C, 0x0161, 0x0144, 0x0146, 0x00F3, 0x014D,
    0x00F5, 0x00F6, 0x00F7, 0x0173, 0x0142, 0x015B, 0x016B, 0x00FC, 0x017C, 0x017E, 0x02D9,
}};

// Code page 10000, bytes 0x80..0xFF.
constexpr std::array<char16_t, 128> kCp10000 = {{
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
    0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
    0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
    0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
    0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
    0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
    0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
    0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
}};

constexpr char32_t kReplacement = 0xFFFD;

// The 128-entry upper half for a code page, or null when the reader has no table for it; every
// caller then falls back to Windows-1252.
const std::array<char16_t, 128>* tableOf(int codepage) {
    switch (codepage) {
    case 1250:
        return &kCp1250;
    case 1251:
        return &kCp1251;
    case 1252:
        return &kCp1252;
    case 1253:
        return &kCp1253;
    case 1254:
        return &kCp1254;
    case 1255:
        return &kCp1255;
    case 1256:
        return &kCp1256;
    case 1257:
        return &kCp1257;
    case 10000:
        return &kCp10000;
    default:
        return nullptr;
    }
}

// A code page the reader has a table for; the others (the multi-byte East Asian ones among them)
// fall back to Windows-1252, which at least keeps ASCII readable.
int supportedCodepage(int codepage) {
    // For example, \ansicpg932 gives 1252 while \ansicpg1251 stays 1251, so m_codepage always
    // names a code page that has a table.
    return tableOf(codepage) ? codepage : 1252;
}

// The code page of a font's \fcharset. Charset 1 ("default") and unknown ones use the document's.
int codepageOfCharset(int charset, int documentCodepage) {
    // For example, \fcharset204 gives 1251 whatever the document says, while \fcharset1 in a
    // \ansicpg1250 document gives 1250. codepageOf passes the result through supportedCodepage, so
    // an unsupported document code page still ends at 1252.
    switch (charset) {
    case 0:
    case 2: // Symbol: its glyphs have no code page; bytes are kept as Western
        return 1252;
    case 77:
        return 10000;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 238:
        return 1250;
    case 128: // Shift-JIS, Hangul, Johab, GB2312, Big5, Thai: no table
    case 129:
    case 130:
    case 134:
    case 136:
    case 222:
        return 1252;
    default:
        return documentCodepage;
    }
}

// ASCII passes unchanged; an upper byte indexes the table from 0x80, so byte 0xC0 reads entry
// 0x40. A code page without a table reads kCp1252.
char32_t decodeByte(unsigned char byte, int codepage) {
    if (byte < 0x80)
        return byte;
    const auto* table = tableOf(codepage);
    return (table ? *table : kCp1252)[byte - 0x80];
}

// The Windows-1252 byte of a code point, or -1 when the code page has none.
int cp1252Byte(char32_t c) {
    if (c >= 0xA0 && c <= 0xFF)
        return static_cast<int>(c);
    for (std::size_t i = 0; i < 32; ++i)
        if (kCp1252[i] == c)
            return static_cast<int>(0x80 + i);
    return -1;
}

// The byte count appendUtf8 writes for the same code point, used to test a limit before appending;
// it expects c to be at most U+10FFFF.
std::size_t utf8Length(char32_t c) {
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// Encodes without checking the value; for example U+00E9 gives 0xC3 0xA9, since 0xE9 >> 6 = 3 and
// 0xE9 & 0x3F = 0x29.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Calls f with every code point of a UTF-8 text; a byte that does not start a well-formed sequence
// (overlong forms, surrogates and values above U+10FFFF included) gives U+FFFD.
template <typename F>
void forEachCodepoint(std::string_view text, F f) {
    // Lead bytes 0xC2..0xDF, 0xE0..0xEF and 0xF0..0xF4 start sequences of two, three and four
    // bytes. Continuation bytes, 0xC0, 0xC1 and 0xF5..0xFF leave length at 0 and fail at once.
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        if (b0 < 0x80) {
            f(static_cast<char32_t>(b0));
            ++i;
            continue;
        }
        std::size_t length = 0;
        char32_t c = 0;
        char32_t minimum = 0;
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            length = 2;
            c = b0 & 0x1F;
            minimum = 0x80;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            length = 3;
            c = b0 & 0x0F;
            minimum = 0x800;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            length = 4;
            c = b0 & 0x07;
            minimum = 0x10000;
        }
        // A sequence cut off by the end of the text fails here before any of its bytes is read
        // past the end.
        bool good = length > 0 && i + length <= n;
        for (std::size_t k = 1; good && k < length; ++k) {
            const auto b = static_cast<unsigned char>(text[i + k]);
            good = (b & 0xC0) == 0x80;
            c = (c << 6) | (b & 0x3F);
        }
        // The minimum rejects overlong forms (E0 80 80 gives 0, below 0x800), and the range test
        // rejects surrogates (ED A0 80 gives U+D800).
        if (good && c >= minimum && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF)) {
            f(c);
            i += length;
        } else {
            f(kReplacement);
            // Only one byte is passed on failure, so the bytes after it are examined again. A
            // truncated E2 82 at the end gives two U+FFFD: one for E2, one for the lone 82.
            ++i;
        }
    }
}

// Gives a prefix of the text with NULs dropped and bad UTF-8 replaced, cut before the first code
// point that would pass maxBytes. A sequence is never split, and once the limit is hit nothing
// later is added. With maxBytes 5, "abcdé" (4 + 2 bytes) gives "abcd". std::string::npos means no
// limit.
std::string cleanText(std::string_view text, std::size_t maxBytes) {
    std::string out;
    out.reserve(std::min(text.size(), maxBytes));
    bool full = false;
    forEachCodepoint(text, [&](char32_t c) {
        if (c == 0 || full)
            return;
        if (out.size() + utf8Length(c) > maxBytes) {
            full = true;
            return;
        }
        appendUtf8(out, c);
    });
    return out;
}

// Takes long long so that a raw \fs parameter, already bounded by kMaxParameter, is clamped before
// it is narrowed to int.
int clampHalfPoints(long long value) {
    return static_cast<int>(std::clamp<long long>(value, kMinHalfPoints, kMaxHalfPoints));
}

// ---------------------------------------------------------------------------------------------
// Reading

enum class EWord {
    // The classes of control words the reader acts on; any word missing from words() is Unknown
    // and is ignored, unless it follows \* at a group's start.
    Unknown,
    // destinations
    FontTable,
    ColorTable,
    Ignored, // a destination whose content is never text
    Pn,      // the old paragraph numbering: a bullet or numbered item
    PnText,  // the item's label as text, already shown by the bullet
    // document
    AnsiCodepage,
    Mac,
    DefaultFont,
    UnicodeSkip,
    Unicode,
    // font table and colour table
    Charset,
    FontCodepage,
    Red,
    Green,
    Blue,
    // paragraphs
    Par,
    Pard,
    Left,
    Center,
    Right,
    Justify,
    ListItem, // \pnlvlblt and its kin outside the \pn group, \ls
    Line,
    Tab,
    Cell,
    Char, // a control word that stands for one character
    // characters
    Plain,
    Bold,
    Italic,
    Underline,
    UnderlineNone,
    Color,
    Font,
    FontSize,
};

// character is only read for EWord::Char.
struct TWordInfo {
    EWord word = EWord::Unknown;
    char32_t character = 0;
};

// Built once, on the first call. The keys are views of string literals, which live as long as the
// program, so the views stay valid. Lookup is exact, so "\B" is Unknown.
const std::unordered_map<std::string_view, TWordInfo>& words() {
    static const std::unordered_map<std::string_view, TWordInfo> table = [] {
        std::unordered_map<std::string_view, TWordInfo> t;
        t["fonttbl"] = {EWord::FontTable};
        t["colortbl"] = {EWord::ColorTable};
        for (std::string_view name : {"stylesheet",
                                      "info",
                                      "pict",
                                      "object",
                                      "header",
                                      "headerl",
                                      "headerr",
                                      "headerf",
                                      "footer",
                                      "footerl",
                                      "footerr",
                                      "footerf",
                                      "footnote",
                                      "annotation",
                                      "generator",
                                      "listtable",
                                      "listoverridetable",
                                      "themedata",
                                      "colorschememapping",
                                      "datastore",
                                      "latentstyles",
                                      "rsidtbl",
                                      "xmlnstbl",
                                      "mmathPr",
                                      "pgdsctbl",
                                      "pgdsc",
                                      "listtext",
                                      "fldinst",
                                      "filetbl",
                                      "revtbl",
                                      "nonshppict",
                                      "shp",
                                      "shpinst",
                                      "userprops",
                                      "wgrffmtfilter",
                                      "bkmkstart",
                                      "bkmkend",
                                      "atnid",
                                      "atnauthor",
                                      "comment",
                                      "title",
                                      "subject",
                                      "author",
                                      "operator",
                                      "keywords",
                                      "doccomm",
                                      "company",
                                      "xe",
                                      "tc",
                                      "template",
                                      "fchars",
                                      "lchars",
                                      "pntxta",
                                      "pntxtb",
                                      "blipuid",
                                      "panose",
                                      "falt",
                                      "txe",
                                      "protusertbl",
                                      "mmath"})
            t[name] = {EWord::Ignored};
        // As destinations, \pn and \pntext are skipped, but they mark the paragraph as a bullet
        // item (see controlWord).
        t["pn"] = {EWord::Pn};
        t["pntext"] = {EWord::PnText};
        t["ansicpg"] = {EWord::AnsiCodepage};
        t["mac"] = {EWord::Mac};
        t["deff"] = {EWord::DefaultFont};
        t["uc"] = {EWord::UnicodeSkip};
        t["u"] = {EWord::Unicode};
        t["fcharset"] = {EWord::Charset};
        t["cpg"] = {EWord::FontCodepage};
        t["red"] = {EWord::Red};
        t["green"] = {EWord::Green};
        t["blue"] = {EWord::Blue};
        t["par"] = {EWord::Par};
        // Section and table-row ends close a paragraph just like \par; table cells become tabs
        // through Cell.
        t["sect"] = {EWord::Par};
        t["row"] = {EWord::Par};
        t["pard"] = {EWord::Pard};
        t["ql"] = {EWord::Left};
        t["qc"] = {EWord::Center};
        t["qr"] = {EWord::Right};
        t["qj"] = {EWord::Justify};
        t["qd"] = {EWord::Justify};
        // These mark a bullet paragraph wherever they appear, unless their parameter is 0.
        for (std::string_view name : {"pnlvlblt", "pnlvlbody", "pnlvlcont", "ls"})
            t[name] = {EWord::ListItem};
        t["line"] = {EWord::Line};
        t["tab"] = {EWord::Tab};
        t["cell"] = {EWord::Cell};
        // Char words emit their code point in whichever destination is current, so they also reach
        // font names.
        t["emdash"] = {EWord::Char, 0x2014};
        t["endash"] = {EWord::Char, 0x2013};
        t["emspace"] = {EWord::Char, 0x2003};
        t["enspace"] = {EWord::Char, 0x2002};
        t["qmspace"] = {EWord::Char, 0x2005};
        t["bullet"] = {EWord::Char, 0x2022};
        t["lquote"] = {EWord::Char, 0x2018};
        t["rquote"] = {EWord::Char, 0x2019};
        t["ldblquote"] = {EWord::Char, 0x201C};
        t["rdblquote"] = {EWord::Char, 0x201D};
        t["plain"] = {EWord::Plain};
        t["b"] = {EWord::Bold};
        t["i"] = {EWord::Italic};
        for (std::string_view name :
             {"ul", "uld", "uldash", "uldashd", "uldashdd", "uldb", "ulhwave", "ulldash", "ulth", "ulthd",
              "ulthdash", "ulthdashd", "ulthdashdd", "ulthldash", "ululdbwave", "ulw", "ulwave"})
            t[name] = {EWord::Underline};
        t["ulnone"] = {EWord::UnderlineNone};
        t["cf"] = {EWord::Color};
        t["f"] = {EWord::Font};
        t["fs"] = {EWord::FontSize};
        return t;
    }();
    return table;
}

// Skip swallows a whole group, nested groups included, because every nested group starts with a
// copy of its parent's state.
enum class EDest : std::uint8_t { Text, FontTable, ColorTable, Skip };

// The state a group saves and restores: where its text goes and the character format.
struct TState {
    EDest dest = EDest::Text;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    // Ending a group restores these fields, so a \b inside "{\b bold}" ends with the brace.
    int font = -1; // -1: the document's default font (\deff)
    // 24 half-points is the RTF default of 12 points; \plain and \fs without a parameter return to
    // it.
    int halfPoints = 24;
    // An index into m_colors, 0 being the table's first entry.
    int color = 0;
    int unicodeSkip = 1;

    bool sameFormat(const TState& o) const {
        return font == o.font && halfPoints == o.halfPoints && color == o.color && bold == o.bold &&
               italic == o.italic && underline == o.underline;
    }
};

struct TFont {
    std::string name;
    // Charset 1 makes the font follow the document's code page.
    int charset = 1;
    int codepage = 0; // \cpg, 0 when not given
    // Set by the entry's ';' or when the name reaches kMaxFontNameBytes; after that, characters
    // are no longer added to the name.
    bool named = false;
};

// Groups nest at most this deep; deeper groups are read as part of the deepest one.
constexpr std::size_t kMaxDepth = 1000;
// Control words are at most this long; longer ones are cut and read as unknown.
constexpr std::size_t kMaxWord = 32;
// Digits past this bound saturate, so that the int cast of a parameter cannot overflow.
constexpr long long kMaxParameter = 1'000'000'000;
constexpr int kMaxUnicodeSkip = 16;

// One pass over the bytes with an explicit stack of group states, so that neither nesting nor
// length makes the reader recurse.
class TReader {
public:
    // The base state is pushed here and closeGroup never pops it, so state() always has an
    // element. m_isRtf decides whether closing the outermost group ends reading.
    explicit TReader(std::string_view in) : m_in(in), m_isRtf(looksLikeRtf(in)) {
        m_stack.reserve(64);
        m_stack.push_back(TState{});
    }

    // Raw CR and LF are not text in RTF and are dropped; paragraphs end only through \par and its
    // kin. Any other plain byte is literal text and also ends the "group just opened" window for
    // destination words.
    TRichText read() {
        const std::size_t n = m_in.size();
        while (m_pos < n && !m_done) {
            const char c = m_in[m_pos];
            if (c == '{') {
                ++m_pos;
                openGroup();
            } else if (c == '}') {
                ++m_pos;
                closeGroup();
            } else if (c == '\\') {
                ++m_pos;
                readControl();
            } else if (c == '\r' || c == '\n') {
                ++m_pos;
            } else {
                ++m_pos;
                m_groupStart = false;
                literal(static_cast<unsigned char>(c));
            }
        }
        // A paragraph still open at the end is kept only when it has runs; a trailing \par
        // therefore leaves no extra empty paragraph.
        flushSurrogate();
        if (!m_paragraph.runs.empty())
            endParagraph();
        return normalized(m_text);
    }

private:
    TState& state() { return m_stack.back(); }

    // Fallback characters do not cross a brace. Past kMaxDepth the group is only counted, so its
    // content keeps the deepest state and its closing brace is absorbed by closeGroup.
    void openGroup() {
        flushSurrogate();
        m_skip = 0;
        if (m_stack.size() >= kMaxDepth)
            ++m_overflow;
        else
            m_stack.push_back(m_stack.back());
        m_groupStart = true;
        m_starred = false;
    }

    // Overflowed groups close first. A brace with only the base state left is ignored, so stray
    // closers do not end a non-RTF text.
    void closeGroup() {
        flushSurrogate();
        m_skip = 0;
        m_groupStart = false;
        m_starred = false;
        if (m_overflow > 0) {
            --m_overflow;
            return;
        }
        if (m_stack.size() <= 1)
            return; // a stray closing brace
        m_stack.pop_back();
        // A font entry stays current only while reading stays inside the font table: after "{\f0
        // Arial;}" closes, the pointer is kept, and closing the table itself clears it.
        if (state().dest != EDest::FontTable)
            m_entry = nullptr;
        // Bytes after the document's closing brace are ignored; input that does not start like RTF
        // is read to its end instead.
        if (m_stack.size() == 1 && m_isRtf)
            m_done = true; // the document's group is closed; what follows is not part of it
    }

    // A control word is its letters, then an optional '-' (only when a digit follows it), then
    // digits, then at most one space, which is eaten as the delimiter. "\fs28 Hello" gives word
    // "fs", parameter 28 and the text "Hello".
    void readControl() {
        const std::size_t n = m_in.size();
        if (m_pos >= n)
            return;
        const char c = m_in[m_pos];
        if (isLetter(c)) {
            const std::size_t start = m_pos;
            while (m_pos < n && isLetter(m_in[m_pos]))
                ++m_pos;
            // All the letters are consumed, but a word longer than kMaxWord is cut, so it matches
            // no table entry and is read as unknown.
            const std::string_view word = m_in.substr(start, std::min(m_pos - start, kMaxWord));
            bool hasParameter = false;
            long long parameter = 0;
            bool negative = false;
            if (m_pos + 1 < n && m_in[m_pos] == '-' && isDigit(m_in[m_pos + 1])) {
                negative = true;
                ++m_pos;
            }
            while (m_pos < n && isDigit(m_in[m_pos])) {
                hasParameter = true;
                // Saturation keeps long digit strings from overflowing; "\fs99999999999" gives
                // kMaxParameter before clamping.
                parameter = std::min(parameter * 10 + (m_in[m_pos] - '0'), kMaxParameter);
                ++m_pos;
            }
            if (negative)
                parameter = -parameter;
            if (m_pos < n && m_in[m_pos] == ' ')
                ++m_pos;
            controlWord(word, hasParameter, parameter);
            return;
        }
        // The remaining control symbols are a single character after the backslash.
        ++m_pos;
        if (c == '\'') {
            int value = 0;
            int digits = 0;
            // At most two hex digits are read: "\'e9" gives 0xE9, while "\'4x" gives 4 and leaves
            // the 'x' as text.
            while (digits < 2 && m_pos < n && hexValue(m_in[m_pos]) >= 0) {
                value = value * 16 + hexValue(m_in[m_pos]);
                ++m_pos;
                ++digits;
            }
            m_groupStart = false;
            // The hex escape counts as a fallback character even when it has no digits, but then
            // nothing is emitted.
            if (skipped() || digits == 0)
                return;
            encodedByte(static_cast<unsigned char>(value));
            return;
        }
        if (c == '*') {
            // m_groupStart is left alone, so "{\*\fldinst" still sees fldinst as the group's
            // destination word.
            m_starred = true; // the group stays "just opened" for the destination word after it
            return;
        }
        m_groupStart = false;
        switch (c) {
        case '\\':
        case '{':
        case '}':
            // Escaped braces and backslashes go to literal, which does its own fallback count, so
            // they must not reach the skipped() call below as well.
            literal(static_cast<unsigned char>(c));
            return;
        default:
            break;
        }
        if (skipped())
            return;
        switch (c) {
        // "\~" is a non-breaking space and "\_" a non-breaking hyphen.
        case '~':
            emit(0x00A0);
            break;
        case '_':
            emit(0x2011);
            break;
        // A backslash followed by a raw line break ends a paragraph, but only in text.
        case '\r':
        case '\n':
            if (state().dest == EDest::Text)
                paragraphBreak();
            break;
        default: // "\-" (optional hyphen), "\:", "\|" and unknown symbols show nothing
            break;
        }
    }

    void controlWord(std::string_view word, bool hasParameter, long long parameter) {
        // Only the first word after '{' (or after '{\*') can name a destination, so both flags are
        // taken and then cleared before anything else.
        const bool groupStart = m_groupStart;
        const bool starred = m_starred;
        m_groupStart = false;
        m_starred = false;
        if (skipped())
            return;
        TState& s = state();
        if (s.dest == EDest::Skip)
            return;
        const auto found = words().find(word);
        const TWordInfo info = found == words().end() ? TWordInfo{} : found->second;
        // The narrowing is exact because the parameter lies within ±kMaxParameter.
        const int value = static_cast<int>(parameter);
        if (groupStart) {
            switch (info.word) {
            case EWord::FontTable:
                s.dest = EDest::FontTable;
                return;
            case EWord::ColorTable:
                s.dest = EDest::ColorTable;
                m_colorSet = false;
                m_red = m_green = m_blue = 0;
                return;
            case EWord::Pn:
            case EWord::PnText:
                // A \pn or \pntext group marks the paragraph as a bullet only when it opens in
                // text; in any case its content is skipped.
                if (s.dest == EDest::Text)
                    m_bullet = true;
                s.dest = EDest::Skip;
                return;
            case EWord::Ignored:
                s.dest = EDest::Skip;
                return;
            default:
                // A starred destination the reader does not know is skipped whole; a starred word
                // that is known but not listed above falls through and acts as usual.
                if (starred) {
                    s.dest = EDest::Skip;
                    return;
                }
                break;
            }
        }
        switch (info.word) {
        case EWord::UnicodeSkip:
            s.unicodeSkip = hasParameter ? std::clamp(value, 0, kMaxUnicodeSkip) : 1;
            return;
        case EWord::Unicode:
            if (hasParameter)
                unicode(parameter);
            m_skip = s.unicodeSkip;
            return;
        case EWord::Line:
            emit('\n');
            return;
        case EWord::Tab:
        case EWord::Cell:
            emit('\t');
            return;
        case EWord::Char:
            emit(info.character);
            return;
        default:
            break;
        }
        // Inside the font table, formatting words do not touch the group state; only \f, \fcharset
        // and \cpg matter there.
        if (s.dest == EDest::FontTable) {
            fontTableWord(info.word, hasParameter, value);
            return;
        }
        if (s.dest == EDest::ColorTable) {
            // Components are clamped, so \red300 gives 255; words other than the three components
            // are ignored in the colour table.
            const int component = std::clamp(value, 0, 255);
            if (info.word == EWord::Red || info.word == EWord::Green || info.word == EWord::Blue)
                m_colorSet = true;
            if (info.word == EWord::Red)
                m_red = component;
            else if (info.word == EWord::Green)
                m_green = component;
            else if (info.word == EWord::Blue)
                m_blue = component;
            return;
        }
        // Alignment and bullet belong to the reader, not to TState, so closing a group does not
        // restore them; only \pard resets them.
        switch (info.word) {
        case EWord::AnsiCodepage:
            if (hasParameter)
                m_codepage = supportedCodepage(value);
            break;
        case EWord::Mac:
            m_codepage = 10000;
            break;
        case EWord::DefaultFont:
            if (hasParameter)
                m_defaultFont = value;
            break;
        case EWord::Par:
            paragraphBreak();
            break;
        case EWord::Pard:
            m_alignment = EAlignment::Left;
            m_bullet = false;
            break;
        case EWord::Left:
            m_alignment = EAlignment::Left;
            break;
        case EWord::Center:
            m_alignment = EAlignment::Center;
            break;
        case EWord::Right:
            m_alignment = EAlignment::Right;
            break;
        case EWord::Justify:
            m_alignment = EAlignment::Justify;
            break;
        case EWord::ListItem:
            // "\ls0" and "\pnlvlblt0" do not mark a bullet; without a parameter, or with any other
            // value, they do.
            if (!hasParameter || value != 0)
                m_bullet = true;
            break;
        case EWord::Pn:
            m_bullet = true; // "\pn" inside a paragraph's properties rather than as a group
            break;
        case EWord::Plain:
            s.font = -1;
            s.halfPoints = 24;
            s.color = 0;
            s.bold = s.italic = s.underline = false;
            break;
        case EWord::Bold:
            // "\b" and "\b1" switch bold on, "\b0" switches it off; italic and underline read
            // their parameters the same way.
            s.bold = !hasParameter || value != 0;
            break;
        case EWord::Italic:
            s.italic = !hasParameter || value != 0;
            break;
        case EWord::Underline:
            s.underline = !hasParameter || value != 0;
            break;
        case EWord::UnderlineNone:
            s.underline = false;
            break;
        case EWord::Color:
            s.color = hasParameter ? value : 0;
            break;
        case EWord::Font:
            s.font = hasParameter ? value : -1;
            break;
        case EWord::FontSize:
            s.halfPoints = hasParameter ? clampHalfPoints(parameter) : 24;
            break;
        default:
            break;
        }
    }

    // \fN starts a new entry, and a second definition of the same number replaces the first.
    // m_entry points into a std::map, whose nodes do not move when other fonts are inserted, so
    // the pointer stays valid.
    void fontTableWord(EWord word, bool hasParameter, int value) {
        if (word == EWord::Font && hasParameter) {
            m_entry = &m_fonts[value];
            *m_entry = TFont{};
        } else if (m_entry && word == EWord::Charset && hasParameter) {
            m_entry->charset = value;
        } else if (m_entry && word == EWord::FontCodepage && hasParameter) {
            m_entry->codepage = value;
        }
    }

    // A byte of the source that is not markup.
    void literal(unsigned char byte) {
        // A ';' ends the current font entry or colour entry; anywhere else it is plain text. In
        // the colour table an entry with no component becomes nullopt, so "{\colortbl ;" makes
        // index 0 the automatic colour.
        if (skipped())
            return;
        const EDest dest = state().dest;
        if (byte == ';') {
            if (dest == EDest::FontTable && m_entry) {
                m_entry->named = true;
                return;
            }
            if (dest == EDest::ColorTable) {
                m_colors.push_back(m_colorSet
                                       ? std::optional<TColor>(TColor{static_cast<std::uint8_t>(m_red),
                                                                      static_cast<std::uint8_t>(m_green),
                                                                      static_cast<std::uint8_t>(m_blue)})
                                       : std::nullopt);
                m_colorSet = false;
                m_red = m_green = m_blue = 0;
                return;
            }
        }
        // Control bytes other than tab are dropped; the reader only produces line breaks from
        // \line, \par and their kin.
        if (byte < 0x20 && byte != '\t')
            return; // control bytes in the source are not text
        encodedByte(byte);
    }

    // A byte of text in the code page of the current font.
    void encodedByte(unsigned char byte) {
        // ASCII goes straight to emit, which discards it unless the destination is text or a font
        // entry.
        if (byte < 0x80) {
            emit(byte);
            return;
        }
        const EDest dest = state().dest;
        // Upper bytes in skipped groups or in the colour table are never decoded, since emit would
        // discard them anyway.
        if (dest == EDest::Skip || dest == EDest::ColorTable)
            return;
        emit(decodeByte(byte, currentCodepage()));
    }

    // A \cpg with a table wins. Otherwise the charset decides, with unsupported code pages ending
    // at 1252. For example, \fcharset0\cpg1251 gives 1251, and \fcharset204\cpg932 also gives
    // 1251.
    int codepageOf(const TFont& font) const {
        if (font.codepage != 0 && tableOf(font.codepage))
            return font.codepage;
        return supportedCodepage(codepageOfCharset(font.charset, m_codepage));
    }

    int currentCodepage() const {
        const TState& s = m_stack.back();
        // A font name is decoded in its own entry's code page, so a Cyrillic name in a
        // \fcharset204 entry reads correctly.
        if (s.dest == EDest::FontTable)
            return m_entry ? codepageOf(*m_entry) : m_codepage;
        // A font number with no table entry, or no font table at all, uses the document's code
        // page.
        const auto found = m_fonts.find(s.font < 0 ? m_defaultFont : s.font);
        return found == m_fonts.end() ? m_codepage : codepageOf(found->second);
    }

    void unicode(long long value) {
        if (value < 0)
            value += 65536;
        if (value < 0 || value > 0xFFFF) {
            emit(kReplacement);
            return;
        }
        const auto c = static_cast<char32_t>(value);
        if (c >= 0xD800 && c <= 0xDBFF) {
            flushSurrogate();
            m_highSurrogate = c;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            if (m_highSurrogate) {
                const char32_t full = 0x10000 + ((m_highSurrogate - 0xD800) << 10) + (c - 0xDC00);
                m_highSurrogate = 0;
                emit(full);
            } else {
                // A low surrogate without a high one before it is not a character.
                emit(kReplacement);
            }
        } else {
            emit(c);
        }
    }

    // A high surrogate that no low one followed shows as U+FFFD.
    void flushSurrogate() {
        // Called at group boundaries and paragraph ends, so a pair never joins across them.
        if (m_highSurrogate) {
            m_highSurrogate = 0;
            emit(kReplacement);
        }
    }

    // Any character other than the low half of a pair (which unicode() handles before calling
    // here) turns a waiting high surrogate into U+FFFD first.
    void emit(char32_t c) {
        if (m_highSurrogate)
            flushSurrogate();
        if (c == 0)
            return;
        TState& s = state();
        if (s.dest == EDest::Text) {
            // A new run starts at the first character of a paragraph and whenever the format
            // differs from the state the current run was opened with.
            if (!m_haveRun || !m_runState.sameFormat(s)) {
                m_paragraph.runs.push_back(TRun{{}, formatOf(s)});
                m_runState = s;
                m_haveRun = true;
            }
            appendUtf8(m_paragraph.runs.back().text, c);
        } else if (s.dest == EDest::FontTable && m_entry && !m_entry->named) {
            // A font name is cut at a whole code point when the next one would pass
            // kMaxFontNameBytes; marking it named stops any further characters.
            if (m_entry->name.size() + utf8Length(c) > kMaxFontNameBytes)
                m_entry->named = true;
            else
                appendUtf8(m_entry->name, c);
        }
    }

    // A font missing from the table gives an empty name. A colour index outside the table, or an
    // entry given as nullopt, leaves the format's default colour.
    TCharFormat formatOf(const TState& s) const {
        TCharFormat format;
        const auto font = m_fonts.find(s.font < 0 ? m_defaultFont : s.font);
        format.font = font == m_fonts.end() ? std::string() : font->second.name;
        format.halfPoints = s.halfPoints;
        if (s.color >= 0 && static_cast<std::size_t>(s.color) < m_colors.size())
            format.color = m_colors[static_cast<std::size_t>(s.color)];
        format.bold = s.bold;
        format.italic = s.italic;
        format.underline = s.underline;
        return format;
    }

    void paragraphBreak() {
        flushSurrogate();
        endParagraph();
    }

    // The alignment and bullet in force at the break apply to the whole paragraph, wherever in it
    // they were set. Clearing m_haveRun makes the next text open a new run.
    void endParagraph() {
        m_paragraph.alignment = m_alignment;
        m_paragraph.bullet = m_bullet;
        m_text.paragraphs.push_back(std::move(m_paragraph));
        m_paragraph = TParagraph{};
        m_haveRun = false;
    }

    // True (and counts it) while the fallback characters of a "\u" are being passed over.
    bool skipped() {
        if (m_skip <= 0)
            return false;
        --m_skip;
        return true;
    }

    static bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    static int hexValue(char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    std::string_view m_in;
    std::size_t m_pos = 0;
    bool m_isRtf = false;
    bool m_done = false;

    std::vector<TState> m_stack;
    // Group openings past kMaxDepth that have not been closed yet.
    std::size_t m_overflow = 0;
    // True from a '{' until the first token other than \*, the window in which a destination word
    // is recognised.
    bool m_groupStart = false;
    bool m_starred = false;
    int m_skip = 0;
    // A high surrogate waiting for its low half; 0 when none.
    char32_t m_highSurrogate = 0;

    // The document's code page, always one that has a table.
    int m_codepage = 1252;
    int m_defaultFont = 0;
    std::map<int, TFont> m_fonts;
    // The font-table entry being read; null outside the font table.
    TFont* m_entry = nullptr;
    // Indexed by the \cf number, in table order.
    std::vector<std::optional<TColor>> m_colors;
    // Whether any component has been given since the last ';', telling a real colour from the
    // automatic entry.
    bool m_colorSet = false;
    int m_red = 0;
    int m_green = 0;
    int m_blue = 0;

    EAlignment m_alignment = EAlignment::Left;
    bool m_bullet = false;
    TRichText m_text;
    TParagraph m_paragraph;
    // The state the last run was opened with; it is only valid while m_haveRun is true.
    TState m_runState;
    bool m_haveRun = false;
};

// ---------------------------------------------------------------------------------------------
// Writing

class TWriter {
public:
    std::string write(const TRichText& text) {
        collectTables(text);
        m_out.reserve(256 + text.paragraphs.size() * 16);
        m_out += "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl";
        for (std::size_t i = 0; i < m_fonts.size(); ++i) {
            m_out += "{\\f" + std::to_string(i) + "\\fnil\\fcharset0";
            m_delimit = true;
            escaped(m_fonts[i], true);
            m_out += ";}";
        }
        // The Symbol font for bullet labels is written only when a paragraph has a bullet,
        // numbered after the last text font.
        if (m_symbolFont >= 0)
            m_out += "{\\f" + std::to_string(m_symbolFont) + "\\fnil\\fcharset2 Symbol;}";
        m_out += "}\r\n";
        if (!m_colors.empty()) {
            // The leading ';' makes colour 0 the automatic colour, which is why m_colorIndex
            // counts from 1.
            m_out += "{\\colortbl ;";
            for (const TColor& c : m_colors)
                m_out += "\\red" + std::to_string(c.red) + "\\green" + std::to_string(c.green) + "\\blue" +
                         std::to_string(c.blue) + ";";
            m_out += "}\r\n";
        }
        m_out += "\\viewkind4\\uc1";
        m_delimit = true;
        const TParagraph* previous = nullptr;
        for (const TParagraph& paragraph : text.paragraphs) {
            paragraphProperties(paragraph, previous);
            for (const TRun& run : paragraph.runs) {
                format(run.format);
                escaped(run.text, false);
            }
            // The CRLF after \par delimits the word, so text may follow without a space. m_current
            // is kept across paragraphs, so character formats are written only where they change.
            m_out += "\\par\r\n";
            m_delimit = false;
            previous = &paragraph;
        }
        m_out += "}\r\n";
        return std::move(m_out);
    }

private:
    // Fonts are keyed by name and colours by packed RGB, each numbered by first appearance. A text
    // without runs still gets one font, so \deff0 always names an entry. For example, fonts
    // "Arial" and "Courier" with one bullet paragraph make the Symbol font \f2.
    void collectTables(const TRichText& text) {
        std::map<std::string, int> fonts;
        for (const TParagraph& paragraph : text.paragraphs) {
            if (paragraph.bullet)
                m_symbolFont = 0;
            for (const TRun& run : paragraph.runs) {
                if (fonts.emplace(run.format.font, static_cast<int>(m_fonts.size())).second)
                    m_fonts.push_back(run.format.font);
                if (run.format.color &&
                    m_colorIndex.emplace(packed(*run.format.color), static_cast<int>(m_colors.size()) + 1)
                        .second)
                    m_colors.push_back(*run.format.color);
            }
        }
        if (m_fonts.empty())
            m_fonts.push_back(TCharFormat{}.font);
        m_fontIndex = std::move(fonts);
        if (m_symbolFont == 0)
            m_symbolFont = static_cast<int>(m_fonts.size());
    }

    // A colour as one number, the key of the colour table's index.
    static std::uint32_t packed(const TColor& c) {
        // For example, (255, 128, 0) gives 0xFF8000.
        return std::uint32_t{c.red} << 16 | std::uint32_t{c.green} << 8 | c.blue;
    }

    // Setting m_delimit makes the next text character start with a space; a numeric parameter is
    // appended right after the name and is delimited the same way.
    void word(std::string_view name) {
        m_out += '\\';
        m_out += name;
        m_delimit = true;
    }

    void word(std::string_view name, long long value) {
        word(name);
        m_out += std::to_string(value);
    }

    void paragraphProperties(const TParagraph& paragraph, const TParagraph* previous) {
        const std::string label = "{\\pntext\\f" + std::to_string(m_symbolFont) + "\\'B7\\tab}";
        // Unchanged alignment and bullet write no \pard, but every bullet paragraph still gets its
        // own \pntext label; the reader skips that label as text but takes it as a bullet.
        if (previous && previous->alignment == paragraph.alignment && previous->bullet == paragraph.bullet) {
            if (paragraph.bullet)
                m_out += label;
            return;
        }
        // \pard resets the paragraph to left alignment and no bullet, so a left-aligned paragraph
        // needs nothing after it; the first paragraph always takes this path.
        word("pard");
        if (paragraph.bullet) {
            m_out += label;
            // The \*\pn group also marks the paragraph as a bullet for the reader; \fi-360 with
            // \li360 hangs the label left of the text.
            m_out += "{\\*\\pn\\pnlvlblt\\pnf" + std::to_string(m_symbolFont) + "\\pnindent0{\\pntxtb\\'B7}}";
            word("fi", -360);
            word("li", 360);
        }
        switch (paragraph.alignment) {
        case EAlignment::Center:
            word("qc");
            break;
        case EAlignment::Right:
            word("qr");
            break;
        case EAlignment::Justify:
            word("qj");
            break;
        default:
            break;
        }
    }

    // The first run writes font and size always, and colour, bold, italic and underline only when
    // they are set; later runs write only what differs from the previous run. A colour that goes
    // away is written as \cf0. Every font and colour was collected by collectTables from the same
    // text, so the index lookups find an entry.
    void format(const TCharFormat& f) {
        const TCharFormat* c = m_current ? &*m_current : nullptr;
        if (!c || c->font != f.font)
            word("f", m_fontIndex[f.font]);
        if (!c || c->halfPoints != f.halfPoints)
            word("fs", f.halfPoints);
        if (c ? c->color != f.color : f.color.has_value()) {
            long long index = 0;
            if (f.color)
                index = m_colorIndex[packed(*f.color)];
            word("cf", index);
        }
        if (c ? c->bold != f.bold : f.bold)
            word(f.bold ? "b" : "b0");
        if (c ? c->italic != f.italic : f.italic)
            word(f.italic ? "i" : "i0");
        if (c ? c->underline != f.underline : f.underline)
            word(f.underline ? "ul" : "ulnone");
        m_current = f;
    }

    // Tab and newline become \tab and \line, which the reader turns back into '\t' and '\n'. In a
    // font name a ';' is written as a hex escape: the reader decodes it through encodedByte rather
    // than literal, so it does not end the entry.
    void escaped(std::string_view text, bool fontName) {
        forEachCodepoint(text, [&](char32_t c) {
            if (c == '\\' || c == '{' || c == '}') {
                m_out += '\\';
                m_out += static_cast<char>(c);
                m_delimit = false;
            } else if (c == '\t') {
                word("tab");
            } else if (c == '\n') {
                word("line");
            } else if (c == ';' && fontName) {
                m_out += "\\'3b";
                m_delimit = false;
            } else if (c < 0x20) {
                unicode(c);
            } else if (c < 0x80) {
                if (m_delimit)
                    m_out += ' ';
                m_delimit = false;
                m_out += static_cast<char>(c);
            } else if (const int byte = cp1252Byte(c); byte >= 0) {
                static constexpr char kHex[] = "0123456789abcdef";
                m_out += "\\'";
                m_out += kHex[byte >> 4];
                m_out += kHex[byte & 15];
                m_delimit = false;
            } else if (c < 0x10000) {
                unicode(c);
            } else {
                unicode(0xD800 + ((c - 0x10000) >> 10));
                unicode(0xDC00 + ((c - 0x10000) & 0x3FF));
            }
        });
    }

    // "\uN?" with N as a signed 16-bit number and "?" for readers without Unicode.
    void unicode(char32_t c) {
        const long long value = c > 0x7FFF ? static_cast<long long>(c) - 65536 : c;
        m_out += "\\u" + std::to_string(value) + "?";
        m_delimit = false;
    }

    std::string m_out;
    // When true, an ASCII character must be preceded by a space, or it would join the control
    // word.
    bool m_delimit = false; // the last thing written is a control word that text must not extend
    std::vector<std::string> m_fonts;
    std::map<std::string, int> m_fontIndex;
    std::vector<TColor> m_colors;
    // The colour table's index (from 1) of every colour, so that many colours do not make writing
    // quadratic.
    std::unordered_map<std::uint32_t, int> m_colorIndex;
    // The Symbol font's number; -1 when no paragraph has a bullet.
    int m_symbolFont = -1;
    // The format last written; empty before the first run, so that run writes its font and size.
    std::optional<TCharFormat> m_current;
};

} // namespace

TRichText readRtf(std::string_view rtf) {
    return TReader(rtf).read();
}

std::string writeRtf(const TRichText& text) {
    // Normalizing first gives the writer well-formed UTF-8, clamped sizes and no empty runs.
    return TWriter().write(normalized(text));
}

// Paragraphs are joined with '\n' and no newline follows the last one; formats, alignment and
// bullets are dropped. A \line inside a run also comes out as '\n'.
std::string plainText(const TRichText& text) {
    std::string out;
    bool first = true;
    for (const TParagraph& paragraph : text.paragraphs) {
        if (!first)
            out += '\n';
        first = false;
        for (const TRun& run : paragraph.runs)
            out += run.text;
    }
    return out;
}

// Each line becomes a paragraph of one run in the given format, with a trailing CR removed. A
// final '\n' adds one empty paragraph, so "a\nb\n" gives three paragraphs and plainText gives
// "a\nb\n" back; empty text gives none.
TRichText fromPlainText(std::string_view text, const TCharFormat& format) {
    TRichText out;
    std::size_t start = 0;
    // The second half of the test lets the loop run once more at the very end when the text ends
    // with '\n', which produces the last, empty paragraph.
    while (start < text.size() || (start == text.size() && !text.empty() && text.back() == '\n')) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        TParagraph paragraph;
        paragraph.runs.push_back(TRun{std::string(line), format});
        out.paragraphs.push_back(std::move(paragraph));
        start = end + 1;
    }
    return normalized(out);
}

// A UTF-8 byte order mark and leading spaces, tabs and line breaks are allowed before "{\rtf"; the
// test is case-sensitive.
bool looksLikeRtf(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    while (!bytes.empty() &&
           (bytes.front() == ' ' || bytes.front() == '\t' || bytes.front() == '\r' || bytes.front() == '\n'))
        bytes.remove_prefix(1);
    return bytes.starts_with("{\\rtf");
}

// Alignment values outside the four known ones become Left. Runs are cleaned, font names are cut
// to kMaxFontNameBytes and sizes clamped. Runs that end up empty are dropped, and neighbours with
// equal formats merge, so bold "ab", plain "" and bold "cd" give one bold run "abcd". Paragraphs
// are kept even when they have no runs.
TRichText normalized(const TRichText& text) {
    TRichText out;
    out.paragraphs.reserve(text.paragraphs.size());
    for (const TParagraph& paragraph : text.paragraphs) {
        TParagraph p;
        switch (paragraph.alignment) {
        case EAlignment::Left:
        case EAlignment::Center:
        case EAlignment::Right:
        case EAlignment::Justify:
            p.alignment = paragraph.alignment;
            break;
        default:
            p.alignment = EAlignment::Left;
            break;
        }
        p.bullet = paragraph.bullet;
        for (const TRun& run : paragraph.runs) {
            std::string clean = cleanText(run.text, std::string::npos);
            if (clean.empty())
                continue;
            TCharFormat format = run.format;
            format.font = cleanText(format.font, kMaxFontNameBytes);
            format.halfPoints = clampHalfPoints(format.halfPoints);
            if (!p.runs.empty() && p.runs.back().format == format)
                p.runs.back().text += clean;
            else
                p.runs.push_back(TRun{std::move(clean), std::move(format)});
        }
        out.paragraphs.push_back(std::move(p));
    }
    return out;
}

} // namespace qel::rtf
