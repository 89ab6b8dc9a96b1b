#pragma once

#include "core/Clock.h"
#include "ui/devices/DeviceComponent.h"

class MidiInterface;

/**
    The tile of a MIDI input device in the device list: the tile base without
    connect button or battery, whose strength meter is full while MIDI keeps
    arriving and dark a second after the last message.
*/
class MidiInterfaceComponent final : public DeviceComponent,
                                     public ClockTimer
{
public:
    static constexpr int pollIntervalMs = 250;

    explicit MidiInterfaceComponent (MidiInterface& device);
    ~MidiInterfaceComponent() override;

    std::unique_ptr<InspectorComponent> createInspectorComponent() override;
    float getIconScale() override { return 0.6f; }

    /** Every 250 ms: strength 1 for a message within the last second, else 0. */
    void timerCallback() override;

private:
    MidiInterface& midiInterface;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiInterfaceComponent)
};
