/*
 * Starts the whole application inside a fixture and checks its main window from outside: the panel
 * layout and theme colours, the star in the title, the files opened on a switch of arrangement,
 * and the menus. The tests act through the project's value tree, the command manager or the
 * components, then read the result from the window, the project or the recording opener. Much of
 * the program reacts through the message queue, so a test pumps messages or waits for file work
 * before it looks, except where an immediate reaction is what it checks.
 */
#include "app/ApplicationTest.h"
#include "app/KorvelComponent.h"
#include "model/ArrangementManager.h"
#include "model/ProjectFiles.h"
#include "support/RecordingFileOpener.h"
#include "support/TemporaryFolder.h"
#include "ui/look/ThemeColours.h"

namespace
{
class KorvelWindowTest : public ApplicationTest
{
protected:
    // The body runs once opener is constructed and before SetUp starts the program, so the program
    // finds the recorder in place from the beginning.
    KorvelWindowTest() { platformSeams.set<FileOpener> (&opener); }

    void SetUp() override
    {
        // With the consent answered before the start, no crash-report question opens over the
        // window.
        storeSettings ({ { IDs::ConsentToCrashReports, CrashReporter::consentDeclined } });
        start();
        window = app->getMainWindow();
        ASSERT_NE (window, nullptr);
        component = window->getMainComponent();
        ASSERT_NE (component, nullptr);
        // A ValueTree is a handle to shared data, so a change made through root is a change to the
        // open project itself.
        root = app->getProjectTree();
    }

    /** Gives the scene a mapping input, and the project back its unedited state, as a project opened with one. */
    juce::ValueTree addMappingInputAsOpened()
    {
        auto scene = root.getChildWithName (IDs::ARRANGEMENTMANAGER).getChild (0).getChild (0);
        juce::ValueTree mappingInput (IDs::MAPPINGINPUT);
        scene.getOrCreateChildWithName (IDs::MAPPINGINPUTLIST, nullptr).appendChild (mappingInput, nullptr);
        // Adding the child is itself an edit. Its queued reactions must run before the reset
        // below, or they could star the title again afterwards.
        testing_support::pumpMessages();
        app->getProject().setSaved (true);
        app->setMainWindowTitle ("[Untitled Project]");
        return mappingInput;
    }

    juce::String title() const { return window->getName(); }

    RecordingFileOpener opener; // what the program hands the desktop to open
    // The window and its component are only borrowed from app; the fixture never deletes them.
    KorvelWindow* window = nullptr;
    KorvelComponent* component = nullptr;
    juce::ValueTree root;
};
} // namespace

