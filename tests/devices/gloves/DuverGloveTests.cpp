#include "core/ApplicationSettings.h"
#include "core/ModelIDs.h"
#include "model/Project.h"
#include "support/DuverGloveTest.h"
#include "support/HeldUdpPort.h"
#include "support/MessageLoop.h"
#include "support/ProvidedSettings.h"
#include "support/RecordingDeviceUserInterface.h"

#include <cmath>
#include <functional>
#include <mutex>

using testing_support::runMessageLoopUntil;

namespace
{
/** A glove connected over USB (no identity read) to a simulated glove on a pseudo-terminal. */
class DuverGloveUsbTest : public DuverGloveTest
{
protected:
    void connect (int hand)
    {
        // The board answers the hand query as the glove is worn.
        auto options = gloveOptions (true);
        options.left = hand == 0;
        board = std::make_unique<SimulatedDuverGlove> (options);
        presentSerialDevices ({ board->getPortName() });
        glove = addDuverGlove (hand);
        ASSERT_NE (glove, nullptr);

        DuverHelpers::ConnectionSettings settings;
        settings.connectionType = 1;
        settings.serialPortName = board->getPortName();
        glove->connectWithSettings (settings);
        ASSERT_TRUE (waitForState (*glove, Glove::connectedUsb));
    }

    /** Sends a quaternion and waits until the glove has taken it in. */
    void sendQuaternion (float w, float x, float y, float z)
    {
        const auto before = glove->getConnectionWatcher().getLastMessageTime();
        advance (1); // a new wall-clock time stamps the arrival
        board->sendQuaternion (w, x, y, z);
        ASSERT_TRUE (
            runMessageLoopUntil ([&] { return glove->getConnectionWatcher().getLastMessageTime() != before; }));
    }

    void dropGlove()
    {
        manager().removeDeviceWithUniqueId (glove->getUniqueId());
        glove.reset();
        settle();
    }

    void TearDown() override
    {
        if (glove != nullptr)
            dropGlove();

        DuverGloveTest::TearDown();
    }

    std::unique_ptr<SimulatedDuverGlove> board;
    std::shared_ptr<DuverGlove> glove;
};
} // namespace

TEST_F (DuverGloveUsbTest, OrientationIsMirroredForARightGloveOnly)
{
    struct Case
    {
        int hand;
        bool duverCase;
        float yaw;
    };

    for (auto c : { Case { 0, false, 0.5f }, Case { 1, false, 0.0f }, Case { 1, true, 0.5f } })
    {
        SCOPED_TRACE (testing::Message() << "hand " << c.hand << " case " << c.duverCase);
        ProvidedSettings settings { *engine };
        settings.setValue (IDs::DuverGloveUseDUVERCase, c.duverCase);

        connect (c.hand);
        sendQuaternion (1, 0, 0, 0);
        EXPECT_FLOAT_EQ (glove->getPitch(), 0.5f);
        EXPECT_FLOAT_EQ (glove->getRoll(), 0.5f);

        // Half a turn away lies at the end of the range, which either end stands for.
        EXPECT_FLOAT_EQ (std::fmod (glove->getYaw() + 1.0f, 1.0f), c.yaw);
        dropGlove();
    }
}

namespace
{
/** Keeps the inertial sample that ended a gesture, as the orientation processing had it. */
struct GestureSamples final : public OrientationProcessor::Listener
{
    explicit GestureSamples (OrientationProcessor& p) : processor (p) { processor.addListener (this); }
    ~GestureSamples() override { processor.removeListener (this); }

    void facingDirectionChanged (int) override {}
    void pointingSegmentChanged (int) override {}

    void gestureDetected (int, float) override
    {
        const std::lock_guard<std::mutex> l (lock);
        samples.push_back (processor.getLastInertialSample());
    }

    std::vector<InertialSample> get()
    {
        const std::lock_guard<std::mutex> l (lock);
        return samples;
    }

    OrientationProcessor& processor;
    std::mutex lock;
    std::vector<InertialSample> samples;
};
} // namespace

