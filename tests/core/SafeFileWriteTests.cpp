#include "core/SafeFileWrite.h"
#include "support/ImmutableFile.h"
#include "support/ScopedSmallDisk.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace
{
/** The names of the files in a folder, sorted. */
juce::StringArray fileNames (const juce::File& folder)
{
    juce::StringArray names;

    for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
        names.add (file.getFileName());

    names.sort (false);
    return names;
}
} // namespace

TEST (SafeFileWrite, AWriteTheDiskRefusesSaysWhyAndLeavesTheEarlierFileWholeAndNoTemporaryFile)
{
    testing_support::TemporaryFolder root;
    const juce::String earlier ("<KORVEL version=\"2.0.5\"/>\r\n");
    const juce::MemoryBlock replacement (100000, true); // more than the whole disk holds

    const struct
    {
        const char* disk;
        std::function<bool (testing_support::ScopedSmallDisk&, std::optional<testing_support::ImmutableFile>&)> refuse;
        const char* reason;
    } cases[] = {
        { "with room for part of the file", [] (auto&, auto&) { return true; }, "no space left on the disk" },
        { "full", [] (auto& disk, auto&) { return disk.fill(); }, "no space left on the disk" },
        { "read-only", [] (auto& disk, auto&) { return disk.makeReadOnly(); }, "the disk is read-only" },
        { "a folder that takes no new file",
          [] (auto& disk, auto& locked)
          {
              locked.emplace (disk.getFolder());
              return locked->isActive();
          },
          "no permission to write there" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.disk);
        testing_support::ScopedSmallDisk disk (root.getChildFile (c.disk));

        if (! disk.isActive())
            GTEST_SKIP() << "this test run may not mount a disk of its own";

        const auto target = disk.getFolder().getChildFile ("Show.korvel");
        ASSERT_TRUE (target.replaceWithText (earlier));
        const auto before = fileNames (disk.getFolder());

        std::optional<testing_support::ImmutableFile> locked;
        if (! c.refuse (disk, locked))
            GTEST_SKIP() << "this system cannot make the disk refuse the write: " << c.disk;

        const auto written = writeFileSafely (replacement.getData(), replacement.getSize(), target);

        EXPECT_TRUE (written.failed());
        EXPECT_EQ (written.getErrorMessage(), c.reason);
        EXPECT_EQ (target.loadFileAsString(), earlier);
        auto after = fileNames (disk.getFolder());
        after.removeString ("filler");
        EXPECT_EQ (after, before) << after.joinIntoString (", ");
    }
}
