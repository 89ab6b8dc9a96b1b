/*
 * Binds a set of controls to one MIDI output node and keeps the form in step with its message
 * type. The number boxes and the port chooser share the node's properties directly, while the type
 * chooser writes through comboBoxChanged(). Every property change comes back through
 * valueTreePropertyChanged(), which caches the type and calls resized(). That method is therefore
 * more than layout: it also sets captions, visibility and the description of the number.
 */
#include "ui/mapping/MIDIOutputComponent.h"

#include "model/UndoController.h"
#include "outputs/MidiOutputDevice.h"
#include "outputs/OutputIDs.h"
#include "ui/look/Tooltips.h"

namespace
{
constexpr auto controllerRangeText = "MIDI control change values must be between 0 and 127";
constexpr auto noteRangeText = "MIDI note values must be between 0 and 127";
constexpr int numMessageTypes = 6;

/** Controllers whose standard purpose makes sending them to other devices risky. */
bool hasSpecialPurpose (int controller)
{
    // The top range is open because the only caller passes numbers already checked to be below
    // 128.
    return (controller >= 0 && controller <= 11) || controller == 32 || (controller >= 64 && controller <= 69) ||
           (controller >= 96 && controller <= 101) || controller >= 120;
}

// Pitch bend and program change have no row for a note or controller number.
bool showsNumberRow (int type)
{
    return type != MidiOutputDevice::pitchBend && type != MidiOutputDevice::programChange;
}
} // namespace

MIDIOutputComponent::MIDIOutputComponent (Engine& engineToUse)
    : engine (engineToUse),
      portChooser (engineToUse),
      warningIcon ("warning_24px", juce::Colours::black, juce::Colours::white)
{
    portLabel.setText ("Output Port", juce::dontSendNotification);
    portLabel.setTooltip (Tooltips::getTooltip (77));
    addAndMakeVisible (portLabel);
    portChooser.setTooltip (Tooltips::getTooltip (77));
    addAndMakeVisible (portChooser);

    messageTypeLabel.setText ("Message Type", juce::dontSendNotification);
    messageTypeLabel.setTooltip (Tooltips::getTooltip (78));
    addAndMakeVisible (messageTypeLabel);

    // Item ids are the type plus 1, because a ComboBox keeps id 0 for "nothing selected". A type
    // without a name is left out, and the ids of the others still match their types.
    for (int type = 0; type < numMessageTypes; ++type)
        if (const auto name = MidiOutputDevice::getMessageTypeName (type); name.isNotEmpty())
            messageTypeChooser.addItem (name, type + 1);

    addAndMakeVisible (messageTypeChooser);

    channelLabel.setText ("Channel", juce::dontSendNotification);
    channelLabel.setTooltip (Tooltips::getTooltip (79));
    addAndMakeVisible (channelLabel);
    channelBox.setRange (1, 16, "MIDI channel values must be between 1 and 16");
    channelBox.label.setTooltip (Tooltips::getTooltip (79));
    addAndMakeVisible (channelBox);

    numberLabel.setText ("Number", juce::dontSendNotification);
    numberLabel.setTooltip (Tooltips::getTooltip (80));
    addAndMakeVisible (numberLabel);
    numberBox.setRange (0, 127, controllerRangeText);
    numberBox.label.setTooltip (Tooltips::getTooltip (80));
    addAndMakeVisible (numberBox);

    noteLengthLabel.setText ("Note Length (ms)", juce::dontSendNotification);
    addAndMakeVisible (noteLengthLabel);
    noteLengthBox.setRange (0, 100000, {});
    addAndMakeVisible (noteLengthBox);

    warningIcon.setAlpha (0.7f);
    warningIcon.setTooltip (Tooltips::getTooltip (75));
    addAndMakeVisible (warningIcon);
    descriptionLabel.setTooltip (Tooltips::getTooltip (76));
    addAndMakeVisible (descriptionLabel);

    messageTypeChooser.setTooltip (Tooltips::getTooltip (78));
    messageTypeChooser.addListener (this);
}

MIDIOutputComponent::~MIDIOutputComponent()
{
    messageTypeChooser.removeListener (this);
    node.removeListener (this);
}

// Moves the listener and all bound values from the old node to the new one. On the first call
// there is no registration to remove, which does no harm.
void MIDIOutputComponent::setOutputTree (juce::ValueTree newNode)
{
    node.removeListener (this);
    node = newNode;
    node.addListener (this);

    // The port is a setting of the rig rather than of the mapping: changing it is no undo step.
    auto* undo = UndoController::getUndoManager (engine);
    portChooser.value.referTo (node.getPropertyAsValue (IDs::MidiOutputPort, nullptr));
    channelBox.value.referTo (node.getPropertyAsValue (IDs::Channel, undo));
    numberBox.value.referTo (node.getPropertyAsValue (IDs::MIDINumber, undo));
    noteLengthBox.value.referTo (node.getPropertyAsValue (IDs::NoteLength, undo));

    // Binding sends no property change, so the cached type and the form are brought up to date by
    // hand.
    messageType = (int) node[IDs::MessageType];
    resized();
}

// Runs for every property, not just the type: a new number also needs its description, and perhaps
// the warning, worked out again. Calling resized() directly does this although the bounds are the
// same.
void MIDIOutputComponent::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&)
{
    messageType = (int) node[IDs::MessageType];
    resized();
}