TEST_F (DuverGloveUsbTest, SensorsGiveTheOrientationProcessingAllNineNumbersInTheGloveFrame)
{
    connect (0);
    GestureSamples gestures (glove->getOrientationProcessor());

    // A drum hit (the gyroscope's z beyond 50 deg/s), ended by a sample that carries the other six numbers too.
    board->sendSensors ({ 0, 0, 100, 0, 0, 0, 0, 0, 0 });
    board->sendSensors ({ 1, 2, 3, 0.25f, 0.5f, 0.75f, 10, 20, 30 });
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! gestures.get().empty(); }));

    // x and z of each sensor point the other way in the glove frame.
    const InertialSample expected { { -1, 2, -3 }, { -0.25f, 0.5f, -0.75f }, { -10, 20, -30 } };
    EXPECT_EQ (gestures.get().front(), expected);
}

TEST_F (DuverGloveUsbTest, SetForwardsMakesThePresentHeadingTheMiddle)
{
    connect (0);
    const auto quarter = juce::MathConstants<float>::pi / 4; // half of a quarter turn about z
    sendQuaternion (std::cos (quarter), 0, 0, std::sin (quarter));
    EXPECT_NEAR (std::abs (glove->getYaw() - 0.5f), 0.25f, 1e-4);

    glove->setForwards();
    sendQuaternion (std::cos (quarter), 0, 0, std::sin (quarter));
    EXPECT_NEAR (glove->getYaw(), 0.5f, 1e-5);
}

TEST_F (DuverGloveUsbTest, OrientationPastTheRangeOfAsinStaysANumber)
{
    connect (0);

    // Not of unit length: the matrix entry that gives the pitch lies beyond 1.
    sendQuaternion (0.8f, 0.0f, -0.8f, 0.0f);
    EXPECT_TRUE (std::isfinite (glove->getPitch()));
    EXPECT_TRUE (glove->getPitch() == 0.0f || glove->getPitch() == 1.0f) << glove->getPitch();
}

TEST_F (DuverGloveUsbTest, BendButtonAndHandMessagesReachTheGlove)
{
    connect (1);

    // The eight are stored in sensor order: the last one set means all are.
    board->sendBend ({ 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f });
    ASSERT_TRUE (runMessageLoopUntil ([&] { return glove->getRawFlex (7) != 0.0f; }));

    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ (glove->getRawFlex (i), 0.1f * (float) (8 - i));

    board->sendButton (true);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return glove->getButtonState() == 1; }));

    // "/glove/left" with an int changes nothing; T makes a left glove, F a right one.
    OscMessage wrong ("/glove/left");
    wrong.addInt32 (1);
    board->send (wrong);
    board->send (DuverMessages::makeBoolMessage ("/glove/left", true));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return glove->getHand() == 0; }));

    board->send (DuverMessages::makeBoolMessage ("/glove/left", false));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return glove->getHand() == 1; }));
}

TEST_F (DuverGloveUsbTest, FeedbackReachesTheBoard)
{
    connect (0);

    glove->triggerVibrationMotor (glove->getButtonVibrationEffect());
    ASSERT_TRUE (board->waitForReceived ("/glove/haptic/id", 1));

    glove->updateLedColour (ArgbColour (0xffff0000));
    ASSERT_TRUE (board->waitForReceived ("/glove/led", 3));

    for (auto& m : board->getReceived())
    {
        if (m.getAddress() == "/glove/haptic/id")
        {
            EXPECT_EQ (m.getArgument (0).getInt32(), 14);
        }
    }

    // A closed glove is closed for good: it reports state 0.
    glove->disconnect();
    EXPECT_TRUE (waitForState (*glove, Glove::disconnected));
}

