#pragma once

// Scenes whose initialisers and exit messages set controllers at the
// program's own MIDI port, and what that port sent, read for certain.

#include "engine/KorvelEngine.h"
#include "outputs/MidiOutputManager.h"
#include "support/MessageLoop.h"
#include "support/RecordingVirtualMidiDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace testing_support
{
using MidiBytes = std::vector<juce::uint8>;

/** A controller of channel 1 set to a value: what a scene's initialiser or exit message sends here. */
struct ControllerSet
{
    int controller = 0, value = 0;

    MidiBytes bytes() const { return { 0xb0, (juce::uint8) controller, (juce::uint8) value }; }
};

/**
    A SCENE node's text whose mapping outputs send to the program's own port:
    one as the scene starts (its initialiser), one as it stops (its exit
    message), each when given. The unique ids are uniqueId and uniqueId + 1.
*/
inline juce::String sceneAtThePort (const juce::String& title, juce::int64 uniqueId,
                                    std::optional<ControllerSet> initialiser, std::optional<ControllerSet> exit = {},
                                    const juce::String& moreOutputs = {})
{
    const auto output = [] (juce::int64 id, const ControllerSet& set, bool asInitialiser)
    {
        return "<MAPPINGOUTPUT UniqueId=\"" + juce::String (id) + "\" Mute=\"0\" Solo=\"0\" Name=\"\" Initialiser=\"" +
               (asInitialiser ? "1" : "0") + "\" ExitMessage=\"" + (asInitialiser ? "0" : "1") + "\" OutputValue=\"" +
               juce::String (set.value) + "\"><MIDIOUTPUT MessageType=\"3\" Channel=\"1\" MIDINumber=\"" +
               juce::String (set.controller) +
               "\" Mute=\"0\" Solo=\"0\" MidiOutputPort=\"Korvel\" NoteLength=\"1000\"/></MAPPINGOUTPUT>";
    };

    return "<SCENE Title=\"" + title +
           "\" IsGlobal=\"0\" IgnoreGlobalScenes=\"0\" IsStartUpScene=\"0\" Description=\"\" Colour=\"\">"
           "<MAPPINGINPUTLIST/><MAPPINGOUTPUTLIST>" +
           (initialiser.has_value() ? output (uniqueId, *initialiser, true) : juce::String()) +
           (exit.has_value() ? output (uniqueId + 1, *exit, false) : juce::String()) + moreOutputs +
           "</MAPPINGOUTPUTLIST><CONNECTEDNODELIST/><INSTRUMENTLIST/><SIGNALPROCESSORLIST/></SCENE>";
}

/** A project of these ARRANGEMENT nodes' texts, the first current. */
inline juce::String projectOfArrangements (const juce::StringArray& arrangements)
{
    return "<KORVEL version=\"2.0.5\" GlobalMute=\"0\" PerformMode=\"0\"><ARRANGEMENTMANAGER "
           "CurrentArrangement=\"0\">" +
           arrangements.joinIntoString ({}) + "</ARRANGEMENTMANAGER><DEVICEMANGER CurrentDevice=\"-1\"/></KORVEL>";
}

/**
    What the program's own port has sent, read for certain: a marker sent
    through the port after everything asked of it until now comes out after
    all of it. Markers are controller 127 of channel 16, which nothing else
    here sends.
*/
class SentAtThePort
{
public:
    explicit SentAtThePort (RecordingVirtualMidiDriver& driverToRead) : driver (driverToRead) {}

    /** Everything the port sent since the last call, markers left out, once all asked of it until now has gone. */
    std::vector<MidiBytes> takeNew (KorvelEngine& engine)
    {
        const MidiBytes marker { 0xbf, 127, (juce::uint8) (++markers % 128) };
        engine.devices().callOnDeviceThread (
            [&outputs = engine.midiOutputs(), n = marker[2]] {
                outputs.sendMessage (MidiOutputManager::virtualPortIndex,
                                     juce::MidiMessage::controllerEvent (16, 127, n));
            });

        std::vector<MidiBytes> taken;

        EXPECT_TRUE (runMessageLoopUntil (
            [&]
            {
                for (auto& bytes : driver.getSentBytesFrom (read))
                {
                    ++read;

                    if (bytes == marker)
                        return true;

                    if (! (bytes.size() == 3 && bytes[0] == 0xbf && bytes[1] == 127))
                        taken.push_back (std::move (bytes));
                }

                return false;
            }))
            << "the marker never came out of the port";

        return taken;
    }

private:
    RecordingVirtualMidiDriver& driver;
    size_t read = 0;
    int markers = 0;
};
} // namespace testing_support
