/*
 * Shows one input node of a scene as a tile and turns gestures on it into selection, menus, drags
 * and renames. The node's tree is the source: updateFromTree() copies colour, mode, kind and name
 * into members and child components, and the tree listener renews the part that a later change
 * touches. A rename goes the other way, from the label into the tree, and comes back as a property
 * change. Changes that can alter the ports also make the canvas lay itself out again.
 */
#include "ui/scene/MappingInputComponent.h"

#include "core/Engine.h"
#include "core/ModelIDs.h"
#include "devices/DeviceManager.h"
#include "engine/KorvelEngine.h"
#include "model/MappingInput.h"
#include "model/UndoController.h"
#include "ui/InspectorContainerComponent.h"
#include "ui/UserInterfaceServices.h"
#include "ui/look/ThemeColours.h"
#include "ui/look/Tooltips.h"
#include "ui/mapping/MappingInputInspectorComponent.h"
#include "ui/scene/SceneComponent.h"
#include "ui/scene/SceneItemSelection.h"

namespace
{
constexpr int inputTileTooltip = 64;
} // namespace

MappingInputComponent::MappingInputComponent (KorvelEngine& engineToUse, const juce::ValueTree& inputTree)
    : SelectableComponent (engineToUse),
      engine (engineToUse),
      element (*this, engineToUse.getClock(), (juce::int64) inputTree[IDs::UniqueId], 0, 2),
      tree (inputTree)
{
    nameLabel.setTitle ("Mapping Input Name");
    nameLabel.setEditable (false, true, false);
    // A press on the name focuses the tile, so that the canvas's keys act on it; the editor takes the focus itself.
    nameLabel.setWantsKeyboardFocus (false);
    nameLabel.setColour (juce::Label::textColourId, juce::Colours::black);
    nameLabel.setFont (juce::Font (12.0f, juce::Font::bold));
    nameLabel.setTooltip (Tooltips::getTooltip (inputTileTooltip));
    setTooltip (Tooltips::getTooltip (inputTileTooltip));
    addAndMakeVisible (nameLabel);

    setFocusContainerType (FocusContainerType::focusContainer);
    setWantsKeyboardFocus (true);

    eventIcon = std::make_shared<IconComponent> ("offline_bolt_24px", juce::Colours::black, juce::Colours::black);
    movementIcon = std::make_shared<IconComponent> ("blur_circular_24px", juce::Colours::black, juce::Colours::black);

    for (auto* icon : { eventIcon.get(), movementIcon.get() })
    {
        icon->setTooltip (Tooltips::getTooltip (inputTileTooltip));
        // A press on an icon is a press on the tile.
        icon->setInterceptsMouseClicks (false, false);
        addChildComponent (*icon);
    }

    // resized() uses currentIcon without a null check, so it has to point at an icon from here on.
    currentIcon = eventIcon;

    // The label edits on a double-click, so it takes presses itself; the tile hears them too.
    // (Listening to itself as well would hand the tile every press on its own area twice.)
    nameLabel.addMouseListener (this, false);

    nameLabel.addListener (this);
    tree.addListener (this);

    updateFromTree();
}

MappingInputComponent::~MappingInputComponent()
{
    nameLabel.removeMouseListener (this);
    nameLabel.removeListener (this);
    tree.removeListener (this);
}

//==============================================================================
void MappingInputComponent::updateFromTree()
{
    // The colour is stored as hexadecimal text with alpha first: "ff336699" is an opaque colour of
    // red 33, green 66 and blue 99.
    tileColour = juce::Colour ((juce::uint32) tree[IDs::LabelColour].toString().getHexValue64());
    toggleMode = (int) tree[IDs::ToggleMode];
    type = (int) tree[IDs::Type];

    // A type other than 0 and 1 shows neither icon; the layout then places the hidden movement
    // icon.
    eventIcon->setVisible (type == 0);
    movementIcon->setVisible (type == 1);
    currentIcon = type != 0 ? movementIcon : eventIcon;

    setDisplayedName (tree[IDs::Name].toString());
    updateAltSendPort();
    resized();
}

void MappingInputComponent::setDisplayedName (const juce::String& name)
{
    // With a notification, merely showing a name would run labelTextChanged(), which turns
    // auto-naming off and writes an undoable rename.
    nameLabel.setText (name, juce::dontSendNotification);
    setTitle ("Mapping Input: " + name);
    nameLabel.setTitle ("Mapping Input Name: " + name);
    element.setPortTitles (name);
}

void MappingInputComponent::updateAltSendPort()
{
    // Only toggle and gate events (not movements) send on the second port.
    element.setSecondSendPortActive (toggleMode != 0 && type != 1);
}

void MappingInputComponent::layOutCanvas()
{
    // A change of mode or kind can add or drop the second port, so the canvas must place and draw
    // its contents anew. A tile outside a canvas skips this.
    if (auto* canvas = findParentComponentOfClass<SceneComponent>())
    {
        canvas->resized();
        canvas->repaint();
    }
}

