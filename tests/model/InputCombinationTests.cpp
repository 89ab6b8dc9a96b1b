/*
 * Plays timed values into an input combination and compares what a recording listener noted, as
 * lines such as "event 1 @0", with the lines expected. Most behaviour is a row of one table, run
 * through a single parameterized test. The tests after it cover what a list of values cannot
 * express: threshold, validity, removal while an end is pending, and which thread keeps time. They
 * move a driven clock by hand, so the times in the lines are exact; the last test runs on the real
 * device thread and therefore checks only how each line begins.
 */
#include "support/CombinationTest.h"

#include "core/ModelIDs.h"

namespace
{
using namespace combination_names;

struct Case
{
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    const char* description;
    std::vector<CombinationTest::Input> inputs;
    // Time, input and value. Times count from the start of the case; they are not pauses between
    // steps.
    std::vector<Step> steps;
    // The complete record in order. An empty list means that nothing at all may be told.
    std::vector<std::string> expected;
};

// In the first row the event at 0 passes, those at 50 and 99 come less than 100 ms after it and
// are dropped, and the one at 120 passes again; the ends follow at 0 + 250 and 120 + 250. With two
// event inputs the window is renewed by each value: 80 keeps it open until 180, so the other input
// at 170 still passes.
const Case cases[] = {
    { "EventsLatchFor100msAndEachEnds250msLater",
      "every event passes unless one passed less than 100 ms before; one end 250 ms after each",
      { { E1, T::Event } },
      { { 0, E1, 1.0f }, { 50, E1, 0.8f }, { 99, E1, 0.9f }, { 120, E1, 0.7f } },
      { "event 1 @0", "event 0.7 @120", "end @250", "end @370" } },
    { "SecondEventWithinWindowPassesWithItsValue",
      "second event within the first's window passes with its own value",
      { { E1, T::Event }, { E2, T::Event } },
      { { 0, E1, 1.0f }, { 60, E2, 0.6f } },
      { "event 0.6 @60", "end @310" } },
    { "SecondEventAfterWindowGivesNothing",
      "second event after the first's window closed gives nothing",
      { { E1, T::Event }, { E2, T::Event } },
      { { 0, E1, 1.0f }, { 150, E2, 0.6f } },
      {} },
    { "WindowClosesAfterLastValueOfAnInput",
      "the window closes 100 ms after the last value of an input",
      { { E1, T::Event }, { E2, T::Event } },
      { { 0, E1, 1.0f }, { 80, E1, 1.0f }, { 170, E2, 0.5f } },
      { "event 0.5 @170", "end @420" } },
    { "EventBelowThresholdStillPassesAndLatches",
      "an event below the threshold still passes and latches",
      { { E1, T::Event } },
      { { 0, E1, 0.1f }, { 50, E1, 0.9f } },
      { "event 0.1 @0", "end @250" } },
    { "InvertedHasNoEffectOnEventAndMovement",
      "inverted means nothing on event and movement inputs",
      { { E1, T::Event, true }, { M1, T::Movement, true } },
      { { 0, E1, 1.0f }, { 10, M1, 0.5f } },
      { "event 1 @0", "move 0.5 @10", "end @250" } },
    { "EventPassesOnlyWhileQualifierOn",
      "an event passes only while the qualifier is on",
      { { Q1, T::Qualifier }, { E1, T::Event } },
      { { 0, E1, 1.0f }, { 10, Q1, 1.0f }, { 20, E1, 1.0f }, { 200, Q1, 0.0f }, { 210, E1, 1.0f } },
      { "event 1 @20", "end @270" } },
    { "InvertedQualifierPassesWhileOff",
      "an inverted qualifier lets events pass while it is off",
      { { Q1, T::Qualifier, true }, { E1, T::Event } },
      { { 0, E1, 1.0f }, { 150, Q1, 1.0f }, { 160, E1, 1.0f } },
      { "event 1 @0", "end @250" } },
    { "QualifiersAloneGiveEventAndImmediateEnd",
      "qualifiers alone: on gives an event of 1, off an end at once; the latch holds a quick second on",
      { { Q1, T::Qualifier } },
      { { 0, Q1, 1.0f }, { 20, Q1, 0.0f }, { 40, Q1, 1.0f } },
      { "event 1 @0", "end @20" } },
    { "QualifierValuesAreTruncated",
      "values are truncated: 0.9 is off, -1 is on",
      { { Q1, T::Qualifier } },
      { { 0, Q1, 0.9f }, { 10, Q1, -1.0f }, { 200, Q1, 0.9f } },
      { "event 1 @10", "end @200" } },
    { "InvertedQualifierAloneSatisfiedFromStart",
      "an inverted qualifier alone is satisfied before it sends anything",
      { { Q1, T::Qualifier, true } },
      { { 0, Q1, 1.0f }, { 200, Q1, 0.0f } },
      { "end @0", "event 1 @200" } },
    { "QualifierSetInputsAreIgnored",
      "qualifier-set inputs are ignored",
      { { S1, T::QualifierSet }, { M1, T::Movement } },
      { { 0, S1, 1.0f }, { 10, M1, 0.5f } },
      { "move 0.5 @10" } },
    { "MovementAlonePassesWithoutStartOrStop",
      "movement alone passes every value, with no start or stop",
      { { M1, T::Movement } },
      { { 0, M1, 0.2f }, { 10, M1, 0.4f } },
      { "move 0.2 @0", "move 0.4 @10" } },
    { "QualifierFramesMovementWithStartAndStop",
      "with a qualifier: start before the first value, stop at the first value after it went off",
      { { Q1, T::Qualifier }, { M1, T::Movement } },
      { { 0, M1, 0.1f },
        { 10, Q1, 1.0f },
        { 20, M1, 0.2f },
        { 30, M1, 0.3f },
        { 40, Q1, 0.0f },
        { 50, M1, 0.4f },
        { 60, M1, 0.5f } },
      { "start @20", "move 0.2 @20", "move 0.3 @30", "stop @50" } },
    { "EventWindowGatesMovementWithoutStart",
      "with an event: values pass within the event's window; no start without a qualifier",
      { { E1, T::Event }, { M1, T::Movement } },
      { { 0, M1, 0.1f }, { 10, E1, 1.0f }, { 50, M1, 0.5f }, { 130, M1, 0.6f } },
      { "event 1 @10", "move 0.5 @50", "stop @130", "end @260" } },
    { "OneInputNamedTwiceChangesStateBeforeValue",
      "one input named twice: the state change comes first, then the value",
      { { Q1, T::Qualifier }, { Q1, T::Movement } },
      { { 0, Q1, 1.0f }, { 10, Q1, 0.0f } },
      { "start @0", "move 1 @0", "stop @10" } },
};

// GoogleTest finds this by the type of its argument, so it has to stay in the namespace of Case.
// Without it a failure would print the raw bytes of the row.
void PrintTo (const Case& c, std::ostream* os) { *os << c.description; }

// Adds the table row to the fixture as a parameter; the TEST_F tests below use CombinationTest
// itself and need none.
class InputCombinationRun : public CombinationTest,
                            public ::testing::WithParamInterface<Case>
{
};
} // namespace

