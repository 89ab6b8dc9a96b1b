#pragma once

#include "core/Clock.h"
#include "devices/Glove.h"
#include "ui/devices/DeviceComponent.h"
#include "ui/look/Labels.h"

/**
    The tile of a data glove of either generation: the tile base with the
    glove's current posture and direction below its picture, its battery and
    link strength (where the glove has a figure for it), a tooltip naming the
    glove and its versions, a connect button that connects and disconnects
    it, and a firmware button while the glove asks for an update.
*/
class GloveComponent : public DeviceComponent,
                       public ClockTimer,
                       public Device::StatusListener
{
public:
    explicit GloveComponent (Glove& glove);
    ~GloveComponent() override;

    std::unique_ptr<InspectorComponent> createInspectorComponent() override;

    void layoutExtraControls (juce::Rectangle<int>& bottomStrip) override;
    void layoutSideControls (juce::Rectangle<int>& rightColumn) override;

    /** Every 100 ms: the direction, the posture, the link strength and the firmware button. */
    void timerCallback() override;

    /** The battery's level and charging, and the tooltip, which is built with the first battery report. */
    void statusChanged (int deviceUniqueId, const juce::Identifier& property, const juce::var& value) override;

    /**
        On a disconnected glove a plain click connects to the glove last used
        or opens the connection window; a right-click or Ctrl-click offers a
        menu that forgets the last glove and opens the window. On a connected
        or connecting glove any click disconnects.
    */
    void connectButtonClicked (const juce::ModifierKeys& modifiers);

    /** Offers "Save battery report", as a right-click on the battery meter does. */
    void showBatteryMenu();

    /** The identity and versions shown as the tile's tooltip. */
    juce::String buildTooltip();

    juce::Label& getPostureLabel() noexcept { return postureLabel; }
    juce::Label& getDirectionLabel() noexcept { return directionLabel; }
    IconButton& getFirmwareButton() noexcept { return firmwareButton; }

    static constexpr int pollIntervalMs = 100;

private:
    void showInputName (juce::Label& label, const juce::Identifier& input);

    Glove& glove;
    BoldLabel postureLabel, directionLabel;
    IconButton firmwareButton { "published_with_changes_24px", 0.5f, StyleNames::buttonPrimary };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GloveComponent)
};
