/*
 * Tests the movement display panel against a mapping input tree taken from a bound arrangement, or
 * against small trees built for one layout. The fixture puts panels on the desktop and keeps them
 * until tear-down. Controls are found by their text, number boxes by a marker value written to the
 * property they show. Tests then type, click or drag on the child components and read the tree,
 * the undo history, component bounds, callout texts or rendered pixels. Button clicks arrive
 * through the message loop, so those tests wait for their effect, while direct mouse calls and
 * text edits are checked at once.
 */
#include "core/ModelIDs.h"
#include "core/SignalMonitor.h"
#include "core/ValueMapper.h"
#include "support/ArrangementManagerTest.h"
#include "support/ComponentImages.h"
#include "support/MessageLoop.h"
#include "ui/look/ThemeColours.h"
#include "ui/mapping/MovementDisplayPanel.h"

using namespace testing_support;

namespace
{
/** The message of the open callouts, which are then closed. */
juce::String takeCalloutMessage()
{
    // Stays empty when no callout is open, which tests use to show that an entry was accepted.
    // Texts of several callouts are joined.
    juce::String message;

    for (auto* box : findOpenCallOutBoxes())
    {
        if (auto* text = findChild<juce::Label> (*box))
            message += text->getText();

        box->dismiss();
    }

    // Dismissing a callout only takes effect later. Without the wait, the next call could find the
    // same box and report its message again.
    runMessageLoopUntil ([] { return findOpenCallOutBoxes().isEmpty(); }, 2000);
    return message;
}

class MovementDisplayPanelTest : public ArrangementManagerTest
{
protected:
    void SetUp() override
    {
        ArrangementManagerTest::SetUp();
        bindArrangements (1, 1);
        mappingInput = Scene::createMappingInput (arrangementNode().getChild (0), nullptr);
    }

    void TearDown() override
    {
        // Callouts belong to controls of the panels, so they are closed while those still exist.
        takeCalloutMessage();
        // The panels were built with the engine and the signal monitor, so they have to go before
        // the base class takes its objects down.
        panels.clear();
        ArrangementManagerTest::TearDown();
    }

    /** A panel on the screen at its preferred width and 200 high. */
    MovementDisplayPanel& makePanel (juce::ValueTree& node, const juce::String& title = "Movement")
    {
        // Held by pointer, so that references returned earlier stay valid when the vector grows.
        auto& panel =
            *panels.emplace_back (std::make_unique<MovementDisplayPanel> (*engine, node, title, signalMonitor()));
        // A tree without an input range gives a preferred width of 0. The panel still gets one
        // pixel, so that it has a real area on the desktop.
        panel.setBounds (0, 0, juce::jmax (1, panel.getPreferredWidth()), 200);
        panel.addToDesktop (0);
        panel.setVisible (true);
        return panel;
    }

    template <typename ComponentClass = juce::Component>
    static ComponentClass& find (juce::Component& panel, const juce::String& text)
    {
        auto* c = findChild<ComponentClass> (panel, text);

        if (c == nullptr)
        {
            // The failure names the text that was looked for. The exception then ends the test, as
            // there is no component to return a reference to.
            ADD_FAILURE() << text;
            throw std::runtime_error ("no child");
        }

        return *c;
    }

    /** The number box among the panel's children that shows the property: the one that follows a marker value. */
    template <typename Box = FloatNumberBox>
    static Box& boxFor (juce::Component& panel, juce::ValueTree node, const juce::Identifier& property)
    {
        // Kept so that the search leaves the tree as it was.
        const auto stored = node[property];
        // Box and tree share the property, so the marker can be read from the right box straight
        // away. It only works while no other box of that type holds 4321.
        node.setProperty (property, 4321, nullptr);
        Box* found = nullptr;

        for (auto* child : panel.getChildren())
            if (auto* box = dynamic_cast<Box*> (child))
                if ((int) box->value.getValue() == 4321)
                    found = box;

        // Put back before the result is checked, so that a failed search does not leave the marker
        // behind either.
        node.setProperty (property, stored, nullptr);

        if (found == nullptr)
        {
            ADD_FAILURE() << property.toString();
            throw std::runtime_error ("no box");
        }

        return *found;
    }

