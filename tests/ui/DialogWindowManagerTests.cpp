/*
 * Checks how tool windows open, close and hide, and how the manager's list keeps its entries. Each
 * test opens windows through the manager found in the fixture's user interface, with contents that
 * set a flag when deleted, and pumps messages after closing or hiding, because the closing is
 * finished on the message loop. TearDown dismisses what is still modal while the user interface
 * exists.
 */
#include "core/Engine.h"
#include "engine/KorvelEngine.h"
#include "support/MessageLoop.h"
#include "ui/DialogWindowManager.h"
#include "ui/UserInterface.h"
#include "ui/look/ThemeColours.h"

#include <gtest/gtest.h>

namespace
{
/** Content that notes its own deletion. */
struct ToolContent final : public juce::Component
{
    explicit ToolContent (bool& deletedFlag) : deleted (deletedFlag) { setSize (300, 200); }
    ~ToolContent() override { deleted = true; }

    bool& deleted;
};

class DialogWindowManagerTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Cancelling only schedules the rest, so messages are pumped before the user interface
        // goes. The engine is declared ahead of it and outlives both steps.
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        testing_support::pumpMessages();
        userInterface = nullptr;
        setThemeIndex (0);
    }

    DialogWindowManager& manager() { return *userInterface->find<DialogWindowManager>(); }

    KorvelEngine engine;
    std::unique_ptr<UserInterface> userInterface = std::make_unique<UserInterface> (engine);

    // The contents left open go in TearDown, after the test's own locals: what they note outlives the test.
    bool deleted[3] = {};
};
} // namespace

TEST_F (DialogWindowManagerTest, ClosingTheSecondOfThreeEmptiesItsEntryAndDeletesItsContent)
{
    juce::DialogWindow* opened[3] = {};

    for (int i = 0; i < 3; ++i)
    {
        opened[i] = manager().openDialogWindow ("Tool " + juce::String (i + 1), new ToolContent (deleted[i]));
        ASSERT_NE (opened[i], nullptr);
    }

    // Each opens modal, centred at its content's size, with a native title bar, resizable, closed by Escape.
    EXPECT_TRUE (opened[2]->isCurrentlyModal());
    EXPECT_TRUE (opened[1]->isVisible());
    EXPECT_EQ (opened[1]->getName(), "Tool 2");
    EXPECT_TRUE (opened[1]->isUsingNativeTitleBar());
    EXPECT_TRUE (opened[1]->isResizable());
    // Called through the base class, where keyPressed is public, and directly, so the third window
    // being modal does not keep the key from the second.
    juce::Component& second = *opened[1];
    EXPECT_TRUE (second.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    testing_support::pumpMessages();

    // A reference to the live list, read again after the later closing and opening. By now
    // opened[1] dangles, so its entry is compared with nullptr instead.
    const auto& windows = manager().getWindows();
    ASSERT_EQ (windows.size(), 3);
    EXPECT_EQ (windows[0].getComponent(), opened[0]);
    EXPECT_EQ (windows[1].getComponent(), nullptr);
    EXPECT_EQ (windows[2].getComponent(), opened[2]);
    EXPECT_TRUE (deleted[1]);
    EXPECT_FALSE (deleted[0] || deleted[2]);

    // The close button does the same to another; the list never shrinks.
    opened[2]->closeButtonPressed();
    testing_support::pumpMessages();
    ASSERT_EQ (windows.size(), 3);
    EXPECT_EQ (windows[2].getComponent(), nullptr);
    EXPECT_TRUE (deleted[2]);

    // The new entry is appended although entries 1 and 2 are empty, so an index keeps meaning the
    // same window.
    manager().openDialogWindow ("Tool 4", new ToolContent (deleted[1]));
    EXPECT_EQ (windows.size(), 4);
}

TEST_F (DialogWindowManagerTest, BackgroundIsGrey27InTheLightThemeAndGrey33InTheDark)
{
    for (int theme : { 1, 0 })
    {
        setThemeIndex (theme);
        auto* window = manager().openDialogWindow ("Colours", new ToolContent (deleted[0]));
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (window->getBackgroundColour(), getColourForId (theme == 1 ? 27 : 33)) << theme;
    }

    // Were the two colours equal, the loop above would pass with either id in either theme.
    EXPECT_NE (getColourForId (27), getColourForId (33));
}

TEST_F (DialogWindowManagerTest, HiddenToolWindowsDoNotComeBack)
{
    auto* window = manager().openDialogWindow ("Hidden", new ToolContent (deleted[0]));
    ASSERT_NE (window, nullptr);
    // Turns null if hiding deletes the window, so the check below accepts a deleted window as well
    // as an invisible one.
    juce::Component::SafePointer<juce::DialogWindow> stillThere (window);

    manager().hideAllWindows();
    testing_support::pumpMessages();

    EXPECT_TRUE (stillThere == nullptr || ! stillThere->isVisible());
    EXPECT_EQ (manager().getWindows().size(), 1);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr); // the program takes input again
}
