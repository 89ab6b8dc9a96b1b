/*
 * Checks how a mapping input turns events, movements and qualifiers of a test device into values
 * on its two send ports. The fixture's makeInput builds the tree node and the input on it, send
 * and play feed device values, at moves the clock, and a recorder on the ports gives lines to
 * compare. Simple rules of value and timing run from two tables through one shared test body. The
 * other tests keep hold of the input or its node to check edits, scene flags, the reset ramp,
 * announcements, the signal monitor, retirement and allocations. Work that a node change leaves to
 * a queued task needs settle() before its result is looked at.
 */
#include "support/MappingInputTest.h"

#include "core/Engine.h"
#include "core/ModelIDs.h"
#include "core/SafeDeleter.h"
#include "core/SignalMonitor.h"
#include "engine/KorvelEngine.h"
#include "model/Project.h"
#include "model/ValueRamp.h"
#include "support/AllocationCounter.h"

#include <atomic>
#include <thread>

namespace
{
using namespace combination_names;

// One row of a table: the inputs that make up the mapping's combination, the properties set on its
// node, the values played into it and the lines that must come out. A property left out of a row
// keeps its default, so the expected numbers lean on the defaults too, such as an output range up
// to 127.
struct MappingCase
{
    // Becomes part of the test's name through caseName, so it must be made of letters and digits
    // without spaces and must be unique within its table.
    const char* name;
    std::vector<CombinationTest::Input> inputs;
    MappingInputTest::Properties properties;
    // Each step is a time in milliseconds, an input and its value. The times count from the start
    // of the test and rise down the list.
    std::vector<Step> steps;
    // Each line is the send port, the value and the time it was sent: "1 10 @250" is 10 on port 1
    // at 250 ms. The whole list is compared, so a value too many fails a case just as a missing
    // one does.
    std::vector<std::string> expected;
};

// GoogleTest finds this by the argument's type and prints the case's name when a test fails,
// instead of the bytes of the struct.
void PrintTo (const MappingCase& c, std::ostream* os) { *os << c.name; }

// Events 300 ms apart, so that each one's end has come before the next.
const MappingCase eventCases[] = {
    { "TriggerScalesByTheEventValueAndDropsEventsBelowTheThreshold",
      { { E1, T::Event } },
      { { IDs::OutputValue, 100 } },
      { { 0, E1, 0.5f }, { 300, E1, 0.3f } },
      { "0 50 @0" } },
    { "TriggerWithoutVelocitySendsTheBareValue",
      { { E1, T::Event } },
      { { IDs::OutputValue, 100 }, { IDs::OutputVelocitySensitive, false } },
      { { 0, E1, 0.5f } },
      { "0 100 @0" } },
    { "AnUnknownModeTriggers",
      { { E1, T::Event } },
      { { IDs::OutputValue, 100 }, { IDs::ToggleMode, 7 } },
      { { 0, E1, 0.5f } },
      { "0 50 @0" } },
    { "ToggleAlternatesBetweenTheTwoPorts",
      { { E1, T::Event } },
      { { IDs::OutputValue, 100 }, { IDs::AltOutputValue, 20 }, { IDs::ToggleMode, 1 } },
      { { 0, E1, 1.0f }, { 300, E1, 0.5f }, { 600, E1, 0.3f }, { 900, E1, 1.0f } },
      { "0 100 @0", "1 10 @300", "0 100 @900" } },
    { "ToggleAltValueWithoutVelocity",
      { { E1, T::Event } },
      { { IDs::AltOutputValue, 20 }, { IDs::ToggleMode, 1.0 }, { IDs::AltOutputVelocitySensitive, false } },
      { { 0, E1, 0.5f }, { 300, E1, 0.5f } },
      { "0 63.5 @0", "1 20 @300" } },
    { "GateSendsTheAltValueUnscaledAtTheEndAlsoOfAnEventBelowTheThreshold",
      { { E1, T::Event } },
      { { IDs::OutputValue, 100 }, { IDs::AltOutputValue, 10 }, { IDs::ToggleMode, 2 } },
      { { 0, E1, 0.5f }, { 300, E1, 0.3f } },
      { "0 50 @0", "1 10 @250", "1 10 @550" } },
    { "QualifierAloneGivesUnscaledEventsAndAnImmediateEnd",
      { { Q1, T::Qualifier } },
      { { IDs::OutputValue, 100 }, { IDs::AltOutputValue, 10 }, { IDs::ToggleMode, 2 } },
      { { 0, Q1, 1.0f }, { 200, Q1, 0.0f } },
      { "0 100 @0", "1 10 @200" } },
};

// In change mode the step from 0.5 to 0.5625 is 0.0625, ten times that is 0.625, and 0.625 * 127
// gives 79.375; the first change, 0.5, comes to 5 and is clamped to 127. A value equal to the
// threshold counts as past it: 0.5 arms the release that 0.49 then sends. Letting go of the
// qualifier sends nothing by itself: the reset goes out with the next movement value, at 30 and
// not at 20.
const MappingCase movementCases[] = {
    { "MapsSendsClampedAndSkipsRepeats",
      { { M1, T::Movement } },
      {},
      { { 0, M1, 0.5f }, { 10, M1, 1.7f }, { 20, M1, 1.7f }, { 30, M1, 2.0f } },
      { "0 63.5 @0", "0 127 @10" } },
    { "ChangeModeMapsTenTimesTheChange",
      { { M1, T::Movement } },
      { { IDs::InputValueMode, 1 } },
      { { 0, M1, 0.5f }, { 10, M1, 0.5625f } },
      { "0 127 @0", "0 79.375 @10" } },
    { "ThresholdSendsOnsetOnceAndReleaseOnce",
      { { M1, T::Movement } },
      { { IDs::MovementThresholdEnabled, true }, { IDs::ShouldSendValueOnThresholdRelease, true } },
      { { 0, M1, 0.4f }, { 10, M1, 0.6f }, { 20, M1, 0.7f }, { 30, M1, 0.3f }, { 40, M1, 0.2f } },
      { "0 127 @10", "0 0 @30" } },
    { "ThresholdWithOnlyTheReleaseSent",
      { { M1, T::Movement } },
      { { IDs::MovementThresholdEnabled, 1 },
        { IDs::ShouldSendValueOnThresholdOnset, false },
        { IDs::ShouldSendValueOnThresholdRelease, true },
        { IDs::ThresholdReleaseValue, 5 } },
      { { 0, M1, 0.5f }, { 10, M1, 0.49f } },
      { "0 5 @10" } },
    { "ResetAtOnceWhenTheMovementEnds",
      { { Q1, T::Qualifier }, { M1, T::Movement } },
      { { IDs::ShouldSendResetMessages, true }, { IDs::ResetMessageValue, 10 } },
      { { 0, Q1, 1.0f }, { 10, M1, 0.5f }, { 20, Q1, 0.0f }, { 30, M1, 0.6f } },
      { "0 63.5 @10", "0 10 @30" } },
    { "NoResetUnlessAsked",
      { { Q1, T::Qualifier }, { M1, T::Movement } },
      { { IDs::ResetMessageValue, 10 } },
      { { 0, Q1, 1.0f }, { 10, M1, 0.5f }, { 20, Q1, 0.0f }, { 30, M1, 0.6f } },
      { "0 63.5 @10" } },
    { "TheFirstValueAfterAResetIsSentEvenWhenItRepeatsTheLastOne",
      { { Q1, T::Qualifier }, { M1, T::Movement } },
      { { IDs::ShouldSendResetMessages, true } },
      { { 0, Q1, 1.0f },
        { 10, M1, 1.0f },
        { 20, Q1, 0.0f },
        { 30, M1, 1.0f },
        { 40, Q1, 1.0f },
        { 50, M1, 1.0f },
        { 60, M1, 1.0f } },
      { "0 127 @10", "0 0 @30", "0 127 @50" } },
};

// Joins the fixture to a table row, so that both tables below can run through the same test body.
class MappingInputRun : public MappingInputTest,
                        public ::testing::WithParamInterface<MappingCase>
{
};

std::string caseName (const ::testing::TestParamInfo<MappingCase>& info) { return info.param.name; }

// For ramp lines, whose values carry float rounding: the time is compared as text here and the
// value separately with a tolerance.
bool endsWith (const std::string& line, const char* end) { return juce::String (line).endsWith (end); }
} // namespace

