/*
 * Exercises the ring device end to end in memory: a test makes the simulated ring notify a record,
 * lets the messages settle, then reads what the device queued as input events or which messages
 * reached the ring. The fixture owns the stack's double and the device, and its helpers connect,
 * stream, drain events and set the hand. Time moves only when a test advances it, which is what
 * fires the device's timer. Tests wanting a ring that behaves differently derive from the fixture
 * and override its set-up hook. Nearly all checks need a settle first, because notifications and
 * commands travel as posted messages.
 */
#include "support/EngineTest.h"
#include "support/InstalledRing.h"
#include "support/RecordingDeviceUserInterface.h"
#include "support/ScriptedAlerts.h"

#include "devices/ring/HaloRingIDs.h"
#include "devices/ring/RingKinds.h"

#include <cmath>
#include <limits>

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

using Events = std::vector<std::pair<juce::String, float>>;

// Keeps the announcements in arrival order, repeats included, so a test can check how many came
// and in which order. The index argument is ignored.
struct StatusLog final : public Device::StatusListener
{
    void statusChanged (int, const juce::Identifier& property, const juce::var& value) override
    {
        entries.push_back ({ property.toString(), value });
    }

    std::vector<std::pair<juce::String, juce::var>> entries;
};

/** The 45 LED bytes of a display value with only the bytes given lit, in the framework's memory-block text. */
juce::String display (std::initializer_list<std::pair<int, std::uint8_t>> bytes, size_t size = 45)
{
    // The block starts zeroed, so bytes not named are unlit. Sizes other than 45 exist to build
    // values the device must refuse.
    juce::MemoryBlock block (size, true);

    for (auto [index, value] : bytes)
        static_cast<std::uint8_t*> (block.getData())[index] = value;

    return block.toBase64Encoding();
}
} // namespace

/** A ring device made by the factory, and a simulated ring on the stack's double for it to find. */
class HaloRingTest : public EngineTest
{
protected:
    // The order matters: the stack has to be in the platform seams before the engine is made, as
    // the ring's discovery is created with the engine. The ring kinds must then be registered
    // before the factory is asked for a device of that type.
    void SetUp() override
    {
        // The set-up hook is virtual and called here rather than in a constructor, so a derived
        // fixture's override is the one that takes effect.
        installed = std::make_unique<InstalledRing> (setup());
        platformSeams.set<BleStack> (&installed->stack);
        EngineTest::SetUp();
        registerRingKinds (engine->devices());

        juce::ValueTree node (IDs::DEVICE);
        node.setProperty (IDs::DeviceType, IDs::HaloRingDevice.toString(), nullptr);
        node.setProperty (IDs::DeviceUniqueId, 20001, nullptr);
        device = std::dynamic_pointer_cast<HaloRing> (manager().createDevice (node));
        // A null here means that the factory made nothing or made another type. A fatal failure in
        // SetUp makes GoogleTest skip the test body, so the tests can use the device without
        // checking it.
        ASSERT_NE (device, nullptr);
        installed->settle();
    }

    // Takes things down in reverse: the device goes first, then the engine, and last the stack, to
    // which the platform seams hold a plain pointer while the engine lives.
    void TearDown() override
    {
        device = nullptr;
        EngineTest::TearDown();
        installed = nullptr;
    }

    // Gives the simulated ring's configuration. The defaults describe a reachable ring with
    // firmware 1.7.5 and a battery at 0.87, which the tests below rely on.
    virtual SimulatedRing::Setup setup() { return {}; }

    SimulatedRing& ring() { return installed->ring; }
    void settleRing() { installed->settle(); }
    void connect() { installed->connect (*device); }
    // The values met in these tests are 0 for disconnected, 3 for connecting and 1 for connected.
    int state() { return (int) device->getConnectionStateValue().getValue(); }

    /** Connects, and lets a first message bring the state to connected. */
    void connectAndStream()
    {
        connect();
        ring().streamData (0.0f, 0.0f, 0.0f);
        settleRing();
        ASSERT_EQ (state(), 1);
        // Drops the events caused by the first record, so that a test sees only those it provokes
        // itself.
        events();
    }

