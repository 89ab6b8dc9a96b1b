/*
 * Runs an OndoGlove against a fake sensor library and a recording user interface, so that no
 * hardware or window is needed. Some tests pass hand-made messages straight to the glove's
 * handlers and read raw values, queued events or tree properties afterwards. The connection tests
 * first script the fake's scan results, open result and replies, then connect, and use settle() or
 * advance() to let pending work and timers run. The last ones replace connections while other
 * threads read them and check on which thread connections, gloves and a small probe object are
 * destroyed.
 */
#include "devices/DeletedOnMessageThread.h"
#include "devices/gloves/OndoGlove.h"
#include "support/FakeSensorLinkLibrary.h"
#include "support/GloveTest.h"
#include "support/RecordingDeviceUserInterface.h"
#include "support/sensorlink/SimulatedModule.h"

#include <cstring>
#include <limits>
#include <thread>

namespace
{
sensorlink::SENSORLINK_SerialAccessoryMessage accessoryLine (const std::string& text)
{
    sensorlink::SENSORLINK_SerialAccessoryMessage message;
    std::memset (&message, 0, sizeof (message));
    std::memcpy (message.text, text.data(), std::min (text.size(), sizeof (message.text)));
    message.text_length = text.size();
    return message;
}

// Hand 0 makes a left glove and 1 a right one. No serial number is set, so a glove made from this
// node has no stored device to look for.
juce::ValueTree gloveNode (int hand = 0)
{
    juce::ValueTree node (IDs::DEVICE);
    node.setProperty (IDs::DeviceType, IDs::OndoGloveV2Device.toString(), nullptr);
    node.setProperty (IDs::Hand, hand, nullptr);
    return node;
}
} // namespace

/** The 2025 glove over the double of the library: what its message paths make of the glove's lines. */
class OndoGloveTest : public GloveTest
{
protected:
    void handToEngine (Engine::Handed& engineMade) override { engineMade.provide<DeviceUserInterface> (&ui); }

    void SetUp() override
    {
        GloveTest::SetUp();
        // createDevice() can make this kind only once it is registered under its device type, so
        // this comes before a test adds a glove.
        OndoGlove::registerKind (engine->devices());
    }

    void TearDown() override
    {
        // The reference goes first and pending messages run next, so that a deletion handed to the
        // message thread happens while the engine and the fake library still exist.
        glove.reset();
        settle();
        GloveTest::TearDown();
    }

    std::shared_ptr<OndoGlove> addOndoGlove (juce::ValueTree node = gloveNode())
    {
        // The cast gives null if the factory made nothing or a device of another kind.
        glove = std::dynamic_pointer_cast<OndoGlove> (manager().createDevice (node));
        return glove;
    }

    // Members are destroyed in reverse order, so a glove still held here goes before the interface
    // and the library it uses.
    FakeSensorLinkLibrary library;
    RecordingDeviceUserInterface ui;
    std::shared_ptr<OndoGlove> glove;
};

TEST_F (OndoGloveTest, TheFactoryMakesOneForItsTypeWithTheGlovesEffects)
{
    ASSERT_NE (addOndoGlove(), nullptr);
    EXPECT_EQ (glove->getGloveGeneration(), 1);
    EXPECT_EQ (glove->getHapticEffects().size(), 20u);
    // The place in the list is not the effect's code: index 8 holds code 14.
    EXPECT_EQ (glove->getHapticEffects()[8].code, 14);
    EXPECT_EQ (glove->getHapticEffects()[8].name, "Strong Buzz");
    EXPECT_EQ ((int) glove->getTree()[IDs::SensorModuleConnectionType], 1) << "any kind until it has connected";
    EXPECT_EQ (glove->getDeviceNameFilter(), "Ondo Glove Left");
}

