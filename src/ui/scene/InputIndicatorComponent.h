#pragma once

#include "core/Clock.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

/**
    The small square beside a send port that lights green while the port sends
    and fades out after it stops: halving every 100 ms, dark below a tenth.
*/
class InputIndicatorComponent : public juce::Component,
                                private ClockTimer,
                                public juce::SettableTooltipClient
{
public:
    static constexpr int fadeIntervalMs = 100;

    /** Fades by the clock, which must outlive it. */
    explicit InputIndicatorComponent (Clock& clock);

    /** Fully lit at once; a running fade stops. */
    void activate();

    /** Starts fading from the present level. */
    void startFading();

    float getLevel() const noexcept { return level.load(); }

    void paint (juce::Graphics&) override;

private:
    void timerCallback() override;

    std::atomic<float> level { 0.0f };
    float decayFactor = 0.5f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InputIndicatorComponent)
};
