#include "core/Engine.h"
#include "core/ModelIDs.h"
#include "core/UnsavedWork.h"
#include "engine/KorvelEngine.h"
#include "model/Arrangement.h"
#include "support/ComponentImages.h"
#include "support/FileWorkWaits.h"
#include "support/MessageLoop.h"
#include "support/RecordingFileOpener.h"
#include "support/ScriptedAlerts.h"
#include "support/ScriptedFileChoosers.h"
#include "support/TemporaryFolder.h"
#include "support/ThemeScope.h"
#include "ui/scene/AssociatedFileComponent.h"
#include "ui/scene/AssociatedFileListComponent.h"
#include "ui/scene/AssociatedFilesViewerComponent.h"
#include "ui/scene/AutoLoadAssociatedFilesButton.h"

#include <gtest/gtest.h>

namespace
{
/** An arrangement node with its files in a temporary folder, and a viewer over it on a 500 × 350 surface. */
class AssociatedFilesTest : public ::testing::Test
{
protected:
    // The rows' looks and the opens use the fixture's viewer and opener: they end first.
    void TearDown() override { EXPECT_TRUE (testing_support::finishFileWork (engine.getUnsavedWork().getFileWork())); }

    // Writes a real file and returns its full path. A test that needs a missing file takes the
    // path from the folder without calling this.
    juce::String makeFile (const juce::String& name)
    {
        const auto file = folder.getChildFile (name);
        file.replaceWithText ("a document");
        return file.getFullPathName();
    }

    juce::String stored() const { return arrangement[IDs::AssociatedProjectFileList].toString(); }

    // Replaces any viewer made before. It sets no bounds, so the viewer keeps the size it gives
    // itself, and resized() makes sure its layout has run.
    AssociatedFilesViewerComponent& makeViewer()
    {
        viewer = std::make_unique<AssociatedFilesViewerComponent> (engine, arrangement);
        viewer->resized();
        return *viewer;
    }

    // Gives null when the list box has no component for that row. The list box may reuse or
    // replace its row components, so tests ask again after a change and do not keep the pointer.
    AssociatedFileComponent* row (int index)
    {
        return dynamic_cast<AssociatedFileComponent*> (viewer->getListBox().getComponentForRowNumber (index));
    }

    // Members are destroyed from the last to the first, so the order matters: the viewer goes
    // before the engine it uses, the engine before the opener it points to, and the folder last.
    testing_support::TemporaryFolder folder;
    juce::ValueTree arrangement { IDs::ARRANGEMENT };
    RecordingFileOpener opener;
    KorvelEngine engine { Engine::Options {}, PlatformSeams().set<FileOpener> (&opener) }; // the viewer's
    ScriptedFileChoosers choosers { engine };
    ScriptedAlerts alerts { engine };
    std::unique_ptr<AssociatedFilesViewerComponent> viewer;
};
} // namespace

TEST (FileExtensionComponent, TheTileShowsTheExtensionInCapitalsCutToSixCharacters)
{
    // The extension is what follows the last dot of the last path part, with either kind of slash
    // as separator. In C:\a.dir\notes the only dot belongs to the folder, so the tile shows a
    // single dot, as it does for an empty path or a trailing dot.
    const struct
    {
        const char* path;
        const char* shown;
    } cases[] = {
        { "C:\\music\\set.pdf", "PDF" }, { "C:\\a\\b.tar.gz", "GZ" },
        { "C:\\a\\README", "." },        { "C:\\a\\x.longextension", "LONGEX" },
        { "C:\\a.dir\\notes", "." },     { "/home/me/set.list/song.wav", "WAV" },
        { "/home/me/v1.2/README", "." }, { "", "." },
        { "C:\\a\\trailing.", "." },
    };

    for (const auto& c : cases)
        EXPECT_EQ (FileExtensionComponent::extensionOf (c.path), c.shown) << c.path;
}

TEST (AssociatedFileComponent, NameAndFolderAreSplitAtTheLastSeparator)
{
    EXPECT_EQ (AssociatedFileComponent::fileNameOf ("C:\\music\\set.pdf"), "set.pdf");
    EXPECT_EQ (AssociatedFileComponent::folderOf ("C:\\music\\set.pdf"), "C:\\music");
    // A file directly under the root keeps the separator as its folder, so the result is not
    // empty.
    EXPECT_EQ (AssociatedFileComponent::folderOf ("\\set.pdf"), "\\");
    // Without a separator there is nothing to split, and the whole text comes back as the folder.
    EXPECT_EQ (AssociatedFileComponent::folderOf ("set.pdf"), "set.pdf");
    EXPECT_EQ (AssociatedFileComponent::fileNameOf ("/srv/show/intro.txt"), "intro.txt");
    EXPECT_EQ (AssociatedFileComponent::folderOf ("/srv/show/intro.txt"), "/srv/show");
}

