/*
 * Drives a Microbit device as a board's transport would and checks what it does with the reports.
 * The fixture builds the device through the engine's factory from a property tree, calls the
 * listener operations with a board id, then drains the device's event queue and compares input
 * names and values. Reports are accepted by the stored id and the user's disconnect choice, while
 * the connected state depends on the manager's board list, so the two are tested apart. Tilt and
 * heading are smoothed from one report to the next, which makes the number and order of reports
 * part of each expected value. Work put off to the message thread shows after settle().
 */
#include "core/ModelIDs.h"
#include "devices/DeviceIDs.h"
#include "devices/other/Microbit.h"
#include "devices/other/MicrobitIDs.h"
#include "support/AllocationCounter.h"
#include "support/EngineTest.h"
#include "support/RecordingDeviceUserInterface.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>
#include <vector>

namespace
{
// The tests on foreign reports use a shortened, a lengthened and a lower-case form of this id, so
// a change here must be carried over to them.
constexpr auto boardId = "ABCDEFGH-1234";
} // namespace

/**
    A micro:bit made by the factory, with a board id stored. No transport
    exists, so the test plays one: it calls the listener operations directly
    and reads what the device queued.
*/
class MicrobitTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // The kind has to be registered after the base has made the engine and before
        // createDevice(), which finds the class by the DeviceType property.
        Microbit::registerKind (engine->devices());
    }

    void TearDown() override
    {
        // The device is released and pending message-thread work is run while the engine still
        // stands; the base takes the engine down last.
        device.reset();
        settle();
        EngineTest::TearDown();
    }

    // Replaces the device and its node, so a test can call it repeatedly and start each time from
    // fresh smoothing and direction state. Model 1 is the default because its pins are not
    // inverted. The function returns void because ASSERT_NE needs that.
    void createDevice (const juce::String& storedId = boardId, int model = 1)
    {
        // The tree is a shared handle: a property set on it later reaches the living device, as
        // the tests on the model and the stored id do.
        node = juce::ValueTree (IDs::DEVICE);
        node.setProperty (IDs::DeviceType, IDs::MicrobitDevice.toString(), nullptr);
        node.setProperty (IDs::ConnectedMicrobitId, storedId, nullptr);
        node.setProperty (IDs::MicrobitModel, model, nullptr);
        // The cast gives null when the factory returns no device or one of another class, and the
        // assertion then stops the setup.
        device = std::dynamic_pointer_cast<Microbit> (manager().createDevice (node));
        ASSERT_NE (device, nullptr);
        settle();
        // Whatever was queued during creation is dropped, so a test sees only the events of its
        // own reports.
        takeEvents();
    }

    /** The events queued since the last call, as (input identifier, value). */
    std::vector<std::pair<juce::String, float>> takeEvents()
    {
        std::vector<std::pair<juce::String, float>> events;
        DeviceInputEvent event;

        // popEvent() hands over one event and returns false once the queue is empty. Events carry
        // an input index, which is turned into the identifier so that expectations don't depend on
        // positions.
        while (device->popEvent (event))
            events.emplace_back (device->getInput (event.inputIndex)->getIdentifier().toString(), event.value);

        return events;
    }

    /** The last value each input was given since the last call. */
    std::map<juce::String, float> takeLastValues()
    {
        std::map<juce::String, float> values;

        // Later events overwrite earlier ones of the same input, so after several reports the map
        // holds the final state. An input that was not set has no entry.
        for (auto& [input, value] : takeEvents())
            values[input] = value;

        return values;
    }

    // Drains the whole queue, not just the events of this input, so two inputs of one report need
    // takeLastValues() instead. If the input was not set the test is marked as failed and gets -1,
    // which lies outside the 0 to 1 range of the inputs.
    float takeValueOf (const juce::Identifier& input)
    {
        const auto values = takeLastValues();
        const auto found = values.find (input.toString());
        EXPECT_NE (found, values.end()) << input.toString() << " was not set";
        return found != values.end() ? found->second : -1.0f;
    }

    /** A board that the manager lists, as a transport would list it. */
    void listBoard (const juce::String& id)
    {
        // Listing does not touch any device's stored id; a device counts as connected when its
        // stored id is in this list. It may be called before the first device exists.
        engine->service<MicrobitManager>().addBluetoothDevice ("BBC micro:bit [" + id + "]", id, {});
    }

    juce::ValueTree node;
    std::shared_ptr<Microbit> device;
};

