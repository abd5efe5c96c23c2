#pragma once

// The holder of the filter record that database files of format versions 7 to 18 carry where later
// versions carry the filter manager record. Nothing uses its values: reading only moves past it.

namespace qel {

class TTMArch;

class TTMFilter {
public:
    // Reads past the record: Byte, Double, Byte, Int32 count, then that many Strings. A count that is
    // negative or larger than the rest of the data could hold is a read error.
    void ReadFrom(TTMArch& arch);
};

} // namespace qel
