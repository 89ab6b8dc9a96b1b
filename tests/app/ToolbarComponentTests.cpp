/*
 * Drives the toolbar of a real main window and checks what it shows, what it writes and what can
 * be undone. The fixture opens the window at a fixed size and keeps the toolbar and the project
 * tree; the tests then click buttons or edit the arrangement's tree and read the result from the
 * other side. Many changes reach the toolbar by message, so the message queue has to be pumped
 * between such an edit and its check. Edits made with a null undo manager stay out of the undo
 * history, which lets a test undo exactly the step it is about.
 */
#include "app/ApplicationTest.h"
#include "app/KorvelComponent.h"
#include "model/ArrangementManager.h"
#include "model/UndoController.h"
#include "outputs/OutputIDs.h"
#include "ui/InspectorContainerComponent.h"
#include "ui/look/Tooltips.h"
#include "ui/music/InstrumentSelectorComponent.h"

namespace
{
// Starts the program for each test and holds what the tests share. A failed assertion in SetUp
// makes GoogleTest skip the test body, so the bodies use the pointers without checking them.
class ToolbarTest : public ApplicationTest
{
protected:
    void SetUp() override
    {
        component = startShowingMainComponent();
        ASSERT_NE (component, nullptr);
        // The exact rectangles in the layout test follow from this size: 1240 wide less 8 at
        // either side gives the toolbar its 1224.
        component->setSize (1240, 900);
        root = app->getProjectTree();
        toolbar = &component->getToolbar();
    }

    // Asked for anew on every call, because the current arrangement can change during a test. An
    // index with no scene gives an invalid tree, whose properties and children read as empty
    // instead of failing.
    juce::ValueTree arrangementTree() { return engine().arrangements().getCurrentArrangementTree(); }
    juce::ValueTree scene (int index) { return arrangementTree().getChild (index); }
    juce::UndoManager& undo() { return *UndoController::getUndoManager (app->getProject().getEngine()); }

    /** A click as the button's own click message delivers it. */
    static void click (juce::Button& button)
    {
        // triggerClick only posts the click, so without the pumping below a check would run before
        // the button had acted. It also skips the mouse hit test, so it reaches a button that lets
        // mouse clicks pass.
        button.triggerClick();
        testing_support::pumpMessages();
    }

    /** Makes the scene current and lets the arrangement apply it. */
    void makeCurrent (int index)
    {
        // No undo manager is given, so choosing a scene never becomes the step that a later undo
        // takes back.
        arrangementTree().setProperty (IDs::CurrentScene, index, nullptr);
        testing_support::pumpMessages();
    }

    // Neither pointer owns its object. Loading a project can put another main component in the
    // window, so a test that does this fetches the component and its toolbar again afterwards.
    KorvelComponent* component = nullptr;
    ToolbarComponent* toolbar = nullptr;
    juce::ValueTree root;
};
} // namespace

