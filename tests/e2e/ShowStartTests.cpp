// The start of a show on the built program: the project named on its
// command line, as a double-click on it starts the program, opens with the
// initialisers of its current scene at the program's own MIDI port (its
// datagram double), once. Screenshots go to show-start/ beside this test
// program.

#include "PerformerSession.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
class ShowStart : public PerformerSession
{
protected:
    juce::String screenshotFolder() const override { return "show-start"; }

    /** A scene whose one mapping output sets controller 7 of channel 1 to the value as the scene starts. */
    static juce::String sceneSettingController7 (int number, int value)
    {
        return "      <SCENE Title=\"Scene " + juce::String (number) +
               "\" IsGlobal=\"0\" IgnoreGlobalScenes=\"0\" IsStartUpScene=\"0\" Description=\"\" Colour=\"\">\n"
               "        <MAPPINGINPUTLIST/>\n"
               "        <MAPPINGOUTPUTLIST>\n"
               "          <MAPPINGOUTPUT UniqueId=\"" +
               juce::String (1765900100000 + number) +
               "\" Mute=\"0\" Solo=\"0\" Name=\"\" Initialiser=\"1\" ExitMessage=\"0\" OutputValue=\"" +
               juce::String (value) +
               "\">\n"
               "            <MIDIOUTPUT MessageType=\"3\" Channel=\"1\" MIDINumber=\"7\" Mute=\"0\" Solo=\"0\""
               " MidiOutputPort=\"Korvel\" NoteLength=\"1000\"/>\n"
               "          </MAPPINGOUTPUT>\n"
               "        </MAPPINGOUTPUTLIST>\n"
               "        <CONNECTEDNODELIST/>\n"
               "        <INSTRUMENTLIST/>\n"
               "        <SIGNALPROCESSORLIST/>\n"
               "      </SCENE>\n";
    }

    /** The show: its first scene, current, sets controller 7 to 10; the second sets it to 11. */
    static juce::String show()
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<KORVEL version=\"2.0.5\" GlobalMute=\"0\" PerformMode=\"0\">\n"
               "  <ARRANGEMENTMANAGER CurrentArrangement=\"0\">\n"
               "    <ARRANGEMENT Name=\"Show\" NumScenes=\"2\" CurrentScene=\"0\" SoloCount=\"0\""
               " AssociatedProjectFileList=\"\" AutoLoadAssociatedFiles=\"0\" MidiAssignment=\"\">\n" +
               sceneSettingController7 (1, 10) + sceneSettingController7 (2, 11) +
               "    </ARRANGEMENT>\n"
               "  </ARRANGEMENTMANAGER>\n"
               "  <DEVICEMANGER CurrentDevice=\"-1\"/>\n"
               "</KORVEL>\n";
    }
};
} // namespace

TEST_F (ShowStart, TheProjectOnTheCommandLineSendsItsCurrentScenesInitialisersOnceAsTheProgramStarts)
{
    const auto file = user.home.getChildFile ("Show.korvel");
    ASSERT_TRUE (file.replaceWithText (show()));
    programArguments = { file.getFullPathName().toStdString() };
    startProgram();
    findMainWindow();
    shoot ("opened");

    // The second scene, asked for over the remote control once the window is up: its initialiser comes out of the
    // port after everything the start sent.
    const auto secondScene = oscFloatMessage ("/scene", 2.0f);
    juce::DatagramSocket remote;
    ASSERT_EQ (remote.write ("127.0.0.1", user.controlPort, secondScene.data(), (int) secondScene.size()),
               (int) secondScene.size());

    const std::vector<std::uint8_t> controller7To11 { 0xb0, 7, 11 };
    std::vector<std::vector<std::uint8_t>> sentAtStart;
    bool switched = false;

    while (auto message = midi.read (20000))
    {
        if (message->bytes == controller7To11)
        {
            switched = true;
            break;
        }

        sentAtStart.push_back (message->bytes);
    }

    shoot ("second-scene");
    ASSERT_TRUE (switched) << "the second scene's initialiser never came";
    EXPECT_EQ (sentAtStart, (std::vector<std::vector<std::uint8_t>> { { 0xb0, 7, 10 } }))
        << "the first scene's initialiser, once, and nothing else";
}
