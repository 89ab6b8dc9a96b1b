#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class Engine;

/**
    A device's battery: the outline of a battery filled to its level (red
    below a quarter), full with a bolt while charging, and the level or
    "Charging..." as its tooltip, in the icons of its engine's user
    interface.
*/
class BatteryMeterComponent : public juce::Component,
                              public juce::SettableTooltipClient
{
public:
    explicit BatteryMeterComponent (const Engine& engine);

    /** Called on a right click, with its event. */
    std::function<void (const juce::MouseEvent&)> onRightClick;

    /** Clamped to 0..1; the same level again changes nothing. */
    void setLevel (float newLevel);
    float getLevel() const noexcept { return level; }

    void setCharging (bool isCharging);
    bool isCharging() const noexcept { return charging; }

    /** Below this fill the bar is drawn in red. */
    static constexpr float lowLevel = 0.25f;

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    void updateTooltip();

    const Engine& engine;
    float level = 0.0f;
    bool charging = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BatteryMeterComponent)
};
