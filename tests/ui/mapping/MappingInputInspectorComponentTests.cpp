/*
 * Checks the inspector page of a mapping input: its header, its panels, its automatic naming and
 * how it comes to be shown. Most tests build a page directly over a node, change the node or work
 * the header's widgets, and compare the name, the visible panels and the undo history. The last
 * one goes through a scene canvas instead, where new or pressed tiles put their page into the
 * inspector area. Setup writes bypass the undo manager, so a step in the history comes from the
 * code under test.
 */
#include "../scene/BoundSceneTest.h"

#include "core/ModelIDs.h"
#include "devices/DeviceIDs.h"
#include "model/InputCombination.h"
#include "support/ComponentImages.h"
#include "support/TestGlove.h"
#include "ui/InspectorContainerComponent.h"
#include "ui/UserInterface.h"
#include "ui/look/Tooltips.h"
#include "ui/mapping/MappingInputInspectorComponent.h"
#include "ui/scene/SceneComponent.h"
#include "ui/scene/SceneItemSelection.h"

using namespace testing_support;

namespace
{
// Used both for inputs added straight to the tree and in the description of the dropped input.
constexpr int qualifierKind = 2;
} // namespace

/**
    The inspector page of a mapping input of the current scene, whose scene
    model gives the node its defaults; a right-handed test glove to take
    inputs from, and the inspector area of the user interface.
*/
class MappingInputInspectorTest : public BoundSceneTest
{
protected:
    void SetUp() override
    {
        BoundSceneTest::SetUp();
        // The 1 makes it a right-handed glove, which is where the "R" in the expected names comes
        // from.
        addTestGlove (gloveId, 1);

        node = Scene::createMappingInput (scene, nullptr);
        area().setSize (900, 300);
        undo()->clearUndoHistory();
    }

    void TearDown() override
    {
        // The page and the canvas were built on the engine and the scene, so they go first, then
        // the page held by the area, and only then the base's own state.
        page.reset();
        canvas.reset();
        area().clear();
        BoundSceneTest::TearDown();
    }

    InspectorContainerComponent& area() { return *UserInterface::serviceOf<InspectorContainerComponent> (*engine); }

    MappingInputInspectorComponent& makePage()
    {
        // A second call destroys the former page, so a reference returned earlier is valid only
        // until the next call or TearDown.
        page = std::make_unique<MappingInputInspectorComponent> (*engine, node, signalMonitor());
        page->setSize (900, 300);
        return *page;
    }

    void addGloveInput (const juce::Identifier& inputId, int kind)
    {
        // A ValueTree is a handle to shared data, so adding to this local copy changes the node
        // itself. It counts on the node already having its combination child, which
        // createMappingInput provides.
        auto combination = node.getChildWithName (IDs::INPUTCOMBINATION);
        InputCombination::addInputToTree (engine->devices(), combination, gloveId, {}, inputId.toString(), kind);
    }

    /** The titles of the panels shown, left to right. */
    juce::StringArray shownPanels()
    {
        juce::StringArray titles;

        // isVisible() reads the panel's own flag and not that of its parents, so this works
        // although the page is in no window.
        for (const auto& panel : page->getPanelList())
            if (panel->isVisible())
                titles.add (panel->getPanelTitle());

        return titles;
    }

    juce::String name() const { return node[IDs::Name].toString(); }
    bool autoNaming() const { return (bool) node[IDs::ShouldAutoGenerateName]; }

    // Ties the inputs in the tree and the dropped input to the one glove added in SetUp.
    static constexpr int gloveId = 777;
    juce::ValueTree node;
    std::unique_ptr<MappingInputInspectorComponent> page;
};