    /** The input events queued since the last call, by input name. */
    Events events()
    {
        Events out;
        DeviceInputEvent e;

        // Popping empties the queue, so a second call straight afterwards returns nothing. The
        // queue holds input indices, which are turned into names here to keep the expectations
        // readable.
        while (device->popEvent (e))
            out.push_back ({ device->getInput (e.inputIndex)->getIdentifier().toString(), e.value });

        return out;
    }

    /** The events of one input only. */
    std::vector<float> valuesOf (const Events& all, const juce::String& input)
    {
        std::vector<float> values;

        for (auto& [name, value] : all)
            if (name == input)
                values.push_back (value);

        return values;
    }

    // Goes through the device's property tree, as a stored setting would. 1 is the left hand,
    // whose values are mirrored, and 2 is the default. It affects records and displays handled
    // after the change.
    void setHand (int hand) { device->getTree().setProperty (IDs::HandToUse, hand, nullptr); }

    std::unique_ptr<InstalledRing> installed;
    std::shared_ptr<HaloRing> device;
};

//==============================================================================
TEST_F (HaloRingTest, TheFactoryMakesItWithItsPropertiesInputsAndOutputs)
{
    auto& tree = device->getTree();
    EXPECT_EQ (tree[IDs::DeviceType].toString(), "HaloRingDevice");
    EXPECT_EQ (tree[IDs::UserDeviceName].toString(), "Halo Ring");
    EXPECT_EQ (tree[IDs::DeviceAddress].toString(), "");
    // The default is the hand that is not mirrored.
    EXPECT_EQ ((int) tree[IDs::HandToUse], 2);
    EXPECT_EQ (device->getIconName(), "halo-ring");
    EXPECT_EQ (state(), 0);

    // The position in this table is part of the check: a queued event carries only an input index,
    // so the order of the inputs has to match as well as their names, kinds and groups.
    const struct
    {
        const char* identifier;
        const char* name;
        int kind;
        const char* group;
    } inputs[] = {
        { "Pitch", "Pitch", 3, "Orientation" },
        { "Roll", "Roll", 3, "Orientation" },
        { "Yaw", "Yaw", 3, "Orientation" },
        { "ButtonStateA", "Button A", 2, "Button" },
        { "ButtonStateB", "Button B", 2, "Button" },
        { "ButtonStateC", "Button C", 2, "Button" },
        { "ButtonLongPressA", "Button A Long Press", 1, "Button" },
        { "ButtonLongPressB", "Button B Long Press", 1, "Button" },
        { "ButtonLongPressC", "Button C Long Press", 1, "Button" },
        { "ButtonExtraLongPressA", "Button A Extra Long Press", 1, "Button" },
        { "ButtonExtraLongPressB", "Button B Extra Long Press", 1, "Button" },
        { "ButtonExtraLongPressC", "Button C Extra Long Press", 1, "Button" },
        { "TapEvent", "Tap Event", 1, "Tap" },
        { "TapSignal", "Tap Signal", 3, "Tap" },
        { "Forwards", "Forwards", 2, "Direction" },
        { "Backwards", "Backwards", 2, "Direction" },
        { "Left", "Left", 2, "Direction" },
        { "Right", "Right", 2, "Direction" },
        { "Up", "Up", 2, "Direction" },
        { "Down", "Down", 2, "Direction" },
        { "CurrentDirection", "Current Direction", 4, "" },
    };

    ASSERT_EQ (device->getNumInputs(), (int) std::size (inputs));

    for (int i = 0; i < device->getNumInputs(); ++i)
    {
        auto input = device->getInput (i);
        EXPECT_EQ (input->getIdentifier().toString(), inputs[i].identifier);
        EXPECT_EQ (input->getName(), inputs[i].name);
        EXPECT_EQ (input->getKind(), inputs[i].kind) << inputs[i].identifier;
        EXPECT_EQ (device->getInputGroupName (input->getGroup()), inputs[i].group) << inputs[i].identifier;
    }

    ASSERT_EQ (device->getNumOutputs(), 2);
    EXPECT_EQ (device->getOutput (0)->identifier.toString(), "SetForwards");
    EXPECT_EQ (device->getOutput (0)->displayName, "Set Forwards");
    EXPECT_EQ ((int) device->getOutput (0)->defaultValue, 0);
    EXPECT_EQ (device->getOutput (1)->identifier.toString(), "UpdateDisplay");
    EXPECT_EQ (device->getOutput (1)->displayName, "Update LEDs");
    // JUCE writes a memory block as its size, a dot, and one character for each 6 bits, with a dot
    // standing for zero. 45 bytes are 360 bits, hence 60 characters, so the default is a display
    // with no LED lit.
    EXPECT_EQ (device->getOutput (1)->defaultValue.toString(), "45." + juce::String::repeatedString (".", 60));
}

