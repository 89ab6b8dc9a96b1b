/*
 * Plays the phones that a phone device can be bound to, and checks the inputs their messages set,
 * the commands its outputs send and the connection state it shows. Data goes straight into
 * phoneMessageReceived or over loopback UDP through the discoverer, and comes out as input events
 * that the tests drain into a map. Commands go the other way: the device queues an output value,
 * the message thread sends it, and a recording sender keeps it or also passes it to a simulated
 * app. Tests move the clock themselves, and the answer port must be chosen before the discovery
 * first starts, because a started one keeps its port.
 */
#include "core/ModelIDs.h"
#include "devices/other/PhoneController.h"
#include "devices/other/PhoneIDs.h"
#include "outputs/OscUdpSender.h"
#include "support/AllocationCounter.h"
#include "support/EngineTest.h"
#include "support/FakeNetworkInterfaces.h"
#include "support/HeldUdpPort.h"
#include "support/MessageLoop.h"
#include "support/RecordingDeviceUserInterface.h"
#include "support/RecordingPhoneSender.h"
#include "support/SimulatedPhoneApp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <thread>

namespace
{
// In radians, as the messages carry angles. A pitch of this much reads 1, level reads 0.5, and
// anything below minus this reads 0.
constexpr float quarterTurn = juce::MathConstants<float>::halfPi;

/** A data message of a phone as the app sends it: its id, a sequence number, then the values. */
OscMessage phoneData (const std::string& phoneId, const std::string& address, std::uint64_t sequence = 1)
{
    // The order matters: the device matches the first argument against the phone it is bound to,
    // and takes the values from the third on.
    OscMessage m (address);
    m.addString (phoneId);
    OscArgument tag;
    // The tests leave the sequence at 1 throughout, so they also rely on the device accepting
    // message after message with the same number.
    tag.setTimeTag (sequence);
    m.addArgument (tag);
    return m;
}

// Takes the message by value and returns it, so that calls nest: withFloat (withFloat (m, 3.0f),
// 1.0f) gives one message with two more arguments.
OscMessage withFloat (OscMessage m, float value)
{
    m.addFloat32 (value);
    return m;
}

// The index goes as an integer and counts from 0, so index 3 is Pad4. Sent as a float it is not
// taken as an index, and the message sets nothing.
OscMessage withIndexAndFloat (OscMessage m, int index, float value)
{
    m.addInt32 (index);
    m.addFloat32 (value);
    return m;
}
} // namespace

/** Phone devices made by the factory, each bound to a phone the discovery has listed; the test plays the phones. */
class PhoneControllerTest : public EngineTest
{
protected:
    // The engine gets the address of the fixture's own recorder, so what the device and the
    // discoverer send can be read from sender.sent.
    void handToEngine (Engine::Handed& engineMade) override { engineMade.provide<PhoneDatagramSender> (&sender); }

    void SetUp() override
    {
        // Set before the base set-up, so that the list is already in place when the engine is
        // made.
        platformSeams.set<NetworkInterfaceList> (&machine);
        EngineTest::SetUp();
        // Entry 0 is the port that call-outs and commands go to. Entry 1 is the port answers and
        // data come in on; 0 lets the system pick a free one, which tests read back with
        // getAnswerPort().
        engine->getOptions().phones.ports = { 24990, 0, -1 };
        PhoneController::registerKind (engine->devices());
    }

    // The fixture's shared pointers go first, so that no device outlives the engine it works with.
    // Work still queued for the message thread then runs while the engine exists.
    void TearDown() override
    {
        phones.clear();
        settle();
        EngineTest::TearDown();
    }

    // Makes the device from a tree, as a saved project would hold it; without an id it is bound to
    // no phone. The reference stays good only as long as phones holds the device, so it must not
    // be used after phones.clear().
    PhoneController& addPhone (const juce::String& phoneId = {})
    {
        juce::ValueTree node (IDs::DEVICE);
        node.setProperty (IDs::DeviceType, IDs::SondiDevice.toString(), nullptr);
        node.setProperty (IDs::ConnectedPhoneDeviceId, phoneId, nullptr);
        auto phone = std::dynamic_pointer_cast<PhoneController> (manager().createDevice (node));
        // EXPECT, because the ASSERT macros return without a value and so do not compile in a
        // method that returns a reference.
        EXPECT_NE (phone, nullptr);
        phones.push_back (phone);
        // Settled before draining, so that events caused by making and binding the device are
        // already queued and get thrown away. Tests then see only what they cause themselves.
        settle();
        takeValues (*phone);
        return *phone;
    }

    // Empties the event queue into a map from input identifier to value. If an input has several
    // events, the last one wins, so a map shows where the inputs ended and not how often they
    // changed. Ask for absence with count(), size() or empty(): reading a missing key with [] adds
    // it with 0.
    static std::map<juce::String, float> takeValues (PhoneController& phone)
    {
        std::map<juce::String, float> values;
        DeviceInputEvent event;

        while (phone.popEvent (event))
            values[phone.getInput (event.inputIndex)->getIdentifier().toString()] = event.value;

        return values;
    }

    // Starting on every call is harmless, as a discoverer already started keeps its port and its
    // timing. The first call is the one that takes the answer port, so a test that wants a certain
    // port sets it in the options before that.
    PhoneDiscoverer& discoverer()
    {
        auto& made = engine->service<PhoneDiscoverer>();
        made.start();
        return made;
    }

