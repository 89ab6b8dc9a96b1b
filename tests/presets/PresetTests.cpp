/*
 * Runs whole loads of a preset into a project: the glove question, matching the preset's devices
 * with the project's, merging scenes, installing attached files, and what remains after a load
 * that fails. A test builds a preset, hands it to loadPendingPreset, then moves messages and time
 * on with settle, advance or runMessageLoopUntil before it looks at the project tree and the
 * alerts. The fixture starts from an arrangement with one scene, so merged scenes begin at index
 * 1. Wrapping, searching and the notice about a file with unreadable text are covered as well.
 */
#include "core/ApplicationSettings.h"
#include "devices/DeviceIDs.h"
#include "devices/GloveTypeChooser.h"
#include "engine/KorvelEngine.h"
#include "model/Project.h"
#include "outputs/OutputIDs.h"
#include "presets/InstalledAttachments.h"
#include "presets/Preset.h"
#include "presets/PresetAttachments.h"
#include "presets/PresetIDs.h"
#include "presets/PresetTestHelpers.h"
#include "support/ArrangementManagerTest.h"
#include "support/ProvidedSettings.h"
#include "support/ScriptedAlerts.h"
#include "support/TemporaryFolder.h"
#include "support/TestDevice.h"

#include <gtest/gtest.h>

namespace
{
/** Answers the glove question with the test device's type, so that generic gloves become test devices. */
struct AnsweringChooser final : GloveTypeChooser
{
    // With an answer set, the callback runs inside this call. With an empty one the question stays
    // open and the load waits until a test calls held; a later open question replaces the one
    // held.
    void chooseGloveType (std::function<void (juce::String)> onChosen) override
    {
        ++asked;

        if (answer.isNotEmpty())
            onChosen (answer);
        else
            held = std::move (onChosen);
    }

    juce::String answer = TestDevice::type.toString();
    // Counts the questions put, answered or not, so a test can tell a load that asked from one
    // that did not.
    int asked = 0;
    std::function<void (juce::String)> held; // the last question left open
};

// Puts the scripted chooser into the engine as it is made, and lets go of the pending preset
// before the base fixture is torn down.
class PresetTest : public ArrangementManagerTest
{
protected:
    void handToEngine (Engine::Handed& engineMade) override
    {
        ArrangementManagerTest::handToEngine (engineMade);
        // The engine gets a pointer to the member, so a test that changes chooser.answer later
        // changes the reply to the next question.
        engineMade.provide<GloveTypeChooser> (&chooser);
    }

    void SetUp() override
    {
        ArrangementManagerTest::SetUp();
        bindArrangementsWithScenes ({ 1 });
        settle();
    }

    void TearDown() override
    {
        // The engine holds on to a preset even after its load has ended, so it is released here.
        // This comes before the base's TearDown because it needs the engine.
        releasePendingPreset (*engine);
        ArrangementManagerTest::TearDown();
    }

    /** A DEVICE node of the preset's list. */
    static juce::ValueTree presetDevice (const juce::String& type, int id)
    {
        return juce::ValueTree (IDs::DEVICE, { { IDs::DeviceType, type }, { IDs::DeviceUniqueId, id } });
    }

    /** A SCENE whose mapping input listens to the device and whose mapping output sends it feedback. */
    static juce::ValueTree sceneUsing (int deviceId)
    {
        // Input and feedback carry the same id, so a test can check that a load rewrites both
        // kinds of reference alike.
        juce::ValueTree combination (IDs::INPUTCOMBINATION);
        combination.appendChild (juce::ValueTree (IDs::INPUTIDENTIFIER, { { IDs::DeviceUniqueId, deviceId } }),
                                 nullptr);
        juce::ValueTree input (IDs::MAPPINGINPUT);
        input.appendChild (combination, nullptr);

        juce::ValueTree output (IDs::MAPPINGOUTPUT);
        output.appendChild (juce::ValueTree (IDs::DEVICEFEEDBACKOUTPUT, { { IDs::DeviceUniqueId, deviceId } }),
                            nullptr);

        juce::ValueTree scene (IDs::SCENE);
        scene.getOrCreateChildWithName (IDs::MAPPINGINPUTLIST, nullptr).appendChild (input, nullptr);
        scene.getOrCreateChildWithName (IDs::MAPPINGOUTPUTLIST, nullptr).appendChild (output, nullptr);
        return scene;
    }

