/*
 * Tests the posture panel together with a real classifier: recording examples by clicking,
 * training through the save button, undo, deletion, renaming, recognition and posture files. The
 * fixture scripts what a user would answer, with menus, file choosers and alerts replaced by
 * doubles that record the request. Button clicks arrive through the message queue and file work
 * runs apart from the message thread, so tests pump messages or finish the files before they check
 * a result. Examples flow from the set features into the classifier, and on saving from there into
 * the device's stored text. Most tests compare those places with what the panel shows.
 */
#include "core/Clock.h"
#include "core/Engine.h"
#include "core/UnsavedWork.h"
#include "devices/DeviceIDs.h"
#include "devices/PostureClassifier.h"
#include "engine/KorvelEngine.h"
#include "support/ComponentImages.h"
#include "support/FileWorkWaits.h"
#include "support/MessageLoop.h"
#include "support/ScriptedAlerts.h"
#include "support/ScriptedFileChoosers.h"
#include "support/SyntheticPostures.h"
#include "support/TemporaryFolder.h"
#include "support/TestPostureOwner.h"
#include "ui/UserInterface.h"
#include "ui/devices/panels/PosturePanelComponent.h"
#include "ui/look/ThemeColours.h"
#include "ui/sidebar/SidebarMenus.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace testing_support;

namespace
{
// One text serves a file for another device type and a file with damaged contents, so the tests
// can't tell the two refusals apart by the message.
const juce::String wrongDeviceText { "Could not load posture data as the data you are trying to load is for a "
                                     "different device, or is otherwise corrupted." };

/** A glove-like device of nine named postures with a posture panel on it. */
class PosturePanel : public ::testing::Test
{
protected:
    // Puts a function in place of the popup menu. It notes each item as its id and text, for
    // example "2 Rename Posture", and returns menuAnswer as the chosen id. The default of 0 stands
    // for a menu closed without a choice.
    void SetUp() override
    {
        SidebarMenus::install (
            [this] (const juce::PopupMenu& menu)
            {
                juce::StringArray items;
                for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
                    items.add (juce::String (it.getItem().itemID) + " " + it.getItem().text);
                shownMenus.push_back (items);
                return menuAnswer;
            });
    }

    // The order matters. The panel goes first, while the engine and classifier it refers to still
    // exist. The menu function captures this fixture, so it must be removed before the fixture
    // dies. Messages still queued are then run while the other members are alive.
    void TearDown() override
    {
        panel.reset();
        SidebarMenus::install ({});
        pumpMessages();
    }

    // Static, so that the initialiser of the device member and tests with a second device can use
    // it too. Names are set by index from 0 while the tree's properties count from 1: index 0 is
    // PostureName1.
    static void describeDevice (TestPostureOwner& device, const juce::String& type)
    {
        device.tree.setProperty (IDs::DeviceType, type, nullptr);
        device.tree.setProperty (IDs::UserDeviceName, "Left Glove", nullptr);

        const char* names[] = { "Fist", "Open Hand", "Point", "Pinch", "Thumb Up", "Rock", "Gun", "Call", "Peace" };
        for (int i = 0; i < 9; ++i)
            device.getPostureNameValue (i) = names[i];
    }

    // Replaces any earlier panel, so references from a previous call are no longer valid. The new
    // panel is built before the old one is destroyed, and for that moment both are attached to the
    // same classifier.
    PosturePanelComponent& open (int numPostures = 9)
    {
        panel = std::make_unique<PosturePanelComponent> (engine, classifier, numPostures, "Posture");
        panel->setSize (panel->getPreferredWidth(), 300);
        return *panel;
    }

    /** Clicks a posture button with the device held in that posture. */
    void click (int posture, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        // The features have to be in place before the mouse goes down, as recording takes what the
        // classifier holds at that moment. The button's handler is called directly, so no message
        // needs to be pumped.
        classifier.setFeatures (postures.example (posture));
        auto& button = panel->getPostureButton (posture);
        button.mouseDown (mouseEventOn (button, { 5.0f, 5.0f }, mods));
    }

