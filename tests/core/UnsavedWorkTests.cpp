#include "core/UnsavedWork.h"
#include "support/StallingFileSystem.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace
{
/** A copy of a project holding the edits up to this one, as the message thread makes it. */
UnsavedWork::Copy copyOf (juce::int64 edit, const std::string& text = "<KORVEL/>")
{
    UnsavedWork::Copy copy;
    copy.bytes = std::make_shared<const juce::MemoryBlock> (text.data(), text.size());
    copy.edit = edit;
    copy.madeAt = juce::Time (1700000000000);
    copy.projectName = "Show.korvel";
    return copy;
}

class UnsavedWorkTest : public ::testing::Test
{
protected:
    /** Ends as the program does, and returns the status and what was said on standard error. */
    std::pair<int, juce::String> finish()
    {
        testing::internal::CaptureStderr();
        const auto status = work.finish (30000);
        return { status, juce::String (testing::internal::GetCapturedStderr()) };
    }

    testing_support::TemporaryFolder folder;
    const juce::File autoSaves = folder.get().getChildFile ("AutoSave");
    const juce::File projects = folder.get().getChildFile ("Projects");
    const juce::File temporary = folder.get().getChildFile ("tmp");
    UnsavedWork work;
};
} // namespace

TEST_F (UnsavedWorkTest, NothingUnsavedEndsWithZeroAndSaysNothing)
{
    work.setProject ("Show.korvel", projects.getChildFile ("Show.korvel"), 3, true);
    const auto [status, said] = finish();
    EXPECT_EQ (status, 0);
    EXPECT_TRUE (said.isEmpty()) << said;
}