TEST_P (MappingInputRun, SendsTheExpectedValues)
{
    const auto& c = GetParam();
    makeInput (c.inputs, c.properties);
    play (c.steps);

    // Runs well past the last step of both tables. The event at 900 ends at 1150, so late ends,
    // and anything sent that should not be, are on record before the comparison.
    at (1500);
    EXPECT_EQ (sent(), c.expected);
}

// An event below the threshold does not flip the toggle: in the alternating case the 0.3 at 600 is
// dropped, so the event at 900 goes to port 0 and not to port 1. An event's end comes 250 ms after
// its start, which is why the Gate case expects 250 and 550.
INSTANTIATE_TEST_SUITE_P (Events, MappingInputRun, ::testing::ValuesIn (eventCases), caseName);
INSTANTIATE_TEST_SUITE_P (Movement, MappingInputRun, ::testing::ValuesIn (movementCases), caseName);

TEST_F (MappingInputTest, WarpCurveShapesTheMovement)
{
    makeInput ({ { M1, T::Movement } }, { { IDs::WarpFactor, 1.0 } });
    // The node's factor of 1.0 reaches the mapper as 3.0, so the two scales must not be mixed up
    // when reading the numbers below.
    EXPECT_FLOAT_EQ (input->getValueMapper().getWarpFactor(), 3.0f);

    for (auto v : { 0.25f, 0.5f, 0.75f })
        send (M1, v);

    const auto values = receiver.getValues();
    // Stops the test here if a value is missing, since the lines below index into the list.
    ASSERT_EQ (values.size(), 3u);
    // The three values fit 127 * (e^(3x) - 1) / (e^3 - 1). For x = 0.25 that is 127 * 1.117 /
    // 19.086, about 7.43, where a straight line would give 31.75.
    EXPECT_NEAR (values[0], 7.4328f, 1.0e-4f);
    EXPECT_NEAR (values[1], 23.1680f, 1.0e-4f);
    EXPECT_NEAR (values[2], 56.4795f, 1.0e-4f);

    // An edit reshapes the curve at once.
    node.setProperty (IDs::WarpFactor, 0, nullptr);
    // With no warp the curve is a straight line, so 0.3 of the new maximum of 100 is 30.
    node.setProperty (IDs::OutputMax, 100, nullptr);
    send (M1, 0.3f);
    EXPECT_FLOAT_EQ (receiver.getValues().back(), 30.0f);
}

