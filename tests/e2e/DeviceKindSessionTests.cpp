// Each kind of device, end to end in the built program: its simulated peer (or,
// for the OSC interface, another program's OSC) on loopback or on a private bus.
// Most kinds are added from the devices panel, connected from their tile and
// mapped by hand to a MIDI output; the OSC interface comes in a project holding
// the device and one mapping, handed to the running program as a file manager
// hands one over. The test reads the exact bytes at the program's MIDI port
// double and how long they took.

#include "OwnXServer.h"
#include "PerformerSession.h"
#include "PortDouble.h"
#include "ProgramUser.h"
#include "core/ModelIDs.h"
#include "devices/DeviceIDs.h"
#include "support/MockBluez.h"
#include "support/PeerProcess.h"
#include "support/SimulatedDuverGlove.h"
#include "support/SimulatedMocapSender.h"
#include "support/SimulatedSuitStreamer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include <unistd.h>

namespace
{
int unusedLoopbackUdpPort()
{
    juce::DatagramSocket probe;
    probe.bindToPort (0, "127.0.0.1");
    return probe.getBoundPort();
}

std::int64_t steadyNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds> (
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

/** The median and 99th percentile of the times taken, written beside the screenshots and printed. */
void reportLatency (std::vector<double> micros, const juce::File& folder, const std::string& what)
{
    if (micros.empty())
        return;

    std::sort (micros.begin(), micros.end());
    const auto median = micros[micros.size() / 2];
    const auto p99 = micros[std::min (micros.size() - 1, micros.size() * 99 / 100)];
    std::ofstream (folder.getChildFile ("latency.txt").getFullPathName().toStdString())
        << "samples " << micros.size() << "\nmedian_us " << median << "\np99_us " << p99 << "\n";
    std::cout << what << " to MIDI bytes at the port: median " << median << " us, 99th percentile " << p99
              << " us over " << micros.size() << std::endl;
}

class DeviceKindSession : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::signal (SIGPIPE, SIG_IGN);
        const juce::String testName (::testing::UnitTest::GetInstance()->current_test_info()->name());
        shots = juce::File (KORVEL_TEST_BINARY_DIR).getChildFile ("e2e/device-kinds").getChildFile (testName);
        shots.deleteRecursively();
        shots.createDirectory();

        const auto failure = xServer.start();
        ASSERT_TRUE (failure.empty()) << failure;
        x = xServer.session.get();
    }

    void TearDown() override
    {
        copies.clear();
        x = nullptr;
        xServer.stop();
    }

    /** Settings of the environment the program is started with, beyond the user's own. */
    std::vector<std::string> extraEnvironment;

    /** Starts the program, then hands it the project as a second start does, and waits for its title. */
    bool openInProgram (const juce::ValueTree& project, const juce::String& fileName)
    {
        const auto file = user.home.getChildFile (fileName);

        const auto xml = project.createXml();

        if (xml == nullptr || ! xml->writeTo (file))
        {
            ADD_FAILURE() << "the project could not be written";
            return false;
        }

        start();

        if (! waitForWindowTitled ("[Untitled Project]"))
            return false;

        auto& later = start ({ file.getFullPathName().toStdString() });

        if (! later.waitForExit (15000))
        {
            ADD_FAILURE() << "the later start did not end";
            return false;
        }

        return waitForWindowTitled ("[" + fileName.toStdString() + "]");
    }

    /** Waits for a window whose title starts with this one. */
    bool waitForWindowTitled (const std::string& title, int timeoutMs = 30000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

        while (std::chrono::steady_clock::now() < end)
        {
            for (const auto& w : x->getWindows())
                if (w.title.rfind (title, 0) == 0)
                    return true;

            std::this_thread::sleep_for (std::chrono::milliseconds (100));
        }

        ADD_FAILURE() << "no window titled " << title;
        shoot ("failed");
        return false;
    }

