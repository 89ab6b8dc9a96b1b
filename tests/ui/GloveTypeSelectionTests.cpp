/*
 * Checks the window that asks which type of glove to add, from the request to the stored default.
 * The fixture provides its settings and a GloveTypeDialog to the engine; a request through
 * manager() then opens a tool window, whose buttons hand a device type to the caller's callback
 * and close it. Requests, clicks and closings are each followed by pumping messages, as their
 * effects arrive on the message loop. Windows are found by index in the manager's list, where a
 * closed one leaves an empty entry.
 */
#include "core/ApplicationSettings.h"
#include "core/ModelIDs.h"
#include "support/ComponentImages.h"
#include "support/EngineTest.h"
#include "support/TemporaryUserFolders.h"
#include "ui/DialogWindowManager.h"
#include "ui/UserInterface.h"
#include "ui/devices/GloveTypeDialog.h"
#include "ui/devices/GloveTypeSelectionComponent.h"
#include "ui/look/ThemeColours.h"

namespace
{
class GloveTypeSelectionTest : public EngineTest
{
protected:
    void handToEngine (Engine::Handed& engineMade) override { engineMade.provide<ApplicationSettings> (&settings); }

    void SetUp() override
    {
        // The base makes the engine that the dialog is built on, so it goes first.
        EngineTest::SetUp();
        dialog = std::make_unique<GloveTypeDialog> (*engine);
        // Registered under the GloveTypeChooser type, the one a request is answered through; the
        // dialog's own class is not named to the engine.
        provideToEngine<GloveTypeChooser> (*dialog);
    }

    void TearDown() override
    {
        // Entries of closed windows are null and are skipped. The rest are dismissed and pumped
        // away before the base's TearDown, while the engine they use is still there.
        for (auto& window : windows().getWindows())
            if (window != nullptr)
                window->exitModalState (0);

        testing_support::pumpMessages();
        EngineTest::TearDown();
    }

    /** The tool windows of the engine's user interface. */
    DialogWindowManager& windows() { return *UserInterface::serviceOf<DialogWindowManager> (*engine); }

    // The index counts openings, closed windows included; a closed window gives nullptr.
    juce::DialogWindow* openWindow (int index) { return windows().getWindows()[index]; }

    // Gives nullptr for a closed window as well as for one with other content, so a caller needs a
    // single check.
    GloveTypeSelectionComponent* chooserIn (juce::DialogWindow* window)
    {
        return window != nullptr ? dynamic_cast<GloveTypeSelectionComponent*> (window->getContentComponent()) : nullptr;
    }

    TemporaryUserFolders folders;
    ApplicationSettings settings { clock };
    std::unique_ptr<GloveTypeDialog> dialog; // the engine's, made with it
};
} // namespace

TEST_F (GloveTypeSelectionTest, ToolWindowsStayListedAndDismissedOnesBecomeEmpty)
{
    // The local name hides the method, even in its own initialiser, so this-> is needed to call
    // it.
    auto& windows = this->windows();
    // These turn null when a content is deleted, so they can be asked after the window has gone.
    juce::Component::SafePointer<juce::Component> contents[3];

    for (int i = 0; i < 3; ++i)
    {
        auto* content = new juce::Component();
        content->setSize (200, 100);
        contents[i] = content;
        auto* window = windows.openDialogWindow ("Window " + juce::String (i), content);
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (window->getName(), "Window " + juce::String (i));
        EXPECT_TRUE (window->isResizable());
        EXPECT_TRUE (window->isUsingNativeTitleBar());
        EXPECT_EQ (window->getBackgroundColour(), getThemedColour (27, 33));
    }

    testing_support::pumpMessages();
    openWindow (1)->escapeKeyPressed();
    testing_support::pumpMessages();

    ASSERT_EQ (windows.getWindows().size(), 3);
    EXPECT_NE (openWindow (0), nullptr);
    EXPECT_EQ (openWindow (1), nullptr);
    EXPECT_NE (openWindow (2), nullptr);

    // Closing a window deletes the content it owns.
    EXPECT_EQ (contents[1].getComponent(), nullptr);
    EXPECT_NE (contents[0].getComponent(), nullptr);
}