TEST_F (ToolbarTest, TheMainWindowShowsTheToolbarAndTheInspectorArea)
{
    EXPECT_EQ (toolbar->getBounds(), juce::Rectangle<int> (8, 28, 1224, 26));
    EXPECT_EQ (toolbar->getTitle(), "Toolbar");
    EXPECT_NE (dynamic_cast<InspectorContainerComponent*> (&component->getInspectorArea()), nullptr);
    EXPECT_EQ (component->getInspectorArea().getBounds(), juce::Rectangle<int> (350, 626, 882, 266));

    // Left to right: the arrangement block, the scene name and its five buttons; the switches from the right end.
    EXPECT_EQ (toolbar->getArrangementToolbar().getBounds(), juce::Rectangle<int> (0, 0, 261, 26));
    // The block ends at 261 and a gap of 3 follows, so this button starts at 264. It ends at 334,
    // and 8 more give the name box its 342.
    EXPECT_EQ (toolbar->getPresetsButton().getBounds(), juce::Rectangle<int> (264, 0, 70, 26));
    EXPECT_EQ (toolbar->getSceneNameBox().getBounds(), juce::Rectangle<int> (342, 0, 300, 26));
    EXPECT_EQ (toolbar->getNewMappingInputButton().getBounds(), juce::Rectangle<int> (647, 0, 26, 26));
    // The last of the five buttons: each takes 26 plus a gap of 5, so four steps of 31 from 647
    // lead to 771.
    EXPECT_EQ (toolbar->getSceneNotesButton().getBounds(), juce::Rectangle<int> (771, 0, 26, 26));
    // Placed from the right edge: 1224 - 26 = 1198. The next switch ends 3 before that, so it
    // starts at 1198 - 3 - 26 = 1169.
    EXPECT_EQ (toolbar->getGlobalMuteButton().getBounds(), juce::Rectangle<int> (1198, 0, 26, 26));
    EXPECT_EQ (toolbar->getPerformModeButton().getBounds(), juce::Rectangle<int> (1169, 0, 26, 26));
    EXPECT_EQ (toolbar->getSoloIndicator().getBounds(), juce::Rectangle<int> (1140, 0, 26, 26));
    EXPECT_EQ (toolbar->getFeedbackButton().getBounds(), juce::Rectangle<int> (1057, 0, 80, 26));
    // The gap here is 6 and not 3: 1057 - 6 - 52 = 999. The notice keeps the same gap: 999 - 6 -
    // 135 = 858.
    EXPECT_EQ (toolbar->getThemeToggle().getBounds(), juce::Rectangle<int> (999, 0, 52, 26));
    EXPECT_EQ (toolbar->getNewVersionNotice().getBounds(), juce::Rectangle<int> (858, 0, 135, 26));

    struct Described
    {
        juce::Button* button;
        const char* title;
        // The number handed to Tooltips::getTooltip, so the test pins which entry a button uses
        // and not its wording.
        int tooltip;
    };

    for (auto [button, title, tooltip] :
         { Described { &toolbar->getSoloIndicator(), "Global Solo", 34 },
           Described { &toolbar->getGlobalMuteButton(), "Global Mute", 33 },
           Described { &toolbar->getInstrumentMenuButton(), "Open Create Instrument Menu", 84 },
           Described { &toolbar->getPresetsButton(), "Presets", 112 } })
    {
        EXPECT_EQ (button->getTitle(), title);
        EXPECT_EQ (button->getTooltip(), Tooltips::getTooltip (tooltip));
    }

    // The window with its real toolbar, for a person to look at, in both themes.
    makeCurrent (0);
    // Gives the name box a text to show in the pictures.
    scene (0).setProperty (IDs::Title, "Verse", nullptr);
    testing_support::saveTestImage (testing_support::renderComponent (*component), "main-window-toolbar-dark");
    app->setTheme (1);
    testing_support::saveTestImage (testing_support::renderComponent (*component), "main-window-toolbar-light");
    app->setTheme (0);
}

TEST_F (ToolbarTest, AtWidthThreeHundredTheArrangementBlockTakesEverything)
{
    // Only the toolbar is resized, not the window. JUCE lays the children out inside setSize, so
    // the bounds can be read at once.
    toolbar->setSize (300, 26);

    // The Presets button keeps its 70 and the gap its 3, which leaves 300 - 70 - 3 = 227 for the
    // block.
    EXPECT_EQ (toolbar->getArrangementToolbar().getBounds(), juce::Rectangle<int> (0, 0, 227, 26));
    EXPECT_EQ (toolbar->getPresetsButton().getBounds(), juce::Rectangle<int> (230, 0, 70, 26));

    // What does not fit is given no width rather than being hidden, so the width is checked and
    // not the visibility.
    for (auto* child : std::initializer_list<juce::Component*> {
             &toolbar->getSceneNameBox(), &toolbar->getNewMappingInputButton(), &toolbar->getNewMappingOutputButton(),
             &toolbar->getNewConnectedPairButton(), &toolbar->getInstrumentMenuButton(),
             &toolbar->getSceneNotesButton(), &toolbar->getGlobalMuteButton(), &toolbar->getPerformModeButton(),
             &toolbar->getSoloIndicator(), &toolbar->getFeedbackButton(), &toolbar->getThemeToggle(),
             &toolbar->getNewVersionNotice() })
        EXPECT_EQ (child->getWidth(), 0) << child->getTitle();
}

