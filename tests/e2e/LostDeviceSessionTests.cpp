// Devices that cannot be reached, in the built program: a port another program
// holds and a peer that goes away and comes back. The program must say why on
// screen, not only on its error stream, and connect by itself once it can; a
// device killed mid-note leaves no note sounding.

#include "OwnXServer.h"
#include "PerformerSession.h"
#include "SavedProjectText.h"
#include "support/HeldUdpPort.h"
#include "support/NoteLedger.h"
#include "support/PeerProcess.h"
#include "support/SimulatedDuverGlove.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace
{
class LostDevice : public PerformerSession
{
protected:
    LostDevice() : PerformerSession (true, { "EnableSensorModuleDevice", "EnableXsensSuitDevice" }) {}

    juce::String screenshotFolder() const override
    {
        return juce::String ("lost-devices/") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }

    /** The project with one IMU Module connected before over the network, under this serial number. */
    juce::File writeModuleProject (const juce::String& serial)
    {
        const auto stored = juce::File (KORVEL_TEST_DATA_DIR).getChildFile ("projects/SensorModule.korvel");
        const auto project = user.home.getChildFile ("Module.korvel");
        project.replaceWithText (stored.loadFileAsString().replace ("IMU-0001", serial));
        return project;
    }
};
} // namespace

TEST_F (LostDevice, TheProjectsModuleConnectsByItselfOnceTheHeldAnnouncementPortIsFreeAndTheTileSaysWhyMeanwhile)
{
    // Another program holds the port the modules announce themselves on (this user's own in place of 10000).
    auto holder = std::make_unique<HeldUdpPort> (user.announcementPort);
    ASSERT_TRUE (holder->isHeld()) << "the test could not hold the announcement port";

    const auto serial = "IMU-" + std::to_string (getpid());
    PeerProcess module ({ KORVEL_SENSORLINK_SIM, "--udp", "0", "--announce", std::to_string (user.announcementPort),
                          "--rate", "50", "--name", "IMU Module " + std::to_string (getpid()), "--sn", serial });
    ASSERT_TRUE (module.readLine (10000).has_value()) << "the simulated module did not start";

    programArguments = { writeModuleProject (serial).getFullPathName().toStdString() };
    startProgram();
    findMainWindow();

    // The project's own attempt to connect ends without the module; it is tried again, but not connected.
    ASSERT_GE (waitForTile (Link::disconnected, 15000), 0) << "the module's tile never showed it disconnected";
    EXPECT_LT (waitForTile (Link::connected, 4000), 0) << "connected with the announcement port held";
    shoot ("port-held");

    // The connect button says why, pointing at itself, rather than doing nothing.
    const auto reason = opens ([&] { x->click (at (connectButton.x, connectButton.y)); }, "the reason");
    ASSERT_NE (reason.id, 0u) << "the connect button showed no reason";
    EXPECT_GT (reason.bounds.getWidth(), 100) << "too narrow for a sentence";
    shoot ("reason");
    x->pressKey ("Escape");
    x->waitForWindowToClose (reason, 3000);

    // Not connected while the port stays held, past the program's tries.
    EXPECT_LT (waitForTile (Link::connected, 5000), 0) << "connected with the announcement port held";

    // The port freed: connected with no click.
    holder.reset();
    const auto greenAfter = waitForTile (Link::connected, 20000);
    shoot ("port-freed");
    ASSERT_GE (greenAfter, 0) << "the module was not connected by itself once the port was free";
    std::cout << "Announcement port freed: the module connected after " << greenAfter << " ms" << std::endl;
}

