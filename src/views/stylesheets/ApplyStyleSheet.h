#pragma once

// Puts a grid style sheet onto an item view (the task grid or the resource grid):
// - the view's palette: Base and Text from the even rows, AlternateBase from the odd rows (the rows
//   alternate only when the two differ), Highlight and HighlightedText from the selection (active
//   window) and the inactive selection (inactive window), Button and ButtonText from the footer
//   (footers are children of the view that paint with those roles); the view's font from the content;
// - the header's own palette (Button, ButtonText, Window, WindowText) and font from the header;
// - the group row and note row styles as the view's properties of GridStyleProperties.h.
// nullptr ("System") puts back the palette, font and row alternation the view and its header had
// before the first style sheet was applied, and clears those properties.

class QAbstractItemView;
class QFont;

namespace qel {

class TGridStyleSheet;
struct TGridStyle;

void ApplyStyleSheet(QAbstractItemView& view, const TGridStyleSheet* sheet);

// The font of a style on top of a base font: the family when set and installed ("MS Sans Serif" and
// other missing families fall back to the platform's general font), the point size when set, bold.
QFont StyleFont(const TGridStyle& style, const QFont& base);

} // namespace qel
