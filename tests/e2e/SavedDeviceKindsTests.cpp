// A saved project of each kind of device that has a simulated peer, opened in
// the built program and connected through those peers, saved, then opened and
// connected again: what the devices tell on connecting is no edit, so the
// title shows no unsaved mark, quitting asks nothing and the file stays as it
// was saved. The kinds come in two projects: only the first two tiles of the
// devices panel are on screen, and the ring and the suit are connected from
// their tiles; the others connect by themselves and are confirmed at their
// peers, or by a controller they move at the program's MIDI port.

#include "OwnXServer.h"
#include "PerformerSession.h"
#include "SavedProjectText.h"
#include "support/MockBluez.h"
#include "support/PeerProcess.h"
#include "support/SimulatedDuverGlove.h"
#include "support/SimulatedMocapSender.h"
#include "support/SimulatedSuitStreamer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace
{
/** A device of the project, and how the test connects it and sees that it is connected. */
struct SavedDevice
{
    std::string name;
    std::function<bool()> connect;
};

class SavedDeviceKinds : public PerformerSession
{
protected:
    SavedDeviceKinds()
        : PerformerSession (true, { "EnableSensorModuleDevice", "EnableIMUMocapDevice", "EnableXsensSuitDevice" })
    {
    }

    juce::String screenshotFolder() const override
    {
        return juce::String ("saved-device-kinds/") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }

    std::string title()
    {
        for (const auto& w : x->getWindows())
            if (w.id == mainWindow.id)
                return w.title;

        return {};
    }

    /** Opens the project as a file manager opens it, handed to the running program, and connects each device. */
    void openAndConnect (const juce::File& project, const std::vector<SavedDevice>& devices)
    {
        PeerProcess handOver ({ KORVEL_PROGRAM, project.getFullPathName().toStdString() },
                              user.environment (xServer.display, midi.port()));
        ASSERT_TRUE (handOver.waitForExit (15000)) << "the project was not handed over";
        findMainWindow(); // the project's window takes the new project's place
        shoot ("opened");

        for (const auto& device : devices)
        {
            if (! device.connect())
            {
                shoot ("did-not-connect");
                FAIL() << device.name << " did not connect";
            }
        }

        shoot ("connected");
    }

    /**
        The project, as a file written earlier holds its devices: opened and
        connected, saved by the program and quit; then opened and connected
        again, which must leave it saved (an edit made later than the title is
        read still makes quitting ask).
    */
    void saveReopenAndConnect (const juce::String& fileName, const juce::String& text,
                               const std::vector<SavedDevice>& devices)
    {
        const auto project = user.home.getChildFile (fileName);
        ASSERT_TRUE (project.replaceWithText (text));

        startOnNewProject();
        ASSERT_NO_FATAL_FAILURE (openAndConnect (project, devices));
        x->pressKey ("ctrl+s");
        x->settle (1000);
        x->pressKey ("ctrl+q");
        ASSERT_TRUE (korvel->waitForExit (15000)) << "the program did not quit after saving";
        const auto saved = project.loadFileAsString();
        ASSERT_NE (saved, text) << "the program did not save the project";

        startOnNewProject();
        ASSERT_NO_FATAL_FAILURE (openAndConnect (project, devices));
        EXPECT_EQ (title(), "[" + fileName.toStdString() + "]");
        expectQuitAsksNothing (project, saved);
    }

    /** Waits until the tile's connect button turns green; 0 is the first tile. */
    bool waitForTile (int tile, int timeoutMs)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

        while (std::chrono::steady_clock::now() < end)
        {
            const auto c = x->getPixel (at (connectButton.x + tileStep * tile, connectButton.y + 6));

            if (c.getGreen() > 150 && c.getRed() < 150)
                return true;

            std::this_thread::sleep_for (std::chrono::milliseconds (100));
        }

        return false;
    }

    void clickTile (int tile)
    {
        x->focus (mainWindow);
        x->click (at (connectButton.x + tileStep * tile, connectButton.y));
    }

    /** Moves a device again and again until a controller of channel 2 with this number reaches the port. */
    bool controllerMoves (int number, const std::function<void (int step)>& move, int timeoutMs = 30000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

        for (int step = 0; std::chrono::steady_clock::now() < end; ++step)
        {
            move (step);
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (300);

            while (std::chrono::steady_clock::now() < until)
                if (auto m = midi.read (50); m && m->bytes.size() == 3 && m->bytes[0] == 0xb1 && m->bytes[1] == number)
                    return true;
        }

        return false;
    }

    /** The distance between the first two tiles of the devices panel, side by side. */
    static constexpr int tileStep = 164;
};
} // namespace