TEST_F (OndoGloveTest, AFlexLineFeedsTheSensorsInItsOrderFromTheFirstLineOn)
{
    addOndoGlove();
    // Eight values of six characters, seven commas and the carriage return make 48 + 7 + 1 = 56
    // bytes.
    const std::string line = "0.1000,0.2000,0.3000,0.4000,0.5000,0.6000,0.7000,0.8000\r";
    ASSERT_EQ (line.size(), 56u);

    glove->handleSerialAccessoryMessage (accessoryLine (line));

    // The line's first four parts go to the even sensors 0, 2, 4, 6 and its last four to the odd
    // ones 1, 3, 5, 7. Sensor 1 therefore reads the fifth part, 0.5, and sensor 2 the second, 0.2.
    const float expected[] = { 0.1f, 0.5f, 0.2f, 0.6f, 0.3f, 0.7f, 0.4f, 0.8f };

    for (int sensor = 0; sensor < Glove::numFlexSensors; ++sensor)
        EXPECT_FLOAT_EQ (glove->getRawFlex (sensor), expected[sensor]) << "sensor " << sensor;

    EXPECT_FLOAT_EQ (takeValuesOf (*glove, IDs::Little).back(), 0.1f);
    // The way back: the values are given in sensor order here and must come out in the line's
    // order.
    EXPECT_EQ (sensorlink_test::SimulatedModule::flexLineText ({ 0.1f, 0.5f, 0.2f, 0.6f, 0.3f, 0.7f, 0.4f, 0.8f }),
               line)
        << "the simulated glove writes what the real one does";
}

TEST_F (OndoGloveTest, FlexLinesOfTheWrongShapeOrOutOfRangeAreDroppedAndPartsThatAreNoNumbersReadAsZero)
{
    addOndoGlove();
    // Brings a line to 56 bytes, so that its parts decide what happens and not its length. The
    // text must not be longer than that, since the unsigned subtraction would wrap; the longest
    // here has 35 characters.
    const auto pad = [] (std::string s) { return s + std::string (56 - s.size(), ' '); };

    const std::string dropped[] = {
        pad ("0.9,0.9,0.9,0.9,0.9,0.9,0.9"),                      // seven parts
        pad ("0.9,0.9,0.9,0.9,0.9,0.9,0.9,0.9,0.9"),              // nine parts
        "0.9000,0.9000,0.9000,0.9000,0.9000,0.9000,0.9000,0.9\r", // 55 bytes
        pad ("inf,0.25,0.5,0.5,0.75,1,2,-3"),                     // no finite number
        pad ("1e39,0.25,0.5,0.5,0.75,1,2,-3"),                    // more than a float holds
    };

    for (auto& line : dropped)
        glove->handleSerialAccessoryMessage (accessoryLine (line));

    // Nothing queued and sensor 0 still at zero show that a bad line is dropped whole, even where
    // good values follow the bad one.
    EXPECT_EQ (glove->getNumQueuedEvents(), 0);
    EXPECT_FLOAT_EQ (glove->getRawFlex (0), 0.0f);

    glove->handleSerialAccessoryMessage (accessoryLine (pad ("x,0.25, 0.5,,0.75,1,2,-3")));
    // The parts read 0, 0.25, 0.5, 0, 0.75, 1, 2, -3, as "x" and the empty part count as zero and
    // a leading space does no harm. Put in sensor order they give this list; values outside 0 to 1
    // stay as they are in the raw reading.
    const float expected[] = { 0.0f, 0.75f, 0.25f, 1.0f, 0.5f, 2.0f, 0.0f, -3.0f };

    for (int sensor = 0; sensor < Glove::numFlexSensors; ++sensor)
        EXPECT_FLOAT_EQ (glove->getRawFlex (sensor), expected[sensor]) << "sensor " << sensor;
}