// The level is the lower end of the input range plus the threshold's share of the range's width.
// For 1.0 to 0.2 with 0.5 that is 0.2 + 0.5 * 0.8 = 0.6.
TEST_F (MappingInputTest, ThresholdLevelFollowsTheInputRange)
{
    const struct
    {
        double inputMin, inputMax, threshold;
        float level;
    } cases[] = {
        { 0.0, 1.0, 0.5, 0.5f },
        { 1.0, 0.2, 0.5, 0.6f }, // a falling range measures from its lower end
        { -1.0, 1.0, 0.25, -0.5f },
        { 0.5, 0.5, 0.5, 0.0f }, // no range: level 0
    };

    for (auto& c : cases)
    {
        makeInput (
            { { M1, T::Movement } },
            { { IDs::InputMin, c.inputMin }, { IDs::InputMax, c.inputMax }, { IDs::MovementThreshold, c.threshold } });
        EXPECT_FLOAT_EQ (input->getThresholdLevel(), c.level) << c.inputMin << ".." << c.inputMax;
    }

    // Goes on from the last case of the loop, with minimum 0.5 and threshold 0.5. A maximum of 2.5
    // gives 0.5 + 0.5 * 2 = 1.5, and a threshold of 0 leaves the minimum itself. Reordering the
    // cases changes these numbers.
    node.setProperty (IDs::InputMax, 2.5, nullptr);
    EXPECT_FLOAT_EQ (input->getThresholdLevel(), 1.5f);
    node.setProperty (IDs::MovementThreshold, 0.0, nullptr);
    EXPECT_FLOAT_EQ (input->getThresholdLevel(), 0.5f);
}

