/*
 * Declares a page that joins a device's settings, its live inputs and three panels. The
 * constructor makes the panels and starts the input messages, after which the update methods pass
 * the messages on. The getters hand out the page's own parts by reference.
 */
#pragma once

#include "devices/DeviceInputMessageThreadReceiver.h"
#include "ui/InspectorComponent.h"
#include "ui/look/Labels.h"

/* Only declared here, so code that uses a panel from one of the getters must include that panel's
   header. */
class DrumHitPanelComponent;
class Microbit;
class MicrobitPanelComponent;
class OrientationPanelComponent;

/**
    The inspector page of a micro:bit: its name and power switch, the board
    model, a button for the connection info window, and the board, orientation
    and drum-hit panels fed from the device's inputs.
*/
class MicrobitInspectorComponent final : public InspectorComponent,
                                         public DeviceInputMessageThreadReceiver
{
public:
    explicit MicrobitInspectorComponent (Microbit& microbit);

    void layoutHeaderContent (juce::Rectangle<int> header) override;

    void movementUpdate (const juce::Identifier& input, float value) override;
    void eventUpdate (const juce::Identifier& input, float value) override;
    /* Empty because the page registers for no button or pin itself; the board panel listens for
       those. */
    void qualifierUpdate (const juce::Identifier&, int) override {}

    void openConnectionInfo();

    IconButton& getConnectionInfoButton() noexcept { return connectionInfoButton; }
    juce::ComboBox& getModelChooser() noexcept { return modelChooser; }
    juce::Label& getModelLabel() noexcept { return modelLabel; }
    MicrobitPanelComponent& getBoardPanel() noexcept { return *boardPanel; }
    OrientationPanelComponent& getOrientationPanel() noexcept { return *orientationPanel; }
    DrumHitPanelComponent& getDrumHitPanel() noexcept { return *drumHitPanel; }

    static constexpr const char* connectionInfoTitle = "Micro:bit Connection Info";

private:
    /* Held by reference, so the device must outlive the page. */
    Microbit& microbit;
    IconButton connectionInfoButton { "wifi_tethering_24px", 0.6f, StyleNames::buttonSecondary };
    /* Filled once in the constructor; the panel getters dereference these pointers without a
       check. */
    std::shared_ptr<OrientationPanelComponent> orientationPanel;
    std::shared_ptr<MicrobitPanelComponent> boardPanel;
    std::shared_ptr<DrumHitPanelComponent> drumHitPanel;
    juce::ComboBox modelChooser;
    RegularLabel modelLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MicrobitInspectorComponent)
};