TEST_F (MicrobitTest, OffersItsInputsOutputAndPropertiesInTheirOrder)
{
    // Built without a board id, since the inputs, the output and the default properties don't
    // depend on one.
    createDevice ({});
    EXPECT_EQ (engine->devices().getDeviceTypeDisplayName (IDs::MicrobitDevice), "Microbit");
    EXPECT_EQ (device->getIconName(), "microbit");
    EXPECT_EQ (node[IDs::UserDeviceName].toString(), "Microbit");
    EXPECT_EQ (node[IDs::Colour].toString(), "ffcc06c4");
    EXPECT_EQ ((int) node[IDs::MicrobitModel], 1);
    ASSERT_EQ (device->getNumInputs(), 31);

    struct Case
    {
        int index;
        const char* identifier;
        const char* name;
        DeviceInputType kind;
        const char* group;
    };

    // A sample of the 31 inputs, with the first and last of the list's regular stretches. The pins
    // start at index 12, so pin input n sits at 12 + n up to 16 (28 for DigitalPin16), and
    // DigitalPin19 and DigitalPin20 follow at 29 and 30. The bracketed suffixes are part of the
    // display name, not of the identifier.
    const Case cases[] = {
        { 0, "Pitch", "Pitch", DeviceInputType::Movement, "Orientation" },
        { 2, "Yaw", "Yaw", DeviceInputType::Movement, "Orientation" },
        { 3, "ButtonA", "Button A", DeviceInputType::Qualifier, "Buttons" },
        { 6, "ButtonBLongPress", "Button B Long Press", DeviceInputType::Event, "Buttons" },
        { 7, "DrumHit", "Drum Hit", DeviceInputType::Event, "Drum Hits" },
        { 8, "Down", "Down", DeviceInputType::Qualifier, "Direction" },
        { 10, "Up", "Up", DeviceInputType::Qualifier, "Direction" },
        { 11, "CurrentDirection", "Current Direction", DeviceInputType::QualifierSet, "" },
        { 12, "DigitalPin0", "Digital Pin 0", DeviceInputType::Qualifier, "Pins (Digital)" },
        { 15, "DigitalPin3", "Digital Pin 3 [v1]", DeviceInputType::Qualifier, "Pins (Digital)" },
        { 17, "DigitalPin5", "Digital Pin 5 [X]", DeviceInputType::Qualifier, "Pins (Digital)" },
        { 22, "DigitalPin10", "Digital Pin 10 [v1]", DeviceInputType::Qualifier, "Pins (Digital)" },
        { 23, "DigitalPin11", "Digital Pin 11 [X]", DeviceInputType::Qualifier, "Pins (Digital)" },
        { 28, "DigitalPin16", "Digital Pin 16", DeviceInputType::Qualifier, "Pins (Digital)" },
        { 29, "DigitalPin19", "Digital Pin 19 [v2]", DeviceInputType::Qualifier, "Pins (Digital)" },
        { 30, "DigitalPin20", "Digital Pin 20 [v2]", DeviceInputType::Qualifier, "Pins (Digital)" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.identifier);
        const auto input = device->getInput (c.index);
        ASSERT_NE (input, nullptr);
        EXPECT_EQ (input->getIdentifier().toString(), c.identifier);
        EXPECT_EQ (input->getName(), c.name);
        EXPECT_EQ (input->getKind(), (int) c.kind);
        // An input outside any group reports a negative group number, which must not be looked up;
        // CurrentDirection is such an input and is compared as an empty name.
        EXPECT_EQ (input->getGroup() < 0 ? juce::String() : device->getInputGroupName (input->getGroup()), c.group);
    }

    ASSERT_EQ (device->getNumOutputs(), 1);
    EXPECT_EQ (device->getOutput (0)->identifier, IDs::SetForwards);
    EXPECT_EQ (device->getOutput (0)->displayName, "Set Forwards");
    EXPECT_EQ ((int) device->getOutput (0)->defaultValue, 0);
}