    /** Checks what one delivery sent: a vibration, a colour and a set-forwards, in that order. */
    template <typename Sent>
    static void expectVibrationColourAndForwards (const Sent& sent, int pattern, const char* colour)
    {
        // Ends only this helper when it fails, not the test that called it.
        ASSERT_EQ (sent.size(), 3u);
        EXPECT_EQ (sent[0].address, "/vibrate");
        EXPECT_EQ (sent[0].message.getArgument (0).getInt32(), pattern);
        EXPECT_EQ (sent[1].address, "/colour");
        EXPECT_EQ (sent[1].message.getArgument (0).getString(), colour);
        EXPECT_EQ (sent[2].address, "/setForwards");
    }

    FakeNetworkInterfaces machine;
    RecordingPhoneSender sender;
    // Shares ownership with the device manager, which keeps the references given out by addPhone
    // valid even after the manager has let a device go.
    std::vector<std::shared_ptr<PhoneController>> phones;
};

TEST_F (PhoneControllerTest, OffersItsInputsAndOutputsInTheirGroups)
{
    auto& phone = addPhone();
    EXPECT_EQ (phone.getIconName(), "sondi");
    EXPECT_EQ (phone.getTree()[IDs::UserDeviceName].toString(), "Sondi");
    EXPECT_EQ (engine->devices().getDeviceTypeDisplayName (IDs::SondiDevice), "Sondi");
    // The inputs lie in one row, in this order: orientation from 0, drum hits from 3, pads from 8,
    // swipes from 17, postures from 19, sliders from 39 and buttons from 45, which makes 49 in
    // all.
    ASSERT_EQ (phone.getNumInputs(), 3 + 5 + 9 + 2 + 20 + 6 + 4);

    // Mostly the first or last input of a run, where one input too many or too few would show as a
    // shift. Pads start at 3 + 5 = 8, and Button4 is the very last at 48.
    const std::tuple<int, const char*, const char*, DeviceInputType, const char*> cases[] = {
        { 0, "Pitch", "Pitch", DeviceInputType::Movement, "Orientation" },
        { 3, "DrumHitLeft", "Drum Side (Left)", DeviceInputType::Event, "Drum Hits" },
        { 7, "Slap", "Drum Flat", DeviceInputType::Event, "Drum Hits" },
        { 8, "Pad1", "Pad 1", DeviceInputType::Qualifier, "Pads" },
        { 17, "Swipe X", "Swipe X", DeviceInputType::Movement, "Postures" },
        { 19, "Posture1", "Posture 1", DeviceInputType::Qualifier, "Postures" },
        { 38, "Posture20", "Posture 20", DeviceInputType::Qualifier, "Postures" },
        { 39, "Slider1", "Slider 1", DeviceInputType::Movement, "Sliders" },
        { 48, "Button4", "Button 4", DeviceInputType::Qualifier, "Buttons" },
    };

    for (auto& [index, id, name, kind, group] : cases)
    {
        SCOPED_TRACE (id);
        const auto input = phone.getInput (index);
        ASSERT_NE (input, nullptr);
        EXPECT_EQ (input->getIdentifier().toString(), id);
        EXPECT_EQ (input->getName(), name);
        EXPECT_EQ (input->getKind(), (int) kind);
        EXPECT_EQ (phone.getInputGroupName (input->getGroup()), group);
    }

    ASSERT_EQ (phone.getNumOutputs(), 3);
    EXPECT_EQ (phone.getOutput (0)->displayName, "Vibration");
    EXPECT_EQ (phone.getOutput (1)->identifier, IDs::FeedbackColour);
    // Eight hex digits with alpha first: ff for opaque, then red, green and blue.
    EXPECT_EQ (phone.getOutput (1)->defaultValue.toString(), "ffffc0cb");
    EXPECT_EQ (phone.getOutput (2)->displayName, "Set Forwards");

    // The value counts patterns from 0, so 0 is A and 2 is C. The values 5 and -1 and an empty var
    // name no pattern and give the general text.
    const std::pair<juce::var, const char*> summaries[] = { { 0, "Vibration: A" },
                                                            { 2, "Vibration: C" },
                                                            { 5, "Sondi Vibration" },
                                                            { -1, "Sondi Vibration" },
                                                            { {}, "Sondi Vibration" } };

    for (auto& [value, text] : summaries)
        EXPECT_EQ (PhoneController::vibrationSummary (value), text);
}

TEST_F (PhoneControllerTest, TwoDevicesTakeOnlyTheirOwnPhonesDataRelayedOverTheNetwork)
{
    auto& first = addPhone ("phone-1");
    auto& second = addPhone ("phone-2");

    // Sent through a real socket, so the messages take the whole way from the discoverer's port to
    // the devices. None of these phones has answered a call-out: data is matched by the id it
    // carries, not by the list of phones.
    OscUdpSender udp;
    ASSERT_TRUE (udp.sendTo (withFloat (phoneData ("phone-1", "/pitch"), quarterTurn), "127.0.0.1",
                             discoverer().getAnswerPort()));
    ASSERT_TRUE (
        udp.sendTo (withFloat (phoneData ("phone-2", "/pitch"), 0.0f), "127.0.0.1", discoverer().getAnswerPort()));
    // No device is bound to this id, so its pitch belongs in neither map.
    ASSERT_TRUE (
        udp.sendTo (withFloat (phoneData ("phone-3", "/pitch"), -2.0f), "127.0.0.1", discoverer().getAnswerPort()));

    // Each round of the wait empties the queues, so what it finds has to be gathered here. merge
    // adds only the keys still missing, which means the first value of an input is the one kept.
    std::map<juce::String, float> a, b;
    ASSERT_TRUE (testing_support::runMessageLoopUntil (
        [&]
        {
            a.merge (takeValues (first));
            b.merge (takeValues (second));
            return a.count ("Pitch") > 0 && b.count ("Pitch") > 0;
        }));

    // Half a turn of pitch is spread over 0 to 1: (pi/2 + pi/2) / pi = 1 for the first phone, and
    // (0 + pi/2) / pi = 0.5 for the second.
    EXPECT_EQ (a["Pitch"], 1.0f) << "a quarter turn up";
    EXPECT_EQ (b["Pitch"], 0.5f) << "level";
    EXPECT_EQ (a.size(), 1u);
    EXPECT_EQ (b.size(), 1u);
}

