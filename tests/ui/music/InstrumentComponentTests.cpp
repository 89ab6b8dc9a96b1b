/*
 * Tests the tiles that stand for music tools on the scene canvas. A tool is created in the scene's
 * tree, the message loop runs, and the canvas then holds a tile for the new node. From there the
 * tests go both ways: they use a tile's controls, mouse presses and context menu and read the
 * node, selection or undo history, or they change the node and read the tile. Menu choices are
 * scripted by setting chooseFromMenu before the right-click that opens the menu. The undo history
 * is cleared after set-up, so a later canUndo() answers for the test's own actions.
 */
#include "../scene/BoundSceneTest.h"

#include "core/ModelIDs.h"
#include "devices/DeviceIDs.h"
#include "model/MusicIDs.h"
#include "music/InstrumentKinds.h"
#include "outputs/OutputIDs.h"
#include "support/ComponentImages.h"
#include "ui/InspectorContainerComponent.h"
#include "ui/UserInterface.h"
#include "ui/look/ThemeColours.h"
#include "ui/look/Tooltips.h"
#include "ui/music/InstrumentComponent.h"
#include "ui/scene/SceneComponent.h"
#include "ui/scene/SceneItemSelection.h"

using namespace testing_support;

/** Music-tool tiles on a canvas over the current scene of a bound arrangement whose model makes the tools. */
class InstrumentTileTest : public BoundSceneTest
{
protected:
    void SetUp() override
    {
        BoundSceneTest::SetUp();
        // The tool kinds have to be registered before a test asks the scene to create an
        // instrument by its kind index.
        addMusicTools (arrangements().getInstrumentKinds());
        openWindow ({ 0, 0, 900, 700 });
        addCanvas (0, 800);
        undo()->clearUndoHistory();
    }

    /** A new tool of the kind (0 chord machine, 1 note matrix) made by the scene, and its tile. */
    InstrumentComponent& addTool (int kind)
    {
        Scene::createInstrument (scene, kind, nullptr);
        // The tile is looked up only after the messages have run, as the canvas may not hold it
        // before then.
        pumpMessages();
        const auto list = scene.getChildWithName (IDs::INSTRUMENTLIST);
        // The newest tool is the last child of the list, so addTool() can be called repeatedly in
        // one scene.
        return tileOf (list.getChild (list.getNumChildren() - 1));
    }

    InstrumentComponent& tileOf (const juce::ValueTree& node)
    {
        // Comparing ValueTrees asks whether they refer to the same node, so two tools with equal
        // properties are still told apart.
        for (const auto& tile : canvas->getInstrumentTiles())
            if (tile->getValueTree() == node)
                return *tile;

        // The function returns a reference and has nothing to return on failure; the exception
        // fails the test at once.
        throw std::runtime_error ("no tile");
    }

    static void rightClick (InstrumentComponent& tile, juce::ModifierKeys mods = {})
    {
        // The point (100, 85) lies below the name label, which ends at y 80, so it is on the
        // tile's free ground. The right button is added to whatever modifiers the caller passes.
        tile.mouseDown (
            mouseEventOn (tile, { 100.0f, 85.0f }, mods.withFlags (juce::ModifierKeys::rightButtonModifier)));
    }
};