    // Clicks each posture count times, then saves, which trains the classifier. An empty list just
    // presses save, for examples a test recorded itself.
    void recordAndSave (std::initializer_list<int> recorded, int count = 3)
    {
        for (int p : recorded)
            for (int i = 0; i < count; ++i)
                click (p);

        // triggerClick only posts the click, so without the pump the save would not have happened
        // when the caller goes on.
        panel->getSaveButton().triggerClick();
        pumpMessages();
    }

    /** Holds the device in a posture for two frames, so that the classifier settles on it. */
    void hold (int posture)
    {
        classifier.setFeatures (postures.centre (posture));
        classifier.classifyCurrentFeatures();
        classifier.classifyCurrentFeatures();
    }

    bool saveButtonIsGreen() { return saveButtonIsGreen (*panel); }

    // Takes any panel, as one test also has a second one. The whole panel is rendered, so the
    // button's bounds fit the picture's coordinates. For a button 23 wide, more than 23 * 4 = 92
    // of its 529 pixels must be green, which a few stray pixels can't reach.
    static bool saveButtonIsGreen (PosturePanelComponent& p)
    {
        auto& save = p.getSaveButton();
        save.setState (juce::Button::buttonNormal); // not lit by a click just made
        const auto image = renderComponent (p);
        return countPixels (image, save.getBounds(), getColourForId (ColourIds::success)) > save.getWidth() * 4;
    }

    juce::String labelText() { return panel->getNewExamplesLabel().getText(); }

    // The engine keeps to this clock, given by address, so it is declared first and destroyed
    // after the engine. Tests move it by hand with advance, without waiting in real time.
    ManualClock clock;
    /** Runs the file work started (a posture file's write or read) until it and its answer are done. */
    void finishFiles() { ASSERT_TRUE (testing_support::finishFileWork (engine.getUnsavedWork().getFileWork())); }

    KorvelEngine engine { Engine::Options { .clock = &clock } }; // the panel's: the doubles below are handed to it
    UserInterface userInterface { engine };
    ScriptedAlerts alerts { engine };
    ScriptedFileChoosers choosers { engine };
    TemporaryFolder folder;
    SyntheticPostures postures { 9 };
    // Described inside the initialiser, so that type and names are there before the classifier
    // below gets its address. Declared before the classifier so that it also outlives it.
    TestPostureOwner device = []
    {
        TestPostureOwner d;
        describeDevice (d, "OndoGlove");
        return d;
    }();
    // The 8 is the number of features in an example. A set recorded with another number is refused
    // on loading.
    PostureClassifier classifier { 8, &device };
    std::unique_ptr<PosturePanelComponent> panel;
    std::vector<juce::StringArray> shownMenus;
    int menuAnswer = 0;
};
} // namespace

