#include "ArrangementAreaFixture.h"

#include "support/MessageLoop.h"
#include "ui/scene/ArrangementComponent.h"
#include "ui/scene/SceneItemSelection.h"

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
