/*
 * Checks how an output that passes values to a device follows the device its tree node names by
 * id. The fixture tests write ids, identifiers and settings into one shared node, then read back
 * the node's Valid flag, the device being listened to and the values a TestDevice recorded. Sends
 * for the device thread are queued and then drained, and removals run when the message loop is
 * pumped. The last test has no fixture: it runs a real device thread and rewrites the settings
 * while that thread sends.
 */
#include "core/ModelIDs.h"
#include "engine/KorvelEngine.h"
#include "model/Project.h"
#include "outputs/DeviceFeedbackOutputDevice.h"
#include "support/EngineTest.h"

#include <thread>

namespace
{
class DeviceFeedbackOutput : public ProjectEngineTest
{
protected:
    // The manager hands back a general device pointer; the cast gives tests the recorded feedback
    // values, and would be null for any other kind of device.
    std::shared_ptr<TestDevice> addDevice()
    {
        return std::dynamic_pointer_cast<TestDevice> (manager().addNewDevice (TestDevice::type.toString(), 3));
    }

    /** Takes the device's node out of the project, as the user's removal does, and lets the removal run. */
    void removeDevice (const std::shared_ptr<TestDevice>& device)
    {
        // The caller's shared_ptr keeps the device object alive past its removal, so a test can
        // still ask what it received.
        manager().getDeviceManagerTree().removeChild (device->getTree(), nullptr);
        testing_support::pumpMessages();
    }

    std::shared_ptr<DeviceFeedbackOutputDevice> makeOutput (int deviceId)
    {
        // The id goes in before the output is built, so the output finds its device at
        // construction and not through a property change. A ValueTree is a shared handle, so later
        // edits to the fixture's node reach the output.
        node.setProperty (IDs::DeviceUniqueId, deviceId, nullptr);
        return std::make_shared<DeviceFeedbackOutputDevice> (node, *engine);
    }

    // A property that was never set reads as false, so true means something has written it.
    bool valid() const { return (bool) node[IDs::Valid]; }

    juce::ValueTree node { IDs::DEVICEFEEDBACKOUTPUT };
};
} // namespace

TEST_F (DeviceFeedbackOutput, NewNodeNamesNoDeviceAndIsValid)
{
    auto output = std::make_shared<DeviceFeedbackOutputDevice> (node, *engine);

    // A ValueTree keeps properties in the order they were first set, so comparing by index fixes
    // the order in which the constructor adds them to the empty node.
    const juce::Identifier order[] = { IDs::Mute,        IDs::Solo, IDs::DeviceUniqueId, IDs::OutputIdentifier,
                                       IDs::OutputValue, IDs::Valid };
    ASSERT_EQ (node.getNumProperties(), 6);

    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (node.getPropertyName (i), order[i]);

    EXPECT_EQ ((int) node[IDs::DeviceUniqueId], -1);
    EXPECT_EQ (node[IDs::OutputIdentifier].toString(), "NULL");
    EXPECT_EQ ((int) node[IDs::OutputValue], -1);
    EXPECT_TRUE (valid());
    // An id of -1 means that no device is chosen, which counts as valid. An id the project lacks
    // counts as missing.
    EXPECT_FALSE (output->isDeviceMissing());

    output->sendValueToOutput (1.0f); // no device: nothing to call, nothing breaks
}