TEST_F (MappingInputTest, EditsTakeEffectWithoutARebind)
{
    makeInput ({ { E1, T::Event } });
    node.setProperty (IDs::OutputValue, 10, nullptr);
    node.setProperty (IDs::OutputVelocitySensitive, false, nullptr);
    node.setProperty (IDs::ToggleMode, 2, nullptr);
    node.setProperty (IDs::AltOutputValue, 3, nullptr);
    // With velocity off the 0.5 does not scale the 10. Waiting until 300 lets the event end at
    // 250, which is when Gate mode sends the second port's value.
    send (E1, 0.5f);
    at (300);
    EXPECT_EQ (sent(), (std::vector<std::string> { "0 10 @0", "1 3 @250" }));
}

TEST_F (MappingInputTest, TheDeviceThreadReadsTheSettingsOfOneRefreshNeverHalfOfTwo)
{
    // Two whole sets of settings, each refreshed at once: another thread reading
    // meanwhile finds one set or the other, never a mix.
    input = makeInput ({ { E1, T::Event } });
    // Within a set the values are tied together: the second output is the first plus 1, the reset
    // value plus 2 and the onset value plus 3. The reader can therefore judge one copy on its own,
    // without knowing which set is current.
    const Properties sets[] = {
        { { IDs::OutputValue, 10 },
          { IDs::AltOutputValue, 11 },
          { IDs::ToggleMode, 1 },
          { IDs::InputMax, 2.0 },
          { IDs::ResetMessageValue, 12 },
          { IDs::ThresholdOnsetValue, 13 } },
        { { IDs::OutputValue, 20 },
          { IDs::AltOutputValue, 21 },
          { IDs::ToggleMode, 2 },
          { IDs::InputMax, 4.0 },
          { IDs::ResetMessageValue, 22 },
          { IDs::ThresholdOnsetValue, 23 } },
    };

    // Writes a whole set without telling the input, then refreshes it once. If the input heard
    // each property change, it could refresh in the middle of a set, and the reader would count
    // mixtures that this test made itself.
    auto refreshWith = [&] (const Properties& set)
    {
        for (auto& [property, value] : set)
            node.setPropertyExcludingListener (input.get(), property, value, nullptr);

        input->refreshFromTree();
        settle();
    };

    // Must come before the reader starts, because the reader accepts only the two sets and would
    // count the default settings as a mixture.
    refreshWith (sets[0]);
    std::atomic<bool> stop { false };
    std::atomic<int> reads { 0 }, mixed { 0 };
    std::thread reader (
        [&]
        {
            while (! stop.load())
            {
                const auto s = input->getSettings();
                const auto first = s.outputValue == 10.0f;
                // Picks the set to compare with. An output value that belongs to neither set falls
                // to 20 here and is caught by the first test below.
                const auto base = first ? 10.0f : 20.0f;

                if ((s.outputValue != 10.0f && s.outputValue != 20.0f) || s.altOutputValue != base + 1.0f ||
                    s.resetMessageValue != base + 2.0f || s.thresholdOnsetValue != base + 3.0f ||
                    s.toggleMode != (first ? 1 : 2) || s.mapper.getInputMax() != (first ? 2.0f : 4.0f))
                    mixed.fetch_add (1);

                reads.fetch_add (1);
            }
        });

    // Starts at 1 because set 0 is already in place, so every pass swaps the settings. The second
    // condition keeps the swaps going until the reader has made 100 reads; a thread that starts
    // late would otherwise let the test pass with nothing compared.
    for (int i = 1; i < 400 || reads.load() < 100; ++i)
        refreshWith (sets[i % 2]);

    // Must be set before the join, as the reader leaves its loop on nothing else.
    stop = true;
    reader.join();
    EXPECT_EQ (mixed.load(), 0);
}

TEST_F (MappingInputTest, AnInactiveSceneSendsNothingButTheToggleStillAlternates)
{
    makeInput ({ { E1, T::Event } }, { { IDs::ToggleMode, 1 }, { IDs::AltOutputValue, 20 } });
    scene.setActiveFlag (false);
    send (E1, 1.0f);
    EXPECT_TRUE (sent().empty());
    // The event was held back by the scene, yet it flipped the toggle. The next event therefore
    // goes to port 1 with 20 once the scene is active again.
    EXPECT_TRUE (input->getToggleState());

    scene.setActiveFlag (true);
    at (300);
    send (E1, 1.0f);
    EXPECT_EQ (sent(), (std::vector<std::string> { "1 20 @300" }));

    // An input made without a scene has nothing to allow it to send.
    auto orphan = std::make_shared<MappingInput> (juce::ValueTree (IDs::MAPPINGINPUT), nullptr, *engine);
    EXPECT_FALSE (orphan->canSend());
}