    /** The panel's label that reads text, or nullptr. */
    static juce::Label* findLabel (juce::Component& panel, const juce::String& text)
    {
        // The nullptr result is wanted in tests that expect a label to be missing. Where it has to
        // exist, label() is used and fails by name.
        for (auto* child : panel.getChildren())
            if (auto* l = dynamic_cast<juce::Label*> (child); l != nullptr && l->getText() == text)
                return l;

        return nullptr;
    }

    static juce::Label& label (juce::Component& panel, const juce::String& text)
    {
        if (auto* l = findLabel (panel, text))
            return *l;

        ADD_FAILURE() << text;
        throw std::runtime_error ("no label");
    }

    juce::ValueTree mappingInput;
    // Collects the panels of a whole test, since some tests open several side by side.
    std::vector<std::unique_ptr<MovementDisplayPanel>> panels;
};
} // namespace

TEST_F (MovementDisplayPanelTest, WidthFollowsTheSectionsTheTreeHolds)
{
    using P = std::vector<juce::Identifier>;
    const P ranges { IDs::InputMin, IDs::InputMax, IDs::OutputMin, IDs::OutputMax };
    struct Case
    {
        P properties;
        int width;
    };
    // The input range decides whether there is a panel at all, and the wide layout needs both
    // ranges and a warp. Without an output range the warp adds nothing, so the width stays 70, and
    // without an input range it falls to 0.
    const std::vector<Case> cases {
        { ranges, 70 },
        { { IDs::InputMin, IDs::InputMax, IDs::OutputMin, IDs::OutputMax, IDs::WarpFactor }, 400 },
        { { IDs::InputMin, IDs::InputMax, IDs::WarpFactor }, 70 },
        { { IDs::InputMin, IDs::InputMax }, 70 },
        { { IDs::OutputMin, IDs::OutputMax, IDs::WarpFactor }, 0 },
    };

    for (const auto& c : cases)
    {
        // A new tree for each case, because it is the presence of a property that counts, not its
        // value.
        juce::ValueTree node ("NOTEMATRIX");

        for (const auto& p : c.properties)
            node.setProperty (p, 0.5, nullptr);

        EXPECT_EQ (makePanel (node, "Range").getPreferredWidth(), c.width) << c.properties.size();
    }

    // The mapping input's own tree brings the right-hand column with it, 160 pixels more than
    // ranges and warp alone.
    EXPECT_EQ (makePanel (mappingInput).getPreferredWidth(), 560);

    // Only an input range: the column of four controls 60 wide inside the 5-pixel margin.
    juce::ValueTree inputOnly ("NOTEMATRIX", { { IDs::InputMin, 0.0 }, { IDs::InputMax, 1.0 } });
    auto& narrow = makePanel (inputOnly);
    // y is the 23-pixel title plus the 5-pixel margin. Controls are 20 high and 5 apart, so the
    // button below starts at 28 + 25 = 53. From the bottom, 200 - 5 - 20 = 175 and the one above
    // it is at 150.
    EXPECT_EQ (boxFor (narrow, inputOnly, IDs::InputMax).getBounds(), juce::Rectangle<int> (5, 28, 60, 20));
    EXPECT_EQ (find (narrow, "Set Max").getBounds(), juce::Rectangle<int> (5, 53, 60, 20));
    EXPECT_EQ (boxFor (narrow, inputOnly, IDs::InputMin).getBounds(), juce::Rectangle<int> (5, 175, 60, 20));
    EXPECT_EQ (find (narrow, "Set Min").getBounds(), juce::Rectangle<int> (5, 150, 60, 20));

    // A music tool's tree with ranges and warp: no right-hand column, the output range at the graph's corners.
    juce::ValueTree tool ("NOTEMATRIX");

    for (const auto& p : ranges)
        tool.setProperty (p, 1.0, nullptr);

    // A warp of zero is a straight line, but the property exists, and that is enough for the wide
    // layout.
    tool.setProperty (IDs::WarpFactor, 0.0, nullptr);
    auto& wide = makePanel (tool);
    // The type chooser and the threshold controls belong to the right-hand column, so their
    // absence shows that it was left out.
    EXPECT_EQ (findChild<juce::ComboBox> (wide), nullptr);
    EXPECT_EQ (findLabel (wide, "Threshold"), nullptr);
    EXPECT_TRUE (boxFor (wide, tool, IDs::OutputMax).isVisible());
    EXPECT_EQ (wide.getGraph().getRight(), boxFor (wide, tool, IDs::OutputMax).getRight());
}