TEST_F (InstrumentTileTest, ControlsTakeTheirPlacesAtTheTilesSize)
{
    auto& tile = addTool (0);
    ASSERT_EQ (tile.getBounds().getWidth(), 200);
    ASSERT_EQ (tile.getBounds().getHeight(), 90);
    ASSERT_NE (tile.getTypeIcon(), nullptr);

    EXPECT_EQ (tile.getTypeIcon()->getBounds(), juce::Rectangle<int> (8, 8, 20, 20));
    EXPECT_EQ (tile.getMuteButton().getBounds(), juce::Rectangle<int> (174, 10, 16, 16));
    // The middle column runs from x 36 to 164. The channel box and name label fill it, while the
    // port row splits it into 60 for the label and 68 for the box.
    EXPECT_EQ (tile.getChannelBox().getBounds(), juce::Rectangle<int> (36, 8, 128, 20));
    EXPECT_EQ (tile.getPortLabel().getBounds(), juce::Rectangle<int> (36, 36, 60, 20));
    EXPECT_EQ (tile.getPortBox().getBounds(), juce::Rectangle<int> (96, 36, 68, 20));
    EXPECT_EQ (tile.getNameLabel().getBounds(), juce::Rectangle<int> (36, 64, 128, 16));

    EXPECT_EQ (tile.getChannelBox().getNumItems(), 16);
    EXPECT_EQ (tile.getChannelBox().getItemText (0), "MIDI Channel 1");
    // Item ids are the channel numbers, one more than the index, so the selected id can be
    // compared directly with the node's MidiChannel.
    EXPECT_EQ (tile.getChannelBox().getItemId (15), 16);
    EXPECT_EQ (tile.getPortLabel().getText(), "MIDI Port");
    bool clicks = true, childClicks = true;
    tile.getTypeIcon()->getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks) << "a click on the icon falls through to the tile";

    // Squeezed, nothing turns negative.
    tile.setSize (30, 10);
    for (auto* child : tile.getChildren())
        EXPECT_GE (child->getWidth(), 0) << child->getTitle();
}

TEST_F (InstrumentTileTest, EachKindShowsItsNameIconAndPage)
{
    struct Case
    {
        int kind;
        const char* typeName;
        const char* icon;
    };

    for (const auto& c : { Case { 0, "Chord Machine", "chord-machine" }, Case { 1, "Note Matrix", "note-matrix" } })
    {
        SCOPED_TRACE (c.typeName);
        auto& tile = addTool (c.kind);
        EXPECT_EQ (tile.getTypeName(), c.typeName);
        ASSERT_NE (tile.getTypeIcon(), nullptr);
        EXPECT_EQ (tile.getTypeIcon()->getIconName(), c.icon);

        // Read before the rename below, so the first checks cover the name the tool was created
        // with.
        const auto name = tile.getValueTree()[IDs::Name].toString();
        EXPECT_EQ (tile.getTooltip(), juce::String (c.typeName) + ": " + name);
        EXPECT_EQ (tile.getTitle(), juce::String (c.typeName) + ": " + name);

        tile.getValueTree().setProperty (IDs::Name, "Pads", nullptr);
        // No messages are pumped after the rename, so the tile has to update within the property
        // change itself.
        EXPECT_EQ (tile.getTooltip(), juce::String (c.typeName) + ": Pads") << "follows renames at once";
        EXPECT_EQ (tile.getNameLabel().getText(), "Pads");
        EXPECT_EQ (tile.getNameLabel().getDescription(), "Instrument Name: Pads");
        EXPECT_EQ (tile.getNameLabel().getTooltip(), Tooltips::getTooltip (58));
    }

    // Any other kind: no name, no icon, no page.
    InstrumentComponent legacy (
        *engine, juce::ValueTree (IDs::INSTRUMENT, { { IDs::Type, "NOTEMATRIXLEGACY" }, { IDs::Name, "Grid" } }));
    EXPECT_TRUE (legacy.getTypeName().isEmpty());
    EXPECT_EQ (legacy.getTypeIcon(), nullptr);
    // A null page is a valid answer, so whoever asks a tile for its inspector has to allow for it.
    EXPECT_EQ (legacy.createInspectorComponent(), nullptr);
    // The separator is kept when the type name is empty.
    EXPECT_EQ (legacy.getTooltip(), ": Grid");
}

TEST_F (InstrumentTileTest, ANewTileIsTheOnlySelectedItemAndAPressShowsItsPage)
{
    auto& first = addTool (0);
    auto& second = addTool (0);
    // The first tile was selected when it was created, so the second has replaced that selection
    // and not added to it.
    EXPECT_TRUE (isOnlySelectedSceneItem (*engine, &second));
    EXPECT_FALSE (isSceneItemSelected (*engine, &first));

    auto& area = *UserInterface::serviceOf<InspectorContainerComponent> (*engine);
    // Empties the inspector, so that the page found afterwards must come from the press and not
    // from creating the tiles.
    area.clear();
    first.mouseDown (mouseEventOn (first, { 100.0f, 85.0f }));
    EXPECT_TRUE (isOnlySelectedSceneItem (*engine, &first));
    EXPECT_EQ (area.getCurrentInspectable(), &first);

    // The first tile is the only selected one at this point, so the toggle takes it out.
    first.mouseDown (mouseEventOn (first, { 100.0f, 85.0f }, juce::ModifierKeys::shiftModifier));
    EXPECT_FALSE (isSceneItemSelected (*engine, &first)) << "shift toggles";
}

