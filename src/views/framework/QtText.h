#pragma once

// Texts between the core and Qt. The core keeps every text as UTF-8 in std::string; Qt keeps
// UTF-16 in QString. QString::toStdString() already gives UTF-8 on the way back.

#include <QString>
#include <string>
#include <string_view>

namespace qel {

inline QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace qel
