/*
 * Exercises a device's inputs from setting a value to its delivery. A value set on an input
 * becomes its last value at once and is queued as an event, which the tests read back with
 * popEvent or hand to input listeners through processQueuedEvents. Events refer to inputs by their
 * position in the input table, so several tests rebuild or grow that table and check what happens
 * to queued events, held inputs and replaced tables. The rest covers ids, outputs, and the order
 * and thread on which listeners hear of status and removal.
 */
#include "support/EngineTest.h"

class DeviceTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        device = addTestDevice();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use the
        // pointer unchecked.
        ASSERT_NE (device, nullptr);
    }

    // The manager lists this device too, so removing it there does not end its life while this
    // pointer is held.
    std::shared_ptr<TestDevice> device;
};

// The loop queues 0 to 16382, which fills the queue. The extra -1 is refused and does not push out
// the oldest event, so the last value popped is still 16382. The literal 16383 makes a change of
// the capacity constant show up here.
TEST_F (DeviceTest, QueueHolds16383EventsAndDropsTheNext)
{
    for (int i = 0; i < InputEventFifo::capacity; ++i)
        device->setInputValueFloat (TestDevice::movement1, (float) i);

    EXPECT_EQ (device->getNumQueuedEvents(), 16383);
    device->setInputValueFloat (TestDevice::movement1, -1.0f);
    EXPECT_EQ (device->getNumQueuedEvents(), 16383);

    DeviceInputEvent e;
    // A value that is never queued, so a queue that yields nothing cannot pass the final check.
    float last = -2.0f;
    while (device->popEvent (e))
        last = e.value;
    EXPECT_EQ (last, 16382.0f);
}

TEST_F (DeviceTest, IntValueIsQueuedAsFloatWithTheInputsKind)
{
    device->setInputValueInt (TestDevice::qualifier2, 3);
    DeviceInputEvent e;
    ASSERT_TRUE (device->popEvent (e));
    EXPECT_EQ (e.inputIndex, 3);
    EXPECT_EQ (e.value, 3.0f);
    EXPECT_EQ (e.kind, (int) DeviceInputType::Qualifier);
    // The last value is already set although processQueuedEvents has not run.
    EXPECT_EQ (device->getInput (3)->getLastValue(), 3.0f);
}

TEST_F (DeviceTest, MutedDeviceQueuesNothingUntilUnmuted)
{
    device->getTree().setProperty (IDs::Mute, true, nullptr);
    device->setInputValueFloat (TestDevice::movement1, 0.5f);
    EXPECT_EQ (device->getNumQueuedEvents(), 0);

    device->getTree().setProperty (IDs::Mute, false, nullptr);
    // The count becomes 1 and not 2: the value set while muted was dropped, not kept for later.
    device->setInputValueFloat (TestDevice::movement1, 0.5f);
    EXPECT_EQ (device->getNumQueuedEvents(), 1);
}

TEST_F (DeviceTest, UnknownIdentifierChangesNothing)
{
    device->setInputValueFloat (juce::Identifier ("NoSuchInput"), 1.0f);
    device->setInputValueInt (juce::Identifier ("NoSuchInput"), 1);
    // The test device has inputs 0 to 6, so 99 lies past the end of the table.
    device->setInputValueFloat (99, 1.0f);
    EXPECT_EQ (device->getNumQueuedEvents(), 0);
    // Input 0 is checked because a failed lookup taken as index 0 would write there.
    EXPECT_EQ (device->getInput (0)->getLastValue(), 0.0f);
}