TEST_F (MappingInputTest, AGlobalSceneSendsUnlessTheCurrentSceneIgnoresGlobalScenes)
{
    SceneFlags global { sceneEngineFlags };
    global.setGlobalFlag (true);
    makeInput ({ { M1, T::Movement } }, {}, &global);

    send (M1, 0.5f);
    scene.setIgnoresGlobalScenesFlag (true);
    send (M1, 0.6f); // mapped, remembered, not sent
    scene.setIgnoresGlobalScenesFlag (false);
    send (M1, 0.6f); // a repeat of what was last taken for sending
    send (M1, 1.0f);

    // 0.5 * 127 is 63.5 and 1.0 gives 127. Neither 0.6 shows up: the first was held back by the
    // flag and the second counts as a repeat of it.
    EXPECT_EQ (receiver.getValues(), (std::vector<float> { 63.5f, 127.0f }));
    // The input was given a pointer to the local scene flags above, so it is retired while they
    // still exist.
    retire (input);
}

TEST_F (MappingInputTest, AResetRampRuns50StepsOf10MsAndANewValueStopsIt)
{
    makeInput ({ { Q1, T::Qualifier }, { M1, T::Movement } },
               { { IDs::ShouldSendResetMessages, true }, { IDs::ResetMessageRampTimeInMilliseconds, 500 } });
    send (Q1, 1.0f);
    send (M1, 0.5f);
    send (Q1, 0.0f);
    at (10);
    // With the qualifier released this 0.6 is not sent. It only ends the movement, and the ramp
    // starts from the last value sent, 63.5.
    send (M1, 0.6f); // ends the movement
    EXPECT_TRUE (input->isResetRampRunning());

    at (600);
    auto lines = sent();
    // One movement value and 50 ramp steps. The ramp starts at 10, so step 1 comes at 20 and step
    // 50 at 510; each step is 63.5 / 50 = 1.27, which makes the first one 62.23.
    ASSERT_EQ (lines.size(), 51u);
    EXPECT_EQ (lines[0], "0 63.5 @0");
    EXPECT_TRUE (endsWith (lines[1], "@20"));
    EXPECT_NEAR (receiver.getValues()[1], 62.23f, 1.0e-4f);
    EXPECT_TRUE (endsWith (lines[49], "@500"));
    EXPECT_EQ (lines[50], "0 0 @510");
    EXPECT_FALSE (input->isResetRampRunning());
    EXPECT_EQ (manager().getNumIntervalTimers(), 0);

    // A second movement, ended and then moved again half-way through its ramp.
    receiver.clear();
    send (Q1, 1.0f);
    send (M1, 1.0f);
    send (Q1, 0.0f);
    at (610);
    send (M1, 0.0f);
    at (700);
    send (Q1, 1.0f);
    send (M1, 0.5f);
    // The ramp begun at 610 would have run until 1110, so waiting until 1200 shows that no step
    // follows the new value.
    at (1200);

    lines = sent();
    // The value at 600, nine ramp steps from 620 to 700 and the new value at 700. Each step is 127
    // / 50 = 2.54, so the ninth stands at 127 - 22.86 = 104.14.
    ASSERT_EQ (lines.size(), 11u);
    EXPECT_EQ (lines.front(), "0 127 @600");
    EXPECT_TRUE (endsWith (lines[1], "@620"));
    EXPECT_TRUE (endsWith (lines[9], "@700"));
    EXPECT_NEAR (receiver.getValues()[9], 127.0f - 9 * 2.54f, 1.0e-3f);
    EXPECT_EQ (lines.back(), "0 63.5 @700");
    EXPECT_FALSE (input->isResetRampRunning());
    EXPECT_EQ (manager().getNumIntervalTimers(), 0);
}

