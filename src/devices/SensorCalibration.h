#pragma once

#include "devices/SensorRange.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

/**
    Maps a glove's raw flex-sensor values onto 0..1 using the range each sensor
    covered while the user opened and closed the hand.

    update() runs on the glove's receive thread with every flex packet; the
    other operations run on the message thread. Only the state is shared
    safely: loading a calibration while packets arrive may mix old and new
    fields for one packet.
*/
class SensorCalibration
{
public:
    static constexpr int numSensors = 8;

    enum State
    {
        idle = 0,
        starting = 1,
        collecting = 2,
        finished = 3
    };

    SensorCalibration() noexcept;

    /** Forgets every range: values pass unchanged. */
    void reset() noexcept;

    /** Maps one packet in place, widening the ranges while collecting; a short packet is padded with zeros. */
    void update (juce::Array<float>& values);

    /** Starts a calibration (idle, finished), or finishes one that is collecting; returns the previous state. */
    State toggle() noexcept;

    /** Abandons a calibration that has not seen a packet yet. */
    void cancelIfStarting() noexcept;

    State getState() const noexcept { return (State) state.load(); }

    const SensorRange& getRange (int sensor) const noexcept { return ranges[(size_t) sensor]; }

    /** The ranges as the text stored in a project: 16 little-endian bytes per sensor, in framework Base64. */
    juce::String toBase64() const;

    /** Loads stored ranges; missing bytes read as 0. The calibration is finished afterwards. */
    void fromBase64 (const juce::String& text);

private:
    std::array<SensorRange, numSensors> ranges;
    std::atomic<int> state { idle };
};
