#pragma once

// What the mail and upload queues need from whoever runs them. Sending and uploading block the
// calling thread; the queues report every status change through ShowProgress and call
// ProcessPendingEvents regularly while the network is busy. The window runs them on a worker
// thread and passes what they report to its status line and message boxes; tests and the
// command-line companion run them on their own thread and record or print what they are told.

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
