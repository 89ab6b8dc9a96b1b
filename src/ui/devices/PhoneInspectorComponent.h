/*
 * Joins the inspector page with the receiver of device reports: the base class asks for the header
 * layout, while the receiver's three update callbacks feed the panels this page created. The
 * getters hand out references to the live children, not copies of their state.
 */
#pragma once

#include "devices/DeviceInputMessageThreadReceiver.h"
#include "ui/InspectorComponent.h"
#include "ui/devices/PhoneSelectorComboBox.h"
#include "ui/look/Labels.h"

/* Declarations are enough here because the panels are held by shared pointer and returned by
   reference; code that calls into a panel has to include its header. */
class DrumHitPanelComponent;
class OrientationPanelComponent;
class PhoneButtonsPanelComponent;
class PhoneController;
class PhonePadsPanelComponent;
class PhoneSlidersPanelComponent;

/**
    The inspector page of a phone running the Sondi app: its name and power
    switch, the phone chooser and a connection-info button, and the
    orientation, drum-hit, pads, sliders and buttons panels fed from the
    device's inputs.
*/
class PhoneInspectorComponent final : public InspectorComponent,
                                      public DeviceInputMessageThreadReceiver
{
public:
    explicit PhoneInspectorComponent (PhoneController& phone);
    ~PhoneInspectorComponent() override;

    void layoutHeaderContent (juce::Rectangle<int> header) override;

    void movementUpdate (const juce::Identifier& input, float value) override;
    /* The value is ignored: an event only selects which marker to flash. */
    void eventUpdate (const juce::Identifier& input, float value) override;
    void qualifierUpdate (const juce::Identifier& input, int value) override;

    void openConnectionInfo();

    PhoneSelectorComboBox& getSelector() noexcept { return selector; }
    juce::Label& getSelectorLabel() noexcept { return selectorLabel; }
    IconButton& getConnectionInfoButton() noexcept { return connectionInfoButton; }
    OrientationPanelComponent& getOrientationPanel() noexcept { return *orientationPanel; }
    DrumHitPanelComponent& getDrumHitPanel() noexcept { return *drumHitPanel; }
    PhonePadsPanelComponent& getPadsPanel() noexcept { return *padsPanel; }
    PhoneSlidersPanelComponent& getSlidersPanel() noexcept { return *slidersPanel; }
    PhoneButtonsPanelComponent& getButtonsPanel() noexcept { return *buttonsPanel; }

private:
    /* Held by reference and used again on later clicks, so the phone has to outlive this page. */
    PhoneController& phone;
    /* The constructor fills all five panel pointers before it starts receiving, and nothing resets
       them afterwards. The getters and update callbacks rely on that and dereference them without
       a null test. */
    std::shared_ptr<OrientationPanelComponent> orientationPanel;
    std::shared_ptr<DrumHitPanelComponent> drumHitPanel;
    std::shared_ptr<PhonePadsPanelComponent> padsPanel;
    std::shared_ptr<PhoneSlidersPanelComponent> slidersPanel;
    std::shared_ptr<PhoneButtonsPanelComponent> buttonsPanel;
    IconButton connectionInfoButton { "wifi_tethering_24px", 0.6f, StyleNames::buttonSecondary };
    PhoneSelectorComboBox selector;
    RegularLabel selectorLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PhoneInspectorComponent)
};
