// The remote control of the built program flooded on its own port over
// loopback, as a desk gone wrong or a stray sender would: valid requests of
// every kind and garbage, as fast as one socket sends them. What the flood
// leaves must end with it, the next "/scene" must make one switch, and
// SIGTERM must end the program at once, during the flood and after it. A
// desk's "song, then part" sent in one burst must end on that part of that
// song. The scenes' initialisers, sent to the program's MIDI port double,
// show each switch. Screenshots go to remote-control/ beside this test
// program.

#include "OwnXServer.h"
#include "PerformerSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace
{
using SteadyClock = std::chrono::steady_clock;

constexpr int numScenes = 3;

/** Initialisers of each scene: a switch is as much work as in a show's project. */
constexpr int outputsPerScene = 150;

/** The controller number of scene n's initialiser. */
constexpr int initialiserController (int scene) { return 20 + scene; }

/** An OSC 1.0 message of int32 and string arguments, as a desk sends one. */
std::vector<std::uint8_t> oscMessage (const std::string& address,
                                      const std::vector<std::variant<int, std::string>>& args)
{
    const auto padded = [] (std::vector<std::uint8_t>& bytes, const std::string& text)
    {
        bytes.insert (bytes.end(), text.begin(), text.end());
        bytes.resize (bytes.size() + 4 - text.size() % 4, 0);
    };

    std::vector<std::uint8_t> bytes;
    std::string tags (",");

    for (const auto& a : args)
        tags += std::holds_alternative<int> (a) ? 'i' : 's';

    padded (bytes, address);
    padded (bytes, tags);

    for (const auto& a : args)
    {
        if (const auto* i = std::get_if<int> (&a))
            for (int shift = 24; shift >= 0; shift -= 8)
                bytes.push_back ((std::uint8_t) ((std::uint32_t) *i >> shift));
        else
            padded (bytes, std::get<std::string> (a));
    }

    return bytes;
}

class RemoteControlSession : public PerformerSession
{
protected:
    juce::String screenshotFolder() const override
    {
        return juce::String ("remote-control/") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }

    /** Three scenes, the first current; each sends one controller to the program's MIDI port as its initialiser. */
    static juce::String project()
    {
        juce::String scenes;

        for (int n = 1; n <= numScenes; ++n)
        {
            juce::String outputs;

            for (int i = 0; i < outputsPerScene; ++i)
                outputs << "          <MAPPINGOUTPUT UniqueId=\"" << (1765900000000 + 100 * n + i)
                        << "\" Mute=\"0\" Solo=\"0\" Name=\"\" Initialiser=\"1\" ExitMessage=\"0\" OutputValue=\"1\">\n"
                           "            <MIDIOUTPUT MessageType=\"3\" Channel=\"1\" MIDINumber=\""
                        << initialiserController (n)
                        << "\" Mute=\"0\" Solo=\"0\" MidiOutputPort=\"Korvel\" NoteLength=\"1000\"/>\n"
                           "          </MAPPINGOUTPUT>\n";

            scenes << "      <SCENE Title=\"Scene " << n
                   << "\" IsGlobal=\"0\" IgnoreGlobalScenes=\"0\" IsStartUpScene=\"0\" Description=\"\" Colour=\"\">\n"
                      "        <MAPPINGINPUTLIST/>\n"
                      "        <MAPPINGOUTPUTLIST>\n"
                   << outputs
                   << "        </MAPPINGOUTPUTLIST>\n"
                      "        <CONNECTEDNODELIST/>\n"
                      "        <INSTRUMENTLIST/>\n"
                      "        <SIGNALPROCESSORLIST/>\n"
                      "      </SCENE>\n";
        }

        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<KORVEL version=\"2.0.5\" GlobalMute=\"0\" PerformMode=\"0\">\n"
               "  <ARRANGEMENTMANAGER CurrentArrangement=\"0\">\n"
               "    <ARRANGEMENT Name=\"Show\" NumScenes=\"3\" CurrentScene=\"0\" SoloCount=\"0\""
               " AssociatedProjectFileList=\"\" AutoLoadAssociatedFiles=\"0\" MidiAssignment=\"\">\n" +
               scenes +
               "    </ARRANGEMENT>\n"
               "  </ARRANGEMENTMANAGER>\n"
               "  <DEVICEMANGER CurrentDevice=\"-1\"/>\n"
               "</KORVEL>\n";
    }

    /**
        Two songs (arrangements) of three parts (scenes) unless asked for
        more, the first part of each current. Part n of song s sets
        controller 10 s + n to 1 as it starts and to 0 as it stops.
    */
    static juce::String songs (int parts = 3)
    {
        const auto output = [] (int song, int part, bool initialiser)
        {
            return "          <MAPPINGOUTPUT UniqueId=\"" +
                   juce::String (1765900200000 + 100 * song + 10 * part + (initialiser ? 1 : 0)) +
                   "\" Mute=\"0\" Solo=\"0\" Name=\"\" Initialiser=\"" + (initialiser ? "1" : "0") +
                   "\" ExitMessage=\"" + (initialiser ? "0" : "1") + "\" OutputValue=\"" + (initialiser ? "1" : "0") +
                   "\">\n"
                   "            <MIDIOUTPUT MessageType=\"3\" Channel=\"1\" MIDINumber=\"" +
                   juce::String (10 * song + part) +
                   "\" Mute=\"0\" Solo=\"0\" MidiOutputPort=\"Korvel\" NoteLength=\"1000\"/>\n"
                   "          </MAPPINGOUTPUT>\n";
        };

        juce::String arrangements;

        for (int song = 1; song <= 2; ++song)
        {
            arrangements << "    <ARRANGEMENT Name=\"Song " << song << "\" NumScenes=\"" << parts
                         << "\" CurrentScene=\"0\" SoloCount=\"0\" AssociatedProjectFileList=\"\""
                            " AutoLoadAssociatedFiles=\"0\" MidiAssignment=\"\">\n";

            for (int part = 1; part <= parts; ++part)
                arrangements << "      <SCENE Title=\"Part " << part
                             << "\" IsGlobal=\"0\" IgnoreGlobalScenes=\"0\" IsStartUpScene=\"0\" Description=\"\""
                                " Colour=\"\">\n"
                                "        <MAPPINGINPUTLIST/>\n"
                                "        <MAPPINGOUTPUTLIST>\n"
                             << output (song, part, true) << output (song, part, false)
                             << "        </MAPPINGOUTPUTLIST>\n"
                                "        <CONNECTEDNODELIST/>\n"
                                "        <INSTRUMENTLIST/>\n"
                                "        <SIGNALPROCESSORLIST/>\n"
                                "      </SCENE>\n";

            arrangements << "    </ARRANGEMENT>\n";
        }

        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<KORVEL version=\"2.0.5\" GlobalMute=\"0\" PerformMode=\"0\">\n"
               "  <ARRANGEMENTMANAGER CurrentArrangement=\"0\">\n" +
               arrangements +
               "  </ARRANGEMENTMANAGER>\n"
               "  <DEVICEMANGER CurrentDevice=\"-1\"/>\n"
               "</KORVEL>\n";
    }

    void startOnProject (const juce::String& text = project(), const juce::String& fileName = "Show.korvel")
    {
        const auto file = user.home.getChildFile (fileName);
        ASSERT_TRUE (file.replaceWithText (text));
        programArguments = { file.getFullPathName().toStdString() };
        startProgram();
        findMainWindow();
        shoot ("opened");
    }

    /** The scene (1 to 3) whose initialiser a message at the port is, or 0 for any other message. */
    static int sceneOf (const PortMessage& message)
    {
        for (int n = 1; n <= numScenes; ++n)
            if (message.bytes.size() == 3 && message.bytes[0] == 0xb0 && message.bytes[1] == initialiserController (n))
                return n;

        return 0;
    }

    /** Reads the port until nothing has come for quietMs, for limitMs at most; the initialisers read, by scene. */
    std::vector<int> readUntilQuiet (int quietMs, int limitMs, bool& quiet)
    {
        std::vector<int> scenes;
        const auto end = SteadyClock::now() + std::chrono::milliseconds (limitMs);
        quiet = false;

        while (SteadyClock::now() < end)
        {
            const auto message = midi.read (quietMs);

            if (! message.has_value())
            {
                quiet = true;
                break;
            }

            scenes.push_back (sceneOf (*message));
        }

        return scenes;
    }

    /** Sends to the program's remote control. */
    void send (const std::vector<std::uint8_t>& bytes)
    {
        sender.write ("127.0.0.1", user.controlPort, bytes.data(), (int) bytes.size());
    }

    /**
        Floods the remote control for the time given, or until stopped: half
        valid requests of every kind (scene 2 never named), half garbage.
        Returns the datagrams sent.
    */
    long flood (std::chrono::milliseconds duration, const std::atomic<bool>* stop = nullptr)
    {
        const std::vector<std::vector<std::uint8_t>> valid {
            oscMessage ("/scene", { 1 }),
            oscMessage ("/scene", { 3 }),
            oscMessage ("/scene/next", {}),
            oscMessage ("/scene/previous", {}),
            oscMessage ("/arrangement", { 1 }),
            oscMessage ("/arrangement/next", {}),
            oscMessage ("/arrangement/previous", {}),
            oscMessage ("/scene/alwaysactive", { 1, 0 }),
            oscMessage ("/scene/exclusive", { 3, 0 }),
            oscMessage ("/global/mute", { 0 }),
            oscMessage ("/scene/send/initialisers", {}),
            oscMessage ("/scene/send/exitmessages", {}),
        };

        const std::vector<std::vector<std::uint8_t>> garbage {
            oscMessage ("/scene", { std::string ("2") }),
            oscMessage ("/1/fader1", { 5 }),
            oscMessage ("/scene/alwaysactive", { 1 }),
            { 'n', 'o', 't', ' ', 'o', 's', 'c' },
            { '/', 's', 'c', 'e', 'n', 'e', 0, 0, ',', 'i', 0, 0, 0 },
        };

        juce::DatagramSocket socket;
        std::mt19937 random (20261217);
        std::vector<std::uint8_t> noise (64);
        long sent = 0;
        const auto end = SteadyClock::now() + duration;

        // Bounded by the time and by a count, whatever the machine's speed.
        while (sent < 20'000'000 && (stop == nullptr || ! stop->load()) &&
               (sent % 256 != 0 || SteadyClock::now() < end))
        {
            const std::vector<std::uint8_t>* bytes = nullptr;

            if (sent % 2 == 0)
            {
                bytes = &valid[(size_t) (random() % valid.size())];
            }
            else if (sent % 7 == 1)
            {
                for (auto& b : noise)
                    b = (std::uint8_t) random();

                bytes = &noise;
            }
            else
            {
                bytes = &garbage[(size_t) (random() % garbage.size())];
            }

            socket.write ("127.0.0.1", user.controlPort, bytes->data(), (int) bytes->size());
            ++sent;
        }

        return sent;
    }

    /** Sends SIGTERM; the milliseconds until the program had ended with 0, or -1 when it did not within 30 s. */
    int endBySigterm()
    {
        const auto start = SteadyClock::now();
        EXPECT_TRUE (korvel->sendSignal (SIGTERM));
        const auto ended = korvel->waitForExit (30000);
        const auto took =
            (int) std::chrono::duration_cast<std::chrono::milliseconds> (SteadyClock::now() - start).count();

        if (! ended)
        {
            shoot ("failed-to-end");
            return -1;
        }

        EXPECT_EQ (korvel->getExitCode(), 0)
            << "it ends as Quit does, not killed by signal " << korvel->getEndingSignal();
        return took;
    }

    juce::DatagramSocket sender;
};
} // namespace

