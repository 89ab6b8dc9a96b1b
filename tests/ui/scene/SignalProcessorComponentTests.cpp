/*
 * Checks the tile of a signal processor on the scene canvas: how it follows a drag, when its
 * position reaches the tree, and how its look follows its properties. A listener on the
 * processor's tree counts the writes, which separates moving the tile from storing where it is.
 * The look is judged from pixels of a rendered tile, whose images are also saved.
 */
#include "SceneCanvasTest.h"

#include "ui/look/ThemeColours.h"
#include "ui/look/WidgetTest.h"
#include "ui/scene/SceneItemSelection.h"

using testing_support::renderComponent;
using testing_support::saveTestImage;

namespace
{
/** Counts the changes of one property of one tree. */
struct PropertyWatch : juce::ValueTree::Listener
{
    // Listeners belong to a ValueTree object and not to the node it refers to, so the tree is kept
    // as a member for as long as changes are to be heard.
    PropertyWatch (juce::ValueTree t, juce::Identifier p) : tree (t), property (p) { tree.addListener (this); }
    ~PropertyWatch() override { tree.removeListener (this); }

    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& which) override
    {
        // A listener also hears changes in child nodes, so the node is compared as well as the
        // property.
        if (changed == tree && which == property)
            ++changes;
    }

    juce::ValueTree tree;
    juce::Identifier property;
    int changes = 0;
};
} // namespace

TEST_F (SceneCanvasTest, ADraggedProcessorStopsAtTheTopAndIsStoredOnceOnReleaseWithoutUndo)
{
    const auto processor = addProcessor (300, 100);
    auto& canvas = makeCanvas();
    auto& tile = *canvas.getSignalProcessorTiles()[0];
    PropertyWatch watch (processor, IDs::YPosition);
    undo()->clearUndoHistory();

    // The tile spans x 365 to 435, so 400 is its middle, and the grip lies 5 pixels below its top
    // edge.
    const juce::Point<int> grip (400, tile.getY() + 5);
    dragMouse (grip, grip + juce::Point<int> (30, 60), false);
    EXPECT_EQ (tile.getYPosition(), 160) << "the tile follows the pointer vertically only";
    // The position went from 100 to 160, and the tile is drawn 20 below it, at 180. The pointer's
    // 30 pixels to the right are dropped.
    EXPECT_EQ (tile.getBounds(), juce::Rectangle<int> (365, 180, 70, 54));
    // 180 plus half the tile's height of 54 gives 207.
    EXPECT_EQ (canvas.findNodeUIElement (300)->getReceivePortCentre (0)->y, 207) << "its ports follow";
    EXPECT_EQ (watch.changes, 0) << "nothing is stored while dragging";

    releaseMouse (grip + juce::Point<int> (30, 60));
    EXPECT_EQ ((int) processor[IDs::YPosition], 160);
    EXPECT_EQ (watch.changes, 1);
    EXPECT_FALSE (undo()->canUndo()) << "where a processor sits is not an undo step";

    const juce::Point<int> newGrip (400, tile.getY() + 5);
    // 160 - 400 would be -240; the position stops at 0, so the tile is drawn at 20.
    dragMouse (newGrip, newGrip - juce::Point<int> (0, 400));
    EXPECT_EQ (tile.getYPosition(), 0);
    EXPECT_EQ (tile.getY(), 20);
    EXPECT_EQ ((int) processor[IDs::YPosition], 0);
    EXPECT_EQ (watch.changes, 2);
    EXPECT_TRUE (isSceneItemSelected (*engine, &tile)) << "a press selects the tile";
}

TEST_F (SceneCanvasTest, AProcessorShowsItsIdItsColourAndWhetherItIsAvailable)
{
    auto available = addProcessor (300, 0);
    addProcessor (301, 100, 1, 1, false);
    auto& canvas = makeCanvas();
    const auto& tiles = canvas.getSignalProcessorTiles();

    EXPECT_EQ (tiles[0]->getAlpha(), 1.0f);
    // A component keeps its alpha in eight bits, so 0.1 comes back only approximately.
    EXPECT_NEAR (tiles[1]->getAlpha(), 0.1f, 0.01f) << "an unavailable processor is barely visible";
    EXPECT_EQ (tiles[0]->getHeaderText(), "~invert");

    auto image = renderComponent (*tiles[0]);
    saveTestImage (image, "signal-processor-tile");
    const auto topLeft = image.getPixelAt (6, 14), bottomRight = image.getPixelAt (64, 46);
    EXPECT_GT (topLeft.getGreen(), bottomRight.getGreen()) << "the label colour darkens toward the bottom right";
    EXPECT_GT (topLeft.getGreen(), topLeft.getBlue());
    EXPECT_LT (distanceToNearestPixel (image, { 0, 0, 70, 12 }, juce::Colours::black), 40) << "the header text";

    available.setProperty (IDs::LabelColour, "ff3b82f6", nullptr);
    selectOnlySceneItem (*engine, tiles[0]);
    image = renderComponent (*tiles[0]);
    saveTestImage (image, "signal-processor-tile-selected");
    // In ff3b82f6 the blue part, f6, is above the green, 82; with the first colour green was above
    // blue.
    EXPECT_GT (image.getPixelAt (35, 30).getBlue(), image.getPixelAt (35, 30).getGreen()) << "a new colour at once";
    EXPECT_EQ (image.getPixelAt (1, 30), getColourForId (ColourIds::accent)) << "the selection outline";

    const auto button = tiles[0]->getSettingsButton().getBounds();
    // 25 pixels stay free on either side in a width of 70, and 34 + 20 reaches the tile's lower
    // edge at 54.
    EXPECT_EQ (button, juce::Rectangle<int> (25, 34, 20, 20));
}
