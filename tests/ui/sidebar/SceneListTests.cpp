/*
 * Drives the sidebar's scene list over a bound arrangement and checks what it writes, selects and
 * paints. A test binds arrangements and builds the list through makeList, acts on it by row, menu
 * item, key, drag or alert answer, then reads the outcome back from the ValueTree, which the list
 * and the arrangement share. Some effects travel as posted messages, so checks that depend on them
 * come after settle; checks without it require the effect to be immediate. Alerts and menus are
 * answered by the fixture's own hooks, alerts, chooseFromMenu and whileMenuShown, so no test waits
 * for a person.
 */
#include "SidebarTest.h"

#include "core/ModelIDs.h"
#include "presets/PresetTestHelpers.h"
#include "support/ComponentImages.h"
#include "ui/DialogWindowManager.h"
#include "ui/UserInterface.h"
#include "ui/look/ColourPalette.h"
#include "ui/look/ThemeColours.h"
#include "ui/presets/PresetBuilderComponent.h"
#include "ui/scene/SceneItemSelection.h"
#include "ui/sidebar/SceneListComponent.h"

namespace
{
class SceneListTest : public SidebarTest
{
protected:
    /** Arrangements of these many scenes (one of three, A1, A2, A3, unless given), the first current, and the list
        over them. */
    SceneListComponent& makeList (const std::vector<int>& sceneCounts = { 3 })
    {
        // The arrangements are bound before the list exists, so the list is constructed over
        // scenes that are already there and its first selection can be checked.
        bindArrangementsWithScenes (sceneCounts);
        settle();
        list = std::make_unique<SceneListComponent> (*engine);
        // The same size as the scene panel has on a first run of the sidebar.
        list->setSize (334, 140);
        settle();
        return *list;
    }

    void TearDown() override
    {
        // The list was built on the engine, so it goes before the base class takes down what it
        // set up.
        list.reset();
        SidebarTest::TearDown();
    }

    // Looks the scene up by its present position. After a move or a deletion the same index gives
    // another scene, so a test that must keep hold of one scene keeps the returned tree, which
    // still refers to the same node.
    juce::ValueTree scene (int index) { return arrangementNode().getChild (index); }

    juce::StringArray titles()
    {
        juce::StringArray result;

        // Child order is row order. A scene without a title still adds an empty string, so the
        // size of the result is also the number of scenes.
        for (const auto& s : arrangementNode())
            result.add (s[IDs::Title].toString());

        return result;
    }

    /** Makes the scene current as the arrangement does, and lets the list follow. */
    void makeCurrent (int index)
    {
        // Goes past the list on purpose: the list has to learn of the switch from the arrangement,
        // as it would if something else in the program had made it.
        arrangements().getArrangement().setCurrentActiveScene (index);
        settle();
    }

    void settle()
    {
        // A handler that runs in one round may post a further message, so one round can be too
        // few. Tests that need to stop in the middle of such a chain call pumpMessages once
        // themselves.
        for (int i = 0; i < 3; ++i)
            testing_support::pumpMessages();
    }

    // Null until makeList has run. Calling makeList again destroys the earlier list, and with it
    // what the earlier reference pointed to.
    std::unique_ptr<SceneListComponent> list;
};

/** Counts the switches of scene in the arrangements below a node. */
struct SceneSwitchCount final : juce::ValueTree::Listener
{
    // JUCE ties a listener to the ValueTree object it was added to, not to the shared node, so the
    // tree is kept as a member and the listener is added to that member. Changes in descendants
    // are reported as well, so watching the manager node covers the arrangements below it.
    explicit SceneSwitchCount (juce::ValueTree watched) : tree (std::move (watched)) { tree.addListener (this); }
    ~SceneSwitchCount() override { tree.removeListener (this); }

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override
    {
        // Setting a property to the value it already has sends no callback, so just real changes
        // are counted.
        count += property == IDs::CurrentScene ? 1 : 0;
    }

    juce::ValueTree tree;
    int count = 0;
};
} // namespace