TEST_F (MicrobitTest, TiltIsSmoothedTowardItsScaledValueAndClampedBeyondOneG)
{
    createDevice();

    // Level (x = y = 0) is the middle, 0.5: each report moves a fifth of the way from 0.
    device->accelerationReceived (boardId, 0, 0, 0);
    auto values = takeLastValues();
    EXPECT_NEAR (values["Roll"], 0.1f, 1.0e-6f);
    EXPECT_NEAR (values["Pitch"], 0.1f, 1.0e-6f);

    // The second level report gives 0.2 * 0.5 + 0.8 * 0.1 = 0.18: the new value is a fifth of the
    // target plus four fifths of the old value.
    device->accelerationReceived (boardId, 0, 0, 0);
    values = takeLastValues();
    EXPECT_NEAR (values["Roll"], 0.18f, 1.0e-6f);
    EXPECT_NEAR (values["Pitch"], 0.18f, 1.0e-6f);

    // 2048 is beyond one g: it counts as 1024, so roll heads for 1.0.
    device->accelerationReceived (boardId, 2048, 0, 0);
    EXPECT_NEAR (takeValueOf (IDs::Roll), 0.2f * 1.0f + 0.8f * 0.18f, 1.0e-6f);
    // Roll stood at 0.2 + 0.8 * 0.18 = 0.344. With a target of 0 it falls to 0.8 * 0.344 = 0.2752,
    // so clamping works on the negative side too.
    device->accelerationReceived (boardId, -4096, 0, 0);
    EXPECT_NEAR (takeValueOf (IDs::Roll), 0.8f * (0.2f + 0.8f * 0.18f), 1.0e-6f) << "-4096 counts as -1024, 0.0";
}

TEST_F (MicrobitTest, PitchBandsSetTheDirectionAndTheGapsBetweenThemKeepIt)
{
    // Pairs on both sides of each band edge: 0 (down) ends just below 0.28333, 1 (forwards) runs
    // from about 0.38333 to just below 0.61667, and 2 (up) from about 0.71667 to 1.0 inclusive.
    // The gaps and values outside 0 to 1 give -1, meaning no new direction.
    const std::pair<float, int> bands[] = {
        { 0.0f, 0 }, { 0.28f, 0 },   { 0.2833334f, -1 },  { 0.3f, -1 }, { 0.38333336f, 1 },
        { 0.5f, 1 }, { 0.6166f, 1 }, { 0.61666667f, -1 }, { 0.7f, -1 }, { 0.71666669f, 2 },
        { 1.0f, 2 }, { 1.01f, -1 },  { -0.01f, -1 },
    };

    for (auto [pitch, direction] : bands)
        EXPECT_EQ (Microbit::directionFromPitch (pitch), direction) << pitch;

    createDevice();

    // Tilted fully up (y = 1024) from 0: the pitch is 0.2, then 0.36, then 0.488, then 0.5904, then 0.6723.
    device->accelerationReceived (boardId, 0, 1024, 0);
    // The pitch of 0.2 lies in the lowest band. The three direction inputs act as a one-of-three
    // set, and CurrentDirection carries the index of the one that is on.
    auto values = takeLastValues();
    EXPECT_EQ (values["Down"], 1.0f);
    EXPECT_EQ (values["Forwards"], 0.0f);
    EXPECT_EQ (values["Up"], 0.0f);
    EXPECT_EQ (values["CurrentDirection"], 0.0f);

    device->accelerationReceived (boardId, 0, 1024, 0);
    values = takeLastValues();
    EXPECT_NEAR (values["Pitch"], 0.36f, 1.0e-6f);
    // Presence is counted here because reading a missing key with [] would add it with the value
    // 0, which looks the same as an input set to 0.
    EXPECT_EQ (
        values.count ("Down") + values.count ("Forwards") + values.count ("Up") + values.count ("CurrentDirection"), 0u)
        << "between the bands the direction inputs keep their values";

    // The third report brings 0.2 + 0.8 * 0.36 = 0.488, inside the forwards band, so the direction
    // changes from 0 to 1.
    device->accelerationReceived (boardId, 0, 1024, 0);
    values = takeLastValues();
    EXPECT_EQ (values["Down"], 0.0f);
    EXPECT_EQ (values["Forwards"], 1.0f);
    EXPECT_EQ (values["Up"], 0.0f);
    EXPECT_EQ (values["CurrentDirection"], 1.0f);

    // The five reports give about 0.5904, 0.6723, 0.7379, 0.7903 and 0.8322. The second falls in
    // the gap and keeps forwards; the third passes 0.71667 and switches to up.
    for (int i = 0; i < 5; ++i)
        device->accelerationReceived (boardId, 0, 1024, 0);

    values = takeLastValues();
    EXPECT_EQ (values["Up"], 1.0f);
    EXPECT_EQ (values["Forwards"], 0.0f);
    EXPECT_EQ (values["CurrentDirection"], 2.0f);
}