TEST_F (PosturePanel, GridHasTwoThreeOrFourColumnsAndTheWidthGrowsByThirds)
{
    struct Case
    {
        int numPostures, preferredWidth, columns;
    };

    // The width is 120 for each started group of three postures: 7 needs three groups, so 360, and
    // 10 needs four, so 480. Both sides of each step are covered, 6 against 7 and 9 against 10.
    for (const auto& c : { Case { 2, 120, 2 }, Case { 6, 240, 2 }, Case { 7, 360, 3 }, Case { 9, 360, 3 },
                           Case { 10, 480, 4 }, Case { 12, 480, 4 } })
    {
        SCOPED_TRACE (c.numPostures);
        auto& p = open (c.numPostures);
        EXPECT_EQ (p.getPreferredWidth(), c.preferredWidth);

        // Content below the 23-pixel title; the grid starts 10 in, 5 + 23 + 30 down, in rows of 40.
        const int gridWidth = c.preferredWidth - 20;
        // Gaps of 5 lie between the columns, and the division drops the remainder. For 9 postures:
        // (340 - 10) / 3 = 110. For 10: (460 - 15) / 4 = 111.
        const int buttonWidth = (gridWidth - 5 * (c.columns - 1)) / c.columns;
        EXPECT_EQ (p.getPostureButton (0).getBounds(), juce::Rectangle<int> (10, 23 + 5 + 23 + 30, buttonWidth, 30));
        EXPECT_EQ (p.getPostureButton (1).getX(), 10 + buttonWidth + 5);
        EXPECT_EQ (p.getPostureButton (c.columns - 1).getY(), 81) << "the first row holds the columns";

        // Two postures fill a single row, so there is no button to check at the start of a second
        // one. Otherwise the next row starts 40 below the first, at 81 + 40 = 121.
        if (c.numPostures > c.columns)
        {
            EXPECT_EQ (p.getPostureButton (c.columns).getBounds().getTopLeft(), juce::Point<int> (10, 121));
        }
    }

    // The header: save, delete and undo from the right, the label from the left, 15 below the title.
    auto& p = open (9);
    // Measured from the right: 360 - 10 - 23 = 327, then 23 + 5 = 28 less for each further button,
    // giving 299 and 271.
    EXPECT_EQ (p.getSaveButton().getBounds(), juce::Rectangle<int> (327, 38, 23, 23));
    EXPECT_EQ (p.getDeleteButton().getBounds(), juce::Rectangle<int> (299, 38, 23, 23));
    EXPECT_EQ (p.getUndoButton().getBounds(), juce::Rectangle<int> (271, 38, 23, 23));
    EXPECT_EQ (p.getNewExamplesLabel().getBounds(), juce::Rectangle<int> (10, 38, 140, 23));
    EXPECT_EQ (p.getPostureButton (4).getNameLabel().getText(), "Thumb Up");

    p.setSize (30, 20); // smaller than its margins: nothing negative
    for (int i = 0; i < 9; ++i)
        EXPECT_GE (p.getPostureButton (i).getWidth(), 0);
}