TEST_F (RemoteControlSession, AFloodLeavesNothingBehindTheNextSceneMakesOneSwitchAndSigtermEndsTheProgramAtOnce)
{
    ASSERT_NO_FATAL_FAILURE (startOnProject());
    bool quiet = false;
    readUntilQuiet (1000, 10000, quiet);

    // Three senders: some 150,000 datagrams a second, as the remote control met them. What reaches the MIDI port
    // meanwhile is read as it comes, so that what comes afterwards is what the flood left behind.
    std::atomic<long> sent { 0 }, duringFlood { 0 };
    std::atomic<bool> flooding { true };
    std::thread reader (
        [&]
        {
            while (flooding.load())
                if (midi.read (100).has_value())
                    ++duringFlood;
        });
    std::vector<std::thread> senders;

    for (int i = 0; i < 3; ++i)
        senders.emplace_back ([&] { sent += flood (std::chrono::seconds (10)); });

    for (auto& s : senders)
        s.join();

    flooding = false;
    reader.join();

    const auto floodEnded = SteadyClock::now();

    // What the flood asked for ends with it: the port falls quiet within moments.
    const auto after = readUntilQuiet (1500, 20000, quiet);
    const auto quietAfterMs =
        (int) std::chrono::duration_cast<std::chrono::milliseconds> (SteadyClock::now() - floodEnded).count() - 1500;
    std::cout << sent.load() << " datagrams sent; " << duringFlood.load() << " MIDI messages during the flood, "
              << after.size() << " MIDI messages came after the flood, the last " << quietAfterMs << " ms after it"
              << std::endl;
    shoot ("after-the-flood");
    ASSERT_TRUE (quiet) << "the program still sent initialisers 20 s after the flood";
    // Some 50 ms on a quiet machine; over two seconds were seen where the test ran beside many others and the
    // senders outran the program several times over, which then ends what the flood had asked of it.
    EXPECT_LT (quietAfterMs, 5000) << "initialisers went on after the flood";

    // On the first scene (its initialiser comes unless it was current already): one "/scene 2" makes one switch.
    send (oscMessage ("/scene", { 1 }));
    readUntilQuiet (1500, 10000, quiet);
    ASSERT_TRUE (quiet);
    send (oscMessage ("/scene", { 2 }));
    const auto switched = readUntilQuiet (2000, 20000, quiet);
    EXPECT_TRUE (quiet);
    EXPECT_EQ (switched, std::vector<int> ((size_t) outputsPerScene, 2)) << "one switch to scene 2, and nothing else";

    const auto took = endBySigterm();
    std::cout << "Ended " << took << " ms after SIGTERM" << std::endl;
    ASSERT_GE (took, 0) << "the program did not end on SIGTERM after the flood";
    EXPECT_LT (took, 2000);
}