TEST_F (PhoneControllerTest, DataMessagesSetTheirInputs)
{
    auto& phone = addPhone ("p1");

    // The expected map is compared whole, so an input set by mistake fails a case as much as one
    // left unset. An empty map means the message caused no event at all.
    struct Case
    {
        const char* what;
        OscMessage message;
        std::map<juce::String, float> expected;
    };

    // Angles are held to a quarter turn either way: -2.0 lies below -1.57 and gives 0, while a
    // roll of pi/4 gives (pi/4 + pi/2) / pi = 0.75. Pads are on or off, and half way is still off.
    // Indices count from 0, so pad 9 and slider 6 are one past the last and are ignored, not
    // brought back to the last. A swipe keeps its sign and size and is not moved into 0 to 1.
    const Case cases[] = {
        { "pitch below a quarter turn", withFloat (phoneData ("p1", "/pitch"), -2.0f), { { "Pitch", 0.0f } } },
        { "roll", withFloat (phoneData ("p1", "/roll"), quarterTurn * 0.5f), { { "Roll", 0.75f } } },
        { "pad 3 on", withIndexAndFloat (phoneData ("p1", "/pad"), 3, 1.0f), { { "Pad4", 1.0f } } },
        { "pad 3 half way", withIndexAndFloat (phoneData ("p1", "/pad"), 3, 0.5f), { { "Pad4", 0.0f } } },
        { "pad 9", withIndexAndFloat (phoneData ("p1", "/pad"), 9, 1.0f), {} },
        { "button 0", withIndexAndFloat (phoneData ("p1", "/button"), 0, 1.0f), { { "Button1", 1.0f } } },
        { "slider 5", withIndexAndFloat (phoneData ("p1", "/slider"), 5, 0.25f), { { "Slider6", 0.25f } } },
        { "slider 6", withIndexAndFloat (phoneData ("p1", "/slider"), 6, 0.25f), {} },
        { "swipe", withFloat (phoneData ("p1", "/postureDisplacementY"), -0.5f), { { "Swipe Y", -0.5f } } },
        { "a pad as a float", withFloat (withFloat (phoneData ("p1", "/pad"), 3.0f), 1.0f), {} },
        { "too few arguments", phoneData ("p1", "/pitch"), {} },
        { "unknown address", withFloat (phoneData ("p1", "/temperature"), 1.0f), {} },
    };

    for (const auto& c : cases)
    {
        phone.phoneMessageReceived (c.message);
        // All cases use one device, so draining here also keeps the events of one case out of the
        // next.
        EXPECT_EQ (takeValues (phone), c.expected) << c.what;
    }

    // A posture sets its own input and clears the others; one outside 0 ... 19 clears them all.
    auto posture = phoneData ("p1", "/posture");
    // Counted from 0 like the other indices, so 4 sets Posture5.
    posture.addInt32 (4);
    phone.phoneMessageReceived (posture);
    auto values = takeValues (phone);
    EXPECT_EQ (values.size(), 20u);
    EXPECT_EQ (values["Posture5"], 1.0f);
    EXPECT_EQ (values["Posture1"], 0.0f);

    auto outside = phoneData ("p1", "/posture");
    outside.addInt32 (25);
    phone.phoneMessageReceived (outside);
    values = takeValues (phone);
    EXPECT_EQ (values.size(), 20u);

    for (auto& [input, value] : values)
        EXPECT_EQ (value, 0.0f) << input;

    // A second argument that is not a time tag still sets the input.
    OscMessage untagged ("/pitch");
    untagged.addString ("p1");
    untagged.addInt32 (7);
    // Still the third argument, as in a tagged message, so it is read as the pitch.
    untagged.addFloat32 (0.0f);
    phone.phoneMessageReceived (untagged);
    EXPECT_EQ (takeValues (phone)["Pitch"], 0.5f);
}