TEST_F (DuverGloveTest, AGloveShownConnectedTakesFeedbackAtOnce)
{
    // The board opens its link, then the glove asks which hand it is; with the answer held back, that
    // takes several attempts, and the glove must not look connected until feedback can reach it.
    SimulatedDuverGlove board (gloveOptions (true));
    board.ignore ("/glove/left");
    presentSerialDevices ({ board.getPortName() });
    auto glove = addDuverGlove (0);

    DuverHelpers::ConnectionSettings settings;
    settings.connectionType = 1;
    settings.serialPortName = board.getPortName();
    glove->connectWithSettings (settings);

    // By the second query the link has long been open and its news has reached the message thread.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return board.countReceived ("/glove/left") >= 2; }));
    settle();
    ASSERT_TRUE (glove->isConnectInProgress());
    EXPECT_NE ((int) glove->getConnectionStateValue().getValue(), (int) Glove::connectedUsb);

    ASSERT_TRUE (waitForState (*glove, Glove::connectedUsb));

    glove->triggerVibrationMotor (glove->getButtonVibrationEffect());
    EXPECT_TRUE (board.waitForReceived ("/glove/haptic/id", 1));

    manager().removeDeviceWithUniqueId (glove->getUniqueId());
    glove.reset();
    settle();
}

//==============================================================================
TEST_F (DuverGloveTest, WifiConnectReadsTheIdentityAndTellsTheGloveWhereToSend)
{
    SimulatedDuverGlove board (gloveOptions());
    auto glove = addDuverGlove (0);
    const auto device = discover ("AB12CD34", DiscoveredDevice::udp);
    ASSERT_NE (device, nullptr);

    glove->connectToDevice (device);
    ASSERT_TRUE (waitForState (*glove, Glove::connectedWireless));

    // The board may report the link up a moment before the connection's identity has been taken in.
    const auto& info = glove->getDeviceInfo (false);
    EXPECT_TRUE (testing_support::runMessageLoopUntil ([&] { return info.serialNumber.isNotEmpty(); }));
    EXPECT_EQ (info.name, "Ondo Glove (Right)");
    EXPECT_EQ (info.serialNumber, "AB12CD34");
    EXPECT_EQ (info.gloveFirmwareVersion, "1.7");
    EXPECT_EQ (info.hand, "right");
    EXPECT_EQ (glove->getTree()[IDs::SerialNumber].toString(), "AB12CD34");
    EXPECT_EQ (board.getStreamTarget(), "127.0.0.1:" + juce::String (streamPort));
    EXPECT_EQ (glove->getCurrentConnectionSettings().receivePort, streamPort);
    EXPECT_GE (board.countReceived ("/unmute"), 1);

    // The hand query's answer arrives as a message of its own.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return glove->getHand() == 1; }));

    board.sendBend ({ 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f });
    EXPECT_TRUE (runMessageLoopUntil ([&] { return glove->getRawFlex (7) == 0.1f; }));

    // The echo runs once a second.
    advance (1000);
    EXPECT_TRUE (board.waitForReceived ("/echo", 1));
}

TEST_F (DuverGloveTest, AStreamingSimulatedGloveLeavesItsButtonToTheHand)
{
    // The tests that press the glove's button stream beside it; a frame that pressed or released it by itself
    // would swallow their next press.
    auto options = gloveOptions();
    options.streamRateHz = 1000;
    SimulatedDuverGlove board (options);
    auto glove = addDuverGlove (1);
    const auto device = discover ("AB12CD34", DiscoveredDevice::udp);
    ASSERT_NE (device, nullptr);

    glove->connectToDevice (device);
    ASSERT_TRUE (waitForState (*glove, Glove::connectedWireless));

    int frames = 0;
    std::vector<juce::Identifier> buttonEvents;

    // Every frame turns the glove a little further, so each one moves the yaw.
    EXPECT_TRUE (runMessageLoopUntil (
        [&]
        {
            for (const auto& [input, value] : takeEvents (*glove))
            {
                if (input == IDs::Yaw)
                    ++frames;
                else if (input == IDs::ButtonDown || input == IDs::ButtonUp)
                    buttonEvents.push_back (input);
            }

            return frames >= 600;
        },
        60000));

    EXPECT_TRUE (buttonEvents.empty()) << buttonEvents.size() << " button events in " << frames << " frames";

    manager().removeDeviceWithUniqueId (glove->getUniqueId());
    glove.reset();
    settle();
}

