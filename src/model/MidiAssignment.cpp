/*
 * Decodes raw MIDI bytes, to learn a trigger from one message and to recognise it in later ones.
 * Either setFromMessage or fromString fills the fields and sets valid, and matches refuses
 * everything while valid is false. The byte helpers check the message's size and return 0 or -1
 * for a missing byte, so nothing is read past its end.
 */
#include "model/MidiAssignment.h"

namespace
{
int statusOf (const juce::MidiMessage& message) noexcept
{
    return message.getRawDataSize() > 0 ? message.getRawData()[0] : 0;
}

/** Channel 1-16 of a channel message, 0 for a system message. */
int channelOf (const juce::MidiMessage& message) noexcept
{
    const auto status = statusOf (message);
    // Status 0x92 has the low nibble 2 and gives channel 3.
    return status < 0xf0 ? (status & 0x0f) + 1 : 0;
}

/** The data byte at index 1 or 2, or -1 when the message is too short to carry it. */
int dataByte (const juce::MidiMessage& message, int index) noexcept
{
    return message.getRawDataSize() > index ? message.getRawData()[index] : -1;
}

int highNibble (const juce::MidiMessage& message) noexcept { return statusOf (message) & 0xf0; }
} // namespace

void MidiAssignment::setFromMessage (const juce::String& name, const juce::MidiMessage& message)
{
    deviceName = name;
    channel = channelOf (message);

    const auto status = statusOf (message);
    int learnedType = undefined;

    // The range 0x80 to 0x9f takes in note-off and note-on on all 16 channels. The bytes 0x91, 60,
    // 100 give a note on channel 2 with number 60.
    if ((status & 0xf0) == 0xb0)
        learnedType = controller;
    else if (status >= 0x80 && status <= 0x9f)
        learnedType = note;
    else if ((status & 0xf0) == 0xc0)
        learnedType = programChange;

    const auto firstDataByte = dataByte (message, 1);

    // A truncated message carries no number to learn.
    if (learnedType == undefined || firstDataByte < 0)
    {
        // Type and number keep their earlier values here, while the device name and channel are
        // already the new ones; valid tells whether the set can be used.
        valid = false;
        return;
    }

    type = learnedType;
    number = firstDataByte;
    valid = true;
}

bool MidiAssignment::matches (const juce::String& name, const juce::MidiMessage& message) const
{
    if (! valid || name != deviceName || channelOf (message) != channel)
        return false;

    switch (type)
    {
        case controller:
            // A button that sends 127 when pressed and 0 when let go therefore triggers once. The
            // test above 0 also turns away a missing byte, which reads as -1.
            return highNibble (message) == 0xb0 && dataByte (message, 1) == number && dataByte (message, 2) > 0;
        case note: return highNibble (message) == 0x90 && dataByte (message, 2) > 0 && dataByte (message, 1) == number;
        case programChange: return highNibble (message) == 0xc0 && dataByte (message, 1) == number;
        default: return false;
    }
}

bool MidiAssignment::isAssignable (const juce::MidiMessage& message)
{
    switch (highNibble (message))
    {
        case 0x90: return dataByte (message, 2) > 0;
        // Value 0 is enough to learn a controller, though matches waits for one above 0; this only
        // asks that the byte is there.
        case 0xb0: return dataByte (message, 2) >= 0;
        case 0xc0: return dataByte (message, 1) >= 0;
        default: return false;
    }
}

juce::String MidiAssignment::toString() const
{
    return deviceName + ";" + juce::String (type) + ";" + juce::String (channel) + ";" + juce::String (number);
}

void MidiAssignment::fromString (const juce::String& text)
{
    if (text.isEmpty())
    {
        valid = false;
        return;
    }

    juce::StringArray pieces;
    pieces.addTokens (text, ";", {});

    if (pieces.size() != 4)
    {
        valid = false;
        return;
    }

    deviceName = pieces[0];
    type = pieces[1].getIntValue();
    channel = pieces[2].getIntValue();
    number = pieces[3].getIntValue();
    // Means that there were four fields, not that they make sense: text that is no number reads as
    // 0, and a type of 0 matches nothing.
    valid = true;
}

juce::String MidiAssignment::getTypeName() const
{
    switch (type)
    {
        case note: return "NOTE";
        case controller: return "CC";
        case programChange: return "PC";
        default: return "Undefined";
    }
}

bool MidiAssignment::operator== (const MidiAssignment& other) const noexcept
{
    return deviceName == other.deviceName && type == other.type && channel == other.channel && number == other.number;
}