TEST_P (InputCombinationRun, GivesTheExpectedNotifications)
{
    const auto& c = GetParam();
    SCOPED_TRACE (c.description);
    bind (c.inputs);
    play (c.steps);

    // The latest end in the table is due at 420 ms. Going on to 800 records it and leaves room for
    // a surplus notification to show up.
    at (800);
    EXPECT_EQ (recorder.getLines(), c.expected);
}

// Runs are named after their row instead of its index, so a test keeps its name when rows are
// inserted before it.
INSTANTIATE_TEST_SUITE_P (Cases, InputCombinationRun, ::testing::ValuesIn (cases),
                          [] (const ::testing::TestParamInfo<Case>& info) { return std::string (info.param.name); });

TEST_F (CombinationTest, ThresholdFollowsTheNodeAndGatesNothingHere)
{
    bind ({ { E1, DeviceInputType::Event } });
    EXPECT_FLOAT_EQ (combination->getEventThreshold(), 0.4f);
    // The bound is inclusive: a value equal to the threshold passes.
    EXPECT_TRUE (combination->passesThreshold (0.4f));

    // Nothing is settled after this change, so the new threshold has to show at once. 0.75 is
    // exact as a float, which keeps the check of the equal value below free of rounding.
    tree.setProperty (IDs::InputEventThreshold, 0.75, nullptr);
    EXPECT_FLOAT_EQ (combination->getEventThreshold(), 0.75f);
    EXPECT_FALSE (combination->passesThreshold (0.7f));
    EXPECT_TRUE (combination->passesThreshold (0.75f));
}

