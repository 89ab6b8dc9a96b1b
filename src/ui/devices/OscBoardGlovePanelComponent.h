#pragma once

#include "core/Clock.h"
#include "devices/gloves/OscBoardGlove.h"
#include "ui/InspectorPanelComponent.h"
#include "ui/devices/GlovePanelComponent.h"
#include "ui/look/LegacyIconButton.h"

#include <array>
#include <memory>

/**
    The first-generation glove's panel "Glove": the hand drawn in black with
    the bend of its eight flex sensors as bars over the fingers, and a column
    of buttons for the glove's own button, its LED colour, the vibration
    motor and the flex calibration.
*/
class OscBoardGlovePanelComponent final : public InspectorPanelComponent,
                                          public juce::Button::Listener,
                                          public juce::ChangeListener,
                                          public ClockTimer
{
public:
    /** hand 1 is the right hand, 0 the left; the bars are placed for these two only. */
    OscBoardGlovePanelComponent (OscBoardGlove& glove, int hand);
    ~OscBoardGlovePanelComponent() override;

    /** A change of the glove's hand: the drawing and the bars follow at the next layout. */
    void setHand (int newHand);
    int getHand() const noexcept { return hand; }

    void setFlexValue (int index, float value);
    void setGloveButtonState (bool down);
    void setLedColour (juce::Colour colour);

    void paintContent (juce::Graphics& g, juce::Rectangle<int> contentArea) override;
    void layoutContent (juce::Rectangle<int> contentArea) override;
    int getPreferredWidth() override { return 250; }

    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** Every 100 ms: the calibrate button is on while the glove collects flex ranges. */
    void timerCallback() override;

    /** The choice of what the glove's own button does; item n stores behaviour n - 1. */
    void showButtonBehaviourMenu();

    FlexSensorValueIndicator& getFlexBar (int index) { return *flexBars[(size_t) index]; }
    LegacyIconButton& getGloveButtonIndicator() noexcept { return gloveButtonIndicator; }
    LedButton& getLedButton() noexcept { return ledButton; }
    LegacyIconButton& getVibrationButton() noexcept { return vibrationButton; }
    LegacyIconButton& getCalibrateButton() noexcept { return calibrateButton; }

    /** The colour selector opened last, while it is open. */
    juce::ColourSelector* getColourSelector() const noexcept { return colourSelector.getComponent(); }

    static constexpr int calibrationPollMs = 100;
    static constexpr int buttonColumnWidth = 22;
    static constexpr juce::uint32 initialLedColour = 0xff008000;

private:
    OscBoardGlove& glove;
    int hand;
    std::array<std::unique_ptr<FlexSensorValueIndicator>, OscBoardGlove::numFlexSensors> flexBars;
    LegacyIconButton gloveButtonIndicator, vibrationButton, calibrateButton;
    LedButton ledButton;
    juce::Component::SafePointer<juce::ColourSelector> colourSelector;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OscBoardGlovePanelComponent)
};