TEST_F (MovementDisplayPanelTest, FullLayoutGivesTheWarpCurveASquareAndThresholdSwapsTheOutputRange)
{
    auto& panel = makePanel (mappingInput);
    ASSERT_EQ (panel.getWidth(), 560);

    // Content 177 high below the 23-pixel title; 5-pixel margin; s = 167 - 55 = 112.
    EXPECT_EQ (panel.getWarpCurve().getBounds(), juce::Rectangle<int> (78, 58, 112, 112));
    // The graph starts 10 pixels after the curve (78 + 112 + 10 = 200) and is one and a half times
    // as wide as high. It ends at 368, flush with the output maximum box above it.
    EXPECT_EQ (panel.getGraph().getBounds(), juce::Rectangle<int> (200, 58, 168, 112));
    auto& outputMax = boxFor (panel, mappingInput, IDs::OutputMax);
    EXPECT_EQ (outputMax.getBounds(), juce::Rectangle<int> (308, 33, 60, 20));
    EXPECT_EQ (label (panel, "Output Max").getBounds(), juce::Rectangle<int> (208, 33, 100, 20));
    EXPECT_EQ (find<juce::TextButton> (panel, "Off").getBounds(), juce::Rectangle<int> (443, 33, 35, 20));
    EXPECT_EQ (boxFor<IntegerNumberBox> (panel, mappingInput, IDs::ResetMessageRampTimeInMilliseconds).getBounds(),
               juce::Rectangle<int> (487, 175, 47, 20));
    EXPECT_EQ (label (panel, "Time (ms)").getBounds(), juce::Rectangle<int> (480, 155, 60, 20));

    // The box exists from the start and is only hidden, so this reference stays good across the
    // switch below.
    auto& onsetValue = boxFor (panel, mappingInput, IDs::ThresholdOnsetValue);
    EXPECT_FALSE (onsetValue.isVisible());

    find<juce::TextButton> (panel, "Off").triggerClick();
    // The click is posted. The wait ends early once the box appears, and after two seconds at the
    // latest, when the checks below report the failure.
    runMessageLoopUntil ([&] { return onsetValue.isVisible(); }, 2000);
    EXPECT_TRUE ((bool) mappingInput[IDs::MovementThresholdEnabled]);
    // The button's text is its state, so after the click it has to be looked up as "On".
    EXPECT_NE (findChild<juce::TextButton> (panel, "On"), nullptr);
    EXPECT_FALSE (outputMax.isVisible());
    EXPECT_FALSE (label (panel, "Output Max").isVisible());
    // The same bounds as the output maximum box, which is why only one of the two may be visible.
    EXPECT_EQ (onsetValue.getBounds(), juce::Rectangle<int> (308, 33, 60, 20));
    EXPECT_EQ (find<juce::TextButton> (panel, "Onset").getBounds(), juce::Rectangle<int> (246, 33, 60, 20));
    EXPECT_TRUE (find<juce::TextButton> (panel, "Release").isVisible());

    // The threshold line at half height, in the accent colour.
    const auto graph = panel.getGraph().getBounds();
    // The graph is 112 high and the threshold 0.5, so the line lies around row 56. The strip
    // covers rows 55 and 56, and more than half the width must be in the accent colour, which
    // leaves room for other things drawn over the line.
    EXPECT_GT (countPixels (renderComponent (panel), { graph.getX(), graph.getY() + 55, graph.getWidth(), 2 },
                            getColourForId (ColourIds::accent)),
               graph.getWidth() / 2);

    // Takes back the click on the threshold button, and the controls have to swap back with the
    // property.
    ASSERT_TRUE (undo()->undo());
    runMessageLoopUntil ([&] { return outputMax.isVisible(); }, 2000);
    EXPECT_TRUE (outputMax.isVisible());
    EXPECT_NE (findChild<juce::TextButton> (panel, "Off"), nullptr);
}

