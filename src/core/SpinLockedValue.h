#pragma once

#include <juce_core/juce_core.h>

/**
    A value that one thread replaces while another copies it, such as a
    setting written on the message thread and read on the device thread. The
    lock is held only for the copy or the swap, so a reader never waits for
    more than that; the replaced value is destroyed outside the lock.
*/
template <typename Type>
class SpinLockedValue
{
public:
    SpinLockedValue() = default;
    explicit SpinLockedValue (Type initial) : value (std::move (initial)) {}

    Type get() const
    {
        const juce::SpinLock::ScopedLockType sl (lock);
        return value;
    }

    void set (Type newValue)
    {
        {
            const juce::SpinLock::ScopedLockType sl (lock);
            std::swap (value, newValue);
        }
    }

private:
    mutable juce::SpinLock lock;
    Type value {};

    JUCE_DECLARE_NON_COPYABLE (SpinLockedValue)
};