TEST_F (MicrobitTest, HeadingIsMeasuredFromForwardsWithinHalfATurn)
{
    struct Case
    {
        int forward, heading;
        float target;
    };

    // The first heading sets forwards through "Set Forwards"; the second is measured from it.
    const Case cases[] = {
        { 10, 350, 0.4444444f }, { 350, 10, 0.5555556f }, { 0, 180, 1.0f }, { 0, 181, 0.0027778f }, { 90, 90, 0.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.forward) + " -> " + juce::String (c.heading));
        // A new device for each case, so neither the smoothed yaw nor the forward heading of the
        // case before carries over.
        createDevice();
        device->headingReceived (boardId, c.forward);
        // The yaw after the first heading is taken as it comes and fed into the expected value
        // below, so the check does not depend on what forwards was before it was set.
        const auto first = takeValueOf (IDs::Yaw);

        juce::Identifier output = IDs::SetForwards;
        // A value of 1 on the output makes the last received heading the new forwards; the output
        // itself carries no heading.
        device->outputValueReceived (output, 1, 0.0f);
        EXPECT_EQ (device->getForwardHeading(), c.forward);

        device->headingReceived (boardId, c.heading);
        // The smoothing continues from the old yaw even though forwards has moved: a fifth of the
        // new target plus four fifths of the value before.
        EXPECT_NEAR (takeValueOf (IDs::Yaw), 0.19999999f * c.target + 0.8f * first, 1.0e-5f);
    }
}

TEST_F (MicrobitTest, ButtonsSetTheirStateAndALongPressAlsoItsEvent)
{
    createDevice();

    // State 0 is released, 1 pressed and 2 held long. A long press queues two events, the button's
    // own state first.
    device->buttonReceived (boardId, 0, 2);
    EXPECT_EQ (takeEvents(),
               (std::vector<std::pair<juce::String, float>> { { "ButtonA", 1.0f }, { "ButtonALongPress", 1.0f } }));

    device->buttonReceived (boardId, 0, 0);
    EXPECT_EQ (takeEvents(), (std::vector<std::pair<juce::String, float>> { { "ButtonA", 0.0f } }))
        << "a release leaves the long press alone";

    device->buttonReceived (boardId, 1, 1);
    EXPECT_EQ (takeEvents(), (std::vector<std::pair<juce::String, float>> { { "ButtonB", 1.0f } }));

    // Button numbers outside 0 and 1 must be dropped before they are turned into an input index.
    device->buttonReceived (boardId, 2, 1);
    device->buttonReceived (boardId, -1, 2);
    EXPECT_TRUE (takeEvents().empty()) << "the board has buttons 0 and 1 only";
}

TEST_F (MicrobitTest, PinsSetTheirInputsInvertedOnTheV2AndThoseWithoutAnInputAreDropped)
{
    createDevice (boardId, 1);
    device->digitalPinReceived (boardId, 0, true);
    // Reported pins 17 and 18 belong to the inputs named DigitalPin19 and DigitalPin20, which
    // keeps the rule of index 12 + pin: 12 + 17 = 29.
    device->digitalPinReceived (boardId, 17, false);
    device->digitalPinReceived (boardId, 18, true);
    EXPECT_EQ (takeEvents(), (std::vector<std::pair<juce::String, float>> {
                                 { "DigitalPin0", 1.0f }, { "DigitalPin19", 0.0f }, { "DigitalPin20", 1.0f } }));

    // Pins 5 and 11 are dropped although inputs with these names exist, the ones marked [X].
    // Numbers 19 and 20 are dropped as well, because those inputs are reached through 17 and 18.
    for (int pin : { 5, 11, 19, 20, -1 })
        device->digitalPinReceived (boardId, pin, true);

    EXPECT_TRUE (takeEvents().empty());

    // The model is changed on the living device and counts from the next report on: with model 2 a
    // high pin gives 0 and a low pin gives 1.
    node.setProperty (IDs::MicrobitModel, 2, nullptr);
    EXPECT_EQ (device->getModel(), 2);
    device->digitalPinReceived (boardId, 0, true);
    device->digitalPinReceived (boardId, 1, false);
    EXPECT_EQ (takeEvents(),
               (std::vector<std::pair<juce::String, float>> { { "DigitalPin0", 0.0f }, { "DigitalPin1", 1.0f } }));

    // A board's own report of its model counts too, whichever board says it.
    device->modelReported ("another board", 1);
    EXPECT_EQ (device->getModel(), 1);
    device->digitalPinReceived (boardId, 0, true);
    EXPECT_EQ (takeEvents(), (std::vector<std::pair<juce::String, float>> { { "DigitalPin0", 1.0f } }));
}

