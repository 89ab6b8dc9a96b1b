/*
 * Takes a project's tree through creation, loading, editing, writing as XML and entry in the
 * recent files, on the engine the fixture supplies. A test typically builds a tree, hands it to
 * loadProject and then looks at the devices, the mute flag or the saved flag that follow from it.
 * Trees are shared handles, so a node kept by a test stays the project's own node and changes
 * through it reach the project. Results that arrive on the device thread or through the message
 * loop are checked after settle() or after running that loop.
 */
#include "core/ApplicationSettings.h"
#include "core/ModelIDs.h"
#include "core/UnsavedWork.h"
#include "devices/DeviceIDs.h"
#include "model/MusicIDs.h"
#include "model/Project.h"
#include "model/ProjectFiles.h"
#include "support/EngineTest.h"
#include "support/MessageLoop.h"
#include "support/ProvidedSettings.h"
#include "support/ScopedFileSizeLimit.h"
#include "support/TemporaryUserFolders.h"

#include <vector>

namespace
{
// Tests make their Project themselves, so one can look at the engine while it has none and others
// can put ProvidedSettings in place first.
class ProjectTest : public EngineTest
{
protected:
    // Resolves against the temporary root, so slashes in the path name subfolders; it only builds
    // the path and creates nothing on disk.
    juce::File fileNamed (const juce::String& relativePath) { return folders.getRoot().getChildFile (relativePath); }

    // The child handle refers to the node inside the tree, so devices appended to it are part of
    // the tree returned.
    juce::ValueTree projectWithDevices (int numDevices)
    {
        auto tree = Project::createEmptyProjectTree();
        auto devices = tree.getChildWithName (IDs::DEVICEMANGER);

        for (int i = 0; i < numDevices; ++i)
            devices.appendChild (TestDevice::makeNode(), nullptr);

        return tree;
    }

    TemporaryUserFolders folders;
};

// Notes how many devices exist at the moment of each projectLoaded call, which makes the order of
// device creation and notification testable.
struct LoadRecorder : Project::Listener
{
    explicit LoadRecorder (DeviceManager& devicesToCount) : devices (devicesToCount) {}

    void projectLoaded (juce::ValueTree& root) override
    {
        // Copying a ValueTree copies a handle to the same node, so a recorded root can later be
        // compared by identity.
        roots.push_back (root);
        devicesAtLoad.push_back (devices.getDevices().size());
    }

    DeviceManager& devices;
    std::vector<juce::ValueTree> roots;
    std::vector<size_t> devicesAtLoad;
};
} // namespace

TEST_F (ProjectTest, NewProjectIsAnUntitledSavedKorvelTreeWithBothManagers)
{
    // With no Project on the engine the lookup gives null and the name falls back to the untitled
    // one; constructing a Project is what makes findIn return it.
    EXPECT_EQ (Project::findIn (*engine), nullptr);
    EXPECT_EQ (getProjectName (*engine), "Untitled Project");

    Project project { *engine };
    EXPECT_EQ (Project::findIn (*engine), &project);
    EXPECT_TRUE (project.isSaved());
    EXPECT_FALSE (project.hasFile());
    EXPECT_EQ (getProjectName (*engine), "Untitled Project");

    const auto& root = project.getTree();
    EXPECT_EQ (root.getType(), IDs::KORVEL);
    // The position matters as well as the value: a tree keeps its properties in order, and the
    // written XML is expected to begin with the version attribute.
    EXPECT_EQ (root.getPropertyName (0), IDs::version);
    EXPECT_EQ (root.getProperty (IDs::version).toString(), "2.0.5");
    EXPECT_FALSE ((bool) root.getProperty (IDs::GlobalMute));
    EXPECT_FALSE ((bool) root.getProperty (IDs::PerformMode));
    EXPECT_EQ (root.getNumProperties(), 3);
    EXPECT_TRUE (root.getChildWithName (IDs::ARRANGEMENTMANAGER).isValid());
    EXPECT_TRUE (root.getChildWithName (IDs::DEVICEMANGER).isValid());

    // Setting the path is enough to change the name, which keeps its extension; the test writes no
    // file there.
    project.setFile (fileNamed ("Show.korvel"));
    EXPECT_EQ (getProjectName (*engine), "Show.korvel");
}

