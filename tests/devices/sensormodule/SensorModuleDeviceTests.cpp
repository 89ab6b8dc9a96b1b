/*
 * Tests one sensor module device from both sides, with a fake library in place of the real one and
 * a recording user interface in place of the windows. Incoming messages are handed straight to the
 * device's handlers, and the tests read the input events it queues. Feedback and connection calls
 * go the other way, and the tests read the commands, connections and scanners the fake has
 * recorded. Results that cross threads or timers show up only after settle() or an advance of the
 * test clock, so the order of those calls matters throughout.
 */
#include "devices/FeedbackValues.h"
#include "devices/sensormodule/SensorModuleDevice.h"
#include "devices/sensormodule/SensorModuleDeviceManager.h"
#include "support/AllocationCounter.h"
#include "support/FakeSensorLinkLibrary.h"
#include "support/GloveTest.h"
#include "support/RecordingDeviceUserInterface.h"

#include <cstring>
#include <thread>

namespace
{
// Builds a library text message from a string. The text has to fit the record's buffer, because
// text_length is taken from the string and not from the number of bytes copied.
template <typename Record>
Record textRecord (const std::string& text)
{
    Record record;
    // Clears the fields that are not set below and leaves zero bytes behind the text.
    std::memset (&record, 0, sizeof (record));
    std::memcpy (record.text, text.data(), std::min (text.size(), sizeof (record.text)));
    record.text_length = text.size();
    return record;
}

// Without a serial number the node gets no connection properties at all, which is how a module
// that was never connected looks. With one, the device tries to reconnect once it is loaded.
juce::ValueTree moduleNode (const juce::String& serialNumber = {}, int connectionType = 0)
{
    juce::ValueTree node (IDs::DEVICE);
    node.setProperty (IDs::DeviceType, IDs::SensorModuleDevice.toString(), nullptr);

    if (serialNumber.isNotEmpty())
    {
        node.setProperty (IDs::DeviceSerialNumber, serialNumber, nullptr);
        node.setProperty (IDs::ConnectionType, connectionType, nullptr);
    }

    return node;
}

std::shared_ptr<DiscoveredDevice> usbModule (const juce::String& serial = "IMU-1")
{
    return std::make_shared<USBDiscoveredDevice> ("IMU Module 1", serial, "/dev/ttyACM0");
}

std::shared_ptr<DiscoveredDevice> udpModule (const juce::String& serial = "IMU-1")
{
    return std::make_shared<UDPDiscoveredDevice> ("IMU Module 1", serial, juce::IPAddress ("10.0.0.3"),
                                                  (juce::uint16) 9001, (juce::uint16) 9002);
}

/** The events as (input, value), from the events a device queued. */
std::map<juce::Identifier, float> lastValues (const std::vector<std::pair<juce::Identifier, float>>& events)
{
    // A later event for the same input overwrites the earlier one. Indexing the result with an
    // input that had no event yields 0, so use count() where the difference matters.
    std::map<juce::Identifier, float> values;

    for (auto& [input, value] : events)
        values[input] = value;

    return values;
}
} // namespace

/** The sensor module over the double of the library: what it makes of the module's messages, and what it sends. */
class SensorModuleDeviceTest : public GloveTest
{
protected:
    // Gives the engine the recording interface, so the editors, choosers and summaries the device
    // asks for can be inspected in ui.
    void handToEngine (Engine::Handed& engineMade) override { engineMade.provide<DeviceUserInterface> (&ui); }

    void SetUp() override
    {
        // The base goes first because it provides the engine. The kind must then be registered
        // before addModule() asks the manager to create one.
        GloveTest::SetUp();
        SensorModuleDevice::registerKind (engine->devices());
    }

    void TearDown() override
    {
        // Lets go of the module and runs the work still pending while the engine is there, before
        // the base takes it down.
        module.reset();
        settle();
        GloveTest::TearDown();
    }

    std::shared_ptr<SensorModuleDevice> addModule (juce::ValueTree node = moduleNode())
    {
        // The result is null if the manager made no device or one of another type. Settling
        // afterwards lets a node with a stored serial begin its reconnection, so such a module is
        // already connecting on return.
        module = std::dynamic_pointer_cast<SensorModuleDevice> (manager().createDevice (node));
        settle();
        return module;
    }