TEST_F (MicrobitTest, DrumHitIsTheRiseOfXScaledAndCapped)
{
    createDevice();

    // A rise of 900 in one report, then none: a hit of 900, 0.6 of full scale.
    for (int x : { 0, 900, 900 })
        device->accelerationReceived (boardId, x, 0, 0);

    auto hits = takeEvents();
    // The same reports also queue tilt and direction events, so the others are removed before
    // counting hits.
    std::erase_if (hits, [] (auto& e) { return e.first != "DrumHit"; });
    ASSERT_EQ (hits.size(), 1u);
    EXPECT_NEAR (hits[0].second, 0.6f, 1.0e-6f);

    // Once the hold-off (10 reports) has passed, a rise of 3000 is capped at 1.
    for (int i = 0; i < 12; ++i)
        device->accelerationReceived (boardId, 900, 0, 0);

    // From 900 to 3900 is a rise of 3000. Full scale is 1500, as 900 gave 0.6, so the raw result
    // would be 2.0. The second, equal report ends the rise.
    for (int x : { 3900, 3900 })
        device->accelerationReceived (boardId, x, 0, 0);

    hits = takeEvents();
    std::erase_if (hits, [] (auto& e) { return e.first != "DrumHit"; });
    ASSERT_EQ (hits.size(), 1u);
    EXPECT_EQ (hits[0].second, 1.0f);

    // A fall is no hit.
    for (int x : { 0, 0, 0 })
        device->accelerationReceived (boardId, x, 0, 0);

    hits = takeEvents();
    std::erase_if (hits, [] (auto& e) { return e.first != "DrumHit"; });
    EXPECT_TRUE (hits.empty());
}

TEST_F (MicrobitTest, ReportsOfAnotherBoardOrAfterDisconnectingAndTemperaturesChangeNothing)
{
    createDevice();

    // Sends one report of each kind, with values that would queue events for the stored board, so
    // an empty queue shows that the id check covers all of them.
    const auto reportAll = [this] (const std::string& id)
    {
        device->accelerationReceived (id, 500, 500, 0);
        device->buttonReceived (id, 0, 2);
        device->digitalPinReceived (id, 0, true);
        device->headingReceived (id, 90);
        device->temperatureReceived (id, 21);
    };

    for (const std::string id : { "ABCDEFGH-123", "ABCDEFGH-12345", "abcdefgh-1234", "" })
        reportAll (id);

    EXPECT_TRUE (takeEvents().empty()) << "the stored id is compared whole, byte by byte";

    // The temperature is dropped even from the connected board: the device has no input for it.
    device->temperatureReceived (boardId, 21);
    EXPECT_TRUE (takeEvents().empty());

    device->disconnect();
    reportAll (boardId);
    EXPECT_TRUE (takeEvents().empty()) << "the user disconnected";

    // Connecting again hears the board once more; a new stored id replaces the old.
    device->connect();
    device->buttonReceived (boardId, 1, 1);
    EXPECT_EQ (takeEvents().size(), 1u);

    node.setProperty (IDs::ConnectedMicrobitId, "OTHER", nullptr);
    device->buttonReceived (boardId, 1, 1);
    EXPECT_TRUE (takeEvents().empty());
    device->buttonReceived ("OTHER", 1, 1);
    EXPECT_EQ (takeEvents().size(), 1u);
}

TEST_F (MicrobitTest, WithNoBoardListedConnectingOpensTheEmptyConnectionWindow)
{
    // The recorder is in place before connect() so that the window request is captured instead of
    // reaching a real interface.
    RecordingDeviceUserInterface ui { *engine };
    createDevice();
    EXPECT_FALSE (device->isConnected());
    EXPECT_EQ (engine->service<MicrobitManager>().getNumDevices ({}), 0);

    device->connect();
    ASSERT_EQ (ui.discoveryWindows.size(), 1u);
    const auto& window = ui.discoveryWindows[0];
    EXPECT_EQ (window.title, "Connect to a micro:bit");
    EXPECT_EQ (window.nameFilter, "");
    EXPECT_EQ (window.iconName, "microbit");
    EXPECT_FLOAT_EQ (window.iconScale, 0.7f);
    EXPECT_EQ (window.serialNumberLength, 8);
    // The cast compares the same base-class pointer that the window was given; with several bases
    // its address can differ from that of the device object.
    EXPECT_EQ (window.client, static_cast<DeviceConnectionClient*> (device.get()));

    // Opening the window does not connect anything: a fresh check of the state still finds no
    // listed board.
    device->updateConnectionState();
    EXPECT_FALSE (device->isConnected());

    // A device going closes its window.
    manager().removeDeviceWithUniqueId (device->getUniqueId());
    // The test's own shared pointer has to go as well, otherwise the device would live on after
    // the manager has removed it.
    device.reset();
    settle();
    EXPECT_TRUE (ui.openDiscoveryWindows.empty());
}

