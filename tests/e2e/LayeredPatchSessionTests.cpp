// A project whose one scene multiplies every value along paths that double
// with every layer, in the built program: forty layers of two inverts, each
// wired to both inverts of the next, between an OSC fader and a MIDI
// controller. One datagram must send a bounded number of messages, the
// program must say why where the performer looks, and Quit and SIGTERM must
// end it at once, however busy its device thread. Screenshots go to
// layered-patch/ beside this test program.

#include "OwnXServer.h"
#include "PerformerSession.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace
{
using SteadyClock = std::chrono::steady_clock;

constexpr int layers = 40;

class LayeredPatch : public PerformerSession
{
protected:
    juce::String screenshotFolder() const override
    {
        return juce::String ("layered-patch/") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }

    /** The project: an OSC interface on the port given, its fader through the layers to controller 20 of channel 2. */
    static juce::String layeredProject (int oscPort)
    {
        const juce::int64 inputId = 1765800000000, outputId = 1765800000001, firstInvertId = 1765800001000;

        juce::String processors, cords;
        auto cord = [&cords] (juce::int64 from, juce::int64 to)
        {
            cords << "        <CONNECTEDNODE SourceUniqueId=\"" << from << "\" DestinationUniqueId=\"" << to
                  << "\" SourcePortNumber=\"0\" DestinationPortNumber=\"0\"/>\n";
        };

        for (int i = 0; i < 2 * layers; ++i)
            processors << "        <SIGNALPROCESSOR UniqueId=\"" << (firstInvertId + i)
                       << "\" ProcessorId=\"invert\"/>\n";

        for (int i = 0; i < 2; ++i)
        {
            cord (inputId, firstInvertId + i);
            cord (firstInvertId + 2 * (layers - 1) + i, outputId);
        }

        for (int layer = 0; layer + 1 < layers; ++layer)
            for (int from = 0; from < 2; ++from)
                for (int to = 0; to < 2; ++to)
                    cord (firstInvertId + 2 * layer + from, firstInvertId + 2 * (layer + 1) + to);

        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<KORVEL version=\"2.0.5\" GlobalMute=\"0\" PerformMode=\"0\">\n"
               "  <ARRANGEMENTMANAGER CurrentArrangement=\"0\">\n"
               "    <ARRANGEMENT Name=\"Layers\" NumScenes=\"1\" CurrentScene=\"0\" SoloCount=\"0\""
               " AssociatedProjectFileList=\"\" AutoLoadAssociatedFiles=\"0\" MidiAssignment=\"\">\n"
               "      <SCENE Title=\"Forty Layers\" IsGlobal=\"0\" IgnoreGlobalScenes=\"0\" IsStartUpScene=\"0\""
               " Description=\"\" Colour=\"\">\n"
               "        <MAPPINGINPUTLIST>\n"
               "          <MAPPINGINPUT UniqueId=\"" +
               juce::String (inputId) +
               "\" InputMin=\"0.0\" InputMax=\"1.0\" OutputMin=\"0.0\" OutputMax=\"127.0\" WarpFactor=\"0.0\""
               " Name=\"Fader\" ShouldAutoGenerateName=\"0\" Type=\"1\">\n"
               "            <INPUTCOMBINATION Valid=\"1\" InputEventThreshold=\"0.4\" Name=\"\">\n"
               "              <INPUTIDENTIFIER DeviceUniqueId=\"36005\" InputId=\"OSC_fader\" InputType=\"3\""
               " Inverted=\"0\"/>\n"
               "            </INPUTCOMBINATION>\n"
               "          </MAPPINGINPUT>\n"
               "        </MAPPINGINPUTLIST>\n"
               "        <MAPPINGOUTPUTLIST>\n"
               "          <MAPPINGOUTPUT UniqueId=\"" +
               juce::String (outputId) +
               "\" Mute=\"0\" Solo=\"0\" Name=\"\" Initialiser=\"0\" ExitMessage=\"0\" OutputValue=\"1\">\n"
               "            <MIDIOUTPUT MessageType=\"3\" Channel=\"2\" MIDINumber=\"20\" Mute=\"0\" Solo=\"0\""
               " MidiOutputPort=\"Korvel\" NoteLength=\"1000\"/>\n"
               "          </MAPPINGOUTPUT>\n"
               "        </MAPPINGOUTPUTLIST>\n"
               "        <CONNECTEDNODELIST>\n" +
               cords +
               "        </CONNECTEDNODELIST>\n"
               "        <INSTRUMENTLIST/>\n"
               "        <SIGNALPROCESSORLIST>\n" +
               processors +
               "        </SIGNALPROCESSORLIST>\n"
               "      </SCENE>\n"
               "    </ARRANGEMENT>\n"
               "  </ARRANGEMENTMANAGER>\n"
               "  <DEVICEMANGER CurrentDevice=\"-1\">\n" +
               oscInterfaceDevice (36005, oscPort) +
               "  </DEVICEMANGER>\n"
               "</KORVEL>\n";
    }

    /** Starts the program on the project and waits until its OSC interface listens. */
    void startOnLayeredProject()
    {
        const auto project = user.home.getChildFile ("Layers.korvel");
        ASSERT_TRUE (project.replaceWithText (layeredProject (oscPort)));
        programArguments = { project.getFullPathName().toStdString() };
        startProgram();
        findMainWindow();

        const auto end = SteadyClock::now() + std::chrono::seconds (20);

        while (! isUdpPortBound (oscPort) && SteadyClock::now() < end)
            std::this_thread::sleep_for (std::chrono::milliseconds (50));

        ASSERT_TRUE (isUdpPortBound (oscPort)) << "the OSC interface did not listen";
        shoot ("opened");
    }

    void sendFader (float value)
    {
        const auto bytes = oscFloatMessage ("/fader", value);
        sender.write ("127.0.0.1", oscPort, bytes.data(), (int) bytes.size());
    }

    /** Keeps sending the fader, as fast as the socket takes it, until stopped. */
    struct Flood
    {
        explicit Flood (LayeredPatch& session)
            : thread (
                  [this, &session]
                  {
                      juce::DatagramSocket socket;
                      const auto bytes = oscFloatMessage ("/fader", 0.25f);

                      // Some 50,000 a second: far more than the device thread gets through.
                      while (! stopped.load())
                      {
                          socket.write ("127.0.0.1", session.oscPort, bytes.data(), (int) bytes.size());

                          if (++sent % 50 == 0)
                              std::this_thread::sleep_for (std::chrono::milliseconds (1));
                      }
                  })
        {
        }

        ~Flood()
        {
            stopped = true;
            thread.join();
        }

        std::atomic<bool> stopped { false };
        std::atomic<long> sent { 0 };
        std::thread thread;
    };

    /**
        Ends the program one way while a flood of values keeps its device
        thread busy: the action returns the moment the program was told to
        end. Milliseconds from then until it had ended, or -1.
    */
    int endWhileFlooded (const std::function<SteadyClock::time_point()>& toldToEnd)
    {
        Flood flood (*this);

        // The flood has reached the port: the device thread is at work.
        if (! midi.read (5000).has_value())
        {
            ADD_FAILURE() << "nothing reached the MIDI port while values flooded in";
            return -1;
        }

        const auto start = toldToEnd();
        const auto ended = korvel->waitForExit (30000);
        const auto took =
            (int) std::chrono::duration_cast<std::chrono::milliseconds> (SteadyClock::now() - start).count();
        std::cout << "Ended after " << took << " ms with " << flood.sent.load() << " datagrams sent" << std::endl;

        if (! ended)
            shoot ("failed-to-end");

        return ended ? took : -1;
    }

    /** How the scene list's row of the first scene shows a warning: pixels of the warning colour in it. */
    int warningPixelsInSceneRow()
    {
        const auto shot = x->takeScreenshot();
        const auto origin = x->current (mainWindow).bounds.getPosition();
        int count = 0;

        for (int y = sceneRow.getY(); y < sceneRow.getBottom(); ++y)
            for (int dx = sceneRow.getX(); dx < sceneRow.getRight(); ++dx)
            {
                const auto c = shot.getPixelAt (origin.x + dx, origin.y + y);

                if (c.getRed() > 200 && c.getGreen() < 120 && c.getBlue() < 120)
                    ++count;
            }

        return count;
    }

    const int oscPort = unusedLoopbackUdpPort();
    juce::DatagramSocket sender;

    /** The first row of the sidebar's scene list, in the main window. */
    const juce::Rectangle<int> sceneRow { 8, 333, 334, 21 };
};
} // namespace