TEST_F (PosturePanel, TrainingCountsNewExamplesAndTurnsTheSaveButtonGreen)
{
    auto& p = open();
    EXPECT_FALSE (p.getSaveButton().getToggleState());
    EXPECT_EQ (labelText(), "");

    click (0);
    click (0);
    EXPECT_EQ (labelText(), "") << "nothing is counted before the first training";
    // Two signs on one button: the toggle state is on as soon as there are examples, while green
    // needs a trained model with no examples added since.
    EXPECT_TRUE (p.getSaveButton().getToggleState());
    EXPECT_FALSE (saveButtonIsGreen());
    EXPECT_EQ (p.getPostureButton (0).getCountLabel().getText(), "2");
    EXPECT_TRUE (p.getPostureButton (0).hasExamples());
    EXPECT_EQ (p.getPostureButton (1).getCountLabel().getText(), "");

    recordAndSave ({ 1, 2 });
    EXPECT_TRUE (classifier.isTrained());
    EXPECT_TRUE (p.getSaveButton().getToggleState());
    EXPECT_TRUE (saveButtonIsGreen());
    EXPECT_EQ (labelText(), "");
    // Saving also writes the set into the device, as the same text the classifier gives out.
    EXPECT_EQ (device.getStoredText(), classifier.getTrainingSetAsBase64());

    click (3);
    EXPECT_EQ (labelText(), "1 new example added...");
    click (3);
    EXPECT_EQ (labelText(), "2 new examples added...");
    EXPECT_FALSE (saveButtonIsGreen());
    EXPECT_TRUE (p.getSaveButton().getToggleState());
    saveTestImage (renderComponent (p), "PosturePanel-new-examples");

    // A right-click opens the posture's menu and a ctrl-click does nothing: neither records.
    click (3, juce::ModifierKeys::rightButtonModifier);
    click (3, juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ (classifier.getNumExamplesOfPosture (3), 2);
    ASSERT_EQ (shownMenus.size(), 1u);
    EXPECT_EQ (shownMenus[0].joinIntoString ("|"), "1 Remove all posture examples of this type|2 Rename Posture");

    // Saving with nothing recorded only discards the model.
    p.getDeleteButton().triggerClick();
    pumpMessages();
    p.getSaveButton().triggerClick();
    pumpMessages();
    EXPECT_FALSE (classifier.isTrained());
    // With no examples left the toggle goes off as well, which returns the button to its state at
    // the start of the test.
    EXPECT_FALSE (p.getSaveButton().getToggleState());
    EXPECT_FALSE (saveButtonIsGreen());
    EXPECT_EQ (labelText(), "");
}

TEST_F (PosturePanel, UndoDiscardsTheModelUnlessItTookTheLastExample)
{
    auto& p = open();
    recordAndSave ({ 0, 1 }, 2);
    click (2);
    EXPECT_EQ (labelText(), "1 new example added...");

    // Takes back the latest example, the one of posture 2. The model was trained without it but is
    // discarded all the same, and the "new example" text goes with it. The earlier counts stay.
    p.getUndoButton().triggerClick();
    pumpMessages();
    EXPECT_FALSE (classifier.isTrained()) << "examples remain: the model is discarded";
    EXPECT_EQ (labelText(), "");
    EXPECT_EQ (p.getPostureButton (2).getCountLabel().getText(), "");
    EXPECT_EQ (p.getPostureButton (1).getCountLabel().getText(), "2");

    // With one example left and trained, undoing it keeps the model.
    p.getDeleteButton().triggerClick();
    pumpMessages();
    // A single example is enough to train on, which sets up the case where undo leaves none.
    recordAndSave ({ 4 }, 1);
    ASSERT_TRUE (classifier.isTrained());
    p.getUndoButton().triggerClick();
    pumpMessages();
    EXPECT_TRUE (classifier.isTrained());
    EXPECT_EQ (p.getPostureButton (4).getCountLabel().getText(), "");
}

TEST_F (PosturePanel, DeleteForgetsTheExamplesTheModelAndTheStoredSet)
{
    auto& p = open();
    recordAndSave ({ 0, 1, 2 });
    // Makes sure there is a stored set to begin with, as the check for its removal would otherwise
    // prove nothing.
    ASSERT_TRUE (device.getStoredText().isNotEmpty());

    p.getDeleteButton().triggerClick();
    pumpMessages();
    EXPECT_FALSE (classifier.isTrained());
    EXPECT_EQ (classifier.getNumExamplesOfPosture (0), 0);
    EXPECT_EQ (p.getPostureButton (0).getCountLabel().getText(), "");
    EXPECT_EQ (device.getStoredText(), "") << "reopening the project must not bring the deleted set back";

    // A device rebuilt from its tree starts with nothing.
    TestPostureOwner reopened;
    // createCopy makes a deep copy. Plain assignment would let both owners share one tree, and the
    // reopened device would then not be a separate one.
    reopened.tree = device.tree.createCopy();
    PostureClassifier fresh (8, &reopened);
    EXPECT_TRUE (fresh.loadTrainingSetFromBase64 (reopened.getStoredText()).wasOk());
    EXPECT_FALSE (fresh.isTrained());
}

TEST_F (PosturePanel, RemovingOnePostureRetrainsAndShiftClickRenamesInPlace)
{
    auto& p = open();
    recordAndSave ({ 0, 1, 2 });

    menuAnswer = 1;
    click (1, juce::ModifierKeys::rightButtonModifier);
    // Menu item 1 takes out all three examples of this posture. The model is trained again from
    // postures 0 and 2 and the device's stored set follows at once, without a press on save.
    EXPECT_EQ (classifier.getNumExamplesOfPosture (1), 0);
    EXPECT_EQ (p.getPostureButton (1).getCountLabel().getText(), "");
    EXPECT_TRUE (classifier.isTrained());
    EXPECT_EQ (device.getStoredText(), classifier.getTrainingSetAsBase64());

    auto& button = p.getPostureButton (5);
    // Shift opens the name for editing in place of recording, hence the check below that posture 5
    // still has no examples.
    button.mouseDown (mouseEventOn (button, {}, juce::ModifierKeys::shiftModifier));
    ASSERT_TRUE (button.getNameLabel().isBeingEdited());
    EXPECT_EQ (classifier.getNumExamplesOfPosture (5), 0);

    auto* editor = button.getNameLabel().getCurrentTextEditor();
    editor->setText ("Horns");
    // The argument says whether to discard the edit, so false commits "Horns". Index 5 is written
    // to PostureName6.
    button.getNameLabel().hideEditor (false);
    EXPECT_EQ (device.tree[IDs::PostureName6].toString(), "Horns") << "the name is written into the device";

    // The other direction: a name changed on the device reaches the label, here without pumping
    // messages.
    device.getPostureNameValue (6) = "Pistol";
    EXPECT_EQ (p.getPostureButton (6).getNameLabel().getText(), "Pistol");
}

TEST_F (PosturePanel, TimerLightsTheRecognisedPostureAndFeedsTheTestPage)
{
    auto& p = open();
    recordAndSave ({ 0, 1, 2, 3 });

    hold (2);
    // Classifying alone does not light a button. The panel picks up the result on its timer, which
    // runs when the clock moves on. The test page gets the posture too, although it is not on
    // show.
    clock.advance (100);
    EXPECT_TRUE (p.getPostureButton (2).isRecognised());
    EXPECT_FALSE (p.getPostureButton (0).isRecognised());
    EXPECT_EQ (p.getTestPage().getLastPosture(), 2);

    const auto image = renderComponent (p);
    saveTestImage (image, "PosturePanel-recognised");
    // Leaves out a border of 3 pixels, then asks for the accent colour on more than half of what
    // remains.
    const auto lit = p.getPostureButton (2).getBounds().reduced (3);
    EXPECT_GT (countPixels (image, lit, getColourForId (ColourIds::accent)), lit.getWidth() * lit.getHeight() / 2);

    // A change of posture has to switch the old button off as well as the new one on.
    hold (3);
    clock.advance (100);
    EXPECT_FALSE (p.getPostureButton (2).isRecognised());
    EXPECT_TRUE (p.getPostureButton (3).isRecognised());
    EXPECT_EQ (p.getTestPage().getLastPosture(), 3);
}

TEST_F (PosturePanel, ContextMenuShowsTheTestInPlaceOfTheTrainingControls)
{
    auto& p = open();
    p.mouseDown (mouseEventOn (p, { 200.0f, 250.0f }, juce::ModifierKeys::leftButtonModifier));
    EXPECT_TRUE (shownMenus.empty()) << "a left click on the background does nothing";

    // Ids belong to their own menu: 1 starts the test here, while on a posture button it removes
    // examples.
    menuAnswer = 1;
    p.mouseDown (mouseEventOn (p, { 200.0f, 250.0f }, juce::ModifierKeys::rightButtonModifier));
    ASSERT_EQ (shownMenus.size(), 1u);
    EXPECT_EQ (shownMenus[0].joinIntoString ("|"),
               "1 Start Posture Recognition Test|2 Save posture data to file|3 Load posture data from file");
    EXPECT_EQ (p.getTestMode(), 1);
    EXPECT_TRUE (p.getTestPage().isVisible());
    // The test page takes all the content below the 23-pixel title: 300 - 23 = 277. The training
    // controls are hidden, not just covered.
    EXPECT_EQ (p.getTestPage().getBounds(), juce::Rectangle<int> (0, 23, 360, 277));
    EXPECT_FALSE (p.getSaveButton().isVisible());
    EXPECT_FALSE (p.getPostureButton (0).isVisible());
    saveTestImage (renderComponent (p), "PosturePanel-test-intro");

    findChild<juce::TextButton> (p.getTestPage(), "Exit Test")->triggerClick();
    pumpMessages();
    EXPECT_EQ (p.getTestMode(), 0);
    EXPECT_FALSE (p.getTestPage().isVisible());
    EXPECT_TRUE (p.getPostureButton (0).isVisible());
}

TEST_F (PosturePanel, SavedFileLoadsBackIntoADeviceOfTheSameType)
{
    auto& p = open();
    recordAndSave ({ 0, 1, 2 }, 3);
    click (4);
    // Saves the one example of posture 4 with the rest, so the set holds 3, 3, 3, 0 and 1
    // examples. The uneven counts would show up postures that got mixed up in the file.
    recordAndSave ({}, 0);

    const auto file = folder.getChildFile ("set.postures");
    choosers.answerWith = folder.getChildFile ("set"); // typed without its extension
    menuAnswer = 2;
    p.mouseDown (mouseEventOn (p, {}, juce::ModifierKeys::rightButtonModifier));
    finishFiles();

    ASSERT_EQ (choosers.asked.size(), 1u);
    EXPECT_EQ (choosers.asked[0].title, "Save Posture Data");
    EXPECT_EQ (choosers.asked[0].wildcard, "*.postures");
    EXPECT_TRUE (choosers.asked[0].saving);
    EXPECT_TRUE (choosers.asked[0].warnAboutOverwriting);
    // The suggested name comes from the device's user name plus the extension.
    EXPECT_EQ (choosers.asked[0].initialLocation.getFileName(), "Left Glove.postures");
    ASSERT_TRUE (file.existsAsFile());

    // One tree: the set and the device type first, then the names in posture order; CRLF line ends.
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    // With each CRLF pair taken out, a line feed left over would mean a line ended without its
    // carriage return.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));
    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "POSTURECLASSIFIERDATA");
    EXPECT_EQ (xml->getAttributeName (0), "postureData");
    EXPECT_EQ (xml->getAttributeName (1), "device");
    EXPECT_EQ (xml->getStringAttribute ("device"), "OndoGlove");
    EXPECT_EQ (xml->getNumChildElements(), 9);
    EXPECT_EQ (xml->getChildElement (1)->getTagName(), "POSTURENAME");
    EXPECT_EQ (xml->getChildElement (1)->getStringAttribute ("name"), "Open Hand");

    // Another glove of the same type, with other names.
    TestPostureOwner other;
    describeDevice (other, "OndoGlove");
    // Differs from the file on purpose, so that "Open Hand" further down can only have come from
    // loading.
    other.getPostureNameValue (1) = "Flat";
    PostureClassifier otherClassifier (8, &other);
    PosturePanelComponent otherPanel (engine, otherClassifier, 9, "Posture");
    otherPanel.setSize (360, 300);

    // The choosers and alerts belong to the engine, which both panels share, so the same doubles
    // answer for this panel.
    choosers.answerWith = file;
    menuAnswer = 3;
    otherPanel.mouseDown (mouseEventOn (otherPanel, {}, juce::ModifierKeys::rightButtonModifier));
    finishFiles();
    EXPECT_EQ (choosers.asked.back().title, "Load Posture Data");
    EXPECT_FALSE (choosers.asked.back().saving);
    EXPECT_TRUE (alerts.shown.empty());

    EXPECT_TRUE (otherClassifier.isTrained());
    // Posture 5 was never recorded and must be 0 on both sides, so loading may not add examples
    // either.
    for (int posture : { 0, 1, 2, 4, 5 })
        EXPECT_EQ (otherClassifier.getNumExamplesOfPosture (posture), classifier.getNumExamplesOfPosture (posture));
    EXPECT_EQ (otherPanel.getPostureButton (4).getCountLabel().getText(), "1");
    EXPECT_EQ (other.tree[IDs::PostureName2].toString(), "Open Hand");
    EXPECT_EQ (other.getStoredText(), otherClassifier.getTrainingSetAsBase64()) << "the loaded set is stored";
    // The loaded set is trained on straight away, so the button is green without a press on save.
    EXPECT_TRUE (saveButtonIsGreen (otherPanel));
}

