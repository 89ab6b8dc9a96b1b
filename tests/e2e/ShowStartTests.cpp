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
    juce::String screenshotFolder() const override
    {
        return juce::String ("show-start/") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }

    /**
        A scene whose mapping outputs set controller 7 of channel 1 to the value as the scene starts and, when
        given a value to leave with, controller 8 to it as the scene stops.
    */
    static juce::String sceneSettingController7 (int number, int value, int leavingValue = -1)
    {
        const auto output = [number] (int id, int controller, int outputValue, bool initialiser)
        {
            return "          <MAPPINGOUTPUT UniqueId=\"" + juce::String (1765900100000 + 10 * number + id) +
                   "\" Mute=\"0\" Solo=\"0\" Name=\"\" Initialiser=\"" + (initialiser ? "1" : "0") +
                   "\" ExitMessage=\"" + (initialiser ? "0" : "1") + "\" OutputValue=\"" + juce::String (outputValue) +
                   "\">\n"
                   "            <MIDIOUTPUT MessageType=\"3\" Channel=\"1\" MIDINumber=\"" +
                   juce::String (controller) +
                   "\" Mute=\"0\" Solo=\"0\" MidiOutputPort=\"Korvel\" NoteLength=\"1000\"/>\n"
                   "          </MAPPINGOUTPUT>\n";
        };

        return "      <SCENE Title=\"Scene " + juce::String (number) +
               "\" IsGlobal=\"0\" IgnoreGlobalScenes=\"0\" IsStartUpScene=\"0\" Description=\"\" Colour=\"\">\n"
               "        <MAPPINGINPUTLIST/>\n"
               "        <MAPPINGOUTPUTLIST>\n" +
               output (0, 7, value, true) + (leavingValue >= 0 ? output (1, 8, leavingValue, false) : juce::String()) +
               "        </MAPPINGOUTPUTLIST>\n"
               "        <CONNECTEDNODELIST/>\n"
               "        <INSTRUMENTLIST/>\n"
               "        <SIGNALPROCESSORLIST/>\n"
               "      </SCENE>\n";
    }

    /** A show of these scenes (so many), the one given current. */
    static juce::String show (const juce::String& scenes, int numScenes, int currentScene)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<KORVEL version=\"2.0.5\" GlobalMute=\"0\" PerformMode=\"0\">\n"
               "  <ARRANGEMENTMANAGER CurrentArrangement=\"0\">\n"
               "    <ARRANGEMENT Name=\"Show\" NumScenes=\"" +
               juce::String (numScenes) + "\" CurrentScene=\"" + juce::String (currentScene) +
               "\" SoloCount=\"0\" AssociatedProjectFileList=\"\" AutoLoadAssociatedFiles=\"0\" "
               "MidiAssignment=\"\">\n" +
               scenes +
               "    </ARRANGEMENT>\n"
               "  </ARRANGEMENTMANAGER>\n"
               "  <DEVICEMANGER CurrentDevice=\"-1\"/>\n"
               "</KORVEL>\n";
    }

    /**
        Starts the program on the show, then asks the remote control for the scene given, whose initialiser sets
        controller 7 to switchedValue; what the port sent before that initialiser.
    */
    std::vector<std::vector<std::uint8_t>> sentAsTheShowStarts (const juce::String& text, int sceneAsked,
                                                                int switchedValue)
    {
        const auto file = user.home.getChildFile ("Show.korvel");
        EXPECT_TRUE (file.replaceWithText (text));
        programArguments = { file.getFullPathName().toStdString() };
        startProgram();
        findMainWindow();
        shoot ("opened");

        // Asked for once the window is up: its initialiser comes out of the port after everything the start sent.
        const auto switchMessage = oscFloatMessage ("/scene", (float) sceneAsked);
        juce::DatagramSocket remote;
        EXPECT_EQ (remote.write ("127.0.0.1", user.controlPort, switchMessage.data(), (int) switchMessage.size()),
                   (int) switchMessage.size());

        const std::vector<std::uint8_t> switched { 0xb0, 7, (std::uint8_t) switchedValue };
        std::vector<std::vector<std::uint8_t>> sentAtStart;

        while (auto message = midi.read (20000))
        {
            if (message->bytes == switched)
            {
                shoot ("switched");
                return sentAtStart;
            }

            sentAtStart.push_back (message->bytes);
        }

        shoot ("switched");
        ADD_FAILURE() << "the initialiser of the scene asked for never came";
        return sentAtStart;
    }
};
} // namespace

TEST_F (ShowStart, TheProjectOnTheCommandLineSendsItsCurrentScenesInitialisersOnceAsTheProgramStarts)
{
    // Its first scene, current, sets controller 7 to 10; the second sets it to 11.
    const auto sent =
        sentAsTheShowStarts (show (sceneSettingController7 (1, 10) + sceneSettingController7 (2, 11), 2, 0), 2, 11);
    EXPECT_EQ (sent, (std::vector<std::vector<std::uint8_t>> { { 0xb0, 7, 10 } }))
        << "the first scene's initialiser, once, and nothing else";
}

TEST_F (ShowStart, AProjectOpenedOnItsSecondSceneSendsOnlyThatScenesInitialisersOnce)
{
    // Scene n sets controller 7 to 10 + n as it starts and controller 8 to 30 + n as it stops; the second is current.
    // The third, asked for once the window is up, ends what the start sent.
    const auto sent =
        sentAsTheShowStarts (show (sceneSettingController7 (1, 11, 31) + sceneSettingController7 (2, 12, 32) +
                                       sceneSettingController7 (3, 13, 33),
                                   3, 1),
                             3, 13);
    EXPECT_EQ (sent, (std::vector<std::vector<std::uint8_t>> { { 0xb0, 7, 12 }, { 0xb0, 8, 32 } }))
        << "the second scene's initialiser, once, and no other scene's messages; then, as the third scene is asked "
           "for, the second's exit message before the third's initialiser";
}
