#include "core/ApplicationSettings.h"
#include "presets/AnalogLabMidiConfig.h"
#include "presets/PresetAttachments.h"
#include "presets/PresetTestHelpers.h"
#include "support/EngineTest.h"
#include "support/RecordingFileOpener.h"
#include "support/ScriptedAlerts.h"
#include "support/TemporaryFolder.h"
#include "support/TemporaryUserFolders.h"

#include <gtest/gtest.h>

using preset_testing::attachmentsOf;
using preset_testing::listBelow;

namespace
{
/** The memory-block text form worked out bit by bit as its description gives it, to check the framework's against. */
juce::String encodeAsDescribed (const juce::MemoryBlock& bytes)
{
    static const char* alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    const auto numBits = bytes.getSize() * 8;
    juce::String text = juce::String (bytes.getSize()) + ".";

    for (size_t first = 0; first < (numBits + 5) / 6 * 6; first += 6)
    {
        int index = 0;

        for (size_t bit = 0; bit < 6; ++bit)
        {
            const auto at = first + bit;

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
    allStored = true;
    int entries = 0;
    const auto* b = static_cast<const juce::uint8*> (zip.getData());

    for (size_t i = 0; i + 30 <= zip.getSize(); ++i)
    {
        if (b[i] == 'P' && b[i + 1] == 'K' && b[i + 2] == 3 && b[i + 3] == 4)
        {
            ++entries;
            allStored = allStored && b[i + 8] == 0 && b[i + 9] == 0;
        }
    }

    return entries;
}

class PresetAttachmentTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        loadFolder = sandbox.getChildFile ("preset-load");
        ASSERT_TRUE (loadFolder.createDirectory().wasOk());
    }

    juce::File makeFile (const juce::String& path, const juce::String& text)
    {
        auto file = source.getChildFile (path);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text);
        return file;
    }

    /** Saves the preset with the attachments into out.preset; returns whether it was written. */
    bool save (Preset& preset, const juce::StringArray& paths, const Preset::FolderTargets& targets = {})
    {
        dialog.chosen = sandbox.getChildFile ("out.preset");
        std::optional<bool> answer;
        preset.writePresetFile (paths, targets, [&answer] (bool written) { answer = written; });
        EXPECT_TRUE (answer.has_value());
        return answer.value_or (false);
    }

    testing_support::TemporaryFolder sandbox, source;
    juce::File loadFolder;
    ScriptedAlerts alerts;
    RecordingFileOpener opener;
    preset_testing::ChosenFileSaveDialog dialog;
};
} // namespace

TEST_F (PresetAttachmentTest, FileDataIsTheFrameworksTextFormAsDescribed)
{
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

    for (auto bad : { "99999999999.ABCD", "5.AB", "-3.AB", ".AB", "AB", "" })
        EXPECT_FALSE (PresetAttachments::decode (bad, decoded)) << bad;
}

TEST_F (PresetAttachmentTest, AFolderPacksToAStoredZipAndInstallsWithTheSameBytes)
{
    const auto folder = source.getChildFile ("Live Set");
    makeFile ("Live Set/song.als", "tracks");
    makeFile ("Live Set/Samples/Kick.wav", juce::String::repeatedString ("RIFF", 100));
    makeFile ("Live Set/Samples/deep/Snare.wav", "snare");
    folder.getChildFile ("Empty").createDirectory();
    const auto notes = makeFile ("notes.txt", "play softly");

    Preset preset { juce::ValueTree (IDs::PRESET) };
    ASSERT_TRUE (save (preset, { folder.getFullPathName(), notes.getFullPathName() },
                       { { folder.getFileIdentifier(), "song.als" } }));

    // The tree as the file holds it.
    auto read = Preset::readPresetFile (dialog.chosen);
    ASSERT_NE (read, nullptr);
    const auto nodes = attachmentsOf (*read);
    ASSERT_EQ (nodes.size(), 2u);
    EXPECT_EQ (nodes[0][IDs::ResourceType].toString(), "1");
    EXPECT_EQ (nodes[0][IDs::TargetFileToLoad].toString(), "song.als");
    EXPECT_EQ (nodes[0][IDs::FileName].toString(), "Live Set");
    EXPECT_EQ (nodes[1][IDs::ResourceType].toString(), "0");
    EXPECT_FALSE (nodes[1].hasProperty (IDs::TargetFileToLoad));
    EXPECT_EQ (nodes[1][IDs::FileData].toString(), encodeAsDescribed (juce::MemoryBlock ("play softly", 11)));
    EXPECT_NE (read->getTree()[IDs::DateCreated].toString(), "Unknown Date");

    juce::MemoryBlock zip;
    ASSERT_TRUE (PresetAttachments::decode (nodes[0][IDs::FileData], zip));
    bool allStored = false;
    EXPECT_EQ (countStoredEntries (zip, allStored), 3); // files only: no entry for the empty folder
    EXPECT_TRUE (allStored);

    EXPECT_TRUE (read->installAttachments (loadFolder));
    EXPECT_EQ (listBelow (loadFolder), juce::StringArray ({ "Live Set", "Live Set/Samples", "Live Set/Samples/Kick.wav",
                                                            "Live Set/Samples/deep", "Live Set/Samples/deep/Snare.wav",
                                                            "Live Set/song.als", "notes.txt" }));

    for (auto path : { "Live Set/song.als", "Live Set/Samples/Kick.wav", "Live Set/Samples/deep/Snare.wav" })
        EXPECT_EQ (loadFolder.getChildFile (path).loadFileAsString(), source.getChildFile (path).loadFileAsString());

    // Nothing is opened until the user agrees, file by file, naming it.
    ASSERT_EQ (alerts.shown.size(), 1u);
    EXPECT_EQ (alerts.shown[0].title, "Open Attached File?");
    EXPECT_TRUE (alerts.shown[0].message.contains ("\"song.als\""));
    EXPECT_TRUE (opener.launched.empty());
    ASSERT_TRUE (alerts.answer ("Open"));
    ASSERT_EQ (alerts.shown.size(), 2u);
    EXPECT_TRUE (alerts.shown[1].message.contains ("\"notes.txt\""));
    ASSERT_TRUE (alerts.answer ("Don't Open"));
    ASSERT_EQ (opener.launched.size(), 1u);
    EXPECT_EQ (opener.launched[0], loadFolder.getChildFile ("Live Set/song.als"));
}

