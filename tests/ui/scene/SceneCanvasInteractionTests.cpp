/*
 * Sends mouse and key events to a scene canvas through its window's peer and compares the scene
 * tree before and after. The fixture supplies the gestures (click, lasso, typed keys) on a mouse
 * clock of its own, while typed output numbers depend on a separate test clock. A test fills the
 * tree, makes the canvas, performs a gesture and then checks tiles, selection and cords. Snapshots
 * of the whole scene as XML feed the undo and redo checks, so a snapshot has to be taken just
 * before the edit it belongs to.
 */
#include "SceneCanvasTest.h"
#include "UndoSteps.h"

#include "devices/DeviceIDs.h"
#include "outputs/OutputIDs.h"
#include "ui/scene/SceneItemSelection.h"

using testing_support::renderComponent;

namespace
{
/** A component beside the canvas that starts a drag of its description on the canvas when the mouse drags it. */
class DragSource final : public juce::Component
{
public:
    DragSource (SceneComponent& canvasToUse, juce::var descriptionToDrag)
        : canvas (canvasToUse),
          description (std::move (descriptionToDrag))
    {
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::grey); }

    void mouseDown (const juce::MouseEvent&) override { started = false; }

    void mouseDrag (const juce::MouseEvent&) override
    {
        // mouseDrag arrives again and again during one gesture. The exchange lets the first call
        // start the drag and turns the later ones away until the next press resets the flag.
        if (! std::exchange (started, true))
            canvas.startDragging (description, this);
    }

private:
    SceneComponent& canvas;
    juce::var description;
    bool started = false;
};

// The drop reads this array by position: after the marker come the device's id, the input type and
// the input's id, which the drop test finds again as DeviceUniqueId, InputType and InputId.
juce::var deviceInputDescription (int deviceId, int inputType, const juce::String& inputId)
{
    return juce::Array<juce::var> { "DeviceInput", deviceId, inputType, inputId, 0 };
}
} // namespace

/**
    The canvas driven as a person drives it: presses, drags and key presses
    reach the window's peer; the 200 ms of an output-number entry pass on the
    test's clock. Every edit is checked to undo to the tree before it and to
    redo to the tree after it.
*/
class SceneCanvasInteractionTest : public SceneCanvasTest
{
protected:
    void SetUp() override
    {
        SceneCanvasTest::SetUp();
        // The base set-up may leave steps behind; clearing them lets the tests read canUndo() as
        // the result of their own edits.
        undo()->clearUndoHistory();
    }

    juce::ComponentPeer& peer() { return *window.getPeer(); }

    void TearDown() override
    {
        // The current modifiers are a static of JUCE's, so a key still held here would carry over
        // into the next test.
        juce::ModifierKeys::currentModifiers = {};
        SceneCanvasTest::TearDown();
    }

    /** Keys held come from the keyboard's state, as they would; the buttons from the event. */
    void mouseAt (juce::Point<int> where, juce::ModifierKeys mods)
    {
        juce::ModifierKeys::currentModifiers = mods;
        // Points are given in canvas coordinates and converted, because the peer expects those of
        // the window. The clock moves 20 ms with each event, so events never share a time.
        peer().handleMouseEvent (
            juce::MouseInputSource::InputSourceType::mouse, window.getLocalPoint (canvas.get(), where).toFloat(), mods,
            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, mouseTime += 20);
    }

    /** A press and release, never taken for a double click. */
    void click (juce::Point<int> where, juce::ModifierKeys mods = {})
    {
        mouseTime += 1000;
        mouseAt (where, mods.withoutMouseButtons());
        mouseAt (where, mods.withFlags (juce::ModifierKeys::leftButtonModifier));
        mouseAt (where, mods.withoutMouseButtons());
    }

    void clickTile (const juce::Component& tile, juce::ModifierKeys mods = {})
    {
        // The bounds are relative to the tile's parent, so this point is right as long as the
        // parent has the same coordinates as the canvas.
        click (tile.getBounds().getCentre(), mods);
    }

    /** Lasso from one point of the background to another, held keys given. */
    void lassoDrag (juce::Point<int> from, juce::Point<int> to, juce::ModifierKeys mods = {})
    {
        mouseTime += 1000;
        const auto held = mods.withFlags (juce::ModifierKeys::leftButtonModifier);
        mouseAt (from, mods);
        mouseAt (from, held);
        // The stop halfway makes the drag arrive as two moves, so the lasso grows from a first
        // size to its last as it does under a real hand.
        mouseAt (from + (to - from) / 2, held);
        mouseAt (to, held);
        mouseAt (to, mods);
    }

