// A note played into a MIDI input of the built program drives a mapped OSC
// output, seen by another program (liblo's oscdump): the program's MIDI inputs
// are its datagram double, and the project it opens holds a MIDI interface
// device on that input and two mappings, notes 60 and 61 of channel 1 to OSC
// messages to oscdump's port on loopback.

#include "OwnXServer.h"
#include "ProgramUser.h"
#include "core/ModelIDs.h"
#include "devices/DeviceIDs.h"
#include "devices/DeviceInputEvent.h"
#include "model/InputIdentifier.h"
#include "model/MappingInput.h"
#include "model/ProjectFiles.h"
#include "model/Scene.h"
#include "outputs/OutputIDs.h"
#include "platform/DatagramMidiInputPorts.h"
#include "support/Oscdump.h"
#include "support/PeerProcess.h"
#include "support/UdpPeer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
constexpr int midiDeviceId = 7;

int freeLoopbackUdpPort()
{
    juce::DatagramSocket probe;
    probe.bindToPort (0, "127.0.0.1");
    return probe.getBoundPort();
}

/** A saved project: the MIDI interface on the double's input, and a scene mapping its notes 60 and 61 to OSC. */
juce::ValueTree makeProject (int oscPort)
{
    juce::ValueTree root (IDs::KORVEL);
    root.setProperty (IDs::version, "2.0.5", nullptr);

    juce::ValueTree device (IDs::DEVICE);
    device.setProperty (IDs::DeviceType, IDs::MidiInterfaceDevice.toString(), nullptr);
    device.setProperty (IDs::DeviceUniqueId, midiDeviceId, nullptr);
    device.setProperty (IDs::UserDeviceName, "Keys In", nullptr);
    device.setProperty (IDs::MidiDeviceName, DatagramMidiInputPorts::inputName, nullptr);
    juce::ValueTree devices (IDs::DEVICEMANGER);
    devices.appendChild (device, nullptr);

    juce::ValueTree scene (IDs::SCENE);
    scene.setProperty (IDs::Title, "Notes", nullptr);

    for (const auto& list :
         { IDs::MAPPINGINPUTLIST, IDs::MAPPINGOUTPUTLIST, IDs::CONNECTEDNODELIST, IDs::INSTRUMENTLIST })
        scene.appendChild (juce::ValueTree (list), nullptr);

    // Channel 1's note (a state, on for any velocity but 0) to an OSC message with the fixed value given.
    const auto map = [&scene, oscPort] (int note, const char* address, int value, juce::int64 firstId)
    {
        juce::ValueTree combination (IDs::INPUTCOMBINATION);
        combination.appendChild (InputIdentifier::createTree (midiDeviceId, "Ch 1 Note " + juce::String (note),
                                                              "CHANNEL_1_NOTE_" + juce::String (note),
                                                              (int) DeviceInputType::Qualifier),
                                 nullptr);
        juce::ValueTree input (IDs::MAPPINGINPUT);
        input.setProperty (IDs::UniqueId, firstId, nullptr);
        input.setProperty (IDs::OutputValue, value, nullptr);
        input.setProperty (IDs::OutputVelocitySensitive, false, nullptr);
        input.appendChild (combination, nullptr);

        juce::ValueTree osc (IDs::OSCOUTPUT);
        osc.setProperty (IDs::AddressPattern, address, nullptr);
        osc.setProperty (IDs::IPAddress, "127.0.0.1", nullptr);
        osc.setProperty (IDs::SendPort, oscPort, nullptr);
        juce::ValueTree output (IDs::MAPPINGOUTPUT);
        output.setProperty (IDs::UniqueId, firstId + 1, nullptr);
        output.appendChild (osc, nullptr);

        scene.getChildWithName (IDs::MAPPINGINPUTLIST).appendChild (input, nullptr);
        scene.getChildWithName (IDs::MAPPINGOUTPUTLIST).appendChild (output, nullptr);
        EXPECT_TRUE (Scene::addConnection (scene, firstId, firstId + 1, MappingInput::valuePort, 0, nullptr).wasOk());
    };

    map (60, "/korvel/note $", 127, 1);
    map (61, "/korvel/other $", 64, 3);

    juce::ValueTree arrangement (IDs::ARRANGEMENT);
    arrangement.setProperty (IDs::Name, "Live", nullptr);
    arrangement.setProperty (IDs::NumScenes, 1, nullptr);
    arrangement.setProperty (IDs::CurrentScene, 0, nullptr);
    arrangement.appendChild (scene, nullptr);
    juce::ValueTree arrangements (IDs::ARRANGEMENTMANAGER);
    arrangements.setProperty (IDs::CurrentArrangement, 0, nullptr);
    arrangements.appendChild (arrangement, nullptr);

    root.appendChild (arrangements, nullptr);
    root.appendChild (devices, nullptr);
    return root;
}