TEST_F (SavedDeviceKinds, ARingASuitAPhoneAndAHandTrackerConnectedAgainLeaveTheirProjectSaved)
{
    // The ring on the mock BlueZ in the system bus's place.
    MockBluez bluez;
    ASSERT_TRUE (bluez.isReady()) << "dbus-daemon and python3-dbusmock are needed";
    extraEnvironment.push_back (std::string ("DBUS_SYSTEM_BUS_ADDRESS=") + std::getenv ("DBUS_SYSTEM_BUS_ADDRESS"));

    // The suit's streaming software on 127.0.0.1, where the handshake goes.
    SimulatedSuitStreamer streamer;
    const auto basePort = unusedLoopbackUdpPort();
    extraEnvironment.push_back ("KORVEL_SUIT_HANDSHAKE_DOUBLE=127.0.0.1:" +
                                std::to_string (streamer.getHandshakePort()) + ":" + std::to_string (basePort));

    // The phone app on 127.0.0.1, answering the program's call-out.
    const auto answerPort = unusedLoopbackUdpPort();
    PeerProcess phone ({ KORVEL_PHONE_APP_SIM, "--port", "0", "--korvel-port", std::to_string (answerPort),
                         "--answer-only", "--rate", "25" });
    ASSERT_NO_FATAL_FAILURE (pointPhoneDiscoveryAt (phone, answerPort));

    // The simulated hand-tracking runtime in the vendor's library's place, telling of each frame it hands over.
    const auto framesSent = shots.getChildFile ("frames-sent.txt");
    extraEnvironment.push_back (std::string ("LD_LIBRARY_PATH=") + KORVEL_LEAPSIM_DIR);
    extraEnvironment.push_back ("KORVEL_LEAPSIM_STAMPS=" + framesSent.getFullPathName().toStdString());
    extraEnvironment.push_back ("KORVEL_LEAPSIM_FRAME_RATE=25");

    // The ring's connect button connects the ring last used once it is found; without one, or before, it opens the
    // connection window, where the ring is chosen.
    const auto notifying = [&]
    {
        for (int tries = 0; tries < 50; ++tries)
        {
            if (bluez.command ("notifying") == std::vector<std::string> { "notifying yes" })
                return true;

            std::this_thread::sleep_for (std::chrono::milliseconds (100));
        }

        return false;
    };

    const SavedDevice ring { "the ring", [&]
                             {
                                 for (int attempt = 0; attempt < 3; ++attempt)
                                 {
                                     const auto before = x->getWindows();
                                     clickTile (0);

                                     if (auto window = x->waitForNewWindow (before, 2000))
                                     {
                                         if (waitForFirstRow (*window, 15000))
                                         {
                                             x->click (window->bounds.getPosition() + Point (211, 72));
                                             x->settle (300);
                                             shoot ("ring-window");
                                             x->click (window->bounds.getPosition() + Point (447, 304)); // "Connect"
                                         }

                                         if (! x->waitForWindowToClose (*window, 4000))
                                             x->close (*window);
                                     }

                                     // It is shown connected once it is heard: a frame of its stream.
                                     if (notifying())
                                         for (int frame = 0; frame < 20; ++frame)
                                         {
                                             bluez.command ("stream 0 0 0");

                                             if (waitForTile (0, 500))
                                                 return true;
                                         }
                                 }

                                 return false;
                             } };

    // The suit's connect button sends the handshake; the streamer's reply connects it.
    const SavedDevice suit { "the suit", [&]
                             {
                                 for (int attempt = 0; attempt < 3; ++attempt)
                                 {
                                     clickTile (1);

                                     if (const auto asked = streamer.waitForHandshake (3000))
                                     {
                                         EXPECT_EQ (*asked, basePort);
                                         streamer.sendReply (1);
                                         return waitForTile (1, 10000);
                                     }
                                 }

                                 return false;
                             } };

    // The phone streams once the program asks it to: it tells so, and then each frame.
    const SavedDevice sondi { "the phone", [&]
                              {
                                  for (auto line = phone.readLine (20000); line; line = phone.readLine (20000))
                                      if (line->find ("/send/me/data") != std::string::npos)
                                          return true;

                                  return false;
                              } };

    // The runtime hands the program frames once the program has connected to it.
    std::size_t framesBefore = 0;
    const auto frames = [&]
    {
        std::ifstream stamps (framesSent.getFullPathName().toStdString());
        std::size_t n = 0;

        for (std::string line; std::getline (stamps, line);)
            ++n;

        return n;
    };

    const SavedDevice tracker { "the hand tracker", [&]
                                {
                                    for (int tries = 0; tries < 200; ++tries)
                                    {
                                        if (const auto n = frames(); n > framesBefore + 25)
                                        {
                                            framesBefore = n;
                                            return true;
                                        }

                                        std::this_thread::sleep_for (std::chrono::milliseconds (100));
                                    }

                                    return false;
                                } };

    const auto devices = "    <DEVICE DeviceType=\"HaloRingDevice\" DeviceUniqueId=\"35001\" UserDeviceName=\"Halo 12\""
                         " Mute=\"0\"/>\n"
                         "    <DEVICE DeviceType=\"XsensSuitDevice\" DeviceUniqueId=\"35002\" UserDeviceName=\"Xsens\""
                         " Mute=\"0\"/>\n"
                         "    <DEVICE DeviceType=\"SondiDevice\" DeviceUniqueId=\"35003\" UserDeviceName=\"Sondi\""
                         " Mute=\"0\" ConnectedPhoneName=\"Simulated Phone\" ConnectedPhoneDeviceId=\"sim-phone-1\"/>\n"
                         "    <DEVICE DeviceType=\"LeapMotionDevice\" DeviceUniqueId=\"35004\""
                         " UserDeviceName=\"Leap Motion\" Mute=\"0\"/>\n";

    saveReopenAndConnect ("Ring Suit Phone Tracker.korvel", projectText (devices), { ring, suit, sondi, tracker });

    // The program goes before the bus it speaks to.
    korvel.reset();
}