TEST_F (OndoGloveTest, AValueNoFloatHoldsNeverEntersACalibration)
{
    addOndoGlove();
    // Six characters a part keep the line at 56 bytes, so "1.0e39" gets past the length check and
    // is judged as a number.
    const auto line = [] (const char* part) // the same six-character part for every sensor
    {
        std::string text;

        for (int i = 0; i < 8; ++i)
            text += (i > 0 ? "," : "") + std::string (part);

        return accessoryLine (text + "\r");
    };

    glove->toggleCalibration();

    // The oversized value comes between two good ones while the calibration collects. Taken in as
    // infinity it would become the maximum, and each later reading would be divided by an endless
    // range.
    for (const auto* part : { "0.2000", "1.0e39", "0.8000" })
        glove->handleSerialAccessoryMessage (line (part));

    ASSERT_TRUE (ui.closeCalibrationWindow());
    ASSERT_EQ (glove->getCalibrationState(), SensorCalibration::finished);

    // With the range 0.2 to 0.8 this gives (0.5 - 0.2) / 0.6 = 0.5.
    glove->handleSerialAccessoryMessage (line ("0.5000"));

    for (int sensor = 0; sensor < Glove::numFlexSensors; ++sensor)
        EXPECT_FLOAT_EQ (glove->getCalibratedFlex (sensor), 0.5f) << "sensor " << sensor;

    // And what the project keeps is the range 0.2 to 0.8.
    SensorCalibration stored;
    stored.fromBase64 (glove->getTree()[IDs::CalibrationParameters].toString());
    EXPECT_FLOAT_EQ (stored.getRange (3).min, 0.2f);
    EXPECT_FLOAT_EQ (stored.getRange (3).max, 0.8f);
}

TEST_F (OndoGloveTest, InertialMessagesGiveTheOrientationProcessingGyroscopeAndAccelerometer)
{
    addOndoGlove();
    const auto& processor = glove->getOrientationProcessor();

    struct Case
    {
        sensorlink::SENSORLINK_InertialMessage message; // time stamp, gyroscope x y z, accelerometer x y z
        InertialSample expected;                        // in the glove frame; the glove reports no magnetometer
    };

    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    // The glove frame turns the signs of the gyroscope's x and y and leaves z and the
    // accelerometer alone: 1, 2, 3 becomes -1, -2, 3.
    const InertialSample first { { -1, -2, 3 }, { 0.25f, 0.5f, 0.75f }, {} };

    // The order of the cases matters: the second and third expect the first one's sample to be
    // still in place, with the bad value once in the accelerometer and once in the gyroscope. The
    // fourth shows that good messages are taken again afterwards.
    for (const auto& c : { Case { { 1, 1, 2, 3, 0.25f, 0.5f, 0.75f }, first },
                           Case { { 2, 1, 2, 3, nan, 0.5f, 0.75f }, first }, // not a number: ignored whole
                           Case { { 3, inf, 2, 3, 0.25f, 0.5f, 0.75f }, first },
                           Case { { 4, 4, 5, 6, -1, 0, 1 }, { { -4, -5, 6 }, { -1, 0, 1 }, {} } } })
    {
        glove->handleInertialMessage (c.message);
        EXPECT_EQ (processor.getLastInertialSample(), c.expected) << "message " << c.message.timestamp;
    }
}

TEST_F (OndoGloveTest, TwoByteLinesPressAndReleaseTheButton)
{
    addOndoGlove();

    glove->handleSerialAccessoryMessage (accessoryLine ("1\r"));
    EXPECT_EQ (glove->getButtonState(), 1);

    glove->handleSerialAccessoryMessage (accessoryLine ("1\r\n"));
    EXPECT_EQ (glove->getButtonState(), 1) << "three bytes are no button line";

    glove->handleSerialAccessoryMessage (accessoryLine ("0\r"));
    EXPECT_EQ (glove->getButtonState(), 0);

    // Pressed again first, so that the release by "x" is a real change and not the state left by
    // the line before.
    glove->handleSerialAccessoryMessage (accessoryLine ("1\r"));
    glove->handleSerialAccessoryMessage (accessoryLine ("x\r"));
    EXPECT_EQ (glove->getButtonState(), 0) << "anything but 1 releases";
}

