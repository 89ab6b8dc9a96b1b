/*
 * Checks what may be handed to the desktop for opening. The FileOpener tests use a recording
 * opener, whose launched list shows what got past openDocument's checks, and compare the outcome's
 * status and message. They cover programs known by type or first bytes, pipes, sockets and
 * devices, and paths that are swapped while openDocument runs. The DesktopFileOpener tests call
 * launch directly, to see how the opener is started and what it is passed.
 */
#include "platform/FileOpener.h"
#include "support/DocumentsThatAreNoFiles.h"
#include "support/MessageLoop.h"
#include "support/RecordingFileOpener.h"
#include "support/SwappedAfterTheLook.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <optional>
#include <utility>
#include <vector>

namespace
{
juce::File writeFile (const testing_support::TemporaryFolder& folder, const juce::String& name, const char* bytes,
                      size_t size)
{
    auto file = folder.getChildFile (name);
    EXPECT_TRUE (file.replaceWithData (bytes, size));
    return file;
}

/** A listening socket of the local kind, bound at a path, as a program that serves there leaves it. */
struct BoundSocket
{
    explicit BoundSocket (const juce::File& at)
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const auto path = at.getFullPathName();

        // The path and its ending zero must fit sun_path, 108 bytes on Linux: a path of 107 bytes
        // passes, one of 108 leaves bound false rather than binding a cut name.
        if ((size_t) path.getNumBytesAsUTF8() >= sizeof (address.sun_path))
            return;

        path.copyToUTF8 (address.sun_path, sizeof (address.sun_path));
        fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        bound = fd >= 0 && ::bind (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0 &&
                ::listen (fd, 1) == 0;
    }

    ~BoundSocket()
    {
        if (fd >= 0)
            ::close (fd);
    }

    int fd = -1;
    bool bound = false;
};

/** A block device of this machine, when it has one. */
std::optional<juce::File> findBlockDevice()
{
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/dev"), false, "*", juce::File::findFiles))
    {
        struct stat status = {};

        // stat follows links, unlike lstat, so a link in /dev that leads to a block device counts
        // too.
        if (::stat (entry.getFile().getFullPathName().toRawUTF8(), &status) == 0 && S_ISBLK (status.st_mode))
            return entry.getFile();
    }

    return std::nullopt;
}
} // namespace