TEST_F (SavedDeviceKinds, AModuleTwoGlovesAMocapAndTheOscAndMidiInterfacesConnectedAgainLeaveTheirProjectSaved)
{
    // The module and the 2025 glove announce themselves to the user's own port, with serial numbers of this test's own.
    const auto pid = std::to_string (getpid());
    const auto moduleSerial = "IMU-" + pid + "-kinds", gloveSerial = "OG-" + pid + "-kinds";
    const auto moduleName = "IMU Module " + pid;
    PeerProcess module ({ KORVEL_SENSORLINK_SIM, "--udp", "0", "--announce", std::to_string (user.announcementPort),
                          "--rate", "50", "--name", moduleName, "--sn", moduleSerial });
    ASSERT_TRUE (module.readLine (10000).has_value()) << "the simulated module did not start";
    PeerProcess glove ({ KORVEL_SENSORLINK_SIM, "--udp", "0", "--glove", "--announce",
                         std::to_string (user.announcementPort), "--name", "Ondo Glove Left", "--sn", gloveSerial });
    ASSERT_TRUE (glove.readLine (10000).has_value()) << "the simulated glove did not start";

    // The 2019 glove, found only by its answer to "/ahoy" on 127.0.0.1.
    SimulatedDuverGlove::Options options;
    options.ahoyPort = unusedLoopbackUdpPort();
    options.answerPort = unusedLoopbackUdpPort();
    options.receivePortBase = unusedLoopbackUdpPort() - 1;
    options.streamRateHz = 50;
    SimulatedDuverGlove glove2019 (options);
    ASSERT_TRUE (glove2019.isRunning());
    extraEnvironment.push_back ("KORVEL_DUVER_DISCOVERY_DOUBLE=127.0.0.1:" + std::to_string (options.ahoyPort) + ":" +
                                std::to_string (options.answerPort) + ":" + std::to_string (options.receivePortBase));

    // The program's MIDI inputs are its datagram double; the OSC interface listens on a port of this test's own.
    const auto keysPort = unusedLoopbackUdpPort(), oscPort = unusedLoopbackUdpPort();
    extraEnvironment.push_back ("KORVEL_MIDI_INPUT_DOUBLE=" + std::to_string (keysPort));

    const SavedDevice sensorModule { "the module", [&] { return waitForTile (0, 30000); } };

    // Connecting tells the glove where to stream.
    int streamTargets = 0;
    const SavedDevice duver { "the 2019 glove", [&]
                              {
                                  if (! glove2019.waitForReceived ("/wifi/send/port", streamTargets + 1, 30000))
                                      return false;

                                  streamTargets = glove2019.countReceived ("/wifi/send/port");
                                  return true;
                              } };

    // The 2025 glove's little finger, the mocap's head turn, the OSC fader and controller 7 played into the MIDI
    // interface each move a controller of their own.
    const SavedDevice ondo { "the 2025 glove", [&] {
                                return controllerMoves (
                                    20,
                                    [&] (int step) { glove.writeLine (step % 2 == 0 ? "flex 0.25" : "flex 0.75"); });
                            } };

    // The mocap listens on a port of this test's own, where the garment sends.
    const auto mocapPort = unusedLoopbackUdpPort();
    extraEnvironment.push_back ("KORVEL_MOCAP_PORT_DOUBLE=127.0.0.1:" + std::to_string (mocapPort));
    SimulatedMocapSender garment (mocapPort);
    const SavedDevice mocap { "the mocap", [&]
                              {
                                  return controllerMoves (
                                      21, [&] (int step)
                                      { garment.send (SimulatedMocapSender::fullPose (step % 2 == 0 ? 90 : -90)); });
                              } };

    juce::DatagramSocket sender;
    const SavedDevice osc { "the OSC interface", [&]
                            {
                                return controllerMoves (
                                    22,
                                    [&] (int step)
                                    {
                                        const auto bytes = oscFloatMessage ("/fader", step % 2 == 0 ? 0.25f : 0.75f);
                                        sender.write ("127.0.0.1", oscPort, bytes.data(), (int) bytes.size());
                                    });
                            } };

    const SavedDevice midiInterface {
        "the MIDI interface",
        [&]
        {
            return controllerMoves (23,
                                    [&] (int step)
                                    {
                                        const std::uint8_t cc[] = { 0xb0, 7, (std::uint8_t) (step % 2 == 0 ? 32 : 96) };
                                        sender.write ("127.0.0.1", keysPort, cc, (int) sizeof (cc));
                                    });
        }
    };

    const auto devices =
        "    <DEVICE DeviceType=\"SensorModuleDevice\" DeviceUniqueId=\"36001\" UserDeviceName=\"" +
        juce::String (moduleName) + "\" Mute=\"0\" DeviceSerialNumber=\"" + juce::String (moduleSerial) +
        "\" ConnectionType=\"4\"/>\n"
        "    <DEVICE DeviceType=\"DuverGloveDevice\" DeviceUniqueId=\"36002\" UserDeviceName=\"Ondo Glove Right\""
        " Mute=\"0\" Hand=\"1\" SerialNumber=\"AB12CD34\"/>\n"
        "    <DEVICE DeviceType=\"OndoGloveV2Device\" DeviceUniqueId=\"36003\" UserDeviceName=\"Ondo Glove Left\""
        " Mute=\"0\" Hand=\"0\" SerialNumber=\"" +
        juce::String (gloveSerial) +
        "\" SensorModuleConnectionType=\"4\"/>\n"
        "    <DEVICE DeviceType=\"IMUMocapDevice\" DeviceUniqueId=\"36004\" UserDeviceName=\"IMU Mocap\" "
        "Mute=\"0\"/>\n" +
        oscInterfaceDevice (36005, oscPort) +
        "    <DEVICE DeviceType=\"MidiInterfaceDevice\" DeviceUniqueId=\"36006\" UserDeviceName=\"MIDI Interface\""
        " Mute=\"0\" MidiDeviceName=\"Korvel Input Double\"/>\n";

    const std::vector<StoredMapping> mappings { controllerMapping (0, 36003, "Little", 20),
                                                controllerMapping (1, 36004, "HeadTurn", 21),
                                                controllerMapping (2, 36005, "OSC_fader", 22),
                                                controllerMapping (3, 36006, "CHANNEL_1_CC_7", 23) };

    saveReopenAndConnect ("Module Gloves Mocap Interfaces.korvel", projectText (devices, mappings),
                          { sensorModule, duver, ondo, mocap, osc, midiInterface });
}