TEST_F (OndoGloveTest, TheIdentityQuaternionIsTheMiddleOfEveryOrientationInput)
{
    addOndoGlove();
    // After the time stamp come w, x, y and z. No rotation means an angle of zero, which lies in
    // the middle of inputs that run from 0 to 1.
    glove->handleQuaternionMessage ({ 0, 1.0f, 0.0f, 0.0f, 0.0f });

    EXPECT_FLOAT_EQ (glove->getPitch(), 0.5f);
    EXPECT_FLOAT_EQ (glove->getRoll(), 0.5f);
    EXPECT_FLOAT_EQ (glove->getYaw(), 0.5f);
}

TEST_F (OndoGloveTest, BatteryLevelAndChargingFromTheBatteryMessage)
{
    addOndoGlove();
    RecordingStatusListener status;
    glove->addStatusListener (&status);

    // The level comes as a percentage and is kept as a fraction: 87.5 / 100 = 0.875. It can be
    // read at once, while the listener's report is looked for only after settle().
    glove->handleBatteryMessage ({ 0, 87.5f, 3.9f, 1.0f });
    EXPECT_FLOAT_EQ (glove->getBatteryLevel(), 0.875f);
    settle();
    ASSERT_FALSE (status.valuesOf (IDs::BatteryIsCharging).empty());
    EXPECT_EQ ((int) status.valuesOf (IDs::BatteryIsCharging).back(), 1);

    glove->handleBatteryMessage ({ 0, 87.5f, 3.9f, 0.9f });
    settle();
    EXPECT_EQ ((int) status.valuesOf (IDs::BatteryIsCharging).back(), 0) << "0.9 truncates to not charging";
    // The listener is local to this test and the glove lives on until TearDown(), so it has to be
    // taken off here.
    glove->removeStatusListener (&status);
}

TEST_F (OndoGloveTest, WithoutASerialNumberItConnectsOnlyThroughTheDiscoveryWindow)
{
    addOndoGlove (gloveNode (1));
    EXPECT_TRUE (ui.discoveryWindows.empty()) << "the factory's quiet connect opens nothing";
    EXPECT_EQ (glove->getConnectionState(), Glove::disconnected);

    // The argument false asks for a connect that is not quiet, so with no serial number to look
    // for it opens the discovery window.
    glove->connect (false);
    ASSERT_EQ (ui.discoveryWindows.size(), 1u);
    EXPECT_EQ (ui.discoveryWindows[0].title, "Available Ondo Gloves...");
    EXPECT_EQ (ui.discoveryWindows[0].nameFilter, "Ondo Glove Right");
    EXPECT_EQ (ui.discoveryWindows[0].iconName, "ondo_glove_2025_right");
    EXPECT_EQ (ui.discoveryWindows[0].client, glove.get());

    glove->showDeviceDiscoveryWindow();
    EXPECT_EQ (ui.discoveryWindows.size(), 1u) << "the open window comes to the front instead";

    // The manager holds the glove as well, so both references must go before it is destroyed and
    // takes its window along.
    glove.reset();
    manager().removeAllDevices();
    settle();
    EXPECT_TRUE (ui.openDiscoveryWindows.empty()) << "the window goes with its glove";
}

TEST_F (OndoGloveTest, AStoredSerialIsLookedForAfterAScanAndAMissingGloveLeavesItDisconnected)
{
    auto node = gloveNode();
    node.setProperty (IDs::SerialNumber, "OG-9", nullptr);
    // The scan lists a glove with a fitting name but another serial number than the stored OG-9.
    library.setScannedDevices ({ FakeSensorLinkLibrary::usbDevice ("Ondo Glove Left", "OG-1", "/dev/ttyACM0") });
    addOndoGlove (node);

    EXPECT_EQ (glove->getConnectionState(), Glove::connecting);
    EXPECT_EQ (library.numLiveScanners(), 1);

    // Moves time to the end of the scan, when the scanner is let go and its list is searched for
    // the stored serial.
    advance (OndoGlove::scanBeforeConnectingMs);
    EXPECT_EQ (library.numLiveScanners(), 0);
    EXPECT_EQ (glove->getConnectionState(), Glove::disconnected);
    EXPECT_EQ (ui.discoveryWindows.size(), 1u) << "another left glove is listed: the user may pick it";
    EXPECT_TRUE (library.madeConnections().empty());
}