TEST_F (DuverGloveTest, WindowNeverWaitsForTheGloveDuringAConnect)
{
    SimulatedDuverGlove board (gloveOptions());
    auto glove = addDuverGlove (0);
    const auto device = discover ("AB12CD34", DiscoveredDevice::udp);
    ASSERT_NE (device, nullptr);

    // The glove takes the hand-shake in but answers nothing until released. Each unanswered attempt gives up after
    // its wait in real time, and the set-up after ten of them: a loaded machine may take longer than the usual
    // 2 s over the steps below, so the waits here outlast any machine and the connect lasts until released.
    engine->getOptions().duverAttemptTimeoutMs = 60000;
    board.holdAnswers();
    glove->connectToDevice (device);
    ASSERT_TRUE (board.waitForReceived ("/wifi/send/ip", 1));

    // The message thread is free meanwhile: it runs posted calls and timers.
    bool ran = false;
    juce::MessageManager::callAsync ([&] { ran = true; });
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ran; }));
    advance (500);
    EXPECT_TRUE (glove->isConnectInProgress());
    EXPECT_NE ((int) glove->getConnectionStateValue().getValue(), (int) Glove::connectedWireless);

    board.releaseAnswers();
    EXPECT_TRUE (waitForState (*glove, Glove::connectedWireless));
}

TEST_F (DuverGloveTest, GloveRemovedDuringAConnectIsNotWaitedFor)
{
    SimulatedDuverGlove board (gloveOptions());
    auto glove = addDuverGlove (0);
    const auto device = discover ("AB12CD34", DiscoveredDevice::udp);
    ASSERT_NE (device, nullptr);

    // Cancelling wakes the waits: the destructor only joins a finishing thread.
    engine->getOptions().duverAttemptTimeoutMs = 60000;
    board.holdAnswers();
    glove->connectToDevice (device);
    ASSERT_TRUE (board.waitForReceived ("/wifi/send/ip", 1));

    manager().removeDeviceWithUniqueId (glove->getUniqueId());
    glove.reset();
    settle();
}

TEST_F (DuverGloveTest, UsbGloveIsPreferredToTheNetworkEntryOfItsSerialNumber)
{
    SimulatedDuverGlove board (gloveOptions (true));
    const auto link = linkSerialPort ("ttyUSB1", board.getPortName());
    presentSerialDevices ({ link });

    // Anyone on the network may announce a glove's serial number.
    discovery().addUdpDevice ("Ondo Glove (Right)", "AB12CD34", juce::IPAddress ("10.9.9.9"), 8000, 9000);
    discovery().addUsbDevice ("Ondo Glove (Right)", "AB12CD34", link);

    auto glove = addDuverGlove (1);
    glove->connectToDeviceWithSerialNumber ("AB12CD34", false);
    ASSERT_TRUE (waitForState (*glove, Glove::connectedUsb));

    // A USB connection reads the identity but keeps the glove's record as it was.
    EXPECT_TRUE (glove->getDeviceInfo (false).serialNumber.isEmpty());
    EXPECT_EQ (glove->getTree()[IDs::SerialNumber].toString(), "AB12CD34");
    EXPECT_GE (board.countReceived ("/serialnumber"), 1);
}

TEST_F (DuverGloveTest, IncompleteIdentityConnectsNothing)
{
    auto options = gloveOptions (true);
    options.identity.erase ("/bootloader");
    SimulatedDuverGlove board (options);
    board.ignore ("/bootloader");
    presentSerialDevices ({ board.getPortName() });
    engine->getOptions().duverAttemptTimeoutMs = 20;

    auto glove = addDuverGlove (0);
    glove->connectToDevice (
        std::make_shared<USBDiscoveredDevice> ("Ondo Glove (Left)", "AB12CD34", juce::String (board.getPortName())));
    EXPECT_TRUE (waitForState (*glove, Glove::disconnected));
    EXPECT_TRUE (glove->getTree()[IDs::SerialNumber].toString().isEmpty());
    EXPECT_EQ (board.countReceived ("/quaternion"), 0);
}

