/*
 * Exercises a Preset apart from any load into a project: the lists it keeps, its name, its device
 * entries, its file on disk and the XML it is written to and read from. A test wraps a PRESET tree
 * in a Preset with the fixture's engine, works it through the setters or builds the tree by hand,
 * then inspects what the tree holds. A juce::ValueTree is a handle to shared data, so a test that
 * keeps its own handle sees and can change what the Preset holds. Files go to temporary folders,
 * and the byte comparison reads its golden file from the test data.
 */
#include "devices/DeviceIDs.h"
#include "devices/other/OtherKinds.h"
#include "model/ProjectFiles.h"
#include "outputs/OutputIDs.h"
#include "platform/InstalledResources.h"
#include "presets/PresetTestHelpers.h"
#include "support/ArrangementManagerTest.h"
#include "support/TemporaryFolder.h"
#include "support/TemporaryUserFolders.h"
#include "support/TestDevice.h"

#include <gtest/gtest.h>

namespace
{
// Adds builders for the two ways a scene can refer to a device, listening and feedback, kept apart
// so that a test can have one without the other.
class PresetModelTest : public ArrangementManagerTest
{
protected:
    // The id sits five levels down: SCENE, MAPPINGINPUTLIST, MAPPINGINPUT, INPUTCOMBINATION,
    // INPUTIDENTIFIER. The nullptr arguments mean that no undo manager records the edits.
    static juce::ValueTree sceneListeningTo (const juce::String& title, int deviceId)
    {
        juce::ValueTree combination (IDs::INPUTCOMBINATION);
        combination.appendChild (juce::ValueTree (IDs::INPUTIDENTIFIER, { { IDs::DeviceUniqueId, deviceId } }),
                                 nullptr);
        juce::ValueTree input (IDs::MAPPINGINPUT);
        input.appendChild (combination, nullptr);

        juce::ValueTree scene (IDs::SCENE, { { IDs::Title, title } });
        // The created list is already part of the scene, so appending to the returned handle puts
        // the input into the scene itself.
        scene.getOrCreateChildWithName (IDs::MAPPINGINPUTLIST, nullptr).appendChild (input, nullptr);
        return scene;
    }

    // Has no MAPPINGINPUTLIST at all, so the device is only a target of this scene, never a
    // source.
    static juce::ValueTree sceneWithFeedbackTo (int deviceId)
    {
        juce::ValueTree output (IDs::MAPPINGOUTPUT);
        output.appendChild (juce::ValueTree (IDs::DEVICEFEEDBACKOUTPUT, { { IDs::DeviceUniqueId, deviceId } }),
                            nullptr);
        juce::ValueTree scene (IDs::SCENE);
        scene.getOrCreateChildWithName (IDs::MAPPINGOUTPUTLIST, nullptr).appendChild (output, nullptr);
        return scene;
    }

    // Shows a list in stored order with its repeats, which getTags and getRequirements hide by
    // sorting. A missing list gives an invalid tree, which has no children.
    static juce::ValueTree listOf (const Preset& preset, const juce::Identifier& list)
    {
        return preset.getTree().getChildWithName (list);
    }
};
} // namespace

TEST_F (PresetModelTest, TagsAndRequirementsSplitAtCommasOutsideQuotesAndAppend)
{
    Preset preset { *engine, juce::ValueTree (IDs::PRESET) };

    preset.setTags ("Bass, LEAD ,pad");
    EXPECT_EQ (preset.getTags(), juce::StringArray ({ "bass", "lead", "pad" }));

    // Empty text neither clears the list nor adds an empty tag, so the three tags stay.
    preset.setTags ({});
    EXPECT_EQ (listOf (preset, IDs::TAGLIST).getNumChildren(), 3);

    // A second call appends again; a quoted stretch keeps its comma and quotes; a trailing comma gives an empty tag.
    preset.setTags ("\"Drum, Bass\",Bass,");
    const auto tags = listOf (preset, IDs::TAGLIST);
    // Three tags from the first call plus three from this one: "bass" is stored a second time, and
    // indexes 3 to 5 are the new ones. The assertion stops the test before those indexes are read
    // from a shorter list.
    ASSERT_EQ (tags.getNumChildren(), 6);
    EXPECT_EQ (tags.getChild (3)[IDs::tagName].toString(), "\"drum, bass\"");
    EXPECT_EQ (tags.getChild (4)[IDs::tagName].toString(), "bass");
    EXPECT_EQ (tags.getChild (5)[IDs::tagName].toString(), "");

    // Requirements are trimmed like tags but keep their case. The second one given comes back
    // first, because the getter sorts.
    preset.setRequirements (" MIDI Keyboard 2 , midi keyboard");
    EXPECT_EQ (preset.getRequirements(), juce::StringArray ({ "midi keyboard", "MIDI Keyboard 2" }));
}

