/*
 * Holds the process-wide trace sink as a function-local static, created on first use as a writer
 * to standard error. setDebugTrace swaps the sink and returns the previous one. Passing nullptr
 * installs a freshly built default sink.
 */
#include "base/DebugTrace.h"

#include <cstdio>
#include <cstdlib>

namespace qel {

namespace {

class StandardErrorTrace final : public IDebugTrace {
public:
    // The environment variable is read once, when the sink is constructed. Setting it later has an
    // effect only once a new default sink is built, for example by setDebugTrace(nullptr).
    StandardErrorTrace() : m_enabled(std::getenv("QEL_DEBUG_TRACE") != nullptr) {}
    void Write(std::string_view text) override {
        // The "%.*s" format prints exactly text.size() characters, since a string_view need not
        // end in a null character.
        if (m_enabled)
            std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
    }
    bool IsEnabled() const override { return m_enabled; }

private:
    bool m_enabled;
};

std::shared_ptr<IDebugTrace>& installedTrace() {
    static std::shared_ptr<IDebugTrace> sink = std::make_shared<StandardErrorTrace>();
    return sink;
}

} // namespace

IDebugTrace& debugTrace() {
    return *installedTrace();
}

std::shared_ptr<IDebugTrace> setDebugTrace(std::shared_ptr<IDebugTrace> sink) {
    auto previous = installedTrace();
    installedTrace() = sink ? std::move(sink) : std::make_shared<StandardErrorTrace>();
    return previous;
}

} // namespace qel
