/*
 * Stands in for glove hardware: the overrides put each call in a list through record, and tests
 * copy, empty or count that list, all under one lock. The factories registered here fix the
 * generation for a type, while the node's own type decides what the glove calls itself. Training
 * runs synthetic postures through the glove's own flex processing.
 */
#include "support/TestGlove.h"

#include "devices/DeviceManager.h"
#include "support/SyntheticPostures.h"

TestGlove::TestGlove (DeviceManager& manager, const juce::ValueTree& node, int generation)
    : Glove (manager, node, typeOf (node, generation), "Test Glove", generation, makeEffects())
{
    // By now the lock and the list exist, so an override that the base runs from here can record
    // its call.
    setTree (node);
}

juce::Identifier TestGlove::typeOf (const juce::ValueTree& node, int generation)
{
    // The stored type wins, so a glove made through registerAs keeps the type it was registered
    // for. Without one, generation 1 gives TestGlove2025 and any other number TestGlove.
    const auto stored = node[IDs::DeviceType].toString();
    return stored.isNotEmpty() ? juce::Identifier (stored) : (generation == 1 ? type2025 : type);
}

std::vector<HapticEffect> TestGlove::makeEffects()
{
    return { { 47, "Strong Click" }, { 12, "Soft Bump" }, { 83, "Ramp Up" } };
}

void TestGlove::registerAs (DeviceManager& devices, const juce::Identifier& gloveType, int generation)
{
    // The generation is captured by value because the factory is used after this call has
    // returned.
    devices.registerDeviceKind (gloveType, "Test Glove",
                                [generation] (const juce::ValueTree& node, DeviceManager& manager)
                                { return std::make_shared<TestGlove> (manager, node, generation); });
}

void TestGlove::registerKinds (DeviceManager& devices)
{
    devices.registerDeviceKind (type, "Test Glove",
                                [] (const juce::ValueTree& node, DeviceManager& manager)
                                { return std::make_shared<TestGlove> (manager, node, 0); });
    devices.registerDeviceKind (type2025, "Test Glove 2025",
                                [] (const juce::ValueTree& node, DeviceManager& manager)
                                { return std::make_shared<TestGlove> (manager, node, 1); });
}

juce::ValueTree TestGlove::makeNode (const juce::Identifier& gloveType, int hand)
{
    juce::ValueTree node (IDs::DEVICE);
    node.setProperty (IDs::DeviceType, gloveType.toString(), nullptr);

    // Hand 0 is stored; any negative number leaves the property out.
    if (hand >= 0)
        node.setProperty (IDs::Hand, hand, nullptr);

    return node;
}

void TestGlove::trainPostures (SyntheticPostures& postures, int examplesOfEach)
{
    for (int p = 0; p < postures.getNumPostures(); ++p)
    {
        for (int k = 0; k < examplesOfEach; ++k)
        {
            auto example = postures.example (p);
            // The frame goes in first: addExampleOfPosture is given only the posture's number, not
            // the values.
            processFlexSensorValues (example);
            getPostureClassifier().addExampleOfPosture (p);
        }
    }

    getPostureClassifier().train();
}

void TestGlove::record (Call call)
{
    const std::lock_guard<std::mutex> l (lock);
    calls.push_back (std::move (call));
}

std::vector<TestGlove::Call> TestGlove::getCalls() const
{
    const std::lock_guard<std::mutex> l (lock);
    return calls;
}

std::vector<TestGlove::Call> TestGlove::takeCalls()
{
    const std::lock_guard<std::mutex> l (lock);
    // Taking and emptying are one step under the lock, so no call recorded in between is lost.
    return std::exchange (calls, {});
}

int TestGlove::countCalls (const juce::String& name) const
{
    const std::lock_guard<std::mutex> l (lock);
    // Compares names only: two "solid" calls with different colours count as 2.
    return (int) std::count_if (calls.begin(), calls.end(), [&] (const Call& c) { return c.name == name; });
}
