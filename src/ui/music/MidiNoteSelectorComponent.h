#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

/**
    The piano keyboard of the chord and melody editors. Its keys are switches:
    pressing or dragging changes nothing, releasing the mouse on a key turns
    that key on or off on MIDI channel 1 of the owner's keyboard state, and the
    owner, listening to the state, writes the change into its model. One note
    can be highlighted (the one the owner reports as just played).
*/
class MidiNoteSelectorComponent : public juce::MidiKeyboardComponent,
                                  public juce::SettableTooltipClient
{
public:
    MidiNoteSelectorComponent (juce::MidiKeyboardState& state, Orientation orientation);

    /** −1, or a note outside the shown keys, highlights nothing. */
    void setHighlightedNote (int note);
    int getHighlightedNote() const noexcept { return highlightedNote; }

    /** Every channel turned 255 − (255 − c) × 5/7, alpha kept. */
    static juce::Colour brighten (juce::Colour colour);

    /** Every channel turned c × 5/7, alpha kept. */
    static juce::Colour darken (juce::Colour colour);

    /** A key's outline: its rectangle with the two lower corners rounded. */
    static juce::Path makeKeyShape (juce::Rectangle<float> area);

    void mouseDrag (const juce::MouseEvent&) override;
    void lookAndFeelChanged() override;

protected:
    void drawWhiteNote (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                        juce::Colour lineColour, juce::Colour textColour) override;
    void drawBlackNote (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                        juce::Colour noteFillColour) override;
    bool mouseDownOnKey (int midiNoteNumber, const juce::MouseEvent& e) override;
    void mouseUpOnKey (int midiNoteNumber, const juce::MouseEvent& e) override;

private:
    juce::MidiKeyboardState& keyboardState;
    int highlightedNote = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiNoteSelectorComponent)
};
