#pragma once

// The application's standard report of unexpected errors: an error that no command handler
// expected reaches it with its text, the user reads it and goes on working. By default it shows a
// message box; the command module routes it through its prompt, so tests see it as a message.

#include <exception>
#include <functional>
#include <string_view>

namespace qel {

using TUnexpectedErrorSink = std::function<void(std::string_view text)>;

// Installs where unexpected errors go; an empty sink restores the message box. Returns the previous
// sink.
TUnexpectedErrorSink SetUnexpectedErrorSink(TUnexpectedErrorSink sink);

// Reports the text of an unexpected error.
void ReportUnexpectedError(std::string_view text);
// Reports the exception in flight or held (call from a catch block with std::current_exception()).
void ReportUnexpectedError(const std::exception_ptr& error);

} // namespace qel