TEST_F (SceneListTest, ChoosingARowMakesItsSceneCurrentAndTheListFollowsOtherSwitches)
{
    auto& scenes = makeList();
    EXPECT_EQ (scenes.getPanelTitle(), "Scenes");
    EXPECT_EQ (scenes.getListBox().getTitle(), "Scene List");
    // The index counts from 0 and the shown number from 1: row 1 reads "Scene 2".
    EXPECT_EQ (scenes.getNameForRow (1), "Scene 2: A2");
    EXPECT_EQ (scenes.getListBox().getSelectedRow(), 0);

    // First direction, from list to arrangement; makeCurrent below tests the other one. Row 0 was
    // selected at the start, so row 2 is a real change of selection.
    scenes.getListBox().selectRow (2);
    settle();
    EXPECT_EQ (currentScene(), 2);

    makeCurrent (1);
    EXPECT_EQ (scenes.getListBox().getSelectedRow(), 1);
}

// The list follows switches made elsewhere a turn later, and asks for none itself: a row it selects to follow one,
// asked for again, would undo what came meanwhile, and two such requests would chase each other for ever.
TEST_F (SceneListTest, FollowingSwitchesMadeElsewhereItAsksForNoneOfItsOwn)
{
    auto& scenes = makeList ({ 4, 4 });
    // Created after makeList has settled, so switches made while setting up are not in the count.
    SceneSwitchCount switches { managerNode };

    // Two switches before the list has followed the first, then one after another arrangement is shown.
    arrangementNode().setProperty (IDs::CurrentScene, 1, nullptr);
    // A single round instead of settle, so that the two switches that follow arrive while the list
    // may still be busy with scene 1.
    testing_support::pumpMessages();
    arrangementNode().setProperty (IDs::CurrentScene, 2, nullptr);
    arrangementNode().setProperty (IDs::CurrentScene, 3, nullptr);
    settle();
    EXPECT_EQ (currentScene(), 3);
    EXPECT_EQ (scenes.getListBox().getSelectedRow(), 3);

    // Writing the property changes which arrangement arrangementNode returns, so the next line
    // hands the list the second arrangement. The switch to scene 2 follows before any message is
    // pumped, and must survive whatever the list had pending.
    managerNode.setProperty (IDs::CurrentArrangement, 1, nullptr);
    scenes.currentArrangementChanged (arrangementNode());
    arrangementNode().setProperty (IDs::CurrentScene, 2, nullptr);
    settle();
    EXPECT_EQ (currentScene(), 2) << "the switch made in the arrangement shown stays";
    EXPECT_EQ (scenes.getListBox().getSelectedRow(), 2);
    // The four are the test's own: 1, 2 and 3 in the first arrangement, then 2 in the second. A
    // fifth would have come from the list. Writing CurrentArrangement does not count, as it is
    // another property.
    EXPECT_EQ (switches.count, 4) << "the list switched scenes itself";

    // A click switches at once, in the arrangement shown.
    scenes.getListBox().selectRowsBasedOnModifierKeys (0, {}, false);
    // Nothing is pumped between the click and this check, so a switch that was merely posted would
    // fail here.
    EXPECT_EQ (currentScene(), 0);
    EXPECT_EQ (switches.count, 5);
}

TEST_F (SceneListTest, DeletingTheSelectedLastSceneAfterOkMakesThePreviousOneCurrent)
{
    auto& scenes = makeList();
    // Scene 2 is the last of three, so once it is deleted its index no longer exists and the
    // current scene has to fall back to 1.
    makeCurrent (2);

    // This only opens the question. The scene stays until the alert is answered, which the title
    // and message checks rely on.
    scenes.deleteKeyPressed (2);
    ASSERT_EQ (alerts.shown.size(), 1u);
    EXPECT_EQ (alerts.shown[0].title, "Delete Scene");
    EXPECT_EQ (alerts.shown[0].message, "Are you sure you want to delete this scene?");
    EXPECT_EQ (alerts.shown[0].icon, AlertSpec::Icon::none);

    ASSERT_TRUE (alerts.answer ("OK"));
    settle();
    EXPECT_EQ (titles(), juce::StringArray ({ "A1", "A2" }));
    EXPECT_EQ (currentScene(), 1);
    EXPECT_EQ (scenes.getListBox().getSelectedRow(), 1);

    // Two scenes are left and row 0 is A1; answering Cancel must keep both.
    scenes.deleteKeyPressed (0);
    ASSERT_TRUE (alerts.answer ("Cancel"));
    EXPECT_EQ (titles(), juce::StringArray ({ "A1", "A2" }));
}

