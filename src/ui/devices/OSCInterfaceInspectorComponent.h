#pragma once

#include "devices/DeviceInputMessageThreadReceiver.h"
#include "ui/InspectorComponent.h"
#include "ui/devices/OSCInputDetailsPanel.h"
#include "ui/devices/OSCInterfaceEventPanel.h"
#include "ui/devices/OSCInterfaceInputPanel.h"
#include "ui/devices/OSCInterfaceMovementPanel.h"
#include "ui/devices/OSCInterfaceQualifierPanel.h"
#include "ui/devices/OSCInterfaceQualifierSetPanel.h"
#include "ui/look/Labels.h"
#include "ui/look/NumberBox.h"

class OSCInterface;

/**
    The inspector page of an OSC interface: its name, mute, receive port and
    a "+ input" button in the header; the list of its inputs, the editor of
    the chosen one and the live display that fits that input's kind. Every
    edit goes straight into the device's tree, without an undo step.
*/
class OSCInterfaceInspectorComponent : public InspectorComponent,
                                       public juce::ValueTree::Listener,
                                       public DeviceInputMessageThreadReceiver
{
public:
    explicit OSCInterfaceInspectorComponent (OSCInterface& device);
    ~OSCInterfaceInspectorComponent() override;

    /** Shows this OSCINPUT node in the editor and its live values in the displays. */
    void showInput (const juce::ValueTree& input);

    void layoutHeaderContent (juce::Rectangle<int> area) override;
    bool shouldShowPanel (std::shared_ptr<InspectorPanelComponent> panel) override;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;

    void movementUpdate (const juce::Identifier& input, float value) override;
    void eventUpdate (const juce::Identifier& input, float value) override;
    void qualifierUpdate (const juce::Identifier& input, int value) override;
    void qualifierSetUpdate (const juce::Identifier& input, int index) override;
    void inputListenersWereReset() override { addInputListeners(); }

    /** Subscribes to the input of every OSCINPUT node (a qualifier set's own input, not its items). */
    void addInputListeners();

    juce::TextButton& getAddInputButton() noexcept { return addInputButton; }
    IntegerNumberBox& getPortBox() noexcept { return portBox; }
    RegularLabel& getPortLabel() noexcept { return portLabel; }
    OSCInterfaceInputPanel& getInputPanel() noexcept { return *inputPanel; }
    OSCInputDetailsPanel& getDetailsPanel() noexcept { return *detailsPanel; }
    OSCInterfaceMovementPanel& getMovementPanel() noexcept { return *movementPanel; }
    OSCInterfaceQualifierPanel& getQualifierPanel() noexcept { return *qualifierPanel; }
    OSCInterfaceEventPanel& getEventPanel() noexcept { return *eventPanel; }
    OSCInterfaceQualifierSetPanel& getQualifierSetPanel() noexcept { return *qualifierSetPanel; }
    const juce::Identifier& getSelectedInputIdentifier() const noexcept { return selectedInputIdentifier; }

    static constexpr int addButtonWidth = 55, portBoxWidth = 50, portLabelWidth = 60, portGap = 3;

private:
    OSCInterface& device;
    juce::ValueTree deviceTree;
    juce::TextButton addInputButton;
    RegularLabel portLabel;
    IntegerNumberBox portBox;

    std::shared_ptr<OSCInterfaceInputPanel> inputPanel;
    std::shared_ptr<OSCInputDetailsPanel> detailsPanel;
    std::shared_ptr<OSCInterfaceMovementPanel> movementPanel;
    std::shared_ptr<OSCInterfaceQualifierPanel> qualifierPanel;
    std::shared_ptr<OSCInterfaceEventPanel> eventPanel;
    std::shared_ptr<OSCInterfaceQualifierSetPanel> qualifierSetPanel;

    juce::Identifier selectedInputIdentifier;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OSCInterfaceInspectorComponent)
};