TEST_F (PhoneControllerTest, YawIsMeasuredFromForwardsAndGyroSwingsAreHits)
{
    auto& phone = addPhone ("p1");

    // Sends one heading and returns the resulting input, leaving the queue empty for the next
    // call.
    const auto yaw = [&] (float radians)
    {
        phone.phoneMessageReceived (withFloat (phoneData ("p1", "/yaw"), radians));
        return takeValues (phone)["Yaw"];
    };

    // A whole turn is spread over 0 to 1 with forwards in the middle, and the value falls as the
    // angle grows. With forwards still at 0, a quarter turn gives 0.5 - 1/4 = 0.25.
    EXPECT_FLOAT_EQ (yaw (quarterTurn), 0.25f);
    // Takes the last yaw received as forwards, so the same heading reads 0.5 afterwards.
    phone.setForwards();
    EXPECT_FLOAT_EQ (phone.getForwardYaw(), quarterTurn);
    EXPECT_FLOAT_EQ (yaw (quarterTurn), 0.5f);
    // From forwards at pi/2 to -pi/2 is -pi, exactly on the seam of the turn. Taken as +pi it
    // gives 0.5 - 0.5 = 0; left as -pi it would give 1.
    EXPECT_FLOAT_EQ (yaw (-quarterTurn), 0.0f) << "a half turn from forwards is brought to +pi";

    // A swing of the z rate to -10 (150 after scaling, above 50) is a left drum hit of 1 - e^(-0.45).
    for (float rate : { 0.0f, -10.0f, 0.0f })
        phone.phoneMessageReceived (withFloat (phoneData ("p1", "/gyroZ"), rate));

    auto values = takeValues (phone);
    EXPECT_NEAR (values["DrumHitLeft"], 1.0f - std::exp (-0.45f), 1.0e-6f);
    // The rate coming back from -10 to 0 must not count as a swing to the other side.
    EXPECT_EQ (values.count ("DrumHitRight"), 0u);

    // Twice the rate of the z swing doubles the exponent from 0.45 to 0.9, so the strength rises
    // from about 0.36 to 0.59. The curve nears 1 for ever faster swings.
    for (float rate : { 0.0f, -20.0f, 0.0f })
        phone.phoneMessageReceived (withFloat (phoneData ("p1", "/gyroX"), rate));

    EXPECT_NEAR (takeValues (phone)["Slap"], 1.0f - std::exp (-0.9f), 1.0e-6f);
}

TEST_F (PhoneControllerTest, ValuesThatAreNoNumbersSetNothingAndLeaveForwardsAndHitsWorking)
{
    auto& phone = addPhone ("p1");
    // NaN compares false with everything, so a range check by comparisons alone can let it
    // through, whereas an infinity could pass as a value at the end of the range. Both have to be
    // turned away before any scaling.
    const auto nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();

    for (float bad : { nan, inf, -inf })
    {
        for (const char* address : { "/pitch", "/roll", "/yaw", "/gyroX", "/gyroY", "/gyroZ", "/postureDisplacementX",
                                     "/postureDisplacementY" })
        {
            phone.phoneMessageReceived (withFloat (phoneData ("p1", address), bad));
            // Checked after every single message, so that a failure names the address and the
            // value that got through.
            EXPECT_TRUE (takeValues (phone).empty()) << address << " " << bad;
        }

        phone.phoneMessageReceived (withIndexAndFloat (phoneData ("p1", "/slider"), 2, bad));
        EXPECT_TRUE (takeValues (phone).empty()) << "slider " << bad;
    }

    // Set Forwards after such a yaw keeps the last real heading.
    phone.phoneMessageReceived (withFloat (phoneData ("p1", "/yaw"), quarterTurn));
    // Were it kept as the heading, forwards would become NaN, and so would every yaw measured from
    // it later.
    phone.phoneMessageReceived (withFloat (phoneData ("p1", "/yaw"), nan));
    phone.setForwards();
    EXPECT_FLOAT_EQ (phone.getForwardYaw(), quarterTurn);
    // Throws away the event of the valid yaw above, so that the next map holds only the reading
    // taken after forwards was set.
    takeValues (phone);
    phone.phoneMessageReceived (withFloat (phoneData ("p1", "/yaw"), quarterTurn));
    EXPECT_FLOAT_EQ (takeValues (phone)["Yaw"], 0.5f);

    // The drum-hit detector still hears a swing after an infinite rate.
    for (float rate : { 0.0f, -10.0f, 0.0f })
        phone.phoneMessageReceived (withFloat (phoneData ("p1", "/gyroZ"), rate));

    EXPECT_NEAR (takeValues (phone)["DrumHitLeft"], 1.0f - std::exp (-0.45f), 1.0e-6f);
}

TEST_F (PhoneControllerTest, OutputsSendTheirCommandsToTheBoundPhone)
{
    auto& phone = addPhone ("p1");
    // Commands go only to phones the discovery has listed, at the address they answered from, so
    // the phone has to be listed before anything is sent.
    discoverer().handleAnswer ("p1", "192.168.1.40", "Pixel");
    // Listing the phone also sends it a request for data. Taken out here, so that sent[0] below is
    // the first output command.
    sender.take();

    juce::Identifier vibrate = IDs::Vibrate, colour = IDs::FeedbackColour, forwards = IDs::SetForwards;
    // The value is cut to a whole pattern number, so 2.7 goes out as 2 and not as 3.
    phone.outputValueReceived (vibrate, 2.7, 0.0f);
    phone.outputValueReceived (colour, "ff00ff00", 0.0f);
    // This heading is what set-forwards sends to the phone below; the 1 given to that output is
    // only its trigger.
    phone.phoneMessageReceived (withFloat (phoneData ("p1", "/yaw"), 1.25f));
    phone.outputValueReceived (forwards, 1, 0.0f);
    EXPECT_TRUE (sender.sent.empty()) << "sent from the message thread, not the device thread";
    // outputValueReceived only queues the command; running the message thread is what sends it.
    settle();

    const auto sent = sender.take();
    expectVibrationColourAndForwards (sent, 2, "ff00ff00");
    // Checked again here, because the ASSERT in the helper leaves only the helper and sent[2] is
    // read next.
    ASSERT_EQ (sent.size(), 3u);
    EXPECT_EQ (sent[2].message.getArgument (0).getFloat32(), 1.25f);

    for (auto& d : sent)
        EXPECT_EQ (d.host, "192.168.1.40");

    // A command queued for a device that goes is dropped.
    phone.outputValueReceived (vibrate, 1, 0.0f);
    manager().removeDeviceWithUniqueId (phone.getUniqueId());
    // Lets go of the fixture's pointer as well, while the command is still waiting. The message
    // thread then runs with the device gone, and phone must not be used from here on.
    phones.clear();
    testing_support::pumpMessages();
    settle();
    EXPECT_TRUE (sender.sent.empty());
}