TEST_F (HaloRingTest, FeedbackSummariesNameTheCommands)
{
    RecordingDeviceUserInterface ui { *engine };
    juce::ValueTree outputTree ("DEVICEFEEDBACKOUTPUT");

    for (auto [output, text] :
         { std::pair { IDs::SetForwards, "Set Forwards" }, { IDs::UpdateDisplay, "Update LEDs" } })
    {
        auto id = output;
        EXPECT_EQ (ui.nameOf (device->createDeviceFeedbackSummaryComponent (id, outputTree)), text);
    }

    // An identifier that is not one of the ring's outputs yields no component rather than an empty
    // one.
    juce::Identifier other ("LEDColour");
    EXPECT_EQ (device->createDeviceFeedbackSummaryComponent (other, outputTree), nullptr);
}

//==============================================================================
TEST_F (HaloRingTest, ConnectingGoesFromDisconnectedToConnectingToConnectedWithTheFirstMessage)
{
    connect();
    EXPECT_EQ (device->getTree()[IDs::DeviceAddress].toString(), "ab-89-67-45-23-01");
    // Connecting alone gives only 3. The device counts as connected once a message has actually
    // arrived, not when the link has been requested.
    EXPECT_EQ (state(), 3);
    ASSERT_NE (device->getApiDevice(), nullptr);

    ring().streamData (0.0f, 0.0f, 0.0f);
    settleRing();
    EXPECT_EQ (state(), 1);

    // The timer asks for the battery every five seconds, and for the firmware once per connection.
    advance (HaloRing::timerIntervalMs);
    settleRing();
    advance (HaloRing::timerIntervalMs);
    settleRing();
    // Two ticks have passed: the battery (id 2) was asked for at both, the firmware (id 3) only at
    // the first.
    EXPECT_EQ (ring().getMessages (2).size(), 2u);
    EXPECT_EQ (ring().getMessages (3).size(), 1u);
    EXPECT_EQ (state(), 1) << "a connection that delivered a message has no time-out";
}

TEST_F (HaloRingTest, ConnectingAgainToTheConnectedRingKeepsItConnected)
{
    connectAndStream();

    // A second request for the ring already in use must not fall back to 3, where the device would
    // be waiting for a first message again.
    connect();
    EXPECT_EQ (state(), 1);

    ring().sendButton (0, 1);
    settleRing();
    // The exact list matters: a single event shows that the link still delivers and that the
    // repeated connect did not make the notification count twice.
    EXPECT_EQ (events(), (Events { { "ButtonStateA", 1.0f } }));
    EXPECT_EQ (state(), 1);
}

TEST_F (HaloRingTest, AnEntryWhoseRingIsNotInTheAdapterOnlyStoresItsAddress)
{
    // The entry is well formed, but the adapter knows no ring with this address, so there is
    // nothing to open. The address is kept all the same and the state never leaves 0.
    auto gone = std::make_shared<BluetoothDiscoveredDevice> ("Halo 01", "01-00-00-00-00-00", "bluetooth");
    device->connectToDevice (gone);
    EXPECT_EQ (device->getTree()[IDs::DeviceAddress].toString(), "01-00-00-00-00-00");
    EXPECT_EQ (state(), 0);
    EXPECT_EQ (device->getApiDevice(), nullptr);
}

