#pragma once

// Shared by the note editor suites: the fixtures in tests/data/rtf, and finding a piece of text in a
// document with the format it is shown in.

#include "support/GuiApplication.h"

#include <QTextBlock>
#include <QTextDocument>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace qel::test {

inline std::string rtfFixture(const std::string& name) {
    const char* folder = std::getenv("QEL_TEST_DATA");
    std::ifstream in(std::string(folder ? folder : "") + "/rtf/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The block holding the text and the format of the fragment the text starts in.
struct Shown {
    QTextBlock block;
    QTextCharFormat format;
    bool found = false;
};

inline Shown findShown(const QTextDocument& document, const QString& text) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const int at = block.text().indexOf(text);
        if (at < 0)
            continue;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int start = fragment.position() - block.position();
            if (at >= start && at < start + fragment.length())
                return {block, fragment.charFormat(), true};
        }
    }
    return {};
}

} // namespace qel::test
