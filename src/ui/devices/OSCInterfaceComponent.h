#pragma once

#include "core/Clock.h"
#include "ui/devices/DeviceComponent.h"

class OSCInterface;

/** The tile of an OSC interface in the device list: the tile base without connect button or battery, repainted
 * every 100 ms. */
class OSCInterfaceComponent : public DeviceComponent,
                              public ClockTimer
{
public:
    static constexpr int repaintIntervalMs = 100;

    explicit OSCInterfaceComponent (OSCInterface& device);
    ~OSCInterfaceComponent() override;

    std::unique_ptr<InspectorComponent> createInspectorComponent() override;

    /** The "OSC" icon fills less of its area than other kinds' icons. */
    float getIconScale() override { return 0.7f; }

    void timerCallback() override { repaint(); }

private:
    OSCInterface& oscInterface;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OSCInterfaceComponent)
};
