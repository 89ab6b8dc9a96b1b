/*
 * Runs an OSC input device through its life on loopback UDP: made from a tree node, given
 * definitions, sent datagrams, edited, undone and removed. Definitions are child nodes in the
 * device's tree, and settle() has to run after a change before the device's inputs, groups and
 * matching follow it. Datagrams then become queued events: send() waits for a number of them and
 * takeEvents() empties the queue, so leftovers from one message would satisfy the wait for the
 * next. Several tests build an OSCInput straight from a node and need neither device nor socket.
 */
#include "devices/other/OSCInterface.h"
#include "devices/other/OscInterfaceIDs.h"
#include "outputs/OscUdpSender.h"
#include "support/AllocationCounter.h"
#include "support/EngineTest.h"

#include <gmock/gmock.h>

#include <atomic>
#include <map>
#include <optional>
#include <thread>

namespace
{
/** A DEVICE node of the OSC interface, on a port the system chooses unless given. */
juce::ValueTree makeOscInterfaceNode (std::optional<int> port = 0)
{
    juce::ValueTree node (IDs::DEVICE);
    node.setProperty (IDs::DeviceType, IDs::OscInterfaceDevice.toString(), nullptr);

    // Leaving the property out differs from giving 0: without it the device writes its own default
    // port into the node, while 0 has the system pick a free one, so tests do not compete for a
    // port.
    if (port.has_value())
        node.setProperty (IDs::ReceivePort, *port, nullptr);

    return node;
}

/** One OSCINPUT node with the properties given, the rest left to the definition's defaults. */
juce::ValueTree makeOscInputNode (std::initializer_list<std::pair<juce::Identifier, juce::var>> properties)
{
    juce::ValueTree node (IDs::OSCINPUT);

    for (auto& [name, value] : properties)
        node.setProperty (name, value, nullptr);

    return node;
}
} // namespace

/**
    The OSC interface made by the factory, fed real datagrams on loopback by
    the engine's own sender; the test steps the device thread.
*/
class OscInterfaceTest : public EngineTest
{
protected:
    // The engine has to exist before the kind can be registered with it, and the registration has
    // to come before a test asks the manager for the device.
    void SetUp() override
    {
        EngineTest::SetUp();
        OSCInterface::registerKind (engine->devices());
    }

    // The test's own reference goes first, then settle() lets pending work finish while the engine
    // is still there to run it.
    void TearDown() override
    {
        device.reset();
        settle();
        EngineTest::TearDown();
    }

    // A failed ASSERT in here returns from this helper, not from the test that called it.
    void createDevice (juce::ValueTree node = makeOscInterfaceNode())
    {
        device = std::dynamic_pointer_cast<OSCInterface> (manager().createDevice (node));
        ASSERT_NE (device, nullptr);
        settle();
    }

    /** Adds a definition with these properties and lets the device rebuild its inputs. */
    juce::ValueTree addInput (std::initializer_list<std::pair<juce::Identifier, juce::var>> properties)
    {
        // The node is already in the device's tree when the properties are written, so each write
        // is an edit of a live definition. Settling afterwards gives the caller inputs built from
        // the final values.
        auto node = device->addOscInput();

        for (auto& [name, value] : properties)
            node.setProperty (name, value, nullptr);

        settle();
        return node;
    }

    // Unless a test gives an identifier, it is made up when the definition is added, so it has to
    // be read back from the node.
    static juce::Identifier idOf (const juce::ValueTree& input) { return input[IDs::Identifier].toString(); }

    /** Sends the message to the device's port and waits until it has queued this many events. */
    void send (const OscMessage& message, int expectedEvents)
    {
        // The bound port is used because the ReceivePort property may be 0. With 0 expected events
        // there is nothing to wait for, so a test that expects silence sends a second message that
        // does match and checks that its events come alone.
        ASSERT_TRUE (sender.sendTo (message, "127.0.0.1", device->getBoundPort()));

        if (expectedEvents > 0)
        {
            // Waiting for at least this many keeps a surplus event from ending in a timeout; it
            // shows up in what takeEvents() returns instead.
            ASSERT_TRUE (
                testing_support::runMessageLoopUntil ([&] { return device->getNumQueuedEvents() >= expectedEvents; }));
        }
    }

