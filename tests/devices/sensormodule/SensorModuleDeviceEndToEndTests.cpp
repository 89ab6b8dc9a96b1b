#include "devices/sensormodule/SensorModuleDevice.h"
#include "support/GloveTest.h"
#include "support/SensorModuleProjectTest.h"

#include <atomic>
#include <thread>

namespace
{
constexpr auto serialNumber = "IMU-0001";
} // namespace

/** The real sensor connection library against a simulated sensor module streaming over UDP. */
class SensorModuleEndToEndTest : public SensorModuleProjectTest
{
protected:
    void releaseDevices() override
    {
        if (module != nullptr)
            module->removeStatusListener (&status);

        module.reset();
    }

    void startSimulator()
    {
        Simulator::Options options;
        options.medium = Simulator::Medium::Udp;
        options.hostPort = hostPort;
        options.rateHz = 100;
        options.name = "IMU Module 0001";
        options.serialNumber = serialNumber;
        options.announcePort = timing.announcementPort;
        options.announceIntervalMs = 50;
        simulator = std::make_unique<Simulator> (options);
    }

    void openModuleProject()
    {
        openProjectFile ("SensorModule.korvel");
        module = std::dynamic_pointer_cast<SensorModuleDevice> (manager().getDeviceWithUniqueId (33111));

        if (module != nullptr)
            module->addStatusListener (&status);
    }

    std::shared_ptr<SensorModuleDevice> module;
    RecordingStatusListener status;
};

TEST_F (SensorModuleEndToEndTest, TheSimulatedModuleTurnedAndPressedPlaysTheProjectsNotes)
{
    startSimulator();
    SensorModuleDeviceManager::getInstance();
    ASSERT_TRUE (advanceUntil ([&] { return listedOnTheNetwork (serialNumber); }))
        << "the simulated module is heard on the network";

    openModuleProject();
    ASSERT_NE (module, nullptr);
    EXPECT_EQ (module->getConnectionState(), SensorModuleDevice::connecting) << "a module stored reconnects by itself";

    advance (SensorModuleDevice::scanBeforeConnectingMs);
    ASSERT_TRUE (
        advanceUntil ([&] { return module->getConnectionState() == SensorModuleDevice::connectedWireless; }, 1));
    EXPECT_EQ (module->getTree()[IDs::UserDeviceName].toString(), "IMU Module 0001");

    ASSERT_TRUE (advanceUntil ([&] { return ! status.valuesOf (IDs::BatteryPercentage).empty(); }, 1))
        << "the battery reaches the status listeners";
    EXPECT_FLOAT_EQ ((float) status.valuesOf (IDs::BatteryPercentage).back(), 0.8f);
    EXPECT_EQ ((int) status.valuesOf (IDs::BatteryChargingStatus).back(), 0);
    EXPECT_FALSE (midiSent ({ 0x90, 60, 127 })) << "level and straight ahead plays nothing";

    // A quarter turn to the right: yaw past the threshold, facing right, pointing right.
    const float half = std::sqrt (0.5f);
    simulator->setQuaternion (half, 0.0f, 0.0f, half);
    ASSERT_TRUE (advanceUntil ([&] { return midiSent ({ 0x90, 62, 127 }); }, 1)) << "facing right";
    ASSERT_TRUE (advanceUntil ([&] { return midiSent ({ 0x90, 64, 127 }); }, 1)) << "pointing into the right segment";
    EXPECT_TRUE (midiSent ({ 0x90, 60, 127 })) << "the yaw crossed its threshold";

    simulator->sendSerialAccessory ("1,0\r\n");
    ASSERT_TRUE (advanceUntil ([&] { return midiSent ({ 0x90, 65, 127 }); }, 1)) << "button A down";

    simulator->sendNotification ("Button pressed.");
    ASSERT_TRUE (advanceUntil ([&] { return midiSent ({ 0x90, 67, 127 }); }, 1)) << "the module's button";

    // Feedback goes back to the module as JSON lines.
    auto output = IDs::LEDColour;
    module->outputValueReceived (output, "ffff0000", 0.0f);
    ASSERT_TRUE (simulator->waitForLines (2));
    EXPECT_EQ (simulator->receivedLines().back(), R"({"colour":"#FF0000"})");
}

// What the tile's connect button does: connecting and disconnecting while the
// module streams and the device thread sends feedback. Run under
// ThreadSanitizer, no library thread may touch a connection once it is freed.
TEST_F (SensorModuleEndToEndTest, ConnectingAndDisconnectingWhileTheModuleStreamsFreesEachConnectionSafely)
{
    startSimulator();
    SensorModuleDeviceManager::getInstance();
    ASSERT_TRUE (advanceUntil ([&] { return listedOnTheNetwork (serialNumber); }));

    openModuleProject();
    ASSERT_NE (module, nullptr);
    module->disconnect(); // the stored module's own reconnection is not this test's

    auto* discovery = SensorModuleDeviceManager::getInstanceWithoutCreating();
    ASSERT_NE (discovery, nullptr);
    const auto discovered = discovery->getDevice (serialNumber, DiscoveredDevice::udp);
    ASSERT_NE (discovered, nullptr);

    std::atomic<bool> stop { false };

    // Stands in for the device thread sending feedback.
    std::thread feedback (
        [&]
        {
            while (! stop.load())
            {
                module->strobe();
                std::this_thread::sleep_for (std::chrono::microseconds (200));
            }
        });

    for (int cycle = 0; cycle < 24; ++cycle)
    {
        module->connectToDevice (discovered);

        // Every third cycle lets go while the connection is still opening.
        if (cycle % 3 != 2)
        {
            ASSERT_TRUE (
                advanceUntil ([&] { return module->getConnectionState() == SensorModuleDevice::connectedWireless; }, 1))
                << "cycle " << cycle;

            const auto sent = simulator->messagesSent();
            ASSERT_TRUE (sensorlink_test::eventually ([&] { return simulator->messagesSent() >= sent + 10; }));
        }

        if (cycle == 0)
        {
            // The stream reaches the device: its analyser counts a rate.
            ASSERT_TRUE (advanceUntil ([&] { return module->getConnectionAnalyser().getTotalPacketRate() > 0.0f; },
                                       ConnectionAnalyser::tickIntervalMs));
        }

        module->disconnect();
        EXPECT_EQ (module->getConnectionState(), SensorModuleDevice::disconnected);
        EXPECT_EQ (module->getConnection(), nullptr);
        advance (SensorModuleConnectionSlot::reclaimIntervalMs);
    }

    stop = true;
    feedback.join();

    EXPECT_TRUE (advanceUntil ([&] { return module->getConnectionSlot().getNumRetired() == 0; }))
        << "every connection let go is freed";
}
