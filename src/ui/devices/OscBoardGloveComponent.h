#pragma once

#include "core/Clock.h"
#include "devices/gloves/OscBoardGlove.h"
#include "ui/devices/DeviceComponent.h"
#include "ui/look/Labels.h"
#include "ui/look/LegacyIconButton.h"

/** A bold caption in white whatever the theme, for the grey tile of the first-generation glove. */
class WhiteBoldLabel : public BoldLabel
{
public:
    WhiteBoldLabel();
    void lookAndFeelChanged() override;
};

/**
    The tile of the first-generation glove: a hand outline on grey with a dot
    in the LED's colour, the glove's posture and direction below it, and a
    connect button, battery and set-forwards button at the right. Unlike the
    later gloves' tiles it reads the glove's state on a timer.
*/
class OscBoardGloveComponent final : public DeviceComponent,
                                     public ClockTimer,
                                     public Device::StatusListener
{
public:
    explicit OscBoardGloveComponent (OscBoardGlove& glove);
    ~OscBoardGloveComponent() override;

    std::unique_ptr<InspectorComponent> createInspectorComponent() override;

    void paint (juce::Graphics& g) override;
    void layoutExtraControls (juce::Rectangle<int>& bottomStrip) override;
    void layoutSideControls (juce::Rectangle<int>& rightColumn) override;

    /** Every 100 ms: direction, posture, signal strength and the LED's colour. */
    void timerCallback() override;

    void statusChanged (int deviceUniqueId, const juce::Identifier& property, const juce::var& value) override;

    /** The LED colour the tile shows: pink until the glove's own colour has been read. */
    juce::uint32 getShownLedColour() const noexcept { return shownLedColour; }

    /** Where the LED dot is drawn for the glove's hand, in tile coordinates. */
    juce::Rectangle<float> getLedDotArea() const;

    juce::Label& getPostureLabel() noexcept { return postureLabel; }
    juce::Label& getDirectionLabel() noexcept { return directionLabel; }
    LegacyIconButton& getSetForwardsButton() noexcept { return setForwardsButton; }

    static constexpr int pollIntervalMs = 100;
    static constexpr float fullSignal = 114.0f;
    static constexpr juce::uint32 initialLedColour = 0xffff69b4;

private:
    /** The hand outline's box: the picture area, the outline's proportions kept. */
    juce::Rectangle<float> getHandArea() const;
    void showInputName (juce::Label& label, int inputIndex);

    OscBoardGlove& glove;
    LegacyIconButton setForwardsButton;
    WhiteBoldLabel postureLabel, directionLabel;
    juce::uint32 shownLedColour = initialLedColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OscBoardGloveComponent)
};
