/*
 * Opens the scene notes window from its toolbar button, closes it, and checks with a component
 * listener that the toolbar had already dropped its pointer when the window was destroyed.
 */
#include "app/ApplicationTest.h"

namespace
{
/** Notes, when the window goes, whether the toolbar still pointed at it. */
struct DeletionWatcher final : public juce::ComponentListener
{
    explicit DeletionWatcher (ToolbarComponent& toolbarToWatch) : toolbar (toolbarToWatch) {}

    void componentBeingDeleted (juce::Component&) override
    {
        deleted = true;
        // juce::Component's destructor makes this call, so the toolbar is asked at the very moment
        // of deletion; asking after the close could not tell which came first.
        pointerClearedFirst = toolbar.getSceneNotesWindow() == nullptr;
    }

    ToolbarComponent& toolbar;
    bool deleted = false, pointerClearedFirst = false;
};

using SceneNotesWindowTest = ApplicationTest;
} // namespace

TEST_F (SceneNotesWindowTest, ClosingTheWindowClearsTheToolbarsPointerBeforeTheWindowGoes)
{
    auto* component = startShowingMainComponent();
    ASSERT_NE (component, nullptr);
    auto& toolbar = component->getToolbar();

    toolbar.getSceneNotesButton().triggerClick();
    testing_support::pumpMessages();
    auto* window = toolbar.getSceneNotesWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getNotes().getWidth(), 500);
    EXPECT_EQ (window->getNotes().getHeight(), 400);

    DeletionWatcher watcher (toolbar);
    window->addComponentListener (&watcher);
    // The window is deleted in here: from now on read the watcher, not window.
    window->closeButtonPressed();
    EXPECT_TRUE (watcher.deleted);
    EXPECT_TRUE (watcher.pointerClearedFirst);
}