    /** The events queued so far, in order, by input identifier. */
    std::vector<std::pair<juce::String, float>> takeEvents()
    {
        std::vector<std::pair<juce::String, float>> events;
        DeviceInputEvent event;

        // An event carries an index, not an identifier, so it is looked up among the inputs the
        // device has now. One whose index has no input is taken off the queue and left out of the
        // result.
        while (device->popEvent (event))
            if (auto input = device->getInput (event.inputIndex))
                events.emplace_back (input->getIdentifier().toString(), event.value);

        return events;
    }

    /** The group names and, per group, the listed names of its inputs. */
    std::vector<std::pair<juce::String, juce::StringArray>> listedInputs() const
    {
        // Inputs whose group is -1, such as a qualifier set's own state input, belong to no group
        // and do not appear here, so the names can be fewer than getNumInputs().
        std::vector<std::pair<juce::String, juce::StringArray>> groups;

        for (int g = 0; g < device->getNumInputGroups(); ++g)
        {
            juce::StringArray names;

            for (auto& input : device->getInputsInGroup (g))
                names.add (input->getName());

            groups.emplace_back (device->getInputGroupName (g), names);
        }

        return groups;
    }

    // Null until createDevice() is called; the tests of OSCInput alone leave it so.
    std::shared_ptr<OSCInterface> device;
    OscUdpSender sender;
};

using ::testing::ElementsAre;
using ::testing::Pair;

TEST_F (OscInterfaceTest, NewDeviceListensOn7050AndAddsAMovementInputOnRequest)
{
    createDevice (makeOscInterfaceNode (std::nullopt));

    EXPECT_EQ ((int) device->getTree()[IDs::ReceivePort], 7050);
    EXPECT_EQ (device->getTree()[IDs::UserDeviceName].toString(), "OSC Device");
    EXPECT_TRUE (device->getTree().getChildWithName (IDs::OSCINPUTSET).isValid());
    EXPECT_EQ (device->getNumInputs(), 0);
    EXPECT_TRUE (device->hasDynamicInputs());

    const auto node = addInput ({});

    // Every property is written into the node, the identifier a fresh "OSC_" and 32 hex digits.
    const std::map<juce::String, juce::var> defaults { { "AddressPattern", "/address" },
                                                       { "Argument", 0 },
                                                       { "InputType", 3 },
                                                       { "InputName", "" },
                                                       { "InputSet", "OSC Inputs" },
                                                       { "InputMinValue", 0.0 },
                                                       { "InputMaxValue", 1.0 },
                                                       { "QualifierSetItemNames", "Item 1, Item 2, Item 3" } };
    // The eight defaults above and the identifier make nine, so a property added to the definition
    // fails here until it is listed.
    EXPECT_EQ (node.getNumProperties(), 9);

    for (auto& [name, value] : defaults)
        EXPECT_EQ (node[juce::Identifier (name)], value) << name;

    EXPECT_THAT (node[IDs::Identifier].toString().toStdString(), ::testing::MatchesRegex ("OSC_[0-9a-f]{32}"));
    EXPECT_EQ (node.getParent(), device->getTree().getChildWithName (IDs::OSCINPUTSET));

    ASSERT_EQ (device->getNumInputs(), 1);
    EXPECT_EQ (device->getInput (0)->getIdentifier(), idOf (node));
    // The stored InputType is also the input's kind. In these tests 1 is an event, 2 a qualifier,
    // 3 a movement and 4 a qualifier set.
    EXPECT_EQ (device->getInput (0)->getKind(), 3);
    // With an empty InputName the address pattern stands in as the listed name.
    EXPECT_THAT (listedInputs(), ElementsAre (Pair ("OSC Inputs", juce::StringArray { "/address" })));

    // The port is fixed in this test, so another program may hold it. The checks above need no
    // socket and have run by now; the skip leaves out just the bound port.
    if (! device->isReceiving())
        GTEST_SKIP() << "UDP port 7050 is taken by another program on this machine";

    EXPECT_EQ (device->getBoundPort(), 7050);
}

