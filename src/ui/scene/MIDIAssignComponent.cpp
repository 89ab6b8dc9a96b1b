/*
 * Shows the arrangement's MIDI assignment as text and lets the user arm, disarm or clear it. The
 * cell never writes a new assignment itself: it asks the manager to listen, and the result arrives
 * as a change of the arrangement's property. That change is also what ends the listening state and
 * refreshes the text.
 */
#include "ui/scene/MIDIAssignComponent.h"

#include "core/ModelIDs.h"
#include "engine/KorvelEngine.h"
#include "ui/look/ThemeColours.h"

MIDIAssignComponent::MIDIAssignComponent (KorvelEngine& engine, juce::ValueTree arrangementToAssign)
    : manager (engine.arrangements()),
      arrangement (std::move (arrangementToAssign))
{
    setTitle ("MIDI Assignment");
    arrangement.addListener (this);
    assignment.fromString (arrangement[IDs::MidiAssignment].toString());
}

MIDIAssignComponent::~MIDIAssignComponent() { arrangement.removeListener (this); }

juce::String MIDIAssignComponent::describe (const MidiAssignment& a)
{
    auto name = a.getDeviceName();

    // A name of 25 characters becomes 21 + 3 = 24, so the name's part stays within 24.
    if (name.length() > 24)
        name = name.substring (0, 21) + "...";

    return name + " | " + a.getTypeName() + " | " + juce::String (a.getChannel()) + " | " +
           juce::String (a.getNumber());
}

juce::String MIDIAssignComponent::getDisplayText() const
{
    if (state == listening)
        return "Listening for MIDI...";

    return assignment.isValid() ? describe (assignment) : juce::String ("Double-click to assign");
}

// Touches only the tree; the cell's own copy follows in valueTreePropertyChanged.
void MIDIAssignComponent::removeAssignment() { arrangement.setProperty (IDs::MidiAssignment, juce::String(), nullptr); }

void MIDIAssignComponent::mouseDoubleClick (const juce::MouseEvent&)
{
    if (state == idle)
    {
        // Arming this cell disarms any other, whose cell hears it through its arrangement.
        manager.listenForMidiAssignment (arrangement);
        // Set after the call, because a change of this arrangement's assignment during it would
        // put the cell back to idle.
        state = listening;
    }
    else
    {
        manager.stopListeningForMidiAssignment();
        state = idle;
    }

    repaint();
}

void MIDIAssignComponent::mouseDown (const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown())
        return;

    juce::PopupMenu menu;
    // The menu answers later, when the cell may already be deleted, so the callback holds a safe
    // pointer instead of a bare one.
    menu.addItem ("Remove assignment",
                  [safeThis = juce::Component::SafePointer<MIDIAssignComponent> (this)]
                  {
                      if (safeThis != nullptr)
                          safeThis->removeAssignment();
                  });
    menu.showMenuAsync (juce::PopupMenu::Options().withMousePosition());
}

void MIDIAssignComponent::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // A tree listener also hears changes in the nodes below, hence the test of the node itself.
    if (tree != arrangement || property != IDs::MidiAssignment)
        return;

    state = idle;
    // Emptied first, so that nothing of the former assignment remains whatever the new text holds.
    assignment = {};
    assignment.fromString (arrangement[IDs::MidiAssignment].toString());
    repaint();
}

void MIDIAssignComponent::paint (juce::Graphics& g)
{
    const auto strong = state == listening || assignment.isValid();
    g.setFont (juce::Font (12.0f, strong ? juce::Font::bold : juce::Font::italic));
    g.setColour (strong ? getThemedColour (41, 20) : getThemedColour (22, 39));
    g.drawText (getDisplayText(), juce::Rectangle<int> (5, 0, juce::jmax (getWidth() - 10, 0), getHeight()),
                juce::Justification::topLeft, true);
}
