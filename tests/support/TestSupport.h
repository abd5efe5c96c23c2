#pragma once

// Test doubles shared by the suites: a fixed clock, deterministic date formats and a recorder for
// the debug trace, each installed for the lifetime of a scope object.

#include "base/Clock.h"
#include "base/DebugTrace.h"
#include "base/FormatSettings.h"
#include "model/TMPrompt.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qel::test {

// Fixes "now" for the lifetime of the object.
class ScopedClock {
public:
    explicit ScopedClock(TDateTime now);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
    void set(TDateTime now) { m_clock->set(now); }
    void advance(TDateTime span) { m_clock->advance(span); }

private:
    std::shared_ptr<FixedClock> m_clock;
    std::shared_ptr<const IClock> m_previous;
};

// Installs the given formatting settings (the defaults unless told otherwise).
class ScopedFormatSettings {
public:
    explicit ScopedFormatSettings(const TFormatSettings& settings = {})
        : m_previous(setFormatSettings(settings)) {}
    ~ScopedFormatSettings() { setFormatSettings(m_previous); }
    ScopedFormatSettings(const ScopedFormatSettings&) = delete;
    ScopedFormatSettings& operator=(const ScopedFormatSettings&) = delete;

private:
    TFormatSettings m_previous;
};

class TraceRecorder final : public IDebugTrace {
public:
    void Write(std::string_view text) override { lines.emplace_back(text); }
    std::vector<std::string> lines;
};

// Records the debug trace for the lifetime of the object.
class ScopedTrace {
public:
    ScopedTrace();
    ~ScopedTrace();
    ScopedTrace(const ScopedTrace&) = delete;
    ScopedTrace& operator=(const ScopedTrace&) = delete;
    const std::vector<std::string>& lines() const { return m_recorder->lines; }

private:
    std::shared_ptr<TraceRecorder> m_recorder;
    std::shared_ptr<IDebugTrace> m_previous;
};

// Answers the model's questions from a script, in order (No once the script is used up), and
// records every question and message. whileAsking runs inside each question, as the nested message
// loop of a real confirmation box would run other commands; whilePumping runs where the model lets
// pending window messages through.
class ScriptedPrompt final : public ITMPrompt {
public:
    explicit ScriptedPrompt(std::initializer_list<bool> answers = {}) : m_answers(answers) {}
    void script(std::initializer_list<bool> answers) { m_answers.assign(answers); }

    bool Ask(std::string_view question) override;
    void Tell(EMessageKind kind, std::string_view text) override;
    void TellDetailed(EMessageKind kind, std::string_view text, std::string_view detail) override;
    void ProcessPendingEvents() override;

    struct Message {
        EMessageKind kind;
        std::string text;
        std::string detail;
    };
    std::vector<std::string> questions;
    std::vector<Message> messages;
    std::function<void()> whileAsking;
    std::function<void()> whilePumping;

private:
    std::deque<bool> m_answers;
};

// A date-time from its parts, for readable test tables.
TDateTime at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

} // namespace qel::test
