/*
 * Changes an arrangement's tree and checks which scene canvas the area shows, what lies on it and
 * what a change clears. Removing or moving scenes takes effect at once, whereas a new CurrentScene
 * is followed when the message loop runs, so tests either use makeCurrent, which pumps, or set the
 * property themselves to look at the state in between. CurrentScene is an index and is not
 * adjusted when scenes are removed or moved, so the same number can come to name another scene or
 * none. The last test sends mouse events through the window to check scrolling during a drag.
 */
#include "ArrangementAreaFixture.h"

#include "support/MessageLoop.h"
#include "support/ThemeScope.h"
#include "ui/InspectorContainerComponent.h"
#include "ui/UserInterface.h"
#include "ui/scene/ArrangementComponent.h"
#include "ui/scene/SceneItemSelection.h"

namespace
{
/** The area on the screen over an arrangement of scenes that are each announced as the model would. */
class ArrangementAreaTest : public ArrangementAreaFixture
{
protected:
    /** Binds the area to an arrangement of sceneTree and count - 1 more empty scenes, the first current. */
    void showScenes (int count)
    {
        // The scenes are appended before the area is bound, so their canvases come from the
        // binding and need no NODECREATED. sceneTree must have no parent here, since a ValueTree
        // can be in one parent at a time.
        arrangement.appendChild (sceneTree, nullptr);

        for (int i = 1; i < count; ++i)
            arrangement.appendChild (juce::ValueTree (IDs::SCENE, { { IDs::Title, "Scene " + juce::String (i) } }),
                                     nullptr);

        area->setArrangementTree (arrangement);
    }

    // Pumps because the area switches canvas from the message loop; without it a test would still
    // see the previous one.
    void makeCurrent (int index)
    {
        arrangement.setProperty (IDs::CurrentScene, index, nullptr);
        testing_support::pumpMessages();
    }

    /** How many pixels of the centre of the "Empty Scene" band differ from the area's background. */
    int placeholderPixels()
    {
        const auto image = testing_support::renderComponent (*area);
        const auto background = getThemedColour (27, 33);
        // For the 700 by 400 area this is (400 - 90) / 2 = 155, so rows 155 to 244 and columns 290
        // to 409 are compared. Counting what differs from the background works in both themes, but
        // a tile reaching into this rectangle would be counted too.
        const auto top = (area->getHeight() - 90) / 2;
        int count = 0;

        for (int y = top; y < top + 90; ++y)
            for (int x = area->getWidth() / 2 - 60; x < area->getWidth() / 2 + 60; ++x)
                if (image.getPixelAt (x, y) != background)
                    ++count;

        return count;
    }

    juce::ValueTree arrangement { IDs::ARRANGEMENT, { { IDs::CurrentScene, 0 } } };
};

/** Something to inspect: a page with no panels. */
struct BlankInspectable final : public Inspectable
{
    struct Page final : public InspectorComponent
    {
        Page() : InspectorComponent ("sensors_24px") {}
        void layoutHeaderContent (juce::Rectangle<int>) override {}
    };

    std::unique_ptr<InspectorComponent> createInspectorComponent() override { return std::make_unique<Page>(); }
};
} // namespace

TEST_F (SceneCanvasTest, TheAreaShowsTheCurrentScenesCanvasAndAHintWithoutScenes)
{
    juce::ValueTree arrangement (IDs::ARRANGEMENT, { { IDs::CurrentScene, 0 } });
    // A local area is used so that it can be bound while the arrangement is still empty, which is
    // when the hint shows.
    ArrangementComponent area (*engine);
    window.addAndMakeVisible (area);
    area.setBounds (0, 0, 700, 400);

    area.setArrangementTree (arrangement);
    EXPECT_TRUE (area.getHintLabel().isVisible());
    EXPECT_EQ (area.getHintLabel().getPosition(), juce::Point<int> (220, 190));
    EXPECT_EQ (area.getCurrentSceneComponent(), nullptr);

    arrangement.appendChild (sceneTree, nullptr);
    juce::ValueTree second (IDs::SCENE);
    arrangement.appendChild (second, nullptr);
    EXPECT_EQ (area.getNumSceneComponents(), 0) << "a scene gets its canvas when it is announced";

    // Notifies the listeners of NODECREATED without changing any property, which is how a scene is
    // announced.
    sceneTree.sendPropertyChangeMessage (IDs::NODECREATED);
    second.sendPropertyChangeMessage (IDs::NODECREATED);
    ASSERT_EQ (area.getNumSceneComponents(), 2);
    ASSERT_NE (area.getCurrentSceneComponent(), nullptr);
    EXPECT_EQ (area.getCurrentSceneComponent()->getSceneTree(), sceneTree);
    EXPECT_FALSE (area.getHintLabel().isVisible());
    EXPECT_EQ (area.getCurrentSceneComponent()->getWidth(), 700);

    testing_support::saveTestImage (testing_support::renderComponent (area), "arrangement-empty-scene");

    arrangement.setProperty (IDs::CurrentScene, 1, nullptr);
    EXPECT_EQ (area.getCurrentSceneComponent()->getSceneTree(), sceneTree) << "the switch waits for the message loop";
    testing_support::pumpMessages();
    EXPECT_EQ (area.getCurrentSceneComponent()->getSceneTree(), second);

    // CurrentScene is still 1 while one scene is left, so no canvas is current. No pump is needed,
    // as the area follows a removal at once.
    arrangement.removeChild (second, nullptr);
    EXPECT_EQ (area.getNumSceneComponents(), 1);
    EXPECT_EQ (area.getCurrentSceneComponent(), nullptr) << "CurrentScene out of range shows no canvas";
}