TEST_F (MappingInputTest, SendButtonsSendTheBareValuesWhileTheSceneMaySend)
{
    makeInput ({ { E1, T::Event } }, { { IDs::OutputValue, 100 }, { IDs::AltOutputValue, 20 } });
    // Sends the change message without storing a property, which is how a button press reaches the
    // input. The press is carried out by a queued task, hence the settle() before the check.
    node.sendPropertyChangeMessage (IDs::SendMessageButtonPressed);
    node.sendPropertyChangeMessage (IDs::SendAltMessageButtonPressed);
    settle();
    EXPECT_EQ (sent(), (std::vector<std::string> { "0 100 @0", "1 20 @0" }));

    scene.setActiveFlag (false);
    node.sendPropertyChangeMessage (IDs::SendMessageButtonPressed);
    settle();
    EXPECT_EQ (sent().size(), 2u);

    // A press whose task finds the node gone does nothing.
    scene.setActiveFlag (true);
    std::weak_ptr<MappingInput> weak = input;
    node.sendPropertyChangeMessage (IDs::SendMessageButtonPressed);
    // Takes the input down by hand, in this order, while the press is still queued. The expired
    // weak pointer shows that the waiting task does not keep the input alive, and the settle()
    // after it runs that task with the input gone.
    input->prepareForDeletion();
    input->releaseOnDeviceThread();
    input.reset();
    EXPECT_TRUE (weak.expired());
    settle();
    EXPECT_EQ (sent().size(), 2u);
}

TEST_F (MappingInputTest, OutputActivityIsAnnouncedOnTheNode)
{
    struct Announcements : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override
        {
            names.push_back (property.toString().toStdString());
        }

        std::vector<std::string> names;
    } announcements;

    makeInput ({ { E1, T::Event } }, { { IDs::ToggleMode, 2 } });
    node.addListener (&announcements);
    send (E1, 1.0f);
    // Long enough for the event's end at 250 and for the two end announcements that follow the
    // sends.
    at (1000);
    // The listener is a local of this test while the node belongs to the fixture, so it has to be
    // taken off before it goes out of scope.
    node.removeListener (&announcements);

    EXPECT_EQ (announcements.names, (std::vector<std::string> { "InputMessageSent", "AltInputMessageSent",
                                                                "InputMessageEnd", "AltInputMessageEnded" }));
    EXPECT_FALSE (node.hasProperty (IDs::InputMessageSent)); // announced, never stored
}

TEST_F (MappingInputTest, LiveInputLeavesTheProjectSavedAndAnEditDoesNot)
{
    struct Announcements : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { ++count; }
        int count = 0;
    } announcements;

    Project project { *engine }; // loading none: that would take the test device away
    makeInput ({ { E1, T::Event } }, { { IDs::ToggleMode, 2 } });
    // Changes on a child node also reach listeners of its parent tree, so the project hears the
    // input's node from here on. The saved flag is set after this, since adding the node is itself
    // a change to the project's tree.
    project.getTree().appendChild (node, nullptr);
    project.setSaved (true);

    // Every activity announcement, of both send ports, passes through the project's tree.
    project.getTree().addListener (&announcements);

    for (int i = 0; i < 3; ++i)
    {
        send (E1, 1.0f);
        at (1000 * (i + 1));
    }

    project.getTree().removeListener (&announcements);
    // Three events with four announcements each: a send and its end for both ports.
    EXPECT_EQ (announcements.count, 12);
    EXPECT_TRUE (project.isSaved());

    node.setProperty (IDs::ToggleMode, 1, nullptr);
    EXPECT_FALSE (project.isSaved());
}

