#include "engine/KorvelEngine.h"
#include "support/DuverBoardPeer.h"
#include "support/DuverGloveTest.h"
#include "support/MessageLoop.h"
#include "support/ScriptedAlerts.h"

using testing_support::runMessageLoopUntil;

namespace
{
class DuverGloveDiscoveryTest : public DuverGloveTest
{
protected:
    /** Sends an answer as a glove on the network would. */
    void answerAhoy (const std::string& name, const char* address = "192.168.1.23", int second = 9000, int third = 8000)
    {
        OscMessage m ("/ahoy");
        m.addString (address);
        m.addInt32 (second);
        m.addInt32 (third);
        m.addString (name);
        peer.answer (m, ports.answers);
    }

    DuverBoardPeer peer;
};

bool canBindUdpPort (int port)
{
    juce::DatagramSocket probe (false);
    probe.setEnablePortReuse (false);
    return probe.bindToPort (port);
}
} // namespace

TEST_F (DuverGloveDiscoveryTest, EveryLocalNetworkGetsItsBroadcastAndTheGloveIsListed)
{
    machine.add ("sim1", "127.0.1.2");
    SimulatedDuverGlove glove (gloveOptions());
    ASSERT_TRUE (glove.isRunning());

    const auto device = discover ("AB12CD34", DiscoveredDevice::udp);
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->name, "Ondo Glove (Right)");

    auto& udp = dynamic_cast<UDPDiscoveredDevice&> (*device);
    EXPECT_EQ (udp.ipAddresses[0].toString(), "127.0.0.1");
    EXPECT_EQ (udp.sendPort, glove.getCommandPort());
    EXPECT_EQ (udp.receivePort, 9000);

    // One round reaches both networks, each with its own address; never loopback's.
    ASSERT_TRUE (glove.waitForReceived ("/ahoy", 2));
    std::set<std::string> asked;

    for (auto& m : glove.getReceived())
        asked.insert (m.getArgument (0).getString());

    EXPECT_EQ (asked, (std::set<std::string> { "127.0.0.2", "127.0.1.2" }));
}

TEST_F (DuverGloveDiscoveryTest, WithATargetOnlyThatAddressIsAskedAndTheGloveIsListed)
{
    // In place of the broadcasts on 127.0.0.2's network: one "/ahoy" to 127.0.0.1 alone, naming it.
    engine->getOptions().duverGloves.address = 0x7f000001u;
    SimulatedDuverGlove glove (gloveOptions());
    ASSERT_TRUE (glove.isRunning());

    const auto device = discover ("AB12CD34", DiscoveredDevice::udp);
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (dynamic_cast<UDPDiscoveredDevice&> (*device).ipAddresses[0].toString(), "127.0.0.1");

    ASSERT_TRUE (glove.waitForReceived ("/ahoy", 1));
    std::set<std::string> asked;

    for (auto& m : glove.getReceived())
        asked.insert (m.getArgument (0).getString());

    EXPECT_EQ (asked, (std::set<std::string> { "127.0.0.1" }));
}

// Made, the discovery opens no port and asks no glove; started, it opens its
// answer port and asks one round; started again, it asks no second round.
TEST_F (DuverGloveDiscoveryTest, MadeItOpensAndAsksNothingUntilStartedAndAsksOnceWhenStartedTwice)
{
    engine->getOptions().duverGloves.address = 0x7f000001u; // each round asks the glove at 127.0.0.1 alone
    SimulatedDuverGlove glove (gloveOptions());
    ASSERT_TRUE (glove.isRunning());
    const auto timersBefore = clock.getNumRunningTimers();
    auto& made = engine->service<DuverGloveDeviceManager>();

    EXPECT_TRUE (canBindUdpPort (ports.answers)) << "the answer port is still free";
    EXPECT_EQ (clock.getNumRunningTimers(), timersBefore);
    advance (DuverGloveDeviceManager::timerIntervalMs);
    EXPECT_FALSE (glove.waitForReceived ("/ahoy", 1, 300));

    made.start();
    EXPECT_TRUE (made.isListeningForAnswers());
    EXPECT_FALSE (canBindUdpPort (ports.answers)) << "the discovery holds the answer port";
    advance (4 * DuverGloveDeviceManager::probeSpacingMs);
    ASSERT_TRUE (glove.waitForReceived ("/ahoy", 5)) << "five rounds";
    EXPECT_EQ (clock.getNumRunningTimers(), timersBefore + 1) << "its timer, once the rounds are done";

    // Still short of the timer's next round.
    made.start();
    EXPECT_EQ (clock.getNumRunningTimers(), timersBefore + 1) << "no rounds waiting";
    advance (DuverGloveDeviceManager::timerIntervalMs - 5 * DuverGloveDeviceManager::probeSpacingMs);
    EXPECT_FALSE (glove.waitForReceived ("/ahoy", 6, 500));
    EXPECT_TRUE (made.isListeningForAnswers());
}

