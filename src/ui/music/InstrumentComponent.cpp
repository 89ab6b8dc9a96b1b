/*
 * Draws and runs the tile of a chord machine or note matrix on the scene. The channel, port, name
 * and mute controls are bound to the node's properties, so they need no listener code;
 * valueTreePropertyChanged handles just the colour and the texts derived from the name. A press
 * goes through the shared scene selection and can open the page from createInspectorComponent,
 * which works on the same node, so tile and page agree without knowing each other.
 */
#include "ui/music/InstrumentComponent.h"

#include "core/Engine.h"
#include "core/ModelIDs.h"
#include "devices/DeviceIDs.h"
#include "engine/KorvelEngine.h"
#include "model/MusicIDs.h"
#include "outputs/OutputIDs.h"
#include "ui/InspectorComponent.h"
#include "ui/InspectorContainerComponent.h"
#include "ui/UserInterfaceServices.h"
#include "ui/look/Styles.h"
#include "ui/look/ThemeColours.h"
#include "ui/look/Tooltips.h"
#include "ui/music/ChordMachineInspectorComponent.h"
#include "ui/music/NoteMatrixInspectorComponent.h"
#include "ui/scene/SceneItemSelection.h"

namespace
{
juce::Colour decodeInstrumentColour (const juce::ValueTree& tree)
{
    // The colour is stored as hexadecimal text with alpha first: "ffcc0000" is an opaque red,
    // while "cc0000" has alpha 0 and is transparent. A missing property reads as empty text and
    // gives 0, also transparent.
    return juce::Colour ((juce::uint32) tree[IDs::LabelColour].toString().getHexValue64());
}

// Gives empty text for other types. The node's Type is text that callers turn into an Identifier,
// which JUCE requires to be non-empty.
juce::String typeNameOf (const juce::Identifier& type)
{
    if (type == IDs::CHORDMACHINE)
        return "Chord Machine";

    if (type == IDs::NOTEMATRIX)
        return "Note Matrix";

    return {};
}

juce::String iconNameOf (const juce::Identifier& type)
{
    if (type == IDs::CHORDMACHINE)
        return "chord-machine";

    if (type == IDs::NOTEMATRIX)
        return "note-matrix";

    return {};
}
} // namespace

// The initialisers rely on the order of declaration in the class: typeName reads tree, and portBox
// takes engine.
InstrumentComponent::InstrumentComponent (KorvelEngine& engineToUse, const juce::ValueTree& instrumentTree)
    : SelectableComponent (engineToUse),
      engine (engineToUse),
      tree (instrumentTree),
      typeName (typeNameOf (tree[IDs::Type].toString())),
      muteButton ("power_rounded_24px", 0.6f, StyleNames::buttonTranslucentMute)
{
    setTitle ("Instrument");
    // This already calls resized(), before typeIcon exists; the second call at the end of the
    // constructor places the icon.
    setSize (tileWidth, tileHeight);

    // Name, mute, channel and port are settings of the tool, not edits of the scene: none is undoable.
    muteButton.setTitle ("Mute");
    muteButton.setClickingTogglesState (true);
    muteButton.setCircular();
    muteButton.getToggleStateValue().referTo (tree.getPropertyAsValue (IDs::Mute, nullptr));
    addAndMakeVisible (muteButton);

    if (const auto iconName = iconNameOf (tree[IDs::Type].toString()); iconName.isNotEmpty())
    {
        typeIcon = std::make_unique<IconComponent> (iconName, juce::Colours::black, juce::Colours::black);
        // Presses on the icon fall through to the tile, so they select it like a press on the bare
        // background.
        typeIcon->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*typeIcon);
    }

    nameLabel.setDescription ("Instrument Name");
    nameLabel.setFont (juce::Font (12.0f, juce::Font::bold));
    nameLabel.setJustificationType (juce::Justification::centredLeft);
    // A single or double click starts editing, and losing the focus keeps the typed text instead
    // of dropping it. The binding below then stores it as the node's Name.
    nameLabel.setEditable (true, true, false);
    nameLabel.getTextValue().referTo (tree.getPropertyAsValue (IDs::Name, nullptr));
    nameLabel.setTooltip (Tooltips::getTooltip (instrumentTileTooltip));
    addAndMakeVisible (nameLabel);

    for (int channel = 1; channel <= 16; ++channel)
        channelBox.addItem ("MIDI Channel " + juce::String (channel), channel);

    channelBox.setTitle ("MIDI Channel");
    // Shown first, so that binding writes nothing back: a channel read from a file is text, not a number.
    channelBox.setSelectedId ((int) tree[IDs::MidiChannel], juce::dontSendNotification);
    channelBox.getSelectedIdAsValue().referTo (tree.getPropertyAsValue (IDs::MidiChannel, nullptr));
    channelBox.setTooltip (Tooltips::getTooltip (channelTooltip));
    addAndMakeVisible (channelBox);

    portLabel.setFont (juce::Font (11.0f));
    portLabel.setJustificationType (juce::Justification::centredLeft);
    portLabel.setText ("MIDI Port", juce::dontSendNotification);
    portLabel.setTooltip (Tooltips::getTooltip (portTooltip));
    portLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (portLabel);

    portBox.setTitle ("MIDI Output Port");
    portBox.setDescription ("MIDI Output Port");
    portBox.value.referTo (tree.getPropertyAsValue (IDs::MidiOutputPort, nullptr));
    portBox.setTooltip (Tooltips::getTooltip (portTooltip));
    // The tile is light in either theme: its port name stays black (red while the port is missing).
    portBox.setThemeColours (juce::Colours::black, juce::Colours::black);
    addAndMakeVisible (portBox);

    tileColour = decodeInstrumentColour (tree);
    updateNameTexts();
    resized();

    // A new tile selects itself, and the destructor leaves the selection again.
    selectOnlySceneItem (engine, this);
    tree.addListener (this);
    lookAndFeelChanged();
}

