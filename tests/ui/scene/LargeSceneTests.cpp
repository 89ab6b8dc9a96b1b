#include "ArrangementAreaFixture.h"

#include "support/AllocationCounter.h"
#include "support/MessageLoop.h"
#include "ui/InspectorContainerComponent.h"
#include "ui/UserInterfaceServices.h"
#include "ui/scene/ArrangementComponent.h"
#include "ui/scene/SceneItemSelection.h"

#include <functional>

using testing_support::saveTestImage;

namespace
{
/** A renderer that counts the shapes it fills: every tile face, port, icon and cord painted is one or more. */
class CountingRenderer final : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    using LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;

    void fillPath (const juce::Path& path, const juce::AffineTransform& transform) override
    {
        ++shapes;
        LowLevelGraphicsSoftwareRenderer::fillPath (path, transform);
    }

    int shapes = 0;
};

/** The component painted into an image of its size, as the window paints it, and how many shapes that took. */
std::pair<juce::Image, int> paintCounting (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    CountingRenderer renderer (image);
    juce::Graphics g (renderer);
    component.paintEntireComponent (g, false);
    return { image, renderer.shapes };
}

constexpr int pairs = 50000; // mapping inputs, and as many outputs: a scene of 100,000 nodes
constexpr juce::int64 firstInput = 1000000, firstOutput = 2000000;
} // namespace

/**
    The current-scene area on the screen over one scene of 50,000 mapping
    inputs, each wired to its own of 50,000 outputs, as a person scrolls it:
    the area is 400 high, so it shows some nine of each.
*/
class LargeSceneTest : public ArrangementAreaFixture
{
protected:
    void SetUp() override
    {
        ArrangementAreaFixture::SetUp();

        // Into a scene no area shows yet: the area meets it whole.
        for (int i = 0; i < pairs; ++i)
        {
            addInput (firstInput + i);
            addOutput (firstOutput + i);
            addCord (firstInput + i, firstOutput + i);
        }
    }

    SceneComponent& showScene()
    {
        arrangement.appendChild (sceneTree, nullptr);
        area->setArrangementTree (arrangement);
        return *area->getCurrentSceneComponent();
    }

    /** Scrolls the canvas so that the tile of input n (from 0) is at the top of the view. */
    void scrollToInput (int n) { area->getViewport().setViewPosition (0, SceneLayout::tilePitch * n); }

    /** The tile of input n, when it has one. */
    MappingInputComponent* inputTile (SceneComponent& canvas, int n)
    {
        for (const auto& tile : canvas.getMappingInputTiles())
            if ((juce::int64) tile->getValueTree()[IDs::UniqueId] == firstInput + n)
                return tile;

        return nullptr;
    }

    int numTiles (SceneComponent& canvas)
    {
        return canvas.getMappingInputTiles().size() + canvas.getMappingOutputTiles().size();
    }

    std::pair<juce::Image, int> paintArea() { return paintCounting (*area); }

    juce::ValueTree arrangement { IDs::ARRANGEMENT, { { IDs::CurrentScene, 0 } } };
};

// The figures: a scene of 100,000 nodes left the window black, its message thread painting without end. A
// canvas of that many tiles, each with its ports and numbers, and 50,000 cords painted on every paint: now only
// what lies in and near the view has tiles, and a paint draws what it shows, wherever the view is.
TEST_F (LargeSceneTest, TilesAndPaintingCostWhatTheViewShowsWhereverItIs)
{
    auto& canvas = showScene();
    ASSERT_EQ (canvas.getHeight(), SceneLayout::topMargin + pairs * SceneLayout::tilePitch - SceneLayout::tileGap +
                                       SceneLayout::bottomMargin)
        << "every node has its place";

    for (const auto n : { 0, pairs / 2, pairs - 9 })
    {
        scrollToInput (n);
        ASSERT_NE (inputTile (canvas, n), nullptr) << n;
        EXPECT_EQ (inputTile (canvas, n)->getY(), SceneLayout::topMargin + SceneLayout::tilePitch * n);
        EXPECT_LE (numTiles (canvas), 100) << n;
        EXPECT_LE (canvas.getNumChildComponents(), 400) << "tiles, ports and lamps, at " << n;

        const auto [image, shapes] = paintArea();
        EXPECT_LE (shapes, 1000) << n;
        saveTestImage (image, "large-scene-at-" + juce::String (n));
    }

    EXPECT_EQ (inputTile (canvas, 0), nullptr) << "the tiles at the top went as the view left them";
}

