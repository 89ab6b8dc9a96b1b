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

    void startSimulator()
    {
        Simulator::Options options;
        options.medium = Simulator::Medium::Udp;
        options.port = gloveReceivePort;
        options.hostPort = hostPort;
        options.glove = true;
        options.rateHz = 100;
        options.name = "Ondo Glove Left";
        options.serialNumber = gloveSerialNumber;
        options.announcePort = timing.announcementPort;
        options.announceIntervalMs = 50;
        simulator = std::make_unique<Simulator> (options);
        gloveReceivePort = simulator->getPort();
        simulator->setFlexValues ({ 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f });
    }

    bool listed() { return listedOnTheNetwork (gloveSerialNumber); }

    void openGloveProject (const juce::String& name)
    {
        openProjectFile (name);
        glove = std::dynamic_pointer_cast<OndoGlove> (manager().getDeviceWithUniqueId (32025));
    }

    std::uint16_t gloveReceivePort = 0;
    std::shared_ptr<OndoGlove> glove;
};

TEST_F (OndoGloveEndToEndTest, AFlexOfTheSimulatedGloveBecomesNoteOnBytesAndTheWatcherReconnectsAfterSilence)
{
    startSimulator();
    SensorModuleDeviceManager::getInstance();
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

    // The glove falls silent: after more than 5 s of the program's time the watcher drops it.
    simulator->setSilent (true);
    juce::Thread::sleep (100); // lets what is on its way arrive
    settle();
    for (int tick = 0; tick < 3 && glove->getConnectionState() != Glove::disconnected; ++tick)
        advance (ConnectionWatcher::tickIntervalMs);

    EXPECT_EQ (glove->getConnectionState(), Glove::disconnected);
    EXPECT_EQ (glove->getConnectionStrength(), Glove::noConnectionStrength);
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
