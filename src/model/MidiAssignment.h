#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/**
    One incoming MIDI trigger that selects an arrangement: a note-on, a
    controller or a program change on one channel of one named MIDI input.
    Stored in a project as text, the four fields joined by ";"
    ("Keys;2;2;7" is controller 7 on channel 2 of the input Keys).
*/
class MidiAssignment
{
public:
    enum Type
    {
        undefined = 0,
        note = 1,
        controller = 2,
        programChange = 3
    };

    MidiAssignment() = default;

    /** Learns the trigger from a message; anything but a note, controller or program change leaves it invalid. */
    void setFromMessage (const juce::String& deviceName, const juce::MidiMessage& message);

    /**
        Whether the message triggers this assignment: a note-on above velocity
        0, a controller above value 0, or the program change, on the same
        channel of the same input.
    */
    bool matches (const juce::String& deviceName, const juce::MidiMessage& message) const;

    /** Whether a message can be learned: a note-on above velocity 0, any controller, a program change. */
    static bool isAssignable (const juce::MidiMessage& message);

    juce::String toString() const;

    /** Reads the text form; text that does not split into exactly four fields leaves it invalid. */
    void fromString (const juce::String& text);

    /** "NOTE", "CC", "PC" or "Undefined". */
    juce::String getTypeName() const;

    /** Same input, type, channel and number; validity is not compared. */
    bool operator== (const MidiAssignment& other) const noexcept;
    bool operator!= (const MidiAssignment& other) const noexcept { return ! operator== (other); }

    const juce::String& getDeviceName() const noexcept { return deviceName; }
    int getType() const noexcept { return type; }
    int getChannel() const noexcept { return channel; }
    int getNumber() const noexcept { return number; }
    bool isValid() const noexcept { return valid; }

private:
    juce::String deviceName;
    int type = undefined;
    int channel = 0;
    int number = 0;
    bool valid = false;
};