    // Returns a shared_ptr because a load refuses a preset that nobody holds. The given nodes go
    // into the tree themselves, not as copies.
    std::shared_ptr<Preset> makePreset (const juce::String& name, std::vector<juce::ValueTree> devices,
                                        std::vector<juce::ValueTree> scenes)
    {
        juce::ValueTree tree (IDs::PRESET, { { IDs::Name, name }, { IDs::Description, "Played with one hand" } });
        juce::ValueTree deviceList (IDs::DEVICELIST), sceneList (IDs::SCENELIST);

        for (auto& d : devices)
            deviceList.appendChild (d, nullptr);

        for (auto& s : scenes)
            sceneList.appendChild (s, nullptr);

        // The scene list goes in before the device list; lists left out here are added when the
        // tree is wrapped.
        tree.appendChild (sceneList, nullptr);
        tree.appendChild (deviceList, nullptr);
        return std::make_shared<Preset> (*engine, tree);
    }

    /** The scene of the current arrangement at index. */
    juce::ValueTree scene (int index) { return arrangementNode().getChild (index); }

    // Gives the id in the first node of that type below the scene. No such node gives -1, which
    // keeps a missing reference apart from one set to 0.
    static int referenceOf (const juce::ValueTree& scene, const juce::Identifier& type)
    {
        juce::Array<juce::ValueTree> found;
        Preset::collectNodesOfType (scene, type, found);
        return found.isEmpty() ? -1 : (int) found[0][IDs::DeviceUniqueId];
    }

    AnsweringChooser chooser;
};
} // namespace

TEST_F (PresetTest, WrappingConformsTheRootAndLeavesTheScenesAlone)
{
    juce::ValueTree tree (IDs::PRESET, { { IDs::Name, "Pads" }, { "Stray", 1 } });
    juce::ValueTree sceneList (IDs::SCENELIST);
    sceneList.appendChild (juce::ValueTree (IDs::SCENE, { { "Stray", 2 } }), nullptr);
    tree.appendChild (sceneList, nullptr);

    Preset preset (*engine, tree);

    // Read through the caller's handle: wrapping changes the given tree in place, with no copy
    // made.
    EXPECT_FALSE (tree.hasProperty ("Stray"));
    EXPECT_EQ (tree[IDs::KorvelVersion].toString(), "2.0.5");
    EXPECT_EQ (tree[IDs::DateCreated].toString(), "Unknown Date");
    EXPECT_EQ (tree[IDs::OS].toString(), "Windows");
    EXPECT_EQ (preset.getName(), "Pads");

    for (auto& list :
         { IDs::SCENELIST, IDs::ASSOCIATEDPROJECTLIST, IDs::DEVICELIST, IDs::REQUIREMENTLIST, IDs::TAGLIST })
        EXPECT_TRUE (tree.getChildWithName (list).isValid()) << list.toString();

    // The list that was already there stays first, and its scene keeps a property that was removed
    // from the root.
    EXPECT_EQ ((int) tree.getChild (0).getChild (0)["Stray"], 2);
}

