/*
 * Checks how a parameter turns movement into its output value: the input's share of the input
 * range goes through the warp curve and is spread over the output range. The fixture binds each
 * parameter to a settings node that it keeps, so a test can feed movement with move() and edit the
 * node between moves. One test compares a table of settings with computed numbers; the other
 * changes the node live and watches the callback and the signal monitor.
 */
#include "core/ModelIDs.h"
#include "core/SignalMonitor.h"
#include "model/MusicIDs.h"
#include "music/InstrumentParameter.h"
#include "support/EngineTest.h"

#include <cmath>

namespace
{
class InstrumentParameterTest : public EngineTest
{
protected:
    /** A parameter of output range 0..127 bound to a node with these settings. */
    std::shared_ptr<InstrumentParameter> makeParameter (double inputMin, double inputMax, double outputMin,
                                                        double outputMax, double warpFactor)
    {
        auto parameter =
            std::make_shared<InstrumentParameter> ("Velocity", "Velocity", 0.0f, 127.0f, &signalMonitor(), manager());
        node = juce::ValueTree (IDs::INSTRUMENTPARAMETER, { { IDs::parameterId, "Velocity" },
                                                            { IDs::InputMin, inputMin },
                                                            { IDs::InputMax, inputMax },
                                                            { IDs::OutputMin, outputMin },
                                                            { IDs::OutputMax, outputMax },
                                                            { IDs::WarpFactor, warpFactor } });
        parameter->setTree (node);
        return parameter;
    }

    static float move (InstrumentParameter& parameter, float value)
    {
        // The parameter's own combination goes with the value, as movement of another one is
        // ignored; the result is read straight after, so the mapping must be done within the call.
        parameter.movementInputReceived (parameter.getCombination(), value);
        return parameter.getCurrentValue();
    }

    /** The warp curve: exponent 3 × WarpFactor over the input's share of its range. */
    static double curve (double share, double warpFactor)
    {
        // A share of 0 gives 0 and a share of 1 gives 1 for any factor but 0, where the quotient
        // would be 0/0; the linear cases therefore carry plain numbers.
        const auto warp = 3.0 * warpFactor;
        return (std::exp (warp * share) - 1.0) / (std::exp (warp) - 1.0);
    }

    juce::ValueTree node;
};
} // namespace

TEST_F (InstrumentParameterTest, MapsMovementThroughItsRangesAndWarpCurve)
{
    // In the inner range 0.5 has the share (0.5 - 0.2) / 0.4 = 0.75, hence 75. The warped falling
    // case expects curve (0.75, 0.5), about 0.597, hence about 75.9: the curve runs from the lower
    // output up, so the share is taken as 1 - 0.25.
    const struct
    {
        const char* what;
        double inputMin, inputMax, outputMin, outputMax, warpFactor;
        float input;
        double expected;
    } cases[] = {
        { "linear", 0.0, 1.0, 0.0, 127.0, 0.0, 0.5f, 63.5 },
        { "inner input range", 0.2, 0.6, 0.0, 100.0, 0.0, 0.5f, 75.0 },
        { "below the input range", 0.2, 0.6, 0.0, 100.0, 0.0, 0.1f, 0.0 },
        { "above the input range", 0.2, 0.6, 0.0, 100.0, 0.0, 0.9f, 100.0 },
        { "empty input range", 0.5, 0.5, 10.0, 100.0, 0.0, 0.7f, 10.0 },
        { "reversed input range", 0.8, 0.2, 10.0, 100.0, 0.0, 0.5f, 10.0 },
        { "falling output at the input's low end", 0.0, 1.0, 127.0, 0.0, 0.0, 0.0f, 127.0 },
        { "falling output at the input's high end", 0.0, 1.0, 127.0, 0.0, 0.0, 1.0f, 0.0 },
        { "falling output halfway", 0.0, 1.0, 127.0, 0.0, 0.0, 0.25f, 95.25 },
        { "warped falling output at the low end", 0.0, 1.0, 127.0, 0.0, 0.5, 0.0f, 127.0 },
        { "warped falling output at the high end", 0.0, 1.0, 127.0, 0.0, 0.5, 1.0f, 0.0 },
        { "WarpFactor 0.03 is still a line", 0.0, 1.0, 0.0, 127.0, 0.03, 0.5f, 63.5 },
        { "WarpFactor 0.04 bends", 0.0, 1.0, 0.0, 127.0, 0.04, 0.5f, 127.0 * curve (0.5, 0.04) },
        { "a strong bend", 0.0, 1.0, 0.0, 127.0, 1.0, 0.25f, 127.0 * curve (0.25, 1.0) },
        { "a negative bend", 0.0, 2.0, 0.0, 300.0, -0.5, 0.5f, 300.0 * curve (0.25, -0.5) },
        { "a warped falling output", 0.0, 1.0, 127.0, 0.0, 0.5, 0.25f, 127.0 * curve (0.75, 0.5) },
    };

    for (const auto& c : cases)
    {
        auto parameter = makeParameter (c.inputMin, c.inputMax, c.outputMin, c.outputMax, c.warpFactor);
        EXPECT_NEAR (move (*parameter, c.input), c.expected, 1.0e-3) << c.what;
    }

    // 0.04 is off the line by enough to tell.
    EXPECT_GT (std::abs (127.0 * curve (0.5, 0.04) - 63.5), 0.1);
}