// The alert that the answer port is held elsewhere comes with start(), once, and not with the making.
TEST_F (DuverGloveDiscoveryTest, AHeldAnswerPortIsToldWhenStartedAndOnlyOnce)
{
    ScriptedAlerts alerts (*engine);
    juce::DatagramSocket elsewhere (false);
    elsewhere.setEnablePortReuse (false);
    ASSERT_TRUE (elsewhere.bindToPort (ports.answers));

    auto& made = engine->service<DuverGloveDeviceManager>();
    EXPECT_TRUE (alerts.shown.empty());

    made.start();
    made.start();
    EXPECT_FALSE (made.isListeningForAnswers());
    ASSERT_EQ (alerts.shown.size(), 1u);
    EXPECT_TRUE (alerts.shown[0].message.contains (juce::String (ports.answers))) << alerts.shown[0].message;
}

TEST_F (DuverGloveDiscoveryTest, ADiscoveryWhoseEngineIsNoLongerTheNewestStillAsksAndListsForItself)
{
    SimulatedDuverGlove glove (gloveOptions());
    ASSERT_TRUE (glove.isRunning());
    auto& own = discovery();

    // An engine made later (a test running the program) is the current one now: the rounds and the answers
    // that the first engine's discovery left for later still reach that discovery, not the newer engine.
    KorvelEngine later;
    std::shared_ptr<DiscoveredDevice> found;

    testing_support::runMessageLoopUntil (
        [&]
        {
            advance (DuverGloveDeviceManager::probeSpacingMs);
            found = own.getDevice ("AB12CD34", DiscoveredDevice::udp);
            return found != nullptr;
        },
        10000);

    EXPECT_NE (found, nullptr);
    EXPECT_FALSE (later.service<DuverGloveDeviceManager>().isStarted())
        << "the newer engine's discovery was not started";
}

TEST_F (DuverGloveDiscoveryTest, AnswersNeedAKnownNameAndAnEightCharacterSerial)
{
    discovery();

    // Sent first on one socket: taken in before the last one is.
    answerAhoy ("Ondo Glove (Right) - AB12CD3");
    answerAhoy ("Ondo Glove (Right) - AB12CD345");
    answerAhoy ("ondo glove (Right) - AB12CD35");
    answerAhoy ("ON.DO Glove (Right) - AB12CD34");

    ASSERT_TRUE (runMessageLoopUntil ([&] { return discovery().getNumDevices ({}) > 0; }));
    ASSERT_EQ (discovery().getNumDevices ({}), 1);

    auto& udp = dynamic_cast<UDPDiscoveredDevice&> (*discovery().getDevice ("AB12CD34", DiscoveredDevice::udp));
    EXPECT_EQ (udp.name, "Ondo Glove (Right)");
    EXPECT_EQ (udp.ipAddresses[0].toString(), "192.168.1.23");
    EXPECT_EQ (udp.sendPort, 8000);    // the first port
    EXPECT_EQ (udp.receivePort, 9000); // the second
}