TEST_F (DuverGloveTest, NewGloveConnectsOnlyWhenAskedAloud)
{
    RecordingDeviceUserInterface ui { *engine };
    auto glove = addDuverGlove (1);

    glove->connect (true);
    EXPECT_TRUE (ui.discoveryWindows.empty());

    glove->connect (false);
    ASSERT_EQ (ui.discoveryWindows.size(), 1u);
    EXPECT_EQ (ui.discoveryWindows[0].title, "Available Ondo Gloves...");
    EXPECT_EQ (ui.discoveryWindows[0].nameFilter, "Ondo Glove (Right)");
    EXPECT_EQ (ui.discoveryWindows[0].iconName, "ondo_glove_2019_right");
}

// A glove of the other generation converted to this one names a glove this kind never finds: it opens no window
// while gloves of this kind are about, and waits to be connected.
TEST_F (DuverGloveTest, AGloveConvertedFromTheOtherGenerationOpensNothingByItself)
{
    RecordingDeviceUserInterface ui { *engine };
    Project project { *engine };
    project.loadProject (Project::createEmptyProjectTree());
    SimulatedDuverGlove right (gloveOptions());
    ASSERT_NE (discover ("AB12CD34", DiscoveredDevice::udp), nullptr);

    auto other = addGlove (TestGlove::type, 1);
    other->getTree().setProperty (IDs::SerialNumber, "OG-0001", nullptr);
    const auto id = other->getUniqueId();
    other.reset();

    manager().convertDeviceType (id, IDs::DuverGloveDevice.toString());
    auto converted = std::dynamic_pointer_cast<DuverGlove> (manager().getDeviceWithUniqueId (id));
    ASSERT_NE (converted, nullptr);
    advance (2000); // past a search for a stored serial number
    settle();

    EXPECT_TRUE (ui.discoveryWindows.empty());
    EXPECT_EQ (converted->getTree()[IDs::SerialNumber].toString(), "");
    EXPECT_EQ ((int) converted->getConnectionStateValue().getValue(), (int) Glove::disconnected);
}

TEST_F (DuverGloveTest, StoredSerialNumberNotFoundLeavesTheGloveDisconnected)
{
    auto glove = addDuverGlove (0);
    glove->getTree().setProperty (IDs::SerialNumber, "ZZ99ZZ99", nullptr);

    glove->connect (true);
    EXPECT_EQ ((int) glove->getConnectionStateValue().getValue(), (int) Glove::connecting);

    advance (2000);
    EXPECT_EQ ((int) glove->getConnectionStateValue().getValue(), (int) Glove::disconnected);
}

//==============================================================================
namespace
{
/** A glove of each hand, simulated side by side on this machine as the README has them started. */
SimulatedDuverGlove::Options handOptions (SimulatedDuverGlove::Options options, bool left)
{
    options.setHand (left);
    return options;
}
} // namespace