TEST_F (ArrangementAreaTest, EmptySceneShowsOnlyBehindTheCurrentCanvasWithoutTiles)
{
    for (const auto theme : { 0, 1 })
    {
        testing_support::ThemeScope scope (theme);
        showScenes (1);
        // From the second theme on, the area is already bound to this arrangement, so the canvases
        // are built explicitly.
        area->rebuildSceneComponents();
        ASSERT_NE (area->getCurrentSceneComponent(), nullptr);
        EXPECT_GT (placeholderPixels(), 100) << "theme " << theme;

        testing_support::saveTestImage (testing_support::renderComponent (*area),
                                        "arrangement-empty-scene-theme-" + juce::String (theme));

        // Index 3 is beyond the single scene. Going back to 0 afterwards gives the tile check
        // below a current canvas again.
        makeCurrent (3);
        EXPECT_EQ (area->getCurrentSceneComponent(), nullptr);
        EXPECT_EQ (placeholderPixels(), 0) << "CurrentScene out of range shows no placeholder";
        makeCurrent (0);

        addInput (7);
        area->rebuildSceneComponents();
        EXPECT_EQ (placeholderPixels(), 0) << "one tile removes the placeholder";

        // Resets the trees for the next theme: the tile's node goes, and sceneTree loses its
        // parent so that showScenes can append it again.
        list (IDs::MAPPINGINPUTLIST).removeAllChildren (nullptr);
        arrangement.removeAllChildren (nullptr);
    }
}

TEST_F (ArrangementAreaTest, RemovingTheCurrentSceneShowsTheSceneCurrentAfterIt)
{
    showScenes (3);
    ASSERT_EQ (area->getNumSceneComponents(), 3);
    // Kept before the removal, after which the same scene is found at index 1.
    const auto third = arrangement.getChild (2);

    makeCurrent (1);
    arrangement.removeChild (1, nullptr);
    EXPECT_EQ (area->getNumSceneComponents(), 2);
    ASSERT_NE (area->getCurrentSceneComponent(), nullptr);
    EXPECT_EQ (area->getCurrentSceneComponent()->getSceneTree(), third) << "index 1 now names the former third scene";
    EXPECT_TRUE (area->getCurrentSceneComponent()->isVisible());
    EXPECT_EQ (area->getCurrentSceneComponent()->getWidth(), 700);
}

TEST_F (ArrangementAreaTest, ReorderingScenesRebuildsEveryCanvasAndClearsTheSelection)
{
    addInput (11);
    showScenes (2);
    // Valid only until the scenes are reordered: the move rebuilds the canvases, so the checks
    // after it fetch the current one again.
    auto* canvas = area->getCurrentSceneComponent();
    ASSERT_NE (canvas, nullptr);
    ASSERT_EQ (canvas->getMappingInputTiles().size(), 1);
    selectOnlySceneItem (*engine, canvas->getMappingInputTiles()[0]);
    ASSERT_EQ (selectedSceneItems (*engine)->getNumSelected(), 1);

    arrangement.moveChild (0, 1, nullptr);
    EXPECT_EQ (area->getNumSceneComponents(), 2);
    EXPECT_EQ (selectedSceneItems (*engine)->getNumSelected(), 0);
    ASSERT_NE (area->getCurrentSceneComponent(), nullptr);
    // CurrentScene stays 0 through the move, so the area now shows the scene that came second
    // before.
    EXPECT_EQ (area->getCurrentSceneComponent()->getSceneTree(), arrangement.getChild (0));
    EXPECT_NE (area->getCurrentSceneComponent()->getSceneTree(), sceneTree);

    // Any other change of order below the arrangement rebuilds as well.
    addInput (12);
    // After the move sceneTree is at index 1. Exchanging its two inputs must rebuild the canvases
    // and still leave this scene the current one.
    makeCurrent (1);
    list (IDs::MAPPINGINPUTLIST).moveChild (0, 1, nullptr);
    ASSERT_NE (area->getCurrentSceneComponent(), nullptr);
    EXPECT_EQ (area->getCurrentSceneComponent()->getSceneTree(), sceneTree);
}