    /** A module with an open USB connection through the double. */
    void addConnectedModule()
    {
        // The answer has to be set before connectToDevice() opens anything. The settle below then
        // delivers it, and until that happens the module is only connecting.
        library.completeOpensWith (SENSORLINK_ResultOk);
        addModule();
        module->connectToDevice (usbModule());
        settle();
        ASSERT_EQ (module->getConnectionState(), SensorModuleDevice::connectedUsb);
    }

    std::vector<std::string> sentTexts() const
    {
        std::vector<std::string> texts;

        for (auto& command : library.sentCommands())
            texts.push_back (command.text);

        return texts;
    }

    // Declared before the module so that it is destroyed after it, since members go in reverse
    // order.
    FakeSensorLinkLibrary library;
    RecordingDeviceUserInterface ui;
    std::shared_ptr<SensorModuleDevice> module;
};

TEST_F (SensorModuleDeviceTest, TheFactoryMakesOneWithItsInputsOutputsAndProperties)
{
    ASSERT_NE (addModule(), nullptr);
    EXPECT_EQ (engine->devices().getDeviceTypeDisplayName (IDs::SensorModuleDevice), "IMU Module");
    EXPECT_EQ (module->getTree()[IDs::UserDeviceName].toString(), "IMU Module");
    EXPECT_EQ (module->getTree()[IDs::DeviceSerialNumber].toString(), "");
    EXPECT_EQ ((int) module->getTree()[IDs::ConnectionType], 0);
    EXPECT_EQ (module->getIconName(), "varnock");
    EXPECT_EQ (module->getConnectionState(), SensorModuleDevice::disconnected);
    EXPECT_TRUE (ui.discoveryWindows.empty()) << "a module never connected waits to be asked";

    struct Expected
    {
        int index;
        const juce::Identifier& id;
        const char* name;
        DeviceInputType kind;
    };

    // Samples the layout of the 41 inputs: three movements at 0 to 2, six facing directions at 3
    // to 8, their set at 9, 26 pointing segments at 10 to 35, four button states at 36 to 39 and
    // the button press at 40.
    const Expected inputs[] = {
        { 0, IDs::Pitch, "Pitch", DeviceInputType::Movement },
        { 2, IDs::Yaw, "Yaw", DeviceInputType::Movement },
        { 3, IDs::Forwards, "Forwards", DeviceInputType::Qualifier },
        { 8, IDs::Down, "Down", DeviceInputType::Qualifier },
        { 9, IDs::CurrentDirection, "Current Direction", DeviceInputType::QualifierSet },
        { 10, IDs::RaisedForwards, "Raised Forwards", DeviceInputType::Qualifier },
        { 24, IDs::MiddleRight, "Right [seg]", DeviceInputType::Qualifier },
        { 35, IDs::Bottom, "Down [seg]", DeviceInputType::Qualifier },
        { 36, IDs::ButtonAUp, "Button A Up", DeviceInputType::Qualifier },
        { 39, IDs::ButtonBDown, "Button B Down", DeviceInputType::Qualifier },
        { 40, IDs::ButtonPress, "Button Press", DeviceInputType::Event },
    };

    // Asserted rather than expected, because the loop below reads up to index 40.
    ASSERT_EQ (module->getNumInputs(), 41);

    for (auto& e : inputs)
    {
        auto input = module->getInput (e.index);
        EXPECT_EQ (input->getIdentifier(), e.id) << e.index;
        EXPECT_EQ (input->getName(), e.name) << e.index;
        EXPECT_EQ (input->getKind(), (int) e.kind) << e.index;
    }

    EXPECT_EQ (module->getInputGroupName (module->getGroupOfInput (IDs::ButtonPress)), "Buttons");
    // The set belongs to no group, which is reported as -1.
    EXPECT_EQ (module->getGroupOfInput (IDs::CurrentDirection), -1);

    ASSERT_EQ (module->getNumOutputs(), 3);
    EXPECT_EQ (module->getOutput (0)->displayName, "LED Colour (Solid)");
    EXPECT_EQ (module->getOutput (0)->defaultValue.toString(), "ff25cdbd");
    EXPECT_EQ (module->getOutput (2)->identifier, IDs::SetForwards);

    // The default is stored encoded, so it is decoded to check both colours and the values, 1 and
    // 127, at which each is reached.
    const auto gradient = decodeColourGradient (module->getOutput (1)->defaultValue);
    EXPECT_EQ (gradient.colour1.getARGB(), 0xff25cdbdu);
    EXPECT_EQ (gradient.colour2.getARGB(), 0xffea299au);
    EXPECT_FLOAT_EQ (gradient.bound1, 1.0f);
    EXPECT_FLOAT_EQ (gradient.bound2, 127.0f);
    // Each output asked the interface for an editor, in output order, so index 1 is the
    // gradient's.
    ASSERT_EQ (ui.editors.size(), 3u);
    EXPECT_EQ (ui.editors[1].kind, DeviceUserInterface::FeedbackEditor::Kind::colourGradient);
}

