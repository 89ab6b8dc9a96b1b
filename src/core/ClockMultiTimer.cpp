/*
 * Keeps one clock-driven timer per integer id and passes its ticks to the owner's timerCallback
 * with that id. A slot is made on the first start or prepare, and stopping keeps it for reuse
 * until the owner goes. The public methods hold the spin lock, which the two slot helpers rely on.
 */
#include "core/ClockMultiTimer.h"

struct ClockMultiTimer::Slot final : public ClockTimer
{
    Slot (ClockMultiTimer& o, int id) : ClockTimer (o.clock), owner (o), timerId (id) {}

    // Runs without taking the owner's lock, which is not re-entrant, so a handler can start or
    // stop timers.
    void timerCallback() override { owner.timerCallback (timerId); }

    ClockMultiTimer& owner;
    const int timerId;
};

ClockMultiTimer::ClockMultiTimer (Clock& clockToRunOn) : clock (clockToRunOn) {}

ClockMultiTimer::~ClockMultiTimer()
{
    const juce::SpinLock::ScopedLockType sl (lock);
    slots.clear();
}

ClockMultiTimer::Slot* ClockMultiTimer::findSlot (int timerId) const
{
    for (auto* slot : slots)
        if (slot->timerId == timerId)
            return slot;

    return nullptr;
}

ClockMultiTimer::Slot& ClockMultiTimer::getOrCreateSlot (int timerId)
{
    if (auto* slot = findSlot (timerId))
        return *slot;

    // The array owns the slot and stores pointers, so the reference survives later growth.
    return *slots.add (new Slot (*this, timerId));
}

void ClockMultiTimer::startTimer (int timerId, int intervalMs)
{
    const juce::SpinLock::ScopedLockType sl (lock);
    getOrCreateSlot (timerId).startTimer (intervalMs);
}

void ClockMultiTimer::stopTimer (int timerId)
{
    const juce::SpinLock::ScopedLockType sl (lock);

    // An id without a slot is ignored, not created.
    if (auto* slot = findSlot (timerId))
        slot->stopTimer();
}

void ClockMultiTimer::stopAllTimers()
{
    const juce::SpinLock::ScopedLockType sl (lock);

    for (auto* slot : slots)
        slot->stopTimer();
}

bool ClockMultiTimer::isTimerRunning (int timerId) const
{
    const juce::SpinLock::ScopedLockType sl (lock);
    auto* slot = findSlot (timerId);
    return slot != nullptr && slot->isTimerRunning();
}

int ClockMultiTimer::getTimerInterval (int timerId) const
{
    const juce::SpinLock::ScopedLockType sl (lock);
    auto* slot = findSlot (timerId);
    return slot != nullptr ? slot->getTimerInterval() : 0;
}

void ClockMultiTimer::prepareTimer (int timerId)
{
    const juce::SpinLock::ScopedLockType sl (lock);
    getOrCreateSlot (timerId);
}