TEST_F (LostDevice, TheSuitComesBackWhenItsStreamingSoftwareRestartsAndIsNotShownConnectedMeanwhile)
{
    // The streaming software on 127.0.0.1, on a handshake port of this test's own that it keeps when restarted.
    const auto handshakePort = std::to_string (unusedLoopbackUdpPort());
    const auto basePort = unusedLoopbackUdpPort();
    extraEnvironment.push_back ("KORVEL_SUIT_HANDSHAKE_DOUBLE=127.0.0.1:" + handshakePort + ":" +
                                std::to_string (basePort));

    auto streamer = std::make_unique<PeerProcess> (std::vector<std::string> { KORVEL_SUIT_STREAMER, handshakePort });
    ASSERT_TRUE (streamer->readLine (10000).has_value()) << "the streamer did not start";

    startOnNewProject();
    addDevice (MenuEntry::xsensSuit);
    ASSERT_TRUE (connectFromTile ([&] { return waitForTileConnected (5000); })) << "the suit did not connect";
    shoot ("streaming");

    // The streaming software ends: the tile no longer shows the suit connected.
    streamer.reset();
    const auto notGreenAfter = waitForTile (Link::connected, 10000, true);
    shoot ("streamer-ended");
    ASSERT_GE (notGreenAfter, 0) << "the tile stayed green with nothing arriving";

    // Started again on its port: the suit asks again and is back with no click.
    streamer = std::make_unique<PeerProcess> (std::vector<std::string> { KORVEL_SUIT_STREAMER, handshakePort });
    ASSERT_TRUE (streamer->readLine (10000).has_value()) << "the streamer did not start again";
    const auto greenAfter = waitForTile (Link::connected, 15000);
    shoot ("streamer-restarted");
    ASSERT_GE (greenAfter, 0) << "the suit was not connected again by itself";
    std::cout << "Streamer ended: not green after " << notGreenAfter << " ms; started again: green after " << greenAfter
              << " ms" << std::endl;
}

//==============================================================================
namespace
{
/** A device the program may lose mid-note, and how it reaches the program. */
struct LostKind
{
    enum Kind
    {
        glove2025Udp,
        glove2025Usb,
        module,
        glove2019
    };

