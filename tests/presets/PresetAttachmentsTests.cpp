/*
 * Checks a preset's attachments from packing to unpacking: files and folders are turned into text
 * inside the preset, read back, installed into a load folder and offered to the user to open. The
 * fixture supplies scripted alerts, a save dialog with a fixed answer and an opener that records
 * what it was asked to open. Saving and installing finish on file workers, so its helpers wait for
 * the work before a test looks at the result. Many tests feed in input that must be refused, and
 * check both the message and that nothing was left on disk.
 */
#include "core/ApplicationSettings.h"
#include "core/ModelIDs.h"
#include "core/UnsavedWork.h"
#include "engine/KorvelEngine.h"
#include "presets/AnalogLabMidiConfig.h"
#include "presets/InstalledAttachments.h"
#include "presets/PresetAttachments.h"
#include "presets/PresetTestHelpers.h"
#include "support/EngineTest.h"
#include "support/FileWorkWaits.h"
#include "support/RecordingFileOpener.h"
#include "support/ScopedEnvironment.h"
#include "support/ScriptedAlerts.h"
#include "support/StallingFileSystem.h"
#include "support/SwappedAfterTheLook.h"
#include "support/TemporaryFolder.h"
#include "support/TemporaryUserFolders.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

using preset_testing::attachmentsOf;
using preset_testing::listBelow;

namespace
{
/** The memory-block text form worked out bit by bit as its description gives it, to check the framework's against. */
juce::String encodeAsDescribed (const juce::MemoryBlock& bytes)
{
    // The character's position is its value: "." is 0, "A" is 1, "a" is 27, "0" is 53 and "+" is
    // 63. This is not the order of standard Base64.
    static const char* alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    const auto numBits = bytes.getSize() * 8;
    // The count of bytes goes first, because the characters alone do not tell how many of their
    // last bits are filling.
    juce::String text = juce::String (bytes.getSize()) + ".";

    // The number of bits is rounded up to a multiple of 6: one byte has 8 bits and gives two
    // characters, while no bytes give none, which leaves the text "0.".
    for (size_t first = 0; first < (numBits + 5) / 6 * 6; first += 6)
    {
        int index = 0;

        for (size_t bit = 0; bit < 6; ++bit)
        {
            const auto at = first + bit;

            // Bits are taken from the lowest of each byte upwards, and those past the end count as
            // 0. "A" is 0x41, with bits 0 and 6 set: the first group gives 1, the second gives 1,
            // and the text is "1.AA".
            if (at < numBits && ((bytes[at / 8] >> (at % 8)) & 1) != 0)
                index |= 1 << bit;
        }

        text << alphabet[index];
    }

    return text;
}

/** Whether every local entry of a ZIP archive is stored (compression method 0), and how many there are. */
int countStoredEntries (const juce::MemoryBlock& zip, bool& allStored)
{
    // An archive without entries leaves this true, so callers check the count as well.
    allStored = true;
    int entries = 0;
    const auto* b = static_cast<const juce::uint8*> (zip.getData());

    // A local file header is 30 bytes before its name, so stopping there keeps the reads below
    // inside the block. Each offset is tried, not just the places where entries begin, so the
    // contents packed by a test must not hold the signature themselves.
    for (size_t i = 0; i + 30 <= zip.getSize(); ++i)
    {
        if (b[i] == 'P' && b[i + 1] == 'K' && b[i + 2] == 3 && b[i + 3] == 4)
        {
            ++entries;
            // Bytes 8 and 9 of the header are the compression method, and both are 0 for a stored
            // entry.
            allStored = allStored && b[i + 8] == 0 && b[i + 9] == 0;
        }
    }

    return entries;
}

// Gives each test an engine whose alerts, save dialog and file opener answer from a script, with
// helpers to make source files, save a preset and install its attachments.
class PresetAttachmentTest : public EngineTest
{
protected:
    // Set in the constructor, and so before the test's SetUp() runs.
    PresetAttachmentTest() { platformSeams.set<FileOpener> (&opener); }

    void handToEngine (Engine::Handed& engineMade) override
    {
        engineMade.provide<Alerts> (&alerts);
        engineMade.provide<PresetSaveDialog> (&dialog);
    }

    /** Installs the preset's files into a load folder below the temporary one; whether they were installed. */
    bool installFilesOf (Preset& preset)
    {
        const auto installed = preset_testing::installAndWait (preset, temporary.get());
        // An install that did not end is reported here; without this it would look like one that
        // was refused, as both return false.
        EXPECT_TRUE (installed.answer.has_value()) << "the install did not end";
        // An empty juce::File when the install made no folder, which some tests check for.
        loadFolder = installed.folder;
        return installed.answer == true;
    }

    juce::File makeFile (const juce::String& path, const juce::String& text)
    {
        auto file = source.getChildFile (path);
        // Makes the folders on the way, so a path such as "Live Set/Samples/deep/Snare.wav" can be
        // given in one call.
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text);
        return file;
    }

    /** Saves the preset with the attachments into out.preset; returns whether it was written. */
    bool save (Preset& preset, const juce::StringArray& paths, const Preset::FolderTargets& targets = {},
               size_t maxBytes = Preset::maxFileBytes)
    {
        // The dialog's answer is set before it is asked. Tests read the saved file through
        // dialog.chosen, and each save writes to the same path.
        dialog.chosen = sandbox.getChildFile ("out.preset");
        std::optional<bool> answer;
        preset.writePresetFile (
            paths, targets, [&answer] (bool written) { answer = written; }, maxBytes);
        EXPECT_TRUE (testing_support::finishFileWork (engine->getUnsavedWork().getFileWork()));
        EXPECT_TRUE (answer.has_value());
        // A save that gave no answer has failed the test above and counts as not written.
        return answer.value_or (false);
    }

    // Three folders kept apart: saved presets, the files to attach, and what installs write. A
    // listing of the last one therefore shows nothing but the work of an install.
    testing_support::TemporaryFolder sandbox, source, temporary;
    juce::File loadFolder; // made by the last install
    ScriptedAlerts alerts;
    RecordingFileOpener opener;
    preset_testing::ChosenFileSaveDialog dialog;
};
} // namespace