TEST_F (OscInterfaceTest, ADefinitionKeepsItsIdentifierAndNewOnesDiffer)
{
    auto kept = makeOscInputNode ({ { IDs::Identifier, "OSC_kept" } });
    // Copies of a juce::ValueTree share one node, so "kept" shows whatever the input writes into
    // it.
    const OSCInput keeper (kept);
    EXPECT_EQ (keeper.getIdentifier().toString(), "OSC_kept");
    EXPECT_EQ (kept[IDs::Identifier].toString(), "OSC_kept");

    const OSCInput first (makeOscInputNode ({}));
    const OSCInput second (makeOscInputNode ({}));
    EXPECT_NE (first.getIdentifier(), second.getIdentifier());

    // A change of the stored identifier waits for the tree to be read again.
    kept.setProperty (IDs::Identifier, "OSC_other", nullptr);
    EXPECT_EQ (keeper.getIdentifier().toString(), "OSC_kept");
}

TEST_F (OscInterfaceTest, ItemNamesSplitAtCommasOutsideQuotesUntrimmedWithoutEmpties)
{
    // Just the pieces of no length are dropped: "A,,B" gives two names, but three blanks are a
    // name. Quote marks protect a comma and stay in the name.
    const std::vector<std::pair<juce::String, juce::StringArray>> cases {
        { "Item 1, Item 2", { "Item 1", " Item 2" } },
        { "A,,B", { "A", "B" } },
        { ",A,", { "A" } },
        { "", {} },
        { "   ", { "   " } },
        { "\"a,b\",c", { "\"a,b\"", "c" } },
    };

    for (auto& [text, expected] : cases)
        EXPECT_EQ (OSCInput::splitItemNames (text), expected) << text;
}

TEST_F (OscInterfaceTest, AQualifierSetWithoutANameIsListedUnderItsIdentifiersEnd)
{
    // The label takes the identifier's last six characters, here "abcdef". "OSC_1" below has five,
    // so it appears whole.
    const OSCInput unnamed (makeOscInputNode ({ { IDs::InputType, 4 }, { IDs::Identifier, "OSC_0123456789abcdef" } }));
    EXPECT_EQ (unnamed.getInputSetName(), "Unnamed Set [abcdef]");

    const OSCInput shortId (makeOscInputNode ({ { IDs::InputType, 4 }, { IDs::Identifier, "OSC_1" } }));
    EXPECT_EQ (shortId.getInputSetName(), "Unnamed Set [OSC_1]");

    const OSCInput named (makeOscInputNode ({ { IDs::InputType, 4 }, { IDs::InputName, "Pads" } }));
    EXPECT_EQ (named.getInputSetName(), "Pads");

    // InputName is the group's name for a qualifier set only. A movement is grouped by InputSet,
    // and its InputName names the input itself.
    const OSCInput movement (makeOscInputNode ({ { IDs::InputName, "Pads" }, { IDs::InputSet, "Faders" } }));
    EXPECT_EQ (movement.getInputSetName(), "Faders");
}

