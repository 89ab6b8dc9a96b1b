#pragma once

#include "devices/DeviceInputMessageThreadReceiver.h"
#include "devices/ring/HaloRing.h"
#include "ui/InspectorComponent.h"
#include "ui/look/Labels.h"

class OrientationPanelComponent;
class HaloRingButtonsPanel;
class HaloRingTapPanel;

/**
    The inspector page of a Halo ring: its name and power switch, the hand
    that wears it and a button that opens its connection info in the header,
    and the orientation (with set forwards), buttons and tap panels, fed live
    from the ring's inputs.
*/
class HaloRingInspectorComponent final : public InspectorComponent,
                                         public DeviceInputMessageThreadReceiver
{
public:
    explicit HaloRingInspectorComponent (HaloRing& ring);
    ~HaloRingInspectorComponent() override;

    /** From the right: the info button, a gap, the hand chooser and its label. */
    void layoutHeaderContent (juce::Rectangle<int> area) override;

    void movementUpdate (const juce::Identifier& input, float value) override;
    void eventUpdate (const juce::Identifier&, float) override {}
    void qualifierUpdate (const juce::Identifier& input, int value) override;

    /** Opens a tool window titled with the ring's name as it is now. */
    void openConnectionInfo();

    OrientationPanelComponent& getOrientationPanel() noexcept { return *orientationPanel; }
    HaloRingButtonsPanel& getButtonsPanel() noexcept { return *buttonsPanel; }
    HaloRingTapPanel& getTapPanel() noexcept { return *tapPanel; }
    IconButton& getConnectionInfoButton() noexcept { return connectionInfoButton; }
    juce::ComboBox& getHandChooser() noexcept { return handChooser; }
    juce::Label& getHandLabel() noexcept { return handLabel; }

private:
    HaloRing& ring;
    std::shared_ptr<OrientationPanelComponent> orientationPanel;
    std::shared_ptr<HaloRingButtonsPanel> buttonsPanel;
    std::shared_ptr<HaloRingTapPanel> tapPanel;
    IconButton connectionInfoButton { "wifi_tethering_24px", 0.6f, StyleNames::buttonSecondary };
    juce::ComboBox handChooser;
    RegularLabel handLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HaloRingInspectorComponent)
};
