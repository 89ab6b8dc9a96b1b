#include "devices/ConnectionWatcher.h"
#include "devices/sensormodule/SensorModuleDevice.h"
#include "support/GloveTest.h"
#include "support/HeldUdpPort.h"
#include "support/SensorModuleProjectTest.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <string>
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

    /** The simulator announced, the project opened, and its stored module connected over the network by itself. */
    void connectTheStoredModule()
    {
        startSimulator();
        engine->service<SensorModuleDeviceManager>().start();
        ASSERT_TRUE (advanceUntil ([&] { return listedOnTheNetwork (serialNumber); }));

        openModuleProject();
        ASSERT_NE (module, nullptr);
        advance (SensorModuleDevice::scanBeforeConnectingMs);
        ASSERT_TRUE (
            advanceUntil ([&] { return module->getConnectionState() == SensorModuleDevice::connectedWireless; }, 1));
    }

    std::shared_ptr<SensorModuleDevice> module;
    RecordingStatusListener status;
};

TEST_F (SensorModuleEndToEndTest, TheSimulatedModuleTurnedAndPressedPlaysTheProjectsNotes)
{
    startSimulator();
    engine->service<SensorModuleDeviceManager>().start();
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
    EXPECT_TRUE (simulator->waitForLine (R"({"colour":"#FF0000"})"));
}

// The module's simulator restarted, as a new process on a port of its own: the
// module goes silent, is no longer shown as connected, and is found and
// connected again by itself once it announces itself, its data playing again.
TEST_F (SensorModuleEndToEndTest, AModuleThatRestartsIsShownLostThenReconnectsByItself)
{
    ASSERT_NO_FATAL_FAILURE (connectTheStoredModule());

    const auto stoppedAt = clock.getMillisecondCounter();
    simulator.reset();
    ASSERT_TRUE (advanceUntil ([&] { return module->getConnectionState() == SensorModuleDevice::disconnected; }, 100))
        << "a silent module is not shown as connected";
    EXPECT_LE (clock.getMillisecondCounter() - stoppedAt, 10000u);

    // No bound on the test clock here: the restarted module is heard in real time while the program's timers
    // run on the test's clock, which a busy machine lets run ahead. The README walkthrough times it for real.
    startSimulator();
    ASSERT_TRUE (
        advanceUntil ([&] { return module->getConnectionState() == SensorModuleDevice::connectedWireless; }, 100))
        << "the module is connected again by itself";

    const float half = std::sqrt (0.5f);
    simulator->setQuaternion (half, 0.0f, 0.0f, half);
    EXPECT_TRUE (advanceUntil ([&] { return midiSent ({ 0x90, 62, 127 }); }, 1)) << "its data plays again";
}

// The module killed with button A down, whose note its mapping holds: once the
// module is shown lost, the note ends, once, where it was started; started
// again with the button still down, the module plays a fresh note.
TEST_F (SensorModuleEndToEndTest, AModuleLostWithItsButtonDownEndsItsNoteOnceAndPlaysItAfreshWhenBack)
{
    ASSERT_NO_FATAL_FAILURE (connectTheStoredModule());

    auto count = [&] (const Bytes& message)
    {
        engine->midiOutputs().processDueMessages();
        const auto sent = driver.getSentBytes();
        return std::count (sent.begin(), sent.end(), message);
    };

    simulator->sendSerialAccessory ("1,0\r\n");
    ASSERT_TRUE (advanceUntil ([&] { return count ({ 0x90, 65, 127 }) == 1; }, 1)) << "button A down";
    EXPECT_EQ (count ({ 0x90, 65, 0 }) + count ({ 0x80, 65, 0 }), 0);

    simulator.reset();
    ASSERT_TRUE (advanceUntil ([&] { return module->getConnectionState() == SensorModuleDevice::disconnected; }, 100));
    advance (100);
    settle();
    EXPECT_EQ (count ({ 0x90, 65, 0 }) + count ({ 0x80, 65, 0 }), 1) << "the note ends once";
    EXPECT_EQ (count ({ 0xb0, 123, 0 }), 0) << "no All Notes Off";

    startSimulator();
    ASSERT_TRUE (
        advanceUntil ([&] { return module->getConnectionState() == SensorModuleDevice::connectedWireless; }, 100));
    simulator->sendSerialAccessory ("1,0\r\n");
    EXPECT_TRUE (advanceUntil ([&] { return count ({ 0x90, 65, 127 }) == 2; }, 1)) << "a fresh note";
    EXPECT_EQ (count ({ 0x90, 65, 0 }) + count ({ 0x80, 65, 0 }), 1);
}

// Another program holds the port on which modules announce themselves: the
// discovery says so, the module that cannot be found tells its status why, and
// the port is taken as soon as it is free.
TEST_F (SensorModuleEndToEndTest, AnAnnouncementPortHeldElsewhereIsNamedAndTakenOnceItIsFree)
{
    HeldUdpPort held (timing.announcementPort);
    ASSERT_TRUE (held.isHeld());

    auto* discovery = engine->find<SensorModuleDeviceManager>();
    ASSERT_NE (discovery, nullptr);
    discovery->start();
    EXPECT_FALSE (discovery->isListening());
    EXPECT_TRUE (discovery->getProblem().contains ("in use by another program")) << discovery->getProblem();

    startSimulator();
    openModuleProject();
    ASSERT_NE (module, nullptr);
    advance (SensorModuleDevice::scanBeforeConnectingMs);
    ASSERT_TRUE (advanceUntil ([&] { return module->getConnectionState() == SensorModuleDevice::disconnected; }, 1));
    EXPECT_EQ (status.valuesOf (IDs::ConnectionProblem), std::vector<juce::var> { discovery->getProblem() });
    EXPECT_FALSE (listedOnTheNetwork (serialNumber));

    held.release();
    ASSERT_TRUE (advanceUntil ([&] { return listedOnTheNetwork (serialNumber); }))
        << "the port is taken once it is free, and the module heard";
    EXPECT_TRUE (discovery->isListening());
    EXPECT_TRUE (discovery->getProblem().isEmpty());

    module->connect (false); // the tile's connect button
    advance (SensorModuleDevice::scanBeforeConnectingMs);
    EXPECT_TRUE (
        advanceUntil ([&] { return module->getConnectionState() == SensorModuleDevice::connectedWireless; }, 1));
}

// Made, the discovery holds no port and hears nothing: another program could
// still bind the announcement port. Started, it takes the port and lists what
// announces itself; started again, it keeps the listener that heard it.
TEST_F (SensorModuleEndToEndTest, MadeItListensToNothingUntilStartedAndAStartedOneIsLeftAsItIs)
{
    startSimulator();
    const auto timersBefore = clock.getNumRunningTimers();
    auto* discovery = engine->find<SensorModuleDeviceManager>();
    ASSERT_NE (discovery, nullptr);

    EXPECT_TRUE (HeldUdpPort (timing.announcementPort).isHeld()) << "the announcement port is still free";
    EXPECT_EQ (clock.getNumRunningTimers(), timersBefore) << "no refresh runs";
    advance (1000);
    EXPECT_FALSE (discovery->hasRefreshed());
    EXPECT_FALSE (listedOnTheNetwork (serialNumber));
    EXPECT_TRUE (discovery->getProblem().isEmpty()) << "a port it does not listen on yet is no problem";

    discovery->start();
    EXPECT_TRUE (discovery->isListening());
    EXPECT_FALSE (HeldUdpPort (timing.announcementPort).isHeld()) << "the discovery holds the port";
    EXPECT_EQ (clock.getNumRunningTimers(), timersBefore + 1);
    ASSERT_TRUE (advanceUntil ([&] { return listedOnTheNetwork (serialNumber); }));

    // A listener made afresh would have heard nothing yet, and the module would drop off the list at once.
    discovery->start();
    discovery->refreshDiscoveredDevices();
    EXPECT_TRUE (listedOnTheNetwork (serialNumber));
    EXPECT_TRUE (discovery->isListening());
    EXPECT_EQ (clock.getNumRunningTimers(), timersBefore + 1);
}

// The project's module, not found at load while another program holds the
// announcement port, is connected by itself once the port is free, with no
// click: its reason is said while the port is held and taken back after.
TEST_F (SensorModuleEndToEndTest, TheStoredModuleConnectsByItselfOnceTheHeldAnnouncementPortIsFree)
{
    HeldUdpPort held (timing.announcementPort);
    ASSERT_TRUE (held.isHeld());

    startSimulator();
    openModuleProject();
    ASSERT_NE (module, nullptr);
    advance (SensorModuleDevice::scanBeforeConnectingMs);
    ASSERT_TRUE (advanceUntil ([&] { return module->getConnectionState() == SensorModuleDevice::disconnected; }, 1));

    const auto problem = module->getConnectionProblem();
    EXPECT_TRUE (problem.contains ("UDP port") && problem.contains ("in use by another program")) << problem;

    // Longer than the watcher waits between its tries and the scan before a connection: no try is left out.
    advance (3 * ConnectionWatcher::tickIntervalMs);
    EXPECT_EQ (module->getConnectionState(), SensorModuleDevice::disconnected);

    held.release();
    ASSERT_TRUE (
        advanceUntil ([&] { return module->getConnectionState() == SensorModuleDevice::connectedWireless; }, 20))
        << "the module was not connected by itself once the port was free";
    EXPECT_TRUE (module->getConnectionProblem().isEmpty()) << module->getConnectionProblem();
    ASSERT_FALSE (status.valuesOf (IDs::ConnectionProblem).empty());
    EXPECT_EQ (status.valuesOf (IDs::ConnectionProblem).back().toString(), juce::String())
        << "the tile and the Device Log are told the problem is over";
}

// What the tile's connect button does: connecting and disconnecting while the
// module streams and the device thread sends feedback. Run under
// ThreadSanitizer, no library thread may touch a connection once it is freed.
TEST_F (SensorModuleEndToEndTest, ConnectingAndDisconnectingWhileTheModuleStreamsFreesEachConnectionSafely)
{
    startSimulator();
    engine->service<SensorModuleDeviceManager>().start();
    ASSERT_TRUE (advanceUntil ([&] { return listedOnTheNetwork (serialNumber); }));

    openModuleProject();
    ASSERT_NE (module, nullptr);
    module->disconnect(); // the stored module's own reconnection is not this test's

    auto* discovery = engine->find<SensorModuleDeviceManager>();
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

namespace
{
/** Counts the events of the inputs it listens to, as they leave the device's queue. */
struct ArrivedEvents : DeviceInput::Listener
{
    void inputValueReceived (int, const juce::Identifier&, const DeviceInputEvent&) override { ++count; }
    void deviceRemoved (int) override {}
    void deviceInputsShouldBeRebuilt() override {}

    std::atomic<int> count { 0 };
};
} // namespace

// Each press of the module's button sends "Button pressed." and toggles button A
// on the accessory line. Every press reaches the device, however fast; each
// combination then lets one event through per 100 ms, so presses closer than
// that play only the notes its latch lets through.
TEST_F (SensorModuleEndToEndTest, ButtonPressesReachTheDeviceAndPlayAsTheEventLatchLetsThem)
{
    ASSERT_NO_FATAL_FAILURE (connectTheStoredModule());

    ArrivedEvents arrived;
    const auto pressIndex = module->getIndexOfInput (IDs::ButtonPress);
    const auto aDownIndex = module->getIndexOfInput (IDs::ButtonADown);
    manager().callOnDeviceThread (
        [&]
        {
            module->addInputListener (pressIndex, &arrived);
            module->addInputListener (aDownIndex, &arrived);
        });
    settle();

    // Unregistered however the test ends: the listener lives on this stack.
    struct Unregister
    {
        std::function<void()> run;
        ~Unregister() { run(); }
    } unregister { [&]
                   {
                       manager().callOnDeviceThread (
                           [&]
                           {
                               module->removeInputListener (pressIndex, &arrived);
                               module->removeInputListener (aDownIndex, &arrived);
                           });
                       settle();
                   } };

    const auto count = [&] (const Bytes& message)
    {
        engine->midiOutputs().processDueMessages();
        const auto sent = driver.getSentBytes();
        return (int) std::count (sent.begin(), sent.end(), message);
    };

    const Bytes note67 { 0x90, 67, 127 }, note65 { 0x90, 65, 127 };

    struct Case
    {
        int gapMs, notes67, notes65;
    };

    // Eight presses starting with button A down: a press at 0 ms latches its combination until 100 ms.
    constexpr int presses = 8;
    const Case cases[] = {
        { 150, 8, 4 }, // slower than the latch: every press plays
        { 40, 3, 2 },  // 0, 120 and 240 ms pass for the module's button; A down at 0 and 160 ms
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("presses " + std::to_string (c.gapMs) + " ms apart");
        const auto before67 = count (note67), before65 = count (note65);
        const auto arrivedBefore = arrived.count.load();
        bool pressed = false;

        for (int i = 0; i < presses; ++i)
        {
            if (i > 0)
                advance (c.gapMs);

            simulator->sendNotification ("Button pressed.");
            pressed = ! pressed;
            simulator->sendSerialAccessory (pressed ? "1,0\r\n" : "0,0\r\n");

            // Both messages of the press leave the device's queue before the program's time moves on.
            ASSERT_TRUE (sensorlink_test::eventually (
                [&]
                {
                    settle();
                    return arrived.count.load() >= arrivedBefore + 2 * (i + 1);
                }))
                << "press " << i << " did not reach the device";

            // The port's queue is stepped: what it holds goes out before it is late.
            engine->midiOutputs().processDueMessages();
        }

        EXPECT_EQ (arrived.count.load(), arrivedBefore + 2 * presses) << "every press reached the device once";
        EXPECT_EQ (count (note67) - before67, c.notes67) << "the module's button";
        EXPECT_EQ (count (note65) - before65, c.notes65) << "button A down";

        // Button A up again and every latch and event end run out before the next case.
        for (int i = 0; i < 10; ++i)
        {
            advance (100);
            settle();
        }
    }
}