TEST_F (PresetAttachmentTest, FileDataIsTheFrameworksTextFormAsDescribed)
{
    // No bytes, one byte with filling in its last character, three bytes that fill four characters
    // exactly and include a zero byte, and a longer text whose 14 bytes give 19 characters.
    for (const auto& bytes : { juce::MemoryBlock(), juce::MemoryBlock ("A", 1), juce::MemoryBlock ("\xff\x00\x81", 3),
                               juce::MemoryBlock ("Korvel presets", 14) })
    {
        const auto text = PresetAttachments::encode (bytes);
        EXPECT_EQ (text, encodeAsDescribed (bytes));

        juce::MemoryBlock decoded;
        ASSERT_TRUE (PresetAttachments::decode (text, decoded));
        // Comparing two empty blocks would hand the framework's compare two null pointers.
        EXPECT_EQ (decoded.getSize(), bytes.getSize());
        EXPECT_TRUE (bytes.isEmpty() || decoded == bytes);
    }

    // A count its characters cannot hold, or none at all, is refused before anything is sized.
    juce::MemoryBlock decoded;

    // "5.AB" claims five bytes, which need seven characters, and brings two. The huge count must
    // be refused from the text's length alone, before memory is asked for.
    for (auto bad : { "99999999999.ABCD", "5.AB", "-3.AB", ".AB", "AB", "" })
        EXPECT_FALSE (PresetAttachments::decode (bad, decoded)) << bad;
}

TEST_F (PresetAttachmentTest, AFolderPacksToAStoredZipAndInstallsWithTheSameBytes)
{
    const auto folder = source.getChildFile ("Live Set");
    makeFile ("Live Set/song.als", "tracks");
    makeFile ("Live Set/Samples/Kick.wav", juce::String::repeatedString ("RIFF", 100));
    makeFile ("Live Set/Samples/deep/Snare.wav", "snare");
    // An empty folder leaves no entry in the archive, so it is missing after the install as well.
    folder.getChildFile ("Empty").createDirectory();
    const auto notes = makeFile ("notes.txt", "play softly");

    Preset preset { *engine, juce::ValueTree (IDs::PRESET) };
    // The file to open is given as a path inside the folder, under the folder's file identifier
    // and not its path.
    ASSERT_TRUE (save (preset, { folder.getFullPathName(), notes.getFullPathName() },
                       { { folder.getFileIdentifier(), "song.als" } }));

    // The tree as the file holds it.
    auto read = Preset::readPresetFile (*engine, dialog.chosen);
    ASSERT_NE (read, nullptr);
    const auto nodes = attachmentsOf (*read);
    // The attachments come in the order in which the paths were given.
    ASSERT_EQ (nodes.size(), 2u);
    EXPECT_EQ (nodes[0][IDs::ResourceType].toString(), "1");
    EXPECT_EQ (nodes[0][IDs::TargetFileToLoad].toString(), "song.als");
    EXPECT_EQ (nodes[0][IDs::FileName].toString(), "Live Set");
    EXPECT_EQ (nodes[1][IDs::ResourceType].toString(), "0");
    EXPECT_FALSE (nodes[1].hasProperty (IDs::TargetFileToLoad));
    EXPECT_EQ (nodes[1][IDs::FileData].toString(), encodeAsDescribed (juce::MemoryBlock ("play softly", 11)));
    EXPECT_NE (read->getTree()[IDs::DateCreated].toString(), "Unknown Date");

    // For a folder, FileData holds the text form of a ZIP archive.
    juce::MemoryBlock zip;
    ASSERT_TRUE (PresetAttachments::decode (nodes[0][IDs::FileData], zip));
    bool allStored = false;
    EXPECT_EQ (countStoredEntries (zip, allStored), 3); // files only: no entry for the empty folder
    EXPECT_TRUE (allStored);

    EXPECT_TRUE (installFilesOf (*read));
    EXPECT_EQ (listBelow (loadFolder), juce::StringArray ({ "Live Set", "Live Set/Samples", "Live Set/Samples/Kick.wav",
                                                            "Live Set/Samples/deep", "Live Set/Samples/deep/Snare.wav",
                                                            "Live Set/song.als", "notes.txt" }));

    for (auto path : { "Live Set/song.als", "Live Set/Samples/Kick.wav", "Live Set/Samples/deep/Snare.wav" })
        EXPECT_EQ (loadFolder.getChildFile (path).loadFileAsString(), source.getChildFile (path).loadFileAsString());

    // Nothing is opened until the user agrees, in one question naming the files.
    ASSERT_EQ (alerts.shown.size(), 1u);
    EXPECT_EQ (alerts.shown[0].title, "Open Attached Files?");
    EXPECT_EQ (alerts.shown[0].message,
               "This preset carries 2 files: \"song.als\" and \"notes.txt\". Do you want to open them all now?");
    // The question has been shown but not yet answered, so the opener must still be empty.
    EXPECT_TRUE (opener.launched.empty());
    ASSERT_TRUE (alerts.answer ("Open"));
    EXPECT_EQ (alerts.shown.size(), 1u);
    EXPECT_EQ (opener.launched, (std::vector<juce::File> { loadFolder.getChildFile ("Live Set/song.als"),
                                                           loadFolder.getChildFile ("notes.txt") }));
}

TEST_F (PresetAttachmentTest, ManyAttachedFilesAreOfferedInOneQuestionThatNoKeyAnswersWithOpen)
{
    // Enough to show a question per file; every file is written safely (synced), which makes many more slow.
    constexpr int count = 1000;
    // The preset and this handle share one tree, so the attachments appended here belong to the
    // preset.
    juce::ValueTree tree (IDs::PRESET);
    Preset preset (*engine, tree);
    auto list = tree.getChildWithName (IDs::ASSOCIATEDPROJECTLIST);
    const auto data = PresetAttachments::encode (juce::MemoryBlock ("x", 1));

    for (int i = 0; i < count; ++i)
        list.appendChild (
            juce::ValueTree (IDs::ASSOCIATEDPROJECT, { { IDs::ResourceType, "0" },
                                                       { IDs::FileName, "part" + juce::String (i) + ".txt" },
                                                       { IDs::FileData, data } }),
            nullptr);

    EXPECT_TRUE (installFilesOf (preset));
    ASSERT_EQ (alerts.shown.size(), 1u);
    const auto& question = alerts.shown[0];
    EXPECT_EQ (question.title, "Open Attached Files?");
    // The first three files are named and the others counted: 1000 - 3 = 997.
    EXPECT_EQ (question.message, "This preset carries 1000 files: \"part0.txt\", \"part1.txt\", \"part2.txt\" and "
                                 "997 more. Do you want to open them all now?");

    // The button return and escape give (the alert windows' rule) is the one that opens nothing; Open takes a click.
    ASSERT_EQ (question.buttons.size(), 2u);
    EXPECT_EQ (question.buttons[0].text, "Open");
    EXPECT_TRUE (question.buttons[0].clickOnly);
    EXPECT_EQ (question.buttons[1].text, "Don't Open");
    EXPECT_FALSE (question.buttons[1].clickOnly);

    // Answered by the button's own result, so the test does not rely on which number stands for
    // which button.
    ASSERT_TRUE (alerts.answer (question.buttons[1].result));
    EXPECT_TRUE (opener.launched.empty());
    EXPECT_EQ (alerts.shown.size(), 1u);
    EXPECT_EQ (alerts.getNumOpen(), 0);
}