TEST_F (DuverGloveTest, TwoSimulatedHandsConnectEachToATileOfItsOwnAndStayTheirHand)
{
    SimulatedDuverGlove right (handOptions (gloveOptions(), false));
    SimulatedDuverGlove left (handOptions (gloveOptions(), true));
    ASSERT_TRUE (right.isRunning() && left.isRunning()) << "both share the port the question comes to";

    // Each hand is a glove of its own, with a serial number of its own, and both are found.
    const auto rightListed = discover ("AB12CD34", DiscoveredDevice::udp);
    const auto leftListed = discover ("AB12CD35", DiscoveredDevice::udp);
    ASSERT_NE (rightListed, nullptr);
    ASSERT_NE (leftListed, nullptr);
    EXPECT_EQ (rightListed->name, "Ondo Glove (Right)");
    EXPECT_EQ (leftListed->name, "Ondo Glove (Left)");

    auto rightTile = addDuverGlove (1);
    auto leftTile = addDuverGlove (0);
    rightTile->connectToDevice (rightListed);
    ASSERT_TRUE (waitForState (*rightTile, Glove::connectedWireless));
    leftTile->connectToDevice (leftListed);
    ASSERT_TRUE (waitForState (*leftTile, Glove::connectedWireless)) << leftTile->getConnectionProblem();

    // Each streams to a port of its own, and each tile hears its own glove only.
    EXPECT_NE (right.getStreamTarget(), left.getStreamTarget());
    right.sendBend (std::vector<float> (8, 0.25f));
    left.sendBend (std::vector<float> (8, 0.75f));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return rightTile->getRawFlex (0) == 0.25f; }));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return leftTile->getRawFlex (0) == 0.75f; }));

    // Connected again by their serial numbers, as the watcher does, each finds its own glove again.
    for (auto* tile : { rightTile.get(), leftTile.get() })
        tile->connectToDeviceWithSerialNumber (tile->getTree()[IDs::SerialNumber].toString(), false);

    EXPECT_TRUE (waitForState (*rightTile, Glove::connectedWireless));
    EXPECT_TRUE (waitForState (*leftTile, Glove::connectedWireless));
    settle();
    EXPECT_EQ (rightTile->getHand(), 1);
    EXPECT_EQ (leftTile->getHand(), 0);
    EXPECT_EQ (rightTile->getTree()[IDs::SerialNumber].toString(), "AB12CD34");
    EXPECT_EQ (leftTile->getTree()[IDs::SerialNumber].toString(), "AB12CD35");
    EXPECT_TRUE (rightTile->getConnectionProblem().isEmpty());
    EXPECT_TRUE (leftTile->getConnectionProblem().isEmpty());

    for (auto& tile : { rightTile, leftTile })
        manager().removeDeviceWithUniqueId (tile->getUniqueId());

    rightTile.reset();
    leftTile.reset();
    settle();
}