TEST_F (KorvelWindowTest, ShowsTheProjectInAFixedLayoutWithTheMenuBarOnTop)
{
    EXPECT_TRUE (window->isVisible());
    EXPECT_EQ (title(), "[Untitled Project]");
    EXPECT_TRUE (app->getProject().isSaved());
    EXPECT_EQ (window->getConstrainer()->getMinimumWidth(), 1240);
    EXPECT_EQ (window->getConstrainer()->getMinimumHeight(), 740);
    EXPECT_EQ (component->getMenuBar().getModel(), component);

    // Only the names of the menus show in the bar; the menus themselves open from it.
    EXPECT_EQ (component->getMenuBarNames(), (juce::StringArray { "File", "Edit", "Tools", "Devices", "Help" }));

    struct Case
    {
        int height, arrangementHeight, inspectorHeight;
    };

    // The sidebar and the arrangement view take up the change in height while the inspector keeps
    // its 266 pixels. At 900, the top 62, two gaps of 8 and the inspector leave 900 - 62 - 16 -
    // 266 = 556; at the minimum height of 740 they leave 396.
    for (auto c : { Case { 900, 556, 266 }, Case { 740, 396, 266 }, Case { 1000, 656, 266 } })
    {
        SCOPED_TRACE (c.height);
        component->setSize (1240, c.height);

        EXPECT_EQ (component->getMenuBar().getBounds(), juce::Rectangle<int> (0, 0, 1240, 20));
        EXPECT_EQ (component->getToolbar().getBounds(), juce::Rectangle<int> (8, 28, 1224, 26));
        EXPECT_EQ (component->getSidebar().getBounds(), juce::Rectangle<int> (8, 62, 334, c.height - 70));
        EXPECT_EQ (component->getArrangementView().getBounds(),
                   juce::Rectangle<int> (350, 62, 882, c.arrangementHeight));
        EXPECT_EQ (component->getInspectorArea().getBounds(),
                   juce::Rectangle<int> (350, 62 + c.arrangementHeight + 8, 882, c.inspectorHeight));
        EXPECT_EQ (component->getInspectorArea().getBottom(), c.height - 8);
    }

    component->setSize (1240, 900);
    auto image = testing_support::renderComponent (*component);
    testing_support::saveTestImage (image, "main-window-dark");

    // The window background of the theme shows between the panels.
    EXPECT_EQ (image.getPixelAt (4, 600), getThemedColour (25, 31));
    app->setTheme (1);
    image = testing_support::renderComponent (*component);
    testing_support::saveTestImage (image, "main-window-light");
    // The expected colour is asked for again after setTheme, so the same arguments must now give
    // the second theme's colour, and the window must have been drawn with it.
    EXPECT_EQ (image.getPixelAt (4, 600), getThemedColour (25, 31));
    app->setTheme (0);
}

TEST_F (KorvelWindowTest, AnEditStarsTheTitleAndASaveRemovesTheStar)
{
    auto arrangement = root.getChildWithName (IDs::ARRANGEMENTMANAGER).getChild (0);
    ASSERT_TRUE (arrangement.isValid());
    auto mappingInput = addMappingInputAsOpened();

    // What a mapping input announces of the values it sends is no edit.
    for (int i = 0; i < 50; ++i)
    {
        mappingInput.sendPropertyChangeMessage (IDs::InputMessageSent);
        mappingInput.sendPropertyChangeMessage (IDs::InputMessageEnd);
    }

    // Without this pump the check would prove nothing, since a wrongly starred title would still
    // be waiting in the queue.
    testing_support::pumpMessages();
    EXPECT_EQ (title(), "[Untitled Project]");
    EXPECT_TRUE (app->getProject().isSaved());

    // A property change reaches the title through the message queue.
    arrangement.setProperty (IDs::Name, "Second Set", nullptr);
    testing_support::pumpMessages();
    EXPECT_EQ (title(), "[Untitled Project] *");
    EXPECT_FALSE (app->getProject().isSaved());

    // Saved to a file: the title loses its star and names the file.
    testing_support::TemporaryFolder folder;
    const auto file = folder.get().getChildFile ("Show.korvel");
    // The save needs a destination, and the title takes its new name from this file.
    app->getProject().setFile (file);
    ASSERT_TRUE (component->getCommandManager().invokeDirectly (CommandIDs::save, false));
    waitForFileWork();
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (title(), "[Show.korvel]");
    EXPECT_TRUE (app->getProject().isSaved());

    // A child added stars it at once, before any message is handled.
    arrangement.appendChild (juce::ValueTree (IDs::SCENE), nullptr);
    EXPECT_EQ (title(), "[Show.korvel] *");
    EXPECT_FALSE (app->getProject().isSaved());
}

