/*
 * Ties the header controls and three panels of an inspector page to one node. The output list
 * posts an index, and the command handler turns it into a child of the node for the settings
 * panel. A click on a flag button writes to the node, and the node's change callback then sets the
 * button, so an undo reaches the button by the same path as a click.
 */
#include "ui/mapping/MappingOutputInspectorComponent.h"

#include "core/Alerts.h"
#include "core/ModelIDs.h"
#include "devices/DeviceIDs.h"
#include "engine/KorvelEngine.h"
#include "model/MappingOutput.h"
#include "model/UndoController.h"
#include "outputs/OutputIDs.h"
#include "ui/look/Styles.h"
#include "ui/look/Tooltips.h"
#include "ui/scene/SceneEditorIDs.h"

#include <limits>

MappingOutputInspectorComponent::MappingOutputInspectorComponent (KorvelEngine& engineToUse,
                                                                  juce::ValueTree& mappingOutput)
    : InspectorComponent ("output_circle_24px"),
      engine (engineToUse),
      tree (mappingOutput)
{
    // The list panel is made first because the kind panel takes a reference to its list component.
    // The order in panels is a different one: kinds, outputs, settings. All three are added as
    // hidden children.
    outputListPanel = std::make_shared<OutputListPanel> (engine, tree, this);
    kindPanel = std::make_shared<OutputFormatSelectorPanel> (outputListPanel->getOutputListComponent());
    addChildComponent (*kindPanel);
    panels.push_back (kindPanel);
    addChildComponent (*outputListPanel);
    panels.push_back (outputListPanel);
    settingsPanel = std::make_shared<OutputSettingsPanel> (engine);
    addChildComponent (*settingsPanel);
    panels.push_back (settingsPanel);

    auto* undoManager = UndoController::getUndoManager (engine);
    setTitleValue (tree.getPropertyAsValue (IDs::Name, undoManager), Tooltips::getTooltip (70));
    // Mute and solo are bound without an undo manager, so changing them leaves no undo step,
    // unlike the name and the output value.
    bindPowerButton (tree.getPropertyAsValue (IDs::Mute, nullptr));
    bindSoloButton (tree.getPropertyAsValue (IDs::Solo, nullptr));

    // Set before the box is bound, so this 1 does not overwrite the node's OutputValue.
    valueBox.setValue (1.0f);
    valueBox.label.setTooltip (Tooltips::getTooltip (69));
    valueBox.value.referTo (tree.getPropertyAsValue (IDs::OutputValue, undoManager));
    valueBox.setRange (-std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(), {});
    addAndMakeVisible (valueBox);

    const std::pair<juce::TextButton*, const char*> buttons[] = {
        { &initialiserButton, "Initialiser" },
        { &exitMessageButton, "Exit Message" },
        { &sendValueButton, "Send Value" },
    };

    for (auto [button, text] : buttons)
    {
        setComponentStyle (*button, StyleNames::buttonSecondary);
        button->setButtonText (text);
        // A click must not flip the button by itself: toggleFlag() may refuse, and the button
        // would then show a state the node does not have. Its state is set from the node only.
        button->setClickingTogglesState (false);
    }

    initialiserButton.setToggleState ((bool) tree[IDs::Initialiser], juce::dontSendNotification);
    initialiserButton.setTooltip (Tooltips::getTooltip (55));
    exitMessageButton.setToggleState ((bool) tree[IDs::ExitMessage], juce::dontSendNotification);
    exitMessageButton.setTooltip (Tooltips::getTooltip (30));
    sendValueButton.setTooltip (Tooltips::getTooltip (73));

    for (auto [button, text] : buttons)
    {
        addAndMakeVisible (*button);
        button->addListener (this);
    }

    tree.addListener (this);
    resized();
}

MappingOutputInspectorComponent::~MappingOutputInspectorComponent()
{
    tree.removeListener (this);

    for (auto* button : { &initialiserButton, &exitMessageButton, &sendValueButton })
        button->removeListener (this);
}

// Cuts the controls off the right end, so they read from left to right as Send Value, value box,
// Initialiser, Exit Message. Each cut is limited to what is left, so in a narrow header the
// leftmost controls shrink first: with 30 pixels left when the value box asks for 50, the box gets
// 30 and Send Value gets 0.
void MappingOutputInspectorComponent::layoutHeaderContent (juce::Rectangle<int> area)
{
    const auto h = area.getHeight();
    const auto takeRight = [&area] (int width)
    { return area.removeFromRight (juce::jlimit (0, area.getWidth(), width)); };

    exitMessageButton.setBounds (takeRight (exitMessageButton.getBestWidthForHeight (h)));
    takeRight (4);
    initialiserButton.setBounds (takeRight (initialiserButton.getBestWidthForHeight (h)));
    takeRight (16);
    valueBox.setBounds (takeRight (50));
    takeRight (4);
    sendValueButton.setBounds (takeRight (sendValueButton.getBestWidthForHeight (h)));
}

void MappingOutputInspectorComponent::inspectorWasShown()
{
    // Calls the listeners for Display on the first output without changing its value. A node
    // without outputs sends nothing.
    if (tree.getNumChildren() > 0)
        tree.getChild (0).sendPropertyChangeMessage (IDs::Display);
}

void MappingOutputInspectorComponent::handleCommandMessage (int outputIndex)
{
    if (outputIndex >= tree.getNumChildren())
        return;

    // The index was posted a moment ago: outputs may have been inserted or moved since, and the list keeps
    // its choice by output, so its current choice says which output the index meant.
    const auto chosen = outputListPanel->getOutputListComponent().getSelectedIndex();
    // A posted 2 with the list now at 3 shows child 3; with no choice in the list it shows child
    // 2. A posted -1 shows none, whatever the list has chosen: the settings panel then gets an
    // invalid tree.
    const auto index = outputIndex < 0 ? -1 : (chosen >= 0 ? chosen : outputIndex);
    const auto output = index >= 0 ? tree.getChild (index) : juce::ValueTree();
    outputListPanel->scrollToSelectedOutput();
    settingsPanel->showOutput (output);
}

void MappingOutputInspectorComponent::valueTreePropertyChanged (juce::ValueTree& changed,
                                                                const juce::Identifier& property)
{
    // A listener on a tree also hears changes in its children, so a property of one of the outputs
    // arrives here too and is dropped.
    if (changed != tree)
        return;

    if (property == IDs::Initialiser)
        initialiserButton.setToggleState ((bool) tree[IDs::Initialiser], juce::dontSendNotification);
    else if (property == IDs::ExitMessage)
        exitMessageButton.setToggleState ((bool) tree[IDs::ExitMessage], juce::dontSendNotification);
    else
        return;

    resized();
}

void MappingOutputInspectorComponent::toggleFlag (const juce::Identifier& property)
{
    const auto isOn = (bool) tree[property];

    // Turning off always works; turning on asks the model, which tells the user when a scene switch forbids it.
    if (isOn || MappingOutput::canBeInitialiserOrExitMessage (tree, engine.getAlerts()))
        tree.setProperty (property, ! isOn, UndoController::getUndoManager (engine));
}

void MappingOutputInspectorComponent::buttonClicked (juce::Button* button)
{
    // Send Value stores nothing. It only calls the node's listeners with this property name, so
    // each press is heard, even with an unchanged value, and none leaves an undo step.
    if (button == &initialiserButton)
        toggleFlag (IDs::Initialiser);
    else if (button == &exitMessageButton)
        toggleFlag (IDs::ExitMessage);
    else if (button == &sendValueButton)
        tree.sendPropertyChangeMessage (IDs::SendMessageButtonPressed);
}