//==============================================================================
// The dispatcher thread's messages

TEST_F (SensorModuleDeviceTest, QuaternionsSetTheOrientationAndOneOfNoLengthKeepsThePrevious)
{
    addModule();

    // The first field is left at 0 and the rest are w, x, y and z. This is no rotation at all,
    // which puts every angle in the middle of its 0 to 1 range.
    module->handleQuaternionMessage ({ 0, 1.0f, 0.0f, 0.0f, 0.0f });
    auto values = lastValues (takeEvents (*module));
    EXPECT_FLOAT_EQ (values[IDs::Pitch], 0.5f);
    EXPECT_FLOAT_EQ (values[IDs::Roll], 0.5f);
    EXPECT_FLOAT_EQ (values[IDs::Yaw], 0.5f);
    EXPECT_FLOAT_EQ (values[IDs::Forwards], 1.0f) << "level and straight ahead faces forwards";
    EXPECT_FLOAT_EQ (values[IDs::CurrentDirection], 0.0f);
    EXPECT_FLOAT_EQ (values[IDs::MiddleForwards], 1.0f);

    // Yawed a quarter turn (about z) and scaled: the length does not matter for the directions.
    const float s = std::sqrt (0.5f) * 2.0f;
    // w and z are each about 1.414, so the length is 2. The quarter turn adds a quarter of the yaw
    // range: 0.5 + 0.25 = 0.75.
    module->handleQuaternionMessage ({ 0, s, 0.0f, 0.0f, s });
    values = lastValues (takeEvents (*module));
    EXPECT_NEAR (values[IDs::Yaw], 0.75f, 1e-5f);
    // Has to come before the lookup below: indexing the map would add a missing Forwards as 0, and
    // the check for 0 would pass without any event.
    EXPECT_EQ (values.count (IDs::Forwards), 1u);
    EXPECT_FLOAT_EQ (values[IDs::Forwards], 0.0f) << "it faces another way now";

    // Neither a zero length nor a NaN can be scaled to a direction, so no event is queued and the
    // orientation before it stands.
    for (auto& zero : { sensorlink::SENSORLINK_QuaternionMessage { 0, 0.0f, 0.0f, 0.0f, 0.0f },
                        sensorlink::SENSORLINK_QuaternionMessage { 0, NAN, 0.0f, 0.0f, 0.0f } })
    {
        module->handleQuaternionMessage (zero);
        EXPECT_EQ (module->getNumQueuedEvents(), 0);
    }
}

TEST_F (SensorModuleDeviceTest, FaceAndPointingDirectionsSetOneInputOfTheirSetEach)
{
    addModule();

    // One change sends the whole set, so the previous direction is cleared without being
    // remembered: six facing inputs, of which only index 3 is 1, then CurrentDirection carrying
    // the index itself.
    module->facingDirectionChanged (3);
    auto events = takeEvents (*module);
    ASSERT_EQ (events.size(), 7u);

    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ (events[(size_t) i].first, *DirectionInputs::facing[i]);
        EXPECT_FLOAT_EQ (events[(size_t) i].second, i == 3 ? 1.0f : 0.0f) << i;
    }

    EXPECT_EQ (events[3].first, IDs::Right);
    EXPECT_EQ (events[6].first, IDs::CurrentDirection);
    EXPECT_FLOAT_EQ (events[6].second, 3.0f);

    // 25 is the last of the 26 segments. There are 26 events and not 27, because no input carries
    // the segment's index the way CurrentDirection does for the facing.
    module->pointingSegmentChanged (25);
    events = takeEvents (*module);
    ASSERT_EQ (events.size(), 26u);
    EXPECT_EQ (events[25].first, IDs::Bottom);
    EXPECT_FLOAT_EQ (events[25].second, 1.0f);
    EXPECT_FLOAT_EQ (events[0].second, 0.0f);
}