TEST_F (MappingInputInspectorTest, ShowsInputsBesideEventOrMovementAndSwapsThemWhenTheTypeChanges)
{
    // Type 0 goes with the event panel and type 1 with the movement panel. Setting it before the
    // page exists tests the first layout, the later changes test the swap.
    node.setProperty (IDs::Type, 0, nullptr);
    node.setProperty (IDs::Name, "Fist Trigger", nullptr);
    auto& shown = makePage();

    EXPECT_EQ (shown.getIcon().getIconName(), "input_circle_24px");
    EXPECT_EQ (shown.getTitleTextBox().getText(), "Fist Trigger");
    EXPECT_EQ (shown.getTitleTextBox().getTooltip(), Tooltips::getTooltip (66));
    EXPECT_EQ (shown.getAutoNameButton().getButtonText(), "Auto Name");
    EXPECT_EQ (shown.getAutoNameButton().getTooltip(), Tooltips::getTooltip (65));
    // Automatic naming is on by default, yet the name set above stays: building a page renames
    // nothing.
    EXPECT_TRUE (shown.getAutoNameButton().getToggleState());

    // The header row leaves x 191 onwards, 26 high at y 6, to the page's own widgets.
    EXPECT_EQ (shown.getAutoNameButton().getBounds(), juce::Rectangle<int> (192, 7, 68, 24));

    EXPECT_EQ (shownPanels(), juce::StringArray ({ "Inputs", "Event" }));
    // Panels start 8 from the left with 8 between them, so an inputs panel 200 wide would put the
    // next one at 216.
    EXPECT_EQ (shown.getInputsPanel().getX(), 8);
    EXPECT_EQ (shown.getEventPanel().getX(), 8 + shown.getInputsPanel().getPreferredWidth() + 8);
    saveTestImage (renderComponent (shown), "MappingInputInspectorEvent");

    node.setProperty (IDs::Type, 1, nullptr);
    EXPECT_EQ (shownPanels(), juce::StringArray ({ "Inputs", "Movement" }));
    EXPECT_FALSE (shown.getEventPanel().isVisible());
    EXPECT_EQ (shown.getMovementPanel().getX(), shown.getEventPanel().getX()) << "in the event panel's place";
    EXPECT_EQ (page.get(), &shown);
    saveTestImage (renderComponent (shown), "MappingInputInspectorMovement");

    node.setProperty (IDs::Type, 0, nullptr);
    EXPECT_EQ (shownPanels(), juce::StringArray ({ "Inputs", "Event" }));
}

TEST_F (MappingInputInspectorTest, AutoNameSwitchRenamesAtOnceAndInvertingRenamesAgainWithoutUndoSteps)
{
    // Switched off before the inputs are added, so the name is still the default one when the page
    // opens and the click has something to change.
    node.setProperty (IDs::ShouldAutoGenerateName, false, nullptr);
    addGloveInput (IDs::ButtonDown, qualifierKind);
    addGloveInput (IDs::Posture1, qualifierKind);
    auto& shown = makePage();
    ASSERT_EQ (name(), "New Mapping Input");
    EXPECT_FALSE (shown.getAutoNameButton().getToggleState());
    undo()->clearUndoHistory();

    shown.getAutoNameButton().triggerClick();
    // triggerClick() only posts the click, so the loop has to run until the flag has turned before
    // anything is checked.
    runMessageLoopUntil ([this] { return autoNaming(); });
    EXPECT_EQ (name(), "Button Down R + Fist R");
    EXPECT_TRUE (shown.getAutoNameButton().getToggleState());

    // Child 1 is the fist, the second input added. The name gains its "~" straight from the
    // property change, with no messages pumped.
    node.getChildWithName (IDs::INPUTCOMBINATION).getChild (1).setProperty (IDs::Inverted, true, nullptr);
    EXPECT_EQ (name(), "Button Down R + ~Fist R");

    shown.getAutoNameButton().triggerClick();
    runMessageLoopUntil ([this] { return ! autoNaming(); });
    EXPECT_FALSE (shown.getAutoNameButton().getToggleState());
    // The input is no longer inverted but the name keeps its "~": with the switch off, the last
    // name stands.
    node.getChildWithName (IDs::INPUTCOMBINATION).getChild (1).setProperty (IDs::Inverted, false, nullptr);
    EXPECT_EQ (name(), "Button Down R + ~Fist R") << "no renaming while off";
    EXPECT_FALSE (undo()->canUndo());

    // Emptied while the switch is still off, so the new name below comes from turning the flag on,
    // here through the tree and not the button.
    node.getChildWithName (IDs::INPUTCOMBINATION).removeAllChildren (nullptr);
    node.setProperty (IDs::ShouldAutoGenerateName, true, nullptr);
    EXPECT_EQ (name(), "Empty Mapping Input");
}

