/*
 * Turns message counts into rates: each timer tick empties the counters, divides by the time since
 * the tick before and appends the results to the histories.
 */
#include "devices/RateIndicator.h"

// The initialisers run in the order in which the header declares the members: numChannels sizes
// the arrays, and clock must be set before periodEndMs reads it.
RateIndicator::RateIndicator (Clock& clockToUse, int numberOfChannels, const juce::StringArray& channelNames)
    : ClockTimer (clockToUse),
      numChannels (juce::jmax (0, numberOfChannels)),
      counters (new std::atomic<int>[(size_t) numChannels]),
      rates ((size_t) numChannels, 0.0f),
      clock (clockToUse),
      periodEndMs (clock.getMillisecondCounterHiRes()),
      histories ((size_t) numChannels),
      names (channelNames)
{
    for (int i = 0; i < numChannels; ++i)
        counters[(size_t) i].store (0);

    if (names.isEmpty())
        for (int i = 1; i <= numChannels; ++i)
            names.add ("Rate " + juce::String (i));

    startTimer (evaluationIntervalMs);
}

RateIndicator::~RateIndicator() { stopTimer(); }

float RateIndicator::getRate (int channel) const noexcept
{
    return juce::isPositiveAndBelow (channel, numChannels) ? rates[(size_t) channel] : 0.0f;
}

void RateIndicator::timerCallback()
{
    const auto now = clock.getMillisecondCounterHiRes();
    // The measured time is the divisor: 30 messages in a period that lasted 1.5 s give 20 per
    // second, not 30.
    const auto elapsedSeconds = (now - periodEndMs) / 1000.0;

    totalRate = 0.0f;

    for (int i = 0; i < numChannels; ++i)
    {
        const auto count = counters[(size_t) i].exchange (0);
        // Taking and clearing the count in one step loses no message counted meanwhile; a period of no
        // measurable length reads 0 rather than infinity.
        const auto rate = elapsedSeconds > 0.0 ? (float) (count / elapsedSeconds) : 0.0f;
        rates[(size_t) i] = rate;
        totalRate += rate;
    }

    periodEndMs = now;

    for (int i = 0; i < numChannels; ++i)
        histories[(size_t) i].push (rates[(size_t) i]);

    totalHistory.push (totalRate);
}
