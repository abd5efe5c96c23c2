#pragma once

// A picture of a small sample grid in a style sheet, for the documentation: a header, a group row
// with three task rows under it, one of them selected.

#include <QImage>
#include <QSize>

namespace qel {

class TGridStyleSheet;

// nullptr draws the "System" look.
QImage RenderStyleSheetSample(const TGridStyleSheet* sheet, QSize size = QSize(420, 180));

} // namespace qel