TEST_F (MappingInputInspectorTest, TitleEditThatChangesTheNameEndsAutoNamingAndOnlyTheNameIsUndone)
{
    addGloveInput (IDs::ButtonDown, qualifierKind);
    // Gives the test a known starting name, which the undo further down must bring back.
    node.setProperty (IDs::Name, "Button Down R", nullptr);
    auto& title = makePage().getTitleTextBox();
    undo()->clearUndoHistory();

    title.showEditor();
    ASSERT_NE (title.getCurrentTextEditor(), nullptr);
    // The false means "do not discard", so the text is accepted. As it equals the old text, it
    // must not count as an edit.
    title.hideEditor (false);
    EXPECT_TRUE (autoNaming()) << "opening and closing the editor changes nothing";

    title.showEditor();
    // Sets the text without a notification; the label picks it up when its editor closes.
    title.getCurrentTextEditor()->setText ("Press", false);
    title.hideEditor (false);
    EXPECT_EQ (name(), "Press");
    EXPECT_FALSE (autoNaming());

    // Had the flag been changed through the undo manager, this would either turn it on again or
    // leave a further step behind. Both are ruled out below.
    ASSERT_TRUE (undo()->undo());
    EXPECT_EQ (name(), "Button Down R");
    EXPECT_EQ (title.getText(), "Button Down R");
    EXPECT_FALSE (autoNaming()) << "auto-naming stays off";
    EXPECT_FALSE (undo()->canUndo()) << "turning it off was no step";
}

TEST_F (MappingInputInspectorTest, NewTileShowsItsPageAndPressingATileShowsThatTilesPage)
{
    // The node from SetUp is already in the scene, so the canvas builds its tile at construction,
    // unlike the one added afterwards.
    canvas = std::make_unique<SceneComponent> (*engine, scene);
    canvas->setSize (800, canvas->getHeight());
    ASSERT_EQ (canvas->getMappingInputTiles().size(), 1);
    EXPECT_EQ (area().getCurrentInspector(), nullptr) << "a rebuilt canvas shows no page";

    // Added while the canvas is watching the scene, which is what brings up the page.
    const auto second = Scene::createMappingInput (scene, nullptr);
    auto* shown = dynamic_cast<MappingInputInspectorComponent*> (area().getCurrentInspector().get());
    ASSERT_NE (shown, nullptr);
    EXPECT_EQ (shown->getValueTree(), second);

    auto& first = *canvas->getMappingInputTiles()[0];
    first.mouseDown (mouseEventOn (first, { 5.0f, 5.0f }));
    // The page is fetched again because the area now shows another one, and the former pointer
    // must not be used any more.
    shown = dynamic_cast<MappingInputInspectorComponent*> (area().getCurrentInspector().get());
    ASSERT_NE (shown, nullptr);
    EXPECT_EQ (shown->getValueTree(), node);
    EXPECT_TRUE (isOnlySelectedSceneItem (*engine, &first));

    // The page and its tile's tree meet: an input dropped on the page renames the node through the tile.
    shown->itemDropped (
        { juce::Array<juce::var> { "DeviceInput", gloveId, qualifierKind, "ButtonDown", 0 }, nullptr, {} });
    // Automatic naming is still on for this node, so the dropped input names it at once.
    EXPECT_EQ (name(), "Button Down R");
    EXPECT_EQ (shown->getTitleTextBox().getText(), "Button Down R");
}