TEST_F (SceneListTest, TheMenuDeleteAsksFirstToo)
{
    auto& scenes = makeList();
    scenes.performMenuItem (SceneListComponent::deleteItem, 1, {});
    // With the alert still open all three scenes must be there, so the menu item may not delete
    // first and ask afterwards.
    ASSERT_EQ (alerts.getNumOpen(), 1);
    EXPECT_EQ (titles().size(), 3);

    alerts.answer ("OK");
    settle();
    EXPECT_EQ (titles(), juce::StringArray ({ "A1", "A3" }));
}

TEST_F (SceneListTest, AlwaysActiveAndExclusiveExcludeEachOther)
{
    // One use of a menu item and the two flags expected after it. The steps run on the same scene,
    // so each starts from the flags the one before left.
    struct Step
    {
        int item;
        bool global, exclusive;
    };

    // Switching one on switches the other off; switching one off leaves the other as it is.
    const Step steps[] {
        { SceneListComponent::exclusiveItem, false, true },    { SceneListComponent::alwaysActiveItem, true, false },
        { SceneListComponent::exclusiveItem, false, true },    { SceneListComponent::exclusiveItem, false, false },
        { SceneListComponent::alwaysActiveItem, true, false }, { SceneListComponent::alwaysActiveItem, false, false }
    };

    auto& scenes = makeList();

    for (const auto& step : steps)
    {
        // Both items are toggles. Traced from both flags off: Exclusive goes on, Always Active
        // replaces it, Exclusive replaces that, a second Exclusive clears both, then Always Active
        // goes on and off again.
        scenes.performMenuItem (step.item, 1, {});
        EXPECT_EQ ((bool) scene (1)[IDs::IsGlobal], step.global);
        EXPECT_EQ ((bool) scene (1)[IDs::IgnoreGlobalScenes], step.exclusive);
    }

    // The steps ended with both flags off, so one is set directly to give the menu a tick to show.
    scene (1).setProperty (IDs::IsGlobal, true, nullptr);
    scenes.showRowMenu (1);
    const auto& items = shownMenus.back();
    auto find = [&items] (const juce::String& text)
    { return *std::find_if (items.begin(), items.end(), [&] (auto& i) { return i.text == text; }); };

    EXPECT_TRUE (find ("Always Active").isTicked);
    EXPECT_FALSE (find ("Exclusive").isTicked);
    // The ids are written as plain numbers, so renumbering the menu items is noticed here even if
    // the enumerators still agree among themselves.
    EXPECT_EQ (find ("Always Active").id, 5);
    EXPECT_EQ (find ("Remove Scene Colour").id, 11);
}

TEST_F (SceneListTest, DuplicateAddsACopyOfTheTitleThatIsNotTheStartUpSceneAndStaysInTheBackground)
{
    auto& scenes = makeList();
    // The original is marked as the start-up scene first; otherwise the copy's cleared flag would
    // prove nothing.
    scenes.performMenuItem (SceneListComponent::startUpItem, 1, {});
    EXPECT_TRUE ((bool) scene (1)[IDs::IsStartUpScene]);

    // Set before the menu is shown, because showRowMenu takes its answer from it. This runs the
    // whole path from menu to action, unlike a direct call of performMenuItem.
    chooseFromMenu = SceneListComponent::duplicateItem;
    scenes.showRowMenu (1);
    settle();

    EXPECT_EQ (titles().size(), 4);
    EXPECT_TRUE (titles().contains ("Copy of A2"));
    // The copy is found by its title, so the test does not depend on the row where it is inserted.
    EXPECT_FALSE ((bool) scene (titles().indexOf ("Copy of A2"))[IDs::IsStartUpScene]);
    EXPECT_EQ (currentScene(), 0);
}