TEST_F (OscInterfaceTest, TheLatestRawValueBecomesAnEndOfTheRangeOnRequest)
{
    auto node = makeOscInputNode ({ { IDs::InputMinValue, 0.0 }, { IDs::InputMaxValue, 2.0 } });
    OSCInput input (node);
    // 0.75 in the range 0 to 2 is 0.375. The call also leaves 0.75 behind as the latest raw value,
    // which the request below uses.
    EXPECT_FLOAT_EQ (input.mapMovementValue (0.75f), 0.375f);

    // The request is a bare change message; no property of that name is set. The input answers
    // before the call returns, so no settle() is needed, and the range becomes 0 to 0.75.
    node.sendPropertyChangeMessage (IDs::SetInputMaxValueToLatestValue);
    EXPECT_DOUBLE_EQ ((double) node[IDs::InputMaxValue], 0.75);
    EXPECT_FLOAT_EQ (input.mapMovementValue (0.75f), 1.0f);

    // Called for its side effect: 0.25 becomes the latest raw value, and the mapped result is
    // dropped.
    input.mapMovementValue (0.25f);
    node.sendPropertyChangeMessage (IDs::SetInputMinValueToLatestValue);
    EXPECT_DOUBLE_EQ ((double) node[IDs::InputMinValue], 0.25);
    // The range is now 0.25 to 0.75, so 0.5 lies (0.5 - 0.25) / 0.5 = 0.5 of the way along.
    EXPECT_FLOAT_EQ (input.mapMovementValue (0.5f), 0.5f);
}

TEST_F (OscInterfaceTest, InputSetsAreSortedIgnoringCaseAndCaseStillTellsThemApart)
{
    createDevice();
    addInput ({ { IDs::InputSet, "b" }, { IDs::AddressPattern, "/b" } });
    addInput ({ { IDs::InputSet, "C" }, { IDs::AddressPattern, "/C" } });
    addInput ({ { IDs::InputSet, "a" }, { IDs::AddressPattern, "/a" } });
    // A name made of blanks counts as none, so this input is listed by its address.
    addInput ({ { IDs::InputSet, "b" }, { IDs::InputName, "  " }, { IDs::AddressPattern, "/b2" } });
    addInput ({ { IDs::InputSet, "b" }, { IDs::InputName, "Named" } });

    // Plain character order would put "C" before "a" and "b".
    EXPECT_THAT (listedInputs(), ElementsAre (Pair ("a", juce::StringArray { "/a" }),
                                              Pair ("b", juce::StringArray { "/b", "/b2", "Named" }),
                                              Pair ("C", juce::StringArray { "/C" })));

    addInput ({ { IDs::InputSet, "x" } });
    addInput ({ { IDs::InputSet, "X" } });
    const auto groups = listedInputs();
    ASSERT_EQ (groups.size(), 5u);
    // "x" and "X" are equal when case is ignored, so which of them comes first is left open. The
    // checks ask that they are the last two groups and that they are two, not one.
    EXPECT_EQ (groups[3].first.toUpperCase(), "X");
    EXPECT_EQ (groups[4].first.toUpperCase(), "X");
    EXPECT_NE (groups[3].first, groups[4].first);
}

