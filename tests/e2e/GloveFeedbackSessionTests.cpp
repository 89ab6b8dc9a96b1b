// What the built program sends back to a 2025 glove, seen where it arrives: the
// simulated glove, started by its script with --print-commands, prints each
// command it receives. A saved project whose first scene vibrates the glove
// when its little finger bends past half way, and whose second scene lights the
// glove's LED as its initialiser; the glove on the network (UDP) and plugged in
// by USB (a pseudo-terminal named to the program as its only serial port). The
// finger is bent by typing into the simulator, the scene is switched by the
// remote control. Screenshots go to glove-feedback/ beside this test program.

#include "PerformerSession.h"
#include "support/PeerProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace
{
juce::File sourceRoot() { return juce::File (KORVEL_TEST_DATA_DIR).getParentDirectory().getParentDirectory(); }

/** The simulated 2025 glove as a person starts it, by its script, from this build. */
std::unique_ptr<PeerProcess> runSimulatedGlove (const std::vector<std::string>& arguments)
{
    std::vector<std::string> command {
        sourceRoot().getChildFile ("scripts/run-simulated-glove").getFullPathName().toStdString()
    };
    command.insert (command.end(), arguments.begin(), arguments.end());
    const auto build = juce::File (KORVEL_TEST_BINARY_DIR).getParentDirectory().getFullPathName().toStdString();
    return std::make_unique<PeerProcess> (command, std::vector<std::string> { "KORVEL_BUILD_DIR=" + build });
}

/** The pseudo-terminal a simulator on one names in its first line ("Pseudo-terminal /dev/pts/N: ..."). */
std::string pseudoTerminalOf (const std::string& firstLine)
{
    const std::string prefix = "Pseudo-terminal ";
    const auto end = firstLine.find (": ");

    if (firstLine.rfind (prefix, 0) != 0 || end == std::string::npos)
        return {};

    return firstLine.substr (prefix.size(), end - prefix.size());
}

/** How the glove reaches the program. */
struct GloveLink
{
    const char* name;
    bool usb;
};

void PrintTo (const GloveLink& link, std::ostream* out) { *out << link.name; }

class GloveFeedbackSession : public PerformerSession,
                             public ::testing::WithParamInterface<GloveLink>
{
protected:
    juce::String screenshotFolder() const override
    {
        auto name = juce::String (::testing::UnitTest::GetInstance()->current_test_info()->name());
        return "glove-feedback/" + name.replaceCharacter ('/', '-');
    }

    void TearDown() override
    {
        korvel.reset();
        glove.reset();
        PerformerSession::TearDown();
    }

    static constexpr int gloveId = 32025;

    /**
        Two scenes and the glove. In the first, current, scene the little
        finger bent past half way plays the glove's vibration effect 15 of
        its list, "Hum 2"; the second lights its LED 3366cc (at half alpha,
        which the glove has no use for) as its initialiser.
    */
    static juce::String project (const std::string& serialNumber, bool usb)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<KORVEL version=\"2.0.5\" GlobalMute=\"0\" PerformMode=\"0\">\n"
               "  <ARRANGEMENTMANAGER CurrentArrangement=\"0\">\n"
               "    <ARRANGEMENT Name=\"Show\" NumScenes=\"2\" CurrentScene=\"0\" SoloCount=\"0\""
               " AssociatedProjectFileList=\"\" AutoLoadAssociatedFiles=\"0\" MidiAssignment=\"\">\n"
               "      <SCENE Title=\"Verse\" IsGlobal=\"0\" IgnoreGlobalScenes=\"0\" IsStartUpScene=\"0\""
               " Description=\"\" Colour=\"\">\n"
               "        <MAPPINGINPUTLIST>\n"
               "          <MAPPINGINPUT UniqueId=\"1766100000001\" LabelColour=\"ff91c3fd\" InputMin=\"0.0\""
               " InputMax=\"1.0\" OutputMin=\"0.0\" OutputMax=\"127.0\" WarpFactor=\"0.0\" OutputValue=\"127\""
               " AltOutputValue=\"0\" OutputVelocitySensitive=\"0\" AltOutputVelocitySensitive=\"0\" ToggleMode=\"0\""
               " MovementThreshold=\"0.5\" MovementThresholdEnabled=\"1\" ThresholdOnsetValue=\"127\""
               " ThresholdReleaseValue=\"0\" ShouldSendValueOnThresholdOnset=\"1\""
               " ShouldSendValueOnThresholdRelease=\"0\" InputValueMode=\"0\" ShouldSendResetMessages=\"0\""
               " ResetMessageValue=\"0\" ResetMessageRampTimeInMilliseconds=\"0\" Name=\"Little finger\""
               " ShouldAutoGenerateName=\"0\" Type=\"0\">\n"
               "            <INPUTCOMBINATION Valid=\"1\" InputEventThreshold=\"0.4000000059604645\" Name=\"\">\n"
               "              <INPUTIDENTIFIER DeviceUniqueId=\"" +
               juce::String (gloveId) +
               "\" InputId=\"Little\" InputType=\"3\" Inverted=\"0\"/>\n"
               "            </INPUTCOMBINATION>\n"
               "          </MAPPINGINPUT>\n"
               "        </MAPPINGINPUTLIST>\n"
               "        <MAPPINGOUTPUTLIST>\n"
               "          <MAPPINGOUTPUT UniqueId=\"1766100000002\" LabelColour=\"ff6ecffc\" Mute=\"0\" Solo=\"0\""
               " Name=\"\" Initialiser=\"0\" ExitMessage=\"0\" OutputValue=\"1\" ViewIsExpanded=\"0\">\n"
               "            <DEVICEFEEDBACKOUTPUT Mute=\"0\" Solo=\"0\" DeviceUniqueId=\"" +
               juce::String (gloveId) +
               "\" OutputIdentifier=\"VibrationMotor\" OutputValue=\"14\" Valid=\"1\"/>\n"
               "          </MAPPINGOUTPUT>\n"
               "        </MAPPINGOUTPUTLIST>\n"
               "        <CONNECTEDNODELIST>\n"
               "          <CONNECTEDNODE SourceUniqueId=\"1766100000001\" DestinationUniqueId=\"1766100000002\""
               " SourcePortNumber=\"0\" DestinationPortNumber=\"0\"/>\n"
               "        </CONNECTEDNODELIST>\n"
               "        <INSTRUMENTLIST/>\n"
               "        <SIGNALPROCESSORLIST/>\n"
               "      </SCENE>\n"
               "      <SCENE Title=\"Chorus\" IsGlobal=\"0\" IgnoreGlobalScenes=\"0\" IsStartUpScene=\"0\""
               " Description=\"\" Colour=\"\">\n"
               "        <MAPPINGINPUTLIST/>\n"
               "        <MAPPINGOUTPUTLIST>\n"
               "          <MAPPINGOUTPUT UniqueId=\"1766100000003\" LabelColour=\"ff6ecffc\" Mute=\"0\" Solo=\"0\""
               " Name=\"\" Initialiser=\"1\" ExitMessage=\"0\" OutputValue=\"1\" ViewIsExpanded=\"0\">\n"
               "            <DEVICEFEEDBACKOUTPUT Mute=\"0\" Solo=\"0\" DeviceUniqueId=\"" +
               juce::String (gloveId) +
               "\" OutputIdentifier=\"LEDColour\" OutputValue=\"803366cc\" Valid=\"1\"/>\n"
               "          </MAPPINGOUTPUT>\n"
               "        </MAPPINGOUTPUTLIST>\n"
               "        <CONNECTEDNODELIST/>\n"
               "        <INSTRUMENTLIST/>\n"
               "        <SIGNALPROCESSORLIST/>\n"
               "      </SCENE>\n"
               "    </ARRANGEMENT>\n"
               "  </ARRANGEMENTMANAGER>\n"
               "  <DEVICEMANGER CurrentDevice=\"0\">\n"
               "    <DEVICE DeviceType=\"OndoGloveV2Device\" DeviceUniqueId=\"" +
               juce::String (gloveId) + "\" UserDeviceName=\"Ondo Glove Left\" Mute=\"0\" Hand=\"0\" SerialNumber=\"" +
               juce::String (serialNumber) + "\" SensorModuleConnectionType=\"" + juce::String (usb ? 2 : 4) +
               "\"/>\n"
               "  </DEVICEMANGER>\n"
               "</KORVEL>\n";
    }

    /**
        Starts the simulated glove, on the network or plugged in by USB, and
        the program on the project, which connects the glove by itself.
    */
    void startGloveAndProgram()
    {
        const auto serialNumber = "OG-" + std::to_string (getpid()) + "-feedback";
        std::vector<std::string> arguments { "--print-commands", "--sn", serialNumber };

        if (GetParam().usb)
            arguments.insert (arguments.begin(), "--usb");
        else
            arguments.insert (arguments.end(), { "--announce", std::to_string (user.announcementPort) });

        glove = runSimulatedGlove (arguments);
        const auto described = glove->readLine (30000);
        ASSERT_TRUE (described.has_value()) << "the simulated glove did not start";

        if (GetParam().usb)
        {
            const auto terminal = pseudoTerminalOf (*described);
            ASSERT_FALSE (terminal.empty()) << *described;
            extraEnvironment.push_back ("SENSORLINK_SERIAL_PORTS_DOUBLE=" + terminal);
        }

        const auto file = user.home.getChildFile ("Glove Feedback.korvel");
        ASSERT_TRUE (file.replaceWithText (project (serialNumber, GetParam().usb)));
        programArguments = { file.getFullPathName().toStdString() };
        startProgram();
        findMainWindow();
        shoot ("opened");

        // Connected, the program asks the glove for its versions.
        ASSERT_TRUE (waitForPrinted (R"(Received {"firmware_version":null})", 60000))
            << "the program did not connect the glove";
        ASSERT_TRUE (waitForTileConnected (20000)) << "the glove's tile did not show it connected";
        shoot ("connected");
    }

    /** Reads what the simulated glove prints until it prints this line; false when it did not within the time. */
    bool waitForPrinted (const std::string& line, int timeoutMs)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

        while (std::chrono::steady_clock::now() < end)
        {
            if (auto next = glove->readLine (100))
            {
                printed.push_back (*next);

                if (*next == line)
                    return true;
            }
        }

        return false;
    }

    bool wasPrinted (const std::string& line) const
    {
        return std::find (printed.begin(), printed.end(), line) != printed.end();
    }

    /** An OSC 1.0 message of one int32, as a desk sends "/scene 2". */
    static std::vector<std::uint8_t> oscIntMessage (const std::string& address, int value)
    {
        std::vector<std::uint8_t> bytes (address.begin(), address.end());
        bytes.resize ((address.size() / 4 + 1) * 4, 0);
        bytes.insert (bytes.end(), { ',', 'i', 0, 0 });

        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back ((std::uint8_t) ((std::uint32_t) value >> shift));

        return bytes;
    }

    std::unique_ptr<PeerProcess> glove;

    /** Every line the simulated glove printed so far, its first (where it is reached) left out. */
    std::vector<std::string> printed;

    // What the glove receives: effect 15 of the glove's list is number 119, sent as the accessory text 119 and a
    // line feed; the colour as its red, green and blue bytes in upper-case hexadecimal, without its alpha.
    static constexpr const char* vibrationArrived = R"(Received {"accessory":"119\n"})";
    static constexpr const char* ledArrived = R"(Received {"led":"#3366CC"})";
};
} // namespace