TEST_F (OndoGloveTest, OpeningStoresTheSerialAndKindAndAsksForTheVersions)
{
    // The open result and the replies must be in place before connecting. Replies are used up in
    // the order of the queries, so the empty one answers the second, for the hardware version, and
    // the two after it still get theirs.
    library.completeOpensWith (SENSORLINK_ResultOk);
    library.setResponses ({ R"({"firmware_version":"v1.3.2"})", "", R"({"bootloader_version":"2.1"})",
                            R"({"wireless_firmware_version":"0.9"})" });
    addOndoGlove();

    glove->connectToDevice (std::make_shared<UDPDiscoveredDevice> (
        "Ondo Glove Left", "OG-3", juce::IPAddress ("10.0.0.3"), (juce::uint16) 9001, (juce::uint16) 9002));
    settle();

    EXPECT_EQ (glove->getConnectionState(), Glove::connectedWireless);
    EXPECT_EQ (glove->getTree()[IDs::SerialNumber].toString(), "OG-3");
    EXPECT_EQ ((int) glove->getTree()[IDs::SensorModuleConnectionType], (int) DiscoveredDevice::udp);

    const auto commands = library.sentCommands();
    ASSERT_EQ (commands.size(), 4u);
    EXPECT_EQ (commands[0].text, R"({"firmware_version":null})");
    EXPECT_EQ (commands[3].text, R"({"wireless_firmware_version":null})");
    EXPECT_EQ (glove->getDeviceInfo (false).firmwareVersion, "v1.3.2");
    EXPECT_EQ (glove->getDeviceInfo (false).hardwareVersion, "");
    EXPECT_EQ (glove->getDeviceInfo (false).bootloaderVersion, "2.1");
    EXPECT_EQ (glove->getDeviceInfo (false).wifiFirmwareVersion, "0.9");

    glove->disconnect();
    EXPECT_EQ (glove->getConnectionState(), Glove::disconnected);
    EXPECT_EQ (glove->getConnection(), nullptr);
}

TEST_F (OndoGloveTest, AFailedOpenOrADeviceItCannotReachLeavesItDisconnected)
{
    addOndoGlove();

    // A plain serial device is turned down within the call, so no settle() is needed before the
    // check. The USB device below gets as far as connecting and fails only when the refused open
    // is reported.
    glove->connectToDevice (
        std::make_shared<SerialDiscoveredDevice> ("Ondo Glove Left", "S", "/dev/ttyS0", 115200, false));
    EXPECT_EQ (glove->getConnectionState(), Glove::disconnected);

    library.completeOpensWith (SENSORLINK_ResultConnectionRefused);
    glove->connectToDevice (std::make_shared<USBDiscoveredDevice> ("Ondo Glove Left", "U", "/dev/ttyACM0"));
    EXPECT_EQ (glove->getConnectionState(), Glove::connecting);
    settle();
    EXPECT_EQ (glove->getConnectionState(), Glove::disconnected);
    // The serial is stored only by an open that succeeds, so the refused glove is not looked for
    // next time.
    EXPECT_EQ (glove->getTree()[IDs::SerialNumber].toString(), "");
}

//==============================================================================
// The connection is replaced on the message thread while other threads use it.

