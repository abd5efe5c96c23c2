/*
 * One process-wide atomic flag: a guard claims it only when it is clear, and only the guard that
 * claimed it clears it again.
 */
#include "messaging/TransferGuard.h"

#include <atomic>

namespace qel {

namespace {
std::atomic<bool> g_running{false};
} // namespace

TTransferGuard::TTransferGuard() {
    bool expected = false;
    m_acquired = g_running.compare_exchange_strong(expected, true);
}

TTransferGuard::~TTransferGuard() {
    if (m_acquired)
        g_running = false;
}

bool TTransferGuard::Busy() {
    return g_running;
}

} // namespace qel