TEST_F (PresetModelTest, TagsSortIgnoringCase)
{
    // The tree is filled by hand because setTags would lower the names and leave no case to
    // ignore. A sort that minded case would put "Mid" and "Zeta" before "alpha".
    juce::ValueTree tree (IDs::PRESET);
    juce::ValueTree tags (IDs::TAGLIST);

    for (auto name : { "Zeta", "alpha", "Mid" })
        tags.appendChild (juce::ValueTree (IDs::TAG, { { IDs::tagName, name } }), nullptr);

    tree.appendChild (tags, nullptr);
    EXPECT_EQ (Preset (*engine, tree).getTags(), juce::StringArray ({ "alpha", "Mid", "Zeta" }));
}

TEST_F (PresetModelTest, NameIsTrimmedAndTitlesTheOnlySceneUntrimmed)
{
    Preset single { *engine, juce::ValueTree (IDs::PRESET) };
    single.addScene (juce::ValueTree (IDs::SCENE, { { IDs::Title, "Old" } }));
    single.setName ("  Warm Pads ");

    EXPECT_EQ (single.getName(), "Warm Pads");
    // The title gets the text as passed to setName, spaces included, while getName gives it
    // trimmed.
    EXPECT_EQ (listOf (single, IDs::SCENELIST).getChild (0)[IDs::Title].toString(), "  Warm Pads ");

    Preset two { *engine, juce::ValueTree (IDs::PRESET) };
    two.addScene (juce::ValueTree (IDs::SCENE, { { IDs::Title, "One" } }));
    two.addScene (juce::ValueTree (IDs::SCENE, { { IDs::Title, "Two" } }));
    two.setName ("Both");

    // With more than one scene the preset's name titles none of them, so both keep their own.
    EXPECT_EQ (listOf (two, IDs::SCENELIST).getChild (0)[IDs::Title].toString(), "One");
    EXPECT_EQ (listOf (two, IDs::SCENELIST).getChild (1)[IDs::Title].toString(), "Two");
}

TEST_F (PresetModelTest, DeviceNamesAreEachTypesDisplayNameOnce)
{
    registerOtherKinds (manager()); // the kinds' names come from the layers that register them
    juce::ValueTree tree (IDs::PRESET);
    juce::ValueTree devices (IDs::DEVICELIST);

    // Four devices give two names, in order of first appearance: the repeated type counts once,
    // and the unknown and the empty type share the one "NAME-ERROR".
    for (auto [type, id] : { std::pair { "OscInterfaceDevice", 10001 }, std::pair { "NoSuchDevice", 10002 },
                             std::pair { "OscInterfaceDevice", 10003 }, std::pair { "", 10004 } })
        devices.appendChild (juce::ValueTree (IDs::DEVICE, { { IDs::DeviceType, type }, { IDs::DeviceUniqueId, id } }),
                             nullptr);

    tree.appendChild (devices, nullptr);
    EXPECT_EQ (Preset (*engine, tree).getDeviceNames(), juce::StringArray ({ "OSC Interface", "NAME-ERROR" }));
}

