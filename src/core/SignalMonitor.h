#pragma once

#include <array>
#include <atomic>

class SignalSource; // the model's nodes that a display can select

/**
    What the signal displays of the editors show: one node selected for its
    movement and one for its events, their latest values and a ring of the
    latest mapped movement values. The engine owns it and hands it to the
    mapping inputs and music tools of its scenes and to the editors' displays,
    so that each engine shows only its own nodes.

    The device thread writes it without locking or allocating; the displays
    read it on the message thread. The ring has one writer, the device thread.
*/
class SignalMonitor
{
public:
    static constexpr int historySize = 300;

    SignalMonitor() = default;

    std::atomic<SignalSource*> currentMovementSignalSource { nullptr };
    std::atomic<SignalSource*> currentEventSignalSource { nullptr };
    std::atomic<float> currentMovementSignalValue { 0.0f };
    std::atomic<float> currentEventSignalValue { 0.0f };

    /** Writes the value at the history position and advances it; device thread. */
    void addToHistory (float value) noexcept;

    float getHistoryValue (int slot) const noexcept;

    /** Sets every sample to 0 and leaves the position: a newly opened graph starts empty. Message thread. */
    void clearHistory() noexcept;

    /** The slot the next value goes to. */
    int getHistoryPosition() const noexcept { return historyPosition.load (std::memory_order_acquire); }

    /** Deselects a node that is going away, so that a new node at its address is not taken for it. */
    void forgetSource (SignalSource* source) noexcept;

private:
    std::array<std::atomic<float>, historySize> signalHistory {};
    std::atomic<int> historyPosition { 0 };
};