TEST_F (PresetTest, ALoadEndsOnceItsFilesAreInAFolderOfItsOwnOrRefused)
{
    // Hides the fixture's member of the same name, so alerts means this one to the end of the
    // test.
    ScriptedAlerts alerts { *engine };
    alerts.answerWith = 0;
    // Into the folder of this run's own in the temporary folder, kept for the run.
    const auto temporary = InstalledAttachments::getFolderForLoads (*engine);
    EXPECT_EQ (temporary.getParentDirectory(), juce::File::getSpecialLocation (juce::File::tempDirectory));

    // A name of this run's own finds this load's folder among those of other programs and tests.
    const auto fileName = "notes-" + juce::Uuid().toString() + ".txt";

    // One name that can be installed and one that is refused. Both passes must end with
    // onPresetLoaded and the scene merged.
    for (const auto& name : { fileName, juce::String ("~") })
    {
        SCOPED_TRACE (name);
        alerts.shown.clear();
        auto preset = makePreset ("Notes", {}, { juce::ValueTree (IDs::SCENE) });
        // Appended after wrapping, which has already added the empty ASSOCIATEDPROJECTLIST.
        preset->getTree()
            .getChildWithName (IDs::ASSOCIATEDPROJECTLIST)
            .appendChild (
                juce::ValueTree (IDs::ASSOCIATEDPROJECT,
                                 { { IDs::ResourceType, "0" },
                                   { IDs::FileName, name },
                                   { IDs::FileData, PresetAttachments::encode (juce::MemoryBlock ("n", 1)) } }),
                nullptr);
        bool loaded = false;
        preset->onPresetLoaded = [&loaded] { loaded = true; };

        loadPendingPreset (preset);
        // Stops as soon as the callback has run; after 60000 ms without it the wait fails and ends
        // the test.
        ASSERT_TRUE (testing_support::runMessageLoopUntil ([&loaded] { return loaded; }, 60000));

        // The scenes are in either way; only the files depend on their names.
        EXPECT_EQ (scene (arrangementNode().getNumChildren() - 1)[IDs::Title].toString(), "Notes");
        juce::Array<juce::File> installed;

        // Looks for the unique name in both passes, so folders of other loads do not count, nor
        // would one made for "~" under another name.
        for (const auto& folder : preset_testing::loadFoldersIn (temporary))
            if (folder.getChildFile (fileName).existsAsFile())
                installed.add (folder);

        EXPECT_EQ (installed.size(), name == fileName ? 1 : 0);
        EXPECT_EQ (alerts.shown.size(), 1u) << "an offer to open it, or the refusal";

        // Removed within the pass, or the second pass would find the first one's folder and count
        // 1 where it expects 0.
        for (const auto& folder : installed)
            folder.deleteRecursively();
    }
}

// Follows one generic glove through a load: the chooser names its type, the project gets a device
// of that type, and the three scenes that used id 10001 use the new device's id.
TEST_F (PresetTest, LoadMakesTheGenericGloveANewDeviceAndMergesTitledScenesWithTheirReferences)
{
    auto preset = makePreset ("Live", { presetDevice (IDs::GenericOndoGlove.toString(), 10001) },
                              { sceneUsing (10001), sceneUsing (10001), sceneUsing (10001) });
    bool loaded = false;
    preset->onPresetLoaded = [&] { loaded = true; };

    loadPendingPreset (preset);
    settle();

    EXPECT_EQ (chooser.asked, 1);
    EXPECT_TRUE (loaded);

    // One new device of the chosen type, under an id of its own.
    const auto& devices = manager().getDeviceManagerTree();
    ASSERT_EQ (devices.getNumChildren(), 1);
    EXPECT_EQ (devices.getChild (0)[IDs::DeviceType].toString(), TestDevice::type.toString());
    const int newId = devices.getChild (0)[IDs::DeviceUniqueId];
    EXPECT_NE (newId, 10001);
    // The preset's own list still says 10001, so the new id went into what was merged and not into
    // the preset.
    EXPECT_EQ ((int) preset->getTree().getChildWithName (IDs::DEVICELIST).getChild (0)[IDs::DeviceUniqueId], 10001);

    // The fixture's scene "A1" stays first and the three merged ones follow it.
    ASSERT_EQ (arrangementNode().getNumChildren(), 4);
    EXPECT_EQ (scene (0)[IDs::Title].toString(), "A1");

    for (int i = 1; i <= 3; ++i)
    {
        // Several scenes are numbered from 1 after the preset's name, so index 1 is "Live 1". Each
        // also takes the preset's description, having none of its own.
        EXPECT_EQ (scene (i)[IDs::Title].toString(), "Live " + juce::String (i));
        EXPECT_EQ (scene (i)[IDs::Description].toString(), "Played with one hand");
        EXPECT_EQ (referenceOf (scene (i), IDs::INPUTIDENTIFIER), newId);
        EXPECT_EQ (referenceOf (scene (i), IDs::DEVICEFEEDBACKOUTPUT), newId);
    }

    EXPECT_EQ (currentScene(), 1);
}