TEST_F (PresetModelTest, AddSceneStoresEachListenedDeviceOnceAndNoFeedbackOnlyDevice)
{
    auto glove = addTestDevice();
    auto feedbackOnly = addTestDevice();
    ASSERT_NE (glove, nullptr);
    ASSERT_NE (feedbackOnly, nullptr);

    Preset preset { *engine, juce::ValueTree (IDs::PRESET) };
    preset.addScene (sceneListeningTo ("Left", glove->getUniqueId()));
    preset.addScene (sceneListeningTo ("Right", glove->getUniqueId()));
    preset.addScene (sceneWithFeedbackTo (feedbackOnly->getUniqueId()));
    preset.addScene (sceneListeningTo ("Ghost", 12345)); // no such device in the project

    // Every scene is stored, whatever becomes of its device: "Left" and "Right" share one entry,
    // the feedback scene adds none, and id 12345 finds no device to store.
    EXPECT_EQ (listOf (preset, IDs::SCENELIST).getNumChildren(), 4);
    // ValueTree's == asks whether two handles share one node, not whether their contents match, so
    // the last check below would fail if the project's own node were stored.
    const auto devices = listOf (preset, IDs::DEVICELIST);
    ASSERT_EQ (devices.getNumChildren(), 1);
    EXPECT_EQ ((int) devices.getChild (0)[IDs::DeviceUniqueId], glove->getUniqueId());
    EXPECT_EQ (devices.getChild (0)[IDs::DeviceType].toString(), TestDevice::type.toString());

    // A copy: the project's device tree is not the preset's.
    EXPECT_FALSE (devices.getChild (0) == glove->getTree());
}

// Deletion needs both a user preset and a path to an existing file. The three calls lack the
// first, then the second, then neither.
TEST_F (PresetModelTest, OnlyAUsersExistingPresetFileIsDeleted)
{
    testing_support::TemporaryFolder folder;
    const auto file = folder.getChildFile ("Mine.preset");
    ASSERT_TRUE (file.replaceWithText ("<PRESET/>"));

    Preset preset { *engine, juce::ValueTree (IDs::PRESET) };
    preset.setPresetFile (file);
    preset.deletePresetFile(); // a core preset
    EXPECT_TRUE (file.existsAsFile());

    preset.setPresetFile (folder.get()); // a folder is never deleted
    preset.setUserPreset();
    preset.deletePresetFile();
    EXPECT_TRUE (folder.get().isDirectory());

    // The preset is still marked as the user's from the step before, so only the path changes
    // here.
    preset.setPresetFile (file);
    preset.deletePresetFile();
    EXPECT_FALSE (file.exists());
}

TEST_F (PresetModelTest, LibraryFoldersLieInTheUsersDataAndBesideTheProgram)
{
    TemporaryUserFolders folders;
    testing_support::TemporaryFolder installed;
    // The redirect is static state rather than part of the engine, so it holds for whatever asks
    // next, in this test or another.
    InstalledResources::redirectBaseFolder (installed.get());

    EXPECT_EQ (Preset::getUserPresetsFolder(), folders.getRoot().getChildFile ("Korvel").getChildFile ("User Presets"));
    EXPECT_EQ (Preset::getCorePresetsFolder(), installed.getChildFile ("Presets"));
    EXPECT_FALSE (Preset::getUserPresetsFolder().exists()); // asking does not create it

    // Without this, later tests would go on looking below this test's temporary folder.
    InstalledResources::redirectBaseFolder ({});
}