TEST_F (ProjectTest, LoadingReplacesTheDevicesStampsTheVersionAndShapesTheRoot)
{
    Project project { *engine };
    LoadRecorder recorder { manager() };
    project.addListener (&recorder);
    project.loadProject (projectWithDevices (1));
    // The copy lets the old device be looked for after the second load has rebuilt the list.
    auto oldDevice = manager().getDevices().at (0);

    juce::ValueTree older (IDs::KORVEL);
    // This root is wrong in several ways at once: an unknown property, an old version, the wrong
    // order and no arrangement manager. Loading has to turn its four properties into three, in the
    // order version, GlobalMute, PerformMode, and add the missing child.
    older.setProperty ("Stray", 1, nullptr)
        .setProperty (IDs::PerformMode, true, nullptr)
        .setProperty (IDs::version, "1.9.0", nullptr)
        .setProperty (IDs::GlobalMute, true, nullptr);
    auto devices = juce::ValueTree (IDs::DEVICEMANGER);
    devices.appendChild (TestDevice::makeNode(), nullptr);
    devices.appendChild (TestDevice::makeNode(), nullptr);
    older.appendChild (devices, nullptr);

    // Marked as saved first, so that the unsaved state checked at the end comes from the second
    // load and is not left over from the first.
    project.setSaved (true);
    project.loadProject (older);

    // Comparing ValueTrees with == tests for the same node, not equal content. The project takes
    // over the given tree and reshapes it in place, which is why the checks below read from the
    // caller's own handle.
    EXPECT_EQ (project.getTree(), older);
    EXPECT_EQ (older.getNumProperties(), 3);
    EXPECT_EQ (older.getPropertyName (0), IDs::version);
    EXPECT_EQ (older.getPropertyName (1), IDs::GlobalMute);
    EXPECT_EQ (older.getPropertyName (2), IDs::PerformMode);
    EXPECT_EQ (older.getProperty (IDs::version).toString(), "2.0.5");
    EXPECT_TRUE ((bool) older.getProperty (IDs::PerformMode));
    EXPECT_TRUE (older.getChildWithName (IDs::ARRANGEMENTMANAGER).isValid());
    // The root's GlobalMute reaches the flag by way of the device thread, so the flag may be read
    // only after that has caught up.
    settle();
    EXPECT_TRUE (flags().globalMute.load());

    const auto now = manager().getDevices();
    ASSERT_EQ (now.size(), 2u);
    EXPECT_EQ (std::find (now.begin(), now.end(), oldDevice), now.end());
    EXPECT_EQ (now[0]->getTree(), devices.getChild (0));
    EXPECT_EQ (manager().getDeviceManagerTree(), devices);

    // Listeners bind after the devices exist.
    ASSERT_EQ (recorder.roots.size(), 2u);
    // Index 0 belongs to the one-device load and index 1 to this one; the recorder was added after
    // the project's construction, so there is one entry for each loadProject call.
    EXPECT_EQ (recorder.roots[1], older);
    EXPECT_EQ (recorder.devicesAtLoad[1], 2u);
    EXPECT_FALSE (project.isSaved());
    // The recorder is declared after the project and so is destroyed before it; it has to be
    // unregistered while both still exist.
    project.removeListener (&recorder);
}

// The flag changes on the device thread, in turn with what the outputs were asked before and after.
TEST_F (ProjectTest, GlobalMuteFlagFollowsTheRootOnTheDeviceThread)
{
    Project project { *engine };
    project.loadProject (Project::createEmptyProjectTree());
    settle();
    EXPECT_FALSE (flags().globalMute.load());

    std::vector<bool> seen;
    // The reading is queued, not taken at once, so each one runs between the tree changes made
    // before and after it. The vector is filled on the device thread and is read here only after
    // settle().
    const auto seeOnTheDeviceThread = [&]
    { manager().callOnDeviceThread ([&] { seen.push_back (flags().globalMute); }); };

    seeOnTheDeviceThread();
    project.getTree().setProperty (IDs::GlobalMute, true, nullptr);
    seeOnTheDeviceThread();
    project.getTree().setProperty (IDs::GlobalMute, false, nullptr);
    seeOnTheDeviceThread();

    // A GlobalMute deeper in the tree is something else.
    project.getTree().getChildWithName (IDs::ARRANGEMENTMANAGER).setProperty (IDs::GlobalMute, true, nullptr);
    seeOnTheDeviceThread();

    EXPECT_FALSE (flags().globalMute.load()) << "before the device thread comes to it";
    settle();
    // Were the flag written directly when the property changes, all four readings would run after
    // the last change and see false. The true in second place shows that the change took its turn
    // in the queue; the last false shows that the nested property was ignored.
    EXPECT_EQ (seen, (std::vector<bool> { false, true, false, false }));
}

