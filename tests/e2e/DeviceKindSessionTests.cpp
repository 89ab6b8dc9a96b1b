// Each kind of device, end to end in the built program: its simulated peer (or,
// for the OSC and MIDI interfaces, OSC or MIDI sent as another program sends
// it) on loopback or on a private bus. Each kind is added from the devices
// panel, set up in its inspector or connected from its tile, and mapped by hand
// to an output. The test reads the exact bytes out, at the program's MIDI port
// double or at an OSC receiver of its own, and how long they took.

#include "OwnXServer.h"
#include "PerformerSession.h"
#include "PortDouble.h"
#include "ProgramUser.h"
#include "support/MockBluez.h"
#include "support/PeerProcess.h"
#include "support/SimulatedDuverGlove.h"
#include "support/SimulatedMocapSender.h"
#include "support/SimulatedSuitStreamer.h"
#include "support/UdpPeer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

#include <unistd.h>

namespace
{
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

    /** Moves the device to a position, in the unit the test moves it in; returns when the move left the test. */
    using Move = std::function<std::int64_t (double position)>;

    /** Moves the device to a position until the mapped controller shows this value (a move may go unheard at first). */
    std::optional<PortMessage> firstController (const Move& move, double position, int value, int attempts = 20)
    {
        for (int attempt = 0; attempt < attempts; ++attempt)
        {
            move (position);

            if (auto m = midi.waitForController (value, 500))
                return m;
        }

        return std::nullopt;
    }

    /** Moves the device to each position in turn, each giving controller 7 of channel 2 (where tests map) its value. */
    void expectControllers (const Move& move, const std::vector<std::pair<double, int>>& positions)
    {
        for (const auto& [position, expected] : positions)
        {
            move (position);
            const auto m = midi.waitForController (expected);
            ASSERT_TRUE (m) << "no controller for the position " << position;
            EXPECT_EQ (m->bytes, (std::vector<std::uint8_t> { 0xb1, 0x07, (std::uint8_t) expected })) << position;
        }
    }

    /**
        Moves the device back and forth between two positions, each to its
        controller value, and returns how long each move took to the bytes at
        the port; a move whose value did not come is left out.
    */
    std::vector<double> timeMoves (const Move& move, std::pair<double, int> there, std::pair<double, int> back,
                                   int moves, int pauseMs)
    {
        std::vector<double> micros;

        for (int i = 0; i < moves; ++i)
        {
            const auto& [position, value] = i % 2 == 0 ? there : back;
            const auto sent = move (position);

            if (auto m = midi.waitForController (value, 2000))
                micros.push_back ((double) (m->arrivedNs - sent) / 1000.0);

            std::this_thread::sleep_for (std::chrono::milliseconds (pauseMs));
        }

        return micros;
    }

    /** The time in a simulator's "sent NS" line, when it sent a frame; nullopt for any other line. */
    static std::optional<std::int64_t> frameSent (const std::string& line)
    {
        if (line.rfind ("sent ", 0) != 0)
            return std::nullopt;

        return std::stoll (line.substr (5));
    }

    /**
        How long each message took from the frame of a streaming simulator it
        came from, to the port: the last frame sent before it arrived. A frame
        that leaves the controller's value as it was sends nothing, so frames
        and messages do not pair off one by one; the simulators send their
        frames further apart than any message takes, so none is sent between a
        message's frame and its arrival. A message before the first frame is
        left out.
    */
    static std::vector<double> sinceLastFrame (const std::vector<std::int64_t>& sentNs,
                                               const std::vector<std::int64_t>& arrivedNs)
    {
        std::vector<double> micros;

        for (const auto arrived : arrivedNs)
        {
            const auto after = std::upper_bound (sentNs.begin(), sentNs.end(), arrived);

            if (after != sentNs.begin())
                micros.push_back ((double) (arrived - *std::prev (after)) / 1000.0);
        }

        return micros;
    }

    /** Shows the first device's inspector: a click on its tile. */
    void showDeviceInspector()
    {
        x->click (at (90, 200));
        x->settle (500);
        shoot ("inspector");
    }
};
} // namespace