TEST_F (PresetTest, AProjectDeviceOfTheTypeIsReusedOnceAndASecondPresetDeviceGetsANewOne)
{
    auto existing = addTestDevice();
    ASSERT_NE (existing, nullptr);
    const auto existingId = existing->getUniqueId();

    // Both devices fit the one in the project, but it can stand for only one of them: 20001 takes
    // it, and 20002 gets a device made for it.
    auto preset = makePreset (
        "Duo", { presetDevice (TestDevice::type.toString(), 20001), presetDevice (TestDevice::type.toString(), 20002) },
        { sceneUsing (20001), sceneUsing (20002) });
    loadPendingPreset (preset);
    settle();

    ASSERT_EQ (manager().getDeviceManagerTree().getNumChildren(), 2);
    // A new device is added at the end of the list, so index 0 is the existing one and index 1 the
    // one just made.
    const int createdId = manager().getDeviceManagerTree().getChild (1)[IDs::DeviceUniqueId];
    EXPECT_NE (createdId, existingId);

    ASSERT_EQ (arrangementNode().getNumChildren(), 3);
    EXPECT_EQ (scene (1)[IDs::Title].toString(), "Duo 1");
    EXPECT_EQ (referenceOf (scene (1), IDs::INPUTIDENTIFIER), existingId);
    EXPECT_EQ (referenceOf (scene (2), IDs::INPUTIDENTIFIER), createdId);
}

TEST_F (PresetTest, ADeviceTheProgramCannotMakeGivesUpAfterThreeChecksAndMergesNothing)
{
    auto preset = makePreset ("Ghost", { presetDevice ("NoSuchDevice", 30001) }, { sceneUsing (30001) });
    loadPendingPreset (preset);
    settle();

    // The first check belongs to the load itself, and each further one comes retryDelayMs later: 1
    // now, 2 after one delay, and the third, after the second delay, gives up with the alert.
    EXPECT_EQ (preset->loadAttempts, 1);
    EXPECT_TRUE (alerts.shown.empty());

    advance (Preset::retryDelayMs);
    EXPECT_EQ (preset->loadAttempts, 2);
    advance (Preset::retryDelayMs);

    ASSERT_EQ (alerts.shown.size(), 1u);
    EXPECT_EQ (alerts.shown[0].title, "Could Not Load Preset");
    EXPECT_EQ (alerts.shown[0].message, "This preset could not be loaded.");
    // Only the fixture's scene is there; a load that gives up merges none of its scenes.
    EXPECT_EQ (arrangementNode().getNumChildren(), 1);
}

TEST_F (PresetTest, NoGloveChosenMeansNoLoadAndASingleSceneTakesThePresetsName)
{
    // An empty answer leaves the question open, so this load waits and has merged nothing when the
    // count is checked.
    chooser.answer = {};
    auto preset = makePreset ("Solo", {}, { sceneUsing (1) });
    loadPendingPreset (preset);
    settle();
    EXPECT_EQ (arrangementNode().getNumChildren(), 1);

    // A single scene takes the preset's name as it is.
    chooser.answer = TestDevice::type.toString();
    loadPendingPreset (makePreset ("Solo", {}, { sceneUsing (1) }));
    settle();
    ASSERT_EQ (arrangementNode().getNumChildren(), 2);
    // No number is added to a single scene, unlike "Live 1" to "Live 3" for a preset with three.
    // Only this preset was merged; the one whose question stayed open added nothing.
    EXPECT_EQ (scene (1)[IDs::Title].toString(), "Solo");
}