TEST_P (GloveFeedbackSession, ABentFingerVibratesTheGloveAndTheNextScenesInitialiserLightsItsLed)
{
    ASSERT_NO_FATAL_FAILURE (startGloveAndProgram());

    // The little finger, bent past half way by typing into the simulator, plays the vibration effect. Straightened
    // and bent again while nothing arrives: a bend of a glove still settling into its stream is not lost for good.
    bool vibrated = false;

    for (int bend = 0; ! vibrated && bend < 10; ++bend)
    {
        ASSERT_TRUE (glove->writeLine ("flex 0.1"));
        ASSERT_TRUE (glove->writeLine ("flex 0.8"));
        vibrated = waitForPrinted (vibrationArrived, 6000);
    }

    shoot ("bent");
    ASSERT_TRUE (vibrated) << "no vibration reached the glove";
    EXPECT_FALSE (wasPrinted (ledArrived)) << "the second scene's initialiser went out before it was switched to";

    // "/scene 2" on the remote control's port: the second scene becomes current and sends its initialiser. Asked
    // again while nothing arrives, in case a datagram was lost; asking for the current scene again sends nothing.
    juce::DatagramSocket sender;
    const auto request = oscIntMessage ("/scene", 2);
    bool lit = false;

    for (int ask = 0; ! lit && ask < 6; ++ask)
    {
        sender.write ("127.0.0.1", user.controlPort, request.data(), (int) request.size());
        lit = waitForPrinted (ledArrived, 10000);
    }

    shoot ("switched");
    EXPECT_TRUE (lit) << "the second scene's LED colour did not reach the glove";
}

