#pragma once

#include "core/Clock.h"
#include "ui/InspectorPanelComponent.h"
#include "ui/look/IconButton.h"
#include "ui/look/Labels.h"
#include "ui/look/Styles.h"

/** A bar with a knob at its value, 0..1: left to right, or bottom to top when vertical. */
class OrientationSlider : public juce::Component,
                          public juce::SettableTooltipClient
{
public:
    OrientationSlider() = default;

    /** NaN is ignored; other values are clamped to 0..1. */
    void setValue (float newValue);
    float getValue() const noexcept { return value; }

    void setVertical() noexcept { orientation = 1; }
    bool isVertical() const noexcept { return orientation == 1; }

    void paint (juce::Graphics& g) override;

private:
    int orientation = 0; // 0 horizontal, 1 vertical
    float value = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrientationSlider)
};

/**
    The roll of the hand as a marker on a 240-degree dial, upright at 0.5.
    It repaints itself ten times a second, so that setting the value costs
    nothing; a NaN value leaves the dial blank.
*/
class RollSlider : public juce::Component,
                   public ClockTimer,
                   public juce::SettableTooltipClient
{
public:
    /** Repaints by the clock, which must outlive it. */
    explicit RollSlider (Clock& clock);
    ~RollSlider() override;

    /** Stored as given: the next tick draws it. */
    void setValue (float newValue) noexcept { value = newValue; }
    float getValue() const noexcept { return value; }

    /** The square the dial is drawn in: the largest that fits, centred. */
    juce::Rectangle<int> getDialSquare() const;

    void paint (juce::Graphics& g) override;
    void timerCallback() override { repaint(); }

    static constexpr int repaintIntervalMs = 100;

private:
    float value = 0.5f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RollSlider)
};

/**
    The inspector panel "Orientation": the device's yaw on a horizontal bar,
    its pitch on a vertical one, its roll on a dial, the direction it points
    to and, for devices that can be told where forwards is, a set-forwards
    button. The inspector hands it values already scaled to 0..1.
*/
class OrientationPanelComponent : public InspectorPanelComponent
{
public:
    /** The roll dial repaints by the clock, which must outlive the panel. */
    OrientationPanelComponent (Clock& clock, bool showSetForwards, const juce::String& title);

    void setYaw (float value) { yawSlider.setValue (value); }
    void setPitch (float value) { pitchSlider.setValue (value); }
    void setRoll (float value) { rollDial.setValue (value); }

    /** Shows a value of a device's "Pitch", "Roll" or "Yaw" input; false, changing nothing, for any other input. */
    bool showOrientationInput (const juce::Identifier& input, float value);

    /** Shows the name of the direction with this index (0-5: forwards, backwards, left, right, up, down); other
     * indices change nothing. */
    void setDirection (int index);

    IconButton& getSetForwardsButton() noexcept { return setForwardsButton; }

    OrientationSlider& getYawSlider() noexcept { return yawSlider; }
    OrientationSlider& getPitchSlider() noexcept { return pitchSlider; }
    RollSlider& getRollDial() noexcept { return rollDial; }
    juce::Label& getYawLabel() noexcept { return yawLabel; }
    juce::Label& getPitchLabel() noexcept { return pitchLabel; }
    juce::Label& getRollLabel() noexcept { return rollLabel; }
    juce::Label& getDirectionLabel() noexcept { return directionLabel; }

    void paintContent (juce::Graphics&, juce::Rectangle<int>) override {}
    void layoutContent (juce::Rectangle<int> area) override;
    int getPreferredWidth() override { return 150; }

    /** The direction names, by index. */
    static const juce::StringArray& getDirectionNames();

private:
    /** A panel caption that stays white in either theme. */
    struct WhiteLabel : public PanelLabel
    {
        explicit WhiteLabel (const juce::String& text, bool bold = false);
        void lookAndFeelChanged() override;
    };

    const bool showSetForwards;
    OrientationSlider yawSlider, pitchSlider;
    RollSlider rollDial;
    IconButton setForwardsButton { "set-forwards", 0.8f, StyleNames::buttonPrimary };
    WhiteLabel yawLabel { "Yaw" }, pitchLabel { "Pitch" }, rollLabel { "Roll" }, directionLabel { {}, true };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrientationPanelComponent)
};
