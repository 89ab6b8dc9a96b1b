#pragma once

#include "model/MidiAssignment.h"

#include <juce_gui_basics/juce_gui_basics.h>

class ArrangementManager;
class KorvelEngine;

/**
    The arrangement manager's MIDI cell: shows which incoming MIDI message
    switches to the arrangement. A double-click arms it, so that the next
    note-on, controller or program change that a MIDI input plays becomes the
    assignment; a second double-click disarms it; the right button offers to
    remove the assignment.
*/
class MIDIAssignComponent : public juce::Component,
                            private juce::ValueTree::Listener
{
public:
    enum State
    {
        idle = 0,
        listening = 1
    };

    /** Assigns MIDI to an arrangement of the engine. */
    MIDIAssignComponent (KorvelEngine& engine, juce::ValueTree arrangement);
    ~MIDIAssignComponent() override;

    State getState() const noexcept { return state; }
    const MidiAssignment& getAssignment() const noexcept { return assignment; }

    /** What the cell shows now. */
    juce::String getDisplayText() const;

    /** How a valid assignment reads: "Pad Controller | CC | 2 | 20", a name over 24 characters shortened to 21 and
     * "...". */
    static juce::String describe (const MidiAssignment& assignment);

    /** Clears the arrangement's assignment, without undo. */
    void removeAssignment();

    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

private:
    ArrangementManager& manager;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    juce::ValueTree arrangement;
    MidiAssignment assignment;
    State state = idle;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MIDIAssignComponent)
};