TEST_F (OscInterfaceTest, AQualifierSetBecomesOneQualifierPerItemAndAStateInput)
{
    createDevice();
    const auto set = addInput ({ { IDs::InputType, 4 },
                                 { IDs::InputName, "Pads" },
                                 { IDs::QualifierSetItemNames, "x,y,z" },
                                 { IDs::AddressPattern, "/pad" } });
    const auto id = idOf (set).toString();

    EXPECT_THAT (listedInputs(), ElementsAre (Pair ("Pads", juce::StringArray { "x", "y", "z" })));
    // Three items and the set's own state input make four, though three are listed: the state
    // input has group -1.
    ASSERT_EQ (device->getNumInputs(), 4);
    const auto state = device->getInput (device->getIndexOfInput (id));
    ASSERT_NE (state, nullptr);
    EXPECT_EQ (state->getKind(), 4);
    EXPECT_EQ (state->getGroup(), -1);
    EXPECT_EQ (state->getName(), "State_" + id);

    for (int k = 1; k <= 3; ++k)
        EXPECT_EQ (device->getInput (device->getIndexOfInput (id + "_" + juce::String (k)))->getKind(), 2);

    // Identifiers count items from 1, but the value counts them from 0, so 2 switches on "_3".
    OscMessage two ("/pad");
    two.addInt32 (2);
    // One message queues four events: first one for each item, on or off, then the set's own with
    // the value received.
    send (two, 4);
    EXPECT_THAT (takeEvents(),
                 ElementsAre (Pair (id + "_1", 0.0f), Pair (id + "_2", 0.0f), Pair (id + "_3", 1.0f), Pair (id, 2.0f)));

    // Outside the items: every item off, the set's own input still gets the value.
    for (const auto value : { 3, -1 })
    {
        OscMessage outside ("/pad");
        outside.addInt32 (value);
        send (outside, 4);
        EXPECT_THAT (takeEvents(), ElementsAre (Pair (id + "_1", 0.0f), Pair (id + "_2", 0.0f), Pair (id + "_3", 0.0f),
                                                Pair (id, (float) value)))
            << value;
    }

    // A float is truncated toward zero.
    OscMessage almostTwo ("/pad");
    // 1.9 becomes 1, so "_2" comes on, and the set's own input reports 1 as well, not 1.9.
    almostTwo.addFloat32 (1.9f);
    send (almostTwo, 4);
    EXPECT_THAT (takeEvents(),
                 ElementsAre (Pair (id + "_1", 0.0f), Pair (id + "_2", 1.0f), Pair (id + "_3", 0.0f), Pair (id, 1.0f)));
}

TEST_F (OscInterfaceTest, MessagesSetEveryMatchingInputByKind)
{
    createDevice();
    // The maximum of 127 makes this movement scale 0..127 to 0..1. The event below shares its
    // address and passes the raw value on.
    const auto movement = idOf (addInput ({ { IDs::AddressPattern, "/fader" }, { IDs::InputMaxValue, 127.0 } }));
    const auto event = idOf (addInput ({ { IDs::AddressPattern, "/fader" }, { IDs::InputType, 1 } }));
    // Arguments are counted from 0, so this definition reads the second one.
    const auto qualifier =
        idOf (addInput ({ { IDs::AddressPattern, "/switch" }, { IDs::InputType, 2 }, { IDs::Argument, 1 } }));

    // One message and the events it has to queue, in the order the definitions were added. 63.5
    // reaches the movement as 63.5 / 127 = 0.5 and the event as 63.5. The qualifier is on for a
    // value above 0, so 0.01 gives 1 and -3 gives 0.
    struct Case
    {
        const char* address;
        std::vector<OscArgument> arguments;
        std::vector<std::pair<juce::String, float>> expected;
    };

    auto intArg = [] (int v)
    {
        OscArgument a;
        a.setInt32 (v);
        return a;
    };
    auto floatArg = [] (float v)
    {
        OscArgument a;
        a.setFloat32 (v);
        return a;
    };
    auto stringArg = [] (const char* v)
    {
        OscArgument a;
        a.setString (v);
        return a;
    };

    const std::vector<Case> cases {
        // One message serves both definitions on its address: 0..127 maps 127 to 1, and clamps 200 to 1.
        { "/fader", { intArg (127) }, { { movement.toString(), 1.0f }, { event.toString(), 127.0f } } },
        { "/fader", { intArg (200) }, { { movement.toString(), 1.0f }, { event.toString(), 200.0f } } },
        { "/fader", { floatArg (63.5f) }, { { movement.toString(), 0.5f }, { event.toString(), 63.5f } } },
        // A string counts as 0.
        { "/fader", { stringArg ("loud") }, { { movement.toString(), 0.0f }, { event.toString(), 0.0f } } },
        // The value is taken from the argument the definition names.
        { "/switch", { intArg (0), floatArg (0.0f) }, { { qualifier.toString(), 0.0f } } },
        { "/switch", { intArg (0), floatArg (0.01f) }, { { qualifier.toString(), 1.0f } } },
        { "/switch", { intArg (5), floatArg (-3.0f) }, { { qualifier.toString(), 0.0f } } },
    };

    for (auto& c : cases)
    {
        OscMessage message (c.address);

        for (auto& a : c.arguments)
            message.addArgument (a);

        // The number of expected events is also what send() waits for, and takeEvents() leaves the
        // queue empty for the next case.
        send (message, (int) c.expected.size());
        EXPECT_EQ (takeEvents(), c.expected) << c.address;
    }

    // Not matched: another case of the address, a missing argument, an address no definition has.
    OscMessage upper ("/FADER"), tooShort ("/switch"), unknown ("/unknown");
    upper.addInt32 (1);
    // The definition on this address reads argument 1, and a single argument is argument 0.
    tooShort.addInt32 (1);
    unknown.addInt32 (1);

    for (auto* ignored : { &upper, &tooShort, &unknown })
        send (*ignored, 0);

    // A message sent after them arrives alone: the three were dropped.
    OscMessage marker ("/fader");
    marker.addFloat32 (0.0f);
    // The marker matches the movement and the event, hence two. An event from any of the three
    // messages before it would raise the count.
    send (marker, 2);
    EXPECT_EQ (takeEvents().size(), 2u);
}