TEST_F (LayeredPatch, OneDatagramSendsABoundedNumberOfMessagesTheSceneSaysWhyAndQuitEndsTheProgramAtOnce)
{
    ASSERT_NO_FATAL_FAILURE (startOnLayeredProject());
    EXPECT_EQ (warningPixelsInSceneRow(), 0) << "a warning before anything was sent";

    // One value: the messages stop coming, long before 2^40 of them, or the 1,024 of ten layers.
    sendFader (0.5f);
    int received = 0;
    const auto end = SteadyClock::now() + std::chrono::seconds (30);

    while (SteadyClock::now() < end && midi.read (2000).has_value())
        ++received;

    std::cout << "One datagram sent " << received << " MIDI messages" << std::endl;
    EXPECT_GT (received, 0) << "the value did not get through at all";
    EXPECT_LT (received, 1024);

    // The scene says so in its row of the scene list.
    const auto shown = SteadyClock::now() + std::chrono::seconds (5);

    while (warningPixelsInSceneRow() == 0 && SteadyClock::now() < shown)
        std::this_thread::sleep_for (std::chrono::milliseconds (100));

    shoot ("cut-short");
    EXPECT_GT (warningPixelsInSceneRow(), 0) << "the scene's row shows no warning";

    // An edit: a mapping output added to the scene. The project as it opened was unedited.
    x->focus (mainWindow);
    x->click (at (1080, 370));
    x->pressKey ("shift+O");
    x->settle (500);

    // Ctrl+Q, with values flooding in, then "Don't Save": the edit is not saved, so it asks.
    const auto took = endWhileFlooded (
        [&]
        {
            const auto question = opens (
                [&]
                {
                    x->focus (mainWindow);
                    x->pressKey ("ctrl+q");
                },
                "the question whether to save");
            EXPECT_EQ (question.title, "Quit");
            x->focus (question);
            const auto clicked = SteadyClock::now();
            x->click (question.bounds.getPosition() + Point (175, 110)); // "Don't Save"
            return clicked;
        });
    ASSERT_GE (took, 0) << "Quit did not end the program";
    EXPECT_LT (took, 2000);
}

TEST_F (LayeredPatch, OneTermSignalEndsTheProgramAtOnceWhileValuesFloodIn)
{
    ASSERT_NO_FATAL_FAILURE (startOnLayeredProject());

    const auto took = endWhileFlooded (
        [&]
        {
            const auto sent = SteadyClock::now();
            EXPECT_TRUE (korvel->sendSignal (SIGTERM));
            return sent;
        });
    ASSERT_GE (took, 0) << "SIGTERM did not end the program";
    EXPECT_LT (took, 2000);
    EXPECT_EQ (korvel->getExitCode(), 0) << "it ended by signal " << korvel->getEndingSignal();
}