TEST_F (PresetTest, AFailedLoadRemovesTheDevicesItMadeAndLeavesTheProjectAsItWas)
{
    addTestDevice();
    settle();
    // A deep copy, because a plain handle would change along with the project and always compare
    // equal.
    const auto before = project->getTree().createCopy();

    // One device of each outcome: 40001 takes the project's device, 40002 has one made, and 40003
    // is of a type that cannot be made, which fails the whole load.
    auto preset =
        makePreset ("Half",
                    { presetDevice (TestDevice::type.toString(), 40001),
                      presetDevice (TestDevice::type.toString(), 40002), presetDevice ("NoSuchDevice", 40003) },
                    { sceneUsing (40001), sceneUsing (40002), sceneUsing (40003) });
    loadPendingPreset (preset);
    settle();
    EXPECT_EQ (manager().getDeviceManagerTree().getNumChildren(), 2); // one reused, one made for the load

    // Two delays use up the second and third checks, after which the load gives up and undoes its
    // work.
    advance (Preset::retryDelayMs);
    advance (Preset::retryDelayMs);
    settle();

    ASSERT_EQ (alerts.shown.size(), 1u);
    EXPECT_EQ (alerts.shown[0].title, "Could Not Load Preset");
    // Compares the whole project: the made device is gone, the reused one is still there, and no
    // scene was added.
    EXPECT_TRUE (project->getTree().isEquivalentTo (before));
}

TEST_F (PresetTest, AReferenceToADeviceThePresetDoesNotCarryPointsAtNoProjectDevice)
{
    auto unrelated = addTestDevice();
    ASSERT_NE (unrelated, nullptr);

    // The scene listens to an id the preset's device list does not hold, which the project happens to use.
    auto preset = makePreset ("Stray", {}, { sceneUsing (unrelated->getUniqueId()) });
    loadPendingPreset (preset);
    settle();

    ASSERT_EQ (arrangementNode().getNumChildren(), 2);
    // The reference node is still there with id 0; -1 would mean that the node itself was gone.
    EXPECT_EQ (referenceOf (scene (1), IDs::INPUTIDENTIFIER), 0);
    EXPECT_EQ (referenceOf (scene (1), IDs::DEVICEFEEDBACKOUTPUT), 0);
}

TEST_F (PresetTest, LoadingTheSamePresetTwiceLoadsItAsItsFileHoldsIt)
{
    auto preset = makePreset ("Twice", { presetDevice (IDs::GenericOndoGlove.toString(), 50001) },
                              { sceneUsing (50001), sceneUsing (50001) });
    // Compared at the end to show that two loads leave the preset's own tree unchanged.
    const auto original = preset->getTree().createCopy();

    for (int load = 0; load < 2; ++load)
    {
        loadPendingPreset (preset);
        settle();
    }

    // The question comes up again in the second load because the preset still lists the generic
    // glove; the first answer was not written into it.
    EXPECT_EQ (chooser.asked, 2);
    EXPECT_TRUE (preset->getTree().isEquivalentTo (original)); // titles, references and glove type untouched

    // Both loads merged the same scenes: the second reused the device the first made.
    ASSERT_EQ (arrangementNode().getNumChildren(), 5);
    ASSERT_EQ (manager().getDeviceManagerTree().getNumChildren(), 1);
    const int deviceId = manager().getDeviceManagerTree().getChild (0)[IDs::DeviceUniqueId];

    for (int i = 1; i <= 4; ++i)
    {
        // Numbering starts over with each load: i from 1 to 4 gives 1, 2, 1, 2.
        EXPECT_EQ (scene (i)[IDs::Title].toString(), "Twice " + juce::String ((i - 1) % 2 + 1));
        EXPECT_EQ (referenceOf (scene (i), IDs::INPUTIDENTIFIER), deviceId);
    }
}

