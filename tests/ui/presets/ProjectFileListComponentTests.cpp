/*
 * Drops files and folders onto a project file list and checks its rows, the launch file remembered
 * for a folder, and the configuration files made from MIDI preferences. Dialogs are played by
 * scripted doubles: with answerWith set before the drop they reply during it, otherwise they stay
 * open until the test calls answer. That second way lets a test look at the list between two
 * dialogs, or destroy it while one is open. The files are real ones in a temporary folder, since
 * identities and deletion are checked on disk.
 */
#include "core/Engine.h"
#include "engine/KorvelEngine.h"
#include "platform/UserFolders.h"
#include "support/ComponentImages.h"
#include "support/MessageLoop.h"
#include "support/ScriptedAlerts.h"
#include "support/ScriptedFileChoosers.h"
#include "support/TemporaryFolder.h"
#include "support/TemporaryUserFolders.h"
#include "ui/look/ThemeColours.h"
#include "ui/presets/ProjectFileListComponent.h"

#include <gtest/gtest.h>

namespace
{
class ProjectFileListTest : public ::testing::Test
{
protected:
    // Creates the parent folders as well, so a path such as "Show/media/Intro.mp4" also makes the
    // folders a test drops. It uses EXPECT because a fatal googletest assertion cannot be used in
    // a function that returns a value.
    juce::File makeFile (const juce::String& path, const juce::String& text = "x")
    {
        const auto file = folder.getChildFile (path);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (file.replaceWithText (text));
        return file;
    }

    // The file holds a single configuration, "Lead", which is also named as the default. The name
    // of the converted file contains it.
    juce::File makePreferences (const juce::String& name)
    {
        return makeFile (name, "<rootnode><midiconfig name=\"Lead\"><control id=\"1\" cc=\"1\"/></midiconfig>"
                               "<defaultmidiconfig name=\"Lead\"/></rootnode>");
    }

    // Members are built in this order and destroyed in reverse: the user folders are in place
    // before the engine starts and outlast it, and the doubles are gone before the engine they
    // refer to.
    TemporaryUserFolders userFolders;
    testing_support::TemporaryFolder folder;
    KorvelEngine engine; // the list's: the doubles below are handed to it
    ScriptedAlerts alerts { engine };
    ScriptedFileChoosers choosers { engine };
};
} // namespace

TEST_F (ProjectFileListTest, DroppedFilesKeepTheirOrderDuplicatesAreListedAndTheHintGoesWithTheFirstDrop)
{
    ProjectFileListComponent list (engine);
    list.setSize (270, 157);
    const auto hint = getThemedColour (24, 40);
    // A strip 20 high across the middle of the list: (157 - 20) / 2 is 68, rounded down.
    const juce::Rectangle<int> middle (0, 68, 270, 20);
    EXPECT_GT (testing_support::countPixels (testing_support::renderComponent (list), middle, hint), 20);
    EXPECT_TRUE (list.isInterestedInFileDrag ({ "/anything" }));

    const auto a = makeFile ("a.txt"), b = makeFile ("b.wav"), c = makeFile ("c.pdf");
    list.filesDropped ({ c.getFullPathName(), a.getFullPathName(), b.getFullPathName() }, 0, 0);
    // A path already listed gets a second row, and a path that does not exist is listed like the
    // others.
    list.filesDropped ({ a.getFullPathName(), "/no/such/file" }, 0, 0);

    juce::StringArray expected { c.getFullPathName(), a.getFullPathName(), b.getFullPathName(), a.getFullPathName() };
    expected.add ("/no/such/file");
    EXPECT_EQ (list.getAttachmentPaths(), expected);
    EXPECT_EQ (list.getNumRows(), 5);
    EXPECT_TRUE (alerts.shown.empty());

    const auto image = testing_support::renderComponent (list);
    testing_support::saveTestImage (image, "preset-attachment-list");
    EXPECT_EQ (testing_support::countPixels (image, middle, hint), 0);

    // Row -1 is what a list without a selection passes and must change nothing. Deleting row 1
    // then removes the first "a.txt", so "b.wav" moves up into its place.
    list.deleteKeyPressed (-1);
    list.deleteKeyPressed (1);
    EXPECT_EQ (list.getAttachmentPaths()[1], b.getFullPathName());
    EXPECT_EQ (list.getNumRows(), 4);
}