    const char* name;
    Kind kind;
};

void PrintTo (const LostKind& kind, std::ostream* out) { *out << kind.name; }

/**
    A saved project whose one mapping plays note 60 on channel 1 of the
    program's port while the device's button is down ("Trigger": the note is
    held until something ends it); the device is simulated, killed mid-note
    and started again.
*/
class LostMidNote : public PerformerSession,
                    public ::testing::WithParamInterface<LostKind>
{
protected:
    LostMidNote() : PerformerSession (true, { "EnableSensorModuleDevice" }) {}

    juce::String screenshotFolder() const override
    {
        return juce::String ("lost-devices/") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }

    void TearDown() override
    {
        korvel.reset();
        simulator.reset();
        glove2019.reset();
        PerformerSession::TearDown();
    }

    static constexpr int deviceId = 37001;

    juce::String deviceNode() const
    {
        switch (GetParam().kind)
        {
            case LostKind::glove2025Udp:
            case LostKind::glove2025Usb:
                return "<DEVICE DeviceType=\"OndoGloveV2Device\" DeviceUniqueId=\"" + juce::String (deviceId) +
                       "\" UserDeviceName=\"Ondo Glove Left\" Mute=\"0\" Hand=\"0\" SerialNumber=\"" + serial +
                       "\" SensorModuleConnectionType=\"" +
                       juce::String (GetParam().kind == LostKind::glove2025Usb ? 2 : 4) + "\"/>";
            case LostKind::module:
                return "<DEVICE DeviceType=\"SensorModuleDevice\" DeviceUniqueId=\"" + juce::String (deviceId) +
                       "\" UserDeviceName=\"IMU Module\" Mute=\"0\" DeviceSerialNumber=\"" + serial +
                       "\" ConnectionType=\"4\"/>";
            case LostKind::glove2019:
            default:
                return "<DEVICE DeviceType=\"DuverGloveDevice\" DeviceUniqueId=\"" + juce::String (deviceId) +
                       "\" UserDeviceName=\"Ondo Glove Right\" Mute=\"0\" Hand=\"1\" SerialNumber=\"AB12CD34\"/>";
        }
    }

    /** The device's button, down, holds note 60 of channel 1 at the program's port. */
    juce::String project() const
    {
        const auto button = GetParam().kind == LostKind::module ? "ButtonADown" : "ButtonDown";
        StoredMapping held;
        held.input = "          <MAPPINGINPUT UniqueId=\"1767100000001\" OutputValue=\"127\" AltOutputValue=\"0\""
                     " OutputVelocitySensitive=\"0\" ToggleMode=\"0\" Name=\"Button\" ShouldAutoGenerateName=\"0\""
                     " Type=\"0\">\n"
                     "            <INPUTCOMBINATION Valid=\"1\" InputEventThreshold=\"0.4\" Name=\"\">\n"
                     "              <INPUTIDENTIFIER DeviceUniqueId=\"" +
                     juce::String (deviceId) + "\" InputId=\"" + button +
                     "\" InputType=\"2\" Inverted=\"0\"/>\n"
                     "            </INPUTCOMBINATION>\n"
                     "          </MAPPINGINPUT>\n";
        held.output = "          <MAPPINGOUTPUT UniqueId=\"1767100000002\" Mute=\"0\" Solo=\"0\" OutputValue=\"1\">\n"
                      "            <MIDIOUTPUT MessageType=\"0\" Channel=\"1\" MIDINumber=\"60\" Mute=\"0\" Solo=\"0\""
                      " MidiOutputPort=\"Korvel\"/>\n"
                      "          </MAPPINGOUTPUT>\n";
        held.cord = "          <CONNECTEDNODE SourceUniqueId=\"1767100000001\" DestinationUniqueId=\"1767100000002\""
                    " SourcePortNumber=\"0\" DestinationPortNumber=\"0\"/>\n";
        return projectText ("    " + deviceNode() + "\n", { held });
    }

    /** Starts the simulated device, as it was or as after a restart (a new process, on a new pseudo-terminal). */
    void startSimulator()
    {
        const auto kind = GetParam().kind;

        if (kind == LostKind::glove2019)
        {
            glove2019 = std::make_unique<SimulatedDuverGlove> (duverOptions);
            ASSERT_TRUE (glove2019->isRunning());
            return;
        }

        std::vector<std::string> command { KORVEL_SENSORLINK_SIM };

        if (kind == LostKind::glove2025Usb)
            command.insert (command.end(), { "--pty", "--glove" });
        else
            command.insert (command.end(), { "--udp", "0", "--announce", std::to_string (user.announcementPort),
                                             "--rate", "50", kind == LostKind::module ? "--buttons" : "--glove" });

        command.insert (command.end(), { "--sn", serial.toStdString() });
        simulator = std::make_unique<PeerProcess> (command);
        const auto described = simulator->readLine (10000);
        ASSERT_TRUE (described.has_value()) << "the simulator did not start";

        if (kind == LostKind::glove2025Usb)
        {
            // The program scans one port, named once: a link that each new simulator's terminal is put behind.
            const std::string prefix = "Pseudo-terminal ";
            const auto end = described->find (": ");
            ASSERT_TRUE (described->rfind (prefix, 0) == 0 && end != std::string::npos) << *described;
            const juce::File terminal (described->substr (prefix.size(), end - prefix.size()));
            portLink.deleteFile();
            ASSERT_TRUE (terminal.createSymbolicLink (portLink, true));
        }
    }

    void stopSimulator()
    {
        simulator.reset();
        glove2019.reset();
    }

    /** Presses the device's button, as a performer does at the simulator. */
    void press()
    {
        if (glove2019 != nullptr)
            glove2019->sendButton (true);
        else
            ASSERT_TRUE (simulator->writeLine ("")); // Enter presses it, the next Enter releases it
    }

    /** Reads the port into the ledger until the message arrives; the time it took, or -1. */
    int readUntil (const std::vector<std::uint8_t>& bytes, int timeoutMs)
    {
        const auto start = std::chrono::steady_clock::now();

        while (std::chrono::steady_clock::now() < start + std::chrono::milliseconds (timeoutMs))
        {
            if (auto m = midi.read (100))
            {
                ledger.read ("Korvel", m->bytes);

                if (m->bytes == bytes)
                    return (int) std::chrono::duration_cast<std::chrono::milliseconds> (
                               std::chrono::steady_clock::now() - start)
                        .count();
            }
        }

        return -1;
    }

    /** A note-off of note 60 on channel 1, either form. */
    int readUntilNoteOff (int timeoutMs)
    {
        const auto start = std::chrono::steady_clock::now();

        while (std::chrono::steady_clock::now() < start + std::chrono::milliseconds (timeoutMs))
        {
            if (auto m = midi.read (100))
            {
                ledger.read ("Korvel", m->bytes);

                if (m->bytes == std::vector<std::uint8_t> { 0x90, 60, 0 } ||
                    m->bytes == std::vector<std::uint8_t> { 0x80, 60, 0 })
                    return (int) std::chrono::duration_cast<std::chrono::milliseconds> (
                               std::chrono::steady_clock::now() - start)
                        .count();
            }
        }

        return -1;
    }

    /** Waits for the device's tile to turn green: by itself, or, plugged in by USB, at the connect button. */
    bool connected (int timeoutMs)
    {
        if (GetParam().kind != LostKind::glove2025Usb || waitForTileConnected (5000))
            return waitForTileConnected (timeoutMs);

        return connectFromTile ([&] { return waitForTileConnected (timeoutMs / 3); });
    }

    juce::String serial = "LOST-" + juce::String (getpid());
    juce::File portLink = user.home.getChildFile ("glove-port");
    std::unique_ptr<PeerProcess> simulator;
    std::unique_ptr<SimulatedDuverGlove> glove2019;
    SimulatedDuverGlove::Options duverOptions;
    NoteLedger ledger;
};
} // namespace

