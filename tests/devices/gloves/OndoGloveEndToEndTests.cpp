#include "devices/gloves/OndoGlove.h"
#include "support/SensorModuleProjectTest.h"

namespace
{
constexpr auto gloveSerialNumber = "OG-2025-0001";
} // namespace

/** The real sensor connection library against the simulated 2025 glove, streaming over UDP. */
class OndoGloveEndToEndTest : public SensorModuleProjectTest
{
protected:
    void releaseDevices() override { glove.reset(); }

    /** The glove on the network, announcing itself on the test's port. */
    Simulator::Options gloveOptions()
    {
        Simulator::Options options;
        options.medium = Simulator::Medium::Udp;
        options.port = gloveReceivePort;
        options.hostPort = hostPort;
        options.glove = true;
        options.rateHz = 100;
        options.name = "Ondo Glove Left";
        options.serialNumber = serialNumber.toStdString();
        options.announcePort = timing.announcementPort;
        options.announceIntervalMs = 50;
        return options;
    }

    void startSimulator()
    {
        simulator = std::make_unique<Simulator> (gloveOptions());
        gloveReceivePort = simulator->getPort();
        simulator->setFlexValues ({ 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f });
    }

    bool listed() { return listedOnTheNetwork (serialNumber); }

    void openGloveProject (const juce::String& name)
    {
        openProjectFile (name);
        glove = std::dynamic_pointer_cast<OndoGlove> (manager().getDeviceWithUniqueId (32025));
    }

    juce::String serialNumber = gloveSerialNumber; // the simulated glove's
    std::uint16_t gloveReceivePort = 0;
    std::shared_ptr<OndoGlove> glove;
};

TEST_F (OndoGloveEndToEndTest, TheExampleProjectIsTheFirstSessionsGloveWhoseIndexFingerPlaysItsController)
{
    // The README's example project, the first session's result: the simulated glove that
    // scripts/run-simulated-glove plays, its index finger's flex mapped to controller 74 of channel 2.
    serialNumber = "OG-0001";
    startSimulator();
    engine->service<SensorModuleDeviceManager>().start();
    ASSERT_TRUE (advanceUntil ([&] { return listed(); })) << "the simulated glove is heard on the network";

    openProject (juce::File (KORVEL_EXAMPLES_DIR).getChildFile ("first-session.korvel"));
    const auto devices = manager().getDevices();
    ASSERT_EQ (devices.size(), 1u);
    glove = std::dynamic_pointer_cast<OndoGlove> (devices.front());
    ASSERT_NE (glove, nullptr) << "the project's one device is a 2025 glove";
    EXPECT_EQ (glove->getTree()[IDs::SerialNumber].toString(), serialNumber);

    advance (OndoGlove::scanBeforeConnectingMs);
    ASSERT_TRUE (advanceUntil ([&] { return glove->getConnectionState() == Glove::connectedWireless; }, 1))
        << "the glove connects by itself";

    // The index finger's distal sensor (the sixth) half bent, the others as they were.
    simulator->setFlexValues ({ 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.5f, 0.1f, 0.1f });
    EXPECT_TRUE (advanceUntil (
        [&] {
            return midiSent ({ 0xb1, 0x4a, 0x40 });
        },
        1))
        << "half bent, the finger sends controller 74 of channel 2 at 64";
}

TEST_F (OndoGloveEndToEndTest, AFlexOfTheSimulatedGloveBecomesNoteOnBytesAndTheWatcherReconnectsAfterSilence)
{
    startSimulator();
    engine->service<SensorModuleDeviceManager>().start();
    ASSERT_TRUE (advanceUntil ([&] { return listed(); })) << "the simulated glove is heard on the network";

    openGloveProject ("OndoGlove2025.korvel");
    ASSERT_NE (glove, nullptr);
    EXPECT_EQ (glove->getConnectionState(), Glove::connecting);

    advance (OndoGlove::scanBeforeConnectingMs);
    ASSERT_TRUE (advanceUntil ([&] { return glove->getConnectionState() == Glove::connectedWireless; }, 1));
    ASSERT_TRUE (advanceUntil ([&] { return glove->getRawFlex (0) > 0.05f; }, 1)) << "flex lines arrive";
    EXPECT_FALSE (midiSent ({ 0x90, 60, 127 }));

    // The glove announces a signal of -42 dBm: its link is at full strength.
    EXPECT_TRUE (advanceUntil ([&] { return glove->getConnectionStrength() == 100.0f; }, 1))
        << glove->getConnectionStrength();

    simulator->setFlexValues ({ 0.9f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f });
    ASSERT_TRUE (advanceUntil (
        [&] {
            return midiSent ({ 0x90, 60, 127 });
        },
        1))
        << "bending the little finger plays middle C on channel 1";
    EXPECT_FLOAT_EQ (glove->getBatteryLevel(), 0.875f);

    // The glove falls silent, its announcements too, which expire long before the watcher drops it after more
    // than 5 s of the program's time.
    simulator->setSilent (true);
    juce::Thread::sleep (100); // lets what is on its way arrive
    settle();
    ASSERT_TRUE (advanceUntil ([&] { return ! listed(); }, 1)) << "its announcements expire";

    for (int tick = 0; tick < 3 && glove->getConnectionState() != Glove::disconnected; ++tick)
        advance (ConnectionWatcher::tickIntervalMs);

    EXPECT_EQ (glove->getConnectionState(), Glove::disconnected);
    EXPECT_EQ (glove->getConnectionStrength(), Glove::noConnectionStrength);
    EXPECT_EQ (glove->getConnection(), nullptr);
    EXPECT_TRUE (glove->getConnectionWatcher().isWirelessConnectionLost());

    // It comes back: heard announcing itself again, it is reconnected.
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
    options.serialNumber = gloveSerialNumber;
    simulator = std::make_unique<Simulator> (options);
    library.setScannedDevices (
        { FakeSensorLinkLibrary::usbDevice ("Ondo Glove Left", gloveSerialNumber, simulator->getPortName()) });

    auto node = juce::ValueTree (IDs::DEVICE);
    node.setProperty (IDs::DeviceType, IDs::OndoGloveV2Device.toString(), nullptr);
    node.setProperty (IDs::Hand, 0, nullptr);
    node.setProperty (IDs::SerialNumber, gloveSerialNumber, nullptr);
    node.setProperty (IDs::SensorModuleConnectionType, (int) DiscoveredDevice::udp, nullptr);
    glove = std::dynamic_pointer_cast<OndoGlove> (manager().createDevice (node));
    ASSERT_NE (glove, nullptr);

    advance (OndoGlove::scanBeforeConnectingMs);
    ASSERT_TRUE (advanceUntil ([&] { return glove->getConnectionState() == Glove::connectedUsb; }, 1));
    EXPECT_EQ ((int) glove->getTree()[IDs::SensorModuleConnectionType], (int) DiscoveredDevice::usb);
    ASSERT_TRUE (advanceUntil ([&] { return glove->getRawFlex (0) > 0.05f; }, 1)) << "data flows over the terminal";
    EXPECT_TRUE (simulator->waitForLines (5)) << "the version requests and the ping reach the glove";
    EXPECT_EQ (glove->getConnectionStrength(), Glove::noConnectionStrength) << "a cable has no signal strength";
}