TEST_F (PresetAttachmentTest, SavingTwiceStoresTheAttachmentsOnceAndCancelWritesNothing)
{
    const auto notes = makeFile ("notes.txt", "one");
    Preset preset { *engine, juce::ValueTree (IDs::PRESET) };

    ASSERT_TRUE (save (preset, { notes.getFullPathName() }));
    ASSERT_TRUE (save (preset, { notes.getFullPathName() }));
    // The second save replaces the list; had it appended, there would be two.
    EXPECT_EQ (attachmentsOf (preset).size(), 1u);

    // An empty file from the dialog stands for the user cancelling.
    dialog.chosen = juce::File();
    std::optional<bool> answer;
    preset.writePresetFile ({}, {}, [&answer] (bool written) { answer = written; });
    // Checked without waiting for file work: a cancelled save without attachments has answered by
    // the time the call returns.
    EXPECT_EQ (answer, std::optional<bool> (false));
}

// An attachment on a share whose server had gone held the window for as long as it was away.
TEST_F (PresetAttachmentTest, AnAttachmentOnADiskThatDoesNotAnswerIsPackedOffTheWindowAndALaterSaveGoesOnInstead)
{
    testing_support::StallingFileSystem disk (sandbox.getChildFile ("Backing"), sandbox.getChildFile ("Share"));

    // Not each machine can run the stalling file system, so the test skips and gives the reason.
    if (! disk.whyNotActive().empty())
        GTEST_SKIP() << disk.whyNotActive();

    const auto attached = disk.getFolder().getChildFile ("notes.txt");
    ASSERT_TRUE (attached.replaceWithText ("notes"));
    Preset preset { *engine, juce::ValueTree (IDs::PRESET) };
    dialog.chosen = sandbox.getChildFile ("out.preset");
    std::vector<bool> answers;
    const auto record = [&answers] (bool written) { answers.push_back (written); };
    // Looks the list up again at each use, as a save may put another one in its place.
    const auto attachments = [&preset] { return preset.getTree().getChildWithName (IDs::ASSOCIATEDPROJECTLIST); };

    // From here the disk gives no answer, so the attachment cannot be read until answer() is
    // called.
    ASSERT_TRUE (disk.hold());
    preset.writePresetFile ({ attached.getFullPathName() }, {}, record);
    EXPECT_TRUE (testing_support::messageThreadAnswers());
    // The save has neither succeeded nor failed while it waits.
    EXPECT_TRUE (answers.empty());
    ASSERT_TRUE (disk.answer());
    ASSERT_TRUE (testing_support::finishFileWork (engine->getUnsavedWork().getFileWork()));
    EXPECT_EQ (answers, std::vector<bool> { true });
    EXPECT_EQ (attachments().getNumChildren(), 1);

    // Saved again, without it, while its packing waits: the later save is the one written, and the packing that
    // lands after it changes nothing.
    ASSERT_TRUE (disk.hold());
    preset.writePresetFile ({ attached.getFullPathName() }, {}, record);
    EXPECT_TRUE (testing_support::messageThreadAnswers());
    preset.writePresetFile ({}, {}, record);
    ASSERT_TRUE (disk.answer());
    ASSERT_TRUE (testing_support::finishFileWork (engine->getUnsavedWork().getFileWork()));
    // Two answers for three saves: the one from the first round and the one from the later save
    // here. The save that was overtaken does not call back.
    EXPECT_EQ (answers, (std::vector<bool> { true, true }));
    EXPECT_EQ (attachments().getNumChildren(), 0);
    // The overtaken save did not reach the dialog either.
    EXPECT_EQ (dialog.asked, 2);
}

TEST_F (PresetAttachmentTest, ABadAttachmentIsReportedAndNothingIsSaved)
{
    const auto folder = source.getChildFile ("Project");
    makeFile ("Project/a.txt", "a");
    const auto kept = makeFile ("kept.txt", "kept");

    Preset preset { *engine, juce::ValueTree (IDs::PRESET) };
    // Leaves the preset with one attachment, so that the refused saves below have something they
    // could damage. It also accounts for the one time the dialog was asked.
    ASSERT_TRUE (save (preset, { kept.getFullPathName() }));
    // Removed so that a file at this path later on can come only from a save that should have been
    // refused.
    ASSERT_TRUE (dialog.chosen.deleteFile());
    alerts.answerWith = 0;

    // What never ends: a named pipe's open waited for a writer for good, a link to /dev/zero was read until memory ran
    // out; alone or inside an attached folder.
    const auto pipe = source.getChildFile ("pipe.txt");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    const auto endless = source.getChildFile ("endless.txt");
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (endless, true));
    const auto withPipe = source.getChildFile ("WithPipe");
    makeFile ("WithPipe/a.txt", "a");
    const auto innerPipe = withPipe.getChildFile ("b.txt");
    ASSERT_EQ (::mkfifo (innerPipe.getFullPathName().toRawUTF8(), 0600), 0);
    const juce::String notPacked = "Cannot pack the associated file \n ";

    // Each case has the path to attach after a good file, the files to open for attached folders,
    // and how the message must begin.
    const struct
    {
        juce::String path;
        Preset::FolderTargets targets;
        juce::String messageStart;
    } cases[] = {
        { "relative/notes.txt", {}, "Bad path to associated file \n relative/notes.txt" },
        { folder.getFullPathName(), {}, "Please choose the file to open" },
        { folder.getFullPathName(), { { folder.getFileIdentifier(), "../kept.txt" } }, "The file to open must lie" },
        { source.getChildFile ("missing.txt").getFullPathName(), {}, "Cannot pack the associated file" },
        { pipe.getFullPathName(),
          {},
          notPacked + pipe.getFullPathName() + ": it is not a regular file (a named pipe)" },
        { endless.getFullPathName(),
          {},
          notPacked + endless.getFullPathName() + ": it is not a regular file (a device)" },
        { withPipe.getFullPathName(),
          { { withPipe.getFileIdentifier(), "a.txt" } },
          notPacked + innerPipe.getFullPathName() + ": it is not a regular file (a named pipe)" },
    };

    for (const auto& c : cases)
    {
        alerts.shown.clear();
        // The good file comes first, so packing has already done some work when it meets the bad
        // one.
        EXPECT_FALSE (save (preset, { kept.getFullPathName(), c.path }, c.targets)) << c.path;
        ASSERT_EQ (alerts.shown.size(), 1u) << c.path;
        EXPECT_EQ (alerts.shown[0].title, "Cannot create preset");
        EXPECT_TRUE (alerts.shown[0].message.startsWith (c.messageStart)) << alerts.shown[0].message;
        EXPECT_FALSE (dialog.chosen.exists());
        // Still the one time from the first save: attachments are packed before the user is asked
        // where to save.
        EXPECT_EQ (dialog.asked, 1);

        // The attachments of the earlier save stay as they were.
        ASSERT_EQ (attachmentsOf (preset).size(), 1u);
        EXPECT_EQ (attachmentsOf (preset)[0][IDs::FileName].toString(), "kept.txt");
    }
}