TEST (AssociatedFileListComponent, TheSummaryNamesTheFirstFileAndCountsTheOthers)
{
    EXPECT_EQ (AssociatedFileListComponent::summarise ({}), "");
    EXPECT_EQ (AssociatedFileListComponent::summarise ({ "C:\\a\\intro.txt" }), "intro.txt");
    // One further file is "other", two or more are "others".
    EXPECT_EQ (AssociatedFileListComponent::summarise ({ "C:\\x\\a.txt", "C:\\x\\b.txt" }), "a.txt (+1 other)");
    EXPECT_EQ (AssociatedFileListComponent::summarise ({ "C:\\a\\intro.txt", "C:\\a\\b.wav", "C:\\a\\c.pdf" }),
               "intro.txt (+2 others)");

    KorvelEngine engine;
    // Three paths joined by semicolons. The summary uses only the text of the paths, so none of
    // these files has to exist and no file work is awaited.
    juce::ValueTree arrangement (IDs::ARRANGEMENT, { { IDs::AssociatedProjectFileList, "/a/intro.txt;/b/x;/c/y" } });
    AssociatedFileListComponent cell (engine, arrangement);
    EXPECT_EQ (cell.getLabel().getText(), "intro.txt (+2 others)");
}

TEST_F (AssociatedFilesTest, DroppedFilesAreStoredInDropOrderAndShownAsRows)
{
    auto& v = makeViewer();
    EXPECT_EQ (v.getNumRows(), 0);

    const auto a = makeFile ("a.txt");
    const auto b = folder.getChildFile ("b.wav").getFullPathName(); // dropped paths are not checked

    // Entering with files turns the dragging state on, and the drop has to turn it off again, with
    // no exit event in between.
    v.fileDragEnter ({ a }, 10, 10);
    EXPECT_TRUE (v.isDraggingFiles());
    v.filesDropped ({ a }, 10, 10);
    v.filesDropped ({ b }, 10, 10);
    EXPECT_FALSE (v.isDraggingFiles());
    EXPECT_EQ (stored(), a + ";" + b);
    ASSERT_EQ (v.getNumRows(), 2);
    // Rows learn from file work whether their file exists, so isMissing() can be relied on only
    // after this wait.
    ASSERT_TRUE (testing_support::finishFileWork (engine.getUnsavedWork().getFileWork()));

    ASSERT_NE (row (0), nullptr);
    EXPECT_EQ (row (0)->getNameLabel().getText(), "a.txt");
    EXPECT_EQ (row (0)->getExtensionTile().getExtension(), "TXT");
    EXPECT_FALSE (row (0)->isMissing());
    EXPECT_FALSE (row (0)->getSearchButton().isShowing());

    ASSERT_NE (row (1), nullptr);
    EXPECT_EQ (row (1)->getExtensionTile().getExtension(), "WAV");
    EXPECT_TRUE (row (1)->isMissing());
    EXPECT_FALSE (row (1)->getExtensionTile().getFileExists());
    EXPECT_EQ (row (1)->getNameLabel().findColour (juce::Label::textColourId), getColourForId (43));
    EXPECT_EQ (row (1)->getSearchButton().getParentComponent(), row (1));
    // The button is 30 wide and starts 55 from the right edge, which leaves 25 free beside it.
    EXPECT_EQ (row (1)->getSearchButton().getBounds(), juce::Rectangle<int> (row (1)->getWidth() - 55, 15, 30, 30));

    testing_support::saveTestImage (testing_support::renderComponent (v), "associated-files-viewer");
}