TEST (FileOpener, ProgramsAreKnownByTheirTypeOrByTheirFirstBytes)
{
    testing_support::TemporaryFolder folder;

    struct Case
    {
        const char* name;
        const char* bytes;
        // Given apart because the bytes may hold a zero: the four bytes of report.doc end in one,
        // and strlen would count three.
        size_t size;
        bool program;
    };

    // The literal for movie.mp4 is split because a hex escape takes every hex digit that follows
    // it: joined, the E of ELF would become part of the escape.
    const Case cases[] = {
        { "song.mp3", "ID3\x03", 4, false },
        { "notes", "plain words", 11, false },
        { "slides.pdf", "%PDF-1.7", 8, false },
        { "setup.EXE", "anything", 8, true }, // type, whatever the case
        { "run-me.bat", "echo", 4, true },
        { "launcher.desktop", "[Desktop Entry]", 15, true },
        { "tool.sh", "echo", 4, true },
        { "movie.mp4",
          "\x7f"
          "ELF\x02",
          5, true }, // an executable under a document's name
        { "report.doc", "MZ\x90\x00", 4, true },
        { "readme.txt", "#!/bin/sh\nrm -rf ~\n", 19, true },
        { "empty.wav", "", 0, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (FileOpener::isProgram (writeFile (folder, c.name, c.bytes, c.size)), c.program) << c.name;

    // A program's type is enough even before the file exists.
    EXPECT_TRUE (FileOpener::isProgram (folder.getChildFile ("absent.exe")));
    // With neither a program's type nor any bytes to read, an absent file counts as no program;
    // openDocument reports such a file as notFound instead.
    EXPECT_FALSE (FileOpener::isProgram (folder.getChildFile ("absent.mp3")));
}

TEST (FileOpener, OpensDocumentsAndRefusesProgramsAndMissingFiles)
{
    testing_support::TemporaryFolder folder;
    RecordingFileOpener opener;

    const auto document = writeFile (folder, "cue sheet.pdf", "%PDF", 4);
    // Its last type and its first bytes both mark this as a program; the .pdf inside the name must
    // not help it.
    const auto program = writeFile (folder, "cue sheet.pdf.exe", "MZ", 2);

    auto outcome = opener.openDocument (document);
    EXPECT_TRUE (outcome.wasOpened());
    EXPECT_TRUE (outcome.message.isEmpty());
    ASSERT_EQ (opener.launched.size(), 1u);
    EXPECT_EQ (opener.launched[0], document);

    outcome = opener.openDocument (program);
    EXPECT_EQ (outcome.status, FileOpener::Outcome::refusedProgram);
    EXPECT_TRUE (outcome.message.contains ("\"cue sheet.pdf.exe\" is a program")) << outcome.message;

    for (const auto& missing : { folder.getChildFile ("gone.pdf"), juce::File() })
        EXPECT_EQ (opener.openDocument (missing).status, FileOpener::Outcome::notFound);

    // Still the first document alone: the refused and the missing ones were not launched.
    EXPECT_EQ (opener.launched.size(), 1u);

    // From here the launch itself fails: the document passes the checks, so the status is failed
    // and not a refusal, and the launcher's text is kept in the message.
    opener.failWith = "no application for PDF";
    outcome = opener.openDocument (document);
    EXPECT_EQ (outcome.status, FileOpener::Outcome::failed);
    EXPECT_TRUE (outcome.message.contains ("no application for PDF")) << outcome.message;
}

TEST (FileOpener, WhatIsNoRegularFileOrFolderIsRefusedWithWhyAndNeverHandedOn)
{
    // A named pipe's open held the thread for good (here one with a writer, so that it would not); a device was read
    // as a document.
    testing_support::TemporaryFolder folder;
    RecordingFileOpener opener;

    const testing_support::DocumentsThatAreNoFiles odd (folder.get());
    const auto& pipe = odd.pipe;
    const auto& device = odd.device;

    // The framework takes a socket and a block device for folders: both were handed on.
    const auto socketFile = folder.getChildFile ("cues-socket.pdf");
    const BoundSocket socket (socketFile);
    ASSERT_TRUE (socket.bound);

    std::vector<std::pair<juce::File, const char*>> cases = {
        { pipe, "it is not a regular file (a named pipe)" },
        { device, "it is not a regular file (a device)" },
        { socketFile, "it is not a regular file (a socket)" },
    };

    // The device is reached through a link with a document's name, as making a block device takes
    // privileges; on a machine without one the other cases still run.
    if (const auto blockDevice = findBlockDevice())
    {
        const auto link = folder.getChildFile ("disk.pdf");
        ASSERT_TRUE (blockDevice->createSymbolicLink (link, true));
        cases.emplace_back (link, "it is not a regular file (a device)");
    }

    for (const auto& [file, why] : cases)
    {
        SCOPED_TRACE (file.getFileName());
        const auto outcome = opener.openDocument (file);
        EXPECT_EQ (outcome.status, FileOpener::Outcome::refusedFile);
        EXPECT_EQ (outcome.message, "The file \"" + file.getFullPathName() + "\" was not opened: " + why + ".");
        // isProgram answers false for these, so openDocument has to refuse them by their kind and
        // cannot count on the program check.
        EXPECT_FALSE (FileOpener::isProgram (file));
    }

    EXPECT_TRUE (opener.launched.empty());
    EXPECT_TRUE (opener.handedOnlyFilesAndFolders);

    // A folder is no program, and the desktop shows it.
    EXPECT_TRUE (opener.openDocument (folder.get()).wasOpened());
    EXPECT_EQ (opener.launched, (std::vector<juce::File> { folder.get() }));
}

// A path that came to lead to a named pipe between the check and the hand-over reached the desktop's opener.
TEST (FileOpener, APathThatLeadsElsewhereOnceItWasCheckedIsNotHandedOn)
{
    using Swap = testing_support::SwappedAfterTheLook;
    testing_support::TemporaryFolder folder;

    // Puts a new file at the old path: even a regular file with a document's content is refused
    // when it is not the one that was checked.
    const auto intoOtherFile = [] (const std::string& at)
    {
        ::unlink (at.c_str());
        juce::File (at).replaceWithText ("%PDF another");
    };

    const std::pair<const char*, Swap::Change> cases[] = {
        { "a named pipe", &Swap::intoNamedPipe },
        { "a device", &Swap::intoDevice },
        { "another file", intoOtherFile },
    };

    for (const auto& [into, change] : cases)
    {
        SCOPED_TRACE (into);
        RecordingFileOpener opener;
        const auto document = writeFile (folder, juce::String (into) + ".pdf", "%PDF", 4);
        // Starts as opened, so that the status check below fails if openDocument's result never
        // arrives.
        FileOpener::Outcome outcome { FileOpener::Outcome::opened, {} };
        {
            // The change is due once the document has been opened for checking, and the inner
            // scope ends the swap before the results are looked at.
            const Swap swap (document.getFullPathName().toStdString(), change, Swap::Moment::afterTheOpen);
            outcome = opener.openDocument (document);
        }

        EXPECT_TRUE (opener.handedOnlyFilesAndFolders) << "something else reached the opener";
        EXPECT_TRUE (opener.launched.empty());
        EXPECT_EQ (outcome.status, FileOpener::Outcome::refusedFile);
        EXPECT_EQ (outcome.message, "The file \"" + document.getFullPathName() +
                                        "\" was not opened: it was replaced while it was being opened.");
    }

    // Moved within its folder meanwhile, the file checked opens under its new name.
    RecordingFileOpener opener;
    const auto document = writeFile (folder, "set list.pdf", "%PDF", 4);
    const auto moved = folder.getChildFile ("set list (moved).pdf");
    {
        const Swap swap (
            document.getFullPathName().toStdString(),
            [&moved] (const std::string& at) { ::rename (at.c_str(), moved.getFullPathName().toRawUTF8()); },
            Swap::Moment::afterTheOpen);
        EXPECT_TRUE (opener.openDocument (document).wasOpened());
    }

    // The launch is expected under the new path: a rename keeps the same file, and what counts is
    // the file that was checked, not the path that was asked for.
    EXPECT_EQ (opener.launched, (std::vector<juce::File> { moved }));
    EXPECT_TRUE (opener.handedOnlyFilesAndFolders);

    // A link under a document's name to a program is known by the name of what it leads to.
    const auto launcher = writeFile (folder, "show.desktop", "[Desktop Entry]", 15);
    const auto link = folder.getChildFile ("show.pdf");
    ASSERT_TRUE (launcher.createSymbolicLink (link, true));
    // The link ends in .pdf and its target in .desktop, so the refusal has to come from looking at
    // the target.
    const auto outcome = opener.openDocument (link);
    EXPECT_EQ (outcome.status, FileOpener::Outcome::refusedProgram);
    EXPECT_EQ (opener.launched.size(), 1u);
}

TEST (DesktopFileOpener, PassesThePathAsOneArgumentWithoutAShell)
{
    testing_support::TemporaryFolder folder;

    // A stand-in for the desktop's opener that writes down the arguments it was given.
    const auto record = folder.getChildFile ("arguments");
    const auto fakeOpener = folder.getChildFile ("fake-opener");
    // The script writes the number of its arguments and the first of them, one to a line, to a
    // .tmp file and then renames it. The rename is a single step, so the test, which waits for the
    // record to exist, cannot find it half written.
    ASSERT_TRUE (fakeOpener.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"" + record.getFullPathName() +
                                                 ".tmp\"\nmv \"" + record.getFullPathName() + ".tmp\" \"" +
                                                 record.getFullPathName() + "\"\n",
                                             false, false, "\n"));
    ASSERT_TRUE (fakeOpener.setExecutePermission (true));

    // Every character a shell would act on, in a name a user could give a file. A shell
    // would run the commands in the working folder.
    const auto previousFolder = juce::File::getCurrentWorkingDirectory();
    // The commands in the document's name touch a relative path, so a shell would make the file
    // here, where the test looks for it.
    ASSERT_TRUE (folder.get().setAsCurrentWorkingDirectory());
    const auto injected = folder.getChildFile ("injected");
    const auto document =
        folder.getChildFile ("set list; $(touch injected) `touch injected` 'quoted' \"double\" & | > .pdf");
    ASSERT_TRUE (document.replaceWithText ("%PDF"));

    DesktopFileOpener opener (fakeOpener.getFullPathName());
    const auto launched = opener.launch (document);
    ASSERT_TRUE (launched.wasOk()) << launched.getErrorMessage();

    ASSERT_TRUE (testing_support::runMessageLoopUntil ([&] { return record.existsAsFile(); }));
    juce::StringArray lines;
    lines.addLines (record.loadFileAsString());
    ASSERT_GE (lines.size(), 2);
    // This is the script's count of arguments: a path split at its spaces would give more than 1.
    EXPECT_EQ (lines[0], "1");
    EXPECT_EQ (lines[1], document.getFullPathName());
    EXPECT_FALSE (injected.exists());
    previousFolder.setAsCurrentWorkingDirectory();
}

TEST (DesktopFileOpener, AMissingOpenerIsAnErrorWithItsName)
{
    testing_support::TemporaryFolder folder;
    DesktopFileOpener opener ("korvel-no-such-opener");

    // launch is called without openDocument's checks, so the document need not exist; the failure
    // is about the opener, and the message has to name it.
    const auto result = opener.launch (folder.getChildFile ("a.pdf"));
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("korvel-no-such-opener")) << result.getErrorMessage();
}