TEST_F (SensorModuleDeviceTest, OnlyTheExactNotificationPressesTheButton)
{
    addModule();

    struct Case
    {
        std::string text;
        bool presses;
    };

    // The second case passes its length, 15 characters, a zero byte and 4 more, because a plain
    // literal would end at the zero and the rest would never reach the record.
    const Case cases[] = {
        { "Button pressed.", true },
        { std::string ("Button pressed.\0junk", 20), true }, // the text ends at a zero byte
        { "Button pressed", false },
        { "Button pressed..", false },
        { "button pressed.", false },
        { "", false },
    };

    for (auto& c : cases)
    {
        module->handleNotificationMessage (textRecord<sensorlink::SENSORLINK_NotificationMessage> (c.text));
        const auto values = takeValuesOf (*module, IDs::ButtonPress);
        EXPECT_EQ (values.size(), c.presses ? 1u : 0u) << c.text;

        if (c.presses && ! values.empty())
        {
            EXPECT_FLOAT_EQ (values[0], 1.0f);
        }
    }

    // The buffer still holds all 15 characters, but a length of 14 leaves out the full stop, so
    // the text no longer matches.
    auto cut = textRecord<sensorlink::SENSORLINK_NotificationMessage> ("Button pressed.");
    cut.text_length = 14;
    module->handleNotificationMessage (cut);
    EXPECT_TRUE (takeValuesOf (*module, IDs::ButtonPress).empty()) << "only the length given counts";
}

TEST_F (SensorModuleDeviceTest, FiveByteAccessoryLinesSetBothButtons)
{
    addModule();

    struct Case
    {
        std::string line;
        float aUp, aDown, bUp, bDown;
    };

    // The first character is button A and the third is button B. For "1,0" that gives A up 0 and
    // down 1, then B up 1 and down 0.
    const Case cases[] = {
        { "1,0\r\n", 0, 1, 1, 0 },
        { "0,1\r\n", 1, 0, 0, 1 },
        { "0,0\r\n", 1, 0, 1, 0 },
        { "x,y\r\n", 0, 1, 0, 1 }, // anything but "0" is pressed
    };

    for (auto& c : cases)
    {
        module->handleSerialAccessoryMessage (textRecord<sensorlink::SENSORLINK_SerialAccessoryMessage> (c.line));
        const auto events = takeEvents (*module);
        // All four states are sent for every line, even those that did not change, and in the
        // order A up, A down, B up, B down.
        ASSERT_EQ (events.size(), 4u) << c.line;
        EXPECT_EQ (events[0].first, IDs::ButtonAUp);
        EXPECT_EQ (events[3].first, IDs::ButtonBDown);
        EXPECT_FLOAT_EQ (events[0].second, c.aUp) << c.line;
        EXPECT_FLOAT_EQ (events[1].second, c.aDown) << c.line;
        EXPECT_FLOAT_EQ (events[2].second, c.bUp) << c.line;
        EXPECT_FLOAT_EQ (events[3].second, c.bDown) << c.line;
    }

    // These are 4, 6, 0 and 1 bytes long. A line of any length but five is dropped whole, even
    // when its first characters could be read.
    for (auto* wrong : { "1,0\r", "1,0\r\n\n", "", "1" })
    {
        module->handleSerialAccessoryMessage (textRecord<sensorlink::SENSORLINK_SerialAccessoryMessage> (wrong));
        EXPECT_EQ (module->getNumQueuedEvents(), 0) << wrong;
    }
}

