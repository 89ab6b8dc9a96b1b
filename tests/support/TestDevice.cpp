/*
 * Builds a device with a fixed set of inputs and one output, and keeps the feedback it is sent for
 * tests to read. The type that makeNode stores is the one registerKind registers, which ties such
 * a node to this class. Feedback is added and read under one lock.
 */
#include "support/TestDevice.h"

#include "devices/DeviceManager.h"

TestDevice::TestDevice (DeviceManager& manager, const juce::ValueTree& node) : StubDevice (manager, type, "Test Device")
{
    addInputOfKind (event1, "Event 1", (int) DeviceInputType::Event);
    addInputOfKind (event2, "Event 2", (int) DeviceInputType::Event);
    addInputOfKind (qualifier1, "Qualifier 1", (int) DeviceInputType::Qualifier);
    addInputOfKind (qualifier2, "Qualifier 2", (int) DeviceInputType::Qualifier);
    addInputOfKind (movement1, "Movement 1", (int) DeviceInputType::Movement);
    addInputOfKind (movement2, "Movement 2", (int) DeviceInputType::Movement);
    addInput (set1, "Set 1");
    addOutput (ledOutput, "LED Colour (Solid)", "ffffffff");
    // Comes last, so that whatever setting the tree looks up finds the inputs and the output in
    // place.
    setTree (node);
}

void TestDevice::registerKind (DeviceManager& manager)
{
    manager.registerDeviceKind (type, "Test Device",
                                [] (const juce::ValueTree& node, DeviceManager& owner)
                                { return std::make_shared<TestDevice> (owner, node); });
}

juce::ValueTree TestDevice::makeNode()
{
    juce::ValueTree node (IDs::DEVICE);
    node.setProperty (IDs::DeviceType, type.toString(), nullptr);
    return node;
}

void TestDevice::outputValueReceived (juce::Identifier& output, juce::var value, float x)
{
    const std::lock_guard<std::mutex> l (feedbackLock);
    feedbackValues.push_back ({ output, value, x });
}

std::vector<TestDevice::FeedbackValue> TestDevice::getFeedbackValues() const
{
    // The copy is made under the lock, so a caller can walk it while further values arrive.
    const std::lock_guard<std::mutex> l (feedbackLock);
    return feedbackValues;
}