TEST_F (HaloRingTest, LosingTheRingDisconnectsOnlyWhenConnectedToThatRing)
{
    connect();
    ASSERT_EQ (state(), 3);

    // Called directly, as the discoverer would do. The address matches, but the loss is acted on
    // only in state 1, so an attempt in progress goes on.
    device->ringDeviceLost ("ab-89-67-45-23-01");
    EXPECT_EQ (state(), 3) << "while connecting it is left alone";

    ring().streamData (0.0f, 0.0f, 0.0f);
    settleRing();
    ASSERT_EQ (state(), 1);

    // Another ring's address must not end this connection, even though the device is connected.
    device->ringDeviceLost ("01-00-00-00-00-00");
    EXPECT_EQ (state(), 1);

    // The link drops: the adapter removes the node and the discoverer tells the device.
    ring().dropLink();
    // The loss reaches the device through posted messages, so the state is checked only after they
    // have run.
    settleRing();
    EXPECT_EQ (state(), 0);
    EXPECT_EQ (device->getApiDevice(), nullptr);
}

// Walks through the cases in turn: no address, an address that is not listed, a listed one with
// the window forced by the argument, and a listed one without it. Only the last connects directly.
// The window is closed between the steps so that each one starts without an open window.
TEST_F (HaloRingTest, ConnectWithoutAnAddressOrWithAnUnlistedOneOpensTheWindow)
{
    RecordingDeviceUserInterface ui { *engine };

    device->connect (false);
    ASSERT_EQ (ui.discoveryWindows.size(), 1u);
    EXPECT_EQ (ui.discoveryWindows[0].title, "Connect to a Halo Device");
    EXPECT_EQ (ui.discoveryWindows[0].nameFilter, "");
    EXPECT_EQ (ui.discoveryWindows[0].iconName, "halo-ring");
    EXPECT_EQ (ui.discoveryWindows[0].iconScale, 1.0f);
    // An address in the form used here has 17 characters: six pairs of digits and five dashes.
    EXPECT_EQ (ui.discoveryWindows[0].serialNumberLength, 17);
    ui.closeDiscoveryWindow (*device);

    device->getTree().setProperty (IDs::DeviceAddress, "01-00-00-00-00-00", nullptr);
    device->connect (false);
    EXPECT_EQ (ui.discoveryWindows.size(), 2u);
    ui.closeDiscoveryWindow (*device);

    // A listed address connects without a window, unless the window is asked for.
    ring().advertise();
    // The advertisement has to be processed before the address counts as listed. Without this the
    // last step would open a window too.
    settleRing();
    device->getTree().setProperty (IDs::DeviceAddress, "ab-89-67-45-23-01", nullptr);
    device->connect (true);
    EXPECT_EQ (ui.discoveryWindows.size(), 3u);
    EXPECT_EQ (state(), 0);
    ui.closeDiscoveryWindow (*device);

    device->connect (false);
    EXPECT_EQ (ui.discoveryWindows.size(), 3u);
    EXPECT_EQ (state(), 3);
}

TEST_F (HaloRingTest, DisconnectingEndsTheLinkAndLaterCommandsAreDropped)
{
    connectAndStream();
    device->disconnect();
    EXPECT_EQ (state(), 0);
    EXPECT_EQ (device->getApiDevice(), nullptr);

    device->setForwards();
    // Lets a command that had wrongly been queued arrive, so that the empty list below means it
    // was dropped and not merely still on its way.
    settleRing();
    EXPECT_TRUE (ring().getMessages (7).empty());
}