TEST_F (PhoneControllerTest, OutputsAllocateNothingAndEveryValueGoesOutInItsTurn)
{
    auto& phone = addPhone ("p1");
    discoverer().handleAnswer ("p1", "192.168.1.40", "Pixel");
    sender.take();

    // Made before the counting starts, since building an identifier or a var from text may
    // allocate and only outputValueReceived is to be measured.
    juce::Identifier vibrate = IDs::Vibrate, colour = IDs::FeedbackColour, forwards = IDs::SetForwards;
    const juce::var red ("ffff0000"), blue ("ff0000ff");
    std::size_t allocations = 0;

    // As the device thread sends them, two of each kind mixed, all before the message thread takes any.
    std::thread deviceThread (
        [&]
        {
            // Lives on the device thread from just before the first call, and is read right after
            // the last, so starting the thread is not counted.
            const testing_support::ScopedAllocationCounter counter;
            phone.outputValueReceived (vibrate, 0, 0.0f);
            phone.outputValueReceived (colour, red, 0.0f);
            phone.outputValueReceived (vibrate, 2, 0.0f);
            phone.outputValueReceived (forwards, 1, 0.0f);
            phone.outputValueReceived (colour, blue, 0.0f);
            phone.outputValueReceived (forwards, 1, 0.0f);
            allocations = counter.getNumAllocations();
        });
    // Joined before the message thread runs, so all six commands are waiting together, and
    // allocations can be read without a race.
    deviceThread.join();
    EXPECT_EQ (allocations, 0u);

    settle();
    const auto sent = sender.take();
    // Values of one kind are not merged into the latest: both vibrations, both colours and both
    // set-forwards are expected, in the order they were given. An empty var marks a command whose
    // argument is not compared.
    const std::vector<std::pair<std::string, juce::var>> expected {
        { "/vibrate", 0 },      { "/colour", "ffff0000" }, { "/vibrate", 2 },
        { "/setForwards", {} }, { "/colour", "ff0000ff" }, { "/setForwards", {} }
    };
    ASSERT_EQ (sent.size(), expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (sent[i].address, expected[i].first);

        if (expected[i].second.isInt())
        {
            EXPECT_EQ (sent[i].message.getArgument (0).getInt32(), (int) expected[i].second);
        }
        else if (expected[i].second.isString())
        {
            EXPECT_EQ (sent[i].message.getArgument (0).getString(), expected[i].second.toString().toStdString());
        }
    }

    settle();
    EXPECT_TRUE (sender.take().empty()) << "each value goes out once";

    // More than can wait: those that find no room are dropped and counted, the others still go out in order.
    const auto overflow = 3;

    // The message thread does not run inside the loop, so nothing leaves the queue. It fills to
    // its limit, and the last three calls find no room.
    for (int i = 0; i < PhoneController::maxWaitingCommands + overflow; ++i)
        phone.outputValueReceived (vibrate, i % 3, 0.0f);

    EXPECT_EQ (phone.getNumDroppedCommands(), overflow);
    settle();
    const auto flood = sender.take();
    ASSERT_EQ (flood.size(), (size_t) PhoneController::maxWaitingCommands);

    for (size_t i = 0; i < flood.size(); ++i)
        ASSERT_EQ (flood[i].message.getArgument (0).getInt32(), (int) i % 3) << i;
}