TEST_F (InstrumentTileTest, TheControlsEditTheNodeOutsideTheUndoHistory)
{
    auto& tile = addTool (1);
    auto node = tile.getValueTree();
    undo()->clearUndoHistory();

    // The click is posted as a message, so the node has to be read after pumping.
    tile.getMuteButton().triggerClick();
    pumpMessages();
    EXPECT_TRUE ((bool) node[IDs::Mute]);
    // The box sends its change notification asynchronously by default, yet the node is read at
    // once: the write must not wait for the message loop.
    tile.getChannelBox().setSelectedId (5);
    EXPECT_EQ ((int) node[IDs::MidiChannel], 5);
    tile.getNameLabel().setText ("Lead", juce::sendNotificationSync);
    EXPECT_EQ (node[IDs::Name].toString(), "Lead");
    tile.getPortBox().value = "Elsewhere";
    EXPECT_EQ (node[IDs::MidiOutputPort].toString(), "Elsewhere");
    EXPECT_FALSE (undo()->canUndo());

    // And the other way round.
    node.setProperty (IDs::MidiChannel, 9, nullptr);
    node.setProperty (IDs::Mute, false, nullptr);
    // Values attached to the tree tell their listeners asynchronously, so the controls catch up
    // only once messages have run.
    pumpMessages();
    EXPECT_EQ (tile.getChannelBox().getSelectedId(), 9);
    EXPECT_FALSE (tile.getMuteButton().getToggleState());
}

TEST_F (InstrumentTileTest, MenuCommandsActOnTheSelectionAndPasteColourNeedsACopiedColour)
{
    auto& tile = addTool (0);
    auto node = tile.getValueTree();
    node.setProperty (IDs::LabelColour, "ff3070d0", nullptr);

    // With 0 the menu is shown and recorded but no command is chosen.
    chooseFromMenu = 0;
    rightClick (tile);
    ASSERT_EQ (shownMenus.size(), 1u);
    juce::StringArray shown;

    // Each item becomes its id and text and each separator a dash, so one string comparison covers
    // order, ids and grouping. The ids run on across separators.
    for (const auto& item : shownMenus[0])
        shown.add (item.isSeparator ? juce::String ("-") : juce::String (item.id) + " " + item.text);

    EXPECT_EQ (shown.joinIntoString ("|"),
               "1 Copy|2 Cut|3 Duplicate|4 Delete|-|5 Copy Colour|6 Paste Colour|-|7 Colour Selector");

    // Nothing copied yet: Paste Colour changes nothing.
    chooseFromMenu = InstrumentComponent::pasteColourItem;
    rightClick (tile);
    EXPECT_EQ (node[IDs::LabelColour].toString(), "ff3070d0");
    EXPECT_FALSE (undo()->canUndo());

    // A transparent tile's colour copied is still nothing to paste.
    auto& other = addTool (1);
    auto otherNode = other.getValueTree();
    otherNode.setProperty (IDs::LabelColour, "", nullptr);
    chooseFromMenu = InstrumentComponent::copyColourItem;
    rightClick (other);
    chooseFromMenu = InstrumentComponent::pasteColourItem;
    // This tile is not in the selection left by the click on the other one, so the right-click
    // first selects it and the paste is aimed at it alone.
    rightClick (tile);
    EXPECT_EQ (node[IDs::LabelColour].toString(), "ff3070d0");

    // Copied from the first, pasted on both once both are selected: a right-click keeps that selection.
    chooseFromMenu = InstrumentComponent::copyColourItem;
    rightClick (tile);
    // Added after the copy, because a right-click on the first tile while it was unselected would
    // have reduced the selection to that tile.
    addSceneItemToSelection (*engine, &other);
    chooseFromMenu = InstrumentComponent::pasteColourItem;
    rightClick (other);
    // The property holds hexadecimal text. Reading it as 64 bits leaves room for ff3070d0, which
    // does not fit a signed 32-bit number, and comparing colours leaves the spelling of the text
    // open.
    EXPECT_EQ (juce::Colour ((juce::uint32) otherNode[IDs::LabelColour].toString().getHexValue64()),
               juce::Colour (0xff3070d0));
    // Unlike edits made with the tile's own controls, menu commands go into the undo history.
    EXPECT_EQ (undo()->getUndoDescription(), "Set colour of selected items");
    EXPECT_EQ (other.getTileColour(), juce::Colour (0xff3070d0));

    // Delete removes every selected tool, as one undo step.
    chooseFromMenu = InstrumentComponent::deleteItem;
    rightClick (other);
    EXPECT_EQ (scene.getChildWithName (IDs::INSTRUMENTLIST).getNumChildren(), 0);
    // The canvas has dropped its tiles here, so the rest of the test reads the tree and no longer
    // touches the tile references.
    EXPECT_TRUE (canvas->getInstrumentTiles().isEmpty());
    ASSERT_TRUE (undo()->undo());
    // One undo brings back both tools, which shows that the deletion was a single step.
    EXPECT_EQ (scene.getChildWithName (IDs::INSTRUMENTLIST).getNumChildren(), 2);
}