TEST_F (PresetAttachmentTest, AFileOfAFolderThatBecomesADeviceAsTheFolderIsPackedIsRefusedForWhatItIs)
{
    // Looked at, then opened by the archive's writer: what was opened was never looked at.
    makeFile ("Show/a.txt", "a");
    const auto changed = makeFile ("Show/b.txt", "b");
    // Changes the file between the check of its kind and its opening, so a check by path alone
    // would pass. The refusal has to come from looking at what was opened.
    const testing_support::SwappedAfterTheLook swapped (changed.getFullPathName().toStdString(),
                                                        testing_support::SwappedAfterTheLook::intoEmptyDevice);

    juce::MemoryOutputStream archive;
    const auto packed = PresetAttachments::zipFolder (source.getChildFile ("Show"), archive);
    EXPECT_TRUE (packed.failed());
    EXPECT_EQ (packed.getErrorMessage(), changed.getFullPathName() + ": it is not a regular file (a device)");
}

// The target is given under the real folder's identifier while the attachment is named by the
// link. It is found because the identifier belongs to the folder that the link leads to.
TEST_F (PresetAttachmentTest, AFolderReachedThroughALinkFindsItsTarget)
{
    const auto folder = source.getChildFile ("Real");
    makeFile ("Real/song.txt", "song");
    const auto link = source.getChildFile ("Alias");
    ASSERT_TRUE (folder.createSymbolicLink (link, true));

    Preset preset { *engine, juce::ValueTree (IDs::PRESET) };
    ASSERT_TRUE (save (preset, { link.getFullPathName() }, { { folder.getFileIdentifier(), "song.txt" } }));
    EXPECT_EQ (attachmentsOf (preset)[0][IDs::TargetFileToLoad].toString(), "song.txt");
}

TEST_F (PresetAttachmentTest, SameNamedFilesReplaceAndOddTypesFollowTheirRules)
{
    juce::ValueTree tree (IDs::PRESET);
    Preset preset (*engine, tree);
    auto list = tree.getChildWithName (IDs::ASSOCIATEDPROJECTLIST);
    // Appends one attachment. Without a target the property is left out and not stored empty.
    const auto add =
        [&list] (int type, const juce::String& name, const juce::MemoryBlock& data, const juce::String& target = {})
    {
        juce::ValueTree node (IDs::ASSOCIATEDPROJECT, { { IDs::ResourceType, juce::String (type) } });

        if (target.isNotEmpty())
            node.setProperty (IDs::TargetFileToLoad, target, nullptr);

        node.setProperty (IDs::FileName, name, nullptr);
        node.setProperty (IDs::FileData, PresetAttachments::encode (data), nullptr);
        list.appendChild (node, nullptr);
    };

    juce::MemoryBlock zip;
    {
        makeFile ("Folder/readme.txt", "inside");
        // The stream cuts the block to the size written when it is destroyed, which is why it has
        // a scope of its own: used earlier, the block could end in unused bytes.
        juce::MemoryOutputStream out (zip, false);
        ASSERT_TRUE (PresetAttachments::zipFolder (source.getChildFile ("Folder"), out).wasOk());
    }

    // The first content is the longer one, so a file that was overwritten without being shortened
    // would keep its tail.
    add (0, "same.txt", juce::MemoryBlock ("first, longer", 13));
    add (0, "same.txt", juce::MemoryBlock ("second", 6));
    // The target is not in the archive: the folder is still unpacked, and it is left out of the
    // question.
    add (1, "Missing", zip, "not-in-archive.txt");
    // Type 2 is unpacked as well, but the user is told that the preset is not for this system.
    add (2, "Other", zip);
    add (0, "empty.txt", {});

    alerts.answerWith = 0;
    EXPECT_TRUE (installFilesOf (preset));

    EXPECT_EQ (loadFolder.getChildFile ("same.txt").loadFileAsString(), "second");
    EXPECT_EQ (loadFolder.getChildFile ("Missing/readme.txt").loadFileAsString(), "inside");
    EXPECT_EQ (loadFolder.getChildFile ("Other/readme.txt").loadFileAsString(), "inside");
    EXPECT_TRUE (loadFolder.getChildFile ("empty.txt").existsAsFile());

    juce::StringArray titles;

    for (const auto& spec : alerts.shown)
        titles.add (spec.title + ": " + spec.message);

    // The unsupported folder is told of; the folder whose target is missing opens nothing.
    EXPECT_EQ (titles, juce::StringArray ({ "Unsupported Preset: This preset cannot be loaded on this operating system",
                                            "Open Attached Files?: This preset carries 2 files: \"same.txt\" and "
                                            "\"empty.txt\". Do you want to open them all now?" }));
}

TEST_F (PresetAttachmentTest, ProgramsAndScriptsAreNeverRunEvenWhenTheUserSaysOpen)
{
    juce::ValueTree tree (IDs::PRESET);
    Preset preset (*engine, tree);
    tree.getChildWithName (IDs::ASSOCIATEDPROJECTLIST)
        .appendChild (juce::ValueTree (IDs::ASSOCIATEDPROJECT,
                                       { { IDs::ResourceType, "0" },
                                         { IDs::FileName, "setup.sh" },
                                         { IDs::FileData, PresetAttachments::encode (
                                                              juce::MemoryBlock ("#!/bin/sh\nrm -rf ~\n", 19)) } }),
                      nullptr);

    // Answers both alerts at once with 1: the question, where it means to open, and then the
    // refusal.
    alerts.answerWith = 1;
    EXPECT_TRUE (installFilesOf (preset));

    EXPECT_TRUE (opener.launched.empty());
    // The script is installed as a file like others and offered in the question; the refusal comes
    // when it is to be opened.
    ASSERT_EQ (alerts.shown.size(), 2u);
    EXPECT_EQ (alerts.shown[1].title, "Cannot Open File");
}

