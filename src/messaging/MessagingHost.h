#pragma once

// What the mail and upload queues need from the user interface. Sending and uploading block the
// calling (user-interface) thread; the queues report every status change through ShowProgress and
// call ProcessPendingEvents regularly while the network is busy, so the window keeps painting. The
// GUI implements this interface with its status line, message boxes and event loop; tests and the
// command-line companion record or print what they are told.

#include "model/TMInterface.h"

#include <string_view>

namespace qel {

class IMessagingHost {
public:
    virtual ~IMessagingHost() = default;
    // The status line; an empty text clears it.
    virtual void ShowProgress(std::string_view text) = 0;
    // Lets the user interface handle pending window messages.
    virtual void ProcessPendingEvents() = 0;
    // A message box with an OK button; errors are titled "Error".
    virtual void Tell(EMessageKind kind, std::string_view text) = 0;
    // The application's standard error dialog, showing the error's own text.
    virtual void ShowError(std::string_view text) = 0;
};

} // namespace qel