TEST_F (ToolbarTest, TheSoloIndicatorShowsAnySoloAndAClickClearsThemAll)
{
    auto& solo = toolbar->getSoloIndicator();
    // Dimmed and lit differ in opacity, in taking mouse clicks and in toggle state. Checking them
    // together catches an update that changes only some of them.
    const auto expectDimmed = [&solo] (bool dimmed)
    {
        // 0.3 of 255 is 76.5, so the stored opacity comes back as about 0.298 or 0.302, well
        // inside the tolerance.
        EXPECT_NEAR (solo.getAlpha(), dimmed ? 0.3f : 1.0f, 0.01f) << "the opacity is kept in 8 bits";
        bool self = false, children = false;
        solo.getInterceptsMouseClicks (self, children);
        EXPECT_EQ (self, ! dimmed);
        EXPECT_EQ (children, ! dimmed);
        EXPECT_EQ (solo.getToggleState(), ! dimmed);
    };

    expectDimmed (true);

    // Two clicks give two outputs: the first will be soloed itself, the second will hold a soloed
    // device.
    click (toolbar->getNewMappingOutputButton());
    click (toolbar->getNewMappingOutputButton());
    auto outputs = scene (0).getChildWithName (IDs::MAPPINGOUTPUTLIST);
    ASSERT_EQ (outputs.getNumChildren(), 2);

    // A click with no solo does nothing.
    click (solo);
    // The posted click does reach the dimmed button, so this shows that its action leaves things
    // alone when there is nothing to clear.
    expectDimmed (true);

    outputs.getChild (0).setProperty (IDs::Solo, true, nullptr);
    juce::ValueTree device (IDs::MIDIOUTPUT);
    // Set before the device joins the tree, so the count has to rise from the child being added
    // and not from a property change.
    device.setProperty (IDs::Solo, true, nullptr);
    outputs.getChild (1).appendChild (device, &undo());
    testing_support::pumpMessages();
    // One solo on the first output and one on the device under the second.
    EXPECT_EQ ((int) arrangementTree()[IDs::SoloCount], 2);
    expectDimmed (false);

    // A soloed output device taken away lowers the count, and undoing brings it back.
    undo().beginNewTransaction();
    // The transaction begun just before holds only this removal, so the undo further down brings
    // the device back without also taking away its adding. The count is read without pumping: it
    // must be right as soon as the tree has changed.
    outputs.getChild (1).removeChild (device, &undo());
    EXPECT_EQ ((int) arrangementTree()[IDs::SoloCount], 1);
    expectDimmed (false);
    // Drops the count from 1 to 0. Having no undo manager, it is not reverted by the undo below,
    // which therefore ends at 1 and not at 2.
    outputs.getChild (0).setProperty (IDs::Solo, false, nullptr);
    expectDimmed (true);
    ASSERT_TRUE (undo().undo());
    EXPECT_EQ ((int) arrangementTree()[IDs::SoloCount], 1);
    expectDimmed (false);

    // Makes two solos again, at two depths of the tree, so the click must clear the outputs and
    // the devices under them.
    outputs.getChild (0).setProperty (IDs::Solo, true, nullptr);
    click (solo);
    EXPECT_FALSE ((bool) outputs.getChild (0)[IDs::Solo]);
    EXPECT_FALSE ((bool) outputs.getChild (1).getChild (0)[IDs::Solo]);
    EXPECT_EQ ((int) arrangementTree()[IDs::SoloCount], 0);
    expectDimmed (true);
}

