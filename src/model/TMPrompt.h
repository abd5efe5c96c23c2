#pragma once

// How the model talks to the user: a question answered Yes or No, and messages of a kind (error,
// warning, information). The GUI implements this with message boxes; tests script the answers.
// The model never shows a window itself.

#include "model/TMInterface.h"

#include <string_view>

namespace qel {

class ITMPrompt {
public:
    virtual ~ITMPrompt() = default;
    // A confirmation with Yes and No; true for Yes.
    virtual bool Ask(std::string_view question) = 0;
    // A message box with an Ok button.
    virtual void Tell(EMessageKind kind, std::string_view text) = 0;
    // Lets the user interface handle pending window messages (a confirmation box runs a nested
    // message loop, so re-entrant commands are possible around it). Nothing by default.
    virtual void ProcessPendingEvents() {}
};

// The prompt used while no user interface is attached: every question is answered No, so nothing
// that needs a confirmation happens, and messages go nowhere.
class TTMSilentPrompt final : public ITMPrompt {
public:
    bool Ask(std::string_view) override { return false; }
    void Tell(EMessageKind, std::string_view) override {}
};

} // namespace qel