// A frame of several inputs, queued with one look at the table, is queued as the single calls would queue it:
// in its order, an index the device lacks skipped, nothing at all while the device is muted.
TEST_F (DeviceTest, ValuesOfSeveralInputsAreQueuedInTheirOrder)
{
    const auto movement = device->getIndexOfInput (TestDevice::movement1);
    const auto qualifier = device->getIndexOfInput (TestDevice::qualifier2);
    // The qualifier appears twice on purpose: both values must come out as separate events, not
    // merged into the newer one.
    const Device::InputValue frame[] { { qualifier, 1.0f }, { 99, 2.0f }, { movement, 0.25f }, { qualifier, 0.0f } };

    device->getTree().setProperty (IDs::Mute, true, nullptr);
    device->setInputValues (frame);
    EXPECT_EQ (device->getNumQueuedEvents(), 0);

    device->getTree().setProperty (IDs::Mute, false, nullptr);
    device->setInputValues (frame);

    const std::pair<int, float> expected[] { { qualifier, 1.0f }, { movement, 0.25f }, { qualifier, 0.0f } };

    for (const auto& [index, value] : expected)
    {
        DeviceInputEvent e;
        ASSERT_TRUE (device->popEvent (e));
        EXPECT_EQ (e.inputIndex, index);
        EXPECT_EQ (e.value, value);
        EXPECT_EQ (e.kind, device->getInput (index)->getKind());
    }

    // A fourth pop must fail, which shows that index 99 left no blank event and that the muted
    // frame was not queued late.
    DeviceInputEvent none;
    EXPECT_FALSE (device->popEvent (none));
    EXPECT_EQ (device->getInput (movement)->getLastValue(), 0.25f);
    // The later entry in the frame wins, so the last value is 0 and not 1.
    EXPECT_EQ (device->getInput (qualifier)->getLastValue(), 0.0f);
}

TEST_F (DeviceTest, InputTableFollowsTheOrderOfAdding)
{
    EXPECT_EQ (device->getIndexOfInput (TestDevice::set1), 6);
    EXPECT_EQ (device->getInput (6)->getKind(), (int) DeviceInputType::QualifierSet);
    EXPECT_EQ (device->getInput (6)->getGroup(), -1);

    // Grouped and ungrouped inputs share one run of indices: after the seven existing inputs, Fist
    // gets 7 and Loose gets 8. Groups are numbered separately from 0, and -1 stands both for an
    // input without a group and for an unknown identifier.
    auto group = device->addInputGroup ("Posture");
    device->addInputToGroup (group, "Fist", {}, (int) DeviceInputType::Qualifier);
    device->addInputOfKind ("Loose", "Loose", (int) DeviceInputType::Event);

    EXPECT_EQ (device->getIndexOfInput ("Fist"), 7);
    EXPECT_EQ (device->getIndexOfInput ("Loose"), 8);
    EXPECT_EQ (device->getGroupOfInput ("Fist"), 0);
    EXPECT_EQ (device->getInputGroupName (0), "Posture");
    ASSERT_EQ (device->getInputsInGroup (0).size(), 1);
    EXPECT_EQ (device->getInput (7)->getName(), "Fist"); // empty display name falls back to the identifier
    EXPECT_EQ (device->getIndexOfInput ("Missing"), -1);
    EXPECT_EQ (device->getGroupOfInput ("Missing"), -1);
    EXPECT_EQ (device->getInput (99), nullptr);
}

TEST_F (DeviceTest, OutputsAreFoundByIndexAndIdentifier)
{
    EXPECT_EQ (device->getNumOutputs(), 1);
    EXPECT_EQ (device->getOutputWithIdentifier (TestDevice::ledOutput), device->getOutput (0));
    EXPECT_EQ (device->getOutputWithIdentifier ("Vibration"), nullptr);
    // With one output, index 1 is the first past the end and gives null, as an unknown identifier
    // does.
    EXPECT_EQ (device->getOutput (1), nullptr);
}