TEST_F (ToolbarTest, TheNameBoxRenamesTheCurrentSceneAsAnUndoableEdit)
{
    auto& arrangement = engine().arrangements().getArrangement();
    arrangement.addScene ("Intro");
    arrangement.addScene ("Verse");
    testing_support::pumpMessages();
    // Counted from the end, as the project may already hold scenes: with three in all, Intro is 1
    // and Verse is 2.
    const auto intro = arrangement.getNumScenes() - 2, verse = intro + 1;
    makeCurrent (verse);

    auto& box = toolbar->getSceneNameBox();
    EXPECT_EQ (box.getText(), "Verse");
    EXPECT_EQ (box.getTitle(), "Current Scene Name: Verse");
    EXPECT_TRUE (box.isEditableOnSingleClick());

    // Keeps the rename apart from the adding of the scenes, so that one undo restores the name and
    // nothing more.
    undo().beginNewTransaction();
    // Acts like a user finishing an edit: the box's listeners run before setText returns, so the
    // tree can be checked without pumping.
    box.setText ("Chorus", juce::sendNotificationSync);
    EXPECT_EQ (scene (verse)[IDs::Title].toString(), "Chorus");
    EXPECT_EQ (box.getTitle(), "Current Scene Name: Chorus");

    ASSERT_TRUE (undo().undo());
    // The undo changes the tree at once, while the box is given time to follow by message.
    testing_support::pumpMessages();
    EXPECT_EQ (scene (verse)[IDs::Title].toString(), "Verse");
    EXPECT_EQ (box.getText(), "Verse");

    // Another scene made current: the box follows it.
    makeCurrent (intro);
    EXPECT_EQ (box.getText(), "Intro");
    // Renames a scene that is not current; the box must ignore it and go on showing Intro.
    scene (verse).setProperty (IDs::Title, "Bridge", nullptr);
    testing_support::pumpMessages();
    EXPECT_EQ (box.getText(), "Intro");
}

TEST_F (ToolbarTest, DeletingTheLastSceneEmptiesTheBoxAndANewMappingInputMakesAScene)
{
    auto& arrangement = engine().arrangements().getArrangement();

    // There must be a scene to delete, or the test would not see the box change from filled to
    // empty.
    if (arrangement.getNumScenes() == 0)
        arrangement.addScene ("Only");

    testing_support::pumpMessages();
    makeCurrent (0);

    // Removing index 0 moves the other scenes down, so the loop ends when none is left.
    while (arrangement.getNumScenes() > 0)
        arrangement.removeScene (0);

    testing_support::pumpMessages();
    auto& box = toolbar->getSceneNameBox();
    EXPECT_EQ (box.getText(), "");
    // Without a scene there is nothing to rename, so neither kind of click may open the editor.
    EXPECT_FALSE (box.isEditableOnSingleClick());
    EXPECT_FALSE (box.isEditableOnDoubleClick());

    // The button has no scene to add to, so it makes one first and then puts the input there.
    click (toolbar->getNewMappingInputButton());
    ASSERT_EQ (arrangement.getNumScenes(), 1);
    EXPECT_EQ (scene (0).getChildWithName (IDs::MAPPINGINPUTLIST).getNumChildren(), 1);
    EXPECT_EQ (undo().getUndoDescription(), "Add Mapping Input");
    EXPECT_TRUE (box.isEditableOnSingleClick());

    // Shows that the box listens to the scene the button has just made, not only that it became
    // editable.
    scene (0).setProperty (IDs::Title, "Fresh", nullptr);
    testing_support::pumpMessages();
    EXPECT_EQ (box.getText(), "Fresh");
}

