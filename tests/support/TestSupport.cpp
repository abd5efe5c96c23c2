/*
 * Implements the scope objects and the scripted prompt. Each scope object swaps a process-wide
 * setting in its constructor and puts the previous one back in its destructor. The scripted prompt
 * records what the model asks and tells, and runs optional hooks.
 */
#include "support/TestSupport.h"

namespace qel::test {

ScopedClock::ScopedClock(TDateTime now) : m_clock(std::make_shared<FixedClock>(now)) {
    // setClock returns the clock it replaces, which the destructor reinstalls.
    m_previous = setClock(m_clock);
}

ScopedClock::~ScopedClock() {
    setClock(m_previous);
}

ScopedTrace::ScopedTrace() : m_recorder(std::make_shared<TraceRecorder>()) {
    m_previous = setDebugTrace(m_recorder);
}

ScopedTrace::~ScopedTrace() {
    setDebugTrace(m_previous);
}

bool ScriptedPrompt::Ask(std::string_view question) {
    questions.emplace_back(question);
    // The hook runs before an answer is taken, so it may call script to change the answers or
    // re-enter the model.
    if (whileAsking)
        whileAsking();
    if (m_answers.empty())
        return false;
    const bool answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

void ScriptedPrompt::Tell(EMessageKind kind, std::string_view text) {
    messages.push_back({kind, std::string(text), {}});
}

void ScriptedPrompt::TellDetailed(EMessageKind kind, std::string_view text, std::string_view detail) {
    messages.push_back({kind, std::string(text), std::string(detail)});
}

void ScriptedPrompt::ProcessPendingEvents() {
    if (whilePumping)
        whilePumping();
}

TDateTime at(int year, int month, int day, int hour, int minute, int second) {
    return encodeDateTime(year, month, day, hour, minute, second);
}

} // namespace qel::test