TEST_F (GloveTypeSelectionTest, ChooserLaysOutTitleTwoGenerationsAndTheTickBox)
{
    GloveTypeSelectionComponent chooser (*engine, [] (juce::String) {});
    EXPECT_EQ (chooser.getBounds(), juce::Rectangle<int> (0, 0, 700, 300));
    ASSERT_EQ (chooser.getNumButtons(), 2);
    EXPECT_EQ (chooser.getButton (0).getCaption(), "Ondo Glove (2025+)");
    EXPECT_EQ (chooser.getButton (1).getCaption(), "Ondo Glove (2019+)");
    EXPECT_EQ (chooser.getButton (0).getName(), "GloveType");
    EXPECT_FALSE (chooser.getDefaultTickBox().getToggleState());
    EXPECT_EQ (chooser.getDefaultTickBox().getBounds(), juce::Rectangle<int> (150, 256, 400, 20));

    // Each button is 1.25 times as wide as the row is high, the pair centred with 10 px margins.
    for (int i = 0; i < 2; ++i)
    {
        // The row is 162 px high, so a button is 162 * 1.25 = 202.5 wide and takes 222.5 with its
        // margins. Two take 445, which starts at (700 - 445) / 2 = 127.5; the first button sits 10
        // further in, at 137.5. Bounds are whole pixels, hence the tolerance of 1.
        const auto b = chooser.getButton (i).getBounds();
        EXPECT_EQ (b.getY(), 74);
        EXPECT_EQ (b.getHeight(), 162);
        EXPECT_NEAR (b.getWidth(), 202.5, 1.0);
        EXPECT_NEAR (b.getX(), 137.5 + i * 222.5, 1.0);
    }

    testing_support::saveTestImage (testing_support::renderComponent (chooser), "glove-type-chooser");

    // At a height of 300 the row gets 162, so 138 go to everything else. 130 is less than that:
    // the height has to stop at 0 and not turn negative.
    chooser.setSize (700, 130);
    EXPECT_EQ (chooser.getButton (0).getHeight(), 0);
}

TEST_F (GloveTypeSelectionTest, ChoosingHandsTheTypeOnAndClosesTheWindowWithoutStoringADefault)
{
    juce::StringArray chosen;
    manager().askForGloveType ([&] (juce::String type) { chosen.add (type); });
    testing_support::pumpMessages();

    auto* window = openWindow (0);
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Ondo Glove Selector");
    auto* chooser = chooserIn (window);
    ASSERT_NE (chooser, nullptr);

    chooser->getButton (1).triggerClick();
    testing_support::pumpMessages();

    // What is handed on is the device type's name, not the caption on the button.
    EXPECT_EQ (chosen, juce::StringArray ({ "DuverGloveDevice" }));
    EXPECT_EQ (openWindow (0), nullptr);
    EXPECT_EQ (settings.getText (IDs::DefaultGloveType), "");

    // Without a default the next addition asks again.
    manager().askForGloveType ([&] (juce::String type) { chosen.add (type); });
    testing_support::pumpMessages();
    // The second window is entry 1, because the closed one keeps entry 0.
    EXPECT_NE (openWindow (1), nullptr);
}

TEST_F (GloveTypeSelectionTest, TickBoxStoresTheDeviceTypeAsDefaultSoTheNextAdditionDoesNotAsk)
{
    juce::StringArray chosen;
    manager().askForGloveType ([&] (juce::String type) { chosen.add (type); });
    testing_support::pumpMessages();

    auto* chooser = chooserIn (openWindow (0));
    ASSERT_NE (chooser, nullptr);
    // Ticked before the click, as the click closes the window and takes the box with it. The
    // synchronous notification lets listeners hear of it first.
    chooser->getDefaultTickBox().setToggleState (true, juce::sendNotificationSync);
    chooser->getButton (0).triggerClick();
    testing_support::pumpMessages();

    EXPECT_EQ (settings.getText (IDs::DefaultGloveType), "OndoGloveV2Device");

    manager().askForGloveType ([&] (juce::String type) { chosen.add (type); });
    testing_support::pumpMessages();
    EXPECT_EQ (chosen, juce::StringArray ({ "OndoGloveV2Device", "OndoGloveV2Device" }));
    // Closed windows stay in the list, so a size of 1 proves that no second window was opened, not
    // even briefly.
    EXPECT_EQ (windows().getWindows().size(), 1);
}

TEST_F (GloveTypeSelectionTest, ClosingTheWindowChoosesNothing)
{
    bool called = false;
    manager().askForGloveType ([&] (juce::String) { called = true; });
    testing_support::pumpMessages();

    ASSERT_NE (openWindow (0), nullptr);
    // Escape closes the window without a button being clicked, so the callback must stay unused.
    openWindow (0)->escapeKeyPressed();
    testing_support::pumpMessages();

    EXPECT_EQ (openWindow (0), nullptr);
    EXPECT_FALSE (called);
}