//==============================================================================
TEST_F (HaloRingTest, RollPitchAndYawAreScaledAndClampedAndMirroredForTheLeftHand)
{
    connectAndStream();

    // Roll and yaw map from -pi..pi to 0..1, pitch from -pi/2..pi/2, and results outside are
    // clamped: a roll of 4.0 gives about 1.14 and becomes 1. The left hand takes one minus the
    // value for roll and pitch but leaves yaw alone. In the last case roll and yaw are both pi/2,
    // which is 0.75 of the range, so roll turns into 0.25 while yaw stays 0.75.
    const struct
    {
        int hand;
        float roll, pitch, yaw;
        float expectedRoll, expectedPitch, expectedYaw;
    } cases[] = {
        { 2, -pi, -pi / 2, -pi, 0.0f, 0.0f, 0.0f }, { 2, 0.0f, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f },
        { 2, pi, pi / 2, pi, 1.0f, 1.0f, 1.0f },    { 2, 4.0f, 2.0f, -4.0f, 1.0f, 1.0f, 0.0f },
        { 1, -pi, -pi / 2, -pi, 1.0f, 1.0f, 0.0f }, { 1, 0.0f, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f },
        { 1, pi, pi / 2, pi, 0.0f, 0.0f, 1.0f },    { 1, pi / 2, 0.0f, pi / 2, 0.25f, 0.5f, 0.75f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.hand) + ": " + juce::String (c.roll) + ", " + juce::String (c.pitch) + ", " +
                      juce::String (c.yaw));
        setHand (c.hand);
        ring().streamData (c.roll, c.pitch, c.yaw);
        settleRing();

        const auto all = events();
        // One event for each record, even if the value is unchanged: the third and fourth cases
        // both end at 1.0 and each must still produce a Roll.
        ASSERT_EQ (valuesOf (all, "Roll").size(), 1u);
        EXPECT_NEAR (valuesOf (all, "Roll")[0], c.expectedRoll, 1.0e-6f);
        EXPECT_NEAR (valuesOf (all, "Pitch")[0], c.expectedPitch, 1.0e-6f);
        EXPECT_NEAR (valuesOf (all, "Yaw")[0], c.expectedYaw, 1.0e-6f);
    }
}

TEST_F (HaloRingTest, AChangeOfFaceDirectionSetsOneOfTheSixAndTheSameDirectionAgainSendsNothing)
{
    // Only connects, without streaming a first record. A record with all angles zero would already
    // set Forwards, and the first case below would then be no change.
    connect();

    const char* names[] = { "Forwards", "Backwards", "Left", "Right", "Up", "Down" };

    // The cases depend on their order, since each is judged against the direction left by those
    // before it. The direction follows the first column of the rotation, which roll does not move:
    // in the second case a yaw of 0.1 is under 6 degrees from +x, within the limit of 40, so it is
    // still Forwards.
    const struct
    {
        int hand;
        float roll, pitch, yaw;
        int direction; // -1: no change sent
    } cases[] = {
        { 2, 0.0f, 0.0f, 0.0f, 0 },            // first column +x
        { 2, 0.3f, 0.0f, 0.1f, -1 },           // still forwards
        { 2, 0.0f, 0.0f, pi / 2, 2 },          // +y
        { 2, 0.0f, 0.0f, pi / 4, -1 },         // 45 degrees from both: none within 40
        { 2, 0.0f, 0.0f, -pi / 2, 3 },         // -y
        { 2, 0.0f, 0.0f, pi, 1 },              // -x
        { 2, 0.0f, -pi / 2 + 0.01f, 0.0f, 4 }, // +z
        { 2, 0.0f, pi / 2 - 0.01f, 0.0f, 5 },  // -z
        { 1, 0.0f, pi / 2 - 0.01f, 0.0f, 4 },  // the left hand's pitch turns round
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.roll) + ", " + juce::String (c.pitch) + ", " + juce::String (c.yaw));
        setHand (c.hand);
        ring().streamData (c.roll, c.pitch, c.yaw);
        settleRing();

        const auto all = events();
        const auto current = valuesOf (all, "CurrentDirection");

        // Without a change neither the combined input nor any of the six is written, not even with
        // its old value.
        if (c.direction < 0)
        {
            EXPECT_TRUE (current.empty());

            for (auto* name : names)
                EXPECT_TRUE (valuesOf (all, name).empty()) << name;

            continue;
        }

        EXPECT_EQ (current, std::vector<float> { (float) c.direction });

        // A change writes all six inputs, the new direction as 1 and the other five as 0, so the
        // previous direction is always released.
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ (valuesOf (all, names[i]), std::vector<float> { i == c.direction ? 1.0f : 0.0f }) << names[i];
    }
}