TEST_F (PhoneControllerTest, TwoValuesSentBeforeTheMessageThreadRunsReachTheSimulatedAppBothInOrder)
{
    // Recorded datagrams are also sent on to this machine, which is how the commands reach the
    // simulated app.
    sender.forwardToLoopback = true;

    SimulatedPhoneApp app (SimulatedPhoneApp::announcingTo (discoverer().getAnswerPort()));
    ASSERT_TRUE (app.isRunning());
    engine->getOptions().phones.ports[0] = app.getPort(); // the call-out goes to the app's port
    // The app has to be listed before the outputs are used, because commands for a phone that is
    // not listed go nowhere.
    ASSERT_TRUE (testing_support::runMessageLoopUntil ([&] { return discoverer().hasPhone ("sim-phone-1"); }));
    auto& phone = addPhone ("sim-phone-1");

    juce::Identifier vibrate = IDs::Vibrate, colour = IDs::FeedbackColour;
    phone.outputValueReceived (vibrate, 1, 0.0f);
    phone.outputValueReceived (vibrate, 2, 0.0f);
    phone.outputValueReceived (colour, "ff00ff00", 0.0f);
    phone.outputValueReceived (colour, "ffff0000", 0.0f);

    // Keeps only the two kinds of command under test, since the app also receives requests such as
    // the one for its data.
    const auto received = [&]
    {
        std::vector<OscMessage> feedback;

        for (auto& command : app.getCommands())
            if (command.getAddress() == "/vibrate" || command.getAddress() == "/colour")
                feedback.push_back (command);

        return feedback;
    };

    // Waits for four or more, so that a command sent twice can fail the exact count below instead
    // of letting the wait run out.
    ASSERT_TRUE (testing_support::runMessageLoopUntil ([&] { return received().size() >= 4; }));
    const auto feedback = received();
    ASSERT_EQ (feedback.size(), 4u);
    EXPECT_EQ (feedback[0].getAddress(), "/vibrate");
    EXPECT_EQ (feedback[0].getArgument (0).getInt32(), 1);
    EXPECT_EQ (feedback[1].getAddress(), "/vibrate");
    EXPECT_EQ (feedback[1].getArgument (0).getInt32(), 2);
    EXPECT_EQ (feedback[2].getAddress(), "/colour");
    EXPECT_EQ (feedback[2].getArgument (0).getString(), "ff00ff00");
    EXPECT_EQ (feedback[3].getAddress(), "/colour");
    EXPECT_EQ (feedback[3].getArgument (0).getString(), "ffff0000");
}

TEST_F (PhoneControllerTest, DisconnectingStopsTheDataAndReloadingBindsThePhoneAgain)
{
    RecordingDeviceUserInterface ui { *engine };
    discoverer().handleAnswer ("p1", "192.168.1.40", "Pixel"); // its app runs
    // Bound after its phone was listed, so it is connected from the start. Without that answer the
    // state would stay 0 until the phone is heard.
    auto& phone = addPhone ("p1");
    EXPECT_EQ (phone.getConnectionState(), 1);

    // The phone stays listed; only this device stops taking its data.
    phone.userDisconnect();
    EXPECT_EQ (phone.getConnectionState(), 0);
    phone.phoneMessageReceived (withFloat (phoneData ("p1", "/pitch"), 0.0f));
    EXPECT_TRUE (takeValues (phone).empty());

    // Disconnecting leaves the phone's id in the tree, so reading the tree again is enough to bind
    // it.
    phone.refreshFromTree();
    EXPECT_EQ (phone.getConnectionState(), 1);
    phone.phoneMessageReceived (withFloat (phoneData ("p1", "/pitch"), 0.0f));
    EXPECT_EQ (takeValues (phone).size(), 1u);

    // Choosing from the window.
    phone.connect (true);
    // connect (true) asks the user interface for a choice of phones, while connect (false) goes
    // for the phone already bound.
    ASSERT_EQ (ui.discoveryWindows.size(), 1u);
    EXPECT_EQ (ui.discoveryWindows[0].title, "Available Devices...");
    EXPECT_EQ (ui.discoveryWindows[0].iconName, "sondi");
    EXPECT_FLOAT_EQ (ui.discoveryWindows[0].iconScale, 0.6f);
    EXPECT_EQ (ui.discoveryWindows[0].serialNumberLength, 12);

    discoverer().handleAnswer ("p2", "192.168.1.41", "Galaxy");
    sender.take();
    // Stores the chosen phone's id and name in the tree, from where a reload binds it again, and
    // asks it for data at its own address.
    phone.connectToDevice (discoverer().getDevice ("p2", DiscoveredDevice::udp));
    EXPECT_EQ (phone.getTree()[IDs::ConnectedPhoneDeviceId].toString(), "p2");
    EXPECT_EQ (phone.getTree()[IDs::ConnectedPhoneName].toString(), "Galaxy");
    EXPECT_EQ (phone.getConnectedPhoneId(), "p2");
    const auto sent = sender.take();
    ASSERT_FALSE (sent.empty());
    EXPECT_EQ (sent.back().address, "/send/me/data");
    EXPECT_EQ (sent.back().host, "192.168.1.41");

    // The phone goes silent: lost at the tick that forgets it.
    struct Counter final : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }
        int changes = 0;
    } counter;

    phone.addChangeListener (&counter);
    // Phones are forgotten at a three-second tick, after more than ten seconds of silence. At 9 s
    // the phone is still listed; 12 s is the first tick that drops it.
    advance (12000);
    // Change messages are delivered later by the message thread, so the counter stays at 0 until
    // this runs.
    testing_support::pumpMessages();
    EXPECT_EQ (phone.getConnectionState(), 0);
    EXPECT_GE (counter.changes, 1);
    // The broadcaster keeps only a pointer, and the counter is a local that ends before the device
    // does.
    phone.removeChangeListener (&counter);

    // The summaries a mapping output's tile shows.
    juce::ValueTree outputTree ("DEVICEFEEDBACKOUTPUT");
    // The vibration summary spells this 2 out as pattern C; set-forwards shows its name whatever
    // the value.
    outputTree.setProperty (IDs::OutputValue, 2, nullptr);
    juce::Identifier vibrate = IDs::Vibrate, forwards = IDs::SetForwards, colour = IDs::FeedbackColour;
    EXPECT_EQ (ui.nameOf (phone.createDeviceFeedbackSummaryComponent (vibrate, outputTree)), "Vibration: C");
    EXPECT_EQ (ui.nameOf (phone.createDeviceFeedbackSummaryComponent (forwards, outputTree)), "Set Forwards");
    EXPECT_EQ (ui.nameOf (phone.createDeviceFeedbackSummaryComponent (colour, outputTree)), "ColourSummary");
    ASSERT_EQ (ui.colourConverters.size(), 1u);
    EXPECT_EQ (ui.colourConverters[0](juce::var ("ff00ff00")), ArgbColour (0xff00ff00));
    EXPECT_EQ (ui.colourConverters[0](juce::var ("")), ArgbColour (0u)) << "empty text: transparent black";

    // Only the tree passed in is cleared, so a separate one can be stripped of its phone without
    // touching the device's own.
    juce::ValueTree copy (IDs::DEVICE);
    copy.setProperty (IDs::ConnectedPhoneDeviceId, "p2", nullptr);
    phone.clearConnectionProperties (copy);
    EXPECT_EQ (copy[IDs::ConnectedPhoneDeviceId].toString(), "");
}