TEST_F (AssociatedFilesTest, AddingAsksForAnExistingFileAndIgnoresACancel)
{
    auto& v = makeViewer();
    const auto a = makeFile ("intro.pdf");

    // An empty File is what a cancelled chooser gives back.
    choosers.answerWith = juce::File();
    v.getAddButton().triggerClick();
    testing_support::pumpMessages();
    ASSERT_EQ (choosers.asked.size(), 1u);
    EXPECT_EQ (choosers.asked[0].title, "Please select a file");
    EXPECT_EQ (choosers.asked[0].wildcard, "*");
    EXPECT_EQ (choosers.asked[0].initialLocation, juce::File::getSpecialLocation (juce::File::userHomeDirectory));
    EXPECT_EQ (stored(), "");

    // The path was never written to disk, so the chooser returns a file that is not there. The
    // check runs as file work and has to end before the stored list is read.
    choosers.answerWith = folder.getChildFile ("gone.pdf");
    v.getAddButton().triggerClick();
    ASSERT_TRUE (testing_support::finishFileWork (engine.getUnsavedWork().getFileWork()));
    EXPECT_EQ (stored(), "") << "a chosen file that no longer exists is not added";

    choosers.answerWith = juce::File (a);
    v.getAddButton().triggerClick();
    // The second press comes before the first file has been looked at. Both additions must still
    // arrive, neither overwriting the other.
    v.getAddButton().triggerClick();
    ASSERT_TRUE (testing_support::finishFileWork (engine.getUnsavedWork().getFileWork()));
    EXPECT_EQ (stored(), a + ";" + a) << "the same file may be listed twice";
    EXPECT_EQ (v.getNumRows(), 2);

    v.getListBox().selectRow (1);
    // The list holds the same path twice, and one key press on row 1 empties it, since entries are
    // matched by path and not by row.
    v.deleteKeyPressed (1);
    EXPECT_EQ (stored(), "") << "removing takes every entry equal to the row's path";
    EXPECT_EQ (v.getNumRows(), 0);
}

TEST_F (AssociatedFilesTest, AChosenFileIsLookedAtOnItsFoldersWorkerAndAViewerClosedMeanwhileAddsNothing)
{
    auto& v = makeViewer();
    const auto a = makeFile ("intro.pdf");
    choosers.answerWith = juce::File (a);

    {
        // As a file on a disk that does not answer: the window goes on, and the file is added once it answers.
        testing_support::HeldFolderWork held (folder.get(), engine.getUnsavedWork().getFileWork());
        // The folder's work is held back, so the chosen file cannot be looked at yet. The message
        // thread must still answer and the list must stay empty.
        v.getAddButton().triggerClick();
        ASSERT_TRUE (testing_support::messageThreadAnswers());
        EXPECT_EQ (stored(), "");
        // Released before the wait, because held work could not finish.
        held.release();
        ASSERT_TRUE (testing_support::finishFileWork (engine.getUnsavedWork().getFileWork()));
        EXPECT_EQ (stored(), a);
    }

    testing_support::HeldFolderWork held (folder.get(), engine.getUnsavedWork().getFileWork());
    v.getAddButton().triggerClick();
    // The viewer is destroyed while the look at its file is still pending, so the result arrives
    // with no viewer to take it.
    viewer.reset();
    held.release();
    ASSERT_TRUE (testing_support::finishFileWork (engine.getUnsavedWork().getFileWork()));
    // This is the entry from the first half. An addition by the closed viewer would make it the
    // same path twice.
    EXPECT_EQ (stored(), a);
}

TEST_F (AssociatedFilesTest, RelocatingAMissingFileReplacesOnlyItsOwnEntry)
{
    const auto missing = folder.getChildFile ("set.pdf").getFullPathName();
    // The name contains the whole of the missing one. Replacing plain text in the stored string
    // would turn this entry into moved.pdf.bak, so entries have to be compared whole.
    const auto longer = makeFile ("set.pdf.bak");
    arrangement.setProperty (IDs::AssociatedProjectFileList, missing + ";" + longer, nullptr);
    makeViewer();
    // The row has to know that its file is missing before its search button is used.
    ASSERT_TRUE (testing_support::finishFileWork (engine.getUnsavedWork().getFileWork()));
    ASSERT_NE (row (0), nullptr);
    ASSERT_TRUE (row (0)->isMissing());

    const auto moved = makeFile ("moved.pdf");
    choosers.answerWith = juce::File (moved);
    row (0)->getSearchButton().triggerClick();
    ASSERT_TRUE (testing_support::finishFileWork (engine.getUnsavedWork().getFileWork()));

    EXPECT_EQ (stored(), moved + ";" + longer) << "an entry that merely contains the old path stays";
    ASSERT_NE (row (0), nullptr);
    EXPECT_FALSE (row (0)->isMissing());
}

TEST_F (AssociatedFilesTest, OpenHandsOnlyExistingDocumentsToTheDesktopAndRefusesPrograms)
{
    const auto doc = makeFile ("notes.txt");
    const auto program = makeFile ("run.sh");
    // Four entries: a document, a missing file, an empty path between two semicolons, and a
    // program. The empty one still counts as a row.
    arrangement.setProperty (IDs::AssociatedProjectFileList,
                             doc + ";" + folder.getChildFile ("gone.txt").getFullPathName() + ";;" + program, nullptr);
    auto& v = makeViewer();
    EXPECT_EQ (v.getNumRows(), 4);

    // No row has been selected, yet the first and the last entry are both dealt with: Open goes
    // through the list.
    v.getOpenButton().triggerClick();
    ASSERT_TRUE (testing_support::finishFileWork (engine.getUnsavedWork().getFileWork()));

    ASSERT_EQ (opener.launched.size(), 1u);
    EXPECT_EQ (opener.launched[0], juce::File (doc));
    ASSERT_EQ (alerts.shown.size(), 1u) << "only the program gets a message; missing files are passed over";
    EXPECT_TRUE (alerts.shown[0].message.contains ("run.sh"));
}

