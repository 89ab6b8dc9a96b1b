/*
 * Checks that the notes editor stays bound to the description of the current scene, that the
 * window around it opens at its size and keeps the text on closing, and that a font size is
 * validated, applied and stored. Text goes in either through the editor or straight into the
 * scene's tree, and is then read back on the other side. After a change of current scene the tests
 * ask for the refresh themselves; after a change made in the tree they turn the message loop
 * before reading the editor.
 */
#include "core/ApplicationSettings.h"
#include "support/ArrangementManagerTest.h"
#include "support/ComponentImages.h"
#include "support/MessageLoop.h"
#include "support/ProvidedSettings.h"
#include "ui/scene/SceneNotesComponent.h"
#include "ui/scene/SceneNotesWindow.h"

namespace
{
/** Notes over an arrangement of two scenes, with the application's settings in a temporary folder. */
class SceneNotesTest : public ArrangementManagerTest
{
protected:
    void SetUp() override
    {
        ArrangementManagerTest::SetUp();
        // The base class has to set up first, since the settings are built on its engine.
        settings = std::make_unique<ProvidedSettings> (*engine);
        bindArrangementsWithScenes ({ 2 });
        // Scene 1 gets no description, which is why the first test finds an empty editor there.
        scene (0).setProperty (IDs::Description, "Verse: slow\nthen build", nullptr);
        // Cleared so that a later canUndo speaks only of what the test itself did.
        UndoController::getUndoManager (*engine)->clearUndoHistory();
    }

    void TearDown() override
    {
        // Queued messages are delivered while the settings still exist; the settings then go
        // before the base class tears down what they were built on.
        testing_support::pumpMessages();
        settings = nullptr;
        ArrangementManagerTest::TearDown();
    }

    juce::ValueTree scene (int index) { return arrangementNode().getChild (index); }

    void makeCurrent (int index) { arrangementNode().setProperty (IDs::CurrentScene, index, nullptr); }

    // Reads the properties file by key and not through a component, so it shows what was really
    // stored. A missing key reads as 0.
    int storedFontSize() const
    {
        return settings->getPropertiesFile().getIntValue (IDs::SceneNotesFontSize.toString());
    }

    std::unique_ptr<ProvidedSettings> settings;
};

/** Owns one notes window as the toolbar does. */
struct WindowOwner final : public SceneNotesWindow::Owner
{
    // The window is destroyed within this call, so a caller must not touch it afterwards.
    void deleteSceneNotesWindow() override { window = nullptr; }

    std::unique_ptr<SceneNotesWindow> window;
};
} // namespace

TEST_F (SceneNotesTest, TheNotesFollowTheCurrentSceneAndNothingTypedIsLost)
{
    SceneNotesComponent notes (*engine);
    EXPECT_EQ (notes.getShownScene(), scene (0));
    EXPECT_EQ (notes.getEditor().getText(), "Verse: slow\nthen build");
    EXPECT_TRUE (notes.getEditor().isMultiLine());
    EXPECT_TRUE (notes.getEditor().getReturnKeyStartsNewLine());

    makeCurrent (1);
    notes.refreshFromCurrentScene();
    EXPECT_EQ (notes.getEditor().getText(), "");

    notes.getEditor().insertTextAtCaret ("Bridge");
    EXPECT_EQ (scene (1)[IDs::Description].toString(), "Bridge") << "typing writes at once";

    makeCurrent (0);
    notes.refreshFromCurrentScene();
    EXPECT_EQ (notes.getEditor().getText(), "Verse: slow\nthen build");
    // Loading scene 0's text into the editor must not be written to scene 1, which was bound a
    // moment before.
    EXPECT_EQ (scene (1)[IDs::Description].toString(), "Bridge");

    scene (0).setProperty (IDs::Description, "Verse: fast", nullptr);
    testing_support::pumpMessages();
    EXPECT_EQ (notes.getEditor().getText(), "Verse: fast") << "a change made elsewhere shows";

    // Without a current scene the editor keeps what it shows, still bound.
    makeCurrent (-1);
    notes.refreshFromCurrentScene();
    EXPECT_EQ (notes.getEditor().getText(), "Verse: fast");
    // The text was replaced from outside, so the caret is placed explicitly; otherwise the mark
    // might not land behind the last word.
    notes.getEditor().moveCaretToEnd();
    notes.getEditor().insertTextAtCaret ("!");
    EXPECT_EQ (scene (0)[IDs::Description].toString(), "Verse: fast!");

    EXPECT_FALSE (UndoController::getUndoManager (*engine)->canUndo()) << "notes pass no undo";
}