class MidiInputToOsc : public ::testing::Test
{
protected:
    void SetUp() override
    {
        shots = juce::File (KORVEL_TEST_BINARY_DIR).getChildFile ("e2e/midi-input-to-osc");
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

    PeerProcess& start (std::vector<std::string> arguments = {})
    {
        auto environment = user.environment (xServer.display, midiOut.port());
        environment.push_back ("KORVEL_MIDI_INPUT_DOUBLE=" + std::to_string (midiIn));
        arguments.insert (arguments.begin(), KORVEL_PROGRAM);
        copies.push_back (std::make_unique<PeerProcess> (arguments, environment));
        return *copies.back();
    }

    /** Waits for a window whose title starts with this one. */
    bool waitForWindowTitled (const std::string& title, int timeoutMs = 30000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

        while (std::chrono::steady_clock::now() < end)
        {
            for (const auto& w : x->getWindows())
                if (w.title.rfind (title, 0) == 0) // " *" follows when opening filled in defaults
                    return true;

            std::this_thread::sleep_for (std::chrono::milliseconds (100));
        }

        std::string shown;

        for (const auto& w : x->getWindows())
            shown += " [" + w.title + "]";

        ADD_FAILURE() << "no window titled " << title << "; windows:" << shown;
        shoot ("failed-" + title);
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

    /** Plays a note into the program's input: its note-on, then its note-off, as two datagrams. */
    void playNote (juce::uint8 channelStatus, juce::uint8 note, juce::uint8 velocity)
    {
        const juce::uint8 on[] = { (juce::uint8) (0x90 | channelStatus), note, velocity };
        const juce::uint8 off[] = { (juce::uint8) (0x80 | channelStatus), note, 0 };
        keys.write ("127.0.0.1", midiIn, on, (int) sizeof (on));
        keys.write ("127.0.0.1", midiIn, off, (int) sizeof (off));
    }

    juce::File shots;
    OwnXServer xServer;
    XSession* x = nullptr;
    ProgramUser user;
    UdpPeer midiOut;
    int midiIn = freeLoopbackUdpPort();
    juce::DatagramSocket keys;
    std::vector<std::unique_ptr<PeerProcess>> copies;
};
} // namespace

TEST_F (MidiInputToOsc, ANotePlayedIntoTheProgramsMidiInputSendsTheMappedOscMessage)
{
    Oscdump dump;
    ASSERT_TRUE (dump.ready) << "liblo's oscdump is needed (scripts/setup installs liblo-tools)";

    const auto project = user.home.getChildFile ("Notes To Osc.korvel");
    ASSERT_TRUE (writeValueTreeToXmlFile (makeProject (dump.port), project, false));

    // The first copy opens no file named on its command line: a later start hands the project to it.
    start();
    ASSERT_TRUE (waitForWindowTitled ("[Untitled Project]")) << "the program showed no window";
    auto& later = start ({ project.getFullPathName().toStdString() });
    ASSERT_TRUE (later.waitForExit (15000)) << "the later start did not end";
    ASSERT_TRUE (waitForWindowTitled ("[Notes To Osc.korvel]")) << "the project was not opened";
    shoot ("project-open");

    // The device finds its input by name within half a second of loading: until then a note may be lost.
    std::string seen;

    for (int attempt = 0; attempt < 20 && seen.empty(); ++attempt)
    {
        playNote (0, 60, 100);
        seen = dump.nextMessage (500);
    }

    EXPECT_EQ (seen, "/korvel/note f 127.000000");

    // What the tries before may still have on the way.
    while (! dump.nextMessage (300).empty()) {}

    // The same note on channel 2 sends nothing: the next message is note 61's.
    playNote (1, 60, 100);
    playNote (0, 61, 100);
    EXPECT_EQ (dump.nextMessage (5000), "/korvel/other f 64.000000");

    // And note 60 again.
    playNote (0, 60, 90);
    EXPECT_EQ (dump.nextMessage (5000), "/korvel/note f 127.000000");
    shoot ("played");
}
