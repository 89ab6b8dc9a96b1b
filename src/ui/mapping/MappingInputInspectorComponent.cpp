/*
 * Builds the page of one mapping input and keeps it in step with the input's tree. All three
 * panels are created up front, and shouldShowPanel() picks among them by the cached type, so a
 * type change needs only a new layout. User actions on the name switch and the title write
 * properties; the visible reaction follows in valueTreePropertyChanged(), whoever made the change.
 */
#include "ui/mapping/MappingInputInspectorComponent.h"

#include "core/ModelIDs.h"
#include "devices/DeviceManager.h"
#include "engine/KorvelEngine.h"
#include "model/MappingInput.h"
#include "model/UndoController.h"
#include "ui/look/Tooltips.h"

namespace
{
constexpr int autoNameTooltip = 65, titleTooltip = 66;
} // namespace

MappingInputInspectorComponent::MappingInputInspectorComponent (KorvelEngine& engineToUse,
                                                                juce::ValueTree& mappingInput,
                                                                SignalMonitor& signalMonitor)
    : InspectorComponent ("input_circle_24px"),
      engine (engineToUse),
      tree (mappingInput)
{
    // This page accepts all three kinds of input: events, qualifiers and movement.
    inputsPanel = std::make_shared<InputCombinationPanel> (engine, true, true, true);
    addAndMakeVisible (*inputsPanel);
    panels.push_back (inputsPanel);

    eventPanel = std::make_shared<EventDisplayPanel> (engine, tree, signalMonitor);
    addAndMakeVisible (*eventPanel);
    panels.push_back (eventPanel);

    movementPanel = std::make_shared<MovementDisplayPanel> (engine, tree, "Movement", signalMonitor);
    addAndMakeVisible (*movementPanel);
    panels.push_back (movementPanel);

    // Every rename made in the title is an undo step.
    setTitleValue (tree.getPropertyAsValue (IDs::Name, UndoController::getUndoManager (engine)),
                   Tooltips::getTooltip (titleTooltip));

    autoNameButton.setButtonText ("Auto Name");
    autoNameButton.setTooltip (Tooltips::getTooltip (autoNameTooltip));
    addAndMakeVisible (autoNameButton);
    autoNameButton.addListener (this);

    getTitleTextBox().addListener (this);
    tree.addListener (this);

    // The type has to be cached before the layout, since shouldShowPanel() answers from it.
    refresh();
    resized();
}

MappingInputInspectorComponent::~MappingInputInspectorComponent()
{
    // The title box comes from the base class and outlives this part of the object, so it must not
    // keep a pointer to this listener.
    tree.removeListener (this);
    getTitleTextBox().removeListener (this);
    autoNameButton.removeListener (this);
}

// Loads what the constructor's listeners cannot report, the state the tree already has. The switch
// is set without notification, as showing a value is not a click.
void MappingInputInspectorComponent::refresh()
{
    inputsPanel->setInputCombination (tree.getChildWithName (IDs::INPUTCOMBINATION));
    type = (int) tree[IDs::Type];
    autoNameButton.setToggleState ((bool) tree[IDs::ShouldAutoGenerateName], juce::dontSendNotification);
}

void MappingInputInspectorComponent::layoutHeaderContent (juce::Rectangle<int> area)
{
    // One pixel is kept free on each side. A header area 200 wide gives the full 68, one 60 wide
    // gives 58, and one narrower than 2 gives 0 rather than a negative width.
    autoNameButton.setBounds (area.getX() + 1, area.getY() + 1,
                              juce::jmax (0, juce::jmin (area.getWidth() - 2, autoNameButtonWidth)),
                              juce::jmax (area.getHeight() - 2, 0));
}

// Type 0 shows the event panel and type 1 the movement panel; any other value hides both. The
// inputs panel is shown for every type.
bool MappingInputInspectorComponent::shouldShowPanel (std::shared_ptr<InspectorPanelComponent> panel)
{
    if (panel == movementPanel)
        return type == 1;

    if (panel == eventPanel)
        return type == 0;

    return true;
}

void MappingInputInspectorComponent::itemDropped (const juce::DragAndDropTarget::SourceDetails& details)
{
    inputsPanel->itemDropped (details);
}

// A tree listener also hears changes in child nodes, so the values are read again from the input's
// own tree and not from the node passed in.
void MappingInputInspectorComponent::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    if (property == IDs::Type)
    {
        type = (int) tree[IDs::Type];
        resized();
    }
    else if (property == IDs::ShouldAutoGenerateName)
    {
        // Updated here and not in buttonClicked(), so that the switch also goes off when a title
        // edit ends auto-naming.
        autoNameButton.setToggleState ((bool) tree[IDs::ShouldAutoGenerateName], juce::dontSendNotification);
        MappingInput::generateAutoName (tree, engine.devices());
    }
    else if (property == IDs::MovementThresholdEnabled)
    {
        resized();
    }
    else if (property == IDs::Inverted)
    {
        MappingInput::generateAutoName (tree, engine.devices());
    }
}

// Remembers the title for editorHidden(): opening "Kick" and closing it unchanged keeps
// auto-naming on, while leaving it as "Kick 2" turns it off.
void MappingInputInspectorComponent::editorShown (juce::Label* label, juce::TextEditor&)
{
    if (label == &getTitleTextBox())
        titleWhenEditorOpened = label->getText();
}

void MappingInputInspectorComponent::editorHidden (juce::Label* label, juce::TextEditor& editor)
{
    // The label takes the editor's text only after this: the edit is read from the editor.
    if (label == &getTitleTextBox() && editor.getText() != titleWhenEditorOpened)
        tree.setProperty (IDs::ShouldAutoGenerateName, false, nullptr);
}

void MappingInputInspectorComponent::buttonClicked (juce::Button* button)
{
    // Not undoable; the switch shows the property once it has changed.
    if (button == &autoNameButton)
        tree.setProperty (IDs::ShouldAutoGenerateName, ! (bool) tree[IDs::ShouldAutoGenerateName], nullptr);
}