TEST_F (ToolbarTest, TheAddButtonsEachMakeOneUndoStep)
{
    struct Case
    {
        juce::Button* button;
        const char* transaction;
        // What the scene must hold after one click, counted from empty lists. The pair button
        // makes three nodes: an input, an output and the cord between them.
        int inputs, outputs, cords;
    };

    for (const auto& c : { Case { &toolbar->getNewMappingInputButton(), "Add Mapping Input", 1, 0, 0 },
                           Case { &toolbar->getNewMappingOutputButton(), "Add Mapping Output", 0, 1, 0 },
                           Case { &toolbar->getNewConnectedPairButton(), "Add Mapping Input and Output", 1, 1, 1 } })
    {
        SCOPED_TRACE (c.transaction);
        click (*c.button);
        // An invalid scene would read as having no children, so its absence is caught here before
        // the counts.
        ASSERT_TRUE (scene (0).isValid());
        EXPECT_EQ (undo().getUndoDescription(), c.transaction);
        EXPECT_EQ (scene (0).getChildWithName (IDs::MAPPINGINPUTLIST).getNumChildren(), c.inputs);
        EXPECT_EQ (scene (0).getChildWithName (IDs::MAPPINGOUTPUTLIST).getNumChildren(), c.outputs);
        EXPECT_EQ (scene (0).getChildWithName (IDs::CONNECTEDNODELIST).getNumChildren(), c.cords);

        // One undo must take back everything the click added, input and output alike for the pair.
        // It also empties the lists again for the next case, whose counts start from zero.
        ASSERT_TRUE (undo().undo());
        EXPECT_EQ (scene (0).getChildWithName (IDs::MAPPINGINPUTLIST).getNumChildren(), 0);
        EXPECT_EQ (scene (0).getChildWithName (IDs::MAPPINGOUTPUTLIST).getNumChildren(), 0);
    }
}

TEST_F (ToolbarTest, TheInstrumentChooserAddsAnInstrumentInOneStepAndCloses)
{
    auto& arrangement = engine().arrangements().getArrangement();

    // Starts without scenes, so that adding an instrument also has to make the scene it goes into.
    while (arrangement.getNumScenes() > 0)
        arrangement.removeScene (0);

    // Straight to the button's action: a focus change on a shared display may close the box while messages run.
    toolbar->getInstrumentMenuButton().onClick();
    auto* box = toolbar->getInstrumentCallOut();
    ASSERT_NE (box, nullptr);
    auto* chooser = testing_support::findChild<InstrumentSelectorComponent> (*box);
    ASSERT_NE (chooser, nullptr);
    EXPECT_EQ (chooser->getBounds().getWidth(), 160);
    EXPECT_EQ (chooser->getBounds().getHeight(), 100);
    ASSERT_EQ (chooser->getNumOptions(), 2);
    EXPECT_EQ (chooser->getOption (0)->getLabel().getText(), "Note Matrix");
    EXPECT_EQ (chooser->getOption (1)->getLabel().getText(), "Chord Machine");
    EXPECT_EQ (chooser->getOption (0)->getY(), 15);
    // The options stand side by side, each 80 wide, which fills the chooser's 160.
    EXPECT_EQ (chooser->getOption (1)->getBounds().getTopLeft(), chooser->getOption (0)->getBounds().getTopRight());
    EXPECT_EQ (chooser->getOption (0)->getBounds().getWidth(), 80);
    // Centred in the option: (80 - 50) / 2 = 15 on either side.
    EXPECT_EQ (chooser->getOption (0)->getButton().getBounds(), juce::Rectangle<int> (15, 0, 50, 50));
    EXPECT_EQ (chooser->getOption (0)->getLabel().getBounds(), juce::Rectangle<int> (0, 55, 80, 25));
    testing_support::saveTestImage (testing_support::renderComponent (*chooser), "instrument-chooser");

    // An option's kind is not its position: the first has kind 1 and the second kind 0.
    // addInstrument is given the kind, so passing the index would add the other instrument.
    EXPECT_EQ (chooser->getOption (0)->getKind(), 1);
    EXPECT_EQ (chooser->getOption (1)->getKind(), 0);
    chooser->addInstrument (chooser->getOption (0)->getKind());
    // The box closes while messages run. Neither box nor chooser may be used after this.
    EXPECT_TRUE (testing_support::runMessageLoopUntil ([this] { return toolbar->getInstrumentCallOut() == nullptr; }));

    ASSERT_EQ (arrangement.getNumScenes(), 1) << "a scene is made first";
    const auto instruments = scene (0).getChildWithName (IDs::INSTRUMENTLIST);
    ASSERT_EQ (instruments.getNumChildren(), 1);
    EXPECT_EQ (instruments.getChild (0)[IDs::Type].toString(), "NOTEMATRIX");
    EXPECT_EQ (undo().getUndoDescription(), "Add Instrument");

    ASSERT_TRUE (undo().undo());
    EXPECT_EQ (scene (0).getChildWithName (IDs::INSTRUMENTLIST).getNumChildren(), 0);
    // The scene stays after the undo: making it is not part of the "Add Instrument" step.
    EXPECT_EQ (arrangement.getNumScenes(), 1);
}