TEST_F (MovementDisplayPanelTest, WarpDragIsOneUndoStepAltClickStraightens)
{
    auto& panel = makePanel (mappingInput);
    auto& curve = panel.getWarpCurve();
    const auto side = curve.getWidth();
    // The expected values below use one side length for both axes.
    ASSERT_EQ (side, curve.getHeight());

    struct Case
    {
        juce::Point<int> at;
        double warp;
    };
    // The warp is (x + y) / side - 1, held between -1 and 1. With a side of 112, the quarter point
    // (28, 28) gives 56 / 112 - 1 = -0.5. The bottom left corner gives 0, and points outside are
    // held at the ends.
    const std::vector<Case> cases {
        { { 0, 0 }, -1.0 },          { { side, side }, 1.0 },           { { -30, -30 }, -1.0 },
        { { 0, side }, 0.0 },        { { side / 2, side / 2 }, 0.0 },   { { side / 4, side / 4 }, -0.5 },
        { { side, side / 2 }, 0.5 }, { { side + 90, side + 90 }, 1.0 },
    };

    for (const auto& c : cases)
    {
        // The last of these drags leaves the warp at 1.0, which the undo further down has to bring
        // back.
        curve.mouseDrag (mouseEventOn (curve, c.at.toFloat()));
        EXPECT_DOUBLE_EQ ((double) mappingInput[IDs::WarpFactor], c.warp) << c.at.toString();
    }

    // One gesture, one step.
    undo()->clearUndoHistory();
    curve.mouseDown (mouseEventOn (curve, juce::Point<float> (10.0f, 10.0f)));

    // Four changes within one press, so a step for each move would show up in the undo checks.
    for (int x : { 20, 40, 60, 80 })
        curve.mouseDrag (mouseEventOn (curve, juce::Point<float> ((float) x, (float) x)));

    curve.mouseUp (mouseEventOn (curve, juce::Point<float> (80.0f, 80.0f)));
    // The last position counts: (80 + 80) / 112 - 1 is about 0.43.
    EXPECT_DOUBLE_EQ ((double) mappingInput[IDs::WarpFactor], 160.0 / side - 1.0);
    ASSERT_TRUE (undo()->undo());
    EXPECT_DOUBLE_EQ ((double) mappingInput[IDs::WarpFactor], 1.0) << "the value before the gesture";
    // Nothing is left after a single undo, so the whole gesture was one step.
    EXPECT_FALSE (undo()->canUndo());
    // Brings the bent curve back, as straightening can only be seen from a warp other than zero.
    ASSERT_TRUE (undo()->redo());

    // A plain click changes nothing; with Alt it straightens the curve, undoably.
    curve.mouseDown (mouseEventOn (curve, juce::Point<float> (5.0f, 5.0f)));
    EXPECT_NE ((double) mappingInput[IDs::WarpFactor], 0.0);
    curve.mouseDown (mouseEventOn (curve, juce::Point<float> (5.0f, 5.0f), juce::ModifierKeys::altModifier));
    EXPECT_EQ ((double) mappingInput[IDs::WarpFactor], 0.0);
    ASSERT_TRUE (undo()->undo());
    EXPECT_DOUBLE_EQ ((double) mappingInput[IDs::WarpFactor], 160.0 / side - 1.0);
}