TEST_F (DuverGloveDiscoveryTest, AGloveListedAlreadyIsListedAsItAnnouncesItselfNow)
{
    // The simulated right glove, ended, then the same glove started as a left one, as the README's walkthroughs
    // follow each other: the left glove is found without a restart.
    {
        SimulatedDuverGlove right (gloveOptions());
        ASSERT_TRUE (right.isRunning());
        const auto listed = discover ("AB12CD34", DiscoveredDevice::udp);
        ASSERT_NE (listed, nullptr);
        EXPECT_EQ (listed->name, "Ondo Glove (Right)");
    }

    {
        auto leftOptions = gloveOptions();
        leftOptions.left = true;
        leftOptions.name = "Ondo Glove (Left) - AB12CD34";
        SimulatedDuverGlove left (leftOptions);
        ASSERT_TRUE (left.isRunning());

        ASSERT_TRUE (runMessageLoopUntil (
            [&]
            {
                advance (DuverGloveDeviceManager::probeSpacingMs);
                return discovery().getDevices ("Ondo Glove (Left)", DiscoveredDevice::any).size() == 1;
            },
            20000))
            << "the discovery still lists the hand it heard first";
        EXPECT_TRUE (discovery().getDevices ("Ondo Glove (Right)", DiscoveredDevice::any).empty());
    }

    // The simulated glove has ended before the answers below: on a busy machine its late answer to a call-out above
    // came in between them and took the entry back.

    // Where it is and its ports, too, are those of its latest answer; it stays one entry.
    struct Answer
    {
        const char* name;
        const char* address;
        int second, third;
    };

    for (const Answer& a : { Answer { "Ondo Glove (Left) - AB12CD34", "192.168.1.24", 9001, 8001 },
                             Answer { "Ondo Glove (Right) - AB12CD34", "192.168.1.25", 9002, 8002 } })
    {
        answerAhoy (a.name, a.address, a.second, a.third);
        const auto expectedName = juce::String (a.name).upToFirstOccurrenceOf (" - ", false, false);

        ASSERT_TRUE (runMessageLoopUntil (
            [&]
            {
                auto device = discovery().getDevice ("AB12CD34", DiscoveredDevice::udp);
                return device != nullptr && device->name == expectedName &&
                       dynamic_cast<UDPDiscoveredDevice&> (*device).ipAddresses[0].toString() == a.address;
            }))
            << a.address;

        auto& udp = dynamic_cast<UDPDiscoveredDevice&> (*discovery().getDevice ("AB12CD34", DiscoveredDevice::udp));
        EXPECT_EQ (udp.ipAddresses.size(), 1);
        EXPECT_EQ (udp.sendPort, a.third);
        EXPECT_EQ (udp.receivePort, a.second);
        EXPECT_EQ (discovery().getNumDevices ({}), 1);
    }
}

TEST_F (DuverGloveDiscoveryTest, GloveThatStopsAnsweringGoesTenToTwelveSecondsAfterItsLastAnswer)
{
    discovery();
    answerAhoy ("Ondo Glove (Left) - 12345678");
    ASSERT_TRUE (runMessageLoopUntil ([&] { return discovery().getNumDevices ({}) > 0; }));

    advance (10000);
    EXPECT_EQ (discovery().getNumDevices ({}), 1);
    advance (2000);
    EXPECT_EQ (discovery().getNumDevices ({}), 0);
}

TEST_F (DuverGloveDiscoveryTest, OnlyUsbSerialPortsAreProbedAndTheGloveOnOneIsListed)
{
    SimulatedDuverGlove glove (gloveOptions (true));
    PseudoTerminal otherDevice;
    const auto gloveLink = linkSerialPort ("ttyUSB0", glove.getPortName());
    const auto otherLink = linkSerialPort ("ttyS0", otherDevice.getName());
    presentSerialDevices ({ otherLink, gloveLink });

    // The first probe falls due; the next would close the port, so time stands still meanwhile.
    discovery().startDiscovery();
    advance (1);
    ASSERT_TRUE (glove.waitForReceived ("/ahoy", 1));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return discovery().getNumDevices ({}) > 0; }));

    const auto device = discovery().getDevice ("AB12CD34", DiscoveredDevice::usb);
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (dynamic_cast<USBDiscoveredDevice&> (*device).portName, juce::String (gloveLink));
    EXPECT_EQ (device->name, "Ondo Glove (Right)");

    // The ordinary serial device was never written to.
    advance (3000);
    EXPECT_TRUE (otherDevice.read (1, 200).empty());

    // The probes' thread ends, with the engine, before the serial devices the test made go.
    engine = nullptr;
}

TEST_F (DuverGloveDiscoveryTest, WithoutADiscoveryWindowTheTimerProbesNoSerialPort)
{
    SimulatedDuverGlove glove (gloveOptions (true));
    presentSerialDevices ({ linkSerialPort ("ttyACM0", glove.getPortName()) });

    discovery();
    advance (DuverGloveDeviceManager::timerIntervalMs * 2);
    EXPECT_FALSE (glove.waitForReceived ("/ahoy", 1, 500));

    // A pass once started runs to its end.
    discovery().startDiscovery();
    discovery().stopDiscovery();
    advance (1);
    EXPECT_TRUE (glove.waitForReceived ("/ahoy", 1));
    engine = nullptr;
}

TEST (DuverGloveDiscoveryNames, LinuxProbesOnlyUsbSerialAdaptersAndModems)
{
    for (auto* name : { "/dev/ttyUSB0", "/dev/ttyACM12", "ttyUSB3" })
        EXPECT_TRUE (DuverGloveDeviceManager::isProbedPortName (name)) << name;

    for (auto* name : { "/dev/ttyS0", "/dev/pts/3", "/dev/ttyAMA0", "/dev/usbmodem1", "COM3", "/tmp/ttyUSB/x" })
        EXPECT_FALSE (DuverGloveDeviceManager::isProbedPortName (name)) << name;
}
