#pragma once

// The pictures of the six task states ("Created", "Open", "Waiting", "Put On Hold", "Cancelled",
// "Ok"), drawn with QPainter like the category pictures, so that they look the same on every
// desktop: the "Change Status" menu and the grid's status column show them.

#include <QIcon>
#include <cstdint>

namespace qel {

// The picture of a task state, 16 x 16; an unknown state gives an empty icon.
QIcon StatusImage(std::uint8_t status);

} // namespace qel