TEST_F (DeviceFeedbackOutput, SendsTheValueWithTheCurrentIdentifierAndSettingOnTheDeviceThread)
{
    auto device = addDevice();
    node.setProperty (IDs::OutputIdentifier, TestDevice::ledOutput.toString(), nullptr);
    node.setProperty (IDs::OutputValue, "ff00ff00", nullptr);
    auto output = makeOutput (device->getUniqueId());

    // The lambda holds its own shared_ptr, so the output lives until the queued call has run.
    // Draining before the edits below makes the first send use the first settings.
    manager().callOnDeviceThread ([output] { output->sendValueToOutput (0.75f); });
    drainDeviceThread();

    // Edits reach the next send; a setting of any type goes along as it is.
    node.setProperty (IDs::OutputIdentifier, "Vibration", nullptr);
    node.setProperty (IDs::OutputValue, juce::var (juce::Array<juce::var> { 1, 2 }), nullptr);
    manager().callOnDeviceThread ([output] { output->sendValueToOutput (-2.0f); });
    drainDeviceThread();

    const auto received = device->getFeedbackValues();
    ASSERT_EQ (received.size(), 2u);
    EXPECT_EQ (received[0].output, TestDevice::ledOutput);
    EXPECT_EQ (received[0].value.toString(), "ff00ff00");
    EXPECT_FLOAT_EQ (received[0].x, 0.75f);
    EXPECT_EQ (received[1].output, juce::Identifier ("Vibration"));
    ASSERT_TRUE (received[1].value.isArray());
    EXPECT_EQ (received[1].value.size(), 2);
    EXPECT_FLOAT_EQ (received[1].x, -2.0f);

    // Another device named: the first hears nothing more.
    auto other = addDevice();
    node.setProperty (IDs::DeviceUniqueId, other->getUniqueId(), nullptr);
    manager().callOnDeviceThread ([output] { output->sendValueToOutput (1.0f); });
    drainDeviceThread();
    // Still the two values from before, so the third send went to the newly named device alone.
    EXPECT_EQ (device->getFeedbackValues().size(), 2u);
    EXPECT_EQ (other->getFeedbackValues().size(), 1u);
}

TEST_F (DeviceFeedbackOutput, ValidOnlyWhileTheNamedDeviceIsInTheProject)
{
    auto device = addDevice();
    auto output = makeOutput (device->getUniqueId());
    EXPECT_TRUE (valid());

    node.setProperty (IDs::DeviceUniqueId, device->getUniqueId() + 1, nullptr); // an id the project lacks
    EXPECT_FALSE (valid());
    EXPECT_TRUE (output->isDeviceMissing());

    node.setProperty (IDs::DeviceUniqueId, -1, nullptr);
    EXPECT_TRUE (valid());

    node.setProperty (IDs::DeviceUniqueId, device->getUniqueId(), nullptr);
    EXPECT_TRUE (valid());
    removeDevice (device);
    EXPECT_FALSE (valid());
    // The node goes on naming the removed id, so the device is missing, unlike the -1 case above.
    EXPECT_TRUE (output->isDeviceMissing());

    // The test still holds the removed device, so a value sent to it by mistake would show up in
    // its list.
    manager().callOnDeviceThread ([output] { output->sendValueToOutput (1.0f); });
    drainDeviceThread();
    EXPECT_TRUE (device->getFeedbackValues().empty());
}

TEST_F (DeviceFeedbackOutput, OutputLoadedWithItsDeviceNamedHearsTheDevicesRemoval)
{
    auto device = addDevice();
    node.setProperty (IDs::DeviceUniqueId, device->getUniqueId(), nullptr);
    node.setProperty (IDs::OutputIdentifier, TestDevice::ledOutput.toString(), nullptr);
    auto loaded = juce::ValueTree::fromXml (node.toXmlString()); // ids come back as text
    // The output gets the parsed copy, a separate tree from the fixture's node, so the check at
    // the end reads Valid from the copy and not through valid().
    auto output = std::make_shared<DeviceFeedbackOutputDevice> (loaded, *engine);

    EXPECT_EQ (output->getListenedDevice(), device);
    output->sendValueToOutput (0.5f);
    ASSERT_EQ (device->getFeedbackValues().size(), 1u);
    EXPECT_EQ (device->getFeedbackValues()[0].output, TestDevice::ledOutput);

    removeDevice (device);
    EXPECT_FALSE ((bool) loaded[IDs::Valid]);
}

TEST_F (DeviceFeedbackOutput, ChangingTheDeviceMovesTheRegistration)
{
    auto a = addDevice();
    auto b = addDevice();
    auto output = makeOutput (a->getUniqueId());
    node.setProperty (IDs::DeviceUniqueId, b->getUniqueId(), nullptr);
    EXPECT_EQ (output->getListenedDevice(), b);

    // The output has moved to b, so losing a must not touch Valid. A registration left behind on a
    // would clear it here.
    removeDevice (a);
    EXPECT_TRUE (valid());
    EXPECT_FALSE (output->isDeviceMissing());

    removeDevice (b);
    EXPECT_FALSE (valid());
}

