#pragma once

#include "core/PublishedSnapshot.h"
#include "devices/SensorRange.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

/**
    Maps a glove's raw flex-sensor values onto 0..1 using the range each sensor
    covered while the user opened and closed the hand.

    update() runs on the glove's receive thread with every flex packet; the
    other operations run on the message thread. The ranges are published as
    one set: a packet is mapped with the ranges as one edit left them, never
    half a loaded calibration, and a range widened while collecting is
    published (the only time the receive thread allocates or takes the
    writers' turn) only when a packet goes past it.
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

    SensorCalibration();

    /** Forgets every range: values pass unchanged. */
    void reset();

    /** Maps one packet in place, widening the ranges while collecting; a short packet is padded with zeros. */
    void update (juce::Array<float>& values);

    /** Starts a calibration (idle, finished), or finishes one that is collecting; returns the previous state. */
    State toggle() noexcept;

    /** Abandons a calibration that has not seen a packet yet. */
    void cancelIfStarting() noexcept;

    State getState() const noexcept { return (State) state.load(); }

    SensorRange getRange (int sensor) const noexcept;

    /** The ranges as the text stored in a project: 16 little-endian bytes per sensor, in framework Base64. */
    juce::String toBase64() const;

    /** Loads stored ranges; missing bytes read as 0. The calibration is finished afterwards. */
    void fromBase64 (const juce::String& text);

private:
    using Ranges = std::array<SensorRange, numSensors>;

    PublishedSnapshot<Ranges> ranges;
    std::atomic<int> state { idle };
};
