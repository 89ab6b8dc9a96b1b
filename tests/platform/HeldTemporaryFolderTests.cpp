#include "platform/HeldTemporaryFolder.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
constexpr const char* prefix = "korvel-presets-";

juce::File write (const juce::File& file, const juce::String& text)
{
    EXPECT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    EXPECT_TRUE (file.replaceWithText (text));
    return file;
}
} // namespace

// A run's documents may be open in other programs while it runs, and after: nothing removes them while the run goes
// on, and only a later start removes what ended runs left. A run still going (a second copy of the program, another
// user's) keeps its own.
TEST (HeldTemporaryFolder, ARunsFolderIsKeptWhileItRunsAndAfterAndALaterStartRemovesOnlyThatOfAnEndedRun)
{
    testing_support::TemporaryFolder temporary, elsewhere;

    auto ended = std::make_unique<HeldTemporaryFolder> (prefix, temporary.get());
    const auto endedFolder = ended->getFolder();
    ASSERT_TRUE (endedFolder.isDirectory());
    EXPECT_EQ (endedFolder.getParentDirectory(), temporary.get());
    EXPECT_TRUE (endedFolder.getFileName().startsWith (prefix));
    EXPECT_EQ (endedFolder.getFileName().length(), juce::String (prefix).length() + 6);
    EXPECT_EQ (ended->getFolder(), endedFolder) << "one folder for the run";
    const auto document = write (endedFolder.getChildFile ("preset-abcdef/notes.txt"), "changed by the user");

    // A start while the run goes on leaves it alone.
    EXPECT_EQ (HeldTemporaryFolder::removeLeftBehind (prefix, temporary.get()), 0);
    EXPECT_TRUE (document.existsAsFile());

    ended.reset();
    EXPECT_EQ (document.loadFileAsString(), "changed by the user") << "the run ended: its files stay";

    // Beside it: a run still going, and what is not a run's folder at all.
    HeldTemporaryFolder running (prefix, temporary.get());
    const auto runningDocument = write (running.getFolder().getChildFile ("preset-ghijkl/song.txt"), "in use");
    const auto kept = write (elsewhere.getChildFile ("kept.txt"), "not the program's");
    ASSERT_TRUE (elsewhere.get().createSymbolicLink (temporary.getChildFile (juce::String (prefix) + "link"), true));
    const auto aFile = write (temporary.getChildFile (juce::String (prefix) + "file"), "a file");
    const auto another = write (temporary.getChildFile ("preset-mnopqr/other.txt"), "another program's");

    EXPECT_EQ (HeldTemporaryFolder::removeLeftBehind (prefix, temporary.get()), 1);
    EXPECT_FALSE (endedFolder.exists());
    EXPECT_TRUE (runningDocument.existsAsFile());
    EXPECT_TRUE (temporary.getChildFile (juce::String (prefix) + "link").isSymbolicLink());
    EXPECT_TRUE (kept.existsAsFile());
    EXPECT_TRUE (aFile.existsAsFile());
    EXPECT_TRUE (another.existsAsFile());

    // A held folder removed under the run is made again.
    const auto before = running.getFolder();
    ASSERT_TRUE (before.deleteRecursively());
    EXPECT_TRUE (running.getFolder().isDirectory());
    EXPECT_NE (running.getFolder(), before);
}