TEST_F (RemoteControlSession, SigtermDuringAFloodEndsTheProgramAtOnce)
{
    ASSERT_NO_FATAL_FAILURE (startOnProject());
    std::atomic<bool> stop { false };
    std::atomic<long> sent { 0 };
    std::thread flooding ([&] { sent = flood (std::chrono::seconds (60), &stop); });

    // The flood has been at it a while: the program is as busy as it gets.
    std::this_thread::sleep_for (std::chrono::seconds (3));
    const auto took = endBySigterm();
    stop = true;
    flooding.join();

    std::cout << "Ended " << took << " ms after SIGTERM, " << sent.load() << " datagrams sent" << std::endl;
    ASSERT_GE (took, 0) << "the program did not end on SIGTERM during the flood";
    EXPECT_LT (took, 2000);
}

TEST_F (RemoteControlSession, SongThenPartInOneBurstEndsOnThatPartOfThatSongAndTheSavedProjectSaysSo)
{
    ASSERT_NO_FATAL_FAILURE (startOnProject (songs(), "Songs.korvel"));
    const auto controller = [] (int song, int part, int value) {
        return std::vector<std::uint8_t> { 0xb0, (std::uint8_t) (10 * song + part), (std::uint8_t) value };
    };
    ASSERT_TRUE (midi.waitFor (controller (1, 1, 1), 20000)) << "the first song did not start on its first part";

    // One button of a desk: the song, then its part, back to back.
    send (oscMessage ("/arrangement", { 2 }));
    send (oscMessage ("/scene", { 3 }));

    // What reaches the port until the part starts, then until its exit messages, asked for once it has started,
    // mark the end of what the switch sent.
    std::vector<std::vector<std::uint8_t>> sent;
    const auto readUntil = [&] (const std::vector<std::uint8_t>& last)
    {
        while (auto message = midi.read (20000))
        {
            sent.push_back (message->bytes);

            if (message->bytes == last)
                return true;
        }

        return false;
    };

    EXPECT_TRUE (readUntil (controller (2, 3, 1))) << "the third part of the second song did not start";
    send (oscMessage ("/scene/send/exitmessages", {}));
    EXPECT_TRUE (readUntil (controller (2, 3, 0))) << "the current part sent no exit message";
    shoot ("song-then-part");

    // The second song starts on its current part, which then leaves for the third: its initialiser once.
    EXPECT_EQ (sent, (std::vector<std::vector<std::uint8_t>> { controller (2, 1, 1), controller (2, 1, 0),
                                                               controller (2, 3, 1), controller (2, 3, 0) }));

    // Saved as it stands: the second song, on its third part.
    const auto file = user.home.getChildFile ("Songs.korvel");
    const auto written = file.loadFileAsString();
    x->focus (mainWindow);
    x->pressKey ("ctrl+s");
    const auto end = SteadyClock::now() + std::chrono::seconds (20);

    while (file.loadFileAsString() == written && SteadyClock::now() < end)
        std::this_thread::sleep_for (std::chrono::milliseconds (100));

    ASSERT_NE (file.loadFileAsString(), written) << "the project was not saved";
    const auto saved = juce::parseXML (file);
    ASSERT_NE (saved, nullptr);
    const auto* manager = saved->getChildByName ("ARRANGEMENTMANAGER");
    ASSERT_NE (manager, nullptr);
    EXPECT_EQ (manager->getIntAttribute ("CurrentArrangement", -1), 1);
    ASSERT_EQ (manager->getNumChildElements(), 2);
    EXPECT_EQ (manager->getChildElement (0)->getIntAttribute ("CurrentScene", -1), 0);
    EXPECT_EQ (manager->getChildElement (1)->getIntAttribute ("CurrentScene", -1), 2);
}

