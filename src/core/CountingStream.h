#pragma once

#include <juce_core/juce_core.h>

/** A stream that keeps nothing and counts what it is given, into a count that may outlive it. */
class CountingStream final : public juce::OutputStream
{
public:
    explicit CountingStream (juce::int64& countTo) : count (countTo) {}

    void flush() override {}
    bool setPosition (juce::int64) override { return false; }
    juce::int64 getPosition() override { return count; }

    bool write (const void*, size_t numBytes) override
    {
        count += (juce::int64) numBytes;
        return true;
    }

private:
    juce::int64& count;
};