TEST_F (ProjectTest, TreeThatIsNotAProjectOpensAnEmptyProjectInstead)
{
    Project project { *engine };
    // A path and a device are put in place so that the fallback has something to clear.
    project.setFile (fileNamed ("Preset.korvel"));
    project.loadProject (projectWithDevices (1));

    // The preset has a device manager child like a real project, so it is its root type that gets
    // it turned down.
    juce::ValueTree preset ("PRESET");
    preset.appendChild (juce::ValueTree (IDs::DEVICEMANGER), nullptr);

    testing::internal::CaptureStderr();
    project.loadProject (preset);
    const auto report = testing::internal::GetCapturedStderr();

    EXPECT_NE (report.find ("PRESET"), std::string::npos) << report;
    EXPECT_EQ (project.getTree().getType(), IDs::KORVEL);
    EXPECT_EQ (project.getTree().getChildWithName (IDs::DEVICEMANGER).getNumChildren(), 0);
    EXPECT_TRUE (manager().getDevices().empty());
    // The path goes too; if it were kept, the empty project would still be tied to Preset.korvel.
    EXPECT_FALSE (project.hasFile());
}

TEST_F (ProjectTest, ProjectWithDevicesIsWrittenAsXmlAndReadBackEqual)
{
    Project project { *engine };
    project.loadProject (projectWithDevices (3));
    // The name holds an ampersand, quotes and angle brackets, which XML has to escape, so it also
    // tests that the text survives the round trip.
    project.getTree()
        .getChildWithName (IDs::DEVICEMANGER)
        .getChild (1)
        .setProperty (IDs::UserDeviceName, "Drum & \"Pad\" <2>", nullptr);
    // The test creates neither of the two folders, so the write has to make them.
    const auto file = fileNamed ("Shows/2025/Tour.korvel");

    ASSERT_FALSE (project.isSaved());
    // Only the engine and the tree are passed, yet the project becomes saved; the assertion before
    // it shows that it was not saved already.
    ASSERT_TRUE (writeValueTreeToXmlFile (*engine, project.getTree(), file, true));
    EXPECT_TRUE (project.isSaved());

    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<KORVEL version=\"2.0.5\""));
    // With each CRLF pair taken out, a line feed that remains would be a bare one.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));

    // Attribute lists of long elements wrap at 60 characters.
    juce::StringArray lines;
    // The second argument is a set of break characters, not one separator, so each CRLF yields an
    // empty token between its two characters; these are removed next.
    lines.addTokens (text, "\r\n", {});
    lines.removeEmptyStrings();
    EXPECT_GT (lines.size(), 8);

    auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    const auto readBack = juce::ValueTree::fromXml (*xml);
    // This compares content, since the tree read back is a separate set of nodes and == would be
    // false.
    EXPECT_TRUE (readBack.isEquivalentTo (project.getTree()));
    EXPECT_EQ (readBack.getChildWithName (IDs::DEVICEMANGER).getNumChildren(), 3);

    // Loading what was read gives the same devices, with the same ids.
    std::vector<int> ids;
    // The ids are gathered before the reload because loadProject replaces the device list.
    // Comparing the vectors checks the order as well as the ids.
    for (auto& d : manager().getDevices())
        ids.push_back (d->getUniqueId());

    project.loadProject (readBack);
    std::vector<int> reloaded;
    for (auto& d : manager().getDevices())
        reloaded.push_back (d->getUniqueId());

    EXPECT_EQ (reloaded, ids);
    EXPECT_EQ (manager().getDevices()[1]->getProperty (IDs::UserDeviceName).toString(), "Drum & \"Pad\" <2>");

    // Any change afterwards makes the project unsaved again.
    project.setSaved (true);
    project.getTree().getChildWithName (IDs::DEVICEMANGER).getChild (0).setProperty (IDs::Mute, true, nullptr);
    EXPECT_FALSE (project.isSaved());
}

