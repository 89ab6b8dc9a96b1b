#include "engine/KorvelEngine.h"
#include "model/FileWorkNotice.h"
#include "model/ProjectFiles.h"
#include "support/EngineTest.h"
#include "support/FileWorkWaits.h"
#include "support/ScriptedAlerts.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace
{
class FileWorkNoticeTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        provideToEngine<Alerts> (alerts);
    }

    /** The one notice of the title standing now; empty when none stands. */
    juce::String standing (const juce::String& title) const
    {
        const auto messages = alerts.standingNotices (title);
        EXPECT_LE (messages.size(), 1) << messages.joinIntoString ("\n");
        return messages[0];
    }

    ScriptedAlerts alerts;
    testing_support::TemporaryFolder folder;
};

constexpr juce::int64 megabyte = 1024 * 1024;
} // namespace

// The figures: the notices said "the disk there does not answer" of a healthy local disk writing a 60 MB
// project, and stayed on screen once the file was written.
TEST_F (FileWorkNoticeTest, ASlowWriteThatMovesSaysWhatIsKnownAndOnlySilenceSaysTheDiskDoesNotAnswer)
{
    auto progress = std::make_shared<FileProgress>();
    progress->total = 60 * megabyte;
    const auto notice = FileWorkNotice::watch (*engine, 3000,
                                               { "Saving Takes Long", "\"Song.korvel\"", folder.get(), true,
                                                 "the title loses its * once the file is written." },
                                               progress);

    advance (2900);
    EXPECT_EQ (standing ("Saving Takes Long"), "") << "said before the work took long";

    // Bytes go through, a few every half second: the disk is slow, not silent.
    for (int step = 0; step < 12; ++step)
    {
        progress->bytes += 2 * megabyte;
        advance (500);
        const auto said = standing ("Saving Takes Long");
        EXPECT_TRUE (said.contains ("still writing 60 MB to \"Song.korvel\" in " + folder.get().getFullPathName()))
            << said;
        EXPECT_FALSE (said.contains ("does not answer")) << said;
    }

    // Nothing moves for a few seconds: now it is said that the disk does not answer.
    advance (3500);
    EXPECT_TRUE (standing ("Saving Takes Long").contains ("the disk there does not answer"))
        << standing ("Saving Takes Long");

    // Every byte handed to the system, the write waits for the disk to keep them: no silence of the disk.
    progress->bytes = 60 * megabyte;
    advance (4000);
    EXPECT_FALSE (standing ("Saving Takes Long").contains ("does not answer")) << standing ("Saving Takes Long");

    // The moment it ends, the notice goes.
    notice->end();
    EXPECT_EQ (standing ("Saving Takes Long"), "");
    advance (5000);
    EXPECT_EQ (standing ("Saving Takes Long"), "");
}

TEST_F (FileWorkNoticeTest, AWorkEndedBeforeItsDelayIsNeverSaidAndOneEndedOnItsThreadGoesAtTheNextLook)
{
    auto quick = std::make_shared<FileProgress>();
    FileWorkNotice::watch (*engine, 3000, { "Opening Takes Long", "\"A.korvel\"", folder.get(), false, "." }, quick);
    quick->ended = true;
    advance (3000);
    EXPECT_TRUE (alerts.shown.empty());

    auto slow = std::make_shared<FileProgress>();
    FileWorkNotice::watch (*engine, 3000, { "Opening Takes Long", "\"B.korvel\"", folder.get(), false, "." }, slow);
    advance (3000);
    EXPECT_TRUE (standing ("Opening Takes Long").contains ("the disk there does not answer"))
        << standing ("Opening Takes Long");

    slow->ended = true;
    advance (FileWorkNotice::lookEveryMs);
    EXPECT_EQ (standing ("Opening Takes Long"), "");
}

TEST_F (FileWorkNoticeTest, AReadHeldByItsFoldersDiskIsSaidAndItsNoticeHasGoneWhenItsAnswerLands)
{
    const auto file = folder.getChildFile ("Other.korvel");
    ASSERT_TRUE (file.replaceWithText ("<KORVEL/>"));
    testing_support::HeldFolderWork held (folder.get(), engine->getUnsavedWork().getFileWork());

    std::optional<juce::String> standingAtTheAnswer;
    readOutsideFile (*engine, file, FileSystemReads::maxFileBytes,
                     [&] (const OutsideFileRead& read)
                     {
                         EXPECT_TRUE (read.read.wasRead());
                         standingAtTheAnswer = standing ("Opening Takes Long");
                     });

    advance (slowReadNoticeMs);
    const auto said = standing ("Opening Takes Long");
    EXPECT_TRUE (said.contains ("\"Other.korvel\" in " + folder.get().getFullPathName())) << said;
    EXPECT_TRUE (said.contains ("does not answer")) << said;

    held.release();
    ASSERT_TRUE (testing_support::runMessageLoopUntil ([&] { return standingAtTheAnswer.has_value(); }, 30000));
    EXPECT_EQ (*standingAtTheAnswer, "");
}