TEST_F (MovementDisplayPanelTest, TheDrawnCurveIsTheMappingTheModelApplies)
{
    auto& panel = makePanel (mappingInput);
    auto& curve = panel.getWarpCurve();
    const auto side = (float) curve.getWidth();

    // Stored warps whose exponents are 0.05 (inside the linear band) and 2.0.
    for (const auto stored : { 0.05 / 3.0, 2.0 / 3.0, -2.0 / 3.0 })
    {
        // Set without undo. The curve is asked for its path afterwards, so it must use the stored
        // warp of the moment.
        mappingInput.setProperty (IDs::WarpFactor, stored, nullptr);
        const auto exponent = 3.0 * stored;
        ValueMapper mapper;
        // With both ranges from 0 to 1 the mapper's output is the bare warp curve and can be
        // compared with the drawing directly.
        mapper.setRanges (0.0f, 1.0f, 0.0f, 1.0f, (float) stored);
        int samples = 0;

        // The iterator keeps a reference to the path: the path must outlive it.
        const auto drawn = curve.createCurve();

        for (juce::PathFlatteningIterator i (drawn); i.next();)
        {
            // The end point of the flattened segment, brought to the range 0 to 1.
            const auto t = (double) i.x2 / side;
            // Near zero the formula divides two tiny numbers, so a straight line stands in below
            // 0.1. For exponent 2 and t = 0.5 it gives 1.718 / 6.389, about 0.27.
            const auto expected =
                std::abs (exponent) < 0.1 ? t : (std::exp (exponent * t) - 1.0) / (std::exp (exponent) - 1.0);
            // Screen y grows downwards, so the value is taken from the side. The first check holds
            // the formula, the next one the model, and so the two cannot drift apart unnoticed.
            EXPECT_NEAR ((double) i.y2, side - expected * side, 0.01) << stored << " at " << t;
            EXPECT_NEAR ((double) i.y2, side - mapper.map ((float) t) * side, 0.01) << stored << " at " << t;
            ++samples;
        }

        // Guards against a loop that checked little or nothing: even the nearly straight curve has
        // to be drawn in many short pieces.
        EXPECT_GT (samples, (int) side / 2) << stored;
    }
}

TEST_F (MovementDisplayPanelTest, SetMinTakesTheLiveValueWithoutUndoAndThresholdDragStaysInsideZeroToOne)
{
    auto& panel = makePanel (mappingInput);
    // Opening the panel has to direct the monitor to this input, or the live value would come from
    // some other source. The cast makes both sides pointers to the same base class.
    EXPECT_EQ (signalMonitor().currentMovementSignalSource.load(),
               static_cast<SignalSource*> (arrangements().getArrangement().getScene (0)->getMappingInput (0).get()));

    // Cleared once, so that the last check covers both buttons and all the drags.
    undo()->clearUndoHistory();
    signalMonitor().currentMovementSignalValue = 0.25f;
    find<juce::TextButton> (panel, "Set Min").triggerClick();
    // Waiting for the stored value ensures that the click was handled before the live value
    // changes for the next button.
    runMessageLoopUntil ([&] { return (double) mappingInput[IDs::InputMin] == 0.25; }, 2000);
    signalMonitor().currentMovementSignalValue = 0.75f;
    find<juce::TextButton> (panel, "Set Max").triggerClick();
    runMessageLoopUntil ([&] { return (double) mappingInput[IDs::InputMax] == 0.75; }, 2000);
    // Set Max must not touch the minimum taken before.
    EXPECT_DOUBLE_EQ ((double) mappingInput[IDs::InputMin], 0.25);

    auto& graph = panel.getGraph();
    // The top edge would mean a threshold of 1, so an unchanged 0.5 shows that the drag was
    // ignored.
    graph.mouseDrag (mouseEventOn (graph, juce::Point<float> (10.0f, 0.0f)));
    EXPECT_DOUBLE_EQ ((double) mappingInput[IDs::MovementThreshold], 0.5) << "no line to drag while it is off";

    mappingInput.setProperty (IDs::MovementThresholdEnabled, true, nullptr);
    // A quarter of the way down from the top: 1 - 28 / 112 = 0.75.
    graph.mouseDrag (mouseEventOn (graph, juce::Point<float> (10.0f, (float) (graph.getHeight() / 4))));
    EXPECT_NEAR ((double) mappingInput[IDs::MovementThreshold], 0.75, 1e-6);
    // Above the graph the threshold is held at exactly 1, and below it at exactly 0.
    graph.mouseDrag (mouseEventOn (graph, juce::Point<float> (10.0f, -40.0f)));
    EXPECT_EQ ((double) mappingInput[IDs::MovementThreshold], 1.0);
    graph.mouseDrag (mouseEventOn (graph, juce::Point<float> (10.0f, (float) (graph.getHeight() + 40))));
    EXPECT_EQ ((double) mappingInput[IDs::MovementThreshold], 0.0);
    EXPECT_FALSE (undo()->canUndo());
}

