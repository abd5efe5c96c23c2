#pragma once

// How the model talks to the user: a question answered Yes or No, and messages of a kind (error,
// warning, information). The GUI implements this with message boxes; tests script the answers.
// The model never shows a window itself.

#include "model/TMInterface.h"

#include <string>
#include <string_view>

namespace qel {

class ITMPrompt {
public:
    virtual ~ITMPrompt() = default;
    // A confirmation with Yes and No; true for Yes.
    virtual bool Ask(std::string_view question) = 0;
    // A message box with an Ok button.
    virtual void Tell(EMessageKind kind, std::string_view text) = 0;
    // A message with its detail: which file, and why (the system's error text, the byte where a file
    // is damaged). Without a place of its own for the detail, it follows the text on the next line.
    virtual void TellDetailed(EMessageKind kind, std::string_view text, std::string_view detail) {
        if (detail.empty())
            Tell(kind, text);
        else
            Tell(kind, std::string(text) + "\n" + std::string(detail));
    }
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
