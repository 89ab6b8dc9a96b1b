#pragma once

#include "core/Clock.h"
#include "devices/CircularBuffer.h"

#include <atomic>
#include <memory>
#include <vector>

/** The last 256 rates of one channel, oldest overwritten first. */
using RateHistory = CircularBuffer<float, 256>;

/**
    Counts a device's messages per channel and, once a second on the message
    thread, turns the counts into messages per second and appends them to a
    history per channel and one for their total. Receive threads only count;
    everything else belongs to the message thread. The length of each period
    is measured, so a late tick does not inflate the rate.
*/
class RateIndicator : public ClockTimer
{
public:
    /** Without names, the channels are called "Rate 1", "Rate 2" and so on. */
    /** The rates are measured on the clock, which must outlive the indicator. */
    RateIndicator (Clock& clock, int numberOfChannels, const juce::StringArray& channelNames = {});
    ~RateIndicator() override;

    static constexpr int evaluationIntervalMs = 1000;

    /** Counts one message of the channel; any thread, never blocks. Channels out of range are ignored. */
    void count (int channel) noexcept
    {
        if (juce::isPositiveAndBelow (channel, numChannels))
            counters[(size_t) channel].fetch_add (1, std::memory_order_relaxed);
    }

    int getNumChannels() const noexcept { return numChannels; }
    const juce::StringArray& getNames() const noexcept { return names; }

    /** Messages per second of the channel over the last period; 0 for a channel out of range. */
    float getRate (int channel) const noexcept;
    float getTotalRate() const noexcept { return totalRate; }

    const RateHistory& getHistory (int channel) const { return histories[(size_t) channel]; }
    const RateHistory& getTotalHistory() const noexcept { return totalHistory; }

    /** The count of the current period so far. */
    int getCount (int channel) const noexcept { return counters[(size_t) channel].load(); }

    /** Ends the period: the evaluation that the timer runs every second. */
    void timerCallback() override;

private:
    const int numChannels;
    std::unique_ptr<std::atomic<int>[]> counters;
    std::vector<float> rates;
    Clock& clock;
    double periodEndMs;
    std::vector<RateHistory> histories;
    RateHistory totalHistory;
    float totalRate = 0.0f;
    juce::StringArray names;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RateIndicator)
};