    void shoot (const std::string& name)
    {
        x->exposeAll();
        x->settle (300);
        juce::FileOutputStream out (shots.getChildFile (juce::String (name) + ".png"));

        if (out.openedOk())
            juce::PNGImageFormat().writeImageToStream (x->takeScreenshot(), out);
    }

    juce::File shots;
    OwnXServer xServer;
    XSession* x = nullptr;
    ProgramUser user;
    PortDouble midi;

private:
    PeerProcess& start (std::vector<std::string> arguments = {})
    {
        arguments.insert (arguments.begin(), KORVEL_PROGRAM);
        auto environment = user.environment (xServer.display, midi.port());
        environment.insert (environment.end(), extraEnvironment.begin(), extraEnvironment.end());
        copies.push_back (std::make_unique<PeerProcess> (arguments, environment));
        return *copies.back();
    }

    std::vector<std::unique_ptr<PeerProcess>> copies;
};

/** A project kept among the test data. */
juce::ValueTree readProject (const char* name)
{
    const auto xml = juce::parseXML (juce::File (KORVEL_TEST_DATA_DIR).getChildFile ("projects").getChildFile (name));
    return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
}

/** An OSC 1.0 message with one float argument, as any controller program would send it. */
std::vector<std::uint8_t> oscFloatMessage (const std::string& address, float value)
{
    std::vector<std::uint8_t> bytes (address.begin(), address.end());
    const auto pad = [&bytes]
    {
        do
            bytes.push_back (0);
        while (bytes.size() % 4 != 0);
    };
    pad();
    bytes.insert (bytes.end(), { ',', 'f' });
    pad();
    std::uint32_t bits;
    std::memcpy (&bits, &value, sizeof (bits));

    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back ((std::uint8_t) (bits >> shift));

    return bytes;
}

/**
    A new project on a program started by a user who switched on every device
    kind; the test adds its device from the devices panel and maps it by hand.
*/
class HandMappedDevice : public PerformerSession
{
protected:
    HandMappedDevice()
        : PerformerSession (true, { "EnableSensorModuleDevice", "EnableIMUMocapDevice", "EnableXsensSuitDevice" })
    {
    }

    juce::String screenshotFolder() const override
    {
        return juce::String ("device-kinds/") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }

    /**
        Maps one input of the device by hand: its group and row in the input
        browser dragged onto the canvas, a new MIDI output set to the kind,
        channel and number, and the patch cord between them.
    */
    void mapInput (int groupRow, int inputRow, MidiKind kind, int channel, int number)
    {
        showInputGroup (groupRow);
        shoot ("input-group");
        dragInputOntoCanvas (inputRow);
        addMidiOutput (kind, channel, number);
        drawCord();
    }
};
} // namespace