// A cord between two nodes far out of the view, one at the top and one at the bottom, is drawn where it crosses it.
TEST_F (LargeSceneTest, ACordWhoseEndsAreBothOutOfTheViewIsDrawnAcrossIt)
{
    addCord (firstInput, firstOutput + pairs - 1);
    auto& canvas = showScene();
    scrollToInput (pairs / 2);

    // The long cord runs almost straight down midway between the input and output columns.
    const auto inputRight = canvas.getMappingInputTiles().getFirst()->getRight();
    const auto outputLeft = canvas.getMappingOutputTiles().getFirst()->getX();
    const auto midway = (inputRight + outputLeft) / 2;
    const auto image = paintArea().first;
    saveTestImage (image, "large-scene-long-cord");
    int crossed = 0;

    for (int y = 0; y < area->getHeight(); ++y)
        for (int x = midway - 2; x <= midway + 2; ++x)
            if (image.getPixelAt (x, y) == juce::Colours::white)
            {
                ++crossed;
                break;
            }

    EXPECT_GE (crossed, area->getHeight() - 10);
}

// A tile the view has left stays while it is selected: what the keys do to the selection reaches it.
TEST_F (LargeSceneTest, ASelectedTileTheViewLeftStaysAndTheDeleteKeyRemovesIt)
{
    auto& canvas = showScene();
    const auto n = pairs / 2 + 3;
    scrollToInput (n - 3);
    auto* tile = inputTile (canvas, n);
    ASSERT_NE (tile, nullptr);
    const auto node = tile->getValueTree();

    const auto centre = window.getLocalPoint (tile, tile->getLocalBounds().getCentre()).toFloat();
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);

    for (const auto mods : { juce::ModifierKeys(), left, juce::ModifierKeys() })
        window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, centre, mods,
                                            juce::MouseInputSource::defaultPressure,
                                            juce::MouseInputSource::defaultOrientation, mouseTime += 20);

    ASSERT_TRUE (isOnlySelectedSceneItem (*engine, tile));

    scrollToInput (0);
    ASSERT_EQ (inputTile (canvas, n), tile) << "the selected tile stays";
    EXPECT_TRUE (isOnlySelectedSceneItem (*engine, tile));

    EXPECT_TRUE (canvas.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey), &canvas));
    EXPECT_FALSE (node.getParent().isValid()) << "the selected input was deleted";
    EXPECT_EQ (list (IDs::MAPPINGINPUTLIST).getNumChildren(), pairs - 1);
    EXPECT_EQ (inputTile (canvas, n), nullptr);
}

// Processors added from the menu all start at the top, one on another. The 100,000 of them were as many tiles
// painted over each other at every paint, with their 50,000 cords, and the window stayed black: now the one on top,
// which is all that shows, has a tile, and their cords, all alike, are one stroke.
TEST_F (SceneCanvasTest, AHundredThousandProcessorsOneOnAnotherShowAsTheOneOnTop)
{
    constexpr int count = 100000;

    for (int i = 1; i <= count; ++i)
    {
        addProcessor (i, 0);

        if (i % 2 == 0)
            addCord (i - 1, i);
    }

    auto& canvas = makeCanvas();
    ASSERT_EQ (canvas.getSignalProcessorTiles().size(), 1);
    auto& top = *canvas.getSignalProcessorTiles().getFirst();
    EXPECT_EQ ((int) top.getValueTree()[IDs::UniqueId], count) << "the last, drawn on top";
    EXPECT_LE (canvas.getNumChildComponents(), 10) << "one tile with its ports and lamp";

    const auto [image, shapes] = paintCounting (canvas);
    saveTestImage (image, "large-scene-stacked-processors");
    EXPECT_LE (shapes, 20);

    // A click on the stack is a click on the one on top.
    const auto centre = window.getLocalPoint (&top, top.getLocalBounds().getCentre()).toFloat();

    for (const auto mods :
         { juce::ModifierKeys(), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::ModifierKeys() })
        window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, centre, mods,
                                            juce::MouseInputSource::defaultPressure,
                                            juce::MouseInputSource::defaultOrientation, mouseTime += 20);

    EXPECT_TRUE (isOnlySelectedSceneItem (*engine, canvas.getSignalProcessorTiles().getFirst()));
}