TEST_F (PosturePanel, FilesThatCannotBeUsedAreRefusedWithTheirAlertAndChangeNothing)
{
    auto& p = open();
    recordAndSave ({ 0, 1 }, 2);
    const auto storedBefore = device.getStoredText();

    const auto validSet = classifier.getTrainingSetAsBase64();

    // A set of five features per example, and one whose stated length is more than it holds.
    TestPostureOwner smaller;
    PostureClassifier fiveFeatures (5, &smaller);
    fiveFeatures.setFeatures ({ 0.1f, 0.2f, 0.3f, 0.4f, 0.5f });
    fiveFeatures.addExampleOfPosture (0);
    const auto otherShapeSet = fiveFeatures.getTrainingSetAsBase64();
    // Keeps everything up to the dot and 8 characters after it. The length stated before the dot
    // is unchanged, so it no longer fits the data.
    const auto truncatedSet = validSet.substring (0, validSet.indexOfChar ('.') + 9);

    const auto write = [this] (const juce::String& name, const juce::String& text)
    {
        auto f = folder.getChildFile (name);
        f.replaceWithText (text);
        return f;
    };
    const auto postureFile = [] (const juce::String& type, const juce::String& set)
    {
        return "<POSTURECLASSIFIERDATA postureData=\"" + set + "\" device=\"" + type +
               "\"><POSTURENAME name=\"X\"/>"
               "</POSTURECLASSIFIERDATA>";
    };

    struct Case
    {
        juce::File file;
        juce::String message;
    };

    // What could not be read names the file and says why; a named pipe's open waited for a writer for good.
    const auto notRead = [] (const juce::File& file, const juce::String& why) -> Case
    {
        return { file, "Could not load posture data as the file could not be loaded. Korvel could not open \"" +
                           file.getFullPathName() + "\": " + why + "." };
    };
    const auto pipe = folder.getChildFile ("pipe.postures");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    // The first three can't be read as XML and give their reason. The others can, but fail on the
    // device type, the root's name, the missing set, or a set that does not decode to this
    // classifier's shape. The files are written while this array is filled, so they all exist
    // before the first load.
    const Case cases[] = {
        notRead (folder.getChildFile ("missing.postures"), "there is no file at that path"),
        notRead (write ("text.postures", "not xml at all"), "it holds no element"),
        notRead (pipe, "it is not a regular file (a named pipe)"),
        { write ("other.postures", postureFile ("HandTracker", validSet)), wrongDeviceText },
        { write ("untyped.postures", postureFile ("", validSet)), wrongDeviceText },
        { write ("root.postures", "<DEVICE postureData=\"" + validSet + "\" device=\"OndoGlove\"/>"), wrongDeviceText },
        { write ("noset.postures", "<POSTURECLASSIFIERDATA device=\"OndoGlove\"/>"), wrongDeviceText },
        { write ("shape.postures", postureFile ("OndoGlove", otherShapeSet)), wrongDeviceText },
        { write ("truncated.postures", postureFile ("OndoGlove", truncatedSet)), wrongDeviceText },
        { write ("garbled.postures", postureFile ("OndoGlove", "12.no block here")), wrongDeviceText },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName());
        alerts.shown.clear();
        choosers.answerWith = c.file;
        menuAnswer = 3;
        p.mouseDown (mouseEventOn (p, {}, juce::ModifierKeys::rightButtonModifier));
        finishFiles();

        ASSERT_EQ (alerts.shown.size(), 1u);
        EXPECT_EQ (alerts.shown[0].title, "Load Posture Data");
        EXPECT_EQ (alerts.shown[0].message, c.message);
        EXPECT_EQ (alerts.shown[0].icon, AlertSpec::Icon::none);
        ASSERT_EQ (alerts.shown[0].buttons.size(), 1u);

        EXPECT_TRUE (classifier.isTrained());
        EXPECT_EQ (classifier.getNumExamplesOfPosture (0), 2);
        EXPECT_EQ (device.getStoredText(), storedBefore);
        // The files built by postureFile call the first posture "X". Still finding "Fist" shows
        // that names are not taken over from a file whose set is refused.
        EXPECT_EQ (device.tree[IDs::PostureName1].toString(), "Fist");
    }

    // Cancelling either dialog changes nothing either.
    alerts.shown.clear();
    // An empty File is how a cancelled chooser answers, for saving and loading alike.
    choosers.answerWith = juce::File();
    for (int item : { 2, 3 })
    {
        menuAnswer = item;
        p.mouseDown (mouseEventOn (p, {}, juce::ModifierKeys::rightButtonModifier));
        finishFiles();
    }
    EXPECT_TRUE (alerts.shown.empty());
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFiles, "*.postures"),
               9); // the eight written and the pipe
}