TEST_F (SceneListTest, CopyAndCutPutTheSceneOnTheEditorsClipboardAndCutRemovesIt)
{
    auto& scenes = makeList();
    // Taken before anything is cut, as a handle on the node of A2 itself.
    const auto second = scene (1);

    scenes.performMenuItem (SceneListComponent::copyItem, 1, {});
    ASSERT_EQ (sceneItemClipboard (*engine)->size(), 1);
    // isEquivalentTo compares type, properties and children, so the clipboard may hold a separate
    // copy.
    EXPECT_TRUE ((*sceneItemClipboard (*engine))[0].isEquivalentTo (second));
    EXPECT_EQ (titles().size(), 3);

    scenes.performMenuItem (SceneListComponent::cutItem, 0, {});
    // Still one item: the cut replaced the copied A2 instead of adding to it.
    ASSERT_EQ (sceneItemClipboard (*engine)->size(), 1);
    EXPECT_EQ ((*sceneItemClipboard (*engine))[0][IDs::Title].toString(), "A1");
    EXPECT_FALSE (titles().contains ("A1"));
    clearSceneItemClipboard (*engine);
}

TEST_F (SceneListTest, RenamingStoresTheTypedTitleEvenWhenEmpty)
{
    auto& scenes = makeList();

    alerts.typedTexts = { "Chorus" };
    scenes.renameScene (0);
    ASSERT_EQ (alerts.shown.size(), 1u);
    EXPECT_EQ (alerts.shown[0].title, "Rename Scene");
    EXPECT_EQ (alerts.shown[0].message, "Please enter the new name for the scene");
    ASSERT_EQ (alerts.shown[0].textFields.size(), 1u);
    EXPECT_EQ (alerts.shown[0].textFields[0].name, "SceneName");
    // The field starts with the present title, so confirming without typing would keep it.
    EXPECT_EQ (alerts.shown[0].textFields[0].text, "A1");
    alerts.answer ("OK");
    EXPECT_EQ (titles()[0], "Chorus");

    // The empty text stays set for both dialogs that follow. Cancel discards it and "Chorus"
    // remains; OK stores it.
    alerts.typedTexts = { "" };
    scenes.renameScene (0);
    alerts.answer ("Cancel");
    EXPECT_EQ (titles()[0], "Chorus");

    scenes.renameScene (0);
    alerts.answer ("OK");
    EXPECT_EQ (titles()[0], "");
    // A missing property also reads as an empty string, so this check is what tells a stored empty
    // title from a removed one.
    EXPECT_TRUE (scene (0).hasProperty (IDs::Title));
}

TEST_F (SceneListTest, DraggingRowZeroOntoRowTwoMovesTheScene)
{
    auto& scenes = makeList();
    const auto rowHeight = scenes.getListBox().getRowHeight();
    const juce::Array<juce::var> description { juce::var ("Scene"), 0 };
    juce::Component source;
    // The point lies 3 pixels below the top edge of row 2, clearly inside that row. The
    // description has the form the list gives its own drags: the word "Scene", then the row
    // number.
    const juce::DragAndDropTarget::SourceDetails onRow2 { description, &source, { 50, 2 * rowHeight + 3 } };

    // With no rows selected the description is void, which JUCE takes to mean that no drag starts.
    EXPECT_EQ (scenes.getDragSourceDescription (juce::SparseSet<int>()), juce::var());
    juce::SparseSet<int> rows;
    // The end of a range is exclusive, so this holds row 2 alone.
    rows.addRange ({ 2, 3 });
    const auto dragged = scenes.getDragSourceDescription (rows);
    ASSERT_TRUE (dragged.isArray());
    EXPECT_EQ (dragged.getArray()->size(), 2);
    EXPECT_EQ (dragged, juce::var (juce::Array<juce::var> { juce::var ("Scene"), 2 }));

    EXPECT_TRUE (scenes.isInterestedInDragSource (onRow2));
    // A sidebar panel is dragged under a plain string, and the scene list must leave such a drag
    // to the panel list.
    EXPECT_FALSE (scenes.isInterestedInDragSource ({ "SidebarPanel", &source, {} }));

    // Moving over a row only marks it as the drop target; the order of scenes is checked after the
    // drop.
    scenes.itemDragMove (onRow2);
    EXPECT_EQ (scenes.getDropRow(), 2);
    EXPECT_TRUE (scenes.isDragOver());

    scenes.itemDropped (onRow2);
    settle();
    // The dropped scene takes the index of the row it was dropped on: A1 leaves index 0, the
    // others move up, and it is inserted at index 2.
    EXPECT_EQ (titles(), juce::StringArray ({ "A2", "A3", "A1" }));
    EXPECT_FALSE (scenes.isDragOver());

    // The current scene moved with its row, and stays the only one running.
    EXPECT_EQ (currentScene(), 2);
    EXPECT_EQ (scenes.getListBox().getSelectedRow(), 2);
    // Scene 2 is now A1 and scene 0 is A2. A move that took the node out and put it back without
    // care for the current index could leave A2 running.
    EXPECT_TRUE (arrangements().getArrangement().getScene (2)->isActive());
    EXPECT_FALSE (arrangements().getArrangement().getScene (0)->isActive());

    // Below the last row nothing moves.
    scenes.itemDropped ({ description, &source, { 50, 6 * rowHeight } });
    // Three rows end at 3 * rowHeight and the drop was at 6 * rowHeight, so no row lies under it.
    EXPECT_EQ (titles(), juce::StringArray ({ "A2", "A3", "A1" }));
}

