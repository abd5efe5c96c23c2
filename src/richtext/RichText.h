#pragma once

// Formatted notes. A task keeps its note as RTF, as the rich-text editors of the platform the file
// format comes from write it. This library reads such text into a small model of paragraphs and
// formatted runs, and writes the model back as RTF, without Qt (the note editor turns the model into
// a QTextDocument and back). Reading never fails: damaged, huge or absurdly nested input gives as
// much text as can be read.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qel::rtf {

// (The model and the two directions come here.)

} // namespace qel::rtf