TEST_F (DeviceTest, BindingToAStoredNodeKeepsItsUniqueId)
{
    auto node = TestDevice::makeNode();
    // The id has to be in the node before createDevice binds to it, or there would be no stored id
    // to keep.
    node.setProperty (IDs::DeviceUniqueId, 12345, nullptr);
    auto stored = manager().createDevice (node);
    ASSERT_NE (stored, nullptr);
    EXPECT_EQ (stored->getUniqueId(), 12345);
    EXPECT_EQ (manager().getDeviceWithUniqueId (12345), stored);

    EXPECT_GE (device->getUniqueId(), 10000);
    EXPECT_LE (device->getUniqueId(), 65534);
    EXPECT_EQ (device->getTree()[IDs::UserDeviceName].toString(), "Test Device");
    EXPECT_EQ (device->connectionRequests, 1);
}

// The queue holds events for indices 6 and 0 when the table shrinks to one input. Index 6 then has
// no input and is skipped, while index 0 still reaches the listener with 2.0.
TEST_F (DeviceTest, EventBeyondTheInputTableIsSkipped)
{
    RecordingInputListener listener;
    device->addInputListener (0, &listener);
    device->setInputValueFloat (TestDevice::set1, 1.0f); // index 6
    device->setInputValueFloat (TestDevice::event1, 2.0f);

    device->clearInputs();
    device->addInputOfKind (TestDevice::event1, "Event 1", (int) DeviceInputType::Event);
    // Registered again after the rebuild; the single 2.0 expected below also shows that the
    // earlier registration adds no second delivery.
    device->addInputListener (0, &listener);
    device->processQueuedEvents();

    EXPECT_EQ (listener.getValues(), std::vector<float> ({ 2.0f }));
}

TEST_F (DeviceTest, RemovalTellsDeviceListenersThenInputListeners)
{
    struct Order final : Device::Listener
    {
        void deviceRemoved (int id) override { ids.push_back (id); }
        std::vector<int> ids;
    } deviceListener;

    RecordingInputListener inputListener;
    device->addListener (&deviceListener);
    device->addInputListener (2, &inputListener);
    device->addInputListener (2, &inputListener); // one entry only

    const auto id = device->getUniqueId();
    manager().removeDeviceWithUniqueId (id);
    device.reset(); // the device may be gone before its input listeners hear of it

    // Device listeners are told during the removal call itself, so the id is here before the
    // device thread has been drained.
    EXPECT_EQ (deviceListener.ids, std::vector<int> ({ id }));
    EXPECT_TRUE (inputListener.getRemovedDevices().empty()) << "input listeners hear it on the device thread";
    EXPECT_EQ (manager().getDevices().size(), 0u);

    // The input listener is a local passed by address, so the pending notice must run before the
    // test returns. The single id received also shows that registering twice does not notify
    // twice.
    drainDeviceThread();
    EXPECT_EQ (inputListener.getRemovedDevices(), std::vector<int> ({ id }));
}

TEST_F (DeviceTest, InputHeldAcrossARebuildStaysValidAndTheOldTableGoesOnTheNextPass)
{
    auto held = device->getInput (device->getIndexOfInput (TestDevice::qualifier2));
    std::weak_ptr<DeviceInput> watched = held;
    // Building the test device may already have retired tables, so the later check compares with
    // this count instead of a fixed number.
    const auto tablesBefore = device->getNumRetiredInputTables();

    device->clearInputs();
    device->addInputOfKind (TestDevice::movement1, "Moved", (int) DeviceInputType::Movement);

    EXPECT_EQ (device->getNumInputs(), 1);
    EXPECT_EQ (device->getIndexOfInput (TestDevice::qualifier2), -1);
    EXPECT_EQ (device->getIndexOfInput (TestDevice::movement1), 0);
    EXPECT_EQ (held->getIdentifier(), TestDevice::qualifier2);
    EXPECT_EQ (held->getName(), "Qualifier 2");
    EXPECT_GT (device->getNumRetiredInputTables(), tablesBefore);

    // No event is queued here; the pass alone is enough to let go of the retired tables.
    device->processQueuedEvents();
    EXPECT_EQ (device->getNumRetiredInputTables(), 0);
    EXPECT_FALSE (watched.expired()) << "still held here";

    // With the old table gone, this pointer is the last owner. If a table still kept the input,
    // the weak pointer would not expire.
    held.reset();
    EXPECT_TRUE (watched.expired());
}