namespace
{
/** Datagrams the system dropped so far at the UDP socket bound to this port, as /proc/net/udp counts them. */
long udpDropsAt (int port)
{
    std::ifstream table ("/proc/net/udp");
    std::string line;
    long drops = 0;
    std::getline (table, line); // the heading

    while (std::getline (table, line))
    {
        std::istringstream fields (line);
        std::string slot, local, field, last;
        fields >> slot >> local;
        const auto colon = local.find (':');

        if (colon == std::string::npos || std::stoi (local.substr (colon + 1), nullptr, 16) != port)
            continue;

        while (fields >> field)
            last = field;

        drops += last.empty() ? 0 : std::stol (last);
    }

    return drops;
}

/** Parts in each song of the floods' project. */
constexpr int partsOfEachSong = 4;

/** Requests to switch, as a controller gone wrong sends them: scenes and songs, named, next and previous. */
std::vector<std::vector<std::uint8_t>> switchRequests (std::mt19937& random, int count)
{
    std::vector<std::vector<std::uint8_t>> requests;

    for (int i = 0; i < count; ++i)
    {
        switch (random() % 6)
        {
            case 0: requests.push_back (oscMessage ("/scene", { (int) (1 + random() % partsOfEachSong) })); break;
            case 1: requests.push_back (oscMessage ("/scene/next", {})); break;
            case 2: requests.push_back (oscMessage ("/scene/previous", {})); break;
            case 3: requests.push_back (oscMessage ("/arrangement", { (int) (1 + random() % 2) })); break;
            case 4: requests.push_back (oscMessage ("/arrangement/next", {})); break;
            default: requests.push_back (oscMessage ("/arrangement/previous", {})); break;
        }
    }

    return requests;
}

/** Every message at the port double as it comes, read on a thread of its own so that none waits in its socket. */
class PortRecorder
{
public:
    explicit PortRecorder (PortDouble& portToRead)
        : reader (
              [this, &portToRead]
              {
                  while (! stopping)
                  {
                      if (auto message = portToRead.read (50))
                      {
                          const std::lock_guard<std::mutex> held (lock);
                          messages.push_back (std::move (*message));
                          lastArrival = SteadyClock::now();
                      }
                  }
              })
    {
    }