TEST_F (PresetTest, APresetNobodyHoldsIsRefusedWithoutThrowing)
{
    // Lives on the stack with no shared_ptr to it, so load is called directly. The refusal comes
    // before the glove question, hence no question counted below.
    Preset loose { *engine, juce::ValueTree (IDs::PRESET) };

    EXPECT_NO_THROW (loose.load());
    EXPECT_EQ (chooser.asked, 0);
    ASSERT_EQ (alerts.shown.size(), 1u);
    EXPECT_EQ (alerts.shown[0].title, "Could Not Load Preset");
}

TEST_F (PresetTest, TheDefaultGloveTypeSettingAnswersWithoutAsking)
{
    ProvidedSettings settings { *engine };
    settings.setValue (IDs::DefaultGloveType, TestDevice::type.toString()); // not a glove type: the selector asks
    loadPendingPreset (makePreset ("Asked", {}, {}));
    settle();
    EXPECT_EQ (chooser.asked, 1);

    settings.setValue (IDs::DefaultGloveType, IDs::OndoGloveV2Device.toString());
    auto preset =
        makePreset ("Set", { presetDevice (IDs::GenericOndoGlove.toString(), 60001) }, { sceneUsing (60001) });
    loadPendingPreset (preset);
    settle();

    // Still 1 from the first load: with a glove type in the settings, the second load put no
    // question.
    EXPECT_EQ (chooser.asked, 1);
    EXPECT_EQ (preset->loadAttempts, 1); // the 2025 glove is not a kind this test's factory makes: it waits for it
}

TEST_F (PresetTest, SearchWordsMustAllOccurInSomeTextOfThePreset)
{
    manager().registerDeviceKind ({ IDs::OscInterfaceDevice, "OSC Interface", {} }); // named, as the program's
    // The spaces around the creator and the quotes inside the description matter to the cases
    // below.
    juce::ValueTree tree (
        IDs::PRESET,
        { { IDs::Name, "Drum Kit" }, { IDs::Creator, " Ana " }, { IDs::Description, "Tap \"fast\" beats" } });
    juce::ValueTree devices (IDs::DEVICELIST);
    devices.appendChild (juce::ValueTree (IDs::DEVICE, { { IDs::DeviceType, "OscInterfaceDevice" } }), nullptr);
    tree.appendChild (devices, nullptr);
    Preset preset (*engine, tree);
    preset.setTags ("bass, live");
    preset.setRequirements ("MIDI Keyboard");

    // Words may match in different places: "drum" in the name and "bass" in a tag. The two spaces
    // in "DRUM  techno" add an empty word, which matches, so it fails on "techno" alone. Quotes
    // stay part of a word, so "fast" in quotes is found in the description, but "tap fast" in
    // quotes is nowhere. "core" and "user" match by the kind of preset.
    const struct
    {
        const char* search;
        bool user;
        bool passes;
    } cases[] = {
        { "", false, true },
        { "   ", false, true },
        { "drum bass", false, true },
        { "DRUM  techno", false, false },
        { "osc interface", false, true },
        { "keyboard", false, true },
        { "core", false, true },
        { "core", true, false },
        { "USER", true, true },
        { "\"fast\"", false, true },
        { "\"tap fast\"", false, false },
        { "ana", false, true },
    };

    for (const auto& c : cases)
    {
        preset.setUserPreset (c.user);
        EXPECT_EQ (preset.matchesSearch (Preset::getSearchTokens (c.search)), c.passes) << c.search;
    }

    // Two spaces in a row give an empty word between them, a tab divides like a space, and a
    // quoted stretch stays one word with its quotes. Everything is lowered.
    EXPECT_EQ (Preset::getSearchTokens ("Bass  \"Deep House\"\tx"),
               juce::StringArray ({ "bass", "", "\"deep house\"", "x" }));
    EXPECT_TRUE (Preset::getSearchTokens ("").isEmpty());
}

