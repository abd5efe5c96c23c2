#pragma once

// Diagnostic traces ("Reading Task #3", occurrence dumps) go to a replaceable sink. By default the
// sink writes to standard error only when QEL_DEBUG_TRACE is set; tests install a recorder.

#include <memory>
#include <string_view>

namespace qel {

class IDebugTrace {
public:
    virtual ~IDebugTrace() = default;
    virtual void Write(std::string_view text) = 0;
    // False when written lines go nowhere, so that callers can skip formatting them.
    virtual bool IsEnabled() const { return true; }
};

IDebugTrace& debugTrace();
// Installs a sink; nullptr restores the default one. Returns the previous sink.
std::shared_ptr<IDebugTrace> setDebugTrace(std::shared_ptr<IDebugTrace> sink);

} // namespace qel