TEST_F (AssociatedFilesTest, RowsAndOpenWaitForTheFoldersDiskWhileTheMessageThreadGoesOn)
{
    const auto doc = makeFile ("notes.txt");
    const auto gone = folder.getChildFile ("gone.txt").getFullPathName();
    arrangement.setProperty (IDs::AssociatedProjectFileList, doc + ";" + gone, nullptr);

    // Held before the viewer is made, so that the looks its rows ask for are kept waiting too.
    testing_support::HeldFolderWork held (folder.get(), engine.getUnsavedWork().getFileWork());
    auto& v = makeViewer();
    v.getOpenButton().triggerClick();
    ASSERT_TRUE (testing_support::messageThreadAnswers());

    // Until the disk answers, no row offers to locate its file and nothing is opened.
    ASSERT_EQ (v.getNumRows(), 2);
    ASSERT_NE (row (1), nullptr);
    // A file not yet looked at does not count as missing; only an answer from the disk makes it
    // so.
    EXPECT_FALSE (row (1)->isMissing());
    EXPECT_TRUE (opener.launched.empty());

    held.release();
    ASSERT_TRUE (testing_support::finishFileWork (engine.getUnsavedWork().getFileWork()));
    ASSERT_NE (row (1), nullptr);
    EXPECT_FALSE (row (0)->isMissing());
    EXPECT_TRUE (row (1)->isMissing());
    // The press made while the disk was held takes effect now, and only for the file that exists.
    // The missing one is passed over without an alert.
    EXPECT_EQ (opener.launched, (std::vector<juce::File> { juce::File (doc) }));
    EXPECT_TRUE (alerts.shown.empty());
}

TEST_F (AssociatedFilesTest, TheAutoLoadSwitchesFollowTheArrangement)
{
    auto& v = makeViewer();
    // A second switch on the same node, outside the viewer. The two have only the arrangement's
    // property in common, so each can follow the other only through it.
    AutoLoadAssociatedFilesButton cell (arrangement);
    EXPECT_EQ (cell.getName(), "AutoLoadAssociatedFilesButton");

    v.getAutoLoadButton().triggerClick();
    // The switches take up the change through the message loop, so it is pumped before their state
    // is read.
    testing_support::pumpMessages();
    EXPECT_TRUE ((bool) arrangement[IDs::AutoLoadAssociatedFiles]);
    EXPECT_TRUE (cell.getToggleState());

    cell.triggerClick();
    testing_support::pumpMessages();
    EXPECT_FALSE ((bool) arrangement[IDs::AutoLoadAssociatedFiles]);
    EXPECT_FALSE (v.getAutoLoadButton().getToggleState());
}

TEST_F (AssociatedFilesTest, TheViewerLaysOutItsButtonsAndPaintsTheHintWhenEmpty)
{
    // The theme is set before the viewer is made and lasts to the end of the test, so the colour
    // asked for below is the one painted with.
    testing_support::ThemeScope light (1);
    auto& v = makeViewer();
    EXPECT_EQ (v.getBounds(), juce::Rectangle<int> (0, 0, 500, 350));
    EXPECT_EQ (v.getAddButton().getBounds(), juce::Rectangle<int> (25, 25, 25, 25));
    // The right and bottom margins are 25: 425 + 50 = 475 of 500 and 300 + 25 = 325 of 350. The
    // auto-load button ends at 415, 10 before this one.
    EXPECT_EQ (v.getOpenButton().getBounds(), juce::Rectangle<int> (425, 300, 50, 25));
    EXPECT_EQ (v.getAutoLoadButton().getBounds(), juce::Rectangle<int> (235, 300, 180, 25));
    // The list runs from 60 to 290, which leaves 10 below the add button and 10 above the lower
    // buttons.
    EXPECT_EQ (v.getListBox().getBounds(), juce::Rectangle<int> (25, 60, 450, 230));

    const auto image = testing_support::renderComponent (v);
    // The area searched is centred on the list, around y = 175. One pixel in the exact colour is
    // enough, as the smoothed edges of the letters have other shades.
    EXPECT_GT (testing_support::countPixels (image, { 100, 160, 300, 30 }, getColourForId (22)), 0)
        << "the hint is drawn in the theme's grey";
}