TEST_F (PresetAttachmentTest, SavingTwiceStoresTheAttachmentsOnceAndCancelWritesNothing)
{
    const auto notes = makeFile ("notes.txt", "one");
    Preset preset { juce::ValueTree (IDs::PRESET) };

    ASSERT_TRUE (save (preset, { notes.getFullPathName() }));
    ASSERT_TRUE (save (preset, { notes.getFullPathName() }));
    EXPECT_EQ (attachmentsOf (preset).size(), 1u);

    dialog.chosen = juce::File();
    std::optional<bool> answer;
    preset.writePresetFile ({}, {}, [&answer] (bool written) { answer = written; });
    EXPECT_EQ (answer, std::optional<bool> (false));
}

TEST_F (PresetAttachmentTest, ABadAttachmentIsReportedAndNothingIsSaved)
{
    const auto folder = source.getChildFile ("Project");
    makeFile ("Project/a.txt", "a");
    const auto kept = makeFile ("kept.txt", "kept");

    Preset preset { juce::ValueTree (IDs::PRESET) };
    ASSERT_TRUE (save (preset, { kept.getFullPathName() }));
    ASSERT_TRUE (dialog.chosen.deleteFile());
    alerts.answerWith = 0;

    const struct
    {
        juce::String path;
        Preset::FolderTargets targets;
        const char* messageStart;
    } cases[] = {
        { "relative/notes.txt", {}, "Bad path to associated file \n relative/notes.txt" },
        { folder.getFullPathName(), {}, "Please choose the file to open" },
        { folder.getFullPathName(), { { folder.getFileIdentifier(), "../kept.txt" } }, "The file to open must lie" },
        { source.getChildFile ("missing.txt").getFullPathName(), {}, "Cannot pack the associated file" },
    };

    for (const auto& c : cases)
    {
        alerts.shown.clear();
        EXPECT_FALSE (save (preset, { kept.getFullPathName(), c.path }, c.targets)) << c.path;
        ASSERT_EQ (alerts.shown.size(), 1u) << c.path;
        EXPECT_EQ (alerts.shown[0].title, "Cannot create preset");
        EXPECT_TRUE (alerts.shown[0].message.startsWith (c.messageStart)) << alerts.shown[0].message;
        EXPECT_FALSE (dialog.chosen.exists());
        EXPECT_EQ (dialog.asked, 1);

        // The attachments of the earlier save stay as they were.
        ASSERT_EQ (attachmentsOf (preset).size(), 1u);
        EXPECT_EQ (attachmentsOf (preset)[0][IDs::FileName].toString(), "kept.txt");
    }
}

TEST_F (PresetAttachmentTest, AFolderReachedThroughALinkFindsItsTarget)
{
    const auto folder = source.getChildFile ("Real");
    makeFile ("Real/song.txt", "song");
    const auto link = source.getChildFile ("Alias");
    ASSERT_TRUE (folder.createSymbolicLink (link, true));

    Preset preset { juce::ValueTree (IDs::PRESET) };
    ASSERT_TRUE (save (preset, { link.getFullPathName() }, { { folder.getFileIdentifier(), "song.txt" } }));
    EXPECT_EQ (attachmentsOf (preset)[0][IDs::TargetFileToLoad].toString(), "song.txt");
}