TEST_F (InstrumentTileTest, ARightClickOnAnUnselectedTileSelectsItAlone)
{
    auto& first = addTool (0);
    auto& second = addTool (0);
    auto& third = addTool (1);
    selectOnlySceneItem (*engine, &first);
    addSceneItemToSelection (*engine, &second);

    // The menu is dismissed without a command, so the selection checked next is the work of the
    // right-click alone.
    chooseFromMenu = 0;
    rightClick (third);
    EXPECT_TRUE (isOnlySelectedSceneItem (*engine, &third));
}

TEST_F (InstrumentTileTest, PaintsAGradientOfItsColourAndTheSelectionOutline)
{
    auto& tile = addTool (0);
    auto node = tile.getValueTree();
    node.setProperty (IDs::LabelColour, "ff3070d0", nullptr);
    node.setProperty (IDs::Name, "Chords", nullptr);
    selectOnlySceneItem (*engine, &tile);

    auto image = renderComponent (tile);
    saveTestImage (image, "InstrumentTileSelected");
    // Column 1 at half the height is on the left edge, away from all the controls.
    EXPECT_EQ (image.getPixelAt (1, 45), getColourForId (ColourIds::accent)) << "selection outline";

    // From the tile colour at the top left to its hue less 0.05 at the bottom right.
    const juce::Colour colour (0xff3070d0);
    // The hue of 3070d0 is 0.6, so the far corner has 0.55, about 30a0d0. Green moves from 112 to
    // 160, far more than the tolerance of 6, so the two ends cannot be mistaken for each other.
    const auto shifted = colour.withHue (colour.getHue() - 0.05f);
    const auto near = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) <= 6 && std::abs (a.getGreen() - b.getGreen()) <= 6 &&
               std::abs (a.getBlue() - b.getBlue()) <= 6;
    };
    // The sample points lie a few pixels in from the corners, where the gradient has already moved
    // slightly; the tolerance allows for that.
    EXPECT_TRUE (near (image.getPixelAt (4, 4), colour)) << image.getPixelAt (4, 4).toString();
    EXPECT_TRUE (near (image.getPixelAt (195, 86), shifted)) << image.getPixelAt (195, 86).toString();

    deselectAllSceneItems (*engine);
    image = renderComponent (tile);
    // With the tile deselected, no pixel in its whole area may have the accent colour, not just
    // the one sampled above.
    EXPECT_EQ (countPixels (image, { 0, 0, 200, 90 }, getColourForId (ColourIds::accent)), 0);

    // No colour: nothing of the ground is painted over.
    node.setProperty (IDs::LabelColour, "", nullptr);
    EXPECT_EQ (tile.getTileColour(), juce::Colour (0));
    image = renderComponent (tile);
    // The point lies left of and below the controls, so only the tile's own background could have
    // coloured it.
    EXPECT_EQ (image.getPixelAt (3, 88).getAlpha(), 0);

    node.setProperty (IDs::LabelColour, "ffe0c060", nullptr);
    saveTestImage (renderComponent (tile), "InstrumentTile");
}