TEST_F (CombinationTest, InvalidCombinationIgnoresEvents)
{
    bind ({ { E1, DeviceInputType::Event } });
    // The input stays in the tree; only the flag changes, so the silence has to come from the
    // flag.
    tree.setProperty (IDs::Valid, false, nullptr);
    send (E1, 1.0f);
    // Past 250 ms, so that a lone end would be noticed as well as an event.
    at (400);
    EXPECT_TRUE (recorder.getLines().empty());
}

TEST_F (CombinationTest, PendingEventEndOfADestroyedCombinationDoesNothing)
{
    bind ({ { E1, DeviceInputType::Event } });
    send (E1, 1.0f);
    // The event is out and its end, due at 250, is still pending when the teardown starts.
    ASSERT_EQ (recorder.getLines(), std::vector<std::string> { "event 1 @0" });

    runDeviceThread(); // would fail loudly if a task still dereferenced the combination
    // The task holds its own copy of the pointer, so the combination lives at least until its
    // identifiers are removed on the device thread. Settling before the reset makes sure that this
    // has happened.
    manager().callOnDeviceThread ([c = combination] { c->removeAllInputIdentifiers(); });
    settle();
    combination->removeListener (&recorder);
    combination.reset();
    at (400);
    EXPECT_EQ (recorder.getLines(), std::vector<std::string> { "event 1 @0" });
}

TEST_F (CombinationTest, TheWindowsTimerStopsAfterRunningOut)
{
    bind ({ { E1, DeviceInputType::Event } });
    send (E1, 1.0f);
    EXPECT_TRUE (combination->isEventWindowOpen (0));
    // Exactly 100 ms counts as closed, which matches the latch: only an event less than 100 ms old
    // holds back the next.
    at (100);
    EXPECT_FALSE (combination->isEventWindowOpen (0));
    EXPECT_FALSE (combination->getIdentifier (0)->isActive());
}

TEST_F (CombinationTest, AnEventStartsNoMessageThreadTimerAndAStalledMessageThreadDelaysNoEnd)
{
    bind ({ { E1, DeviceInputType::Event } });
    // Timers that run already are counted first, so that only one started by the event can make a
    // difference.
    const auto timersBefore = clock.getNumRunningTimers();
    send (E1, 1.0f);
    EXPECT_EQ (clock.getNumRunningTimers(), timersBefore) << "the windows are timed on the device thread";

    // Time passes and only the device thread runs: the window closes and the event ends all the same.
    for (int ms = 0; ms < 260; ++ms)
    {
        // Sets the counter directly so that time passes without the message thread's timers. Steps
        // of 1 ms let the end be recorded at exactly 250; the 260 steps go just beyond it.
        clock.setMillisecondCounter (clock.getMillisecondCounter() + 1);
        runDeviceThread();
    }

    EXPECT_FALSE (combination->isEventWindowOpen (0));
    EXPECT_EQ (recorder.getLines(), (std::vector<std::string> { "event 1 @0", "end @250" }));
}