// The faults in a scene that misses none: a tile selected by other means than a click (which also focuses
// it) stays as the view leaves it, so what the keys do to the selection still reaches it.
TEST_F (LargeSceneTest, ATileSelectedWithoutTheFocusStaysAsTheViewLeavesIt)
{
    auto& canvas = showScene();
    const auto n = pairs / 2 + 3;

    const struct
    {
        const char* how;
        std::function<void (MappingInputComponent&)> select;
    } ways[] = {
        { "with every other node, by Ctrl+A",
          [&] (MappingInputComponent&) { sceneTree.sendPropertyChangeMessage (IDs::SelectAll); } },
        { "by the selection", [&] (MappingInputComponent& tile) { selectOnlySceneItem (*engine, &tile); } },
        { "by a lasso from the margin beside it",
          [&] (MappingInputComponent& tile)
          {
              // From the left margin, level with the tile's middle, a little way into it.
              const auto middle = tile.getBounds().getCentreY();
              const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
              const auto at = [&] (int x, int y)
              { return window.getLocalPoint (&canvas, juce::Point<int> (x, y)).toFloat(); };

              for (const auto& [point, mods] :
                   { std::pair { at (10, middle), juce::ModifierKeys() }, std::pair { at (10, middle), left },
                     std::pair { at (60, middle + 2), left }, std::pair { at (60, middle + 2), juce::ModifierKeys() } })
                  window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, point, mods,
                                                      juce::MouseInputSource::defaultPressure,
                                                      juce::MouseInputSource::defaultOrientation, mouseTime += 20);
          } },
    };

    for (const auto& way : ways)
    {
        SCOPED_TRACE (way.how);
        scrollToInput (n - 3);
        auto* tile = inputTile (canvas, n);
        ASSERT_NE (tile, nullptr);
        way.select (*tile);
        ASSERT_TRUE (isSceneItemSelected (*engine, tile));
        ASSERT_FALSE (tile->hasKeyboardFocus (true)) << "selected without the focus";

        scrollToInput (0);
        testing_support::pumpMessages();
        ASSERT_EQ (inputTile (canvas, n), tile) << "the selected tile stays";
        EXPECT_TRUE (isSceneItemSelected (*engine, tile));
        EXPECT_LE (canvas.getNumChildComponents(), 400) << "off the canvas, where the view is not";
    }

    const auto node = inputTile (canvas, n)->getValueTree();
    ASSERT_TRUE (isOnlySelectedSceneItem (*engine, inputTile (canvas, n)));
    EXPECT_TRUE (canvas.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey), &canvas));
    EXPECT_FALSE (node.getParent().isValid()) << "the selected input was deleted";
    EXPECT_EQ (inputTile (canvas, n), nullptr);
}

//==============================================================================
namespace
{
/** Counts a component's resizes and changes of its children. */
struct ComponentChanges final : juce::ComponentListener
{
    explicit ComponentChanges (juce::Component& c) : component (c) { component.addComponentListener (this); }
    ~ComponentChanges() override { component.removeComponentListener (this); }

    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override { resizes += wasResized ? 1 : 0; }
    void componentChildrenChanged (juce::Component&) override { ++childrenChanges; }

    juce::Component& component;
    int resizes = 0, childrenChanges = 0;
};

constexpr int eachKind = 300;
} // namespace