INSTANTIATE_TEST_SUITE_P (OverEachLink, GloveFeedbackSession,
                          ::testing::Values (GloveLink { "Udp", false }, GloveLink { "UsbPseudoTerminal", true }),
                          [] (const ::testing::TestParamInfo<GloveLink>& info)
                          { return std::string (info.param.name); });

namespace
{
/** The host's side of a simulated glove's pseudo-terminal, raw, as a serial port is opened. */
struct HostSide
{
    explicit HostSide (const std::string& name) : fd (::open (name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC))
    {
        termios settings {};

        if (fd >= 0 && ::tcgetattr (fd, &settings) == 0)
        {
            ::cfmakeraw (&settings);
            ::tcsetattr (fd, TCSANOW, &settings);
        }
    }

    ~HostSide()
    {
        if (fd >= 0)
            ::close (fd);
    }

    const int fd;
};

/** Reads the host's side on a thread of its own, as a serial port's owner does, handing on each line it reads. */
class HostLines
{
public:
    HostLines (const HostSide& host, std::function<void (const std::string& line)> onLine)
        : reader ([this, fd = host.fd, onLine = std::move (onLine)] { read (fd, onLine); })
    {
    }

    ~HostLines() { stop(); }

    /** Returns once nothing more is read. */
    void stop()
    {
        reading = false;

        if (reader.joinable())
            reader.join();
    }

private:
    void read (int fd, const std::function<void (const std::string&)>& onLine)
    {
        std::string pending;
        char buffer[4096];

        while (reading)
        {
            pollfd p { fd, POLLIN, 0 };

            if (::poll (&p, 1, 50) <= 0)
                continue;

            const auto n = ::read (fd, buffer, sizeof (buffer));

            if (n <= 0)
                continue;

            pending.append (buffer, (std::size_t) n);

            for (auto end = pending.find ('\n'); end != std::string::npos; end = pending.find ('\n'))
            {
                onLine (pending.substr (0, end));
                pending.erase (0, end + 1);
            }
        }
    }