TEST_F (MicrobitTest, AListedBoardConnectsUntilTheUserDisconnects)
{
    RecordingDeviceUserInterface ui { *engine };
    // Listed before the device is created, so the connection is found during creation, without a
    // call to connect().
    listBoard (boardId);
    createDevice();
    EXPECT_TRUE (device->isConnected()) << "the stored board is listed when the project opens";

    // The board stays listed here, so the lost connection comes from the user's choice alone, and
    // connect() can restore it without a window.
    device->disconnect();
    EXPECT_FALSE (device->isConnected());
    EXPECT_TRUE (device->isUserDisconnected());

    device->connect();
    EXPECT_TRUE (device->isConnected());
    EXPECT_TRUE (ui.discoveryWindows.empty()) << "the listed board needs no window";

    // The board leaves the list: the next list change shows it, from whichever thread the transport calls.
    engine->service<MicrobitManager>().removeDiscoveredDevice (boardId);
    // The join proves that the call has returned while the state is still unchanged: the call puts
    // the check off to the message thread, which settle() then runs.
    std::thread transport ([this] { device->boardListChanged(); });
    transport.join();
    EXPECT_TRUE (device->isConnected()) << "not before the message thread runs";
    settle();
    EXPECT_FALSE (device->isConnected());

    device->connect();
    ASSERT_EQ (ui.discoveryWindows.size(), 1u) << "a stored board that is not listed: the window opens";

    // The user picks a board in the window.
    listBoard ("NEWBOARD");
    // Picking a board writes its id to the node and connects at once. A null choice, tried below,
    // leaves the stored id as it was.
    device->connectToDevice (engine->service<MicrobitManager>().getDevice ("NEWBOARD", DiscoveredDevice::any));
    EXPECT_EQ (node[IDs::ConnectedMicrobitId].toString(), "NEWBOARD");
    EXPECT_TRUE (device->isConnected());

    device->connectToDevice (nullptr);
    EXPECT_EQ (node[IDs::ConnectedMicrobitId].toString(), "NEWBOARD");
}

TEST_F (MicrobitTest, TheManagerIsMadeOnceAndForgetsADeviceThatGoes)
{
    createDevice();
    // find() looks for an existing manager, so null would mean that creating a device had not made
    // one. The second device must find the same object.
    auto* boards = engine->find<MicrobitManager>();
    ASSERT_NE (boards, nullptr) << "made by the first device";
    createDevice();
    EXPECT_EQ (engine->find<MicrobitManager>(), boards);

    // A transport registers the device; the device leaves the list when it goes.
    boards->addListener (device.get());
    // The repeated and the null registration are ignored, so the count stays at 1 and a board
    // report would reach the device once.
    boards->addListener (device.get());
    boards->addListener (nullptr);
    EXPECT_EQ (boards->getNumListeners(), 1);
    manager().removeDeviceWithUniqueId (device->getUniqueId());
    device.reset();
    settle();
    EXPECT_EQ (boards->getNumListeners(), 0);
}

TEST_F (MicrobitTest, ReportsAllocateNothing)
{
    createDevice();
    // One report ahead of the measurement settles the first-time state, and draining the queue
    // gives the measured reports room.
    device->accelerationReceived (boardId, 0, 0, 0);
    takeEvents();

    // Counting starts here, after the setup, which may allocate. The long press and the tilt each
    // queue several events, so queueing is measured along with the calculations.
    const testing_support::ScopedAllocationCounter counter;
    device->accelerationReceived (boardId, 100, 200, 300);
    device->headingReceived (boardId, 45);
    device->buttonReceived (boardId, 0, 2);
    device->digitalPinReceived (boardId, 3, true);
    EXPECT_EQ (counter.getNumAllocations(), 0u);
}
