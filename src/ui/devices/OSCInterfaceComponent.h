#pragma once

#include "ui/Inspectable.h"
#include "ui/devices/DeviceComponent.h"

class OSCInterface;

/** The tile of an OSC interface in the device list, repainted every 100 ms; choosing it shows its inspector. */
class OSCInterfaceComponent : public DeviceComponent,
                              public Inspectable,
                              private juce::Timer
{
public:
    static constexpr int repaintIntervalMs = 100;

    explicit OSCInterfaceComponent (OSCInterface& device);
    ~OSCInterfaceComponent() override;

    std::unique_ptr<InspectorComponent> createInspectorComponent() override;

    /** A click makes the device current and shows its inspector. */
    void mouseDown (const juce::MouseEvent& event) override;

private:
    void timerCallback() override { repaint(); }

    OSCInterface& device;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OSCInterfaceComponent)
};