TEST_F (SensorModuleDeviceTest, TheReceiveThreadsMessagesAllocateNothing)
{
    addModule();
    const float half = std::sqrt (0.5f);
    // Three different orientations used in turn, so each message changes the angles and the cost
    // of a change is measured too.
    const sensorlink::SENSORLINK_QuaternionMessage turns[] = { { 0, 1.0f, 0.0f, 0.0f, 0.0f },
                                                               { 0, half, 0.0f, 0.0f, -half },
                                                               { 0, half, 0.0f, -half, 0.0f } };
    const auto notification = textRecord<sensorlink::SENSORLINK_NotificationMessage> ("Button pressed.");
    const auto line = textRecord<sensorlink::SENSORLINK_SerialAccessoryMessage> ("1,0\r\n");
    // Made before the counting starts, like the messages, so that the loop measures only the
    // handlers and the queue.
    DeviceInputEvent event;

    // What is made once, on the first message of each kind, is no steady-state cost.
    for (auto& turn : turns)
        module->handleQuaternionMessage (turn);

    module->handleNotificationMessage (notification);
    module->handleSerialAccessoryMessage (line);

    // Empties the queue so that the counted rounds start with nothing left over from the warm-up.
    while (module->popEvent (event)) {}

    // Counts from here on; anything that may allocate while being set up belongs above this line.
    testing_support::ScopedAllocationCounter allocations;

    for (int i = 0; i < 300; ++i)
    {
        module->handleQuaternionMessage (turns[i % 3]);
        module->handleNotificationMessage (notification);
        module->handleSerialAccessoryMessage (line);

        // Drained in each round so that events do not pile up over the 300 rounds.
        while (module->popEvent (event)) {}
    }

    EXPECT_EQ (allocations.getNumAllocations(), 0u);
}

TEST_F (SensorModuleDeviceTest, TheBatteryReachesTheStatusListenersOnTheMessageThread)
{
    addModule();
    RecordingStatusListener status;
    module->addStatusListener (&status);

    // Joined at once, so the message has been handled by the time the list is checked. The report
    // must still be waiting then, because it is passed on only when the message thread runs in
    // settle().
    std::thread ([&] { module->handleBatteryMessage ({ 0, 75.0f, 3.9f, 2.7f }); }).join();
    EXPECT_TRUE (status.reports.empty());
    settle();

    // Two reports come from three readings: 75.0 becomes the fraction 0.75, 2.7 becomes 2, and the
    // 3.9 is not reported.
    ASSERT_EQ (status.reports.size(), 2u);
    EXPECT_EQ (status.reports[0].first, IDs::BatteryPercentage);
    EXPECT_FLOAT_EQ ((float) status.reports[0].second, 0.75f);
    EXPECT_EQ (status.reports[1].first, IDs::BatteryChargingStatus);
    // The type is checked as well, since the cast below would turn an untruncated 2.7 into 2 and
    // hide the difference.
    EXPECT_TRUE (status.reports[1].second.isInt());
    EXPECT_EQ ((int) status.reports[1].second, 2) << "the status truncated";
    // The listener lives on this test's stack while the module lasts until TearDown().
    module->removeStatusListener (&status);
}

//==============================================================================
// Feedback