TEST_F (HandMappedDevice, AnOscFaderSentToTheOscInterfaceMovesItsMappedController)
{
    startOnNewProject();
    addDevice (MenuEntry::oscDevice);
    shoot ("added");

    // In its inspector: a port no other program here holds, and one input, "Fader", taking the first argument of
    // "/fader" as a movement (the kind a new input has).
    const auto port = unusedLoopbackUdpPort();
    showDeviceInspector();
    enterText ({ 1168, 485 }, std::to_string (port)); // "Port:"
    x->click (at (568, 485));                         // "+ Input"
    x->settle (500);
    x->click (at (580, 555)); // the new input, listed under its address
    x->settle (500);
    enterText ({ 790, 572 }, "Fader");  // its name
    enterText ({ 755, 617 }, "/fader"); // its address
    x->settle (500);
    shoot ("input-set");

    // "Fader" of its "OSC Inputs" to controller 7 of channel 2.
    mapInput (0, 0, MidiKind::controller, 2, 7);

    juce::DatagramSocket controller;
    const Move send = [&] (double value)
    {
        const auto bytes = oscFloatMessage ("/fader", (float) value);
        const auto sent = steadyNowNs();
        controller.write ("127.0.0.1", port, bytes.data(), (int) bytes.size());
        return sent;
    };

    // The device binds its new port again and again until it can: until then a message may be lost.
    const auto first = firstController (send, 1.0, 127);
    ASSERT_TRUE (first) << "no controller at the port from the OSC fader";
    EXPECT_EQ (first->bytes, (std::vector<std::uint8_t> { 0xb1, 0x07, 0x7f }));
    midi.drain();

    // A new input's 0..1 spans the controller's 0..127; what lies beyond is held at the end.
    ASSERT_NO_FATAL_FAILURE (expectControllers (send, { { 0.0, 0 }, { 0.25, 32 }, { 2.0, 127 }, { 0.75, 95 } }));
    shoot ("playing");

    // From the datagram leaving the controller to the bytes at the port.
    const auto micros = timeMoves (send, { 0.0, 0 }, { 1.0, 127 }, 200, 2);
    EXPECT_GE (micros.size(), 195u) << "fader moves lost on the way to the port";
    reportLatency (micros, "OSC datagram");
}