TEST_F (SceneNotesTest, TheWindowIs500By400AndClosingItKeepsTheText)
{
    WindowOwner owner;
    owner.window = std::make_unique<SceneNotesWindow> (owner, *engine, nullptr);
    auto& window = *owner.window;
    EXPECT_EQ (window.getName(), "Scene Notes");
    EXPECT_TRUE (window.isOnDesktop());
    EXPECT_TRUE (window.isVisible());
    EXPECT_TRUE (window.isUsingNativeTitleBar());
    EXPECT_TRUE (window.isResizable());
    EXPECT_EQ (window.getContentComponent(), &window.getNotes());
    EXPECT_EQ (window.getNotes().getBounds().getWidth(), 500);
    EXPECT_EQ (window.getNotes().getBounds().getHeight(), 400);

    // No messages are pumped between this and the closing, so the text has to reach the scene at
    // once or at the latest as the window goes.
    window.getNotes().getEditor().setText ("Count in on four", true);
    window.closeButtonPressed();
    // The local reference to the window dangles from here on; only the owner and the scene's tree
    // may be read.
    EXPECT_EQ (owner.window, nullptr);
    EXPECT_EQ (scene (0)[IDs::Description].toString(), "Count in on four");
}

TEST_F (SceneNotesTest, AChosenFontSizeIsStoredAppliedAndUsedByTheNextWindow)
{
    {
        SceneNotesComponent notes (*engine);
        EXPECT_EQ (notes.getFontSizeBox().getNumItems(), 13);
        // Positions count from 0 while ids are the sizes themselves: position 5 reads 24, and the
        // last position, 12, has id 72.
        EXPECT_EQ (notes.getFontSizeBox().getItemText (5), "24");
        EXPECT_EQ (notes.getFontSizeBox().getItemId (12), 72);
        EXPECT_EQ (notes.getFontSizeBox().getSelectedId(), 14);
        EXPECT_EQ (notes.getEditor().getFont().getHeight(), 14.0f);
        EXPECT_EQ (notes.getFontSizeLabel().getText(), "Font Size:");

        notes.getFontSizeBox().setSelectedId (24, juce::sendNotificationSync);
        EXPECT_EQ (storedFontSize(), 24);
        EXPECT_EQ (notes.getEditor().getFont().getHeight(), 24.0f);
    }

    // The first component is gone by now, so 24 can only come from the settings.
    SceneNotesComponent later (*engine);
    testing_support::pumpMessages();
    EXPECT_EQ (later.getFontSizeBox().getSelectedId(), 24);
    EXPECT_EQ (later.getEditor().getFont().getHeight(), 24.0f);
    EXPECT_EQ (storedFontSize(), 24);
}

TEST_F (SceneNotesTest, ASizeTheBoxDoesNotOfferNeverGivesAFontOfNoHeight)
{
    // The values are zero, a size between offered ones, a negative and one above the largest item,
    // 72. Each has to end as 14 in the box, the editor and the file.
    for (const auto stored : { 0, 15, -4, 1000 })
    {
        settings->setValue (IDs::SceneNotesFontSize, stored);
        SceneNotesComponent notes (*engine);
        testing_support::pumpMessages();
        EXPECT_EQ (notes.getFontSizeBox().getSelectedId(), 14) << stored;
        EXPECT_EQ (notes.getEditor().getFont().getHeight(), 14.0f) << stored;
        EXPECT_EQ (storedFontSize(), 14) << stored;

        // A box left without a choice keeps the last valid size, shown and stored.
        notes.getFontSizeBox().setSelectedId (36, juce::sendNotificationSync);
        // Id 0 means no selection in a combo box; taken as a size it would give a font of height
        // 0.
        notes.getFontSizeBox().setSelectedId (0, juce::sendNotificationSync);
        EXPECT_EQ (notes.getEditor().getFont().getHeight(), 36.0f) << stored;
        EXPECT_EQ (storedFontSize(), 36) << stored;
    }
}

TEST_F (SceneNotesTest, TheSizeBoxSitsTopRightAndTheEditorTakesTheRest)
{
    SceneNotesComponent notes (*engine);

    for (const auto size : { juce::Point<int> (500, 400), juce::Point<int> (820, 610) })
    {
        notes.setSize (size.x, size.y);
        const auto w = size.x, h = size.y;
        // At 500 by 400 the box runs from x 427 to 487, the label from 327 to 427, ending where
        // the box begins, and the editor down to 41 + 351 = 392, which leaves 8 below it. The
        // second size shows that these follow the right and bottom edges.
        EXPECT_EQ (notes.getFontSizeBox().getBounds(), juce::Rectangle<int> (w - 73, 10, 60, 19));
        EXPECT_EQ (notes.getFontSizeLabel().getBounds(), juce::Rectangle<int> (w - 173, 10, 100, 19));
        EXPECT_EQ (notes.getEditor().getBounds(), juce::Rectangle<int> (8, 41, w - 16, h - 49));
    }

    notes.setSize (500, 400);
    testing_support::saveTestImage (testing_support::renderComponent (notes), "scene-notes");
}