TEST_F (SceneListTest, APickedColourBecomesTheRowsStripeUntilRemoved)
{
    auto& scenes = makeList();

    // The person presses the palette's fourth swatch.
    chooseFromMenu = SceneListComponent::colourItem;
    juce::Colour pressed;
    // The palette exists as a custom component inside the menu, so the press has to happen while
    // the menu is shown, before the chosen item is acted on.
    whileMenuShown = [&] (const juce::PopupMenu& menu)
    {
        for (const auto& item : listMenuItems (menu))
            if (item.text == "Colour Picker")
                if (auto* palette = testing_support::findChild<ColourPalette> (*item.custom))
                {
                    // Swatches count from 0.
                    auto* swatch = palette->getSwatch (3);
                    swatch->mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {},
                                                         1.0f, 0.0f, 0.0f, 0.0f, 0.0f, swatch, swatch, juce::Time(), {},
                                                         juce::Time(), 1, false));
                    pressed = palette->getSelectedColour();
                }
    };

    scenes.showRowMenu (1);
    // If no palette had been found, pressed would still be the default colour and the comparison
    // below would mean little.
    ASSERT_NE (pressed, juce::Colour());
    EXPECT_EQ (scene (1)[IDs::Colour].toString(), pressed.toString());

    const auto row = scenes.getListBox().getRowHeight();
    // Paints row 1, unselected, onto a clear image and counts the pressed colour in the leftmost 4
    // pixels, where the stripe belongs.
    auto stripePixels = [&]
    {
        juce::Image image (juce::Image::ARGB, 334, row, true);
        juce::Graphics g (image);
        scenes.paintListBoxItem (1, g, 334, row, false);
        return testing_support::countPixels (image, { 0, 0, 4, row }, pressed);
    };

    // The stripe is 4 pixels wide and 2 shorter than the row; a row 20 high, for example, would
    // give 4 * 18 = 72.
    EXPECT_EQ (stripePixels(), 4 * (row - 2));

    scenes.performMenuItem (SceneListComponent::removeColourItem, 1, {});
    EXPECT_EQ (scene (1)[IDs::Colour].toString(), "");
    EXPECT_EQ (stripePixels(), 0);
}

