#include "core/UnsavedWork.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <memory>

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

TEST_F (UnsavedWorkTest, ALaterFinishWaitsForTheFirstsAnswerAndALetGoEditIsNotLost)
{
    work.setProject ("Show.korvel", {}, 0, true);
    work.setEditsMade (4);
    work.letGo(); // "Don't Save"
    const auto [status, said] = finish();
    EXPECT_EQ (status, 0) << said;
    EXPECT_EQ (work.finish (0), 0);
}
