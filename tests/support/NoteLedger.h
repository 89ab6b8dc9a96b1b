#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <tuple>
#include <vector>

/**
    The notes the ports' MIDI leaves sounding, per port, channel and number:
    a note-on of velocity above 0 starts one, a note-off (or a note-on of
    velocity 0) ends one. A note-off with nothing to end is a fault too.
*/
class NoteLedger
{
public:
    void read (const juce::String& port, const std::vector<juce::uint8>& bytes)
    {
        if (bytes.size() < 3 || (bytes[0] & 0xe0) != 0x80)
            return;

        const auto key = std::make_tuple (port, (bytes[0] & 0x0f) + 1, (int) bytes[1]);
        auto& count = sounding[key];

        if ((bytes[0] & 0xf0) == 0x90 && bytes[2] > 0)
        {
            ++count;
            ++started;
        }
        else if (count > 0)
            --count;
        else if (surplus.isEmpty())
            surplus = describe (key);
    }

    /** The notes still sounding, as "port channel/note", and the first note-off that ended nothing. */
    juce::String faults() const
    {
        juce::StringArray found;

        for (const auto& [key, count] : sounding)
            if (count > 0)
                found.add (describe (key) + " sounding" + (count > 1 ? " x" + juce::String (count) : ""));

        if (surplus.isNotEmpty())
            found.add (surplus + " ended without having started");

        return found.joinIntoString ("; ");
    }

    /** How many notes were started in all. */
    int numStarted() const { return started; }

private:
    using Key = std::tuple<juce::String, int, int>;

    static juce::String describe (const Key& key)
    {
        return std::get<0> (key) + " " + juce::String (std::get<1> (key)) + "/" + juce::String (std::get<2> (key));
    }

    std::map<Key, int> sounding;
    juce::String surplus;
    int started = 0;
};