TEST_F (PosturePanel, FileNamesRenameOnlyThePosturesTheyName)
{
    auto& p = open();
    const auto file = folder.getChildFile ("names.postures");
    // Children count by position, whatever their tag: the first names posture 1 and the third, an
    // OTHER element, posture 3. The second has no name but still uses up its place, so "C" does
    // not move forward to it.
    file.replaceWithText ("<POSTURECLASSIFIERDATA postureData=\"\" device=\"OndoGlove\">"
                          "<POSTURENAME name=\"A\"/><POSTURENAME/><OTHER name=\"C\"/></POSTURECLASSIFIERDATA>");

    choosers.answerWith = file;
    menuAnswer = 3;

    // Read on the folder's worker: one whose disk does not answer holds up no window, and the file is taken once read.
    testing_support::HeldFolderWork held (folder.get(), engine.getUnsavedWork().getFileWork());
    p.mouseDown (mouseEventOn (p, {}, juce::ModifierKeys::rightButtonModifier));
    EXPECT_TRUE (testing_support::messageThreadAnswers());
    EXPECT_EQ (device.tree[IDs::PostureName1].toString(), "Fist");
    held.release();
    finishFiles();

    EXPECT_TRUE (alerts.shown.empty());
    EXPECT_EQ (device.tree[IDs::PostureName1].toString(), "A");
    EXPECT_EQ (device.tree[IDs::PostureName2].toString(), "Open Hand") << "a child without a name is skipped";
    EXPECT_EQ (device.tree[IDs::PostureName3].toString(), "C");
    EXPECT_EQ (device.tree[IDs::PostureName4].toString(), "Pinch");
    EXPECT_EQ (p.getPostureButton (0).getNameLabel().getText(), "A");
}

TEST_F (PosturePanel, AFailedWriteIsReportedAndADeviceWithoutTypeSavesNothing)
{
    auto& p = open();
    recordAndSave ({ 0 }, 2);

    // The parent folder does not exist. The write must not create it but report the full path it
    // failed on.
    const auto target = folder.getChildFile ("no such folder/set.postures");
    choosers.answerWith = target;
    menuAnswer = 2;
    p.mouseDown (mouseEventOn (p, {}, juce::ModifierKeys::rightButtonModifier));
    finishFiles();

    ASSERT_EQ (alerts.shown.size(), 1u);
    EXPECT_EQ (alerts.shown[0].title, "Save Posture Data");
    EXPECT_TRUE (alerts.shown[0].message.contains (target.getFullPathName()));
    EXPECT_FALSE (target.exists());

    device.tree.removeProperty (IDs::DeviceType, nullptr);
    // Forgets the request from the failed save, so that an empty list proves no chooser was
    // opened. menuAnswer is still 2, so this is another attempt to save, now without a device
    // type.
    choosers.asked.clear();
    p.mouseDown (mouseEventOn (p, {}, juce::ModifierKeys::rightButtonModifier));
    finishFiles();
    EXPECT_TRUE (choosers.asked.empty());
}