TEST_P (LostMidNote, TheNoteEndsOnceTheTileIsRedAndTheDeviceBackPlaysAFreshNote)
{
    // The 2019 glove is found only by its answer to "/ahoy", on ports of this test's own.
    duverOptions.ahoyPort = unusedLoopbackUdpPort();
    duverOptions.answerPort = unusedLoopbackUdpPort();
    duverOptions.receivePortBase = unusedLoopbackUdpPort() - 1;
    duverOptions.streamRateHz = 50;
    extraEnvironment.push_back ("KORVEL_DUVER_DISCOVERY_DOUBLE=127.0.0.1:" + std::to_string (duverOptions.ahoyPort) +
                                ":" + std::to_string (duverOptions.answerPort) + ":" +
                                std::to_string (duverOptions.receivePortBase));

    if (GetParam().kind == LostKind::glove2025Usb)
        extraEnvironment.push_back ("SENSORLINK_SERIAL_PORTS_DOUBLE=" + portLink.getFullPathName().toStdString());

    ASSERT_NO_FATAL_FAILURE (startSimulator());
    const auto file = user.home.getChildFile ("Held.korvel");
    ASSERT_TRUE (file.replaceWithText (project()));
    programArguments = { file.getFullPathName().toStdString() };
    startProgram();
    findMainWindow();
    ASSERT_TRUE (connected (60000)) << "the device did not connect";
    shoot ("connected");

    ASSERT_NO_FATAL_FAILURE (press());
    ASSERT_GE (readUntil ({ 0x90, 60, 127 }, 10000), 0) << "the button played no note";
    shoot ("playing");

    // Killed mid-note: its tile turns red, and the note ends.
    stopSimulator();
    const auto offAfter = readUntilNoteOff (30000);
    ASSERT_GE (offAfter, 0) << "no note-off came for the note left sounding";
    EXPECT_GE (waitForTile (Link::connected, 5000, true), 0) << "the note ended while the tile still showed it";
    shoot ("lost");
    std::cout << GetParam().name << ": the note-off came " << offAfter << " ms after the device was killed"
              << std::endl;

    // Once only, and no All Notes Off.
    readUntil ({}, 3000);
    EXPECT_EQ (ledger.faults(), "") << "notes left sounding, or note-offs that ended nothing";

    // Started again: back, its first press plays a fresh note.
    ASSERT_NO_FATAL_FAILURE (startSimulator());
    ASSERT_TRUE (connected (60000)) << "the device did not come back";
    ASSERT_NO_FATAL_FAILURE (press());
    ASSERT_GE (readUntil ({ 0x90, 60, 127 }, 10000), 0) << "the press after the return played no note";
    EXPECT_EQ (ledger.faults(), "Korvel 1/60 sounding");
    shoot ("back");
}

INSTANTIATE_TEST_SUITE_P (EachKind, LostMidNote,
                          ::testing::Values (LostKind { "Glove2025Udp", LostKind::glove2025Udp },
                                             LostKind { "Glove2025UsbPseudoTerminal", LostKind::glove2025Usb },
                                             LostKind { "SensorModule", LostKind::module },
                                             LostKind { "Glove2019", LostKind::glove2019 }),
                          [] (const ::testing::TestParamInfo<LostKind>& info)
                          { return std::string (info.param.name); });