TEST_F (PresetAttachmentTest, EveryHostilePresetIsRefusedWithNothingWritten)
{
    const auto escapedInTmp = juce::File ("/tmp/korvel-escaped.txt");
    // Clears what an earlier run may have left, so that the file's presence below can only come
    // from this one.
    escapedInTmp.deleteFile();

    for (auto name : { "hostile-name-parent.preset", "hostile-name-absolute.preset", "hostile-name-drive.preset",
                       "hostile-folder-name.preset", "hostile-target.preset", "hostile-zip-slip.preset",
                       "hostile-zip-absolute.preset", "hostile-zip-link.preset", "hostile-huge-count.preset",
                       "hostile-file-then-folder.preset", "hostile-folder-then-file.preset", "hostile-expanding.preset",
                       "hostile-expanding-untold.preset" })
    {
        alerts.shown.clear();
        auto preset = Preset::readPresetFile (*engine, preset_testing::presetData (name));
        // Reading these presets succeeds; it is the install that refuses them.
        ASSERT_NE (preset, nullptr) << name;

        EXPECT_FALSE (installFilesOf (*preset)) << name;

        ASSERT_EQ (alerts.shown.size(), 1u) << name;
        EXPECT_EQ (alerts.shown[0].title, "Cannot Load Preset Files") << name;
        EXPECT_TRUE (alerts.shown[0].message.contains ("No attached file was installed")) << alerts.shown[0].message;
        // Not even an empty load folder may stay behind.
        EXPECT_TRUE (listBelow (temporary.get()).isEmpty()) << name;
        EXPECT_FALSE (escapedInTmp.exists()) << name;
        EXPECT_TRUE (opener.launched.empty());
    }
}

