#pragma once

// The parts of a style sheet that a grid's palette cannot carry travel as dynamic properties of the
// grid (the item view): grids that draw group rows or note rows themselves read them, and fall back
// to their palette while a property is not set (the "System" look).

namespace qel {

// QColor: the group rows' background and text; QFont: their font.
inline constexpr const char* kGroupRowBackgroundProperty = "qelGroupRowBackground";
inline constexpr const char* kGroupRowTextProperty = "qelGroupRowText";
inline constexpr const char* kGroupRowFontProperty = "qelGroupRowFont";
// QColor: the note (preview) row's text; QFont: its font.
inline constexpr const char* kPreviewTextProperty = "qelPreviewText";
inline constexpr const char* kPreviewFontProperty = "qelPreviewFont";

} // namespace qel