TEST_F (PresetAttachmentTest, SameNamedFilesReplaceAndOddTypesFollowTheirRules)
{
    juce::ValueTree tree (IDs::PRESET);
    Preset preset (tree);
    auto list = tree.getChildWithName (IDs::ASSOCIATEDPROJECTLIST);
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
        juce::MemoryOutputStream out (zip, false);
        ASSERT_TRUE (PresetAttachments::zipFolder (source.getChildFile ("Folder"), out).wasOk());
    }

    add (0, "same.txt", juce::MemoryBlock ("first, longer", 13));
    add (0, "same.txt", juce::MemoryBlock ("second", 6));
    add (1, "Missing", zip, "not-in-archive.txt");
    add (2, "Other", zip);
    add (0, "empty.txt", {});

    alerts.answerWith = 0;
    EXPECT_TRUE (preset.installAttachments (loadFolder));

    EXPECT_EQ (loadFolder.getChildFile ("same.txt").loadFileAsString(), "second");
    EXPECT_EQ (loadFolder.getChildFile ("Missing/readme.txt").loadFileAsString(), "inside");
    EXPECT_EQ (loadFolder.getChildFile ("Other/readme.txt").loadFileAsString(), "inside");
    EXPECT_TRUE (loadFolder.getChildFile ("empty.txt").existsAsFile());

    juce::StringArray titles;

    for (const auto& spec : alerts.shown)
        titles.add (spec.title + ": " + spec.message);

    // The unsupported folder is told of; the folder whose target is missing opens nothing.
    EXPECT_EQ (titles, juce::StringArray ({ "Unsupported Preset: This preset cannot be loaded on this operating system",
                                            "Open Attached File?: This preset carries the file \"same.txt\". Do you "
                                            "want to open it now?",
                                            "Open Attached File?: This preset carries the file \"same.txt\". Do you "
                                            "want to open it now?",
                                            "Open Attached File?: This preset carries the file \"empty.txt\". Do you "
                                            "want to open it now?" }));
}

TEST_F (PresetAttachmentTest, ProgramsAndScriptsAreNeverRunEvenWhenTheUserSaysOpen)
{
    juce::ValueTree tree (IDs::PRESET);
    Preset preset (tree);
    tree.getChildWithName (IDs::ASSOCIATEDPROJECTLIST)
        .appendChild (juce::ValueTree (IDs::ASSOCIATEDPROJECT,
                                       { { IDs::ResourceType, "0" },
                                         { IDs::FileName, "setup.sh" },
                                         { IDs::FileData, PresetAttachments::encode (
                                                              juce::MemoryBlock ("#!/bin/sh\nrm -rf ~\n", 19)) } }),
                      nullptr);

    alerts.answerWith = 1;
    EXPECT_TRUE (preset.installAttachments (loadFolder));

    EXPECT_TRUE (opener.launched.empty());
    ASSERT_EQ (alerts.shown.size(), 2u);
    EXPECT_EQ (alerts.shown[1].title, "Cannot Open File");
}

TEST_F (PresetAttachmentTest, EveryHostilePresetIsRefusedWithNothingWritten)
{
    const auto escapedInTmp = juce::File ("/tmp/korvel-escaped.txt");
    escapedInTmp.deleteFile();

    for (auto name : { "hostile-name-parent.preset", "hostile-name-absolute.preset", "hostile-name-drive.preset",
                       "hostile-folder-name.preset", "hostile-target.preset", "hostile-zip-slip.preset",
                       "hostile-zip-absolute.preset", "hostile-zip-link.preset", "hostile-huge-count.preset" })
    {
        alerts.shown.clear();
        auto preset = Preset::readPresetFile (preset_testing::presetData (name));
        ASSERT_NE (preset, nullptr) << name;

        EXPECT_FALSE (preset->installAttachments (loadFolder)) << name;

        ASSERT_EQ (alerts.shown.size(), 1u) << name;
        EXPECT_EQ (alerts.shown[0].title, "Cannot Load Preset Files") << name;
        EXPECT_TRUE (alerts.shown[0].message.contains ("No attached file was installed")) << alerts.shown[0].message;
        EXPECT_EQ (listBelow (sandbox.get()), juce::StringArray ({ "preset-load" })) << name;
        EXPECT_FALSE (escapedInTmp.exists()) << name;
        EXPECT_TRUE (opener.launched.empty());
    }
}