    std::atomic<bool> reading { true };
    std::thread reader;
};
} // namespace

TEST (GloveSimulator, PrintsEachCommandItReceivesAndGoesOnAnsweringAndStreamingWhileNobodyReadsWhatItPrints)
{
    // Its standard output is a pipe that is not read until the end: what it prints fills it long before.
    PeerProcess simulator ({ KORVEL_SENSORLINK_SIM, "--pty", "--glove", "--print-commands", "--sn",
                             "OG-" + std::to_string (getpid()) + "-prints" });
    const auto described = simulator.readLine (10000);
    ASSERT_TRUE (described.has_value()) << "the simulated glove did not start";
    const auto terminal = pseudoTerminalOf (*described);
    ASSERT_FALSE (terminal.empty()) << *described;
    HostSide host (terminal);
    ASSERT_GE (host.fd, 0) << "cannot open " << terminal;

    // Each command is printed as some 27 bytes: 6000 of them are more than twice what a pipe holds.
    constexpr int commands = 6000;
    std::vector<std::string> sent;

    for (int i = 0; i < commands; ++i)
    {
        char text[32];
        std::snprintf (text, sizeof (text), R"({"led":"#%06X"})", i * 2731);
        sent.push_back (text);
    }

    // The host reads as it writes, as a serial port's owner does: the answers (each command echoed) and the stream.
    std::atomic<int> answers { 0 }, streamLinesAfterAnswers { 0 };
    HostLines reader (host,
                      [&] (const std::string& line)
                      {
                          if (line.rfind (R"({"led":)", 0) == 0)
                              ++answers;
                          else if (line.find ("Q,") != std::string::npos && answers == commands)
                              ++streamLinesAfterAnswers;
                      });

    const auto waitFor = [] (const std::function<bool()>& holds, int timeoutMs)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

        while (! holds() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for (std::chrono::milliseconds (20));

        return holds();
    };

    // Written a few at a time and answered before the next few go, so that the glove's input never overflows.
    for (int i = 0; i < commands; i += 20)
    {
        std::string chunk;

        for (int j = i; j < std::min (commands, i + 20); ++j)
            chunk += sent[(std::size_t) j] + "\n";

        for (std::size_t done = 0; done < chunk.size();)
        {
            const auto n = ::write (host.fd, chunk.data() + done, chunk.size() - done);

            if (n > 0)
                done += (std::size_t) n;
            else
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }

        if (! waitFor ([&] { return answers >= std::min (commands, i + 20); }, 30000))
            break;
    }

    const bool allAnswered = answers == commands;
    const bool streaming = waitFor ([&] { return streamLinesAfterAnswers >= 10; }, 30000);
    reader.stop();

    EXPECT_TRUE (allAnswered) << answers.load() << " of " << commands
                              << " commands answered while what the glove printed went unread";
    EXPECT_TRUE (streaming) << "the glove stopped streaming while what it printed went unread";

    // Read at last, it printed every command, in order.
    std::vector<std::string> printed;

    while (printed.size() < (std::size_t) commands)
    {
        const auto line = simulator.readLine (10000);

        if (! line)
            break;

        if (line->rfind (R"(Received {"led")", 0) == 0)
            printed.push_back (*line);
    }

    ASSERT_EQ (printed.size(), (std::size_t) commands);

    for (int i = 0; i < commands; ++i)
        ASSERT_EQ (printed[(std::size_t) i], "Received " + sent[(std::size_t) i]) << i;
}

TEST (GloveSimulator, OnlyEnterAlonePressesTheButtonAndFlexTakesOnlyBendsFrom0To1)
{
    // Started by its script, as a person starts it, plugged in by USB: its stream is read where a host reads it.
    auto simulator = runSimulatedGlove ({ "--usb", "--sn", "OG-" + std::to_string (getpid()) + "-lines" });
    const auto described = simulator->readLine (30000);
    ASSERT_TRUE (described.has_value()) << "the simulated glove did not start";
    const auto terminal = pseudoTerminalOf (*described);
    ASSERT_FALSE (terminal.empty()) << *described;
    HostSide host (terminal);
    ASSERT_GE (host.fd, 0) << "cannot open " << terminal;

    // What the glove streams: its button's lines, its flex lines with a finger outside 0 to 1, and the last bend of
    // its fingers when they all had one.
    std::atomic<int> presses { 0 }, releases { 0 }, outsideTheRange { 0 };
    std::atomic<float> lastCommonBend { -1.0f };
    HostLines reader (host,
                      [&] (const std::string& text)
                      {
                          const auto line = juce::String (text).trim();
                          const auto fields = juce::StringArray::fromTokens (line, ",", {});

                          if (line == "S,0,1")
                              ++presses;
                          else if (line == "S,0,0")
                              ++releases;
                          else if (fields.size() == 10 && fields[0] == "S") // "S", a time, eight fingers
                          {
                              bool alike = true;

                              for (int i = 2; i < 10; ++i)
                              {
                                  const auto bend = fields[i].getFloatValue();
                                  outsideTheRange += (bend < 0.0f || bend > 1.0f) ? 1 : 0;
                                  alike = alike && fields[i] == fields[2];
                              }

                              if (alike)
                                  lastCommonBend = fields[2].getFloatValue();
                          }
                      });

    const std::string help = "Enter alone presses or releases the button; \"flex 0.7\" bends every finger to 0.7 (0 "
                             "straight to 1 bent). Ctrl+C ends it.";
    const struct
    {
        const char* typed;
        std::string answer;
    } lines[] = {
        { "Flex 0.5", help },
        { "help", help },
        { "bogus", help },
        { "flex 1.5",
          "flex 1.5 is outside 0 to 1: 0 is a straight finger, 1 a bent one; the fingers stay as they were" },
        { "flex -0.2", "flex -0.2 is outside 0 to 1: 0 is a straight finger, 1 a bent one; the fingers stay as they "
                       "were" },
        { "flex 0.5x", "flex wants a number from 0 (straight) to 1 (bent), such as \"flex 0.7\"" },
        { "flex 0.75", "Every finger bent to 0.75" },
        { "   ", help }, // a line of spaces or a tab is not Enter alone
        { "\t", help },
        { " \r", help },
        { "", "Button pressed" },
        { "\r", "Button released" }, // Enter as a terminal may send it
    };

    for (const auto& line : lines)
    {
        ASSERT_TRUE (simulator->writeLine (line.typed));
        const auto answer = simulator->readLine (20000);
        ASSERT_TRUE (answer.has_value()) << "no answer to \"" << line.typed << "\"";
        EXPECT_EQ (*answer, line.answer) << "typed \"" << line.typed << "\"";
    }

    // The glove streams on: what it streamed after the last line shows every line's effect, and no other.
    const auto streamedSince = std::chrono::steady_clock::now();

    while (releases < 1 && std::chrono::steady_clock::now() - streamedSince < std::chrono::seconds (20))
        std::this_thread::sleep_for (std::chrono::milliseconds (20));

    reader.stop();
    EXPECT_EQ (presses.load(), 1) << "only Enter alone presses the button";
    EXPECT_EQ (releases.load(), 1);
    EXPECT_EQ (outsideTheRange.load(), 0) << "a bend outside 0 to 1 reached the glove's stream";
    EXPECT_FLOAT_EQ (lastCommonBend.load(), 0.75f) << "the fingers did not stay bent to 0.75";
}
