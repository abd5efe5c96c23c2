/*
 * Helpers for the rich-text tests: run, paragraph and charFormat build expected models in one
 * expression, fixture loads a test file's bytes, and the PrintTo overloads let GoogleTest print
 * models. paragraph defaults to left alignment without a bullet. charFormat leaves every other
 * field at its TCharFormat default. The printers nest: text prints each paragraph on its own line,
 * and a paragraph prints each run with its format.
 */
#pragma once

// Shared by the rich-text tests: building runs in a line, reading the fixtures, printing the model
// when an expectation fails.

#include "richtext/RichText.h"

#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

namespace qel::rtf {

inline TRun run(std::string text, TCharFormat format) {
    return TRun{std::move(text), std::move(format)};
}

inline TParagraph paragraph(std::vector<TRun> runs, EAlignment alignment = EAlignment::Left,
                            bool bullet = false) {
    return TParagraph{alignment, bullet, std::move(runs)};
}

inline TCharFormat charFormat(std::string font, int halfPoints) {
    TCharFormat format;
    format.font = std::move(font);
    format.halfPoints = halfPoints;
    return format;
}

inline std::string fixture(const std::string& name) {
    // With QEL_TEST_DATA unset, the path starts at "/rtf/".
    const char* folder = std::getenv("QEL_TEST_DATA");
    std::ifstream in(std::string(folder ? folder : "") + "/rtf/" + name, std::ios::binary);
    std::ostringstream bytes;
    // Binary mode keeps the bytes as stored. A file that cannot be opened yields an empty string.
    bytes << in.rdbuf();
    return bytes.str();
}

// GoogleTest prints these when a comparison fails.
inline void PrintTo(const TCharFormat& f, std::ostream* os) {
    *os << "{'" << f.font << "' " << f.halfPoints;
    // A colour is printed only when set. The int casts make the channels print as numbers.
    if (f.color)
        *os << " rgb(" << int(f.color->red) << "," << int(f.color->green) << "," << int(f.color->blue) << ")";
    *os << (f.bold ? " b" : "") << (f.italic ? " i" : "") << (f.underline ? " u" : "") << "}";
}

inline void PrintTo(const TRun& r, std::ostream* os) {
    *os << '"' << r.text << "\" ";
    PrintTo(r.format, os);
}

inline void PrintTo(const TParagraph& p, std::ostream* os) {
    *os << "[align " << static_cast<int>(p.alignment) << (p.bullet ? " bullet" : "") << ":";
    for (const TRun& r : p.runs) {
        *os << " ";
        PrintTo(r, os);
    }
    *os << "]";
}

inline void PrintTo(const TRichText& t, std::ostream* os) {
    for (const TParagraph& p : t.paragraphs) {
        PrintTo(p, os);
        *os << "\n";
    }
}

} // namespace qel::rtf