TEST_F (PhoneControllerTest, TheSimulatedPhoneAppStreamsToItsDeviceAndTakesItsCommands)
{
    sender.forwardToLoopback = true;

    auto options = SimulatedPhoneApp::announcingTo (discoverer().getAnswerPort());
    options.rateHz = 100;
    SimulatedPhoneApp app (options);
    ASSERT_TRUE (app.isRunning());
    engine->getOptions().phones.ports[0] = app.getPort(); // commands go to the app's port

    ASSERT_TRUE (testing_support::runMessageLoopUntil ([&] { return discoverer().hasPhone ("sim-phone-1"); }));
    EXPECT_EQ (discoverer().getDevice ("sim-phone-1", DiscoveredDevice::udp)->name, "Simulated Phone");

    // Binding the phone asks it for data; its stream sets the inputs.
    auto& phone = addPhone ("sim-phone-1");
    std::map<juce::String, float> values;
    ASSERT_TRUE (testing_support::runMessageLoopUntil (
        [&]
        {
            values.merge (takeValues (phone));
            return values.count ("Pitch") > 0 && values.count ("Slider1") > 0 && values.count ("Pad1") > 0;
        }));
    EXPECT_TRUE (app.isStreaming());
    // What the app streams is its own choice, so only the range can be checked here. Exact values
    // follow with the messages the test makes itself.
    EXPECT_GE (values["Pitch"], 0.0f);
    EXPECT_LE (values["Pitch"], 1.0f);

    // Messages the app's stream does not send, with values of the test's: they arrive as sent.
    auto swipe = app.makeData ("/postureDisplacementX");
    // A sum of powers of two, so it survives the float exactly and can be compared with EXPECT_EQ.
    swipe.addFloat32 (0.375f);
    app.sendToKorvel (swipe);
    auto button = app.makeData ("/button");
    button.addInt32 (2);
    button.addFloat32 (1.0f);
    app.sendToKorvel (button);
    ASSERT_TRUE (testing_support::runMessageLoopUntil (
        [&]
        {
            values.merge (takeValues (phone));
            return values.count ("Swipe X") > 0 && values.count ("Button3") > 0;
        }));
    EXPECT_EQ (values["Swipe X"], 0.375f);
    EXPECT_EQ (values["Button3"], 1.0f);

    juce::Identifier vibrate = IDs::Vibrate;
    phone.outputValueReceived (vibrate, 1, 0.0f);
    settle();
    ASSERT_TRUE (app.waitForCommand ("/vibrate"));

    for (auto& command : app.getCommands())
    {
        if (command.getAddress() == "/vibrate")
        {
            EXPECT_EQ (command.getArgument (0).getInt32(), 1);
        }
    }

    // The app answers from loopback, and a phone is reached where its answer came from, so no
    // datagram should have left this machine.
    for (auto& d : sender.sent)
        EXPECT_TRUE (d.host.startsWith ("127.")) << d.host << " " << d.address;
}

TEST_F (PhoneControllerTest, TheConnectionStateFollowsTheBoundPhonesDataAsItsAppStopsAndRestarts)
{
    discoverer().handleAnswer ("p1", "192.168.1.40", "Pixel");
    auto& phone = addPhone ("p1");
    EXPECT_EQ (phone.getConnectionState(), 1);

    // The app streams, and answers the call-outs every second.
    const auto stream = [&] (int milliseconds)
    {
        // Each step sends the data and then moves the clock, so in 10 s the last answer comes at
        // 9000 ms and the last data at 9900 ms.
        for (int elapsed = 0; elapsed < milliseconds; elapsed += 100)
        {
            if (elapsed % 1000 == 0)
                discoverer().handleAnswer ("p1", "192.168.1.40", "Pixel");

            phone.phoneMessageReceived (withFloat (phoneData ("p1", "/pitch"), 0.0f));
            advance (100);
        }
    };

    // The app restarted at once, and after the phone was forgotten (no answer for more than 10 s).
    for (const int stoppedMs : { 2000, 15000 })
    {
        SCOPED_TRACE (stoppedMs);
        // Gives both rounds the same starting point, whatever the round before left behind.
        stream (10000);
        EXPECT_EQ (phone.getConnectionState(), 1) << "streaming";

        // Stopped, neither answering nor streaming: shown connected while the discovery lists it, and lost once it
        // has dropped the phone, 10 to 13 s after its last answer (checked every second). That answer came a second
        // before the stream ended.
        int sinceAnswerMs = 1000;

        // The 2 s stop ends 3 s after the last answer, inside the ten seconds, so the state must
        // hold throughout. The 15 s stop runs to 16 s, past the latest moment at which the loss
        // has to show.
        while (sinceAnswerMs < stoppedMs + 1000)
        {
            advance (100);
            sinceAnswerMs += 100;

            // Between the two limits nothing is asserted, because the moment of the loss depends
            // on where the discovery's tick and the device's own check fall.
            if (sinceAnswerMs <= 10000)
            {
                ASSERT_EQ (phone.getConnectionState(), 1) << sinceAnswerMs;
            }
            else if (sinceAnswerMs > 13000 + PhoneController::linkCheckIntervalMs)
            {
                ASSERT_EQ (phone.getConnectionState(), 0) << sinceAnswerMs;
            }
        }

        // Back: it answers the next call-out, is asked for its data and streams; shown connected within a second.
        stream (PhoneController::linkCheckIntervalMs);
        EXPECT_EQ (phone.getConnectionState(), 1);
        EXPECT_FALSE (takeValues (phone).empty());
    }

    // Disconnected by the user, its data changes nothing, the state included.
    phone.userDisconnect();
    // Brings both answers and data, and neither may reconnect a phone that the user has
    // disconnected.
    stream (3000);
    EXPECT_EQ (phone.getConnectionState(), 0);
    EXPECT_TRUE (takeValues (phone).empty());
}