TEST_F (ToolbarTest, TheNotesButtonShowsWhetherTheSceneHasNotesAndOpensOneWindow)
{
    auto& arrangement = engine().arrangements().getArrangement();
    arrangement.addScene ("With notes");
    arrangement.addScene ("Without");
    testing_support::pumpMessages();
    const auto first = arrangement.getNumScenes() - 2;
    scene (first).setProperty (IDs::Description, "Count in: four", nullptr);

    makeCurrent (first);
    auto& notesButton = toolbar->getSceneNotesButton();
    EXPECT_TRUE (notesButton.getToggleState());
    makeCurrent (first + 1);
    EXPECT_FALSE (notesButton.getToggleState());
    // One character is enough to count as notes. The button is read without pumping, so it must
    // follow the change at once.
    scene (first + 1).setProperty (IDs::Description, "L", nullptr);
    EXPECT_TRUE (notesButton.getToggleState());

    click (notesButton);
    auto* window = toolbar->getSceneNotesWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Scene Notes");
    EXPECT_EQ (window->getNotes().getEditor().getText(), "L");
    click (notesButton);
    EXPECT_EQ (toolbar->getSceneNotesWindow(), window) << "the open window comes to the front";

    // The window follows the current scene; typing goes into the scene shown.
    makeCurrent (first);
    // The same window now shows the other scene's text; it was not opened again.
    EXPECT_EQ (window->getNotes().getEditor().getText(), "Count in: four");
    window->getNotes().getEditor().setText ("Count in: two");
    EXPECT_EQ (scene (first)[IDs::Description].toString(), "Count in: two");

    window->closeButtonPressed();
    // The toolbar has let the window go, so the old pointer must not be used from here on.
    EXPECT_EQ (toolbar->getSceneNotesWindow(), nullptr);
    click (notesButton);
    EXPECT_NE (toolbar->getSceneNotesWindow(), nullptr) << "the next click builds a new window";
}

TEST_F (ToolbarTest, GlobalMuteAndPerformModeFollowTheProjectBothWays)
{
    // Pairs a button with the project property it mirrors, so both switches go through the same
    // steps.
    struct Case
    {
        juce::Button* button;
        juce::Identifier property;
    };

    for (const auto& c : { Case { &toolbar->getGlobalMuteButton(), IDs::GlobalMute },
                           Case { &toolbar->getPerformModeButton(), IDs::PerformMode } })
    {
        SCOPED_TRACE (c.property.toString());
        EXPECT_FALSE (c.button->getToggleState());

        click (*c.button);
        EXPECT_TRUE ((bool) root[c.property]);

        // A change from elsewhere (a menu command, the remote control) shows on the button.
        root.setProperty (c.property, false, nullptr);
        testing_support::pumpMessages();
        EXPECT_FALSE (c.button->getToggleState());
        // Passing false runs the command before the call returns. The property was just set to
        // false, so the command has to switch it on.
        EXPECT_TRUE (component->getCommandManager().invokeDirectly (
            c.property == IDs::GlobalMute ? CommandIDs::globalMute : CommandIDs::performMode, false));
        testing_support::pumpMessages();
        EXPECT_TRUE (c.button->getToggleState());
        EXPECT_EQ (undo().getNumActionsInCurrentTransaction(), 0) << "not an undoable edit";
    }
}