TEST_F (MovementDisplayPanelTest, ResetTimeTakesZeroTo60000AndOtherBoxesAnyNumber)
{
    auto& panel = makePanel (mappingInput);
    auto& time = boxFor<IntegerNumberBox> (panel, mappingInput, IDs::ResetMessageRampTimeInMilliseconds);

    // One step beyond either end. The stored 0 has to stay, and the message read in each pass also
    // closes the callout for the next.
    for (const auto* text : { "-1", "60001" })
    {
        time.textEdited (text);
        EXPECT_EQ ((int) mappingInput[IDs::ResetMessageRampTimeInMilliseconds], 0) << text;
        EXPECT_EQ (takeCalloutMessage(), "Values must be between 0 and 60000") << text;
    }

    // The upper limit itself is still allowed.
    time.textEdited ("60000");
    EXPECT_EQ ((int) mappingInput[IDs::ResetMessageRampTimeInMilliseconds], 60000);
    // Far below any usual output, to show that the limits belong to the reset time alone.
    boxFor (panel, mappingInput, IDs::OutputMax).textEdited ("-99999");
    EXPECT_DOUBLE_EQ ((double) mappingInput[IDs::OutputMax], -99999.0);
    EXPECT_EQ (takeCalloutMessage(), "");
    ASSERT_TRUE (undo()->undo());
    EXPECT_DOUBLE_EQ ((double) mappingInput[IDs::OutputMax], 127.0);

    // The type chooser shows the stored mode and writes the one picked, without undo.
    auto& type = *findChild<juce::ComboBox> (panel);
    EXPECT_EQ (type.getText(), "Normal");
    undo()->clearUndoHistory();
    // The synchronous notification runs the handler before the call returns, so no wait is needed.
    // ComboBox ids start at 1, since 0 means no choice, so id 2 stands for mode 1.
    type.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ ((int) mappingInput[IDs::InputValueMode], 1);
    EXPECT_FALSE (undo()->canUndo());
}

TEST_F (MovementDisplayPanelTest, ImageAt560WithThresholdAndWarp)
{
    mappingInput.setProperty (IDs::MovementThresholdEnabled, true, nullptr);
    mappingInput.setProperty (IDs::MovementThreshold, 0.6, nullptr);
    mappingInput.setProperty (IDs::WarpFactor, 0.7, nullptr);
    auto& panel = makePanel (mappingInput);

    // Fills the whole history with a sine between 3.5 and 123.5, so the graph has no empty stretch
    // in the picture.
    for (int i = 0; i < SignalHistory::size; ++i)
        signalMonitor().addToHistory (63.5f + 60.0f * std::sin ((float) i * 0.05f));

    signalMonitor().currentMovementSignalValue = 0.5f;
    // Called by hand, so that the graph takes up the new values without waiting for its timer.
    panel.getGraph().timerCallback();

    const auto image = renderComponent (panel);
    saveTestImage (image, "movement-panel-560-threshold-warp");

    // The live dot sits half way along the curve.
    auto& curve = panel.getWarpCurve();
    const auto path = curve.createCurve();
    // The path is in the curve's own coordinates, while the image shows the whole panel, so the
    // curve's position is added.
    const auto middle = path.getPointAlongPath (path.getLength() * 0.5f).toInt() + curve.getPosition();
    // Asks for 9 white pixels out of the 25 in the square, as the round dot does not fill the
    // corners and its edge is blended.
    EXPECT_GE (countPixels (image, juce::Rectangle<int> (5, 5).withCentre (middle), juce::Colours::white), 9);
}
