#pragma once

#include "core/Clock.h"
#include "devices/Glove.h"
#include "ui/InspectorPanelComponent.h"
#include "ui/look/IconButton.h"

#include <array>
#include <memory>

/** One finger's bend as a bar that fills from the bottom with its value, 0..1. */
class FlexSensorValueIndicator : public juce::Component
{
public:
    FlexSensorValueIndicator() = default;

    void setValue (float newValue)
    {
        value = newValue;
        repaint();
    }

    float getValue() const noexcept { return value; }

    void paint (juce::Graphics& g) override;

private:
    float value = 0.5f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FlexSensorValueIndicator)
};

/** A round button filled with its colour, brightened under the mouse. */
class LedButton : public juce::TextButton
{
public:
    LedButton() = default;

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};

/**
    Opens, in a call-out box above the LED button, a 300 × 300 colour selector
    named "background" that starts from the button's colour and tells the
    listener of each change. The box owns the selector; the pointer is for
    following it while it is open.
*/
juce::ColourSelector* openLedColourSelector (LedButton& button, juce::ChangeListener& listener);

/**
    Asks what a glove's own button does: "No Behaviour", "Link to Set
    Forwards" or "Link to Set Forwards with Feedback", the current one (0 to 2)
    ticked. Returns the behaviour chosen (0 to 2), or -1.
*/
int chooseButtonBehaviour (int currentBehaviour);

/**
    The glove inspector's panel "Glove": a picture of the glove's hand with
    the live bend of its eight flex sensors laid over the fingers, the glove's
    LED colour as a button that picks a new one, and buttons to calibrate the
    flex sensors, show the glove's own button and test the vibration motor.
*/
class GlovePanelComponent : public juce::Button::Listener,
                            public juce::ChangeListener,
                            public InspectorPanelComponent,
                            public ClockTimer,
                            public Device::StatusListener
{
public:
    /** hand 1 is the right hand, 0 the left; for any other value the bars and the LED button are not placed. */
    GlovePanelComponent (Glove& glove, int hand);
    ~GlovePanelComponent() override;

    /** Used by the inspector: the bar of flex input index (in the order of flexInputs) shows the value. */
    void setFlexValue (int index, float value);

    /** Used by the inspector for the glove's ButtonDown input. */
    void setGloveButtonState (bool on);

    void setLedColour (juce::Colour colour);

    void paintContent (juce::Graphics& g, juce::Rectangle<int> contentArea) override;
    void layoutContent (juce::Rectangle<int> contentArea) override;
    int getPreferredWidth() override { return 250; }

    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void statusChanged (int deviceUniqueId, const juce::Identifier& property, const juce::var& value) override;

    /** Shows the calibrate button on while the glove's flex calibration collects. */
    void timerCallback() override;

    /** The choice of what the glove's own button does; item n stores behaviour n - 1. */
    void showButtonBehaviourMenu();

    /** The glove's flex inputs, in the order of the bars. */
    static const std::array<juce::Identifier, 8>& getFlexInputs();

    FlexSensorValueIndicator& getFlexBar (int index) { return *flexBars[(size_t) index]; }
    LedButton& getLedButton() noexcept { return ledButton; }
    IconButton& getVibrationButton() noexcept { return vibrationButton; }
    IconButton& getGloveButtonIndicator() noexcept { return gloveButtonIndicator; }
    IconButton& getCalibrateButton() noexcept { return calibrateButton; }

    /** The colour selector opened last, while it is open. */
    juce::ColourSelector* getColourSelector() const noexcept { return colourSelector.getComponent(); }

    static constexpr int calibrationPollMs = 100;

private:
    Glove& glove;
    const int hand;
    std::array<std::unique_ptr<FlexSensorValueIndicator>, 8> flexBars;
    LedButton ledButton;
    IconButton vibrationButton { "airware_24px", 0.5f, StyleNames::buttonPrimary };
    IconButton gloveButtonIndicator { "all_out_24px", 0.6f, StyleNames::buttonPrimary };
    IconButton calibrateButton { "earthquake_24px", 0.6f, StyleNames::buttonPrimary };
    juce::Component::SafePointer<juce::ColourSelector> colourSelector;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlovePanelComponent)
};
