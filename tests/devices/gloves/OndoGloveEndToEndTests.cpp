#include "devices/gloves/GloveKinds.h"
#include "devices/gloves/OndoGlove.h"
#include "outputs/MidiOutputManager.h"
#include "support/ArrangementManagerTest.h"
#include "support/FakeMidiOutputPorts.h"
#include "support/FakeSensorLinkLibrary.h"
#include "support/MessageLoop.h"
#include "support/MidiOutputTest.h"
#include "support/RecordingVirtualMidiDriver.h"
#include "support/sensorlink/SimulatedModule.h"

#include "timing.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
using Simulator = sensorlink_test::SimulatedModule;
using Bytes = std::vector<juce::uint8>;

std::uint16_t freeUdpPort()
{
    const int fd = ::socket (AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    ::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address));
    socklen_t length = sizeof (address);
    ::getsockname (fd, reinterpret_cast<sockaddr*> (&address), &length);
    ::close (fd);
    return ntohs (address.sin_port);
}

constexpr auto serialNumber = "OG-2025-0001";
} // namespace

/**
    The real sensor connection library against the simulated 2025 glove: the
    glove announces itself on a loopback port of the test's own (standing in
    for 10000, which other programs on the machine may hold) and streams over
    UDP. The program's timers run on the test clock; the library and the
    simulator run in real time, which the test waits for.
*/
class OndoGloveEndToEndTest : public ArrangementManagerTest
{
protected:
    void SetUp() override
    {
        timing.announcementPort = freeUdpPort();
        timing.announcementExpiry = std::chrono::milliseconds (300);
        scopedTiming = std::make_unique<sensorlib::ScopedTiming> (timing);

        ArrangementManagerTest::SetUp();
        testing_support::openSteppedVirtualPort();
        registerGloveKinds();
    }

    void TearDown() override
    {
        ArrangementManager::deleteInstance();
        retireNow();
        testing_support::closeSteppedMidiOutput();
        glove.reset();
        simulator.reset();
        ArrangementManagerTest::TearDown();
        SensorModuleDeviceManager::deleteInstance();
        scopedTiming.reset();
    }

    void startSimulator()
    {
        Simulator::Options options;
        options.medium = Simulator::Medium::Udp;
        options.port = gloveReceivePort;
        options.hostPort = hostPort;
        options.glove = true;
        options.rateHz = 100;
        options.name = "Ondo Glove Left";
        options.serialNumber = serialNumber;
        options.announcePort = timing.announcementPort;
        options.announceIntervalMs = 50;
        simulator = std::make_unique<Simulator> (options);
        gloveReceivePort = simulator->getPort();
        simulator->setFlexValues ({ 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f });
    }

    /** Lets the program's time pass in steps until the condition holds, waiting for the real threads. */
    bool advanceUntil (const std::function<bool()>& condition, int stepMs = 50)
    {
        return testing_support::runMessageLoopUntil (
            [&]
            {
                advance (stepMs);
                settle();
                return condition();
            },
            10000);
    }

    bool listed()
    {
        auto* discovery = SensorModuleDeviceManager::getInstanceWithoutCreating();
        return discovery != nullptr && discovery->getDevice (serialNumber, DiscoveredDevice::udp) != nullptr;
    }

    void openProjectFile (const juce::String& name)
    {
        const auto file = juce::File (KORVEL_TEST_DATA_DIR).getChildFile ("projects").getChildFile (name);
        const auto xml = juce::parseXML (file);
        ASSERT_NE (xml, nullptr) << file.getFullPathName();

        project->loadProject (juce::ValueTree::fromXml (*xml));
        managerNode = project->getTree().getChildWithName (IDs::ARRANGEMENTMANAGER);
        arrangements().setTree (managerNode);
        settle();
        glove = std::dynamic_pointer_cast<OndoGlove> (manager().getDeviceWithUniqueId (32025));
    }

    bool midiSent (const Bytes& message)
    {
        MidiOutputManager::getInstance()->processDueMessages();

        for (auto& sent : driver.getSentBytes())
            if (sent == message)
                return true;

        return false;
    }

    sensorlib::Timing timing;
    std::unique_ptr<sensorlib::ScopedTiming> scopedTiming;
    std::uint16_t hostPort = freeUdpPort();
    std::uint16_t gloveReceivePort = 0;
    std::unique_ptr<Simulator> simulator;
    std::shared_ptr<OndoGlove> glove;
    RecordingVirtualMidiDriver driver;
    FakeMidiOutputPorts hardware;