    ~PortRecorder()
    {
        stopping = true;
        reader.join();
    }

    size_t count() const
    {
        const std::lock_guard<std::mutex> held (lock);
        return messages.size();
    }

    std::vector<PortMessage> from (size_t first) const
    {
        const std::lock_guard<std::mutex> held (lock);
        return { messages.begin() + (long) std::min (first, messages.size()), messages.end() };
    }

    /** Waits until nothing has come for quietMs from now on, for limitMs at most; whether the port fell quiet. */
    bool waitForQuiet (int quietMs, int limitMs) const
    {
        const auto asked = SteadyClock::now();
        const auto end = asked + std::chrono::milliseconds (limitMs);

        while (SteadyClock::now() < end)
        {
            {
                const std::lock_guard<std::mutex> held (lock);

                if (SteadyClock::now() - std::max (asked, lastArrival) >= std::chrono::milliseconds (quietMs))
                    return true;
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }

        return false;
    }

private:
    mutable std::mutex lock;
    std::vector<PortMessage> messages;
    SteadyClock::time_point lastArrival = SteadyClock::now();
    std::atomic<bool> stopping { false };
    std::thread reader;
};
} // namespace

// A controller gone wrong, as a performer met it: 2,000 switches of every kind (scenes and songs, named, next and
// previous) within a fraction of a second, then song 2, part 3. The program settles on part 3 of song 2 at once,
// sends nothing more, and Quit is acted on while it is flooded, and ends it after.
TEST_F (RemoteControlSession, AFloodOfSwitchesSettlesAtOnceOnItsLastRequestsAndQuitAnswersDuringAndAfterIt)
{
    errorOutput = user.home.getChildFile ("stderr.txt");
    ASSERT_NO_FATAL_FAILURE (startOnProject (songs (partsOfEachSong), "Songs.korvel"));
    const auto controller = [] (int song, int part, int value) {
        return std::vector<std::uint8_t> { 0xb0, (std::uint8_t) (10 * song + part), (std::uint8_t) value };
    };
    ASSERT_TRUE (midi.waitFor (controller (1, 1, 1), 20000)) << "the first song did not start on its first part";
    const PortRecorder port { midi };
    const auto lastRequests = [&]
    {
        send (oscMessage ("/arrangement", { 2 }));
        send (oscMessage ("/scene", { 3 }));
    };

    for (const unsigned seed : { 1u, 2u, 3u, 4u, 5u, 6u })
    {
        std::mt19937 random (seed);
        const auto requests = switchRequests (random, 2000);

        // Spread over 0.03 to 0.28 s, as the controller sent them.
        const auto spread = std::chrono::microseconds (30000 + random() % 250001);
        const auto dropsBefore = udpDropsAt (user.controlPort);
        const auto firstAfter = port.count();
        const auto start = SteadyClock::now();

        for (size_t i = 0; i < requests.size(); ++i)
        {
            send (requests[i]);

            if (i % 100 == 99)
                std::this_thread::sleep_until (start + spread * (long) (i + 1) / (long) requests.size());
        }

        lastRequests();
        auto lastSentNs = steadyNowNs();
        const auto where = "flood " + std::to_string (seed);
        ASSERT_TRUE (port.waitForQuiet (1500, 20000)) << where << ": the program went on switching for 20 s";

        // A machine too busy to read the flood in time drops some of it at the socket, perhaps the last requests.
        if (const auto dropped = udpDropsAt (user.controlPort) - dropsBefore; dropped > 0)
        {
            std::cout << where << ": " << dropped << " datagrams dropped at the socket; the last two sent again"
                      << std::endl;
            lastRequests();
            lastSentNs = steadyNowNs();
            ASSERT_TRUE (port.waitForQuiet (1500, 20000)) << where;
        }

        // Nothing comes after the last requests when the flood had ended where they ask.
        const auto after = port.from (firstAfter);
        const auto settledMs =
            after.empty() ? 0.0 : std::max (0.0, (double) (after.back().arrivedNs - lastSentNs) / 1.0e6);
        std::cout << where << ": " << after.size() << " MIDI messages, the last " << settledMs
                  << " ms after the last request" << std::endl;
        EXPECT_LT (settledMs, 5000.0) << where << ": settled late (a loaded machine is allowed for)";

        // It stands on part 3 of song 2: that part is the one that sends its initialiser when asked.
        const auto asked = port.count();
        send (oscMessage ("/scene/send/initialisers", {}));
        ASSERT_TRUE (port.waitForQuiet (1500, 20000));
        std::vector<std::vector<std::uint8_t>> initialisers;

        for (const auto& message : port.from (asked))
            initialisers.push_back (message.bytes);

        EXPECT_EQ (initialisers, (std::vector<std::vector<std::uint8_t>> { controller (2, 3, 1) })) << where;
    }

    shoot ("after-the-floods");

    // Flooded again: Ctrl+Q asks whether to save the project the floods changed, as it is flooded, and "Don't
    // Save", the flood going on, ends the program with status 0 and nothing said lost: the switches the flood made
    // as the program closed are let go with the rest (they counted as lost, status 1).
    std::atomic<bool> stop { false };
    std::thread flooding (
        [&]
        {
            std::mt19937 random (7);
            const auto requests = switchRequests (random, 2000);

            for (size_t i = 0; ! stop; ++i)
                send (requests[i % requests.size()]);
        });
    const auto changed = [&]
    {
        for (const auto& w : x->getWindows())
            if (w.id == mainWindow.id)
                return juce::String (w.title).endsWith ("*");

        return false;
    };

    for (auto end = SteadyClock::now() + std::chrono::seconds (20); ! changed() && SteadyClock::now() < end;)
        std::this_thread::sleep_for (std::chrono::milliseconds (100));

    const auto question = opens (
        [&]
        {
            x->focus (mainWindow);
            x->pressKey ("ctrl+q");
        },
        "the question whether to save");
    shoot ("quit-during-a-flood");
    EXPECT_EQ (question.title, "Quit");
    EXPECT_TRUE (answerDontSave (question));
    stop = true;
    flooding.join();

    const auto error = errorOutput.loadFileAsString();
    EXPECT_FALSE (error.contains ("lost")) << error;
}
