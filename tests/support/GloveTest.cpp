/*
 * Prepares an engine that can create test gloves, and turns what a glove has queued into lists a
 * test can compare, emptying the device's queue as it reads.
 */
#include "support/GloveTest.h"

void GloveTest::SetUp()
{
    EngineTest::SetUp();
    TestGlove::registerKinds (engine->devices());
}

std::shared_ptr<TestGlove> GloveTest::addGlove (const juce::Identifier& type, int hand)
{
    // Null when the manager's device is not a TestGlove, so a test should check it first.
    return std::dynamic_pointer_cast<TestGlove> (manager().createDevice (TestGlove::makeNode (type, hand)));
}

std::vector<std::pair<juce::Identifier, float>> GloveTest::takeEvents (Device& device)
{
    std::vector<std::pair<juce::Identifier, float>> events;
    DeviceInputEvent e;

    while (device.popEvent (e))
        events.emplace_back (device.getInput (e.inputIndex)->getIdentifier(), e.value);

    return events;
}

std::vector<float> GloveTest::takeValuesOf (Device& device, const juce::Identifier& input)
{
    std::vector<float> values;

    for (auto& [id, value] : takeEvents (device))
        if (id == input)
            values.push_back (value);

    return values;
}