TEST_F (SensorModuleDeviceTest, FeedbackSendsColourHeadingAndStrobeCommands)
{
    // Made directly and never connected, to show that feedback is dropped rather than kept: the
    // connected module below starts with no command waiting.
    module = SensorModuleDevice::create (engine->devices(), moduleNode());
    module->setLEDColour (ArgbColour (0xff25cdbd));
    EXPECT_TRUE (library.sentCommands().empty()) << "nothing without a connection";
    module.reset();
    settle();

    addConnectedModule();
    const auto gradient = encodeColourGradient (ArgbColour (0xff25cdbd), ArgbColour (0xffea299a), 1.0f, 127.0f);
    // Both bounds are 5, so there is no span to divide by when the position between the colours is
    // worked out.
    const auto flat = encodeColourGradient (ArgbColour (0xff102030), ArgbColour (0xffea299a), 5.0f, 5.0f);

    struct Case
    {
        juce::Identifier output;
        juce::var value;
        float x;
        std::string command;
    };

    // Values outside 1 to 127 take the colour of the nearer bound. At 64 the position is (64 - 1)
    // / 126 = 0.5, so red is halfway between 37 and 234, 135.5, cut to 135, which is 87 in hex.
    const Case cases[] = {
        { IDs::LEDColour, "ff25cdbd", 0.0f, R"({"colour":"#25CDBD"})" },
        { IDs::LEDColour, "ffff0000", 0.0f, R"({"colour":"#FF0000"})" },
        { IDs::LEDColourGradient, gradient, 1.0f, R"({"colour":"#25CDBD"})" },
        { IDs::LEDColourGradient, gradient, -20.0f, R"({"colour":"#25CDBD"})" },
        { IDs::LEDColourGradient, gradient, 127.0f, R"({"colour":"#EA299A"})" },
        { IDs::LEDColourGradient, gradient, 500.0f, R"({"colour":"#EA299A"})" },
        { IDs::LEDColourGradient, gradient, 64.0f, R"({"colour":"#877BAB"})" }, // half way, rounded down
        { IDs::LEDColourGradient, flat, 5.0f, R"({"colour":"#102030"})" },      // equal bounds: the first colour
        { IDs::SetForwards, 0, 0.0f, R"({"heading":0})" },
    };

    for (auto& c : cases)
    {
        const auto before = library.sentCommands().size();
        auto output = c.output;
        module->outputValueReceived (output, c.value, c.x);
        const auto sent = library.sentCommands();
        // Exactly one command for each value; the assertion also makes it certain that back() is
        // the one just sent.
        ASSERT_EQ (sent.size(), before + 1) << c.command;
        EXPECT_EQ (sent.back().text, c.command);
        // Every feedback command goes out with the same two retries and 500 ms timeout, whichever
        // output it came from.
        EXPECT_EQ (sent.back().retries, 2u);
        EXPECT_EQ (sent.back().timeoutMs, 500u);
    }

    auto other = juce::Identifier ("VibrationMotor");
    const auto before = library.sentCommands().size();
    module->outputValueReceived (other, 3, 0.0f);
    module->setLEDColour (ArgbColour (0x8025cdbd));
    module->strobe();
    const auto texts = sentTexts();
    // Three calls but two commands: an output the module does not have sends nothing.
    ASSERT_EQ (texts.size(), before + 2);
    EXPECT_EQ (texts[before], R"({"colour":"#25CDBD"})") << "the alpha is dropped";
    EXPECT_EQ (texts[before + 1], R"({"strobe":null})");
}

TEST (SensorModuleGradient, TheValueHalfwayBetweenTheBoundsBlendsHalfAndHalf)
{
    const ColourGradientValue gradient { ArgbColour (0xff000000), ArgbColour (0xffc8c8c8), 1.0f, 127.0f };
    const auto colour = colourOfGradientAt (gradient, 64.0f);
    ASSERT_TRUE (colour.has_value());
    EXPECT_EQ (colour->getRed(), 100) << "t = 0.5 between 200 and 0";
    // A value that is not a number has no place between the bounds, so there is no colour and
    // callers must check for that.
    EXPECT_FALSE (colourOfGradientAt (gradient, NAN).has_value());
}

TEST_F (SensorModuleDeviceTest, SummariesOfItsThreeOutputs)
{
    addModule();
    juce::ValueTree outputTree ("DEVICEFEEDBACKOUTPUT");

    for (auto* id : { &IDs::LEDColour, &IDs::LEDColourGradient, &IDs::SetForwards, &IDs::VibrationMotor })
    {
        auto output = *id;
        auto* summary = module->createDeviceFeedbackSummaryComponent (output, outputTree);
        // Compares addresses, which works because the loop holds pointers to the constants
        // themselves. An output the module does not have gets a null summary.
        EXPECT_EQ (summary != nullptr, id != &IDs::VibrationMotor) << id->toString();

        if (id == &IDs::SetForwards)
        {
            EXPECT_EQ (ui.nameOf (summary), "Set Forwards");
        }
    }

    // Only one of the four requests hands over a colour converter. Calling it shows that the
    // stored hex text comes back as the same colour, alpha included.
    ASSERT_EQ (ui.colourConverters.size(), 1u);
    EXPECT_EQ (ui.colourConverters[0]("ff102030").getARGB(), 0xff102030u);
}

//==============================================================================
// Connecting

TEST_F (SensorModuleDeviceTest, WithoutAStoredSerialItOpensTheChooser)
{
    addModule();
    // With no serial stored there is nothing to look for, so connecting asks the user and the
    // state stays disconnected.
    module->connect (false);
    ASSERT_EQ (ui.discoveryWindows.size(), 1u);
    EXPECT_EQ (ui.discoveryWindows[0].title, "Available IMU Module Devices...");
    EXPECT_EQ (ui.discoveryWindows[0].nameFilter, "");
    EXPECT_EQ (ui.discoveryWindows[0].iconName, "varnock");
    EXPECT_FLOAT_EQ (ui.discoveryWindows[0].iconScale, 0.8f);
    EXPECT_EQ (ui.discoveryWindows[0].client, module.get());
    EXPECT_EQ (library.numLiveScanners(), 0) << "the chooser starts no scan of its own";
    EXPECT_EQ (module->getConnectionState(), SensorModuleDevice::disconnected);
}

TEST_F (SensorModuleDeviceTest, AStoredModuleListedOnlyAnotherWayIsConnectedThatWayAfterTheScan)
{
    library.completeOpensWith (SENSORLINK_ResultOk);
    library.setAnnouncements (
        { FakeSensorLinkLibrary::announcement ("IMU Module 7", "IMU-7", "10.0.0.7", 9002, 9001) });
    // Stored as a USB module, although the library only hears it announced over the network.
    addModule (moduleNode ("IMU-7", DiscoveredDevice::usb));

    EXPECT_EQ (module->getConnectionState(), SensorModuleDevice::connecting) << "it reconnects once loaded";
    EXPECT_EQ (library.numLiveScanners(), 1);

    // The scan gets its full time before the choice is made. When it ends, the scanner is freed
    // and the serial is looked up; no USB entry exists, so the UDP one is taken.
    advance (SensorModuleDevice::scanBeforeConnectingMs);
    settle();
    EXPECT_EQ (library.numLiveScanners(), 0);
    EXPECT_EQ (module->getConnectionState(), SensorModuleDevice::connectedWireless);
    // The stored type follows the connection that worked, so it changes from USB to UDP, and the
    // name is taken from the announcement.
    EXPECT_EQ ((int) module->getTree()[IDs::ConnectionType], (int) DiscoveredDevice::udp);
    EXPECT_EQ (module->getTree()[IDs::UserDeviceName].toString(), "IMU Module 7");
    ASSERT_EQ (library.madeConnections().size(), 1u);
    EXPECT_EQ (library.madeConnections()[0].address, "10.0.0.7");
    EXPECT_EQ (library.numPings(), 1) << "one ping once open";
}

TEST_F (SensorModuleDeviceTest, AStoredModuleMissingAsTheScanEndsIsConnectedOnceListedAgainHoweverSoon)
{
    library.completeOpensWith (SENSORLINK_ResultOk);
    const auto announced = FakeSensorLinkLibrary::announcement ("IMU Module 7", "IMU-7", "10.0.0.7", 9002, 9001);
    auto& discovery = engine->service<SensorModuleDeviceManager>();
    library.setAnnouncements ({ announced });
    addModule (moduleNode ("IMU-7", DiscoveredDevice::udp));
    // Puts the module on the list before the gap begins, so that the test is about losing an entry
    // and not about one never seen.
    discovery.refreshDiscoveredDevices();
    settle();
    ASSERT_EQ (module->getConnectionState(), SensorModuleDevice::connecting);

    // Its announcements stop for a moment: the list loses it just before the scan ends, and finds it again just
    // after, both before the device hears of either.
    library.setAnnouncements ({});
    discovery.refreshDiscoveredDevices();
    // Set up after the module began its scan and with the same delay, so it comes due right behind
    // the scan's end within the one advance below. What the callback captures by reference is
    // still alive then.
    engine->callAfterDelay (SensorModuleDevice::scanBeforeConnectingMs,
                            [&]
                            {
                                library.setAnnouncements ({ announced });
                                discovery.refreshDiscoveredDevices();
                            });
    advance (SensorModuleDevice::scanBeforeConnectingMs);
    settle();
    EXPECT_EQ (module->getConnectionState(), SensorModuleDevice::connectedWireless);
    // The brief loss and return led to one connection, not to a second attempt on top of the
    // first.
    EXPECT_EQ (library.madeConnections().size(), 1u);
}

TEST_F (SensorModuleDeviceTest, OpeningStoresTheModuleAndAFailedOrImpossibleOneLeavesItDisconnected)
{
    addConnectedModule();
    EXPECT_EQ (module->getTree()[IDs::DeviceSerialNumber].toString(), "IMU-1");
    EXPECT_EQ ((int) module->getTree()[IDs::ConnectionType], (int) DiscoveredDevice::usb);

    // Changes the answer for the next open only; the USB connection above has already succeeded.
    library.completeOpensWith (SENSORLINK_ResultConnectionRefused);
    module->connectToDevice (udpModule ("IMU-2"));
    EXPECT_EQ (module->getConnectionState(), SensorModuleDevice::connecting);
    // The refusal arrives here. Before this the module has no result yet and still shows as
    // connecting.
    settle();
    EXPECT_EQ (module->getConnectionState(), SensorModuleDevice::disconnected);
    EXPECT_EQ (module->getTree()[IDs::DeviceSerialNumber].toString(), "IMU-1") << "the last success is kept";

    // No connection is made for a serial port device, so the module is disconnected at once, with
    // no settle needed.
    module->connectToDevice (std::make_shared<SerialDiscoveredDevice> ("IMU", "S", "/dev/ttyS0", 115200, false));
    EXPECT_EQ (module->getConnectionState(), SensorModuleDevice::disconnected);
    EXPECT_EQ (module->getConnection(), nullptr);

    // Written straight into the tree to stand for a stored module that neither source lists. The
    // scan runs its full time, finds nothing and ends disconnected.
    module->getTree().setProperty (IDs::DeviceSerialNumber, "IMU-9", nullptr);
    module->connect (false);
    advance (SensorModuleDevice::scanBeforeConnectingMs);
    EXPECT_EQ (module->getConnectionState(), SensorModuleDevice::disconnected) << "no module with that number";
}

TEST_F (SensorModuleDeviceTest, ConnectionTypesAndTheirTexts)
{
    // The last two rows are the fallback: a kind that names no single way to connect, such as any
    // or 0, is treated as USB.
    const std::pair<int, int> kinds[] = { { DiscoveredDevice::usb, SENSORLINK_ConnectionTypeUsb },
                                          { DiscoveredDevice::serial, SENSORLINK_ConnectionTypeSerial },
                                          { DiscoveredDevice::udp, SENSORLINK_ConnectionTypeUdp },
                                          { DiscoveredDevice::tcp, SENSORLINK_ConnectionTypeTcp },
                                          { DiscoveredDevice::bluetooth, SENSORLINK_ConnectionTypeBluetooth },
                                          { DiscoveredDevice::any, SENSORLINK_ConnectionTypeUsb },
                                          { 0, SENSORLINK_ConnectionTypeUsb } };

    for (auto [kind, type] : kinds)
        EXPECT_EQ (SensorModuleDevice::toSensorLinkConnectionType (kind), type) << kind;

    // Compared with the library's own function, so the test does not depend on the exact wording.
    EXPECT_EQ (SensorModuleDevice::connectionTypeText (SENSORLINK_ConnectionTypeUdp),
               juce::String (SENSORLINK_connection_type_to_string (SENSORLINK_ConnectionTypeUdp)));
    EXPECT_TRUE (SensorModuleDevice::connectionTypeText (SENSORLINK_ConnectionTypeUsb).isNotEmpty());
}

TEST_F (SensorModuleDeviceTest, FeedbackFromAnotherThreadWhileTheConnectionIsReplacedNeverTouchesAFreedOne)
{
    addModule();
    std::atomic<bool> stop { false };

    // Stands in for the device thread sending feedback.
    std::thread deviceThread (
        [&]
        {
            auto output = IDs::SetForwards;

            while (! stop.load())
                module->outputValueReceived (output, 0, 0.0f);
        });

    for (int i = 0; i < 200; ++i)
    {
        // Alternates between USB and UDP, so each pass replaces the connection of the pass before
        // while the other thread may be sending through it.
        module->connectToDevice (i % 2 == 0 ? usbModule() : udpModule());

        // Reclaiming on every seventh pass, 29 times in all, lets replaced connections gather in
        // between and then frees them while feedback is still being sent.
        if (i % 7 == 0)
            advance (SensorModuleConnectionSlot::reclaimIntervalMs);
    }

    // Set before the join, which would otherwise wait for a loop that never ends.
    stop = true;
    deviceThread.join();
    // The last connection is still in use until now. It is let go first and then reclaimed, once
    // the feedback thread has ended, so the count below can include it.
    module->disconnect();
    module->getConnectionSlot().reclaim();

    EXPECT_EQ (library.numFreedConnections(), (int) library.madeConnections().size());

    // Each connection must have been freed on the thread that runs the test, never on the one
    // sending feedback.
    for (auto id : library.freeingThreads())
        EXPECT_EQ (id, std::this_thread::get_id());
}