TEST_F (OndoGloveEndToEndTest, AGloveSwitchedOnAfterItsProjectOpenedIsConnectedWhenFirstHeard)
{
    engine->service<SensorModuleDeviceManager>().start();
    openGloveProject ("OndoGlove2025.korvel");
    ASSERT_NE (glove, nullptr);
    advance (OndoGlove::scanBeforeConnectingMs);
    settle();
    ASSERT_EQ (glove->getConnectionState(), Glove::disconnected) << "nothing answers while the project opens";

    // Switched on a while later, it is connected once the discovery hears it, not at some later tick.
    advance (ConnectionWatcher::tickIntervalMs * 2 + 500);
    startSimulator();
    ASSERT_TRUE (advanceUntil ([&] { return listed(); }, 1)) << "the simulated glove is heard on the network";
    const auto heard = clock.currentTimeMillis();
    ASSERT_TRUE (advanceUntil ([&] { return glove->getConnectionState() != Glove::disconnected; }, 1));
    EXPECT_LE (clock.currentTimeMillis() - heard, SensorModuleDeviceManager::refreshIntervalMs);
    ASSERT_TRUE (advanceUntil ([&] { return glove->getConnectionState() == Glove::connectedWireless; }, 1));
    ASSERT_TRUE (advanceUntil ([&] { return glove->getRawFlex (0) > 0.05f; }, 1)) << "flex lines arrive";

    // Taken off its connection by hand, it is not connected again when it is next heard.
    glove->disconnect();
    simulator.reset();
    ASSERT_TRUE (advanceUntil ([&] { return ! listed(); }, 1)) << "its announcements expire";
    startSimulator();
    ASSERT_TRUE (advanceUntil ([&] { return listed(); }, 1));
    advance (ConnectionWatcher::tickIntervalMs * 2);
    settle();
    EXPECT_EQ (glove->getConnectionState(), Glove::disconnected);
}

TEST_F (OndoGloveEndToEndTest, AGloveThatRestartedIsConnectedAgainWhenTheWatcherFindsItSilent)
{
    startSimulator();
    engine->service<SensorModuleDeviceManager>().start();
    ASSERT_TRUE (advanceUntil ([&] { return listed(); }));
    openGloveProject ("OndoGlove2025.korvel");
    ASSERT_NE (glove, nullptr);
    advance (OndoGlove::scanBeforeConnectingMs);
    ASSERT_TRUE (advanceUntil ([&] { return glove->getConnectionState() == Glove::connectedWireless; }, 1));

    // Restarted: the old stream stops, and at once the glove announces itself again, on a port of its own now,
    // streaming to whoever connects to it.
    simulator->setSilent (true);
    auto options = gloveOptions();
    options.port = 0;
    options.hostPort = sensorlink_test::freeUdpPort();
    Simulator restarted (options);
    const auto isListedAtRestartedPort = [&]
    {
        auto device = std::dynamic_pointer_cast<UDPDiscoveredDevice> (
            engine->service<SensorModuleDeviceManager>().getDevice (gloveSerialNumber, DiscoveredDevice::udp));
        return device != nullptr && device->sendPort == restarted.getPort();
    };
    ASSERT_TRUE (advanceUntil (isListedAtRestartedPort, 1)) << "only the restarted glove's announcements are left";

    // The watcher finds it silent at a tick more than 5 s after its last message, and it is connected again then,
    // not a tick later.
    const auto* silent = glove->getConnection().get();

    for (int tick = 0; tick < 3 && glove->getConnection().get() == silent; ++tick)
        advance (ConnectionWatcher::tickIntervalMs);

    EXPECT_NE (glove->getConnection(), nullptr);
    EXPECT_NE (glove->getConnectionState(), Glove::disconnected);
    ASSERT_TRUE (advanceUntil ([&] { return glove->getConnectionState() == Glove::connectedWireless; }, 1));
    restarted.setFlexValues ({ 0.3f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f });
    ASSERT_TRUE (advanceUntil ([&] { return std::abs (glove->getRawFlex (0) - 0.3f) < 0.001f; }, 1));
}
