/*
 * Drives one input combination over a test device on a manual clock. SetUp takes the clock's time
 * as the origin that now() and the recorder both count from, and bind() makes the combination.
 * After that play() alternates at() and send(), which both settle, so one step's effects are
 * delivered before the next begins.
 */
#include "support/CombinationTest.h"

#include "core/ModelIDs.h"

void CombinationTest::SetUp()
{
    EngineTest::SetUp();
    device = addTestDevice();
    origin = clock.getMillisecondCounter();
    recorder.setOrigin (origin);
}

void CombinationTest::TearDown()
{
    combination.reset();
    device.reset();
    EngineTest::TearDown();
}

juce::ValueTree CombinationTest::makeCombinationTree (const std::vector<Input>& inputs) const
{
    juce::ValueTree combinationTree (IDs::INPUTCOMBINATION);

    for (auto& in : inputs)
    {
        auto node = InputIdentifier::createTree (in.deviceUniqueId != 0 ? in.deviceUniqueId : device->getUniqueId(), {},
                                                 in.input.toString(), (int) in.type);

        if (in.inverted)
            node.setProperty (IDs::Inverted, true, nullptr);

        combinationTree.appendChild (node, nullptr);
    }

    return combinationTree;
}

void CombinationTest::bind (const std::vector<Input>& inputs)
{
    tree = makeCombinationTree (inputs);
    combination = std::make_shared<InputCombination> (manager());
    // The listener goes in before the tree, so that it also hears anything told during binding.
    combination->addListener (&recorder);
    combination->setTree (tree);
    settle();
}

void CombinationTest::send (const juce::Identifier& input, float value)
{
    device->setInputValueFloat (input, value);
    settle();
}

void CombinationTest::play (const std::vector<Step>& steps)
{
    for (auto& step : steps)
    {
        // Time never runs back: a step whose ms has already passed is sent at the present time.
        at (step.ms);
        send (step.input, step.value);
    }
}

void CombinationTest::at (int ms)
{
    // A millisecond at a time, so that every task a timer posts runs at the time it fell due.
    while (now() < ms)
    {
        advance (1);
        settle();
    }

    settle();
}