TEST_F (HandMappedDevice, NotesPlayedIntoTheMidiInterfaceSendTheirMappedOscMessages)
{
    // The program's MIDI inputs are its datagram double: each datagram to this port is one message played into it.
    const auto keysPort = unusedLoopbackUdpPort();
    extraEnvironment.push_back ("KORVEL_MIDI_INPUT_DOUBLE=" + std::to_string (keysPort));
    UdpPeer receiver; // where the OSC messages go
    startOnNewProject();
    addDevice (MenuEntry::midiDevice);
    shoot ("added");

    // In its inspector, the input the notes come in on: the only one listed.
    showDeviceInspector();
    auto inputs = opens ([&] { x->click (at (1118, 485)); }, "the MIDI inputs");
    ASSERT_NE (inputs.id, 0u);
    shoot ("midi-inputs");
    x->click (inputs.bounds.getPosition() + Point (40, 12));
    x->waitForWindowToClose (inputs, 4000);
    x->settle (500);
    shoot ("input-chosen");

    // "Ch 1 Note 60" and "Ch 1 Note 61" of its "Notes Ch 1": down the list from note 0 to note 61, which the list
    // then shows in its last row.
    showInputGroup (0);
    x->click (at (269, 490));

    for (int note = 0; note < 61; ++note)
        x->pressKey ("Down");

    x->settle (500);
    dragInputOntoCanvas (4);
    dragInputOntoCanvas (5);

    // Each to an OSC message of its own to the receiver, with the value its mapping sends for a note played: 127, as a
    // new mapping has it, for note 60, and 64 for note 61.
    addOscOutput ("/korvel/note", receiver.port());
    addOscOutput ("/korvel/other", receiver.port());
    drawCord (0);
    drawCord (1);
    x->click (at (540, 144)); // note 61's mapping, for its inspector
    x->settle (500);
    enterText ({ 649, 608 }, "64"); // its output value
    x->settle (500);
    shoot ("value-set");

    juce::DatagramSocket keys;
    const auto playNote = [&] (std::uint8_t channelIndex, std::uint8_t note, std::uint8_t velocity)
    {
        const std::uint8_t on[] = { (std::uint8_t) (0x90 | channelIndex), note, velocity };
        const std::uint8_t off[] = { (std::uint8_t) (0x80 | channelIndex), note, 0 };
        const auto sent = steadyNowNs();
        keys.write ("127.0.0.1", keysPort, on, (int) sizeof (on));
        keys.write ("127.0.0.1", keysPort, off, (int) sizeof (off));
        return sent;
    };

    const auto note60 = oscFloatMessage ("/korvel/note", 127.0f);
    const auto note61 = oscFloatMessage ("/korvel/other", 64.0f);

    // The device opens the chosen input on its next look at the inputs: until then a note may be lost.
    std::vector<std::uint8_t> seen;

    for (int attempt = 0; attempt < 20 && seen.empty(); ++attempt)
    {
        playNote (0, 60, 100);
        seen = receiver.readDatagram (500);
    }

    ASSERT_EQ (seen, note60) << "no OSC message, or another, from note 60";

    // What the tries before may still have on the way.
    while (! receiver.readDatagram (300).empty()) {}

    // The same note on channel 2 sends nothing: the next message is note 61's. Then note 60 again, more softly: a
    // note input is on or off, whatever the velocity.
    playNote (1, 60, 100);
    playNote (0, 61, 100);
    EXPECT_EQ (receiver.readDatagram (5000), note61);
    playNote (0, 60, 90);
    EXPECT_EQ (receiver.readDatagram (5000), note60);
    shoot ("played");

    // From the note's datagram to the OSC message's arrival. The notes take turns, so that each comes back later than
    // a note's 100 ms hold-back.
    std::vector<double> micros;

    for (int i = 0; i < 100; ++i)
    {
        const auto other = i % 2 != 0;
        const auto sent = playNote (0, other ? 61 : 60, 100);
        const auto message = receiver.readDatagram (2000);

        if (! message.empty())
            micros.push_back ((double) (steadyNowNs() - sent) / 1000.0);

        EXPECT_EQ (message, other ? note61 : note60) << "note " << i;
        std::this_thread::sleep_for (std::chrono::milliseconds (150));
    }

    EXPECT_GE (micros.size(), 98u) << "notes lost on the way to the OSC receiver";
    reportLatency (micros, "MIDI note", "the OSC message at its receiver");
}

