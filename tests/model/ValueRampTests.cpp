/*
 * Runs value ramps and records what they pass to onValue, first ticked by hand, then as an
 * interval timer on the device thread. A ramp makes one step for each whole 10 ms of its duration,
 * and the tests check the number of steps, their values and that the last one is the target
 * exactly.
 */
#include "model/ValueRamp.h"
#include "support/EngineTest.h"

namespace
{
std::vector<float> run (ValueRamp& ramp)
{
    std::vector<float> values;
    // Refers to the local vector, so a ramp that is ticked again later needs a new callback first;
    // another run() sets one.
    ramp.onValue = [&] (float v) { values.push_back (v); };

    // The limit of 1000 ticks keeps a ramp that never finishes from hanging the test.
    for (int i = 0; i < 1000 && ! ramp.isFinished(); ++i)
        if (ramp.tick())
            break;

    return values;
}
} // namespace

TEST (ValueRamp, StepsToTheTargetAndLandsOnItExactly)
{
    struct Case
    {
        float start, target;
        int durationMs;
        std::vector<float> expected;
    };

    // 40 ms make 4 steps of -1. Durations under one step, even negative ones, still make a single
    // step that lands on the target.
    const Case cases[] = {
        { 2.0f, -2.0f, 40, { 1.0f, 0.0f, -1.0f, -2.0f } },
        { 0.0f, 1.0f, 100, { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f } },
        { 0.0f, 5.0f, 15, { 5.0f } }, // 15 / 10 truncates to one step
        { 0.0f, 5.0f, 5, { 5.0f } },
        { 0.0f, 5.0f, -20, { 5.0f } },
        { 3.0f, 3.0f, 100, { 3.0f } }, // nothing to do: the target once
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.start) + " to " + juce::String (c.target) + " in " + juce::String (c.durationMs));
        ValueRamp ramp (c.start, c.target, c.durationMs);
        const auto values = run (ramp);
        ASSERT_EQ (values.size(), c.expected.size());

        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_NEAR (values[i], c.expected[i], 1.0e-6f);

        EXPECT_EQ (values.back(), c.target); // exactly
    }
}

TEST (ValueRamp, ARestartedRampRunsLikeANewOne)
{
    ValueRamp ramp (2.0f, -2.0f, 40);
    run (ramp);
    ramp.stop();
    ASSERT_TRUE (ramp.isFinished());

    ramp.restart (0.0f, 1.0f, 20);
    EXPECT_FALSE (ramp.isFinished());
    EXPECT_EQ (ramp.getNumSteps(), 2);
    EXPECT_EQ (run (ramp), (std::vector<float> { 0.5f, 1.0f }));
}

using ValueRampOnDeviceThread = EngineTest;

TEST_F (ValueRampOnDeviceThread, ResetRampOf500MsRuns50StepsOf10Ms)
{
    auto ramp = std::make_shared<ValueRamp> (127.0f, 0.0f, 500);
    std::vector<std::pair<int, float>> steps;
    const auto origin = clock.getMillisecondCounter();
    ramp->onValue = [&] (float v) { steps.emplace_back ((int) (clock.getMillisecondCounter() - origin), v); };
    manager().addIntervalTimer (ramp);
    EXPECT_EQ (ramp->getInterval(), 10);

    // The device thread runs before the clock moves, so a step is recorded at its own millisecond.
    // Going on to 600 would reveal a step after the last one at 500.
    for (int ms = 0; ms <= 600; ++ms)
    {
        runDeviceThread();
        clock.advance (1);
    }

    ASSERT_EQ (steps.size(), 50u);
    EXPECT_EQ (steps.front().first, 10);
    // One step of 127 / 50 = 2.54 below the start.
    EXPECT_NEAR (steps.front().second, 124.46f, 1.0e-4f);
    EXPECT_EQ (steps.back(), std::make_pair (500, 0.0f));
    EXPECT_EQ (manager().getNumIntervalTimers(), 0);
}
