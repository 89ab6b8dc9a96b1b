#pragma once

#include "core/Clock.h"
#include "devices/DeviceInputMessageThreadReceiver.h"
#include "ui/devices/DeviceComponent.h"
#include "ui/look/Labels.h"

class Microbit;

/**
    The tile of a micro:bit: the tile base with a connect button, the first 8
    characters of the stored board id and the board's direction below its
    picture, and a link strength that is full while the board streams.
*/
class MicrobitComponent final : public DeviceComponent,
                                public DeviceInputMessageThreadReceiver,
                                public ClockTimer
{
public:
    static constexpr int pollIntervalMs = 100;
    static constexpr int shownIdLength = 8;

    explicit MicrobitComponent (Microbit& microbit);
    ~MicrobitComponent() override;

    /**
        A connected board is disconnected by any click; a disconnected one
        connects, or, on a right-click or Ctrl-click, offers to open the
        connection window for another board.
    */
    void connectButtonClicked (const juce::ModifierKeys& modifiers);

    void devicePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    float getIconScale() override { return 0.75f; }
    void layoutExtraControls (juce::Rectangle<int>& bottomStrip) override;
    std::unique_ptr<InspectorComponent> createInspectorComponent() override;

    /** Every 100 ms: full strength while the board streams, none otherwise. */
    void timerCallback() override;

    void movementUpdate (const juce::Identifier&, float) override {}
    void eventUpdate (const juce::Identifier&, float) override {}
    void qualifierUpdate (const juce::Identifier&, int) override {}
    void qualifierSetUpdate (const juce::Identifier& input, int value) override;

    juce::Label& getIdLabel() noexcept { return idLabel; }
    juce::Label& getDirectionLabel() noexcept { return directionLabel; }

private:
    void showBoardId (const juce::String& id);

    Microbit& microbit;
    BoldLabel idLabel, directionLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MicrobitComponent)
};