TEST_F (OndoGloveTest, ReadersOnOtherThreadsNeverSeeAFreedConnectionAndOnlyTheMessageThreadFreesThem)
{
    addOndoGlove();
    std::atomic<bool> stop { false };
    std::atomic<int> reads { 0 };

    // Stands in for the device thread sending feedback, and for a library thread.
    auto reader = [&]
    {
        while (! stop.load())
        {
            // The local keeps the connection in use for the length of the call on its handle. It
            // may be null between connections, and only a handle that answers with the right type
            // is counted.
            if (auto connection = glove->readConnection())
                if (sensorlink::flat().connection_get_type (connection->getHandle()) == SENSORLINK_ConnectionTypeUdp)
                    reads.fetch_add (1);
        }
    };

    std::thread deviceThread (reader), libraryThread (reader);
    const auto device = std::make_shared<UDPDiscoveredDevice> ("Ondo Glove Left", "OG-3", juce::IPAddress ("10.0.0.3"),
                                                               (juce::uint16) 9001, (juce::uint16) 9002);

    // At least 200 replacements, and then more until the readers have got through 100 times, so
    // that both sides really overlap. The upper limit ends the loop if they never do.
    for (int i = 0; i < 200 || (reads.load() < 100 && i < 100000); ++i)
    {
        glove->connectToDevice (device);

        // Lets the slot's timed reclaiming run now and then while the readers are busy, with
        // several replaced connections waiting by then.
        if (i % 7 == 0)
            advance (SensorModuleConnectionSlot::reclaimIntervalMs);
    }

    // The readers must be done before the last reclaim: with nobody holding a connection it can
    // free all that are left, and the counts below must match exactly.
    stop = true;
    deviceThread.join();
    libraryThread.join();
    glove->disconnect();
    glove->getConnectionSlot().reclaim();

    EXPECT_EQ (library.numFreedConnections(), (int) library.madeConnections().size());

    for (auto id : library.freeingThreads())
        EXPECT_EQ (id, std::this_thread::get_id());
}

TEST_F (OndoGloveTest, WhicheverThreadLetsGoLastTheGloveAndItsConnectionGoOnTheMessageThread)
{
    // Made as the factory makes it, and held by nobody else.
    auto only = OndoGlove::create (engine->devices(), gloveNode());
    only->connectToDevice (std::make_shared<USBDiscoveredDevice> ("Ondo Glove Left", "U", "/dev/ttyACM0"));
    ASSERT_NE (only->getConnection(), nullptr);
    // Follows the glove without owning it. It expires when the last shared owner lets go, which
    // says nothing yet about whether the glove has been deleted.
    std::weak_ptr<Device> weak = only;

    // A battery reading on a library thread takes no reference, so that thread cannot be the last owner;
    // a thread that was (the device thread, say) only hands the deletion over.
    std::thread other (
        [glove = std::move (only)]() mutable
        {
            // The pointer was moved into the lambda, so this thread is the sole owner and its
            // reset() is the last release.
            glove->handleBatteryMessage ({ 0, 50.0f, 3.7f, 0.0f });
            glove.reset();
        });
    other.join();

    EXPECT_TRUE (weak.expired());
    EXPECT_EQ (library.numFreedConnections(), 0) << "not deleted on the other thread";

    // The deletion waits as a message; running it here frees the connection on this thread.
    settle();
    ASSERT_EQ (library.freeingThreads().size(), 1u);
    EXPECT_EQ (library.freeingThreads()[0], std::this_thread::get_id());
}

TEST (DeletedOnMessageThread, TheLastOwnerOnTheMessageThreadDeletesAtOnce)
{
    struct Probe
    {
        explicit Probe (bool& d) : deleted (d) {}
        ~Probe() { deleted = true; }
        bool& deleted;
    };

    bool deleted = false;
    auto probe = makeSharedDeletedOnMessageThread<Probe> (deleted);
    // No settle() follows: on the message thread the destructor runs within reset().
    probe.reset();
    EXPECT_TRUE (deleted);
}