void MIDIOutputComponent::comboBoxChanged (juce::ComboBox* chooser)
{
    // The type check keeps a choice made before any node is bound from writing to an invalid tree.
    // Taking 1 off the id undoes the offset used when the items were added.
    if (chooser == &messageTypeChooser && node.hasType (IDs::MIDIOUTPUT))
        node.setProperty (IDs::MessageType, messageTypeChooser.getSelectedId() - 1,
                          UndoController::getUndoManager (engine));
}

// Must run after each change of type or number, not only of size. Visibility is settled first,
// because the positions further down depend on whether the warning icon is showing.
void MIDIOutputComponent::resized()
{
    const auto numberRow = showsNumberRow (messageType);
    numberLabel.setVisible (numberRow);
    numberBox.setVisible (numberRow);

    if (messageType == MidiOutputDevice::controlChange)
    {
        numberBox.setRange (0, 127, controllerRangeText);
        numberLabel.setText ("CC Number", juce::dontSendNotification);
    }
    else
    {
        numberBox.setRange (0, 127, noteRangeText);
        numberLabel.setText ("Note Number", juce::dontSendNotification);
        // For notes updateNumberDescription() leaves the icon alone, and for types without a
        // number row it is not called, so a warning left from a controller has to be cleared here.
        warningIcon.setVisible (false);
    }

    // Comes before the description is updated, which may hide the label again for a controller
    // that has no standard name.
    descriptionLabel.setVisible (numberRow);

    if (numberRow)
        updateNumberDescription();

    // Showing the type must not write it: only a choice made in the chooser reaches the node.
    messageTypeChooser.setSelectedId (messageType + 1, juce::dontSendNotification);

    portLabel.setBounds (0, 10, 100, 20);
    portChooser.setBounds (110, 10, 150, 20);
    messageTypeLabel.setBounds (0, 40, 100, 20);
    messageTypeChooser.setBounds (110, 40, 150, 20);
    channelLabel.setBounds (0, 70, 100, 20);
    channelBox.setBounds (110, 70, 40, 20);
    numberLabel.setBounds (0, 100, 100, 20);
    numberBox.setBounds (110, 100, 40, 20);

    // The number box ends at 150, so this is 160. With the warning showing, the icon takes 160 to
    // 180 and the text 180 to 380; without it the text starts at 160 and runs to the right edge.
    const auto descriptionX = numberBox.getRight() + 10;

    if (warningIcon.isVisible())
    {
        warningIcon.setBounds (descriptionX, numberBox.getY(), 20, 20);
        descriptionLabel.setBounds (warningIcon.getRight(), warningIcon.getY(), 200, 20);
    }
    else
    {
        descriptionLabel.setBounds (descriptionX, numberBox.getY(), getWidth() - descriptionX, 20);
    }

    const auto timedNote = messageType == MidiOutputDevice::noteWithLength;
    noteLengthBox.setVisible (timedNote);
    noteLengthLabel.setVisible (timedNote);

    if (timedNote)
    {
        // A timed note replaces the wide description with a narrow one of 40, just enough for a
        // note name, and puts the length box behind it at x = 200.
        descriptionLabel.setBounds (descriptionX, numberBox.getY(), 40, 20);
        noteLengthBox.setBounds (descriptionLabel.getRight(), numberBox.getY(), 90, 20);
        noteLengthLabel.setSize (100, 20);
        // Only x counts here: the box spans 200 to 290, so the caption of 100 is centred on 245
        // and starts at 195. The next call keeps that x and sets y to 70, one row above the box.
        noteLengthLabel.setCentrePosition (noteLengthBox.getBounds().getCentreX(), 0);
        noteLengthLabel.setTopLeftPosition (noteLengthLabel.getX(),
                                            noteLengthBox.getY() + (noteLengthBox.getHeight() - 20) / 2 - 30);
    }
}

void MIDIOutputComponent::updateNumberDescription()
{
    // A node without the property reads as 0 and is described as number 0.
    const auto number = (int) node[IDs::MIDINumber];

    if (messageType == MidiOutputDevice::controlChange)
    {
        // The range check comes first, so a number outside 0 to 127 counts as unnamed. The name
        // can also be null for a number within the range.
        const auto* name =
            juce::isPositiveAndBelow (number, 128) ? juce::MidiMessage::getControllerName (number) : nullptr;
        const auto named = name != nullptr;

        descriptionLabel.setText (named ? juce::String (name) : juce::String(), juce::dontSendNotification);
        descriptionLabel.setVisible (named);
        // The warning needs a name as well as a special purpose: 7 (volume) shows both text and
        // icon, 74 only its name, and an unnamed controller neither.
        warningIcon.setVisible (named && hasSpecialPurpose (number));
    }
    else if (showsNumberRow (messageType))
    {
        // Octaves are counted with middle C as C3, so note 60 reads "C3" and note 0 "C-2". Numbers
        // out of range give an empty text.
        const auto text = juce::isPositiveAndBelow (number, 128)
                              ? juce::MidiMessage::getMidiNoteName (number, true, true, 3)
                              : juce::String();
        descriptionLabel.setText (text, juce::dontSendNotification);
    }
}