TEST_F (ProjectTest, WriteThatFailsHalfwayLeavesTheEarlierFileWhole)
{
    ProvidedSettings settings { *engine };
    Project project { *engine };
    project.loadProject (projectWithDevices (1));
    const auto file = fileNamed ("Live.korvel");
    ASSERT_TRUE (writeValueTreeToXmlFile (*engine, project.getTree(), file, true));
    const auto good = file.loadFileAsString();
    // The successful write above has listed the file, so the list is emptied to let the zero at
    // the end speak for the failed write alone.
    settings.getRecentFiles().clear();

    // A much larger project that the disk has no room for: writes past 2 KB fail.
    for (int i = 0; i < 200; ++i)
        project.getTree()
            .getChildWithName (IDs::ARRANGEMENTMANAGER)
            .appendChild (
                juce::ValueTree ("ARRANGEMENT").setProperty ("Name", "Arrangement " + juce::String (i), nullptr),
                nullptr);

    // Starts as true so that only the write itself can make it false.
    auto written = true;
    std::string report;

    {
        // Each of the 200 arrangements needs at least 35 characters, about 7000 bytes in all, so
        // the write must run into the 2048 byte limit. The limit ends with this block, before the
        // file is read back.
        ScopedFileSizeLimit fullDisk (2048);
        ASSERT_TRUE (fullDisk.isActive());
        testing::internal::CaptureStderr();
        written = writeValueTreeToXmlFile (*engine, project.getTree(), file, true);
        report = testing::internal::GetCapturedStderr();
    }

    EXPECT_FALSE (written);
    EXPECT_NE (report.find ("could not be written"), std::string::npos) << report;
    EXPECT_EQ (file.loadFileAsString(), good);
    // The first write had marked the project saved and the added arrangements undid that; a failed
    // write must not mark it saved again.
    EXPECT_FALSE (project.isSaved());
    EXPECT_EQ (settings.getRecentFiles().getNumFiles(), 0);

    // No half-written temporary file is left beside it.
    EXPECT_EQ (folders.getRoot().findChildFiles (juce::File::findFiles, false, "*.korvel").size(), 1);
}

TEST_F (ProjectTest, InvalidTreeOrNoPathWritesNothing)
{
    const auto file = fileNamed ("Nothing.korvel");
    // Each call has just one thing wrong: here the tree is invalid and the path good, below the
    // tree is good and the path empty.
    EXPECT_FALSE (writeValueTreeToXmlFile (*engine, {}, file, true));
    EXPECT_FALSE (file.exists());
    EXPECT_FALSE (writeValueTreeToXmlFile (*engine, Project::createEmptyProjectTree(), {}, true));
}

TEST_F (ProjectTest, OnlyProjectFilesOutsideTheAutoSaveFolderEnterTheRecentFiles)
{
    ProvidedSettings settings { *engine };
    settings.getRecentFiles().clear();
    const auto tree = Project::createEmptyProjectTree();

    // The extension must match in lower case, and AutoSave is excluded at any depth, while a file
    // directly in the Korvel folder is listed.
    for (auto [path, listed] : std::vector<std::pair<const char*, bool>> {
             { "a/Show.korvel", true },
             { "a/Old.krv", true },
             { "a/Upper.KORVEL", false },
             { "a/Glove.device", false },
             { "a/NoExtension", false },
             { "Korvel/AutoSave/Show [Auto-saved].korvel", false },
             { "Korvel/AutoSave/deeper/Show.korvel", false },
             { "Korvel/Show.korvel", true },
         })
    {
        const auto file = fileNamed (path);
        ASSERT_TRUE (writeValueTreeToXmlFile (*engine, tree, file, false)) << path;
        // A newly listed file goes to the front, so index 0 tells whether this write entered the
        // list. After Upper.KORVEL, for example, the front is still Old.krv. The write succeeds in
        // either case.
        EXPECT_EQ (settings.getRecentFiles().getFile (0) == file, listed) << path;
    }

    // The three are a/Show.korvel, a/Old.krv and Korvel/Show.korvel; the first and last share a
    // file name but count as separate entries because the whole path is compared.
    EXPECT_EQ (settings.getRecentFiles().getNumFiles(), 3);

    // Writing a listed file again moves it to the front.
    writeValueTreeToXmlFile (*engine, tree, fileNamed ("a/Show.korvel"), false);
    EXPECT_EQ (settings.getRecentFiles().getFile (0), fileNamed ("a/Show.korvel"));
    EXPECT_EQ (settings.getRecentFiles().getNumFiles(), 3);
}