TEST_F (OscInterfaceTest, AnyChangeOfADefinitionRebuildsAndTellsTheListenersToBindAgain)
{
    createDevice();
    auto node = addInput ({});

    RecordingInputListener listener;
    manager().addDeviceInputListener (device->getUniqueId(), idOf (node), &listener);
    settle();

    // A listener on a tree also hears changes in its child nodes, so the edits of the definition
    // arrive here too. The property is compared so that only the device's own announcement is
    // counted.
    struct Announcements : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override
        {
            if (property == IDs::DeviceInputsUpdated)
                ++count;
        }

        int count = 0;
    } announcements;

    // Added once the new definition has settled, so the count starts with the edits below.
    device->getTree().addListener (&announcements);

    node.setProperty (IDs::InputName, "Volume", nullptr);
    settle();
    EXPECT_EQ (listener.rebuildRequests, 1);
    EXPECT_EQ (announcements.count, 1);
    EXPECT_THAT (listedInputs(), ElementsAre (Pair ("OSC Inputs", juce::StringArray { "Volume" })));

    node.setProperty (IDs::InputMaxValue, 10.0, nullptr);
    settle();
    // The count runs on: one announcement for the name and one for the range, although the range
    // changes nothing in the listing.
    EXPECT_EQ (announcements.count, 2);

    // The tree keeps a plain pointer to the listener, which is a local here, so it has to be taken
    // off before the test returns.
    device->getTree().removeListener (&announcements);
}

TEST_F (OscInterfaceTest, ARemovedDefinitionLosesItsInputAndAnUndoneRemovalBringsItBack)
{
    createDevice();
    auto node = addInput ({ { IDs::AddressPattern, "/keep" } });
    addInput ({ { IDs::AddressPattern, "/other" } });
    auto set = device->getTree().getChildWithName (IDs::OSCINPUTSET);

    juce::UndoManager undo;
    // The variable "node" keeps the removed node and its identifier alive outside the tree, so the
    // test can still ask for its input after the undo.
    set.removeChild (node, &undo);
    settle();
    EXPECT_EQ (device->getNumDefinitions(), 1);
    EXPECT_THAT (listedInputs(), ElementsAre (Pair ("OSC Inputs", juce::StringArray { "/other" })));

    // A message for the removed input sets nothing; one sent after it to the other input is all that arrives.
    OscMessage removed ("/keep"), marker ("/other");
    removed.addFloat32 (0.5f);
    marker.addFloat32 (0.5f);
    send (removed, 0);
    send (marker, 1);
    EXPECT_EQ (takeEvents().size(), 1u);

    // The undo puts the same node back, so the identifier read from it finds an input again,
    // without a new definition being made.
    ASSERT_TRUE (undo.undo());
    settle();
    EXPECT_EQ (device->getNumDefinitions(), 2);
    ASSERT_TRUE (device->hasInput (idOf (node)));

    OscMessage back ("/keep");
    back.addFloat32 (0.25f);
    send (back, 1);
    EXPECT_THAT (takeEvents(), ElementsAre (Pair (idOf (node).toString(), 0.25f)));
}