TEST_F (DuverGloveTest, AConnectThatCannotGoAheadSaysWhyAndLeavesTheOtherTileItsGlove)
{
    SimulatedDuverGlove right (handOptions (gloveOptions(), false));
    const auto listed = discover ("AB12CD34", DiscoveredDevice::udp);
    ASSERT_NE (listed, nullptr);
    auto first = addDuverGlove (1);
    first->getTree().setProperty (IDs::UserDeviceName, "Ondo Glove Right", nullptr);
    first->connectToDevice (listed);
    ASSERT_TRUE (waitForState (*first, Glove::connectedWireless));
    const auto toldWhereToSend = right.countReceived ("/wifi/send/port");

    struct Case
    {
        const char* what;
        std::function<std::shared_ptr<DiscoveredDevice>()> glove;
        std::vector<const char*> said;
    };

    // A second glove of the same serial number, as two simulators of the README started alike once were.
    auto twinOptions = gloveOptions();
    twinOptions.left = true;
    twinOptions.identity["/name"] = "Ondo Glove (Left)";
    twinOptions.address = "127.0.0.2";
    twinOptions.ahoyPort = findFreeUdpPort();
    twinOptions.setSerialNumber ("AB12CD34");
    SimulatedDuverGlove twin (twinOptions);

    // A glove whose address ends as the first one's, on another network: it would stream to the first one's port.
    auto sameEndingOptions = gloveOptions();
    sameEndingOptions.address = "127.0.1.1";
    sameEndingOptions.ahoyPort = findFreeUdpPort();
    sameEndingOptions.setSerialNumber ("EF56GH78");
    SimulatedDuverGlove sameEnding (sameEndingOptions);
    machine.add ("sim1", "127.0.1.2");

    const auto udp = [] (const char* name, const char* serial, const char* address, int commandPort)
    {
        return std::make_shared<UDPDiscoveredDevice> (name, serial, juce::IPAddress (address),
                                                      (juce::uint16) commandPort, (juce::uint16) 9000);
    };

    // The refused tile bears the same name as the one holding the glove: that one is named by its place among them.
    const Case cases[] = {
        { "the glove of another tile",
          [&] { return listed; },
          { "Ondo Glove (Right) AB12CD34", "the first tile named \"Ondo Glove Right\"" } },
        { "a glove of the same serial number",
          [&] { return udp ("Ondo Glove (Left)", "AB12CD34", "127.0.0.2", twin.getCommandPort()); },
          { "AB12CD34", "the first tile named \"Ondo Glove Right\"" } },
        { "a glove that would stream to the other tile's port",
          [&] { return udp ("Ondo Glove (Right)", "EF56GH78", "127.0.1.1", sameEnding.getCommandPort()); },
          { "UDP port ", "the first tile named \"Ondo Glove Right\"" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto second = addDuverGlove (1);
        ASSERT_EQ (second->getTree()[IDs::UserDeviceName].toString(), "Ondo Glove Right");
        second->connectToDevice (c.glove());
        ASSERT_TRUE (waitForState (*second, Glove::disconnected));

        for (auto* words : c.said)
            EXPECT_TRUE (second->getConnectionProblem().contains (words))
                << second->getConnectionProblem().toStdString();

        // The first tile keeps its glove, which still sends where it did.
        EXPECT_EQ ((int) first->getConnectionStateValue().getValue(), (int) Glove::connectedWireless);
        EXPECT_EQ (right.countReceived ("/wifi/send/port"), toldWhereToSend);
        EXPECT_EQ (twin.countReceived ("/wifi/send/port") + sameEnding.countReceived ("/wifi/send/port"), 0);
        manager().removeDeviceWithUniqueId (second->getUniqueId());
        second.reset();
        settle();
    }

    // Nor does a tile that had a glove of that serial number take it by itself, as its watcher would.
    auto returning = addDuverGlove (1);
    returning->getTree().setProperty (IDs::SerialNumber, "AB12CD34", nullptr);
    returning->connectToDeviceWithSerialNumber ("AB12CD34", false);
    ASSERT_TRUE (waitForState (*returning, Glove::disconnected));
    EXPECT_TRUE (returning->getConnectionProblem().contains ("\"Ondo Glove Right\""))
        << returning->getConnectionProblem();
    EXPECT_EQ (right.countReceived ("/wifi/send/port"), toldWhereToSend);
    manager().removeDeviceWithUniqueId (returning->getUniqueId());
    returning.reset();
    settle();

    // A stream port another program holds: the glove is not told to send there, and the tile says so.
    manager().removeDeviceWithUniqueId (first->getUniqueId());
    first.reset();
    settle();
    HeldUdpPort held (streamPort);
    ASSERT_TRUE (held.isHeld());
    auto third = addDuverGlove (1);
    third->connectToDevice (listed);
    ASSERT_TRUE (waitForState (*third, Glove::disconnected));
    EXPECT_TRUE (third->getConnectionProblem().contains ("UDP port " + juce::String (streamPort)))
        << third->getConnectionProblem();
    EXPECT_TRUE (third->getConnectionProblem().contains ("another program")) << third->getConnectionProblem();
    EXPECT_EQ (right.countReceived ("/wifi/send/port"), toldWhereToSend);

    // Free again, it connects, and the reason is gone.
    held.release();
    third->connectToDevice (listed);
    ASSERT_TRUE (waitForState (*third, Glove::connectedWireless));
    EXPECT_TRUE (third->getConnectionProblem().isEmpty());
    manager().removeDeviceWithUniqueId (third->getUniqueId());
    third.reset();
    settle();
}

TEST_F (DuverGloveTest, AGloveThatDoesNotAnswerIsSaidSoOnItsTile)
{
    SimulatedDuverGlove board (gloveOptions());
    const auto listed = discover ("AB12CD34", DiscoveredDevice::udp);
    ASSERT_NE (listed, nullptr);
    engine->getOptions().duverAttemptTimeoutMs = 20;
    board.ignore ("/wifi/send/ip");

    auto glove = addDuverGlove (1);
    glove->connectToDevice (listed);
    ASSERT_TRUE (waitForState (*glove, Glove::disconnected));
    EXPECT_TRUE (glove->getConnectionProblem().contains ("did not answer")) << glove->getConnectionProblem();
    manager().removeDeviceWithUniqueId (glove->getUniqueId());
    glove.reset();
    settle();
}