TEST_F (ProjectTest, AnEleventhRecentFilePushesTheOldestOut)
{
    {
        // These settings are destroyed at the end of the block, which plays the part of the
        // program's exit before the list is read again below.
        ProvidedSettings settings { *engine };
        settings.getRecentFiles().clear();
        const auto tree = Project::createEmptyProjectTree();

        for (int i = 1; i <= 11; ++i)
            ASSERT_TRUE (
                writeValueTreeToXmlFile (*engine, tree, fileNamed ("Show " + juce::String (i) + ".korvel"), false));

        auto& recent = settings.getRecentFiles();
        // Eleven files go in and ten stay: Show 11 is at index 0, Show 2 at index 9, and Show 1
        // has dropped out.
        ASSERT_EQ (recent.getNumFiles(), 10);
        EXPECT_EQ (recent.getFile (0), fileNamed ("Show 11.korvel"));
        EXPECT_EQ (recent.getFile (9), fileNamed ("Show 2.korvel"));

        // Opening a listed project moves it to the front without growing the list.
        juce::ValueTree read;
        ASSERT_TRUE (loadValueTreeFromXmlFile (*engine, fileNamed ("Show 5.korvel"), read, "*.krv"));
        EXPECT_EQ (recent.getFile (0), fileNamed ("Show 5.korvel"));
        EXPECT_EQ (recent.getNumFiles(), 10);
    }

    // The list is stored at exit and read at the next start; files gone by then are dropped.
    ASSERT_TRUE (fileNamed ("Show 3.korvel").deleteFile());
    // Whether they are there is looked at off the message thread, as the program asks once the settings are read.
    ProvidedSettings restarted { *engine };
    restarted.getRecentFiles().lookAtFiles (engine->getUnsavedWork().getFileWork(), true);
    // The answer about missing files comes back through the message loop, so the loop has to run
    // until the stored ten have become nine, for at most 30 seconds.
    EXPECT_TRUE (
        testing_support::runMessageLoopUntil ([&] { return restarted.getRecentFiles().getNumFiles() == 9; }, 30000));
    EXPECT_EQ (restarted.getRecentFiles().getNumFiles(), 9);
    // The order survives the restart: the project opened last is still in front.
    EXPECT_EQ (restarted.getRecentFiles().getFile (0), fileNamed ("Show 5.korvel"));
}

TEST_F (ProjectTest, SwitchingScenesAndAGloveNotingHowItConnectedAreNoEdits)
{
    Project project { *engine };
    project.loadProject (projectWithDevices (1));
    project.setSaved (true);
    auto device = project.getTree().getChildWithName (IDs::DEVICEMANGER).getChild (0);
    juce::ValueTree arrangement (IDs::ARRANGEMENT);
    project.getTree().getChildWithName (IDs::ARRANGEMENTMANAGER).appendChild (arrangement, nullptr);
    // Appending the arrangement was itself an edit, so the project is marked saved again before
    // the changes under test.
    project.setSaved (true);

    arrangement.setProperty (IDs::CurrentScene, 1, nullptr);
    EXPECT_TRUE (project.isSaved()) << "switching scenes is playing, not editing";

    device.setProperty (IDs::SensorModuleConnectionType, 2, nullptr);
    EXPECT_TRUE (project.isSaved()) << "connecting is not an edit";

    // The same device node with another property does count, so device nodes are not ignored as a
    // whole.
    device.setProperty (IDs::UserDeviceName, "Left Hand", nullptr);
    EXPECT_FALSE (project.isSaved());
}