TEST_F (OscInterfaceTest, ABusyPortIsTriedAgainEvery1500MsUntilItIsFree)
{
    createDevice();
    addInput ({});

    // The holder takes a port of the system's choosing and does not share it, so the device's
    // attempt to bind the same port has to fail.
    auto holder = std::make_unique<juce::DatagramSocket> (false);
    holder->setEnablePortReuse (false);
    ASSERT_TRUE (holder->bindToPort (0, "0.0.0.0"));
    const auto busyPort = holder->getBoundPort();

    // The new port is tried at once, without a settle(), and that failure starts the first wait of
    // 1500 ms.
    device->getTree().setProperty (IDs::ReceivePort, busyPort, nullptr);
    EXPECT_FALSE (device->isReceiving());

    // Said where the performer looks (the tile, the Device Log), naming the port.
    const auto problem = device->getConnectionProblem();
    EXPECT_TRUE (problem.contains ("UDP port " + juce::String (busyPort))) << problem;

    // These two steps reach the retry at exactly 1500 ms. The port is still held, so that try
    // fails as well and the wait begins anew.
    advance (1499);
    EXPECT_FALSE (device->isReceiving());
    advance (1);
    EXPECT_FALSE (device->isReceiving());

    // Freeing the port does not wake the device. The last try has just failed, so the next is due
    // a full 1500 ms later: nothing at 1499, bound at 1500.
    holder = nullptr;
    advance (1499);
    EXPECT_FALSE (device->isReceiving());
    advance (1);
    ASSERT_TRUE (device->isReceiving());
    EXPECT_EQ (device->getBoundPort(), busyPort);
    EXPECT_TRUE (device->getConnectionProblem().isEmpty()) << device->getConnectionProblem();

    OscMessage message ("/address");
    message.addFloat32 (0.5f);
    send (message, 1);
    EXPECT_EQ (takeEvents().size(), 1u);

    // Bound now: no more tries.
    advance (3000);
    EXPECT_TRUE (device->isReceiving());
}

TEST_F (OscInterfaceTest, NodesFromAProjectAreReadInOrderAndKeepTheirIdentifiers)
{
    auto node = makeOscInterfaceNode();
    juce::ValueTree set (IDs::OSCINPUTSET);
    set.appendChild (makeOscInputNode ({ { IDs::Identifier, "OSC_first" }, { IDs::AddressPattern, "/one" } }), nullptr);
    set.appendChild (makeOscInputNode ({ { IDs::Identifier, "OSC_second" }, { IDs::InputType, 1 } }), nullptr);
    // The definitions are in the node before the device is made, so they are read from it as it
    // stands and not added through addOscInput().
    node.appendChild (set, nullptr);

    createDevice (node);
    EXPECT_EQ (device->getNumDefinitions(), 2);
    ASSERT_EQ (device->getNumInputs(), 2);
    EXPECT_EQ (device->getInput (0)->getIdentifier().toString(), "OSC_first");
    EXPECT_EQ (device->getInput (1)->getIdentifier().toString(), "OSC_second");
    EXPECT_EQ (device->getInput (1)->getKind(), 1);
    // The device works on this same node, so the default address filled in for the second
    // definition can be seen through "set".
    EXPECT_EQ (set.getChild (1)[IDs::AddressPattern].toString(), "/address");
}