    // True when something took the key, false when it was passed on. Tests use the false result to
    // show which shortcuts the canvas leaves alone.
    bool type (const juce::KeyPress& key) { return peer().handleKeyPress (key); }

    /** Types each character; '|' lets the output-number entry's 200 ms pass instead. */
    void typeKeys (const juce::String& keys)
    {
        for (auto c : keys)
        {
            if (c == '|')
                clock.advance (SceneComponent::outputNumberEntryMs);
            else
                type (juce::KeyPress ((int) c, {}, c));
        }
    }

    // The whole scene as text, so that a changed property, a lost node or a different order all
    // show up in one comparison.
    juce::String snapshot() const { return sceneTree.toXmlString(); }

    // Passes the snapshot as a function, since the tree must be read afresh after the undo and
    // again after the redo.
    void expectUndoAndRedo (const juce::String& before, int steps, const juce::String& name)
    {
        testing_support::expectUndoAndRedo (
            *undo(), [this] { return snapshot(); }, before, steps, name);
    }

    // Gathers handles to the cords in list order. They refer to the live nodes, but the array
    // itself does not grow or shrink with the list.
    juce::Array<juce::ValueTree> cords()
    {
        juce::Array<juce::ValueTree> found;

        for (const auto& cord : list (IDs::CONNECTEDNODELIST))
            found.add (cord);

        return found;
    }
};

TEST_F (SceneCanvasInteractionTest, DigitsTypedWithin200MsConnectTheSelectedInputsToThatOutput)
{
    struct Case
    {
        const char* keys;
        std::vector<std::pair<int, int>> connections; // output number, send port; per selected input
    };

    // "12" is one number, not 1 and then 2. A full stop after a digit moves the cord from send
    // port 0 to port 1. Outputs are numbered from 1 and there are twelve, so 0 and 13 match none
    // and make no cord.
    const Case cases[] = {
        { "12|", { { 12, 0 } } },
        { "3.|", { { 3, 1 } } },
        { ".3|", { { 3, 0 } } },            // a full stop before the first digit is ignored
        { "1|2|", { { 1, 0 }, { 2, 0 } } }, // each 200 ms starts a new number
        { "0|", {} },
        { "13|", {} },
    };

    addInput (100, 1);
    addInput (101, 1);

    // Output number n gets the id 200 + n, so "12" must lead to the node 212.
    for (int i = 1; i <= 12; ++i)
        addOutput (200 + i);

    auto& canvas = makeCanvas();
    clickTile (*canvas.getMappingInputTiles()[0]);
    // Shift adds the second input to the selection. The click also moves the keyboard focus to
    // that tile, so the keys typed below start from there.
    clickTile (*canvas.getMappingInputTiles()[1], juce::ModifierKeys::shiftModifier);
    ASSERT_EQ (getNumSelectedSceneItems (*engine), 2);
    ASSERT_TRUE (canvas.getMappingInputTiles()[1]->hasKeyboardFocus (false));

    for (const auto& c : cases)
    {
        // Removed without the undo manager and followed by a cleared history, so that no cord or
        // step of the case before is counted in this one.
        list (IDs::CONNECTEDNODELIST).removeAllChildren (nullptr);
        undo()->clearUndoHistory();
        const auto before = snapshot();

        const auto keys = juce::String (c.keys);
        // Splits the keys at the first wait: "1|2|" becomes "1", after which no cord may exist
        // yet, and then "|2|", which lets the time pass and goes on.
        typeKeys (keys.upToFirstOccurrenceOf ("|", false, false));
        EXPECT_EQ (numCords(), 0) << c.keys << ": nothing before the 200 ms are up";
        typeKeys (keys.fromFirstOccurrenceOf ("|", true, false));

        const auto made = cords();
        ASSERT_EQ (made.size(), (int) c.connections.size() * 2) << c.keys;

        for (size_t n = 0; n < c.connections.size(); ++n)
        {
            for (int input = 0; input < 2; ++input)
            {
                // Cords come grouped by number and then by input. For "1|2|" the four are 100 to
                // 201, 101 to 201, 100 to 202 and 101 to 202, so the second number's cord from
                // input 101 has the index 1 * 2 + 1 = 3.
                const auto cord = made[(int) n * 2 + input];
                EXPECT_EQ ((juce::int64) cord[IDs::SourceUniqueId], 100 + input) << c.keys;
                EXPECT_EQ ((juce::int64) cord[IDs::DestinationUniqueId], 200 + c.connections[n].first) << c.keys;
                EXPECT_EQ ((int) cord[IDs::SourcePortNumber], c.connections[n].second) << c.keys;
                EXPECT_EQ ((int) cord[IDs::DestinationPortNumber], 0) << c.keys;
            }
        }

        if (made.isEmpty())
            EXPECT_FALSE (undo()->canUndo()) << c.keys;
        else
            expectUndoAndRedo (before, made.size(), "Add Connection");
    }
}