TEST_F (KorvelWindowTest, SwitchingArrangementInPerformModeOpensItsFilesOnlyWhenNotMuted)
{
    testing_support::TemporaryFolder folder;
    const auto notes = folder.get().getChildFile ("notes.txt");
    ASSERT_TRUE (notes.replaceWithText ("Set list"));

    auto& manager = engine().arrangements();
    manager.createArrangement ("With files");
    testing_support::pumpMessages();
    // The index read here is used both for the manager and as the child position in the tree, so
    // the two must keep the same order.
    const auto withFiles = manager.getCurrentArrangementIndex();
    auto withFilesTree = root.getChildWithName (IDs::ARRANGEMENTMANAGER).getChild (withFiles);
    withFilesTree.setProperty (IDs::AutoLoadAssociatedFiles, true, nullptr);
    withFilesTree.setProperty (IDs::AssociatedProjectFileList, notes.getFullPathName(), nullptr);

    struct Case
    {
        const char* name;
        bool performMode, globalMute;
        size_t opened;
    };

    for (auto c : { Case { "editing", false, false, 0 }, Case { "performing", true, false, 1 },
                    Case { "performing muted", true, true, 0 } })
    {
        SCOPED_TRACE (c.name);
        opener.launched.clear();
        // Going back to the first arrangement makes the later switch a real change in each case.
        // The modes are set only after that, so they apply to the switch being tested.
        manager.setCurrentArrangement (0);
        testing_support::pumpMessages();
        root.setProperty (IDs::PerformMode, c.performMode, nullptr);
        root.setProperty (IDs::GlobalMute, c.globalMute, nullptr);

        manager.setCurrentArrangement (withFiles);
        // The cases that expect no file need this wait too: it gives a file opened by mistake time
        // to be recorded.
        waitForFileWork();

        EXPECT_EQ (manager.getCurrentArrangementIndex(), withFiles);
        // A fatal check, because front() below must not be called on an empty list.
        ASSERT_EQ (opener.launched.size(), c.opened);

        if (c.opened > 0)
        {
            EXPECT_EQ (opener.launched.front(), notes);
        }
    }
}

TEST_F (KorvelWindowTest, TheMenuBarOpensItsMenusInsideTheWindow)
{
    component->setSize (1240, 900);
    auto& bar = component->getMenuBar();
    // A menu is a desktop window of its own, so its opening and closing are seen as a change from
    // this count.
    const auto desktopBefore = juce::Desktop::getInstance().getNumComponents();

    struct Case
    {
        int index;
        const char* image;
    };

    for (auto c : { Case { 0, "main-window-file-menu" }, Case { 1, "main-window-edit-menu" },
                    Case { 4, "main-window-help-menu" } })
    {
        SCOPED_TRACE (c.image);
        bar.showMenu (c.index);
        ASSERT_TRUE (testing_support::runMessageLoopUntil (
            [&] { return juce::Desktop::getInstance().getNumComponents() > desktopBefore; }));

        // A newly opened window goes to the end of the desktop's list, so the last one is taken to
        // be the menu.
        auto* popup = juce::Desktop::getInstance().getComponent (juce::Desktop::getInstance().getNumComponents() - 1);
        ASSERT_NE (popup, nullptr);
        EXPECT_NE (popup, window);

        // The menu opens below its name in the bar.
        const auto popupArea = component->getLocalArea (nullptr, popup->getScreenBounds());
        // Both values are in the component's coordinates. The bar ends at 20, so the menu may
        // start at 18 or lower, an overlap of two pixels at most.
        EXPECT_GE (popupArea.getY(), bar.getBottom() - 2);

        // The window with the open menu drawn over it, for a person to look at.
        auto image = testing_support::renderComponent (*component);
        {
            // The inner block ends the Graphics before the image is saved, so its drawing is
            // finished by then.
            juce::Graphics g (image);
            g.drawImageAt (popup->createComponentSnapshot (popup->getLocalBounds()), popupArea.getX(),
                           popupArea.getY());
        }
        testing_support::saveTestImage (image, c.image);

        juce::PopupMenu::dismissAllActiveMenus();
        // The menu must be gone before the next case, whose wait for a higher count would
        // otherwise end at once on the old one.
        ASSERT_TRUE (testing_support::runMessageLoopUntil (
            [&] { return juce::Desktop::getInstance().getNumComponents() == desktopBefore; }));
    }
}