TEST_F (ProjectFileListTest, AFoldersLaunchFileIsKeptByTheFoldersIdentityAndTheLastChoiceCounts)
{
    ProjectFileListComponent list (engine);
    const auto show = folder.getChildFile ("Show");
    const auto first = makeFile ("Show/Start.html"), second = makeFile ("Show/media/Intro.mp4");
    const auto link = folder.getChildFile ("Show link");
    ASSERT_TRUE (show.createSymbolicLink (link, true));
    // JUCE gives 0 for a file it cannot identify, so 0 has to be ruled out before the value is
    // used as a key.
    const auto identity = show.getFileIdentifier();
    ASSERT_NE (identity, 0u);

    choosers.answerWith = first;
    list.filesDropped ({ show.getFullPathName() }, 0, 0);
    ASSERT_EQ (alerts.shown.size(), 1u);
    EXPECT_EQ (alerts.shown[0].title, "Provide Launch File For Directory");
    ASSERT_EQ (choosers.asked.size(), 1u);
    EXPECT_EQ (choosers.asked[0].title, "Please select the file that should be loaded within the folder");
    EXPECT_EQ (choosers.asked[0].initialLocation, show);
    EXPECT_EQ (choosers.asked[0].wildcard, "*");
    // The target is stored relative to the folder, not as a full path.
    EXPECT_EQ (list.getLaunchTargets().at (identity), "Start.html");

    // The same folder by another path shares the one target: its identity is the folder's.
    choosers.answerWith = link.getChildFile ("media/Intro.mp4");
    list.filesDropped ({ link.getFullPathName() }, 0, 0);
    EXPECT_EQ (list.getLaunchTargets().size(), 1u);
    EXPECT_EQ (list.getLaunchTargets().at (identity), "media/Intro.mp4");

    // Removing the row keeps the target; a cancelled chooser stores nothing new.
    list.deleteKeyPressed (0);
    // An empty File is what a JUCE chooser returns when it is cancelled.
    choosers.answerWith = juce::File();
    list.filesDropped ({ show.getFullPathName() }, 0, 0);
    EXPECT_EQ (list.getLaunchTargets().at (identity), "media/Intro.mp4");
    // Three drops less one deleted row: the folder is listed even though its chooser was
    // cancelled.
    EXPECT_EQ (list.getNumRows(), 2);
    // The file only has to exist on disk; the test reaches it through the link.
    juce::ignoreUnused (second);
}

TEST_F (ProjectFileListTest, MultipleFoldersAreAskedAboutOneAfterTheOther)
{
    ProjectFileListComponent list (engine);
    const auto one = makeFile ("One/a.txt"), two = makeFile ("Two/b.txt");
    // No answer is prepared, so the first chooser stays open. Until it is answered the second
    // folder has neither a chooser nor a row.
    list.filesDropped ({ one.getParentDirectory().getFullPathName(), two.getParentDirectory().getFullPathName() }, 0,
                       0);
    EXPECT_EQ (choosers.asked.size(), 1u);
    EXPECT_EQ (list.getNumRows(), 1);

    ASSERT_TRUE (choosers.answer (one));
    EXPECT_EQ (choosers.asked.size(), 2u);
    ASSERT_TRUE (choosers.answer (two));
    EXPECT_EQ (list.getNumRows(), 2);
    EXPECT_EQ (list.getLaunchTargets().at (two.getParentDirectory().getFileIdentifier()), "b.txt");
}

TEST_F (ProjectFileListTest, OnlyAnExactlyNamedPreferencesFileIsConvertedAndItsConfigurationGoesWithTheList)
{
    // Declared outside the block so that the file can still be looked up after the list is
    // destroyed.
    juce::File written;
    {
        ProjectFileListComponent list (engine);
        int added = 0;
        list.onAnalogLabConfigAdded = [&added] { ++added; };

        // The name differs by its capital P alone. It lies in a folder of its own because a file
        // system that ignores case would take it and the later "plugin.prefmidi.xml" for one file.
        const auto wrongCase = makePreferences ("Other/Plugin.prefmidi.xml");
        list.filesDropped ({ wrongCase.getFullPathName() }, 0, 0);
        EXPECT_TRUE (alerts.shown.empty());
        EXPECT_EQ (added, 0);
        EXPECT_EQ (list.getAttachmentPaths()[0], wrongCase.getFullPathName());

        // The second text decides the outcome: "0" writes the file for "Lead", while "-1" further
        // down writes nothing. answerWith stays 1 for both drops.
        alerts.typedTexts = { "", "0" };
        alerts.answerWith = 1;
        const auto preferences = makePreferences ("plugin.prefmidi.xml");
        list.filesDropped ({ preferences.getFullPathName() }, 0, 0);
        EXPECT_EQ (added, 1);
        ASSERT_EQ (list.getNumRows(), 2);
        // The row holds the path of the converted file in place of the dropped preferences file.
        written = juce::File (list.getAttachmentPaths()[1]);
        EXPECT_TRUE (written.existsAsFile());
        EXPECT_TRUE (written.getFileName().startsWith ("Arturia Midi Config - [Lead]"));
        EXPECT_EQ (list.getGeneratedFiles(), juce::StringArray ({ written.getFullPathName() }));
        EXPECT_TRUE (written.isAChildOf (UserFolders::getTemporaryFilesFolder()));

        // A conversion that writes nothing leaves an empty row, and still says it added one.
        alerts.typedTexts = { "", "-1" };
        list.filesDropped ({ preferences.getFullPathName() }, 0, 0);
        EXPECT_EQ (added, 2);
        EXPECT_EQ (list.getAttachmentPaths()[2], "");
    }

    // Destroying the list deletes the file it generated.
    EXPECT_FALSE (written.exists());
}

TEST_F (ProjectFileListTest, AConfigurationWrittenAfterTheListClosedIsDeletedToo)
{
    const auto preferences = makePreferences ("plugin.prefmidi.xml");
    auto list = std::make_unique<ProjectFileListComponent> (engine);
    // Without a prepared answer the alert stays open and outlives the list, which is destroyed
    // before the reply. The reply must therefore not touch the list.
    list->filesDropped ({ preferences.getFullPathName() }, 0, 0);
    ASSERT_EQ (alerts.getNumOpen(), 1);
    list.reset();

    alerts.typedTexts = { "", "0" };
    ASSERT_TRUE (alerts.answer (1));
    // The list can no longer clean up after itself, so the folder is searched for anything the
    // late conversion left behind.
    const auto temporaries =
        UserFolders::getTemporaryFilesFolder().findChildFiles (juce::File::findFiles, false, "Arturia*");
    EXPECT_TRUE (temporaries.isEmpty());
}