TEST_F (SceneListTest, GlobalScenesAreDimmedWhileAnExclusiveSceneIsCurrent)
{
    auto& scenes = makeList();
    scene (2).setProperty (IDs::IsGlobal, true, nullptr);
    const auto row = scenes.getListBox().getRowHeight();

    // The counted area starts at x = 12, right of the colour stripe, so what it finds is the row's
    // own content.
    auto countInRow = [&] (int index, juce::Colour colour)
    {
        juce::Image image (juce::Image::ARGB, 334, row, true);
        juce::Graphics g (image);
        scenes.paintListBoxItem (index, g, 334, row, false);
        return testing_support::countPixels (image, { 12, 0, 250, row }, colour);
    };

    const auto normal = getThemedColour (21, 20), dimmed = getThemedColour (23, 39);
    // Row 2 is not current but is global, so it is drawn in the normal colour. Row 1 is neither
    // and is dimmed, which shows that the dimmed colour can be found at all.
    EXPECT_GT (countInRow (2, normal), 0);
    EXPECT_EQ (countInRow (2, dimmed), 0);
    EXPECT_GT (countInRow (1, dimmed), 0);

    // Scene 0 is current, so making it exclusive changes how row 2 is painted although nothing in
    // scene 2 was written. The next painting must show it without a pump.
    scene (0).setProperty (IDs::IgnoreGlobalScenes, true, nullptr);
    EXPECT_EQ (countInRow (2, normal), 0);
    EXPECT_GT (countInRow (2, dimmed), 0);
}

TEST_F (SceneListTest, TheAddButtonAppendsASceneAndAnotherArrangementIsFollowed)
{
    auto& scenes = makeList();
    scenes.addButtonClicked();
    settle();
    EXPECT_EQ (titles().size(), 4);
    // Read through the list box's model, so this also shows that the box is connected to the list.
    EXPECT_EQ (scenes.getListBox().getModel()->getNumRows(), 4);

    // A loose tree that belongs to no manager: the list must show the arrangement it is handed.
    // Its current scene is 1, so row 1 has to be selected as soon as the call returns.
    juce::ValueTree other (IDs::ARRANGEMENT, { { IDs::CurrentScene, 1 } });
    other.appendChild (juce::ValueTree (IDs::SCENE, { { IDs::Title, "B1" } }), nullptr);
    other.appendChild (juce::ValueTree (IDs::SCENE, { { IDs::Title, "B2" } }), nullptr);
    scenes.currentArrangementChanged (other);
    EXPECT_EQ (scenes.getNumRows(), 2);
    EXPECT_EQ (scenes.getListBox().getSelectedRow(), 1);
}

TEST_F (SceneListTest, SaveAsPresetOpensTheBuilderOnAPresetOfTheSceneAndItsDevices)
{
    auto& scenes = makeList();
    // Two devices, of which the scene below uses just the one with id 12345. The preset has to
    // carry that one and leave the other out.
    addDeviceWithInputSets (12345, "Used");
    addDeviceWithInputSets (23456, "Unused");

    // Builds the nesting by which a scene refers to a device: input list, input, combination,
    // identifier with the device's id.
    auto inputs = scene (1).getOrCreateChildWithName (IDs::MAPPINGINPUTLIST, nullptr);
    juce::ValueTree combination (IDs::INPUTCOMBINATION);
    combination.appendChild (
        juce::ValueTree (IDs::INPUTIDENTIFIER,
                         { { IDs::DeviceUniqueId, 12345 }, { IDs::InputId, "ButtonA" }, { IDs::InputType, 1 } }),
        nullptr);
    juce::ValueTree input (IDs::MAPPINGINPUT);
    input.appendChild (combination, nullptr);
    inputs.appendChild (input, nullptr);

    scenes.performMenuItem (SceneListComponent::saveAsPresetItem, 1, {});
    const auto& windows = UserInterface::serviceOf<DialogWindowManager> (*engine)->getWindows();
    ASSERT_FALSE (windows.isEmpty());
    // The newest window is the last one. It is held by a pointer that turns null when the window
    // is deleted, hence the check before use.
    auto* window = windows.getLast().getComponent();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Create Preset");
    auto* builder = dynamic_cast<PresetBuilderComponent*> (window->getContentComponent());
    ASSERT_NE (builder, nullptr);
    EXPECT_EQ (builder->getNameBox().getText(), "A2");
    // The builder shows "Test Device", while the saved device further down also keeps the user's
    // own name for it, "Used".
    EXPECT_EQ (builder->getDevicesBox().getText(), "Test Device");

    // Answers the save dialog with the file set in chosen, so that has to be set before save is
    // called.
    preset_testing::ChosenFileSaveDialog saveDialog { *engine };
    saveDialog.chosen = Preset::getUserPresetsFolder().getChildFile ("A2.preset");
    builder->getCreatorBox().setText ("Tester", juce::dontSendNotification);
    builder->getDescriptionEditor().setText ("Scene A2 as a preset");
    builder->save();
    const auto file = saveDialog.chosen;
    ASSERT_TRUE (file.existsAsFile());

    // Read back from disk, so the checks cover what was written and not what the builder still
    // holds in memory.
    const auto saved = juce::ValueTree::fromXml (*juce::parseXML (file));
    EXPECT_EQ (saved[IDs::Name].toString(), "A2");
    EXPECT_EQ (saved[IDs::Creator].toString(), "Tester");
    const auto sceneList = saved.getChildWithName (IDs::SCENELIST);
    ASSERT_EQ (sceneList.getNumChildren(), 1);
    EXPECT_EQ (sceneList.getChild (0)[IDs::Title].toString(), "A2");
    const auto devices = saved.getChildWithName (IDs::DEVICELIST);
    ASSERT_EQ (devices.getNumChildren(), 1);
    EXPECT_EQ (devices.getChild (0)[IDs::UserDeviceName].toString(), "Used");

    // JUCE finishes a modal component by a later message, so the queue is pumped before the
    // fixture is taken down.
    window->exitModalState (0);
    testing_support::pumpMessages();
}