TEST_F (ProjectTest, WhatPlayingOrLookingChangesIsNoEditButTheSameNameElsewhereAndEveryUserChangeAre)
{
    Project project { *engine };
    project.loadProject (projectWithDevices (1));
    auto device = project.getTree().getChildWithName (IDs::DEVICEMANGER).getChild (0);

    // A scene as a project holds it, with one node of each kind that has live properties.
    juce::ValueTree arrangement (IDs::ARRANGEMENT), scene (IDs::SCENE), mappingInput (IDs::MAPPINGINPUT),
        mappingOutput (IDs::MAPPINGOUTPUT), midiOutput (IDs::MIDIOUTPUT), instrument (IDs::INSTRUMENT),
        chordList (IDs::CHORDLIST), chord (IDs::CHORD), melodyList (IDs::MELODYLIST), melody (IDs::MELODY);
    // The arrangement joins the project first, so the nodes added below it become part of the live
    // tree and changes to them reach the project.
    project.getTree().getChildWithName (IDs::ARRANGEMENTMANAGER).appendChild (arrangement, nullptr);
    arrangement.appendChild (scene, nullptr);
    scene.getOrCreateChildWithName (IDs::MAPPINGINPUTLIST, nullptr).appendChild (mappingInput, nullptr);
    scene.getOrCreateChildWithName (IDs::MAPPINGOUTPUTLIST, nullptr).appendChild (mappingOutput, nullptr);
    mappingOutput.appendChild (midiOutput, nullptr);
    scene.getOrCreateChildWithName (IDs::INSTRUMENTLIST, nullptr).appendChild (instrument, nullptr);
    instrument.appendChild (chordList, nullptr);
    chordList.appendChild (chord, nullptr);
    instrument.appendChild (melodyList, nullptr);
    melodyList.appendChild (melody, nullptr);

    // Node type and property decide together: CurrentRow is no edit on an instrument but is one on
    // a scene, and Display is no edit on a MIDI output but is one on a mapping input.
    struct Case
    {
        juce::ValueTree node;
        juce::Identifier property;
        bool isEdit;
    };

    const Case cases[] = {
        // Played.
        { mappingInput, IDs::InputMessageSent, false },
        { mappingInput, IDs::AltInputMessageEnded, false },
        { arrangement, IDs::CurrentScene, false },
        { scene, IDs::SendInitialisers, false },
        { instrument, IDs::ChordPlayed, false },
        { instrument, IDs::CurrentRow, false },
        { instrument, IDs::CurrentColumn, false },
        { device, IDs::SensorModuleConnectionType, false },
        { device, IDs::DeviceInputsUpdated, false },
        // Looked at, listened to, asked for by hand.
        { mappingInput, IDs::SelectedAsCurrentMovementSignalSource, false },
        { mappingInput, IDs::SendMessageButtonPressed, false },
        { mappingOutput, IDs::SendMessageButtonPressed, false },
        { mappingOutput, IDs::Select, false },
        { midiOutput, IDs::Display, false },
        { midiOutput, IDs::Select, false },
        { instrument, IDs::CurrentChord, false },
        { instrument, IDs::CurrentMelody, false },
        { instrument, IDs::StopAllChords, false },
        { chord, IDs::SendChord, false },
        { chord, IDs::ChordShortName, false },
        { melody, IDs::PlayCurrentMelody, false },
        { scene, IDs::SelectAll, false },
        { project.getTree().getChildWithName (IDs::DEVICEMANGER), IDs::CurrentDevice, false },
        // The same names where they are settings, and the user's changes.
        { scene, IDs::CurrentRow, true },
        { mappingInput, IDs::Display, true },
        { project.getTree().getChildWithName (IDs::ARRANGEMENTMANAGER), IDs::CurrentArrangement, true },
        { instrument, IDs::Name, true },
        { instrument, IDs::MidiChannel, true },
        { instrument, IDs::Mute, true },
        { chord, IDs::Velocity, true },
        { melody, IDs::NoteOrder, true },
        { mappingOutput, IDs::Name, true },
        { midiOutput, IDs::Channel, true },
        { scene, IDs::Title, true },
        { device, IDs::UserDeviceName, true },
        { project.getTree(), IDs::GlobalMute, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.node.getType().toString() + "." + c.property.toString());
        // Reset for each case, since an edit leaves the project unsaved and the next live property
        // would then appear to have done it.
        project.setSaved (true);
        // Asks the rule directly; the check after the message shows that the project applies the
        // same rule to real notifications.
        EXPECT_EQ (Project::isEdit (c.node, c.property), c.isEdit);
        // The case is const and sending a message is not, so a second handle to the same node is
        // used.
        auto node = c.node;
        // Notifies listeners without setting a value, so a case needs no value that differs from
        // the present one.
        node.sendPropertyChangeMessage (c.property);
        EXPECT_EQ (project.isSaved(), ! c.isEdit);
    }

    // Adding, removing or moving a node always is.
    project.setSaved (true);
    // The chord has properties that are no edits, but a child added to it still makes the project
    // unsaved.
    chord.appendChild (juce::ValueTree (IDs::NOTELIST), nullptr);
    EXPECT_FALSE (project.isSaved());
}