    // The serial ports of the machine are left alone: the scanner is played, and lists nothing.
    FakeSensorLinkLibrary library { { false, true, false } };
};

TEST_F (OndoGloveEndToEndTest, AFlexOfTheSimulatedGloveBecomesNoteOnBytesAndTheWatcherReconnectsAfterSilence)
{
    startSimulator();
    SensorModuleDeviceManager::getInstance();
    ASSERT_TRUE (advanceUntil ([&] { return listed(); })) << "the simulated glove is heard on the network";

    openProjectFile ("OndoGlove2025.korvel");
    ASSERT_NE (glove, nullptr);
    EXPECT_EQ (glove->getConnectionState(), Glove::connecting);

    advance (OndoGlove::scanBeforeConnectingMs);
    ASSERT_TRUE (advanceUntil ([&] { return glove->getConnectionState() == Glove::connectedWireless; }, 1));
    ASSERT_TRUE (advanceUntil ([&] { return glove->getRawFlex (0) > 0.05f; }, 1)) << "flex lines arrive";
    EXPECT_FALSE (midiSent ({ 0x90, 60, 127 }));

    simulator->setFlexValues ({ 0.9f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f });
    ASSERT_TRUE (advanceUntil (
        [&] {
            return midiSent ({ 0x90, 60, 127 });
        },
        1))
        << "bending the little finger plays middle C on channel 1";
    EXPECT_FLOAT_EQ (glove->getBatteryLevel(), 0.875f);

    // The glove falls silent: after more than 5 s of the program's time the watcher drops it.
    simulator->setSilent (true);
    juce::Thread::sleep (100); // lets what is on its way arrive
    settle();
    for (int tick = 0; tick < 3 && glove->getConnectionState() != Glove::disconnected; ++tick)
        advance (ConnectionWatcher::tickIntervalMs);

    EXPECT_EQ (glove->getConnectionState(), Glove::disconnected);
    EXPECT_EQ (glove->getConnection(), nullptr);
    EXPECT_TRUE (glove->getConnectionWatcher().isWirelessConnectionLost());
    ASSERT_TRUE (advanceUntil ([&] { return ! listed(); }, 1)) << "its announcements expire";

    // It comes back: the watcher's next tick finds it announced again and reconnects.
    simulator->setSilent (false);
    simulator->setFlexValues ({ 0.2f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f });
    ASSERT_TRUE (advanceUntil ([&] { return listed(); }, 1));
    ASSERT_TRUE (advanceUntil ([&] { return glove->getConnectionState() == Glove::connectedWireless; }, 500));
    ASSERT_TRUE (advanceUntil ([&] { return std::abs (glove->getRawFlex (0) - 0.2f) < 0.001f; }, 1));
    EXPECT_FALSE (glove->getConnectionWatcher().isWirelessConnectionLost());
}

TEST_F (OndoGloveEndToEndTest, AGloveStoredAsOnTheNetworkButPluggedInConnectsOverUsbAndStoresIt)
{
    Simulator::Options options;
    options.medium = Simulator::Medium::PseudoTerminal;
    options.glove = true;
    options.rateHz = 100;
    options.serialNumber = serialNumber;
    simulator = std::make_unique<Simulator> (options);
    library.setScannedDevices (
        { FakeSensorLinkLibrary::usbDevice ("Ondo Glove Left", serialNumber, simulator->getPortName()) });

    auto node = juce::ValueTree (IDs::DEVICE);
    node.setProperty (IDs::DeviceType, IDs::OndoGloveV2Device.toString(), nullptr);
    node.setProperty (IDs::Hand, 0, nullptr);
    node.setProperty (IDs::SerialNumber, serialNumber, nullptr);
    node.setProperty (IDs::SensorModuleConnectionType, (int) DiscoveredDevice::udp, nullptr);
    glove = std::dynamic_pointer_cast<OndoGlove> (manager().createDevice (node));
    ASSERT_NE (glove, nullptr);

    advance (OndoGlove::scanBeforeConnectingMs);
    ASSERT_TRUE (advanceUntil ([&] { return glove->getConnectionState() == Glove::connectedUsb; }, 1));
    EXPECT_EQ ((int) glove->getTree()[IDs::SensorModuleConnectionType], (int) DiscoveredDevice::usb);
    ASSERT_TRUE (advanceUntil ([&] { return glove->getRawFlex (0) > 0.05f; }, 1)) << "data flows over the terminal";
    EXPECT_TRUE (simulator->waitForLines (5)) << "the version requests and the ping reach the glove";
}