// Another program holds the answer port: the phone device says why it hears
// nothing (to its tile, Info panel and the Device Log), is not shown
// connected, and the port is taken once it is free.
TEST_F (PhoneControllerTest, AHeldAnswerPortIsNamedKeepsThePhoneDisconnectedAndIsTakenOnceFree)
{
    HeldUdpPort held (0);
    ASSERT_TRUE (held.isHeld());
    // Set before addPhone, which starts the discovery and with it the first try for this port.
    engine->getOptions().phones.ports[1] = held.getPort();
    sender.forwardToLoopback = true;

    // The app announces itself to the held port from the start, so it can be heard as soon as the
    // discovery takes that port over.
    auto options = SimulatedPhoneApp::announcingTo (held.getPort());
    options.rateHz = 100;
    SimulatedPhoneApp app (options);
    ASSERT_TRUE (app.isRunning());
    engine->getOptions().phones.ports[0] = app.getPort();

    // The project's phone: its device starts the discovery, which cannot take the port.
    auto& phone = addPhone ("sim-phone-1");
    // Kept to compare with the text a second device gives later.
    const auto problem = phone.getConnectionProblem();
    EXPECT_TRUE (problem.contains ("UDP port " + juce::String (held.getPort())) &&
                 problem.contains ("in use by another program"))
        << problem;
    EXPECT_EQ (phone.getConnectionState(), 0);

    // Its connect button changes nothing while nothing can be heard, however long it waits.
    phone.connect (false);
    EXPECT_EQ (phone.getConnectionState(), 0);

    // Goes past the silence limit and two more link checks, so neither a time-out nor a check may
    // turn the state to connected.
    for (int waited = 0; waited < PhoneController::silenceLimitMs + 2 * PhoneController::linkCheckIntervalMs;
         waited += 500)
    {
        advance (500);
        ASSERT_EQ (phone.getConnectionState(), 0) << waited;
    }

    // A phone device added later, to the discovery that said it already, says it too.
    EXPECT_EQ (addPhone ("another").getConnectionProblem(), problem);

    // Free: taken at the next try; the problem is over, and the phone, heard, shows connected.
    held.release();
    // The port is tried again by a timer, so releasing it shows only after one retry interval.
    advance (PhoneDiscoverer::bindRetryIntervalMs);
    EXPECT_TRUE (discoverer().isListening());
    EXPECT_EQ (phone.getConnectionProblem(), "");
    EXPECT_TRUE (testing_support::runMessageLoopUntil (
        [&]
        {
            // The app's datagrams need the real message loop and the link check needs the test's
            // clock, so every round moves both.
            advance (100);
            return phone.getConnectionState() == 1;
        }));
}

TEST_F (PhoneControllerTest, ABoundPhoneWhoseAppIsGoneIsNotShownConnectedUntilItAnswersOrStreams)
{
    // The project's phone, whose app is not running: bound, but nothing answers.
    auto& phone = addPhone ("p1");
    // Being bound is not being connected: the phone must have answered or sent data.
    EXPECT_EQ (phone.getConnectionState(), 0);
    phone.connect (false); // the tile's connect button
    EXPECT_EQ (phone.getConnectionState(), 0);
    advance (PhoneController::linkCheckIntervalMs);
    EXPECT_EQ (phone.getConnectionState(), 0);

    // Its data comes (the app restarted and was asked before): shown connected within a check.
    phone.phoneMessageReceived (withFloat (phoneData ("p1", "/pitch"), 0.0f));
    // Data does not change the state by itself here; the next link check finds that the phone was
    // heard.
    advance (PhoneController::linkCheckIntervalMs);
    EXPECT_EQ (phone.getConnectionState(), 1);

    // Or it answers the call-out: connecting shows it at once.
    phone.userDisconnect();
    // Waits until the data above is too old to count, so that connecting below can rest only on
    // the new answer.
    advance (PhoneController::silenceLimitMs + PhoneController::linkCheckIntervalMs);
    discoverer().handleAnswer ("p1", "192.168.1.40", "Pixel");
    phone.connect (false);
    EXPECT_EQ (phone.getConnectionState(), 1);
}
