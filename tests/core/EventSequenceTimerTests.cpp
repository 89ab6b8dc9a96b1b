/*
 * Checks a timer that plays numbered events, first through the device thread under a hand-moved
 * clock, then by calling its tick directly.
 */
#include "core/EventSequenceTimer.h"
#include "support/EngineTest.h"

using EventSequenceOnDeviceThread = EngineTest;

TEST_F (EventSequenceOnDeviceThread, PlaysEachIndexOneIntervalApartThenFinishes)
{
    auto sequence = std::make_shared<EventSequenceTimer> (3, 100);
    juce::StringArray played;
    const auto origin = clock.getMillisecondCounter();
    sequence->onEvent = [&] (int index)
    { played.add (juce::String (index) + "@" + juce::String ((int) (clock.getMillisecondCounter() - origin))); };
    manager().addIntervalTimer (sequence);

    // The thread runs before the clock moves, so pass 100 sees exactly 100 ms and plays index 0;
    // the passes after 300 show that nothing more is played.
    for (int ms = 0; ms <= 500; ++ms)
    {
        runDeviceThread();
        clock.advance (1);
    }

    EXPECT_EQ (played, juce::StringArray ({ "0@100", "1@200", "2@300" }));
    EXPECT_TRUE (sequence->isFinished());
    EXPECT_EQ (manager().getNumIntervalTimers(), 0);
}

TEST (EventSequenceTimer, EmptySequenceStillPlaysItsFirstEvent)
{
    EventSequenceTimer sequence (0, 10);
    std::vector<int> played;
    sequence.onEvent = [&] (int index) { played.push_back (index); };
    // A true result means the sequence is over: with a count of 0 that is the first tick, with 2
    // the second.
    EXPECT_TRUE (sequence.tick());
    EXPECT_EQ (played, std::vector<int> { 0 });

    EventSequenceTimer silent (2, 10); // no callback set
    EXPECT_FALSE (silent.tick());
    EXPECT_TRUE (silent.tick());
}