TEST_F (SceneCanvasInteractionTest, BackspaceRemovesTheSelectedCordOrElseTheSelectedTiles)
{
    addInput (100);
    addOutput (200);
    addOutput (201);
    addCord (100, 200);
    addCord (100, 201);
    auto& canvas = makeCanvas();

    // A press on the cord to output 201, halfway along it, picks it when the canvas paints.
    const auto onCord = (sendPortCentre (100) + receivePortCentre (201)) / 2;
    click (onCord);
    // The click alone does not settle which cord was hit; that happens while painting, so the
    // canvas must be rendered before the selection is read.
    renderComponent (canvas);
    ASSERT_NE (canvas.getSelectedNodeConnection(), nullptr);

    EXPECT_FALSE (type (juce::KeyPress (juce::KeyPress::backspaceKey, juce::ModifierKeys::shiftModifier, 0)))
        << "shift+Backspace is passed on";
    EXPECT_EQ (numCords(), 2);

    // Taken after the shifted key, which changed nothing, so the undo has to lead back to both
    // cords.
    auto before = snapshot();
    EXPECT_TRUE (type (juce::KeyPress (juce::KeyPress::backspaceKey)));
    ASSERT_EQ (numCords(), 1);
    EXPECT_EQ ((juce::int64) cords()[0][IDs::DestinationUniqueId], 200) << "only the selected cord goes";
    EXPECT_EQ (canvas.getMappingOutputTiles().size(), 2);
    expectUndoAndRedo (before, 1, "Remove Patch Cord");

    // No cord near the press: the key deletes the selected tile and its cord.
    click ({ 400, 500 });
    renderComponent (canvas);
    ASSERT_EQ (canvas.getSelectedNodeConnection(), nullptr);
    // The check above ends with the redo, so the cord from 100 to 200 is the one left. The first
    // output is its far end, which is why deleting that tile must take the cord too.
    clickTile (*canvas.getMappingOutputTiles()[0]);
    before = snapshot();
    EXPECT_TRUE (type (juce::KeyPress (juce::KeyPress::deleteKey)));
    EXPECT_EQ (list (IDs::MAPPINGOUTPUTLIST).getNumChildren(), 1);
    EXPECT_EQ (numCords(), 0);
    EXPECT_EQ (getNumSelectedSceneItems (*engine), 0);
    // Tile and cord come back with one undo, so the two removals belong to a single step.
    expectUndoAndRedo (before, 1, "Delete Selected Items");
}

