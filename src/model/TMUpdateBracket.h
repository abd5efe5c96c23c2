#pragma once

// Opens the facade's update bracket for the lifetime of a scope, so that a batch of model changes
// reaches the views as one refresh. The bracket is closed also when the batch ends with an
// exception; an error raised while closing it then is dropped in favour of the one in flight.

#include "model/TMInterface.h"

#include <exception>

namespace qel {

class TTMUpdateBracket {
public:
    explicit TTMUpdateBracket(ITMKernel& facade)
        : m_facade(facade), m_exceptions(std::uncaught_exceptions()) {
        m_facade.BeginUpdate();
    }
    ~TTMUpdateBracket() noexcept(false) {
        if (std::uncaught_exceptions() > m_exceptions) {
            try {
                m_facade.EndUpdate();
            } catch (...) {
            }
            return;
        }
        m_facade.EndUpdate();
    }
    TTMUpdateBracket(const TTMUpdateBracket&) = delete;
    TTMUpdateBracket& operator=(const TTMUpdateBracket&) = delete;

private:
    ITMKernel& m_facade;
    int m_exceptions;
};

} // namespace qel
