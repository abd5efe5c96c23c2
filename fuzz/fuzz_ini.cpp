// The settings file: any bytes give a settings object (a damaged file is read as far as it makes
// sense), and what it holds is written and read back the same.

#include "FuzzSupport.h"
#include "base/Errors.h"
#include "shell/IniFile.h"

#include <cstdint>
#include <string_view>

using namespace qel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TIniFile ini = TIniFile::FromText(bytes);
    std::string text;
    try {
        text = ini.ToText();
    } catch (const EQelError&) {
        return 0; // a section or key that cannot be written is refused, not written half
    }
    const TIniFile again = TIniFile::FromText(text);
    fuzz::check(again.ToText() == text, "settings written and read back are the same");
    return 0;
}