TEST_F (InstrumentParameterTest, FollowsItsNodeAndIgnoresEventsAndOtherCombinations)
{
    auto parameter = makeParameter (0.0, 1.0, 0.0, 127.0, 0.0);
    juce::StringArray heard;
    // Gets one entry per move of the parameter's own combination; the edits of the node below add
    // none.
    parameter->setValueCallback ([&heard] (float value) { heard.add (juce::String (value)); });

    EXPECT_EQ (parameter->getCurrentValue(), 0.0f);
    EXPECT_EQ (move (*parameter, 0.5f), 63.5f);

    node.setProperty (IDs::OutputMax, 27.0, nullptr);
    EXPECT_EQ (move (*parameter, 0.5f), 13.5f);
    node.setProperty (IDs::InputMax, 0.5, nullptr);
    EXPECT_EQ (move (*parameter, 0.5f), 27.0f);
    // With InputMin equal to InputMax the range is empty, and the move gives OutputMin, here 7,
    // though 0.9 lies above the range.
    node.setProperty (IDs::InputMin, 0.5, nullptr);
    node.setProperty (IDs::OutputMin, 7.0, nullptr);
    EXPECT_EQ (move (*parameter, 0.9f), 7.0f);

    // Events and movement of a combination that is not its own change nothing and call nobody.
    auto other = std::make_shared<InputCombination> (manager());
    parameter->movementInputReceived (other, 1.0f);
    parameter->eventReceived (parameter->getCombination(), 1.0f);
    parameter->eventEnded (parameter->getCombination());
    EXPECT_EQ (parameter->getCurrentValue(), 7.0f);
    EXPECT_EQ (heard.joinIntoString (","), "63.5,13.5,27,7");

    // Selected for the live signal display, it shows its raw and mapped values.
    auto& monitor = signalMonitor();
    // Read before the move, so that it names the history slot the move is about to fill.
    const auto position = monitor.getHistoryPosition();
    // The change message alone selects the parameter; the property itself was never set.
    node.sendPropertyChangeMessage (IDs::SelectedAsCurrentMovementSignalSource);
    EXPECT_EQ (monitor.currentMovementSignalSource.load(), parameter.get());
    // The input range is still empty, so the raw 0.25 is shown beside a mapped 7.
    move (*parameter, 0.25f);
    EXPECT_EQ (monitor.currentMovementSignalValue.load(), 0.25f);
    EXPECT_EQ (monitor.getHistoryValue (position), 7.0f);

    // The monitor holds a plain pointer, which has to be cleared when the parameter dies.
    parameter = nullptr;
    EXPECT_EQ (monitor.currentMovementSignalSource.load(), nullptr);
}