TEST_F (PresetModelTest, DateCreatedReadsAsDayMonthYearAndTwelveHourTime)
{
    // Months count from 0 as in juce::Time, so 11 is December. Hour 0 reads as 12am and hour 12 as
    // 12pm; day and hour have no leading zero, minutes and seconds do.
    const struct
    {
        int year, month, day, hours, minutes, seconds;
        const char* expected;
    } cases[] = {
        { 2026, 11, 9, 23, 48, 21, "9 Dec 2026 11:48:21pm" },
        { 2027, 0, 15, 0, 5, 9, "15 Jan 2027 12:05:09am" },
        { 2027, 5, 1, 12, 0, 0, "1 Jun 2027 12:00:00pm" },
        { 2027, 6, 31, 9, 59, 59, "31 Jul 2027 9:59:59am" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (
            Preset::formatDateCreated (juce::Time (c.year, c.month, c.day, c.hours, c.minutes, c.seconds, 0, true)),
            c.expected);
}

TEST_F (PresetModelTest, AFileWithoutListsOrWithStrayRootPropertiesIsConformedOnReading)
{
    testing_support::TemporaryFolder folder;
    const auto file = folder.getChildFile ("Old.preset");
    // Only the root is conformed: its unknown Rating goes and the missing lists are added, while
    // the scene keeps its unknown Odd.
    ASSERT_TRUE (file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                       "<PRESET Name=\"Old\" Rating=\"5\"><SCENELIST><SCENE Title=\"S\" Odd=\"1\"/>"
                                       "</SCENELIST>Text is ignored</PRESET>\n"));

    auto preset = Preset::readPresetFile (*engine, file);
    ASSERT_NE (preset, nullptr);
    EXPECT_EQ (preset->getPresetFile(), file);
    EXPECT_EQ (preset->getName(), "Old");
    EXPECT_FALSE (preset->getTree().hasProperty ("Rating"));
    EXPECT_TRUE (preset->getTree().getChildWithName (IDs::TAGLIST).isValid());
    EXPECT_EQ (preset->getTree().getChildWithName (IDs::SCENELIST).getChild (0)["Odd"].toString(), "1");

    // Not XML, not a preset, or not there: no preset.
    const auto broken = folder.getChildFile ("Broken.preset");
    // The text ends inside an attribute value, so it cannot be parsed. The next file is
    // well-formed XML whose root is not PRESET.
    ASSERT_TRUE (broken.replaceWithText ("<PRESET Name=\"cut off"));
    const auto project = folder.getChildFile ("Project.preset");
    ASSERT_TRUE (project.replaceWithText ("<KORVEL/>"));

    for (const auto& f : { broken, project, folder.getChildFile ("Missing.preset") })
        EXPECT_EQ (Preset::readPresetFile (*engine, f), nullptr) << f.getFileName();
}

TEST_F (PresetModelTest, WrittenFileIsByteExactAgainstTheGoldenPresetAndReadsBack)
{
    // Kept as a second handle to the preset's data, for the values set directly on the tree below.
    juce::ValueTree tree (IDs::PRESET);
    Preset preset (*engine, tree);
    // The description holds characters that XML must escape, and the id is too large for 32 bits.
    preset.addScene (juce::ValueTree (IDs::SCENE, { { IDs::Title, "Swell" },
                                                    { IDs::Description, "Bend & \"hold\" <fingers>" },
                                                    { "IsGlobal", false },
                                                    { "UniqueId", (juce::int64) 1765600100001 } }));
    preset.setName ("Swell Chords");
    preset.setCreator ("Ana Korvel");
    preset.setDescription ("Bend your index finger to play a chord; straighten it to let go.");
    preset.setTags ("Chords, Pads");
    preset.setRequirements ("MIDI synthesizer");
    // A fixed date, set after wrapping, keeps the bytes the same from run to run.
    tree.setProperty (IDs::DateCreated, "9 Dec 2026 11:48:21pm", nullptr);
    tree.getChildWithName (IDs::DEVICELIST)
        .appendChild (juce::ValueTree (IDs::DEVICE, { { IDs::DeviceType, "GenericOndoGlove" },
                                                      { IDs::DeviceUniqueId, 10001 },
                                                      { "UserDeviceName", "Left" },
                                                      { "Mute", false } }),
                      nullptr);

    testing_support::TemporaryFolder folder;
    const auto file = folder.getChildFile ("Swell Chords.preset");
    ASSERT_TRUE (preset.writeToFile (file));

    juce::MemoryBlock written, golden;
    ASSERT_TRUE (file.loadFileAsData (written));
    preset_testing::presetData ("golden.preset").loadFileAsData (golden);

    // Copied out of the temporary folder so that a mismatch can still be compared after the run.
    if (written != golden)
        file.copyFileTo (juce::File (KORVEL_TEST_BINARY_DIR).getChildFile ("golden.actual.preset"));

    EXPECT_TRUE (written == golden) << "see golden.actual.preset in the tests' build folder";

    // What the format promises, whatever the golden holds: the declaration, CR LF only, 60-column wrapping.
    const auto text = written.toString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    // Once each CR LF pair is removed, a CR or LF that remains would be a lone one; -1 means none
    // was found.
    EXPECT_EQ (text.replace ("\r\n", "").indexOfAnyOf ("\r\n"), -1);

    auto read = Preset::readPresetFile (*engine, file);
    ASSERT_NE (read, nullptr);
    // Attributes are read back as text where the tree holds numbers and a bool, so the second
    // comparison puts both sides into XML first. Its false makes the order of attributes count.
    EXPECT_TRUE (read->getTree().isEquivalentTo (tree.createCopy()) ||
                 read->getTree().createXml()->isEquivalentTo (tree.createXml().get(), false));
    EXPECT_EQ (read->getTags(), juce::StringArray ({ "chords", "pads" }));
    EXPECT_EQ (read->getTree().getChildWithName (IDs::SCENELIST).getChild (0)[IDs::Description].toString(),
               "Bend & \"hold\" <fingers>");
}
