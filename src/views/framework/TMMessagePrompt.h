#pragma once

// The model's questions and messages as message boxes over the active window.

#include "model/TMPrompt.h"

#include <QString>
#include <string_view>

namespace qel {

class TTMMessagePrompt final : public ITMPrompt {
public:
    // Confirmation with Yes and No; Yes is the default button.
    bool Ask(std::string_view question) override;
    // Error, warning or information box with an Ok button.
    void Tell(EMessageKind kind, std::string_view text) override;
    // The detail is the box's second, smaller text under the message.
    void TellDetailed(EMessageKind kind, std::string_view text, std::string_view detail) override;
    void ProcessPendingEvents() override;

    // The text as a message box shows it: UTF-8, and the carriage return that separates the lines
    // of a message becomes a line break.
    static QString MessageText(std::string_view text);
    // The title of every message box: the application title.
    static QString Title();
};

} // namespace qel
