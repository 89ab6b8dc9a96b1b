/*
 * Saves files through a writer that replaces its target as a whole, and checks the bytes,
 * permission bits, links and folder contents left afterwards. The tests set up real links, modes,
 * users and small disks, call the writer, then read the file system back. A successful save must
 * reach the file at the end of a chain of links; a refused one must leave the earlier file as it
 * was and give a reason in words. In both cases no temporary file may remain. Cases that need
 * rights or file system features the run lacks are skipped.
 */
#include "core/SafeFileWrite.h"
#include "support/ImmutableFile.h"
#include "support/ScopedSmallDisk.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
/** The names of the files in a folder, sorted. */
juce::StringArray fileNames (const juce::File& folder)
{
    juce::StringArray names;

    // Hidden files are listed too, as no flag leaves them out. The checks for leftovers depend on
    // this, because the writer's temporary file has a name starting with a dot.
    for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
        names.add (file.getFileName());

    names.sort (false);
    return names;
}

/** What a symbolic link names, as written in it; empty when the file is no link. */
juce::String linkText (const juce::File& link)
{
    // readlink puts no terminating zero after the text, so the length it returns has to go along
    // with the buffer. It returns -1 for a file that is no link, which ends as an empty string.
    char text[4096];
    const auto length = ::readlink (link.getFullPathName().toRawUTF8(), text, sizeof (text));
    return length > 0 ? juce::String::fromUTF8 (text, (int) length) : juce::String();
}

/** The file's permission bits, without following a link; -1 when it is not there. */
int modeOf (const juce::File& file)
{
    struct stat info
    {
    };
    // lstat describes the link itself where stat would describe the file behind it. The mask drops
    // the file type and keeps the permission bits with the set-id and sticky bits.
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (int) (info.st_mode & 07777) : -1;
}

const juce::String earlierProject ("<KORVEL version=\"2.0.5\"/>\r\n");
// Differs from the earlier text in both length and content, so reading a file back tells which of
// the two it holds.
const juce::String editedProject ("<KORVEL version=\"2.0.5\" Edits=\"1\"/>\r\n");

juce::Result writeText (const juce::String& text, const juce::File& target)
{
    // The size is in bytes of UTF-8, without the terminating zero.
    return writeFileSafely (text.toRawUTF8(), text.getNumBytesAsUTF8(), target);
}
} // namespace