TEST_F (HaloRingTest, ButtonActionsSetStatesLongPressesAndExtraLongPresses)
{
    connectAndStream();

    // Action 1 sets the button's state to 1, and 0, 3 and 5 set it to 0. Actions 2 and 4 send a
    // single 1 on the long press inputs and leave the state untouched. Other actions, and buttons
    // beyond the third, must produce nothing: 200 in particular must not be used as an index.
    const struct
    {
        int button, action;
        Events expected;
    } cases[] = {
        { 1, 1, { { "ButtonStateB", 1.0f } } },
        { 1, 3, { { "ButtonStateB", 0.0f } } },
        { 1, 2, { { "ButtonLongPressB", 1.0f } } },
        { 1, 4, { { "ButtonExtraLongPressB", 1.0f } } },
        { 0, 1, { { "ButtonStateA", 1.0f } } },
        { 0, 0, { { "ButtonStateA", 0.0f } } },
        { 2, 1, { { "ButtonStateC", 1.0f } } },
        { 2, 5, { { "ButtonStateC", 0.0f } } },
        { 2, 6, {} },
        { 2, 7, {} },
        { 0, 9, {} },
        { 3, 1, {} },
        { 200, 2, {} },
    };

    for (const auto& c : cases)
    {
        ring().sendButton (c.button, c.action);
        settleRing();
        EXPECT_EQ (events(), c.expected) << "button " << c.button << " action " << c.action;
    }
}

TEST_F (HaloRingTest, TapsAreClampedAndOnlyAFlaggedOneIsAnEvent)
{
    connectAndStream();

    // Values are clamped to 0..1 on both inputs. The flag alone decides whether there is an event,
    // not the value: a flagged -0.3 still gives a TapEvent, of 0, while an unflagged 0.4 reaches
    // only TapSignal.
    const struct
    {
        bool flagged;
        float value;
        std::vector<float> tapEvent, tapSignal;
    } cases[] = {
        { true, 1.7f, { 1.0f }, { 1.0f } },
        { false, 0.4f, {}, { 0.4f } },
        { true, -0.3f, { 0.0f }, { 0.0f } },
        { true, 0.25f, { 0.25f }, { 0.25f } },
    };

    for (const auto& c : cases)
    {
        ring().streamData (0.0f, 0.0f, 0.0f, c.flagged, c.value);
        settleRing();
        const auto all = events();
        EXPECT_EQ (valuesOf (all, "TapEvent"), c.tapEvent) << c.value;
        EXPECT_EQ (valuesOf (all, "TapSignal"), c.tapSignal) << c.value;
    }
}

TEST_F (HaloRingTest, ShortRecordsAndUnknownMessagesAreIgnored)
{
    connectAndStream();

    // A data stream of 104 bytes, a button record of 7, an unknown id, and a frame shorter than a header.
    ring().notifyMessage (std::vector<std::uint8_t> (4 + 104, 0x01));
    // The third byte is the length of what follows the four header bytes, here 7. The length
    // agrees with the bytes sent, so the record is refused for being too short for a button and
    // not for a broken frame.
    ring().notifyMessage ({ 2, 4, 7, 0, 1, 1, 0, 0, 0, 0, 0 });
    ring().notifyMessage ({ 2, 9, 0, 0 });
    ring().notifyMessage ({ 2, 1 });

    // A record holding a float that is no number.
    ring().streamData (std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f);
    ring().streamData (0.0f, 0.0f, std::numeric_limits<float>::infinity());
    settleRing();
    // One bad float discards the whole record. If only that field were skipped, the valid angles
    // beside it would still show up as events here.
    EXPECT_TRUE (events().empty());
    EXPECT_EQ (state(), 1);
}