TEST_F (DeviceKindSession, AnOscFaderSentToTheOscInterfaceMovesItsMappedController)
{
    // The project as a person would keep it, on a port no other program here holds.
    auto project = readProject ("OscInterface.korvel");
    ASSERT_TRUE (project.isValid());
    const auto port = unusedLoopbackUdpPort();
    project.getChildWithName (IDs::DEVICEMANGER).getChild (0).setProperty (IDs::ReceivePort, port, nullptr);
    ASSERT_TRUE (openInProgram (project, "Faders.korvel"));

    juce::DatagramSocket controller;
    const auto send = [&] (float value)
    {
        const auto bytes = oscFloatMessage ("/fader", value);
        const auto sent = steadyNowNs();
        controller.write ("127.0.0.1", port, bytes.data(), (int) bytes.size());
        return sent;
    };

    // The device binds its port as the project loads: until then a message may be lost.
    std::optional<PortMessage> first;

    for (int attempt = 0; attempt < 20 && ! first; ++attempt)
    {
        send (127.0f);
        first = midi.waitForController (127, 500);
    }

    ASSERT_TRUE (first) << "no controller at the port from the OSC fader";
    // Channel 2, controller 7; the fader's 0..127 spans the controller's 0..127.
    EXPECT_EQ (first->bytes, (std::vector<std::uint8_t> { 0xb1, 0x07, 0x7f }));
    midi.drain();

    for (const auto& [sentValue, expected] : std::vector<std::pair<float, int>> { { 0.0f, 0 },
                                                                                  { 31.75f, 32 },
                                                                                  { 200.0f, 127 },
                                                                                  { 95.25f, 95 } })
    {
        send (sentValue);
        const auto m = midi.waitForController (expected);
        ASSERT_TRUE (m) << "no controller for /fader " << sentValue;
        EXPECT_EQ (m->bytes, (std::vector<std::uint8_t> { 0xb1, 0x07, (std::uint8_t) expected })) << sentValue;
    }

    shoot ("mapped");

    // From the datagram leaving the controller to the bytes at the port.
    std::vector<double> micros;

    for (int i = 0; i < 200; ++i)
    {
        const auto value = (i % 2 == 0) ? 0.0f : 127.0f;
        const auto sent = send (value);

        if (auto m = midi.waitForController ((int) value, 2000))
            micros.push_back ((double) (m->arrivedNs - sent) / 1000.0);

        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    EXPECT_GE (micros.size(), 195u) << "fader moves lost on the way to the port";
    reportLatency (micros, shots, "OSC datagram");
}

TEST_F (HandMappedDevice, TheSimulatedSensorModulesAccessoryButtonPlaysItsMappedNote)
{
    // A serial number of its own, so that no other simulated module on the machine is taken for it.
    const auto serial = "IMU-" + std::to_string (getpid());
    PeerProcess module ({ KORVEL_SENSORLINK_SIM, "--udp", "0", "--buttons", "--announce", "--rate", "50", "--name",
                          "IMU Module " + std::to_string (getpid()), "--sn", serial });
    ASSERT_TRUE (module.readLine (10000).has_value()) << "the simulated module did not start";
    startOnNewProject();
    addDevice (MenuEntry::imuModule);
    shoot ("added");
    ASSERT_TRUE (connectThroughWindow ([&] { return waitForTileConnected (8000); }))
        << "the module was not connected from its tile";

    // "Button A Down" of its "Buttons" to note 65 of channel 1.
    mapInput (3, 1, MidiKind::note, 1, 65);

    // Each press of the simulated module also presses or releases button A on its accessory line, and button A
    // held is mapped to note 65 of channel 1 at full velocity.
    const auto press = [&]() -> std::int64_t
    {
        if (! module.writeLine (""))
            return 0;

        const auto said = module.readLine (5000);
        return said && said->rfind ("sent ", 0) == 0 ? std::stoll (said->substr (5)) : 0;
    };

    const std::vector<std::uint8_t> note65 { 0x90, 65, 127 };
    std::optional<PortMessage> first;

    for (int attempt = 0; attempt < 30 && ! first; ++attempt)
    {
        ASSERT_NE (press(), 0) << "the simulated module took no press";
        first = midi.waitFor (note65, 1000, false);
    }

    ASSERT_TRUE (first) << "no note at the port from the module's button A";
    shoot ("connected");

    // Released, then pressed again a moment later, as a hand would: each second press plays the note. The
    // presses stay further apart than the combinations' 100 ms latch, which holds back an event sooner than that.
    std::vector<double> micros;

    for (int i = 0; i < 12; ++i)
    {
        ASSERT_NE (press(), 0);
        midi.drain();
        std::this_thread::sleep_for (std::chrono::milliseconds (300));
        const auto sent = press();
        ASSERT_NE (sent, 0);

        if (auto m = midi.waitFor (note65, 2000, false))
            micros.push_back ((double) (m->arrivedNs - sent) / 1000.0);
    }

    EXPECT_EQ (micros.size(), 12u) << "presses lost on the way to the port";
    reportLatency (micros, "Sensor module accessory button");
}

TEST_F (HandMappedDevice, TheSimulatedMocapsHeadTurnMovesItsMappedController)
{
    startOnNewProject();
    addDevice (MenuEntry::imuMocap);
    shoot ("added");
    // Its head turn (among "Head" inputs) to controller 7 of channel 2.
    mapInput (6, 2, MidiKind::controller, 2, 7);

    // The garment's own port: the program listens there and nowhere else.
    SimulatedMocapSender garment (5000);
    const auto turn = [&] (double degrees)
    {
        const auto sent = steadyNowNs();
        garment.send (SimulatedMocapSender::fullPose (degrees));
        return sent;
    };

    // The head turn's -180..180 degrees span the controller's 0..127.
    std::optional<PortMessage> first;

    for (int attempt = 0; attempt < 20 && ! first; ++attempt)
    {
        turn (180.0);
        first = midi.waitForController (127, 500);
    }

    ASSERT_TRUE (first) << "no controller at the port from the mocap's head turn";
    EXPECT_EQ (first->bytes, (std::vector<std::uint8_t> { 0xb1, 0x07, 0x7f }));

    for (const auto& [degrees, expected] : std::vector<std::pair<double, int>> { { -180.0, 0 }, { 90.0, 95 }, { -90.0, 32 } })
    {
        turn (degrees);
        const auto m = midi.waitForController (expected);
        ASSERT_TRUE (m) << "no controller for a head turn of " << degrees;
        EXPECT_EQ (m->bytes, (std::vector<std::uint8_t> { 0xb1, 0x07, (std::uint8_t) expected })) << degrees;
    }

    shoot ("mapped");

    std::vector<double> micros;

    for (int i = 0; i < 200; ++i)
    {
        const auto left = i % 2 == 0;
        const auto sent = turn (left ? -90.0 : 90.0);

        if (auto m = midi.waitForController (left ? 32 : 95, 2000))
            micros.push_back ((double) (m->arrivedNs - sent) / 1000.0);

        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    EXPECT_GE (micros.size(), 195u) << "poses lost on the way to the port";
    reportLatency (micros, "Mocap datagram");
}

TEST_F (HandMappedDevice, TheSimulatedHandTrackersHandMovesItsMappedController)
{
    // The simulated runtime in the vendor's library's place; left to itself it streams a right hand circling
    // above the tracker.
    extraEnvironment.push_back (std::string ("LD_LIBRARY_PATH=") + KORVEL_LEAPSIM_DIR);
    startOnNewProject();
    addDevice (MenuEntry::leapMotion);
    shoot ("added");
    // "Left-to-Right" of its "Hand Position" inputs to controller 7 of channel 2.
    mapInput (2, 2, MidiKind::controller, 2, 7);
    midi.drain();

    // The hand's side-to-side position moves controller 7 of channel 2 both ways.
    std::vector<int> values;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (30);

    const auto bothWays = [&values]
    {
        return std::any_of (values.begin(), values.end(), [] (int v) { return v < 48; })
               && std::any_of (values.begin(), values.end(), [] (int v) { return v > 80; });
    };

    while (std::chrono::steady_clock::now() < end && ! bothWays())
    {
        const auto m = midi.read (200);

        if (! m)
            continue;

        ASSERT_EQ (m->bytes.size(), 3u);
        EXPECT_EQ (m->bytes[0], 0xb1);
        EXPECT_EQ (m->bytes[1], 0x07);
        values.push_back (m->bytes[2]);
    }

    ASSERT_FALSE (values.empty()) << "no controller from the hand tracker";
    EXPECT_TRUE (bothWays()) << "the hand circles from side to side: " << ::testing::PrintToString (values);
    shoot ("tracking");
}

TEST_F (HandMappedDevice, TheSimulatedRingsRollMovesItsMappedController)
{
    // The mock BlueZ on a private bus in the system bus's place, with the simulated ring "Halo 12" on it.
    MockBluez bluez;
    ASSERT_TRUE (bluez.isReady()) << "dbus-daemon and python3-dbusmock are needed";
    extraEnvironment.push_back (std::string ("DBUS_SYSTEM_BUS_ADDRESS=") + std::getenv ("DBUS_SYSTEM_BUS_ADDRESS"));
    startOnNewProject();
    addDevice (MenuEntry::haloRing);
    shoot ("added");

    // A new ring has none chosen yet: its connect button opens the connection window, where the ring is listed.
    ASSERT_TRUE (connectThroughWindow (
        [&]
        {
            for (int tries = 0; tries < 80; ++tries)
            {
                if (bluez.command ("notifying") == std::vector<std::string> { "notifying yes" })
                    return true;

                std::this_thread::sleep_for (std::chrono::milliseconds (100));
            }

            return false;
        }))
        << "the ring was not connected from its tile";

    // Its "Roll" (among "Orientation") to controller 7 of channel 2.
    mapInput (0, 1, MidiKind::controller, 2, 7);

    // Worn on the right hand, the ring's roll of -180..180 degrees spans the controller's 0..127.
    constexpr double quarter = 1.5707963267948966;
    const auto roll = [&] (double radians)
    {
        const auto sent = steadyNowNs();
        bluez.command ("stream " + std::to_string (radians) + " 0 0");
        return sent;
    };

    std::optional<PortMessage> first;

    for (int attempt = 0; attempt < 20 && ! first; ++attempt)
    {
        roll (quarter);
        first = midi.waitForController (95, 500);
    }

    ASSERT_TRUE (first) << "no controller at the port from the ring's roll";
    EXPECT_EQ (first->bytes, (std::vector<std::uint8_t> { 0xb1, 0x07, 95 }));
    shoot ("connected");

    for (const auto& [radians, expected] : std::vector<std::pair<double, int>> { { -quarter, 32 }, { 2.0 * quarter, 127 } })
    {
        roll (radians);
        const auto m = midi.waitForController (expected);
        ASSERT_TRUE (m) << "no controller for a roll of " << radians;
        EXPECT_EQ (m->bytes, (std::vector<std::uint8_t> { 0xb1, 0x07, (std::uint8_t) expected })) << radians;
    }

    // Timed from the mock's command, which includes the notification's way over the bus.
    std::vector<double> micros;

    for (int i = 0; i < 50; ++i)
    {
        const auto left = i % 2 == 0;
        const auto sent = roll (left ? -quarter : quarter);

        if (auto m = midi.waitForController (left ? 32 : 95, 2000))
            micros.push_back ((double) (m->arrivedNs - sent) / 1000.0);
    }

    EXPECT_GE (micros.size(), 48u) << "rolls lost on the way to the port";
    reportLatency (micros, "Ring notification (from the mock's command)");

    // The program goes before the bus it speaks to.
    korvel.reset();
}

TEST_F (HandMappedDevice, TheSimulated2019GlovesButtonMovesItsMappedControllers)
{
    // The glove is found only by its answer to "/ahoy": the program asks it on 127.0.0.1, on ports of this test's
    // own, instead of broadcasting on every network.
    SimulatedDuverGlove::Options options;
    options.ahoyPort = unusedLoopbackUdpPort();
    options.answerPort = unusedLoopbackUdpPort();
    options.receivePortBase = unusedLoopbackUdpPort() - 1; // the glove at 127.0.0.1 streams to the base + 1
    options.streamRateHz = 50;                             // as a glove does, beside the button
    SimulatedDuverGlove glove (options);
    ASSERT_TRUE (glove.isRunning());
    extraEnvironment.push_back ("KORVEL_DUVER_DISCOVERY_DOUBLE=127.0.0.1:" + std::to_string (options.ahoyPort) + ":" +
                                std::to_string (options.answerPort) + ":" + std::to_string (options.receivePortBase));
    startOnNewProject();
    addGlove (MenuEntry::gloveRight, glove2019Button);

    // A new glove has no serial number yet: its connect button opens the connection window, where the glove is
    // listed once it answered; connecting sets where the glove streams, which the glove acknowledges.
    ASSERT_TRUE (connectThroughWindow ([&] { return glove.waitForReceived ("/wifi/send/port", 1, 10000); }))
        << "the glove was not connected from its tile";
    EXPECT_GT (glove.countReceived ("/ahoy"), 0) << "the glove was reached without being asked";

    // Its "Button Down" (among "Button") is a gate: a press moves controller 7 of channel 2 to the mapping's output
    // value, 127, from the first port; the release moves controller 8 to the other value, 20, from the second port.
    mapInput (5, 1, MidiKind::controller, 2, 7);
    x->click (at (540, 100)); // the mapping, for its inspector
    x->settle (500);
    shoot ("mapping-inspector");
    x->click (at (691, 563)); // "Trigger", then "Toggle", then "Gate"
    x->settle (300);
    x->click (at (691, 563));
    x->settle (300);
    x->doubleClick (at (649, 678)); // the other value
    x->pressKey ("ctrl+a");
    x->type ("20");
    x->pressKey ("Return");
    x->settle (500);
    shoot ("gate-set");
    addMidiOutput (MidiKind::controller, 2, 8);
    x->drag (at (680, 109), at (902, 144)); // from the gate's second port to the second output
    x->settle (300);
    shoot ("release-mapped");

    const auto press = [&] (bool down)
    {
        const auto sent = steadyNowNs();
        glove.sendButton (down);
        return sent;
    };

    // Until the program listens where the glove streams, a press goes nowhere.
    std::optional<PortMessage> first;

    for (int attempt = 0; attempt < 30 && ! first; ++attempt)
    {
        press (true);
        first = midi.waitForController (127, 500);
    }

    ASSERT_TRUE (first) << "no controller at the port from the glove's button";
    EXPECT_EQ (first->bytes, (std::vector<std::uint8_t> { 0xb1, 0x07, 0x7f }));
    shoot ("connected");

    // Released, then pressed again a moment later, as a hand would: each release and each press moves its controller.
    std::vector<double> micros;
    int releases = 0;

    for (int i = 0; i < 12; ++i)
    {
        press (false);

        if (auto m = midi.waitForController (20, 2000))
        {
            EXPECT_EQ (m->bytes, (std::vector<std::uint8_t> { 0xb1, 0x08, 0x14 }));
            ++releases;
        }

        std::this_thread::sleep_for (std::chrono::milliseconds (300));
        const auto sent = press (true);

        if (auto m = midi.waitForController (127, 2000))
        {
            EXPECT_EQ (m->bytes, (std::vector<std::uint8_t> { 0xb1, 0x07, 0x7f }));
            micros.push_back ((double) (m->arrivedNs - sent) / 1000.0);
        }
    }

    EXPECT_EQ (releases, 12) << "releases lost on the way to the port";
    EXPECT_EQ (micros.size(), 12u) << "presses lost on the way to the port";
    reportLatency (micros, "2019 glove datagram");
}

TEST_F (HandMappedDevice, TheSimulatedSuitsHandsDistanceMovesItsMappedController)
{
    // The streaming software on 127.0.0.1: the handshake goes there instead of to 255.255.255.255:9999, and the
    // suit listens on a port of this test's own.
    SimulatedSuitStreamer streamer;
    const auto basePort = unusedLoopbackUdpPort();
    extraEnvironment.push_back ("KORVEL_SUIT_HANDSHAKE_DOUBLE=127.0.0.1:" +
                                std::to_string (streamer.getHandshakePort()) + ":" + std::to_string (basePort));
    startOnNewProject();
    addDevice (MenuEntry::xsensSuit);
    shoot ("added");

    std::optional<int> asked;
    ASSERT_TRUE (connectFromTile (
        [&]
        {
            asked = streamer.waitForHandshake (2000);
            return asked.has_value();
        }))
        << "no handshake from the suit's tile";
    EXPECT_EQ (*asked, basePort);

    // "Hands Distance" of its "Body Features" to controller 7 of channel 2.
    mapInput (3, 0, MidiKind::controller, 2, 7);

    // The reply moves the suit to the base port + 1, where the data packets go.
    streamer.sendReply (1);

    // The right hand's distance from the left along the hips' side axis, 0..1 m, spans the controller's 0..127.
    const auto stretch = [&] (float metres)
    {
        auto records = SimulatedSuitStreamer::restingRecords();
        records[17].position.x = records[0].position.x; // left hand
        records[18].position.x = records[0].position.x + metres;
        const auto packet = SimulatedSuitStreamer::makePacket (records);
        const auto sent = steadyNowNs();
        streamer.sendTo (basePort + 1, packet);
        return sent;
    };

    std::optional<PortMessage> first;

    for (int attempt = 0; attempt < 20 && ! first; ++attempt)
    {
        stretch (1.0f);
        first = midi.waitForController (127, 500);
    }

    ASSERT_TRUE (first) << "no controller at the port from the suit";
    EXPECT_EQ (first->bytes, (std::vector<std::uint8_t> { 0xb1, 0x07, 0x7f }));

    for (const auto& [metres, expected] :
         std::vector<std::pair<float, int>> { { 0.0f, 0 }, { 0.25f, 32 }, { 0.75f, 95 } })
    {
        stretch (metres);
        const auto m = midi.waitForController (expected);
        ASSERT_TRUE (m) << "no controller for hands " << metres << " m apart";
        EXPECT_EQ (m->bytes, (std::vector<std::uint8_t> { 0xb1, 0x07, (std::uint8_t) expected })) << metres;
    }

    shoot ("streaming");

    std::vector<double> micros;

    for (int i = 0; i < 200; ++i)
    {
        const auto apart = i % 2 == 0;
        const auto sent = stretch (apart ? 0.75f : 0.25f);

        if (auto m = midi.waitForController (apart ? 95 : 32, 2000))
            micros.push_back ((double) (m->arrivedNs - sent) / 1000.0);

        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    EXPECT_GE (micros.size(), 195u) << "packets lost on the way to the port";
    reportLatency (micros, "Suit data packet");
}

TEST_F (HandMappedDevice, TheSimulatedPhoneAppsTiltMovesItsMappedController)
{
    // The phone app announces itself on the phones' fixed ports and streams once the program asks it to.
    PeerProcess phone ({ KORVEL_PHONE_APP_SIM, "--rate", "50" });
    ASSERT_TRUE (phone.readLine (10000).has_value()) << "the simulated phone app did not start";
    startOnNewProject();
    addDevice (MenuEntry::sondi);
    shoot ("added");
    ASSERT_TRUE (connectThroughWindow ([&] { return waitForTileConnected (8000); }))
        << "the phone was not connected from its tile";

    // Its "Pitch" (among "Orientation") to controller 1 of channel 1.
    mapInput (0, 0, MidiKind::controller, 1, 1);

    // The app tilts the phone back and forth by itself: the controller follows, both ways.
    midi.drain();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (60);
    std::vector<int> values;

    while (std::chrono::steady_clock::now() < end && values.size() < 200) // four seconds of tilting
    {
        const auto m = midi.read (200);

        if (! m)
            continue;

        ASSERT_EQ (m->bytes.size(), 3u);
        EXPECT_EQ (m->bytes[0], 0xb0);
        EXPECT_EQ (m->bytes[1], 0x01);
        values.push_back (m->bytes[2]);
    }

    ASSERT_GE (values.size(), 200u) << "no controller from the phone's tilt";
    EXPECT_NE (*std::min_element (values.begin(), values.end()), *std::max_element (values.begin(), values.end()))
        << "the controller moves as the phone tilts: " << ::testing::PrintToString (values);
    shoot ("tilting");
}