TEST (SafeFileWrite, AWriteThroughSymbolicLinksReplacesTheFileTheyNameInItsFolderAndEveryLinkStays)
{
    testing_support::TemporaryFolder root;

    // Links as (the link, what it names as written in it); the file saved is Show/Song.korvel, the file that must
    // take the bytes is the last one named.
    const struct
    {
        const char* name;
        // An "@" in a link's text stands for the full path of the case's folder, which is not
        // known until the test runs.
        std::vector<std::pair<const char*, const char*>> links;
        const char* named;
        bool namedExists;
    } cases[] = {
        { "a link by its full path",
          { { "Show/Song.korvel", "@/Synced/Song-real.korvel" } },
          "Synced/Song-real.korvel",
          true },
        { "a link relative to its folder",
          { { "Show/Song.korvel", "../Synced/Song-real.korvel" } },
          "Synced/Song-real.korvel",
          true },
        { "a chain of links",
          { { "Show/Song.korvel", "Song-2.korvel" },
            { "Show/Song-2.korvel", "@/Other/Song-3" },
            { "Other/Song-3", "../Synced/Song-real.korvel" } },
          "Synced/Song-real.korvel",
          true },
        { "a link naming a file not there yet",
          { { "Show/Song.korvel", "../Synced/Song-new.korvel" } },
          "Synced/Song-new.korvel",
          false },
        // "Deep/.." is Other as the system reads it, not Show as the text alone says.
        { "a link climbing out of a linked folder",
          { { "Show/Deep", "@/Other/Inner" }, { "Show/Song.korvel", "Deep/../Song-real.korvel" } },
          "Other/Song-real.korvel",
          true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case has a folder of its own, so files and links of one cannot be met by another.
        const auto folder = root.getChildFile (c.name);

        for (const auto* sub : { "Show", "Synced", "Other/Inner" })
            ASSERT_TRUE (folder.getChildFile (sub).createDirectory());

        const auto named = folder.getChildFile (c.named);

        if (c.namedExists)
        {
            ASSERT_TRUE (named.replaceWithText (earlierProject));
        }

        for (const auto& [link, text] : c.links)
        {
            // The text goes into the link unresolved: a relative one is read by the system from
            // the folder that holds the link, not from the program's current folder.
            const auto written = juce::String (text).replace ("@", folder.getFullPathName());
            ASSERT_EQ (::symlink (written.toRawUTF8(), folder.getChildFile (link).getFullPathName().toRawUTF8()), 0);
        }

        // Counted once the links are in place. The save may add the named file where it was
        // missing, and nothing else.
        const auto before = folder.findChildFiles (juce::File::findFilesAndDirectories, true).size();
        const auto written = writeText (editedProject, folder.getChildFile ("Show/Song.korvel"));

        ASSERT_TRUE (written.wasOk()) << written.getErrorMessage();
        EXPECT_EQ (named.loadFileAsString(), editedProject);
        // The bytes must arrive in a regular file; a link in its place would read the same.
        EXPECT_FALSE (named.isSymbolicLink());

        for (const auto& [link, text] : c.links)
            EXPECT_EQ (linkText (folder.getChildFile (link)),
                       juce::String (text).replace ("@", folder.getFullPathName()))
                << link << " is no longer the link it was";

        // Only the file named is new, when it was not there; no temporary file is left anywhere.
        EXPECT_EQ (folder.findChildFiles (juce::File::findFilesAndDirectories, true).size(),
                   before + (c.namedExists ? 0 : 1))
            << fileNames (folder.getChildFile ("Show")).joinIntoString (", ") << " / "
            << fileNames (folder.getChildFile ("Synced")).joinIntoString (", ");
    }
}

TEST (SafeFileWrite, ALinkThatNeverEndsInAFileSaysSoAndWritesNothing)
{
    testing_support::TemporaryFolder root;
    // Two links that name each other: Song.korvel leads to Loop.korvel and back, so following them
    // reaches no file.
    const auto loop = root.getChildFile ("Song.korvel");
    ASSERT_EQ (::symlink ("Loop.korvel", loop.getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("Song.korvel", root.getChildFile ("Loop.korvel").getFullPathName().toRawUTF8()), 0);

    const auto written = writeText (editedProject, loop);

    EXPECT_TRUE (written.failed());
    EXPECT_EQ (written.getErrorMessage(), "too many levels of symbolic links");
    // Only the two links are listed, so no temporary file was left on the way to the refusal.
    EXPECT_EQ (fileNames (root.get()), juce::StringArray ({ "Loop.korvel", "Song.korvel" }));
    EXPECT_EQ (linkText (loop), "Loop.korvel");
}

TEST (SafeFileWrite, TheFileReplacedKeepsItsModeAndANewFileHasTheUsualOne)
{
    testing_support::TemporaryFolder root;
    // The mask can be read only by setting it, so it is set to some value and put back at once.
    const auto mask = ::umask (022);
    ::umask (mask);

    // 0444: a file only the system's administrator may write keeps being read-only after the administrator's save.
    const int modes[] = { 0600, 0640, 0664, 0444 };

    for (const auto mode : modes)
    {
        if (mode == 0444 && ::geteuid() != 0)
            continue; // anyone else is refused, below

        SCOPED_TRACE (mode);
        // The mode is written in decimal here and in the trace: 0600 appears as 384.
        const auto real = root.getChildFile ("real-" + juce::String (mode) + ".settings");
        const auto link = root.getChildFile ("link-" + juce::String (mode) + ".settings");
        ASSERT_EQ (::symlink (real.getFileName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);

        // The same file is saved once by its own name and once through the link, and the mode has
        // to survive both ways.
        for (const auto& target : { real, link })
        {
            // Each round starts from the earlier text and the mode under test, so the second
            // cannot pass on what the first left behind. The mode is set after the text, since
            // writing the text may itself replace the file.
            ASSERT_TRUE (real.replaceWithText (earlierProject));
            ASSERT_EQ (::chmod (real.getFullPathName().toRawUTF8(), (mode_t) mode), 0);
            const auto written = writeText (editedProject, target);
            ASSERT_TRUE (written.wasOk()) << written.getErrorMessage();
            EXPECT_EQ (real.loadFileAsString(), editedProject);
            EXPECT_EQ (modeOf (real), mode) << "through " << target.getFileName();
        }
    }

    const auto fresh = root.getChildFile ("fresh.settings");
    ASSERT_TRUE (writeText (editedProject, fresh).wasOk());
    // A new file gets 0644 less the bits of the mask: with 022 that stays 0644, with 077 it
    // becomes 0600.
    EXPECT_EQ (modeOf (fresh), 0644 & ~(int) mask);
}

TEST (SafeFileWrite, AFileTheUserMayNotWriteIsLeftAsItIsAndTheWriteSaysWhy)
{
    // In a folder anyone may write in, so that only the file's own mode forbids it.
    testing_support::TemporaryFolder root;
    const auto folder = root.getChildFile ("Open");
    ASSERT_TRUE (folder.createDirectory());
    // Another user must be able to pass through the outer folder to reach the file; otherwise the
    // refusal would come from the path and not from the file's mode.
    ASSERT_EQ (::chmod (root.get().getFullPathName().toRawUTF8(), 0755), 0);
    // Set by chmod because the mode given to a new folder is cut by the process's mask.
    ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0777), 0);
    const auto locked = folder.getChildFile ("Korvel.settings");
    const auto link = folder.getChildFile ("Link.settings");
    ASSERT_TRUE (locked.replaceWithText (earlierProject));
    ASSERT_EQ (::symlink ("Korvel.settings", link.getFullPathName().toRawUTF8()), 0);

    // The system's administrator may write any file: the write is tried as a user who is not, whose file it is.
    constexpr uid_t nobody = 65534;
    const bool asAdministrator = ::geteuid() == 0;

    if (asAdministrator)
    {
        // The file is given to the user who will try the write, so that even its owner is refused
        // by the mode 0444.
        ASSERT_EQ (::chown (locked.getFullPathName().toRawUTF8(), nobody, nobody), 0);
    }

    // Made read-only last, once its text is in place.
    ASSERT_EQ (::chmod (locked.getFullPathName().toRawUTF8(), 0444), 0);

    for (const auto& target : { locked, link })
    {
        SCOPED_TRACE (target.getFileName());
        juce::String reason;

        if (asAdministrator)
        {
            // An administrator's process that changes its user with setuid cannot change back, so
            // a child does it and the test itself keeps its rights.
            const auto child = ::fork();
            ASSERT_GE (child, 0);

            if (child == 0)
            {
                // The group goes first: once the user is no longer the administrator, the group
                // can no longer be changed freely.
                if (::setgid (nobody) != 0 || ::setuid (nobody) != 0)
                    ::_exit (3);

                // The child's answer is its exit code: 0 for a refusal with the expected reason, 1
                // for a write that went through, 2 for another reason. It leaves by _exit so that
                // it runs neither the destructors nor the exit handlers it shares with the test,
                // which could remove the temporary folder under the parent.
                const auto written = writeText (editedProject, target);
                ::_exit (written.wasOk() ? 1 : written.getErrorMessage() == "no permission to write there" ? 0 : 2);
            }

            int status = 0;
            // Waiting for this one child makes sure that its attempt is over before the files are
            // checked.
            ASSERT_EQ (::waitpid (child, &status, 0), child);
            ASSERT_TRUE (WIFEXITED (status));
            if (WEXITSTATUS (status) == 3)
                GTEST_SKIP() << "this test run may not act as another user";

            EXPECT_EQ (WEXITSTATUS (status), 0) << "1: the file was written; 2: another reason was given";
        }
        else
        {
            const auto written = writeText (editedProject, target);
            EXPECT_TRUE (written.failed());
            EXPECT_EQ (written.getErrorMessage(), "no permission to write there");
        }

        // Checked after each target, so an attempt through the link must leave both the link and
        // the file behind it as they were.
        EXPECT_EQ (locked.loadFileAsString(), earlierProject);
        EXPECT_EQ (modeOf (locked), 0444);
        EXPECT_EQ (linkText (link), "Korvel.settings");
        EXPECT_EQ (fileNames (folder), juce::StringArray ({ "Korvel.settings", "Link.settings" }));
    }
}

TEST (SafeFileWrite, AWriteTheDiskRefusesSaysWhyAndLeavesTheEarlierFileWholeAndNoTemporaryFile)
{
    testing_support::TemporaryFolder root;
    const juce::String earlier ("<KORVEL version=\"2.0.5\"/>\r\n");
    const juce::MemoryBlock replacement (100000, true); // more than the whole disk holds

    const struct
    {
        const char* disk;
        // Brings the disk into the state that refuses the write, and returns false where the
        // system does not allow that. The lock is passed in by reference so that it outlasts the
        // call and still holds during the write.
        std::function<bool (testing_support::ScopedSmallDisk&, std::optional<testing_support::ImmutableFile>&)> refuse;
        const char* reason;
    } cases[] = {
        { "with room for part of the file", [] (auto&, auto&) { return true; }, "no space left on the disk" },
        { "full", [] (auto& disk, auto&) { return disk.fill(); }, "no space left on the disk" },
        { "read-only", [] (auto& disk, auto&) { return disk.makeReadOnly(); }, "the disk is read-only" },
        { "a folder that takes no new file",
          [] (auto& disk, auto& locked)
          {
              // The folder itself is locked, not the file in it: the writer then cannot put a new
              // file beside the target.
              locked.emplace (disk.getFolder());
              return locked->isActive();
          },
          "no permission to write there" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.disk);
        // A disk for each case, so a full or read-only one does not carry over to the next.
        testing_support::ScopedSmallDisk disk (root.getChildFile (c.disk));

        if (! disk.isActive())
            GTEST_SKIP() << "this test run may not mount a disk of its own";

        const auto target = disk.getFolder().getChildFile ("Show.korvel");
        // Written while the disk still takes it, before the case makes it refuse.
        ASSERT_TRUE (target.replaceWithText (earlier));
        const auto before = fileNames (disk.getFolder());

        // Declared after the disk, so it is destroyed first, while the disk is still there.
        std::optional<testing_support::ImmutableFile> locked;
        if (! c.refuse (disk, locked))
            GTEST_SKIP() << "this system cannot make the disk refuse the write: " << c.disk;

        const auto written = writeFileSafely (replacement.getData(), replacement.getSize(), target);

        EXPECT_TRUE (written.failed());
        EXPECT_EQ (written.getErrorMessage(), c.reason);
        EXPECT_EQ (target.loadFileAsString(), earlier);
        auto after = fileNames (disk.getFolder());
        // The list before was taken before the disk was filled, so the file used for filling has
        // to come out of the later list. Where there is none, this changes nothing.
        after.removeString ("filler");
        EXPECT_EQ (after, before) << after.joinIntoString (", ");
    }
}

// A temporary name made by adding to the target's name would be longer than the file system takes,
// so the writer has to shorten it. The characters of several bytes show that the cut may fall
// anywhere.
TEST (SafeFileWrite, AFileWhoseNameTakesAllTheFileSystemAllowsIsWrittenAndReplacedWithNothingLeftBeside)
{
    testing_support::TemporaryFolder root;
    constexpr size_t longestName = 255; // the limit of the usual file systems, and of the temporary folder's

    // The limit is counted in bytes. Where it is not 255, or pathconf fails with -1, the names
    // below would not be at the edge, and the test is skipped.
    if (::pathconf (root.get().getFullPathName().toRawUTF8(), _PC_NAME_MAX) != (long) longestName)
        GTEST_SKIP() << "the temporary folder's file system takes names of another length";

    // Names of 255 bytes: a character repeated, "x" to fill what it leaves, then the extension.
    const struct
    {
        const char* character;
        const char* extension;
    } cases[] = {
        { "a", ".korvel" },
        { "\xc3\x9c", ".korvel" },         // two bytes a character
        { "\xe9\x9f\xb3", ".korvel" },     // three: the cut falls inside one
        { "\xf0\x9f\x8e\xb9", ".korvel" }, // four
        { "a", ".settings-of-a-show-kept-in-a-folder-of-its-own-with-a-name-that-says-where-and-when-it-was-"
               "played-and-by-whom-so-that-nobody-mixes-it-up-with-another-show-of-the-same-tour-or-the-same-"
               "band-ever-again-whatever-happens-to-the-labels-on-the-usb-sticks" },
    };

    for (const auto& c : cases)
    {
        // Wrapped as UTF-8 because a juce::String made from a plain char pointer expects ASCII.
        const juce::String character { juce::CharPointer_UTF8 (c.character) }, extension { c.extension };
        // The case's index names its folder. It comes from the element's address, which works
        // because the loop takes the elements by reference.
        const auto folder = root.getChildFile (juce::String ((int) (&c - cases)));
        juce::String name;

        // Adds whole characters while they fit. With three bytes each and the 7 of ".korvel", 82
        // of them make 246 bytes, and two "x" bring the name to 255.
        while (name.getNumBytesAsUTF8() + character.getNumBytesAsUTF8() + extension.getNumBytesAsUTF8() <= longestName)
            name += character;

        while (name.getNumBytesAsUTF8() + extension.getNumBytesAsUTF8() < longestName)
            name += "x";

        name += extension;
        ASSERT_EQ (name.getNumBytesAsUTF8(), longestName);
        SCOPED_TRACE (name);

        ASSERT_TRUE (folder.createDirectory());
        const auto target = folder.getChildFile (name);

        // Made, then replaced.
        for (const auto& text : { earlierProject, editedProject })
        {
            const auto written = writeText (text, target);
            EXPECT_TRUE (written.wasOk()) << written.getErrorMessage();
            EXPECT_EQ (target.loadFileAsString(), text);
            // The long name must be the only one in the folder, after the first write as well as
            // after the replacement.
            EXPECT_EQ (fileNames (folder), juce::StringArray (name)) << "a temporary file was left beside it";
        }
    }
}

// An interrupted save left "Show_temp0a1b2c3d.korvel" beside the project: a cut copy that looked like a project. The
// temporary file is hidden and never ends as the target does, and a write stopped, or told that another copy came
// first, takes it away and leaves the target as it was.
TEST (SafeFileWrite, ATemporaryFileNeverLooksLikeItsTargetAndAWriteStoppedTakesItAway)
{
    testing_support::TemporaryFolder folder;
    const auto target = folder.getChildFile ("Show.korvel");
    ASSERT_TRUE (target.replaceWithText (earlierProject));

    // Told before it names the file: its bytes were whole, under the temporary name.
    juce::File temporary;
    // Called when the temporary file is already in the folder: it notes the one name that is not
    // the target's, then returns false, which calls the write off.
    const std::function<bool()> toldLate = [&]
    {
        for (const auto& name : fileNames (folder.get()))
            if (name != target.getFileName())
                temporary = folder.getChildFile (name);

        return false;
    };

    // Stopped before its first byte.
    FileProgress stopped;
    // Set before the write begins, so the first look at it already ends the write.
    stopped.stop = true;

    // The first round passes the callback and no progress, the second the stopped progress and an
    // empty callback, so each way of ending a write is tried alone.
    for (const bool stops : { false, true })
    {
        EXPECT_TRUE (writeFileSafely (editedProject.toRawUTF8(), editedProject.getNumBytesAsUTF8(), target,
                                      stops ? &stopped : nullptr, stops ? std::function<bool()>() : toldLate)
                         .failed());
        EXPECT_EQ (target.loadFileAsString(), earlierProject);
        EXPECT_EQ (fileNames (folder.get()), juce::StringArray ("Show.korvel")) << "a temporary file was left";
    }

    // Noted in the first round. The file itself is gone by now, so what is checked from here on is
    // its name.
    const auto name = temporary.getFileName();
    EXPECT_TRUE (name.startsWith (".") && ! name.endsWith (".korvel")) << name;
    EXPECT_EQ (targetOfUnfinishedWrite (temporary), std::optional<juce::File> (target)) << name;

    // The names of earlier versions are still known; a user's own files are no temporary files.
    const struct
    {
        // A temporary name is a dot, the target's name, a dot, eight hexadecimal digits and
        // ".korvel-tmp". The older form has "_temp" and the digits before the extension. The
        // refused ones each break a part of this: a "g" among the digits, no dot before them, no
        // target name, or no such ending.
        const char* name;
        const char* target;
    } names[] = {
        { ".Show.korvel.0a1b2c3d.korvel-tmp", "Show.korvel" },
        { ".Korvel.settings.ffffffff.korvel-tmp", "Korvel.settings" },
        { "Show_temp0a1b2c3d.korvel", "Show.korvel" },
        { ".Show.korvel.0a1b2c3g.korvel-tmp", nullptr },
        { ".Show.korvel0a1b2c3d.korvel-tmp", nullptr },
        { "..0a1b2c3d.korvel-tmp", nullptr },
        { "Show.korvel", nullptr },
        { ".Show.korvel", nullptr },
        { "Notes_tempxyzxyzxy.korvel", nullptr },
    };

    // None of these files is made: the target is worked out from the name and lies in the same
    // folder.
    for (const auto& n : names)
        EXPECT_EQ (targetOfUnfinishedWrite (folder.getChildFile (n.name)),
                   n.target != nullptr ? std::optional<juce::File> (folder.getChildFile (n.target)) : std::nullopt)
            << n.name;
}