TEST_F (MappingInputTest, TheSelectedNodeFeedsTheSignalMonitor)
{
    auto& monitor = signalMonitor();
    auto other = std::make_shared<MappingInput> (juce::ValueTree (IDs::MAPPINGINPUT), &scene, *engine);
    makeInput ({ { M1, T::Movement } }, { { IDs::InputValueMode, 1 } });
    const auto start = monitor.getHistoryPosition();

    // Also sets the value from which the next change is measured: 0.55 - 0.5, times ten, is the
    // 0.5 expected below, and 0.5 * 127 is the 63.5 in the history.
    send (M1, 0.5f); // not selected yet
    EXPECT_EQ (monitor.getHistoryPosition(), start);

    node.sendPropertyChangeMessage (IDs::SelectedAsCurrentMovementSignalSource);
    send (M1, 0.55f);
    EXPECT_NEAR (monitor.currentMovementSignalValue.load(), 0.5f, 1.0e-5f); // after the change step
    // The history is a ring, so the position wraps at its size; the new entry lies at the position
    // read before the send.
    EXPECT_EQ (monitor.getHistoryPosition(), (start + 1) % SignalMonitor::historySize);
    EXPECT_NEAR (monitor.getHistoryValue (start), 63.5f, 1.0e-3f); // mapped

    // Selecting another node takes the selection away from the first, whose next value then leaves
    // the history where it was.
    other->getTree().sendPropertyChangeMessage (IDs::SelectedAsCurrentMovementSignalSource);
    send (M1, 0.45f);
    EXPECT_EQ (monitor.getHistoryPosition(), (start + 1) % SignalMonitor::historySize);

    // Events: the value before the threshold test; a node that goes away is deselected.
    makeInput ({ { E1, T::Event } });
    receiver.clear();
    node.sendPropertyChangeMessage (IDs::SelectedAsCurrentEventSignalSource);
    send (E1, 0.25f);
    EXPECT_FLOAT_EQ (monitor.currentEventSignalValue.load(), 0.25f);
    EXPECT_TRUE (sent().empty());
    // Retiring the event source clears that selection alone; the movement selection still points
    // at the other input, which this test keeps alive.
    retire (input);
    EXPECT_EQ (monitor.currentEventSignalSource.load(), nullptr);
    EXPECT_NE (monitor.currentMovementSignalSource.load(), nullptr);
}

TEST_F (MappingInputTest, TwoEnginesKeepTheirOwnSelectedNodeAndHistory)
{
    makeInput ({ { M1, T::Movement } });
    node.sendPropertyChangeMessage (IDs::SelectedAsCurrentMovementSignalSource);
    auto& ours = signalMonitor();
    const auto start = ours.getHistoryPosition();

    // A second engine in the same process, with a node of its own selected in it.
    auto second = std::make_unique<KorvelEngine>();
    auto& theirs = second->getSignalMonitor();
    SceneFlags theirScene { second->getFlags() };
    theirScene.setActiveFlag (true);
    juce::ValueTree theirNode (IDs::MAPPINGINPUT);
    auto theirInput = std::make_shared<MappingInput> (theirNode, &theirScene, *second);
    theirNode.sendPropertyChangeMessage (IDs::SelectedAsCurrentMovementSignalSource);

    EXPECT_EQ (ours.currentMovementSignalSource.load(), static_cast<SignalSource*> (input.get()));
    EXPECT_EQ (theirs.currentMovementSignalSource.load(), static_cast<SignalSource*> (theirInput.get()));

    // Both inputs are called directly with their own combinations, so no device of the second
    // engine is needed. The second history starts empty, which is why its position becomes 1 and
    // its entry 0 holds 0.25 * 127 = 31.75.
    input->movementInputReceived (input->getCombination(), 0.5f);
    theirInput->movementInputReceived (theirInput->getCombination(), 0.25f);
    EXPECT_FLOAT_EQ (ours.currentMovementSignalValue.load(), 0.5f);
    EXPECT_FLOAT_EQ (theirs.currentMovementSignalValue.load(), 0.25f);
    EXPECT_EQ (ours.getHistoryPosition(), (start + 1) % SignalMonitor::historySize);
    EXPECT_EQ (theirs.getHistoryPosition(), 1);
    EXPECT_NEAR (ours.getHistoryValue (start), 63.5f, 1.0e-3f);
    EXPECT_NEAR (theirs.getHistoryValue (0), 31.75f, 1.0e-3f);

    // A node that goes deselects itself in its own engine only.
    theirInput = nullptr;
    EXPECT_EQ (theirs.currentMovementSignalSource.load(), nullptr);
    EXPECT_EQ (ours.currentMovementSignalSource.load(), static_cast<SignalSource*> (input.get()));
}