TEST_F (ToolbarTest, TheNewVersionNoticeFollowsTheFlagAlsoInALaterWindow)
{
    auto& notice = toolbar->getNewVersionNotice();
    EXPECT_FALSE (notice.isVisible());

    // A juce::Value tells its listeners by message, so the notice changes only once messages are
    // pumped.
    app->getNewVersionAvailable() = true;
    testing_support::pumpMessages();
    EXPECT_TRUE (notice.isVisible());

    // A project opened after the check has answered still shows the notice.
    app->loadProject ({});
    testing_support::pumpMessages();
    // The toolbar is fetched again after the load, and the earlier notice reference is not used
    // any more.
    auto& later = app->getMainWindow()->getMainComponent()->getToolbar();
    EXPECT_TRUE (later.getNewVersionNotice().isVisible());

    app->getNewVersionAvailable() = false;
    testing_support::pumpMessages();
    EXPECT_FALSE (later.getNewVersionNotice().isVisible());
}

TEST_F (ToolbarTest, TheFeedbackButtonOpensTheFeedbackForm)
{
    juce::Array<juce::URL> opened;
    // Replaces the opening of a browser with a list. The lambda refers to a local variable, so it
    // must not be called after the test has ended.
    toolbar->openWebPage = [&opened] (const juce::URL& page) { opened.add (page); };

    click (toolbar->getFeedbackButton());
    ASSERT_EQ (opened.size(), 1);
    // The form the build was configured with.
    EXPECT_EQ (opened[0].toString (false), juce::String (KORVEL_CONFIGURED_FEEDBACK_PAGE));
    EXPECT_EQ (toolbar->getFeedbackButton().getButtonText(), "Feedback");
}

TEST_F (ToolbarTest, TheArrangementSelectorListsTheArrangementsAndSwitches)
{
    auto& manager = engine().arrangements();
    manager.createArrangement ("Second");
    testing_support::pumpMessages();

    auto& selector = toolbar->getArrangementToolbar().getSelector();
    ASSERT_EQ (selector.getNumItems(), 2);
    EXPECT_EQ (selector.getItemText (1), "Second");
    // Item ids start at 1, because a JUCE combo box uses 0 for no selection. The new arrangement
    // at index 1 therefore has id 2, and it became current when it was made.
    EXPECT_EQ (selector.getSelectedId(), 2);

    selector.setSelectedId (1, juce::sendNotificationSync);
    testing_support::pumpMessages();
    EXPECT_EQ (manager.getCurrentArrangementIndex(), 0);
    // Comparing ValueTrees asks whether both refer to the same node, so an equal copy would not
    // pass.
    EXPECT_EQ (toolbar->getArrangementToolbar().getArrangementTree(), manager.getCurrentArrangementTree());
}

TEST_F (ToolbarTest, ANewMainComponentAddsTheSameInspectorArea)
{
    // Compared by address: the new main component must take over this very object, with its state,
    // rather than build another.
    auto* area = &component->getInspectorArea();
    app->loadProject ({});
    testing_support::pumpMessages();
    auto* next = app->getMainWindow()->getMainComponent();
    EXPECT_EQ (&next->getInspectorArea(), area);
    // A JUCE component has one parent at a time, so the area must have moved to the new main
    // component.
    EXPECT_EQ (area->getParentComponent(), next);
}