TEST_F (HandMappedDevice, TheSimulatedSensorModulesAccessoryButtonPlaysItsMappedNote)
{
    // Announced to the user's own port, where the program listens; a serial number of its own besides.
    const auto serial = "IMU-" + std::to_string (getpid());
    PeerProcess module ({ KORVEL_SENSORLINK_SIM, "--udp", "0", "--buttons", "--announce",
                          std::to_string (user.announcementPort), "--rate", "50", "--stamp", "--name",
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
    const Move turn = [&] (double degrees)
    {
        const auto sent = steadyNowNs();
        garment.send (SimulatedMocapSender::fullPose (degrees));
        return sent;
    };

    // The head turn's -180..180 degrees span the controller's 0..127.
    const auto first = firstController (turn, 180.0, 127);
    ASSERT_TRUE (first) << "no controller at the port from the mocap's head turn";
    EXPECT_EQ (first->bytes, (std::vector<std::uint8_t> { 0xb1, 0x07, 0x7f }));
    ASSERT_NO_FATAL_FAILURE (expectControllers (turn, { { -180.0, 0 }, { 90.0, 95 }, { -90.0, 32 } }));
    shoot ("mapped");

    const auto micros = timeMoves (turn, { 90.0, 95 }, { -90.0, 32 }, 200, 2);
    EXPECT_GE (micros.size(), 195u) << "poses lost on the way to the port";
    reportLatency (micros, "Mocap datagram");
}

TEST_F (HandMappedDevice, TheSimulatedHandTrackersHandMovesItsMappedController)
{
    // The simulated runtime in the vendor's library's place; left to itself it streams a right hand circling
    // above the tracker. It writes when it handed the program each frame to a file: 25 frames a second, 40 ms
    // apart, so that each message reaches the port before the next frame.
    const auto framesSent = shots.getChildFile ("frames-sent.txt");
    extraEnvironment.push_back (std::string ("LD_LIBRARY_PATH=") + KORVEL_LEAPSIM_DIR);
    extraEnvironment.push_back ("KORVEL_LEAPSIM_STAMPS=" + framesSent.getFullPathName().toStdString());
    extraEnvironment.push_back ("KORVEL_LEAPSIM_FRAME_RATE=25");
    startOnNewProject();
    addDevice (MenuEntry::leapMotion);
    shoot ("added");
    // "Left-to-Right" of its "Hand Position" inputs to controller 7 of channel 2.
    mapInput (2, 2, MidiKind::controller, 2, 7);
    midi.drain();

    // The hand's side-to-side position moves controller 7 of channel 2 both ways.
    std::vector<int> values;
    std::vector<std::int64_t> arrived;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (60);

    const auto bothWays = [&values]
    {
        return std::any_of (values.begin(), values.end(), [] (int v) { return v < 48; }) &&
               std::any_of (values.begin(), values.end(), [] (int v) { return v > 80; });
    };

    while (std::chrono::steady_clock::now() < end && ! (bothWays() && values.size() >= 150))
    {
        const auto m = midi.read (200);

        if (! m)
            continue;

        ASSERT_EQ (m->bytes.size(), 3u);
        EXPECT_EQ (m->bytes[0], 0xb1);
        EXPECT_EQ (m->bytes[1], 0x07);
        values.push_back (m->bytes[2]);
        arrived.push_back (m->arrivedNs);
    }

    ASSERT_FALSE (values.empty()) << "no controller from the hand tracker";
    EXPECT_TRUE (bothWays()) << "the hand circles from side to side: " << ::testing::PrintToString (values);
    shoot ("tracking");

    // From the frame handed to the program to the bytes at the port; the runtime writes its stamps a little later.
    std::vector<std::int64_t> sent;

    for (int tries = 0; tries < 100 && (sent.empty() || sent.back() < arrived.back()); ++tries)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        sent.clear();
        std::ifstream stamps (framesSent.getFullPathName().toStdString());

        // A last line without its newline may still be being written.
        for (std::string line; std::getline (stamps, line) && ! stamps.eof();)
            if (const auto stamp = frameSent (line))
                sent.push_back (*stamp);
    }

    const auto micros = sinceLastFrame (sent, arrived);
    EXPECT_EQ (micros.size(), arrived.size()) << "controllers before any frame the runtime told of";
    reportLatency (micros, "Hand tracker frame");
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
    const Move roll = [&] (double radians)
    {
        const auto sent = steadyNowNs();
        bluez.command ("stream " + std::to_string (radians) + " 0 0");
        return sent;
    };

    const auto first = firstController (roll, quarter, 95);
    ASSERT_TRUE (first) << "no controller at the port from the ring's roll";
    EXPECT_EQ (first->bytes, (std::vector<std::uint8_t> { 0xb1, 0x07, 95 }));
    shoot ("connected");
    ASSERT_NO_FATAL_FAILURE (expectControllers (roll, { { -quarter, 32 }, { 2.0 * quarter, 127 } }));

    // Timed from the mock's command, which includes the notification's way over the bus.
    const auto micros = timeMoves (roll, { -quarter, 32 }, { quarter, 95 }, 50, 0);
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
    enterText ({ 649, 678 }, "20"); // the other value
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
    const auto first = firstController ([&] (double) { return press (true); }, 1.0, 127, 30);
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

TEST_F (HandMappedDevice, AGloveSwitchedOnFiveSecondsAfterItsProjectOpenedPlaysItsMappedController)
{
    // A saved project: a 2025 glove last connected over the network, with a serial number of this test's own, its
    // little finger's flex mapped to controller 74 of channel 2.
    const auto serialNumber = "OG-" + std::to_string (getpid()) + "-later";
    const auto original =
        juce::File (KORVEL_TEST_DATA_DIR).getChildFile ("projects/OndoGlove2025.korvel").loadFileAsString();
    const auto text = original.replace ("OG-2025-0001", serialNumber)
                          .replace ("MovementThresholdEnabled=\"1\"", "MovementThresholdEnabled=\"0\"")
                          .replace ("MessageType=\"0\" Channel=\"1\" MIDINumber=\"60\"",
                                    "MessageType=\"3\" Channel=\"2\" MIDINumber=\"74\"");
    ASSERT_TRUE (text.contains (serialNumber) && text.contains ("MIDINumber=\"74\"")) << "the project changed";
    const auto project = user.home.getChildFile ("Glove Later.korvel");
    ASSERT_TRUE (project.replaceWithText (text));

    // Opened as a file manager opens it: handed to the running program.
    startOnNewProject();
    PeerProcess handOver ({ KORVEL_PROGRAM, project.getFullPathName().toStdString() },
                          user.environment (xServer.display, midi.port()));
    ASSERT_TRUE (handOver.waitForExit (15000)) << "the project was not handed over";
    findMainWindow(); // the project's window takes the new project's place
    shoot ("opened");

    // The performer switches the glove on a while after the project opened: nothing answers its first look.
    std::this_thread::sleep_for (std::chrono::seconds (5));
    PeerProcess glove ({ KORVEL_SENSORLINK_SIM, "--udp", "0", "--glove", "--announce",
                         std::to_string (user.announcementPort), "--name", "Ondo Glove Left", "--sn", serialNumber });
    ASSERT_TRUE (glove.readLine (10000).has_value()) << "the simulated glove did not start";
    const auto switchedOn = steadyNowNs();

    // It is connected when the program first hears it: the finger's bends reach the port.
    std::optional<PortMessage> first;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (30);

    for (int bend = 0; ! first && std::chrono::steady_clock::now() < end; ++bend)
    {
        glove.writeLine (bend % 2 == 0 ? "flex 0.25" : "flex 0.75");
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (500);

        while (! first && std::chrono::steady_clock::now() < until)
            if (auto m = midi.read (100); m && m->bytes.size() == 3 && m->bytes[0] == 0xb1 && m->bytes[1] == 0x4a)
                first = m;
    }

    ASSERT_TRUE (first) << "no controller from the glove switched on after its project opened";
    std::cout << "From the glove switched on to its first controller at the port: "
              << (double) (first->arrivedNs - switchedOn) / 1.0e9 << " s" << std::endl;
    shoot ("connected");

    glove.writeLine ("flex 0.5");
    EXPECT_TRUE (midi.waitFor ({ 0xb1, 0x4a, (std::uint8_t) juce::roundToInt (0.5f * 127.0f) }, 5000, false));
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

    // "Hands Distance" of its "Body Features" to controller 7 of channel 2, before the suit is connected: a suit
    // that is not answered in time says so in a callout, which takes the mouse from a drag under way.
    mapInput (3, 0, MidiKind::controller, 2, 7);

    std::optional<int> asked;
    ASSERT_TRUE (connectFromTile (
        [&]
        {
            asked = streamer.waitForHandshake (5000);
            return asked.has_value();
        }))
        << "no handshake from the suit's tile";
    EXPECT_EQ (*asked, basePort);

    // The reply moves the suit to the base port + 1, where the data packets go. Like some streaming software, this
    // streamer answers from another port than the one it was asked on; the suit connects all the same.
    streamer.answerFromAnotherPort();
    streamer.sendReply (1);

    // From its reply on it streams without pause, as the streaming software does: a suit silent for seconds is taken
    // to have stopped and asked again, however long the test takes to look at the screen.
    streamer.stream (basePort + 1, SimulatedSuitStreamer::makePacket (SimulatedSuitStreamer::restingRecords()));
    EXPECT_TRUE (waitForTileConnected (10000)) << "the suit did not take the reply from another port";

    // The right hand's distance from the left along the hips' side axis, 0..1 m, spans the controller's 0..127.
    const Move stretch = [&] (double metres)
    {
        auto records = SimulatedSuitStreamer::restingRecords();
        records[17].position.x = records[0].position.x; // left hand
        records[18].position.x = records[0].position.x + (float) metres;
        const auto packet = SimulatedSuitStreamer::makePacket (records);
        const auto sent = steadyNowNs();
        streamer.stream (basePort + 1, packet);
        return sent;
    };

    const auto first = firstController (stretch, 1.0, 127);
    ASSERT_TRUE (first) << "no controller at the port from the suit";
    EXPECT_EQ (first->bytes, (std::vector<std::uint8_t> { 0xb1, 0x07, 0x7f }));
    ASSERT_NO_FATAL_FAILURE (expectControllers (stretch, { { 0.0, 0 }, { 0.25, 32 }, { 0.75, 95 } }));
    shoot ("streaming");

    const auto micros = timeMoves (stretch, { 0.25, 32 }, { 0.75, 95 }, 200, 2);
    EXPECT_GE (micros.size(), 195u) << "packets lost on the way to the port";
    reportLatency (micros, "Suit data packet");
}

TEST_F (HandMappedDevice, TheSimulatedPhoneAppsTiltMovesItsMappedController)
{
    // The phone app on 127.0.0.1, on ports of this test's own: the program's call-out goes there instead of to the
    // broadcast address of each network, and the app answers only that, so the phone is found only through it. It
    // streams once the program asks it to, telling when it sent each frame: 25 frames a second, 40 ms apart, so
    // that each message reaches the port before the next frame.
    const auto answerPort = unusedLoopbackUdpPort();
    PeerProcess phone ({ KORVEL_PHONE_APP_SIM, "--port", "0", "--korvel-port", std::to_string (answerPort),
                         "--answer-only", "--rate", "25", "--stamp" });
    ASSERT_NO_FATAL_FAILURE (pointPhoneDiscoveryAt (phone, answerPort));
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
    std::vector<std::int64_t> arrived;

    while (std::chrono::steady_clock::now() < end && values.size() < 200) // some seconds of tilting
    {
        const auto m = midi.read (200);

        if (! m)
            continue;

        ASSERT_EQ (m->bytes.size(), 3u);
        EXPECT_EQ (m->bytes[0], 0xb0);
        EXPECT_EQ (m->bytes[1], 0x01);
        values.push_back (m->bytes[2]);
        arrived.push_back (m->arrivedNs);
    }

    ASSERT_GE (values.size(), 200u) << "no controller from the phone's tilt";
    EXPECT_NE (*std::min_element (values.begin(), values.end()), *std::max_element (values.begin(), values.end()))
        << "the controller moves as the phone tilts: " << ::testing::PrintToString (values);
    shoot ("tilting");

    // From the frame's first datagram leaving the app to the bytes at the port.
    std::vector<std::int64_t> sent;

    while (sent.empty() || sent.back() < arrived.back())
    {
        const auto line = phone.readLine (10000);

        if (! line)
            break;

        if (const auto stamp = frameSent (*line))
            sent.push_back (*stamp);
    }

    const auto micros = sinceLastFrame (sent, arrived);
    EXPECT_EQ (micros.size(), arrived.size()) << "controllers before any frame the app told of";
    reportLatency (micros, "Phone app frame");
}

TEST_F (HandMappedDevice, TheCloseButtonWithADevicesConnectionWindowOpenEndsTheProgramCleanly)
{
    // The 2019 gloves are asked for on ports of this test's own, where nothing answers.
    extraEnvironment.push_back ("KORVEL_DUVER_DISCOVERY_DOUBLE=127.0.0.1:" + std::to_string (unusedLoopbackUdpPort()) +
                                ":" + std::to_string (unusedLoopbackUdpPort()) + ":" +
                                std::to_string (unusedLoopbackUdpPort()));

    // A new device has nothing to connect to yet: its tile's connect button opens its connection window.
    const std::pair<const char*, std::function<void()>> kinds[] = {
        { "2025 glove", [&] { addGlove (MenuEntry::gloveLeft, glove2025Button); } },
        { "2019 glove", [&] { addGlove (MenuEntry::gloveRight, glove2019Button); } },
        { "IMU module", [&] { addDevice (MenuEntry::imuModule); } },
    };

    for (const auto& [kind, add] : kinds)
    {
        SCOPED_TRACE (kind);
        startOnNewProject();
        add();
        const auto window = opens ([&] { x->click (at (connectButton.x, connectButton.y)); }, "the connection window");
        ASSERT_NE (window.id, 0u);
        shoot (std::string ("connection-window-") + kind);

        // Closed with the window still open, its device unsaved: the program ends by itself, with 0.
        EXPECT_TRUE (closeWithoutSaving());
    }
}

TEST_F (HandMappedDevice, ASavedProjectOfASensorModuleAndAPhoneReopenedAndConnectedAgainIsNoEdit)
{
    // The module announced to the user's own port; the phone app on 127.0.0.1, answering the program's call-out.
    const auto serial = "IMU-" + std::to_string (getpid()) + "-saved";
    const auto moduleName = "IMU Module " + std::to_string (getpid());
    PeerProcess module ({ KORVEL_SENSORLINK_SIM, "--udp", "0", "--announce", std::to_string (user.announcementPort),
                          "--rate", "50", "--name", moduleName, "--sn", serial });
    ASSERT_TRUE (module.readLine (10000).has_value()) << "the simulated module did not start";

    const auto answerPort = unusedLoopbackUdpPort();
    PeerProcess phone ({ KORVEL_PHONE_APP_SIM, "--port", "0", "--korvel-port", std::to_string (answerPort),
                         "--answer-only", "--rate", "25" });
    ASSERT_NO_FATAL_FAILURE (pointPhoneDiscoveryAt (phone, answerPort));

    // A project that was last connected to both: the module over the network, the phone by its id.
    const auto project = user.home.getChildFile ("Module And Phone.korvel");
    ASSERT_TRUE (project.replaceWithText (
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<KORVEL version=\"2.0.5\" GlobalMute=\"0\" PerformMode=\"0\">\n"
        "  <DEVICEMANGER CurrentDevice=\"-1\">\n"
        "    <DEVICE DeviceType=\"SensorModuleDevice\" DeviceUniqueId=\"33111\" UserDeviceName=\"" +
        juce::String (moduleName) + "\" Mute=\"0\" DeviceSerialNumber=\"" + juce::String (serial) +
        "\" ConnectionType=\"4\"/>\n"
        "    <DEVICE DeviceType=\"SondiDevice\" DeviceUniqueId=\"34001\" UserDeviceName=\"Sondi\" Mute=\"0\"\n"
        "            ConnectedPhoneName=\"Simulated Phone\" ConnectedPhoneDeviceId=\"sim-phone-1\"/>\n"
        "  </DEVICEMANGER>\n"
        "</KORVEL>\n"));

    const auto title = [this]
    {
        for (const auto& w : x->getWindows())
            if (w.id == mainWindow.id)
                return w.title;

        return std::string();
    };

    // The phone streams once the program asks it to: it tells so, and then each frame.
    const auto phoneStreams = [&phone]
    {
        for (auto line = phone.readLine (20000); line; line = phone.readLine (20000))
            if (line->find ("/send/me/data") != std::string::npos)
                return true;

        return false;
    };

    // Opened as a file manager opens it, handed to the running program; the module is the first tile.
    const auto open = [&]
    {
        PeerProcess handOver ({ KORVEL_PROGRAM, project.getFullPathName().toStdString() },
                              user.environment (xServer.display, midi.port()));
        ASSERT_TRUE (handOver.waitForExit (15000)) << "the project was not handed over";
        findMainWindow();
        ASSERT_TRUE (waitForTileConnected (30000)) << "the module did not connect";
        ASSERT_TRUE (phoneStreams()) << "the phone was not asked for its data";
    };

    // Saved by the program as it is connected, and quit.
    startOnNewProject();
    ASSERT_NO_FATAL_FAILURE (open());
    x->pressKey ("ctrl+s");
    x->settle (1000);
    x->pressKey ("ctrl+q");
    ASSERT_TRUE (korvel->waitForExit (15000)) << "the program did not quit after saving";
    const auto saved = project.loadFileAsString();

    // Reopened: both connect again, and what they tell on connecting is no edit: no mark in the title, and quitting
    // asks nothing.
    startOnNewProject();
    ASSERT_NO_FATAL_FAILURE (open());
    shoot ("reopened");
    EXPECT_EQ (title(), "[Module And Phone.korvel]");
    expectQuitAsksNothing (project, saved);
}