TEST_F (DeviceTest, TableGrowsBeyondItsFirstRoomKeepingEveryInputAndGroup)
{
    std::vector<Device::InputGroup> groups;

    for (int g = 0; g < 40; ++g)
        groups.push_back (device->addInputGroup ("Group " + juce::String (g)));

    // Inputs are dealt round the 40 groups, so Grown43 goes to group 43 % 40 = 3 and gets index 7
    // + 43 = 50.
    for (int i = 0; i < 300; ++i)
        device->addInputToGroup (groups[(size_t) i % groups.size()], "Grown" + juce::String (i), {},
                                 (int) DeviceInputType::Event);

    ASSERT_EQ (device->getNumInputs(), 7 + 300);
    ASSERT_EQ (device->getNumInputGroups(), 40);
    EXPECT_EQ (device->getIndexOfInput (TestDevice::event1), 0);

    for (int i = 0; i < 300; ++i)
    {
        const juce::Identifier id ("Grown" + juce::String (i));
        ASSERT_EQ (device->getIndexOfInput (id), 7 + i);
        ASSERT_EQ (device->getGroupOfInput (id), i % 40);
    }

    EXPECT_EQ (device->getInputGroupName (39), "Group 39");
    EXPECT_EQ (device->getInputGroupName (40), juce::String());
    // Group 3 receives inputs 3, 43, 83 and so on up to 283, which makes 8. As 300 = 7 * 40 + 20,
    // groups 0 to 19 hold 8 inputs and the others 7.
    EXPECT_EQ (device->getInputsInGroup (3).size(), 8);

    device->setInputValueFloat (juce::Identifier ("Grown299"), 0.5f);
    DeviceInputEvent e;
    ASSERT_TRUE (device->popEvent (e));
    // 7 + 299: the last input added can be found by name and queued after all the growth.
    EXPECT_EQ (e.inputIndex, 306);
    EXPECT_EQ (e.kind, (int) DeviceInputType::Event);

    device->processQueuedEvents();
    EXPECT_EQ (device->getNumRetiredInputTables(), 0);
}

TEST_F (DeviceTest, StatusListenersReceiveWrappedValues)
{
    struct Status final : Device::StatusListener
    {
        void statusChanged (int id, const juce::Identifier& p, const juce::var& v) override
        {
            // A void var converts to an empty string, so it is spelled out to tell it from an
            // empty text value.
            calls.add (juce::String (id) + ":" + p.toString() + "=" + (v.isVoid() ? "void" : v.toString()));
        }
        juce::StringArray calls;
    } status;

    device->addStatusListener (&status);
    // A null listener must be ignored, or the calls that follow would go through it.
    device->addStatusListener (nullptr);
    device->callStatusListeners (IDs::BatteryPercentage, 0.5f);
    device->sendConnectionAttemptFailed();

    const auto id = juce::String (device->getUniqueId());
    EXPECT_EQ (status.calls.joinIntoString ("|"),
               id + ":BatteryPercentage=0.5|" + id + ":ConnectionAttemptFailed=void");
}

// Pins the numbers behind the kinds, which events and inputs carry as plain ints. 0 is not a kind
// and gives the error text, and a default-constructed event has kind 3, a movement.
TEST (DeviceInputType, NamesOfTheKinds)
{
    EXPECT_EQ (getInputTypeName (1), "Event");
    EXPECT_EQ (getInputTypeName (2), "Qualifier");
    EXPECT_EQ (getInputTypeName (3), "Movement");
    EXPECT_EQ (getInputTypeName (4), "Qualifier Set");
    EXPECT_EQ (getInputTypeName (0), "NAME ERROR");
    EXPECT_EQ (DeviceInputEvent().kind, 3);
}