/**
    A scene of 300 mapping inputs, each wired to its own of 300 outputs, and 300 processors down the middle, every
    second one wired to the next, the current scene of the engine's arrangement, in a canvas whose window shows some
    of it. An edit of
    every node is counted in what the canvas does for it: each node that comes or goes resized the canvas, and each
    input or output that came built its inspector page, which made an edit cost the square of its size.
*/
class WholeSceneEditTest : public SceneCanvasTest
{
protected:
    void SetUp() override
    {
        SceneCanvasTest::SetUp();

        for (int i = 0; i < eachKind; ++i)
        {
            addInput (firstInput + i);
            addOutput (firstOutput + i);
            addCord (firstInput + i, firstOutput + i);
            addProcessor (firstProcessor + i, 60 * i);

            if (i % 2 == 1)
                addCord (firstProcessor + i - 1, firstProcessor + i);
        }

        // The current scene of the engine's arrangement, where a paste goes.
        juce::ValueTree arrangement (IDs::ARRANGEMENT, { { IDs::Name, "Large" }, { IDs::CurrentScene, 0 } });
        arrangement.appendChild (sceneTree, nullptr);
        auto manager = project->getTree().getChildWithName (IDs::ARRANGEMENTMANAGER);
        manager.appendChild (arrangement, nullptr);
        engine->arrangements().setTree (manager);
        makeCanvas();
        undo()->clearUndoHistory();
        before = sceneTree.createCopy();
    }

    void TearDown() override
    {
        canvasChanges = nullptr;
        inspectorChanges = nullptr;
        SceneCanvasTest::TearDown();
    }

    int numNodes()
    {
        return list (IDs::MAPPINGINPUTLIST).getNumChildren() + list (IDs::MAPPINGOUTPUTLIST).getNumChildren() +
               list (IDs::SIGNALPROCESSORLIST).getNumChildren();
    }

    void selectAll() { sceneTree.sendPropertyChangeMessage (IDs::SelectAll); }

    /** An edit whose changes the canvas takes in as it comes to rest; what it did meanwhile is counted afresh. */
    void edit (const std::function<void()>& change)
    {
        canvasChanges = std::make_unique<ComponentChanges> (*canvas);
        inspectorChanges =
            std::make_unique<ComponentChanges> (UserInterfaceServices::service<InspectorContainerComponent> (*engine));
        change();
        testing_support::pumpMessages();
    }

    /** Whether the scene is as it was made, every node and cord with its id, in its place. */
    bool isAsMade() const { return sceneTree.isEquivalentTo (before); }

    /** The cords the scene's model has connected from the node's first send port. */
    int connectionsFrom (juce::int64 id) const
    {
        const auto node = engine->arrangements().getArrangement().getScene (0)->findNode (id);
        return node != nullptr ? node->getSendPort (0)->getNumConnections() : -1;
    }

    static constexpr juce::int64 firstProcessor = 3000000;
    juce::ValueTree before;
    std::unique_ptr<ComponentChanges> canvasChanges, inspectorChanges;
};

// The figures: Ctrl+A, Delete and Undo on 10,000 processors each blocked the program for a quarter of a
// minute or more. Each is one pass of the canvas over the scene now: it takes its size once, and builds one page.
TEST_F (WholeSceneEditTest, SelectingDeletingUndoingAndRedoingEveryNodeIsOnePassAndUndoIsExact)
{
    edit ([&] { selectAll(); });
    EXPECT_EQ (getNumSelectedSceneItems (*engine), 3 * eachKind);
    EXPECT_LT (canvas->getMappingInputTiles().size(), eachKind / 4) << "no tile is made for a node out of the view";
    EXPECT_LT (canvas->getSignalProcessorTiles().size(), eachKind / 4);
    EXPECT_LE (canvas->getNumChildComponents(), 600);

    edit ([&] { EXPECT_TRUE (canvas->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey), canvas.get())); });
    EXPECT_EQ (numNodes(), 0);
    EXPECT_EQ (numCords(), 0);
    EXPECT_EQ (undo()->getUndoDescription(), SceneItemUndoSteps::remove);
    EXPECT_LE (canvasChanges->resizes, 1);
    EXPECT_EQ (canvas->getMappingInputTiles().size(), 0);

    edit ([&] { ASSERT_TRUE (undo()->undo()); });
    EXPECT_TRUE (isAsMade()) << "every node and cord back with its id, in its place";
    EXPECT_EQ (connectionsFrom (firstInput + 7), 1) << "the model connects the cords again";
    EXPECT_EQ (connectionsFrom (firstProcessor + 6), 1);
    EXPECT_LE (canvasChanges->resizes, 1);
    EXPECT_LE (inspectorChanges->childrenChanges, 2) << "one page, of the last input or output made";
    EXPECT_EQ (getNumSelectedSceneItems (*engine), 1);

    edit ([&] { ASSERT_TRUE (undo()->redo()); });
    EXPECT_EQ (numNodes(), 0);
    EXPECT_EQ (numCords(), 0);
    EXPECT_EQ (connectionsFrom (firstInput + 7), -1);
    EXPECT_LE (canvasChanges->resizes, 1);

    edit ([&] { ASSERT_TRUE (undo()->undo()); });
    EXPECT_TRUE (isAsMade());
}