TEST_F (DeviceFeedbackOutput, ReleaseFromAnotherThreadUnregistersOnTheMessageThread)
{
    auto device = addDevice();
    auto output = makeOutput (device->getUniqueId());
    // Observes the output's lifetime without prolonging it.
    std::weak_ptr<DeviceFeedbackOutputDevice> watch = output;

    // The mapping output's release hook runs on the device thread, then the mapping output lets go.
    std::thread ([output] { output->releaseDeviceReference(); }).join();
    // The thread and its lambda are gone after the join, so this drops the last reference the test
    // holds. Whatever still keeps the output alive comes from releaseDeviceReference().
    output = nullptr;
    EXPECT_FALSE (watch.expired()); // kept until the message thread has unregistered it

    testing_support::pumpMessages();
    EXPECT_TRUE (watch.expired());

    // Set by hand so that an output still registered would be caught: hearing the removal would
    // turn it back to false.
    node.setProperty (IDs::Valid, true, nullptr);
    removeDevice (device); // would call the freed object if it were still registered
    EXPECT_TRUE (valid());
}

TEST_F (DeviceFeedbackOutput, DroppedOrDetachedOutputsAreNoLongerCalledByTheirDevice)
{
    auto device = addDevice();

    // Deleted on the message thread.
    makeOutput (device->getUniqueId());

    // Taken out of its mapping output while something else still holds it.
    juce::ValueTree mappingOutput (IDs::MAPPINGOUTPUT);
    mappingOutput.appendChild (node, nullptr);
    auto held = makeOutput (device->getUniqueId());
    // Leaving the parent node is enough to end the listening, even though held keeps the output
    // itself alive.
    mappingOutput.removeChild (node, nullptr);
    EXPECT_EQ (held->getListenedDevice(), nullptr);

    // Both outputs were built on this same node, so a late call to either one would clear the
    // flag.
    node.setProperty (IDs::Valid, true, nullptr);
    removeDevice (device);
    EXPECT_TRUE (valid());
}

TEST (DeviceFeedbackOutputThreads, SettingsReplacedWhileTheDeviceThreadSends)
{
    auto engine = std::make_unique<KorvelEngine> (Engine::Options { .runsDeviceThread = true });
    // Without the fixture, the kind has to be registered here before the manager is asked to make
    // one.
    TestDevice::registerKind (engine->devices());
    auto project = std::make_unique<Project> (*engine);
    project->loadProject (Project::createEmptyProjectTree());
    auto device = engine->devices().addNewDevice (TestDevice::type.toString(), 3);

    juce::ValueTree node (IDs::DEVICEFEEDBACKOUTPUT);
    node.setProperty (IDs::DeviceUniqueId, device->getUniqueId(), nullptr);
    auto output = std::make_shared<DeviceFeedbackOutputDevice> (node, *engine);

    std::atomic<bool> stop { false };
    std::atomic<int> sends { 0 };
    std::function<void()> sendAgain;
    auto& devices = engine->devices(); // the device thread ends before it goes
    // Each run queues the next, which keeps the device thread sending until stop is set. The
    // captures are references to locals, so the engine must end that thread before this function
    // returns.
    sendAgain = [&]
    {
        output->sendValueToOutput (1.0f);
        ++sends;

        if (! stop.load())
            devices.callOnDeviceThread (sendAgain);
    };
    devices.callOnDeviceThread (sendAgain);

    // Makes at least 20,000 edits and goes on until 100 sends have run, so a device thread that is
    // slow to start still overlaps with the edits.
    for (int i = 0; i < 20000 || sends.load() < 100; ++i)
    {
        // New strings each time, so a torn copy would read freed text.
        node.setProperty (IDs::OutputIdentifier, "Output" + juce::String (i), nullptr);
        node.setProperty (IDs::OutputValue, "Setting" + juce::String (i), nullptr);
    }

    stop = true;
    project = nullptr; // the project goes before the engine, as in the program
    engine = nullptr;  // the device thread ends

    // The device thread has ended, so nothing adds to the list while it is read; the local
    // shared_ptr kept the device alive past the engine.
    for (auto& received : std::dynamic_pointer_cast<TestDevice> (device)->getFeedbackValues())
    {
        const auto name = received.output.toString();
        // "NULL" is the identifier a new node starts with, so sends that ran before the first edit
        // carry it.
        EXPECT_TRUE (name == "NULL" || name.startsWith ("Output")) << name;
    }

    EXPECT_GE (sends.load(), 100);
}