TEST_F (UnsavedWorkTest, TheNewestCopyGoesToTheFirstPlaceThatTakesItAndTheStatusSaysWhetherItHoldsEveryEdit)
{
    const struct
    {
        const char* what;
        bool autoSavesFail, projectsFail;
        juce::int64 copyEdit;
        int status;
        const char* saidPart;
    } cases[] = {
        { "every edit, the auto-save folder takes it", false, false, 2, 0, "" },
        { "every edit, the auto-save folder fails", true, false, 2, 0, "could not be written" },
        { "an older copy", false, false, 1, 1, "made after" },
        { "every place fails", true, true, 2, 1, "are lost" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        folder.get().deleteRecursively();
        ASSERT_TRUE (folder.get().createDirectory());

        // A plain file where a folder should be: that place cannot be written.
        ASSERT_TRUE (c.autoSavesFail ? autoSaves.replaceWithText ("x") : autoSaves.createDirectory().wasOk());
        ASSERT_TRUE (c.projectsFail ? projects.replaceWithText ("x") : projects.createDirectory().wasOk());
        ASSERT_TRUE (temporary.replaceWithText ("x"));

        UnsavedWork ending;
        ending.usePlaces ({ autoSaves, projects, temporary });
        ending.setProject ("Show.korvel", projects.getChildFile ("Show.korvel"), 0, true);
        ending.setEditsMade (2);
        ending.setNewest (copyOf (c.copyEdit));

        testing::internal::CaptureStderr();
        const auto status = ending.finish (30000);
        const juce::String said (testing::internal::GetCapturedStderr());

        EXPECT_EQ (status, c.status) << said;
        EXPECT_TRUE (said.contains (c.saidPart)) << said;

        if (! c.projectsFail)
        {
            const auto place = c.autoSavesFail ? projects : autoSaves;
            const auto written = place.findChildFiles (juce::File::findFiles, false, "Show *.korvel");
            ASSERT_EQ (written.size(), 1) << place.getFullPathName();
            EXPECT_EQ (written[0].loadFileAsString(), "<KORVEL/>");

            if (c.autoSavesFail)
            {
                EXPECT_TRUE (said.contains (written[0].getFullPathName())) << said;
            }
        }
    }
}

// "Don't Save" during a remote-control flood ended with status 1: the flood's edits as the program closed counted as
// lost, though the user had chosen to let the project's edits go.
TEST_F (UnsavedWorkTest, ALaterFinishWaitsForTheFirstsAnswerAndEditsLetGoAreNotLostNorThoseAfter)
{
    work.setProject ("Show.korvel", {}, 0, true);
    work.setEditsMade (4);
    work.letGo(); // "Don't Save"
    work.setEditsMade (6);
    work.keep (copyOf (6));
    const auto [status, said] = finish();
    EXPECT_EQ (status, 0) << said;
    EXPECT_TRUE (said.isEmpty()) << said;
    EXPECT_EQ (work.finish (0), 0);
}

// The end wrote a save underway and an auto-save of the same bytes side by side: a second copy of a large project
// held the end far past its bound. A save that keeps pace is waited for alone; one that stalls is not.
TEST_F (UnsavedWorkTest, ASaveUnderwayOfTheNewestEditsIsNotJoinedByASecondCopyUnlessItStalls)
{
    for (const bool stalls : { false, true })
    {
        SCOPED_TRACE (stalls ? "the save stalls" : "the save keeps pace");
        folder.get().deleteRecursively();
        ASSERT_TRUE (projects.createDirectory());
        const auto project = projects.getChildFile ("Show.korvel");
        const auto copy = copyOf (1);

        {
            UnsavedWork ending;
            ending.usePlaces ({ autoSaves, temporary });
            ending.setProject ("Show.korvel", project, 0, true);
            ending.setEditsMade (1);
            const auto progress = std::make_shared<FileProgress>();
            const auto save = ending.writeStarted (copy, project, progress);
            ending.keep (copy); // as the program asked to end keeps its newest copy

            std::thread saving (
                [&]
                {
                    if (! stalls)
                        ending.writeEnded (save, writeFileSafely (copy.bytes->getData(), copy.bytes->getSize(), project,
                                                                  progress.get())
                                                     .wasOk());
                });

            testing::internal::CaptureStderr();
            const auto status = ending.finish (30000);
            const juce::String said (testing::internal::GetCapturedStderr());
            saving.join();
            EXPECT_EQ (status, 0) << said;

            if (stalls)
                ending.writeEnded (save, false);
        }

        EXPECT_EQ (project.existsAsFile(), ! stalls);
        EXPECT_EQ (autoSaves.findChildFiles (juce::File::findFiles, false).size(), stalls ? 1 : 0);
        EXPECT_TRUE (temporary.findChildFiles (juce::File::findFiles, true).isEmpty())
            << "a copy was left in a place after one that took it";
    }
}

// The places were tried one after another on one thread: an auto-save folder whose disk stalled, or took the bytes
// slower than the end could wait, held back the project's folder behind it, and the edit was lost.
class UnsavedWorkOnAShareTest : public UnsavedWorkTest
{
protected:
    void SetUp() override
    {
        if (! share.whyNotActive().empty())
            GTEST_SKIP() << share.whyNotActive();
    }

    void TearDown() override { share.answer(); }

    const juce::File backing = folder.get().getChildFile ("share-backing");
    UnsavedWork ending; // before the share: its writes there end once the share has answered
    testing_support::StallingFileSystem share { backing, folder.get().getChildFile ("share") };
};

TEST_F (UnsavedWorkOnAShareTest, APlaceThatStallsOrIsSlowDelaysNotTheNextAndItsTemporaryFileGoes)
{
    const auto onShare = share.getFolder().getChildFile ("AutoSave");
    ASSERT_TRUE (onShare.createDirectory());
    ASSERT_TRUE (projects.createDirectory());

    // Eight seconds' worth of bytes at the slow share's pace.
    constexpr int slowBytesPerSecond = 500 * 1000;
    const auto copy = copyOf (2, std::string ((size_t) slowBytesPerSecond * 8, 'x'));

    const struct
    {
        const char* what;
        std::function<bool()> makeIt;
    } cases[] = {
        { "a share that stalls", [this] { return share.hold(); } },
        { "a share that takes half a megabyte a second", [this] { return share.slow (slowBytesPerSecond); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::optional<UnsavedWork> work;
        work.emplace();
        work->usePlaces ({ onShare, projects });
        work->setProject ("Show.korvel", projects.getChildFile ("Show.korvel"), 0, true);
        work->setEditsMade (2);
        work->setNewest (copy);
        ASSERT_TRUE (c.makeIt());

        testing::internal::CaptureStderr();
        const auto status = work->finish (6000);
        const juce::String said (testing::internal::GetCapturedStderr());
        EXPECT_EQ (status, 0) << said;

        const auto kept = projects.findChildFiles (juce::File::findFiles, false, "Show *.korvel");
        ASSERT_EQ (kept.size(), 1);
        EXPECT_EQ (kept[0].getSize(), (juce::int64) copy.bytes->getSize());
        EXPECT_TRUE (said.contains (onShare.getFullPathName() + " did not take them in time")) << said;
        EXPECT_TRUE (said.contains ("were written to " + kept[0].getFullPathName() + " instead")) << said;

        // The share answers again: the copy given up there takes its temporary file away.
        share.answer();
        share.slow (0);
        work.reset();
        EXPECT_TRUE (backing.getChildFile ("AutoSave").findChildFiles (juce::File::findFiles, true).isEmpty())
            << backing.getChildFile ("AutoSave").findChildFiles (juce::File::findFiles, true)[0].getFullPathName();
        ASSERT_TRUE (kept[0].deleteFile());
    }
}

// Ctrl+C again ended the program at once with nothing said of the edits it left in no file.
TEST_F (UnsavedWorkTest, AnEndAtOnceSaysInOneLineWhatIsLostAndWhereTheNewestCopyIs)
{
    const auto project = projects.getChildFile ("Show.korvel");
    work.setProject ("Show.korvel", project, 0, true);
    work.setEditsMade (3);
    work.setNewest (copyOf (3));

    testing::internal::CaptureStderr();
    work.endAtOnce();
    const juce::String said (testing::internal::GetCapturedStderr());
    EXPECT_EQ (juce::StringArray::fromLines (said.trimEnd()).size(), 1) << said;
    EXPECT_TRUE (said.contains ("the unsaved changes to \"Show.korvel\" are lost")) << said;
    EXPECT_TRUE (said.contains ("Ctrl+C again")) << said;
    EXPECT_TRUE (said.contains ("The newest copy is " + project.getFullPathName() + ", as last saved")) << said;

    // The bytes of a save being made get the while a file being written gets before such an end.
    ASSERT_FALSE (TerminationRequests::isHoldOffOpen());
    {
        const UnsavedWork::Making making (work);
        EXPECT_TRUE (TerminationRequests::isHoldOffOpen());
    }

    // Nothing lost, nothing said.
    work.setKept (3);
    testing::internal::CaptureStderr();
    work.endAtOnce();
    EXPECT_EQ (testing::internal::GetCapturedStderr(), "");
}