TEST_F (WholeSceneEditTest, CopyingPastingAndCuttingEveryNodeIsOnePassEach)
{
    selectAll();
    edit ([&] { copySelectedSceneItems (*engine); });
    ASSERT_EQ (sceneItemClipboard (*engine)->size(), 3 * eachKind + eachKind + eachKind / 2) << "nodes, then cords";

    edit ([&] { pasteSceneItems (*engine); });
    EXPECT_EQ (numNodes(), 6 * eachKind);
    EXPECT_EQ (numCords(), 2 * (eachKind + eachKind / 2));
    EXPECT_EQ (connectionsFrom ((juce::int64) list (IDs::MAPPINGINPUTLIST).getChild (eachKind)[IDs::UniqueId]), 1)
        << "the pasted cords join the pasted nodes";
    EXPECT_LE (canvasChanges->resizes, 1);
    EXPECT_LE (inspectorChanges->childrenChanges, 2);
    EXPECT_EQ (getNumSelectedSceneItems (*engine), 1);

    ASSERT_TRUE (undo()->undo());
    testing_support::pumpMessages();
    ASSERT_TRUE (isAsMade());
    selectAll();
    edit ([&] { cutSelectedSceneItems (*engine); });
    EXPECT_EQ (numNodes(), 0);
    EXPECT_EQ (sceneItemClipboard (*engine)->size(), 3 * eachKind + eachKind + eachKind / 2);
    EXPECT_LE (canvasChanges->resizes, 1);
}

// A press on one of every selected tile leaves it selected alone and drags it; no node out of the view was given a
// tile.
TEST_F (WholeSceneEditTest, APressOnOneOfEverySelectedTileSelectsItAloneAndDragsIt)
{
    selectAll();
    auto* tile = canvas->getSignalProcessorTiles().getFirst();
    const auto at = tile->getBounds().getCentre();
    edit ([&] { dragMouse (at, at + juce::Point<int> (0, 30)); });

    EXPECT_TRUE (isOnlySelectedSceneItem (*engine, tile));
    EXPECT_EQ ((int) tile->getValueTree()[IDs::YPosition], 30) << "it was dragged";
    EXPECT_LT (canvas->getSignalProcessorTiles().size(), eachKind / 4);
    EXPECT_LT (canvas->getMappingInputTiles().size(), eachKind / 4);
}

// The figures: a paste of 100,000 nodes held the message thread for 10 to 17 s, nine to twelve times what one
// of 10,000 took, much of it in the allocator. What a paste allocates is counted, once the scene has had one: the
// same nodes pasted into a scene five times as large, and eleven times as many nodes, allocate no more for each.
TEST_F (WholeSceneEditTest, APasteAllocatesForWhatItPastesWhateverTheSceneHoldsAndNoMoreForEachOfMoreNodes)
{
    const auto allocationsForEach = [&]
    {
        const auto items = (double) sceneItemClipboard (*engine)->size();
        const testing_support::ScopedAllocationCounter counter;
        pasteSceneItems (*engine);
        const auto forEach = (double) counter.getNumAllocations() / items;
        testing_support::pumpMessages();
        return forEach;
    };

    selectAll();
    copySelectedSceneItems (*engine);
    pasteSceneItems (*engine);
    testing_support::pumpMessages();
    const auto intoThisScene = allocationsForEach();

    for (int i = 3; i < 10; ++i)
        pasteSceneItems (*engine);

    testing_support::pumpMessages();
    ASSERT_EQ (numNodes(), 30 * eachKind);
    const auto intoFiveTimesTheScene = allocationsForEach();

    selectAll();
    copySelectedSceneItems (*engine);
    const auto elevenTimesTheNodes = allocationsForEach();
    ASSERT_EQ (numNodes(), 2 * 33 * eachKind);

    EXPECT_LE (intoFiveTimesTheScene, intoThisScene * 1.05);
    EXPECT_LE (elevenTimesTheNodes, intoThisScene * 1.05);
}