TEST_F (SceneListTest, ASceneThatCutAValueShortShowsAWarningAndItsRowSaysWhy)
{
    auto& scenes = makeList();
    const auto row = scenes.getListBox().getRowHeight();
    const auto warning = getColourForId (ColourIds::error);

    // The icon's thin strokes are drawn smoothed: the pixels of its colour, whatever their cover (to rounding).
    auto warningPixels = [&] (int index)
    {
        juce::Image image (juce::Image::ARGB, 334, row, true);
        juce::Graphics g (image);
        scenes.paintListBoxItem (index, g, 334, row, false);
        int count = 0;

        // An ARGB image stores premultiplied colour, so reading a thin pixel back is inexact: at
        // alpha 64 one stored step is about 255 / 64, or 4, in the channel. Fainter pixels are
        // skipped, and the limit of 8 allows for the error in the rest.
        for (int y = 0; y < row; ++y)
            for (int x = 0; x < 334; ++x)
                if (const auto c = image.getPixelAt (x, y);
                    c.getAlpha() > 0x40 && std::abs (c.getRed() - warning.getRed()) < 8 &&
                    std::abs (c.getGreen() - warning.getGreen()) < 8 && std::abs (c.getBlue() - warning.getBlue()) < 8)
                    ++count;

        return count;
    };

    // The tooltip without a warning. It is kept to compare with row 0 while row 1 warns, and with
    // row 1 after the warning has gone.
    const auto usual = scenes.getTooltipForRow (1);
    EXPECT_EQ (warningPixels (1), 0);

    // The device thread notes a value of the second scene cut short; the scene says so once the message thread hears.
    auto* second = arrangements().getArrangement().getScene (1);
    ASSERT_NE (second, nullptr);
    second->getFlags()->noteDeliveryCut (1);
    settle();

    EXPECT_GT (warningPixels (1), 0);
    // The warning belongs to one scene and must not spread to its neighbour.
    EXPECT_EQ (warningPixels (0), 0);
    EXPECT_EQ (scenes.getTooltipForRow (1), second->getDeliveryCutNotice());
    EXPECT_TRUE (scenes.getTooltipForRow (1).contains ("cut short")) << scenes.getTooltipForRow (1);
    EXPECT_EQ (scenes.getTooltipForRow (0), usual);

    // A change of the scene's patch takes the warning away.
    Scene::createMappingInput (scene (1), nullptr);
    // Nothing is pumped after the patch change, so the warning has to be gone by the time
    // createMappingInput returns.
    EXPECT_EQ (warningPixels (1), 0);
    EXPECT_EQ (scenes.getTooltipForRow (1), usual);
}