// Every scene of the arrangement has its canvas, but only the current scene's has tiles: a project of thousands of
// scenes is not as many tiles, none of them shown.
TEST_F (ArrangementAreaTest, OnlyTheCurrentScenesCanvasHasTiles)
{
    addInput (7);
    addProcessor (8, 0);
    showScenes (2);
    // Unlike a reorder, a switch keeps the canvases, so this pointer stays usable across both
    // switches below.
    auto* first = area->getCurrentSceneComponent();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getMappingInputTiles().size(), 1);
    EXPECT_EQ (first->getSignalProcessorTiles().size(), 1);

    makeCurrent (1);
    ASSERT_NE (area->getCurrentSceneComponent(), first);
    EXPECT_TRUE (first->getMappingInputTiles().isEmpty());
    EXPECT_TRUE (first->getSignalProcessorTiles().isEmpty());
    // isEmpty goes by the scene's nodes, not by its tiles, so a canvas without tiles is not taken
    // for an empty scene.
    EXPECT_FALSE (first->isEmpty()) << "its nodes are still there";

    makeCurrent (0);
    ASSERT_EQ (area->getCurrentSceneComponent(), first);
    EXPECT_EQ (first->getMappingInputTiles().size(), 1);
    EXPECT_EQ (first->getSignalProcessorTiles().size(), 1);
}

TEST_F (ArrangementAreaTest, ASceneSwitchClearsTheInspectorOneTurnLater)
{
    showScenes (2);
    auto* inspector = UserInterface::serviceOf<InspectorContainerComponent> (*engine);
    BlankInspectable inspectable;
    inspector->showInspectable (inspectable);
    ASSERT_NE (inspector->getCurrentInspector(), nullptr);

    // Set directly and not through makeCurrent, because the inspector must still be filled before
    // the loop runs.
    arrangement.setProperty (IDs::CurrentScene, 1, nullptr);
    EXPECT_NE (inspector->getCurrentInspector(), nullptr);
    testing_support::pumpMessages();
    EXPECT_EQ (inspector->getCurrentInspector(), nullptr);
    EXPECT_EQ (inspector->getCurrentInspectable(), nullptr);

    // An area gone before its turn leaves the inspector alone.
    inspector->showInspectable (inspectable);
    // The fixture's area is unbound first; otherwise it would see the next change as well and
    // clear the inspector itself.
    area->setArrangementTree ({});
    {
        ArrangementComponent shortLived (*engine);
        shortLived.setArrangementTree (arrangement);
        // CurrentScene was 1, so this is a real change and the short-lived area is notified. It is
        // destroyed before the loop runs, and its pending turn must then do nothing.
        arrangement.setProperty (IDs::CurrentScene, 0, nullptr);
    }
    testing_support::pumpMessages();
    EXPECT_NE (inspector->getCurrentInspector(), nullptr);
    // The inspector still refers to the local inspectable, which is destroyed when the test
    // returns.
    inspector->clear();
}

TEST_F (ArrangementAreaTest, DraggingNearTheBottomEdgeScrollsTheCanvas)
{
    showScenes (1);
    auto* shown = area->getCurrentSceneComponent();
    ASSERT_NE (shown, nullptr);
    // A canvas no taller than the area would leave nothing to scroll.
    ASSERT_GT (shown->getHeight(), area->getHeight());

    // The canvas background, dragged from its middle to 10 pixels above the area's bottom edge.
    const auto from = juce::Point<int> (600, 200), to = juce::Point<int> (600, area->getHeight() - 10);
    auto* peer = window.getPeer();
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    auto time = juce::Time::currentTimeMillis();

    // Hover, press, drag 40 down, then drag to y 390. The events go through the window's peer so
    // that JUCE itself turns them into a drag, and each is 20 ms later than the one before. The
    // area lies at the window's origin, so both share coordinates.
    for (auto [where, mods] : { std::pair { from, juce::ModifierKeys() }, std::pair { from, left },
                                std::pair { from + juce::Point<int> (0, 40), left }, std::pair { to, left } })
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, where.toFloat(), mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                time += 20);

    const auto scrolled = area->getViewport().getViewPositionY();
    EXPECT_GT (scrolled, 0);
    // Two drag steps of at most 5 pixels each give the limit of 10.
    EXPECT_LE (scrolled, 10) << "at most 5 pixels a step";

    // Releases the button. JUCE's mouse source is shared by the whole process, so a held button
    // would carry over into later tests.
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, to.toFloat(), {},
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            time += 20);
}
