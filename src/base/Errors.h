#pragma once

// The error types of the program. Errors are exceptions; loaders and command handlers catch them
// and show one message per failed operation.

#include <stdexcept>
#include <string>
#include <string_view>

namespace qel {

// Base of every error the program raises itself.
class EQelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A stream ended early, a length does not fit, or a value read is not one the format allows.
class EReadError : public EQelError {
public:
    using EQelError::EQelError;
};

// Writing a value failed (the stream accepted fewer bytes than given).
class EWriteError : public EQelError {
public:
    using EQelError::EQelError;
};

// An index outside a list.
class EListIndexError : public EQelError {
public:
    explicit EListIndexError(long long index);
};

// An internal consistency check failed: a programming error, not a user message. The text names the
// source unit ("Application\Src\" and the unit name) and the line.
class EAssertionFailed : public EQelError {
public:
    EAssertionFailed(std::string_view unit, int line);
    const std::string& unit() const { return m_unit; }
    int line() const { return m_line; }

private:
    std::string m_unit;
    int m_line;
};

// Raises EAssertionFailed for the unit (its bare name, e.g. "TMInterface") and line.
[[noreturn]] void assertionFailure(std::string_view unit, int line);

} // namespace qel