TEST_F (MappingInputTest, ARefreshForgetsTheToggleAndTheLastValues)
{
    makeInput ({ { M1, T::Movement } }, { { IDs::InputValueMode, 1 } });
    send (M1, 0.05f); // change 0.05: 63.5
    // Setting the same node again makes the input start over. Without that the second 0.05 would
    // be no change at all, and a remembered 63.5 would hold back the repeat.
    input->setTree (node);
    settle();
    send (M1, 0.05f); // the last input is 0 again: the same change, sent again

    EXPECT_EQ (receiver.getValues(), (std::vector<float> { 63.5f, 63.5f }));
}

TEST_F (MappingInputTest, ARetiredInputLetsGoOfItsInputsCordsAndRamp)
{
    makeInput ({ { Q1, T::Qualifier }, { M1, T::Movement } },
               { { IDs::ShouldSendResetMessages, true }, { IDs::ResetMessageRampTimeInMilliseconds, 500 } });
    send (Q1, 1.0f);
    send (M1, 0.5f);
    send (Q1, 0.0f);
    // Ends the movement and so starts the ramp, giving the retirement below a running timer to
    // stop.
    send (M1, 0.5f);
    ASSERT_TRUE (input->isResetRampRunning());

    std::weak_ptr<MappingInput> weak = input;
    // From here the deleter holds the input too, so dropping the fixture's pointer does not
    // destroy it. The weak.lock() calls below rely on that: the input has let go of everything,
    // but is freed only by the sweep.
    engine->deleter().scheduleForDeletion (input);
    input.reset();
    settle();

    EXPECT_FALSE (weak.lock()->isResetRampRunning());
    EXPECT_EQ (manager().getNumIntervalTimers(), 0);
    EXPECT_EQ (weak.lock()->getSendPort (0)->getNumConnections(), 0);
    EXPECT_TRUE (weak.lock()->getCombination()->isEmpty());

    advance (SafeDeleter::sweepIntervalMs);
    EXPECT_TRUE (weak.expired());
}

TEST_F (MappingInputTest, TheDeviceThreadPathAllocatesNothing)
{
    struct Sum final : ReceivePort::Listener
    {
        void valueReceived (int, float) override { ++count; }
        int count = 0;
    } sum;

    makeInput ({ { M1, T::Movement } }, { { IDs::ShouldSendResetMessages, true },
                                          { IDs::ResetMessageRampTimeInMilliseconds, 30 },
                                          { IDs::ToggleMode, 1 } });
    node.sendPropertyChangeMessage (IDs::SelectedAsCurrentMovementSignalSource);
    node.sendPropertyChangeMessage (IDs::SelectedAsCurrentEventSignalSource);

    // A sink that keeps no record in place of the recorder.
    input->disconnectAllSendPorts();
    const auto port0 = std::make_shared<ReceivePort> (0), port1 = std::make_shared<ReceivePort> (1);
    port0->addListener (&sum);
    port1->addListener (&sum);
    input->connectSendPort (0, port0);
    input->connectSendPort (1, port1);

    const auto combination = input->getCombination();

    // The counter moves without firing the message thread's timers.
    auto round = [&] (float value)
    {
        device->setInputValueFloat (M1, value);
        runDeviceThread();
        // Ends the movement without a qualifier. The 30 ms ramp sends three steps of 10 ms, and
        // the fourth pass below adds no value.
        input->movementEnded (combination);

        for (int step = 0; step < 4; ++step)
        {
            clock.setMillisecondCounter (clock.getMillisecondCounter() + ValueRamp::stepMs);
            runDeviceThread();
        }

        input->eventReceived (combination, 1.0f);
        input->eventEnded (combination);
    };

    // In Toggle mode successive events use different ports, so it takes two rounds to send through
    // both. The counter is created after them and so leaves out what a first use allocates.
    round (0.1f); // the Toggle events warm both ports; the ramp goes through the timer list once
    round (0.2f);

    const testing_support::ScopedAllocationCounter counter;

    for (int i = 0; i < 100; ++i)
        round (0.3f + 0.005f * (float) i);

    EXPECT_EQ (counter.getNumAllocations(), 0u);
    // Two warming rounds and 100 counted ones, at five values each, make 510. This shows that the
    // counted rounds really sent values, as an idle path would allocate nothing either.
    EXPECT_EQ (sum.count, 102 * 5); // the value, three ramp steps and one event a round
}