TEST_F (PresetTest, APresetLoadsIntoTheEngineItWasMadeForWhileANewerEngineRuns)
{
    // loadPendingPreset is given no engine, so the preset itself has to lead to the one it was
    // made with.
    auto preset = makePreset ("Mine", {}, { juce::ValueTree (IDs::SCENE) });
    bool loaded = false;
    preset->onPresetLoaded = [&loaded] { loaded = true; };
    const auto before = arrangementNode().getNumChildren();

    {
        // Lives only in this block, so the final checks run on the fixture's project after the
        // newer engine has gone.
        KorvelEngine newer;
        const auto newerArrangements = newer.arrangements().getNumArrangements();
        loadPendingPreset (preset);
        ASSERT_TRUE (testing_support::runMessageLoopUntil ([&loaded] { return loaded; }, 60000));

        // Each engine has a pending preset of its own; this one is still held after its load
        // ended.
        EXPECT_EQ (getPendingPreset (*engine), preset);
        EXPECT_EQ (getPendingPreset (newer), nullptr);
        EXPECT_EQ (newer.arrangements().getNumArrangements(), newerArrangements)
            << "the newer engine's arrangements were not touched";
    }

    ASSERT_EQ (arrangementNode().getNumChildren(), before + 1);
    EXPECT_EQ (scene (before)[IDs::Title].toString(), "Mine");
}

TEST_F (PresetTest, WhatAFileHeldThatWasNotTextIsToldOnceTheGloveQuestionIsAnswered)
{
    testing_support::TemporaryFolder folder;
    // The file's name holds a valid two-byte UTF-8 letter, while the text below has the lone byte
    // E9, which is not UTF-8 although the declaration says so. It is written as raw data to keep
    // that byte as it is.
    const auto file = folder.getChildFile ("Caf\xc3\xa9.preset");
    const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PRESET Name=\"Caf\xe9\"/>\n";
    ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));

    // Counts afresh at each call and by title, so other alerts do not disturb the result.
    const auto notices = [this]
    {
        int count = 0;

        for (const auto& spec : alerts.shown)
            count += spec.title == "File Not Read Whole" ? 1 : 0;

        return count;
    };

    // Read, then loaded while its glove question stays open: nothing told beneath the question.
    chooser.answer = {};
    // Reading succeeds in spite of the bad byte. What was found is kept back until the load has
    // got past its question.
    auto preset = Preset::readPresetFile (*engine, file);
    ASSERT_NE (preset, nullptr);
    loadPendingPreset (preset);
    advance (100);
    settle();
    ASSERT_EQ (chooser.asked, 1);
    EXPECT_EQ (notices(), 0);

    // Answered: the notice follows, naming the file, in words the window's font can draw.
    ASSERT_TRUE (chooser.held != nullptr);
    // Empties held before the callback runs, so a question put during the callback could be stored
    // without being lost.
    std::exchange (chooser.held, nullptr) (TestDevice::type.toString());
    advance (100);
    settle();
    ASSERT_EQ (notices(), 1);
    // The iterator can be used without a check because the assertion above has found exactly one
    // such alert.
    const auto& notice = *std::find_if (alerts.shown.begin(), alerts.shown.end(),
                                        [] (const AlertSpec& a) { return a.title == "File Not Read Whole"; });
    EXPECT_TRUE (notice.message.contains (file.getFullPathName()));
    EXPECT_TRUE (notice.message.contains ("the replacement character (U+FFFD"));
    // The message names the replacement character in words and must not contain the character
    // itself.
    EXPECT_FALSE (notice.message.containsChar (0xfffd));

    // A second load of the same preset tells nothing again.
    chooser.answer = TestDevice::type.toString();
    // With the answer set again this load does not wait at the question, so a repeated notice
    // would have raised the count to 2.
    loadPendingPreset (preset);
    advance (100);
    settle();
    EXPECT_EQ (notices(), 1);
}