TEST_F (PresetAttachmentTest, NamesThatReachAHomeFolderOrNeedAFolderWhereAFileIsAreRefusedWithNothingWrittenAnywhere)
{
    const auto* user = ::getpwuid (::geteuid());
    ASSERT_NE (user, nullptr);
    const juce::String userName (user->pw_name);
    // juce::File expands a leading tilde itself, to the user's home or to that of the named user,
    // so a name may leave the load folder without a slash or dots.
    const juce::File home (user->pw_dir), homeFromEnvironment ("~"), nobodysHome ("~nobody");

    // Wherever the archive's one entry would land if a name left the folder.
    const auto entry = "korvel-escape-check.txt";
    const juce::File landings[] = { home.getChildFile (entry), homeFromEnvironment.getChildFile (entry),
                                    nobodysHome.getChildFile (entry),
                                    nobodysHome.getChildFile ("x").getChildFile (entry),
                                    juce::File ("/").getChildFile (entry) };

    // Checked before anything else because the loop below deletes these paths: without this, a
    // file of the user's own could be removed.
    for (const auto& landing : landings)
        ASSERT_FALSE (landing.exists()) << landing.getFullPathName() << " is there before the test";

    // The preset to read, the name to give its folder attachment (empty keeps the one it has), and
    // a part of the expected message.
    struct Case
    {
        juce::String preset, folderName, says;
    };

    const Case cases[] = {
        { "hostile-home.preset", "~" + userName, "its name would place it outside the preset's folder" },
        { "hostile-home.preset", "~", "its name would place it outside the preset's folder" },
        { "hostile-home.preset", "~nobody/x", "its name would place it outside the preset's folder" },
        { "hostile-file-then-folder.preset", {}, "\"Song/d/inner.txt\" would be written into the file \"Song/d\"" },
        { "hostile-folder-then-file.preset", {}, "\"Song/d\" would be both a file and a folder" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((c.preset + " " + c.folderName).toStdString());
        alerts.shown.clear();
        auto preset = Preset::readPresetFile (*engine, preset_testing::presetData (c.preset));
        ASSERT_NE (preset, nullptr);

        // The folder is the second attachment, after the notes. The tree node is shared, so the
        // change reaches the preset.
        if (c.folderName.isNotEmpty())
            preset_testing::attachmentsOf (*preset)[1].setProperty (IDs::FileName, c.folderName, nullptr);

        EXPECT_FALSE (installFilesOf (*preset));
        ASSERT_EQ (alerts.shown.size(), 1u);
        EXPECT_EQ (alerts.shown[0].title, "Cannot Load Preset Files");
        EXPECT_TRUE (alerts.shown[0].message.contains (c.says)) << alerts.shown[0].message;
        EXPECT_TRUE (listBelow (temporary.get()).isEmpty());
        EXPECT_TRUE (opener.launched.empty());

        for (const auto& landing : landings)
        {
            EXPECT_FALSE (landing.exists()) << landing.getFullPathName();
            // Tidies up after a failure, so that one escaped file does not make the next case or
            // the next run fail too.
            landing.deleteFile();
        }
    }

    // Named as it came, the same preset installs its folder.
    alerts.answerWith = 0;
    auto home_ = Preset::readPresetFile (*engine, preset_testing::presetData ("hostile-home.preset"));
    ASSERT_TRUE (installFilesOf (*home_));
    // The same preset goes in under its own name, so the refusals above were about the name and
    // not about the archive.
    EXPECT_EQ (listBelow (loadFolder), juce::StringArray ({ "Home", "Home/korvel-escape-check.txt", "notes.txt" }));
}

TEST_F (PresetAttachmentTest, AnArchiveThatWouldGrowAThousandfoldIsRefusedAndLeavesNothing)
{
    // 32 MiB of zeros packed into some 32 KB, its size told by the archive, and told as 1000 bytes.
    const struct
    {
        const char* preset;
        const char* says;
    } cases[] = {
        { "hostile-expanding.preset", "The attached file \"Bomb\" was refused: it would unpack to more than 100 times "
                                      "its own size. No attached file was installed." },
        { "hostile-expanding-untold.preset", "The attached file \"Bomb\" was refused: \"Bomb/zeros.bin\" holds more "
                                             "than its archive says. No attached file was installed." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.preset);
        alerts.shown.clear();
        auto preset = Preset::readPresetFile (*engine, preset_testing::presetData (c.preset));
        ASSERT_NE (preset, nullptr);

        juce::MemoryBlock packed;
        ASSERT_TRUE (PresetAttachments::decode (preset_testing::attachmentsOf (*preset)[1][IDs::FileData], packed));
        // 32 MiB is 33,554,432 bytes; a thousandth is 33,554 and twice that 67,108. An archive
        // below this size would grow at least about five hundredfold, far past the limit of 100.
        EXPECT_LT (packed.getSize(), (size_t) (32 << 20) / 1000 * 2) << "the archive is not a thousandfold";

        // The untold one writes its honest first entry and the notes before it finds the lie: all of it goes again.
        EXPECT_FALSE (installFilesOf (*preset));
        ASSERT_EQ (alerts.shown.size(), 1u);
        EXPECT_EQ (alerts.shown[0].message, c.says);
        EXPECT_TRUE (listBelow (temporary.get()).isEmpty());
    }
}

TEST_F (PresetAttachmentTest, ALargeHonestUnpackShowsItsProgressAndStoppedLeavesNothing)
{
    // Stored, as the program packs a folder: it unpacks to its own size, well past where the progress shows.
    juce::MemoryBlock large ((size_t) AttachmentInstaller::progressShownFromBytes + 1234);
    // A fixed seed gives the same bytes in each run.
    juce::Random random (7);
    random.fillBitsRandomly (large.getData(), large.getSize());
    const auto folder = source.getChildFile ("Samples");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    ASSERT_TRUE (folder.getChildFile ("long.wav").replaceWithData (large.getData(), large.getSize()));
    ASSERT_TRUE (folder.getChildFile ("song.txt").replaceWithText ("a song"));

    Preset preset { *engine, juce::ValueTree (IDs::PRESET) };
    preset.setName ("Big Set");
    ASSERT_TRUE (save (preset, { folder.getFullPathName() }, { { folder.getFileIdentifier(), "song.txt" } }));

    // Made before the install, so that it is there to record when the progress is first shown.
    preset_testing::RecordingUnpackProgress progress { *engine };
    alerts.answerWith = 0;
    ASSERT_TRUE (installFilesOf (preset));

    EXPECT_EQ (progress.seen->shownFor, juce::StringArray ({ "Big Set" }));
    EXPECT_FALSE (progress.seen->open) << "the progress goes once the files are in";
    ASSERT_FALSE (progress.seen->fractions.empty());
    // Progress may stand still but must not go back.
    EXPECT_TRUE (std::is_sorted (progress.seen->fractions.begin(), progress.seen->fractions.end()));
    EXPECT_GT (progress.seen->fractions.back(), 0.9);
    EXPECT_TRUE (loadFolder.getChildFile ("Samples/long.wav").hasIdenticalContentTo (folder.getChildFile ("long.wav")));

    // Stopped, the install keeps nothing and says nothing more: the user chose it. (Of other files: the same ones
    // are found in place, the first load still holding them.)
    const auto firstLoad = loadFolder;
    // Different content makes this another set of files. With the same content the install would
    // find the earlier folder and unpack nothing, and there would be nothing to stop.
    ASSERT_TRUE (folder.getChildFile ("song.txt").replaceWithText ("another song"));
    Preset other { *engine, juce::ValueTree (IDs::PRESET) };
    other.setName ("Big Set");
    ASSERT_TRUE (save (other, { folder.getFullPathName() }, { { folder.getFileIdentifier(), "song.txt" } }));
    alerts.shown.clear();
    progress.cancelAtOnce = true;
    EXPECT_FALSE (installFilesOf (other));
    // The progress was shown a second time, so the install had begun when it was stopped.
    EXPECT_EQ (progress.seen->shownFor.size(), 2);
    EXPECT_FALSE (progress.seen->open);
    EXPECT_TRUE (alerts.shown.empty());
    // The first load's folder is the one left; the stopped install took its own away.
    EXPECT_EQ (preset_testing::loadFoldersIn (temporary.get()), juce::Array<juce::File> ({ firstLoad }));
}

TEST_F (PresetAttachmentTest, AnAttachmentsTypeMustBeAWholeNumber)
{
    // "7" is no type used elsewhere here, but it is a whole number and is accepted. A letter after
    // the digit, a space before it, a decimal point or no text at all is refused.
    const struct
    {
        const char* stored;
        bool installs;
    } cases[] = { { "0", true }, { "7", true }, { "2x", false }, { "", false }, { " 0", false }, { "0.0", false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        alerts.shown.clear();
        alerts.answerWith = 0;
        // A new preset for each case, so the attachments do not add up.
        juce::ValueTree tree (IDs::PRESET);
        Preset preset (*engine, tree);
        tree.getChildWithName (IDs::ASSOCIATEDPROJECTLIST)
            .appendChild (
                juce::ValueTree (IDs::ASSOCIATEDPROJECT,
                                 { { IDs::ResourceType, c.stored },
                                   { IDs::FileName, "notes.txt" },
                                   { IDs::FileData, PresetAttachments::encode (juce::MemoryBlock ("n", 1)) } }),
                nullptr);

        EXPECT_EQ (installFilesOf (preset), c.installs);

        if (! c.installs)
        {
            ASSERT_EQ (alerts.shown.size(), 1u);
            EXPECT_EQ (alerts.shown[0].message, "The attached file \"notes.txt\" was refused: its type \"" +
                                                    juce::String (c.stored) +
                                                    "\" is not a number. No attached file was installed.");
        }
    }
}

TEST_F (PresetAttachmentTest, TheInstalledFilesAreWrittenOnceAndKeptForTheRunAsDocumentsOpenedFromThemMayBeInUse)
{
    makeFile ("Live Set/song.als", "tracks");
    const auto notes = makeFile ("notes.txt", "play softly");
    const auto folder = source.getChildFile ("Live Set");
    Preset saved { *engine, juce::ValueTree (IDs::PRESET) };
    ASSERT_TRUE (save (saved, { folder.getFullPathName(), notes.getFullPathName() },
                       { { folder.getFileIdentifier(), "song.als" } }));
    const auto presetFile = sandbox.getChildFile ("Live.preset");
    // A copy under another name, because the save of the next preset below writes over the
    // dialog's file.
    ASSERT_TRUE (dialog.chosen.copyFileTo (presetFile));
    alerts.answerWith = 0; // nothing is opened

    auto first = Preset::readPresetFile (*engine, presetFile);
    ASSERT_NE (first, nullptr);
    ASSERT_TRUE (installFilesOf (*first));
    const auto installed = loadFolder;
    ASSERT_TRUE (installed.getChildFile ("Live Set/song.als").existsAsFile());

    // Loaded again, as the same preset and as another read of its file: the files are found in place, not written a
    // second time.
    auto second = Preset::readPresetFile (*engine, presetFile);
    ASSERT_NE (second, nullptr);

    for (auto* preset : { first.get(), second.get() })
    {
        EXPECT_TRUE (installFilesOf (*preset));
        // The install answers true and reports no folder, which is how a load that found its files
        // in place shows.
        EXPECT_EQ (loadFolder, juce::File()) << "a second folder was made";
    }

    // The user has a document open and saves into it; the next preset's load lets go of the earlier ones. Nothing of
    // their files goes while the program runs, and a later load of the same files still finds them, changes and all.
    const auto document = installed.getChildFile ("notes.txt");
    ASSERT_TRUE (document.replaceWithText ("play softly, then loud"));
    makeFile ("other.txt", "another preset's");
    Preset next { *engine, juce::ValueTree (IDs::PRESET) };
    ASSERT_TRUE (save (next, { source.getChildFile ("other.txt").getFullPathName() }));
    ASSERT_TRUE (installFilesOf (next));
    first.reset();
    second.reset();
    // Runs what the presets' end may have posted, so that a late removal would happen before the
    // check and not after it.
    testing_support::pumpMessages();
    EXPECT_EQ (document.loadFileAsString(), "play softly, then loud");

    auto again = Preset::readPresetFile (*engine, presetFile);
    ASSERT_NE (again, nullptr);
    EXPECT_TRUE (installFilesOf (*again));
    EXPECT_EQ (loadFolder, juce::File()) << "loading a preset again adds nothing";
    // One folder from the first load and one from the preset loaded in between; the repeated loads
    // added none.
    EXPECT_EQ (preset_testing::loadFoldersIn (temporary.get()).size(), 2);

    // A file of them the user removed is written again, into a folder of its own.
    ASSERT_TRUE (document.deleteFile());
    EXPECT_TRUE (installFilesOf (*again));
    EXPECT_NE (loadFolder, juce::File());
    EXPECT_TRUE (loadFolder.getChildFile ("notes.txt").existsAsFile());

    // Nor do they go with the engine: a document may still be open when the program ends.
    std::shared_ptr<Preset> kept;
    juce::File endedWith;

    {
        // An engine with a scope of its own: it ends at the closing brace while the preset read
        // with it lives on, and the preset is let go after that.
        KorvelEngine ending;
        kept = Preset::readPresetFile (ending, presetFile);
        ASSERT_NE (kept, nullptr);
        ASSERT_TRUE (installFilesOf (*kept));
        endedWith = loadFolder;
        ASSERT_TRUE (endedWith.isDirectory());
    }

    kept.reset();
    EXPECT_TRUE (endedWith.getChildFile ("Live Set/song.als").existsAsFile());
    EXPECT_TRUE (installed.getChildFile ("Live Set/song.als").existsAsFile());

    // An install whose outcome had not reached its preset when the preset went leaves nothing behind: no one was
    // offered its files.
    const auto before = preset_testing::loadFoldersIn (temporary.get());
    Preset unsaid { *engine, juce::ValueTree (IDs::PRESET) };
    makeFile ("unsaid.txt", "never told");
    ASSERT_TRUE (save (unsaid, { source.getChildFile ("unsaid.txt").getFullPathName() }));
    auto gone = Preset::readPresetFile (*engine, dialog.chosen);
    ASSERT_NE (gone, nullptr);
    // Called directly, without the helper that waits, because the outcome must stay undelivered.
    gone->installAttachments (temporary.get());
    // True once a new folder holds the complete file: "never told" is 10 bytes, so a shorter file
    // still being written does not count.
    const auto written = [&]
    {
        for (const auto& f : preset_testing::loadFoldersIn (temporary.get()))
            if (! before.contains (f) && f.getChildFile ("unsaid.txt").getSize() == 10)
                return true;

        return false;
    };

    // Waited for without running the message loop, which would hand the outcome over.
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::milliseconds (testing_support::scaledTimeout (10000));

    while (! written() && std::chrono::steady_clock::now() < end)
        std::this_thread::yield();

    // Without this the test would also pass if the install had written nothing at all.
    EXPECT_TRUE (written());
    gone.reset();
    // The folder seen a moment ago must be gone as soon as the preset is.
    EXPECT_EQ (preset_testing::loadFoldersIn (temporary.get()), before);
}

TEST_F (PresetAttachmentTest, ALoadInstallsIntoAFolderOfTheRunsOwnThatTheNextStartRemovesOnceTheRunHasEnded)
{
    makeFile ("notes.txt", "play softly");
    Preset saved { *engine, juce::ValueTree (IDs::PRESET) };
    ASSERT_TRUE (save (saved, { source.getChildFile ("notes.txt").getFullPathName() }));
    alerts.answerWith = 0;

    juce::File runFolder, document;

    {
        // The run ends with this scope, which is what separates the two calls of
        // removeLeftBehind(): the first must spare its files, the second must remove them.
        KorvelEngine run;
        const auto forLoads = InstalledAttachments::getFolderForLoads (run);
        EXPECT_EQ (forLoads.getParentDirectory(), juce::File::getSpecialLocation (juce::File::tempDirectory));
        EXPECT_TRUE (forLoads.getFileName().startsWith ("korvel-presets-"));
        // Asking again gives the same folder and does not make a second one.
        EXPECT_EQ (InstalledAttachments::getFolderForLoads (run), forLoads);

        auto preset = Preset::readPresetFile (run, dialog.chosen);
        ASSERT_NE (preset, nullptr);
        const auto installed = preset_testing::installAndWait (*preset, forLoads);
        ASSERT_EQ (installed.answer, true);
        runFolder = forLoads;
        document = installed.folder.getChildFile ("notes.txt");
        ASSERT_TRUE (document.existsAsFile());

        // A start while this run goes on (another copy of the program) leaves its files alone.
        InstalledAttachments::removeLeftBehind();
        EXPECT_TRUE (document.existsAsFile());
    }

    InstalledAttachments::removeLeftBehind();
    EXPECT_FALSE (runFolder.exists());
}

TEST_F (PresetAttachmentTest, WithoutAFolderOfTheRunsOwnALoadInstallsNothingAnywhereAndSaysSoOnScreen)
{
    makeFile ("notes.txt", "play softly");
    Preset saved { *engine, juce::ValueTree (IDs::PRESET) };
    ASSERT_TRUE (save (saved, { source.getChildFile ("notes.txt").getFullPathName() }));

    // A temporary folder in which no folder of the run's own can be made: the run has none to install into.
    testing_support::TemporaryFolder shared;

    {
        // Set before the engine is made and put back at the end of the scope. The path does not
        // exist, so no folder can be made below it.
        const testing_support::ScopedEnvironment tmpdir (
            "TMPDIR", shared.get().getChildFile ("missing").getFullPathName().toStdString());
        KorvelEngine run;
        EXPECT_EQ (InstalledAttachments::getFolderForLoads (run), juce::File()) << "a folder that nothing removes";
    }

    // Handed no folder, the load refuses on screen, and the shared temporary folder is left as it was.
    const testing_support::ScopedEnvironment tmpdir ("TMPDIR", shared.get().getFullPathName().toStdString());
    auto preset = Preset::readPresetFile (*engine, dialog.chosen);
    ASSERT_NE (preset, nullptr);
    alerts.shown.clear();
    // An empty file stands for the folder that could not be made, as getFolderForLoads() returned
    // above.
    const auto installed = preset_testing::installAndWait (*preset, juce::File());
    EXPECT_EQ (installed.answer, false);
    ASSERT_EQ (alerts.shown.size(), 1u);
    EXPECT_EQ (alerts.shown[0].title, "Cannot Load Preset Files");
    EXPECT_EQ (alerts.shown[0].message, "No folder could be made for the preset's attached files in " +
                                            shared.get().getFullPathName() + ". No attached file was installed.");
    // Searched with its subfolders, so that a stray file at any depth would show.
    EXPECT_TRUE (shared.get().findChildFiles (juce::File::findFilesAndDirectories, true).isEmpty());
}

TEST_F (PresetAttachmentTest, APresetAtTheMostThePackerWritesIsReadBackAndOneThatWouldPassItIsRefusedWhenPacked)
{
    // The limit is the preset's own here, a few kilobytes: the same rule as at the real sizes, without their memory.
    juce::MemoryBlock recording (6000);
    juce::Random (7).fillBitsRandomly (recording.getData(), recording.getSize());
    const auto track = source.getChildFile ("Backing Track.wav");
    ASSERT_TRUE (track.replaceWithData (recording.getData(), recording.getSize()));
    const auto folder = source.getChildFile ("Stems");
    makeFile ("Stems/song.als", "tracks");

    for (const auto& part : { "Stems/Bass.wav", "Stems/Drums.wav" })
        ASSERT_TRUE (source.getChildFile (part).replaceWithData (recording.getData(), recording.getSize()));

    Preset preset { *engine, juce::ValueTree (IDs::PRESET, { { IDs::Name, "Backing" } }) };

    // How large the preset comes out.
    ASSERT_TRUE (save (preset, { track.getFullPathName() }));
    // Measured and not worked out, as it includes the XML around the attachment.
    const auto needed = (size_t) dialog.chosen.getSize();
    ASSERT_TRUE (dialog.chosen.deleteFile());

    // Packed within exactly that, it is written, and read back within it whole.
    ASSERT_TRUE (save (preset, { track.getFullPathName() }, {}, needed));
    EXPECT_EQ ((size_t) dialog.chosen.getSize(), needed);
    juce::String why;
    // The reader gets the same limit as the packer: a file of exactly the limit is accepted on
    // both sides.
    const auto read = Preset::readPresetFile (*engine, dialog.chosen, &why, needed);
    ASSERT_NE (read, nullptr) << why;
    juce::MemoryBlock unpacked;
    ASSERT_EQ (attachmentsOf (*read).size(), 1u);
    ASSERT_TRUE (PresetAttachments::decode (attachmentsOf (*read)[0][IDs::FileData], unpacked));
    EXPECT_EQ (unpacked, recording);

    // A byte less, and that file is one the reader refuses, saying why.
    EXPECT_EQ (Preset::readPresetFile (*engine, dialog.chosen, &why, needed - 1), nullptr);
    EXPECT_TRUE (why.contains ("larger than")) << why;

    // So the packer does not write it: refused at once, with why and what to do, before the save dialog; nor a folder
    // that would pass the limit.
    const auto written = dialog.chosen.loadFileAsString();
    alerts.answerWith = 0;

    for (const auto& attached : { track.getFullPathName(), folder.getFullPathName() })
    {
        SCOPED_TRACE (attached);
        alerts.shown.clear();
        // Taken anew for each attachment, since the saves above asked the dialog as well.
        const auto asked = dialog.asked;

        // The track misses the limit by a single byte; the folder holds two recordings of the same
        // size and is well past it. The target is for the folder.
        EXPECT_FALSE (save (preset, { attached }, { { folder.getFileIdentifier(), "song.als" } }, needed - 1));
        EXPECT_EQ (dialog.asked, asked) << "the save dialog was asked";
        EXPECT_EQ (dialog.chosen.loadFileAsString(), written);
        ASSERT_EQ (alerts.shown.size(), 1u);
        EXPECT_EQ (alerts.shown[0].title, "Cannot create preset");
        EXPECT_TRUE (alerts.shown[0].message.contains ("Korvel reads of a preset")) << alerts.shown[0].message;
        EXPECT_TRUE (alerts.shown[0].message.contains ("Attach fewer or smaller files")) << alerts.shown[0].message;
    }
}

TEST_F (PresetAttachmentTest, APresetWithOneAttachmentAsLargeAsThePackerTakesFitsTheReadersLimit)
{
    // FileData is the byte count, ".", and a character for each 6 bits; the rest of a preset (its scenes, devices
    // and tags) is given a few megabytes.
    const auto encoded = [] (juce::int64 bytes) { return juce::String (bytes).length() + 1 + (8 * bytes + 5) / 6; };
    constexpr juce::int64 roomForTheRest = 8 * 1024 * 1024;

    // Works on the two constants alone, so a change to either that breaks the rule fails here
    // without a large file being written.
    EXPECT_LE (encoded ((juce::int64) PresetAttachments::maxFileBytes) + roomForTheRest,
               (juce::int64) Preset::maxFileBytes);
}

TEST_F (PresetAttachmentTest, APresetMadeWithATwoHundredMegabyteAttachmentLoads)
{
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    // The file is read whole, about a gigabyte at its most: the sanitizers would take several times that, and the test
    // runs nothing they look for.
    GTEST_SKIP() << "a file this large is read in the plain build only";
#endif

    // As such a preset was written before the limits: 279,620,605 bytes. Written here a block at a time, the
    // attachment's bytes all 0, so that only the read holds it whole.
    constexpr juce::int64 attachedBytes = 200 * 1024 * 1024;
    const auto file = sandbox.getChildFile ("Backing.preset");

    {
        // The stream has a scope of its own so that its buffer is written out and the file closed
        // before the size is taken.
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
            << "<PRESET Name=\"Backing\" Creator=\"\" Description=\"\" KorvelVersion=\"2.0.5\"\r\n"
            << "        DateCreated=\"9 Dec 2026 11:48:21pm\" OS=\"Windows\">\r\n"
            << "  <SCENELIST/>\r\n  <ASSOCIATEDPROJECTLIST>\r\n"
            << "    <ASSOCIATEDPROJECT ResourceType=\"0\" FileName=\"Backing Track.wav\"\r\n"
            << "                       FileData=\"" << juce::String (attachedBytes) << ".";

        // "." is the character for six zero bits, so a run of them decodes to zero bytes.
        const juce::String zeros = juce::String::repeatedString (".", 1 << 20);

        // Writes 1,048,576 characters at a time; the last of the 267 blocks is cut to the 699,051
        // that remain.
        for (auto left = (8 * attachedBytes + 5) / 6; left > 0; left -= zeros.length())
            ASSERT_TRUE (out.write (zeros.toRawUTF8(), (size_t) std::min<juce::int64> (left, zeros.length())));

        out << "\"/>\r\n  </ASSOCIATEDPROJECTLIST>\r\n  <DEVICELIST/>\r\n  <REQUIREMENTLIST/>\r\n  <TAGLIST/>\r\n"
            << "</PRESET>\r\n";
        ASSERT_TRUE (out.getStatus().wasOk());
    }

    ASSERT_GE (file.getSize(), 279620605);

    juce::String why;
    const auto read = Preset::readPresetFile (*engine, file, &why);
    ASSERT_NE (read, nullptr) << why;
    ASSERT_EQ (attachmentsOf (*read).size(), 1u);
    const auto data = attachmentsOf (*read)[0][IDs::FileData].toString();
    // Shows the first 20 characters on failure, as the whole text would be hundreds of megabytes.
    EXPECT_TRUE (data.startsWith (juce::String (attachedBytes) + ".")) << data.substring (0, 20);
    // 9 digits, the dot and 279,620,267 characters: nothing was cut off in reading.
    EXPECT_EQ (data.length(), juce::String (attachedBytes).length() + 1 + (8 * attachedBytes + 5) / 6);
}