TEST_F (SceneCanvasInteractionTest, ALassoSelectsWhatItTouchesAndShiftAddsToTheSelectionBeforeIt)
{
    addInput (100);
    addInput (101);
    addOutput (200);
    addOutput (201);
    auto& canvas = makeCanvas();
    const auto& inputs = canvas.getMappingInputTiles();
    const auto& outputs = canvas.getMappingOutputTiles();

    // From the right of the outputs, up and left over the first output only.
    const auto start = outputs[0]->getBounds().getTopRight() + juce::Point<int> (20, -10);
    // The drag starts 20 pixels right of the first output and 10 above it and ends at its centre,
    // so it never reaches down to the second output.
    lassoDrag (start, outputs[0]->getBounds().getCentre());
    EXPECT_EQ (getNumSelectedSceneItems (*engine), 1);
    EXPECT_TRUE (isSceneItemSelected (*engine, outputs[0]));
    EXPECT_FALSE (canvas.isLassoActive()) << "the lasso leaves with the release";

    // Shift keeps what was selected; the lasso over both inputs adds them.
    lassoDrag ({ 5, 5 }, inputs[1]->getBounds().getCentre(), juce::ModifierKeys::shiftModifier);
    // One output from the first lasso and two inputs from this one make three.
    EXPECT_EQ (getNumSelectedSceneItems (*engine), 3);

    // A right-button press starts no lasso; as any press on the background without keys held, it clears the selection.
    mouseTime += 1000;
    mouseAt ({ 400, 500 }, {});
    mouseAt ({ 400, 500 }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_FALSE (canvas.isLassoActive());
    EXPECT_EQ (getNumSelectedSceneItems (*engine), 0);
    // Releases the button, so the gesture is finished before the canvas goes.
    mouseAt ({ 400, 500 }, {});
}

TEST_F (SceneCanvasInteractionTest, MAndSToggleTheSelectedOutputsTogetherEachAsAnUndoStep)
{
    addInput (100);
    // One output starts muted and the other not, which makes the first M meet a mixed selection.
    // It has to mute both rather than flip each of them.
    addOutput (200).setProperty (IDs::Mute, true, nullptr);
    addOutput (201);
    auto& canvas = makeCanvas();
    lassoDrag ({ 5, 5 }, { 790, 100 });
    // The input and both outputs are selected. The input is there to show that the keys pass over
    // it.
    ASSERT_EQ (getNumSelectedSceneItems (*engine), 3);

    struct Case
    {
        juce::juce_wchar key;
        const juce::Identifier& flag;
        const char* step;
    };

    // One key is a capital and the other a small letter, so the shortcuts cannot depend on a
    // single case of letter.
    for (const auto& c : { Case { 'M', IDs::Mute, "Toggle Mute of Selected Items" },
                           Case { 's', IDs::Solo, "Toggle Solo of Selected Items" } })
    {
        auto before = snapshot();
        EXPECT_TRUE (type (juce::KeyPress (c.key, {}, c.key)));
        EXPECT_TRUE ((bool) list (IDs::MAPPINGOUTPUTLIST).getChild (0)[c.flag]) << c.step;
        EXPECT_TRUE ((bool) list (IDs::MAPPINGOUTPUTLIST).getChild (1)[c.flag]) << "one set sets all: " << c.step;
        EXPECT_FALSE (list (IDs::MAPPINGINPUTLIST).getChild (0).hasProperty (c.flag)) << "inputs are left alone";
        expectUndoAndRedo (before, 1, c.step);

        // Both outputs now have the flag, so the same key clears both. For Mute the flags go from
        // true and false to true and true, then to false and false.
        before = snapshot();
        type (juce::KeyPress (c.key, {}, c.key));
        EXPECT_FALSE ((bool) list (IDs::MAPPINGOUTPUTLIST).getChild (0)[c.flag]) << "all set: all cleared";
        EXPECT_FALSE ((bool) list (IDs::MAPPINGOUTPUTLIST).getChild (1)[c.flag]);
        expectUndoAndRedo (before, 1, c.step);
    }

    // The command modifier is Ctrl on Windows and Linux, and Cmd on a Mac. With it held the key
    // must come back unused.
    EXPECT_FALSE (type (juce::KeyPress ('m', juce::ModifierKeys::commandModifier, 'm')))
        << "ctrl+M is not the canvas's";
    EXPECT_EQ (canvas.getMappingOutputTiles().size(), 2);
}

TEST_F (SceneCanvasInteractionTest, ADeviceInputDroppedOnTheCanvasIsOneAddMappingInputStep)
{
    bindSceneModel();
    const auto device = addProjectDevice();
    ASSERT_NE (device, nullptr);
    const auto deviceId = device->getUniqueId();

    auto& canvas = makeCanvas();

    // The unknown device goes first because it must leave the tree as it was; the second round can
    // then expect exactly one input. Id 1 stands for the missing device, so the project's device
    // must have another id.
    for (const auto knownDevice : { false, true })
    {
        DragSource source (canvas, deviceInputDescription (knownDevice ? deviceId : 1, 1, "Button1"));
        window.addAndMakeVisible (source);
        // Places the source to the right of the canvas, so the drag has to enter the canvas from
        // outside.
        source.setBounds (820, 10, 60, 30);
        undo()->clearUndoHistory();
        const auto before = snapshot();

        // Press on the source, drag onto the canvas, release there.
        const auto from = canvas.getLocalPoint (&source, source.getLocalBounds().getCentre());
        const auto to = juce::Point<int> (120, 60);
        mouseTime += 1000;
        mouseAt (from, {});
        mouseAt (from, juce::ModifierKeys::leftButtonModifier);
        // This short move, still on the source, is what makes it start the drag. The moves after
        // it carry the description over the canvas.
        mouseAt (from + juce::Point<int> (-10, 0), juce::ModifierKeys::leftButtonModifier);
        mouseAt (to + juce::Point<int> (10, 10), juce::ModifierKeys::leftButtonModifier);
        mouseAt (to, juce::ModifierKeys::leftButtonModifier);
        // Checked while the button is still down, as the release ends the drag and hides the
        // placeholder.
        EXPECT_TRUE (canvas.isDropPlaceholderShown())
            << "the placeholder shows while a device input is over the canvas";
        mouseAt (to, {});

        EXPECT_FALSE (canvas.isDropPlaceholderShown());
        window.removeChildComponent (&source);

        if (! knownDevice)
        {
            EXPECT_EQ (snapshot(), before) << "an input of a device that is gone adds nothing";
            EXPECT_FALSE (undo()->canUndo());
            continue;
        }

        ASSERT_EQ (list (IDs::MAPPINGINPUTLIST).getNumChildren(), 1);
        // The dropped input is stored two levels down: the new mapping input holds a combination,
        // whose first child names the device and its input.
        const auto identifier =
            list (IDs::MAPPINGINPUTLIST).getChild (0).getChildWithName (IDs::INPUTCOMBINATION).getChild (0);
        EXPECT_EQ ((int) identifier[IDs::DeviceUniqueId], deviceId);
        EXPECT_EQ (identifier[IDs::InputId].toString(), "Button1");
        EXPECT_EQ ((int) identifier[IDs::InputType], 1);

        ASSERT_EQ (canvas.getMappingInputTiles().size(), 1);
        EXPECT_TRUE (isSceneItemSelected (*engine, canvas.getMappingInputTiles()[0])) << "the new tile is selected";
        expectUndoAndRedo (before, 1, "Add Mapping Input");
    }
}

TEST_F (SceneCanvasInteractionTest, AnInputTileDroppedInItsHalfTakesThePlaceOfTheTileLevelWithTheDrop)
{
    struct Case
    {
        // The drop height is the top of the tile with index dropAtTile plus dropOffsetY, so the
        // cases do not depend on how tall the tiles are.
        int dropX, dropAtTile, dropOffsetY;
        std::vector<juce::int64> order;
    };

    // The second input is dropped: on the right half, above the first tile, level with the fourth.
    const Case cases[] = {
        { 100, 3, 5, { 100, 102, 103, 101 } },
        { 500, 3, 5, { 100, 101, 102, 103 } },
        { 100, 0, -10, { 100, 101, 102, 103 } },
    };

    for (const auto& c : cases)
    {
        // Each case starts from inputs 100 to 103 in that order and a new canvas, so a reorder in
        // one case cannot shift the next.
        list (IDs::MAPPINGINPUTLIST).removeAllChildren (nullptr);

        for (juce::int64 id = 100; id < 104; ++id)
            addInput (id);

        auto& canvas = makeCanvas();
        undo()->clearUndoHistory();
        const auto& tiles = canvas.getMappingInputTiles();
        const auto drop = juce::Point<int> (c.dropX, tiles[c.dropAtTile]->getY() + c.dropOffsetY);
        // The tile dropped is 101, at index 1. In the first case it lands 5 pixels below the top
        // of the fourth tile and takes index 3, while 102 and 103 move up one. At x 500, or 10
        // pixels above the first tile, the order stays as it was.
        canvas.itemDropped ({ "MappingInputComponent", tiles[1], drop });

        std::vector<juce::int64> order;

        for (const auto& input : list (IDs::MAPPINGINPUTLIST))
            order.push_back ((juce::int64) input[IDs::UniqueId]);

        EXPECT_EQ (order, c.order) << c.dropX << " " << c.dropOffsetY;
        // The tiles must follow the tree: the last tile has to show the node that is now last in
        // the list.
        EXPECT_EQ (canvas.getMappingInputTiles()[3]->getValueTree(), list (IDs::MAPPINGINPUTLIST).getChild (3));
        EXPECT_FALSE (undo()->canUndo()) << "a reorder is no undo step";
    }
}
