/*
 * Builds the messages of the index and assertion errors and gives callers that only know a unit
 * and a line one call that throws the assertion error.
 */
#include "base/Errors.h"

namespace qel {

EListIndexError::EListIndexError(long long index)
    : EQelError("List index out of bounds (" + std::to_string(index) + ")") {}

EAssertionFailed::EAssertionFailed(std::string_view unit, int line)
    : EQelError("Assertion failure (Application\\Src\\" + std::string(unit) + ", line " + std::to_string(line) +
                ")"),
      m_unit(unit), m_line(line) {}

void assertionFailure(std::string_view unit, int line) {
    throw EAssertionFailed(unit, line);
}

} // namespace qel