//==============================================================================
void MappingInputComponent::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property)
{
    // These property names work as signals: the sent one switches the port's indicator on, the end
    // one switches it off. They are tested before the node is compared, so they count from nodes
    // below the tile's node as well.
    if (property == IDs::InputMessageSent || property == IDs::InputMessageEnd)
    {
        element.setSendIndicatorActive (0, property == IDs::InputMessageSent);
    }
    else if (property == IDs::AltInputMessageSent || property == IDs::AltInputMessageEnded)
    {
        element.setSendIndicatorActive (1, property == IDs::AltInputMessageSent);
    }
    else if (property == IDs::Valid)
    {
        // Valid is also a property of the INPUTCOMBINATION child, which paint() reads for the
        // error frame, so it is accepted from any node heard here.
        updateFromTree();
        repaint();
    }
    else if (property == IDs::DeviceUniqueId)
    {
        repaint();
    }
    else if (node != tree)
    {
        // The rest are the node's own properties; an input identifier's are not the node's.
    }
    else if (property == IDs::ToggleMode)
    {
        toggleMode = (int) tree[IDs::ToggleMode];
        updateAltSendPort();
        resized();
        layOutCanvas();
    }
    else if (property == IDs::Type)
    {
        type = (int) tree[IDs::Type];
        updateAltSendPort();
        updateFromTree();
        layOutCanvas();
    }
    else if (property == IDs::Name)
    {
        setDisplayedName (tree[IDs::Name].toString());
    }
    else if (property == IDs::LabelColour)
    {
        tileColour = juce::Colour ((juce::uint32) tree[IDs::LabelColour].toString().getHexValue64());
        repaint();
        resized();
    }
}

void MappingInputComponent::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&)
{
    // If this writes a new name, the label and titles follow through the IDs::Name branch of
    // valueTreePropertyChanged.
    MappingInput::generateAutoName (tree, engine.devices());
}

void MappingInputComponent::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int)
{
    MappingInput::generateAutoName (tree, engine.devices());
}

std::unique_ptr<InspectorComponent> MappingInputComponent::createInspectorComponent()
{
    // The page shows the signals of the engine the tile's scene runs in.
    auto& monitor = engine.getSignalMonitor();
    // The monitor belongs to the engine and outlives a page, so signals recorded earlier would
    // otherwise still be in the history the new page gets.
    monitor.clearHistory();
    return std::make_unique<MappingInputInspectorComponent> (engine, tree, monitor);
}

void MappingInputComponent::labelTextChanged (juce::Label* label)
{
    if (label != &nameLabel)
        return;

    // A name of the user's own: auto-naming stops, and that alone is no undo step.
    tree.setProperty (IDs::ShouldAutoGenerateName, false, nullptr);

    // Undoing the rename brings back the text only; the flag above was written without an undo
    // manager and stays off.
    tree.setProperty (IDs::Name, nameLabel.getText(), UndoController::getUndoManager (engine));
}

//==============================================================================
void MappingInputComponent::mouseDown (const juce::MouseEvent& event)
{
    if (selectFromMouseEvent (engine, event))
        UserInterfaceServices::service<InspectorContainerComponent> (engine).showInspectable (*this);

    if (event.mods.isRightButtonDown())
    {
        // showSceneItemMenu() is handed the engine and not this tile, so the tile has to be in the
        // selection before the menu opens.
        selectSceneItemIfNotSelected (engine, this);
        showMenu();
        return;
    }

    // The counterpart is in mouseUp(), which sets the tiles' alpha back to 1 while Alt is down.
    if (event.mods.isAltDown())
        if (auto* canvas = dynamic_cast<SceneComponent*> (getParentComponent()))
            canvas->highlightConnectionsFrom (element);
}

void MappingInputComponent::showMenu()
{
    // The ids are matched by position, so their order must stay that of the struct's fields.
    const SceneItemMenuIds ids { copyItem,       cutItem,         duplicateItem,     deleteItem,
                                 copyColourItem, pasteColourItem, colourSelectorItem };
    showSceneItemMenu (engine, ids, tileColour);
}

void MappingInputComponent::mouseDrag (const juce::MouseEvent&)
{
    startDraggingSceneItem (*this, "MappingInputComponent");
}

void MappingInputComponent::mouseUp (const juce::MouseEvent& event)
{
    auto* canvas = findParentComponentOfClass<SceneComponent>();

    if (canvas == nullptr)
        return;

    if (event.mods.isAltDown())
    {
        canvas->setAlphaOfAllNodeTiles (1.0f);
        canvas->repaint();
    }
    else
    {
        canvas->mouseUp (event);
    }
}

//==============================================================================
void MappingInputComponent::paint (juce::Graphics& g)
{
    // A shift of 0.05 is a twentieth of the colour circle, or 18 degrees, and gives the tile its
    // second colour.
    const auto shifted = tileColour.withHue (tileColour.getHue() - 0.05f);
    paintSceneItemTile (engine, g, *this, tileColour, shifted);

    const auto combination = tree.getChildWithName (IDs::INPUTCOMBINATION);

    // A node with no combination at all gets the same error frame as one whose combination is not
    // valid.
    if (! combination.isValid() || ! (bool) combination[IDs::Valid])
    {
        g.setColour (getColourForId (ColourIds::error));
        g.drawRoundedRectangle (getLocalBounds().toFloat(), 6.0f, 3.0f);
    }
}

void MappingInputComponent::resized()
{
    const auto w = getWidth(), h = getHeight();
    // At 160 by 60 the row starts at y = 18 and r0 is 144: the icon takes 24 at x = 8, the gap 4,
    // and the label starts at 36 with a width of 116 - 16 = 100. At a width of 30, r0 is 14, which
    // the icon uses up, so gap and label shrink to 0 and no width turns negative.
    const auto y = (h - rowHeight) / 2;
    const auto r0 = juce::jmax (w - 2 * margin, 0);
    const auto i = juce::jmin (r0, rowHeight);
    const auto g = juce::jmin (r0 - i, iconGap);
    const auto r = r0 - i - g;

    currentIcon->setBounds (margin, y, i, rowHeight);
    nameLabel.setBounds (margin + i + g, y, r - juce::jmin (r, labelRightSpace), rowHeight);
}