InstrumentComponent::~InstrumentComponent()
{
    tree.removeListener (this);
    leaveSceneItemSelection();
}

std::unique_ptr<InspectorComponent> InstrumentComponent::createInspectorComponent()
{
    // The page shows the signals of the engine the tile's scene runs in.
    if (juce::Identifier (tree[IDs::Type].toString()) == IDs::CHORDMACHINE)
        return std::make_unique<ChordMachineInspectorComponent> (engine, tree, engine.getSignalMonitor());

    if (juce::Identifier (tree[IDs::Type].toString()) == IDs::NOTEMATRIX)
        return std::make_unique<NoteMatrixInspectorComponent> (engine, tree, engine.getSignalMonitor());

    return nullptr;
}

// A chord machine named "Pads" reads "Chord Machine: Pads" in title and tooltip, replacing the
// plain title set at construction. The label's own text is bound to Name and needs no update.
void InstrumentComponent::updateNameTexts()
{
    const auto name = tree[IDs::Name].toString();
    setTitle (typeName + ": " + name);
    setTooltip (typeName + ": " + name);
    nameLabel.setDescription ("Instrument Name: " + name);
}

void InstrumentComponent::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property)
{
    // Changes in nodes below the tool's own, such as a chord's, arrive here too and must not touch
    // the tile.
    if (node != tree)
        return;

    if (property == IDs::LabelColour)
    {
        tileColour = decodeInstrumentColour (tree);
        repaint();
    }
    else if (property == IDs::Name)
    {
        updateNameTexts();
    }
}

//==============================================================================
void InstrumentComponent::mouseDown (const juce::MouseEvent& event)
{
    if (selectFromMouseEvent (engine, event))
        UserInterfaceServices::service<InspectorContainerComponent> (engine).showInspectable (*this);

    if (! event.mods.isPopupMenu())
        return;

    // Adds the tile only if it is not selected yet, so that a menu opened on one of several
    // selected items keeps them all.
    selectSceneItemIfNotSelected (engine, this);
    showMenu();
}

void InstrumentComponent::showMenu()
{
    // The ids are passed by position, so their order has to match the fields of SceneItemMenuIds.
    // MenuItem starts at 1 because a JUCE menu reports 0 when it is dismissed.
    const SceneItemMenuIds ids { copyItem,       cutItem,         duplicateItem,     deleteItem,
                                 copyColourItem, pasteColourItem, colourSelectorItem };
    showSceneItemMenu (engine, ids, tileColour);
}

//==============================================================================
void InstrumentComponent::lookAndFeelChanged()
{
    juce::Component::lookAndFeelChanged();

    // Set on the components themselves, these colours take precedence over the theme's. Only the
    // accent outline below is looked up again after a theme change.
    for (auto id : { juce::ComboBox::textColourId, juce::ComboBox::outlineColourId, juce::ComboBox::arrowColourId })
        channelBox.setColour (id, juce::Colours::black);

    portLabel.setColour (juce::Label::textColourId, juce::Colours::black);
    nameLabel.setColour (juce::Label::textColourId, juce::Colours::black);
    nameLabel.setColour (juce::Label::outlineWhenEditingColourId, getColourForId (ColourIds::accent));
}

void InstrumentComponent::paint (juce::Graphics& g)
{
    // The second gradient colour lies 0.05 of the colour circle back. Hue wraps, so a red at 0
    // becomes 0.95.
    const auto shifted = tileColour.withHue (tileColour.getHue() - 0.05f);
    paintSceneItemTile (engine, g, *this, tileColour, shifted);
}

void InstrumentComponent::resized()
{
    const auto w = juce::jmax (getWidth() - 16, 0), h = juce::jmax (getHeight() - 16, 0);

    if (typeIcon != nullptr)
        typeIcon->setBounds (8, 8, juce::jmin (w, 20), juce::jmin (h, 20));

    // A 20-pixel column at the right edge: the mute switch centred in its top row.
    const juce::Rectangle<int> column (getWidth() - 8 - 20, 8, 20, 20);
    muteButton.setBounds (column.withSizeKeepingCentre (16, 16));

    // At 200 by 90, w is 184 and c is 128: the controls start at 36, after the icon and its
    // margins, and end at 164, 8 short of the mute column at 172.
    const auto x = 36, c = juce::jmax (w - 20 - 20 - 16, 0);
    const auto rowHeight = juce::jmin (h, 20);
    channelBox.setBounds (x, 8, c, rowHeight);

    // With the full height of 90 the rows start at 8, 36 and 64, and the name ends at 80. In a
    // lower tile the limits bring the later rows down to a height of 0, never below: at 40 the
    // second row would have -4.
    const auto secondY = 8 + rowHeight + 8;
    const auto secondHeight = juce::jlimit (0, 20, getHeight() - 8 - secondY);
    const auto labelWidth = juce::jmin (c, 60);
    portLabel.setBounds (x, secondY, labelWidth, secondHeight);
    portBox.setBounds (x + labelWidth, secondY, c - labelWidth, secondHeight);

    const auto thirdY = secondY + secondHeight + 8;
    nameLabel.setBounds (x, thirdY, c, juce::jlimit (0, 16, getHeight() - 8 - thirdY));
}
