#pragma once

#include <juce_core/juce_core.h>

/** One battery state as a glove reports it. */
struct Battery
{
    float percentage = 0.0f; // 0 to 100
    float minutesRemaining = 0.0f;
    float voltage = 0.0f; // volts
    float current = 0.0f; // milliamperes
    bool isCharging = false;
};

/** A battery state with the time (ms since 1970) at which the message thread took it in. */
struct BatterySample
{
    Battery battery;
    juce::int64 time = 0;
};