TEST_F (CombinationTest, ALateMessageThreadDoesNotHoldTheLatchShut)
{
    bind ({ { E1, DeviceInputType::Event } });
    send (E1, 1.0f);

    // 150 ms pass and no timer has run: the message thread is busy elsewhere.
    clock.setMillisecondCounter (clock.getMillisecondCounter() + 150);
    // 150 ms is beyond the 100 ms latch, so this must pass although no timer has reopened it: the
    // clock decides. The first event's end is due only at 250 and is not in the record yet.
    send (E1, 0.7f);

    EXPECT_EQ (recorder.getLines(), (std::vector<std::string> { "event 1 @0", "event 0.7 @150" }));
}

TEST_F (CombinationTest, AHeldStateEndsWhenItsInputGoesWhileHeld)
{
    // The lambdas read tree and device when they are called, so each acts on what its own round
    // has bound.
    const std::pair<const char*, std::function<void()>> ways[] = {
        { "input taken out", [this] { InputCombination::removeInputsOfType (tree, (int) T::Qualifier); } },
        { "device removed", [this] { manager().removeDeviceWithUniqueId (device->getUniqueId()); } },
    };

    for (const auto& [what, remove] : ways)
    {
        SCOPED_TRACE (what);
        bind ({ { Q1, T::Qualifier } });
        // Drops the lines of the round before, so that each round is compared on its own.
        recorder.clear();
        send (Q1, 1.0f);
        remove();
        settle();
        // The 10 ms give a second end time to appear. Event and end both happened before this
        // step, hence now() - 10 in the expected lines.
        at (now() + 10);

        // The release never comes: the end is told once, when the input goes.
        EXPECT_EQ (recorder.getLines(), (std::vector<std::string> { "event 1 @" + std::to_string (now() - 10),
                                                                    "end @" + std::to_string (now() - 10) }));

        // One of the ways takes the device out of the manager; a further round would need a new
        // one to bind to.
        if (manager().getDeviceWithUniqueId (device->getUniqueId()) == nullptr)
            device = addTestDevice();
    }
}

//==============================================================================
TEST_F (DeviceThreadTest, CombinationPassesAnEventOnTheRealDeviceThread)
{
    auto device = addTestDevice();
    juce::ValueTree tree (IDs::INPUTCOMBINATION);
    tree.appendChild (
        InputIdentifier::createTree (device->getUniqueId(), {}, E1.toString(), (int) DeviceInputType::Event), nullptr);

    // Declared before the combination and so destroyed after it, which keeps the listener alive as
    // long as the local pointer to the combination.
    RecordingCombinationListener recorder { engine->getClock() };
    auto combination = std::make_shared<InputCombination> (manager());
    combination->addListener (&recorder);
    combination->setTree (tree);
    // Inputs are registered on the device thread. A value sent before that is done could find
    // nobody listening.
    ASSERT_TRUE (waitForDeviceThread());

    device->setInputValueFloat (E1, 0.5f);
    ASSERT_TRUE (testing_support::runMessageLoopUntil ([&] { return ! recorder.getLines().empty(); }));
    // rfind with position 0 tests for a prefix. The time after it depends on the real clock and is
    // left open.
    EXPECT_TRUE (recorder.getLines().front().rfind ("event 0.5", 0) == 0);

    // The end comes from the device thread's own timer, 250 ms later by the system's clock.
    ASSERT_TRUE (testing_support::runMessageLoopUntil ([&] { return recorder.getLines().size() == 2; }));
    EXPECT_TRUE (recorder.getLines().back().rfind ("end", 0) == 0);

    // Removal runs on the device thread too, and the wait after it keeps the locals in place until
    // it is done. The last pump then delivers what is still queued while the recorder exists.
    manager().callOnDeviceThread ([combination] { combination->removeAllInputIdentifiers(); });
    ASSERT_TRUE (waitForDeviceThread());
    testing_support::pumpMessages();
}