//==============================================================================
TEST_F (HaloRingTest, BatteryAndFirmwareAreAnnouncedToTheStatusListeners)
{
    StatusLog status;
    device->addStatusListener (&status);
    connectAndStream();

    advance (HaloRing::timerIntervalMs);
    settleRing();
    // The listener is a local of this test and the device outlives it until TearDown, so it has to
    // be removed before the body ends.
    device->removeStatusListener (&status);

    // One tick brings one battery answer, announced as two properties, and one firmware answer.
    // Connecting and streaming must add no entry of their own.
    ASSERT_EQ (status.entries.size(), 3u);
    EXPECT_EQ (status.entries[0].first, "BatteryPercentage");
    EXPECT_FLOAT_EQ ((float) status.entries[0].second, 0.87f);
    EXPECT_EQ (status.entries[1].first, "BatteryIsCharging");
    EXPECT_EQ ((int) status.entries[1].second, 0);
    EXPECT_EQ (status.entries[2].first, "FirmwareVersion");
    EXPECT_EQ (status.entries[2].second.toString(), "1.7.5");
}

// Needs no fixture, as the check is static and uses only its three numbers. They are compared as
// numbers from major to patch: 1.7.10 is newer than 1.7.5, 2.0.0 passes despite its smaller minor
// and patch, and 0.99.99 fails although both of its later parts are larger.
TEST (HaloRingFirmware, FromVersion175OnIsSupported)
{
    const struct
    {
        int major, minor, patch;
        bool supported;
    } cases[] = {
        { 1, 7, 4, false }, { 1, 6, 9, false }, { 0, 9, 9, false }, { 1, 7, 5, true },
        { 1, 8, 0, true },  { 2, 0, 0, true },  { 1, 7, 10, true }, { 0, 99, 99, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (HaloRing::isRingFirmwareSupported (c.major, c.minor, c.patch), c.supported)
            << c.major << "." << c.minor << "." << c.patch;
}

// The same fixture with a ring one patch below the oldest supported firmware, 1.7.5.
class HaloRingOldFirmwareTest : public HaloRingTest
{
protected:
    SimulatedRing::Setup setup() override
    {
        SimulatedRing::Setup s;
        s.firmware = { 1, 7, 4 };
        return s;
    }
};

TEST_F (HaloRingOldFirmwareTest, OldFirmwareIsReportedOncePerAnswer)
{
    ScriptedAlerts alerts { *engine };
    connectAndStream();

    advance (HaloRing::timerIntervalMs);
    settleRing();

    // The firmware is asked for at the first tick, so one answer has come and one alert is
    // expected. Its text must name the version the ring reported.
    ASSERT_EQ (alerts.shown.size(), 1u);
    EXPECT_EQ (alerts.shown[0].title, "Please Update Your Halo Device to the Latest Firmware");
    EXPECT_EQ (alerts.shown[0].message,
               "To work correctly in Korvel, your Halo device must be using Halo firmware v1.7.5 or later. You are "
               "using v1.7.4. You can update using the Halo Softwave app.");
    EXPECT_EQ (alerts.shown[0].icon, AlertSpec::Icon::none);
    ASSERT_EQ (alerts.shown[0].buttons.size(), 1u);
}

TEST_F (HaloRingTest, SupportedFirmwareShowsNoAlert)
{
    ScriptedAlerts alerts { *engine };
    connectAndStream();
    advance (HaloRing::timerIntervalMs);
    settleRing();
    // Shows that the version really was asked for. Without this the absence of an alert would also
    // hold if no answer had ever come.
    EXPECT_EQ (ring().getMessages (3).size(), 1u);
    EXPECT_TRUE (alerts.shown.empty());
}

//==============================================================================
TEST_F (HaloRingTest, MappingOutputsSetForwardsAndLightTheLedsTurnedForTheLeftHand)
{
    connectAndStream();

    // Builds the whole message expected for a display: four header bytes with id 8 and length 45,
    // then one byte for each LED, 0xff where lit. The bytes given in the value are thus not passed
    // on as they are.
    const auto lit = [] (std::initializer_list<int> leds)
    {
        std::vector<std::uint8_t> message { 1, 8, 45, 0 };
        message.resize (4 + 45, 0x00);

        for (int k : leds)
            message[4 + (size_t) k] = 0xff;

        return message;
    };

    // A byte lights its LED when it is from 1 to 0x7f; 0x80 and 0xff count as unlit, as they would
    // when read as negative signed bytes. For the left hand LED k becomes 44 - k, so 9 and 44 end
    // up at 35 and 0. A block of 44 or 46 bytes, or text that is no block, sends nothing at all.
    const struct
    {
        int hand;
        juce::String value;
        std::vector<std::vector<std::uint8_t>> sent;
    } cases[] = {
        { 2, display ({ { 0, 1 } }), { lit ({ 0 }) } },
        { 1, display ({ { 0, 1 } }), { lit ({ 44 }) } },
        { 2, display ({ { 9, 0x7f }, { 10, 0x80 }, { 11, 0xff }, { 44, 3 } }), { lit ({ 9, 44 }) } },
        { 1, display ({ { 9, 0x7f }, { 44, 3 } }), { lit ({ 35, 0 }) } },
        { 2, display ({ { 0, 1 } }, 44), {} },
        { 2, display ({ { 0, 1 } }, 46), {} },
        { 2, "not a block", {} },
        // Lengths the framework's reader would allocate before reading a byte: refused first.
        { 2, "-1.A", {} },
        { 2, "4000000000.A", {} },
        { 2, "2147483647.", {} },
    };

    juce::Identifier leds (IDs::UpdateDisplay);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        setHand (c.hand);
        // The simulated ring keeps the messages of earlier cases, so only those added after this
        // count belong to the present one.
        const auto before = ring().getMessages (8).size();
        device->outputValueReceived (leds, c.value, 1.0f);
        settleRing();

        const auto all = ring().getMessages (8);
        EXPECT_EQ (std::vector<std::vector<std::uint8_t>> (all.begin() + (long) before, all.end()), c.sent);
    }

    juce::Identifier forwards (IDs::SetForwards);
    device->outputValueReceived (forwards, 127, 1.0f);
    settleRing();
    // The command has a length of zero: the 127 received triggers it but is not sent along.
    EXPECT_EQ (ring().getMessages (7), (std::vector<std::vector<std::uint8_t>> { { 1, 7, 0, 0 } }));
}

TEST_F (HaloRingTest, APostedCommandFindsAGoneDeviceAndDoesNothing)
{
    connectAndStream();
    juce::Identifier forwards (IDs::SetForwards);
    device->outputValueReceived (forwards, 1, 1.0f);

    // The command is still queued at this point. The manager's reference goes first, while the
    // device can still give its id, and then the test's own, so that the message runs with no
    // device left. It must notice that instead of using a pointer it kept.
    manager().removeDeviceWithUniqueId (device->getUniqueId());
    device = nullptr;
    settleRing();
    EXPECT_TRUE (ring().getMessages (7).empty());
}

//==============================================================================
class UnreachableRingTest : public HaloRingTest
{
protected:
    // A ring that can be found but never accepts the connection, so no first message arrives.
    SimulatedRing::Setup setup() override
    {
        SimulatedRing::Setup s;
        s.connectable = false;
        return s;
    }
};

TEST_F (UnreachableRingTest, AnAttemptWithoutAMessageIsDroppedAtTheFirstTickAfterSevenSeconds)
{
    connect();
    ASSERT_EQ (state(), 3);

    advance (HaloRing::timerIntervalMs);
    settleRing();
    EXPECT_EQ (state(), 3) << "five seconds are not more than seven";
    EXPECT_NE (device->getApiDevice(), nullptr);

    // The age of an attempt is looked at only on a tick. Ticks come at 5 and 10 seconds, so a
    // limit of seven takes effect at ten, when both the state and the API device are given up.
    advance (HaloRing::timerIntervalMs);
    settleRing();
    EXPECT_EQ (state(), 0);
    EXPECT_EQ (device->getApiDevice(), nullptr);
}
