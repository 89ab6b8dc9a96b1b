/*
 * Keeps a ring of the latest values in relaxed atomics, and publishes the position after each
 * sample, so a display that acquires it also sees that sample.
 */
#include "core/SignalMonitor.h"

void SignalMonitor::addToHistory (float value) noexcept
{
    const auto position = historyPosition.load (std::memory_order_relaxed);
    signalHistory[(size_t) position].store (value, std::memory_order_relaxed);
    historyPosition.store ((position + 1) % historySize, std::memory_order_release);
}

float SignalMonitor::getHistoryValue (int slot) const noexcept
{
    if (slot < 0 || slot >= historySize)
        return 0.0f;

    return signalHistory[(size_t) slot].load (std::memory_order_relaxed);
}

void SignalMonitor::clearHistory() noexcept
{
    for (auto& sample : signalHistory)
        sample.store (0.0f, std::memory_order_relaxed);
}

void SignalMonitor::forgetSource (SignalSource* source) noexcept
{
    // A failed exchange overwrites expected with the node it found, so it is set again before the
    // second selection.
    auto* expected = source;
    currentMovementSignalSource.compare_exchange_strong (expected, nullptr);
    expected = source;
    currentEventSignalSource.compare_exchange_strong (expected, nullptr);
}