TEST_F (OscInterfaceTest, MatchingAMessageAllocatesNothing)
{
    createDevice();
    addInput ({ { IDs::InputMaxValue, 127.0 } });
    // The default item names give this set three items, so a message to it queues four events.
    addInput ({ { IDs::AddressPattern, "/pad" }, { IDs::InputType, 4 } });

    OscMessage movement ("/address"), pad ("/pad");
    movement.addInt32 (64);
    pad.addInt32 (1);

    const auto matchAll = [&]
    {
        // The receive callback is called directly, so no socket, sender or receiving thread takes
        // part in what is measured.
        device->oscMessageReceived (movement);
        device->oscMessageReceived (pad);
        takeEvents();
    };

    // One round before counting lets anything that allocates on first use do so outside the
    // measurement.
    matchAll();
    std::size_t allocations = 0;

    {
        const testing_support::ScopedAllocationCounter counter;

        for (int i = 0; i < 100; ++i)
        {
            device->oscMessageReceived (movement);
            device->oscMessageReceived (pad);

            // The loop pops events itself because takeEvents() builds a vector and strings, which
            // would be counted. Each round queues five events, one for the movement and four for
            // the set, and they would pile up if not taken off.
            DeviceInputEvent event;
            while (device->popEvent (event)) {}
        }

        // Read while the counter is still in scope and compared after it, so the check's own
        // allocations stay out of the number.
        allocations = counter.getNumAllocations();
    }

    EXPECT_EQ (allocations, 0u);
}

// The receive thread matches while the message thread edits and removes
// definitions and the device thread rebuilds; then the device goes while
// datagrams still arrive. Run under ThreadSanitizer too.
TEST_F (OscInterfaceTest, EditsRebuildsAndRemovalWhileMessagesArrive)
{
    createDevice();
    std::vector<juce::ValueTree> nodes;

    // One definition of each kind from 1 to 4, all on the default address, so every datagram of
    // the flood matches them all.
    for (int i = 0; i < 4; ++i)
        nodes.push_back (addInput ({ { IDs::InputType, 1 + i } }));

    // Read once up front, because the thread goes on sending after the device has been released.
    const auto port = device->getBoundPort();
    std::atomic<bool> sending { true };
    std::thread flood (
        [&]
        {
            // The thread has a sender of its own and shares neither the fixture's sender nor the
            // device. What sendTo returns is ignored, since the device goes away while this loop
            // runs.
            OscUdpSender floodSender;
            OscMessage message ("/address");
            message.addInt32 (1);

            while (sending.load())
            {
                floodSender.sendTo (message, "127.0.0.1", port);
                std::this_thread::yield();
            }
        });

    auto set = device->getTree().getChildWithName (IDs::OSCINPUTSET);

    for (int round = 0; round < 20; ++round)
    {
        nodes[(size_t) (round % 4)].setProperty (IDs::InputName, "Input " + juce::String (round), nullptr);
        // The names go through "a,b,c", "a,b," and "a,b", so the set has three items, then two,
        // then two, and its number of inputs changes while messages are being matched.
        nodes[(size_t) (round % 4)].setProperty (IDs::QualifierSetItemNames,
                                                 juce::String ("a,b,c").dropLastCharacters (round % 3), nullptr);
        takeEvents();
        settle();

        // Rounds 4, 9, 14 and 19 swap the first definition for a new one, so there are four again
        // at the end. "nodes" keeps the removed ones, and later edits of those touch nodes outside
        // the device's tree.
        if (round % 5 == 4)
        {
            set.removeChild (0, nullptr);
            device->addOscInput();
            settle();
        }
    }

    EXPECT_EQ (device->getNumDefinitions(), 4);

    const auto id = device->getUniqueId();
    // The weak pointer does not keep the device alive, so it can tell whether anything else still
    // does.
    const std::weak_ptr<OSCInterface> watched = device;
    // The test gives up its own reference first; otherwise the device would outlive its removal
    // from the manager and the check below would fail.
    device.reset();
    manager().removeDeviceWithUniqueId (id);
    settle();
    EXPECT_TRUE (watched.expired());

    // The flood is stopped only now, so the device was taken down under arriving datagrams.
    // Destroying a std::thread that has not been joined ends the program, so no check between its
    // start and the join may return early.
    sending.store (false);
    flood.join();
}
