/*
 * Runs the application's commands through its command manager and checks what comes of them:
 * alerts, file choosers, tool windows, the project tree and files on disk. The fixture starts the
 * program with the crash-report question settled, then puts scripted alerts and file choosers in
 * place of its own. A test sets the answers those are to give, runs a command, lets messages and
 * file work finish, and reads what the scripted parts recorded. Some tests go further and send
 * mouse events to real windows, or hold a question or a folder's work open to look at the state in
 * between.
 */
#include "app/ApplicationTest.h"
#include "app/CommandActions.h"
#include "app/KorvelWindow.h"
#include "devices/DeviceIDs.h"
#include "devices/DeviceManager.h"
#include "devices/GloveTypeChooser.h"
#include "model/ArrangementManager.h"
#include "model/AutoSaver.h"
#include "model/UndoController.h"
#include "platform/InstalledResources.h"
#include "presets/Preset.h"
#include "service/network/DuverConfigurationComponent.h"
#include "service/wifi/WifiAnalyserComponent.h"
#include "support/FileWorkWaits.h"
#include "support/NestedXml.h"
#include "support/ScriptedAlerts.h"
#include "support/ScriptedFileChoosers.h"
#include "support/TemporaryFolder.h"
#include "support/TestDevice.h"
#include "ui/ApplicationCommands.h"
#include "ui/DialogWindowManager.h"
#include "ui/KorvelPreferencesPanel.h"
#include "ui/StyleGuideComponent.h"
#include "ui/UserInterface.h"
#include "ui/WelcomeComponent.h"
#include "ui/WindowAlerts.h"
#include "ui/devices/DeviceComponent.h"
#include "ui/devices/DeviceLogComponent.h"
#include "ui/mapping/OscDestinationListComponent.h"
#include "ui/scene/ArrangementManagerComponent.h"
#include "ui/scene/MappingOverviewComponent.h"
#include "ui/scene/SceneItemSelection.h"

#include <optional>

namespace
{
class CommandActionTest : public ApplicationTest
{
protected:
    void SetUp() override
    {
        // Must be set before the start, because construct() reads it once to register the test
        // device kind with the new engine.
        makesTestDevices = true;
        component = startShowingMainComponent();
        // A failed start ends the set-up here, before the lines below use the engine.
        ASSERT_NE (component, nullptr);
        alerts = std::make_unique<ScriptedAlerts> (*app->getEngine());
        provideToEngine<FileChoosers> (choosers);
    }

    /** Writes a file, making its folder first. */
    static bool write (const juce::File& file, const juce::String& text)
    {
        return file.getParentDirectory().createDirectory().wasOk() && file.replaceWithText (text);
    }

    // Copied as the fixture is built, before a test body can replace the functions. The clipboard
    // is reached through a static call and so is not tied to one fixture; TearDown puts this copy
    // back.
    const CommandActions::SceneClipboard sceneEditorsClipboard = CommandActions::getSceneClipboard();

    void TearDown() override
    {
        // The shared state is restored while the application still exists, since clearing the
        // scene item clipboard needs its engine. The scripted alerts go next, and the base class
        // stops the program last.
        CommandActions::getSceneClipboard() = sceneEditorsClipboard;
        clearSceneItemClipboard (*app->getEngine());
        InstalledResources::redirectBaseFolder ({});
        alerts = nullptr;
        ApplicationTest::TearDown();
    }

    /** Invokes the command and lets its dialogs, alerts and file work answer. */
    bool run (juce::CommandID command)
    {
        // The result is whether the command was handled, taken before the waiting starts. It says
        // nothing of how the work ended, so tests look at alerts and files for that.
        const auto done = invoke (command);
        waitForFileWork();
        return done;
    }

    /** The content of the tool window opened last, and its title. */
    juce::Component* lastToolWindowContent (juce::String* title = nullptr)
    {
        auto* windows = UserInterface::serviceOf<DialogWindowManager> (*app->getEngine());

        // The last entry can be null after its window was closed, so an empty list is not the only
        // case to rule out. When nullptr is returned, the caller's title is left as it was.
        if (windows == nullptr || windows->getWindows().isEmpty() || windows->getWindows().getLast() == nullptr)
            return nullptr;

        auto* window = windows->getWindows().getLast().getComponent();

        if (title != nullptr)
            *title = window->getName();

        return window->getContentComponent();
    }

    // Fetched from the project at each call rather than kept. If the project has no such child the
    // result is an invalid tree, which counts zero children.
    juce::ValueTree devicesNode() { return app->getProjectTree().getChildWithName (IDs::DEVICEMANGER); }
    juce::ValueTree arrangementsNode() { return app->getProjectTree().getChildWithName (IDs::ARRANGEMENTMANAGER); }

    KorvelComponent* component = nullptr;
    std::unique_ptr<ScriptedAlerts> alerts; // after the start, which hands the program's own alerts to its engine
    ScriptedFileChoosers choosers;          // handed to the program's engine at the start
    testing_support::TemporaryFolder files;
};

/** Answers the glove question with the test device's type. */
struct TestDeviceChooser final : GloveTypeChooser
{
    explicit TestDeviceChooser (Engine& engine) : handed (engine, this) {}

    void chooseGloveType (std::function<void (juce::String)> onChosen) override
    {
        // Calls back before returning, so a test with this chooser gets its answer at once and has
        // no question to wait for.
        onChosen (TestDevice::type.toString());
    }

    testing_support::HandedPart<GloveTypeChooser> handed;
};
} // namespace

// Goes through the ways an import can end: a well-formed file of the wrong kind, a file that
// cannot be parsed, two cancelled choosers, and lastly a good file whose id is already taken. The
// first four must leave the project without devices.
TEST_F (CommandActionTest, LoadDeviceRefusesOtherTreesAndGivesAnImportedDeviceAFreshId)
{
    const auto arrangementFile = files.getChildFile ("Set.arrangement");
    ASSERT_TRUE (write (arrangementFile, "<ARRANGEMENT Name=\"Set\"/>"));
    const auto unreadable = files.getChildFile ("Broken.device");
    // The text stops right after the equals sign, so the parser finds no quote where the value
    // should begin. That is the reason the expected message gives.
    ASSERT_TRUE (write (unreadable, "<DEVICE DeviceType="));

    struct Case
    {
        juce::File chosen;
        // A null title marks a case in which no alert may appear.
        const char* title;
        juce::String message;
    };

    // A cancelled file chooser (no file chosen) is no failure: nothing is shown, each time. A file not read says
    // which, and why.
    for (const auto& c : { Case { arrangementFile, "Device Import Failed", "The file did not contain a valid Device" },
                           Case { unreadable, "Device Load Failed",
                                  "The device could not be loaded. Korvel could not open \"" +
                                      unreadable.getFullPathName() + "\": a value of <DEVICE> is not in quotes." },
                           Case { {}, nullptr, {} }, Case { {}, nullptr, {} } })
    {
        SCOPED_TRACE (c.chosen.getFileName());
        // The record of alerts grows over the whole test, so it is emptied for each case to make
        // the count of one mean this case alone.
        alerts->shown.clear();
        choosers.answerWith = c.chosen;
        EXPECT_TRUE (run (CommandIDs::loadDevice));
        EXPECT_EQ (devicesNode().getNumChildren(), 0);

        if (c.title == nullptr)
        {
            EXPECT_TRUE (alerts->shown.empty()) << alerts->shown[0].title;
            continue;
        }

        ASSERT_EQ (alerts->shown.size(), 1u);
        EXPECT_EQ (alerts->shown[0].title, c.title);
        EXPECT_EQ (alerts->shown[0].message, c.message);
    }

    EXPECT_EQ (choosers.asked.back().wildcard, "*.device");

    // A device file whose id an existing device already has: both devices exist afterwards, under different ids.
    auto existing = engine().devices().createDevice (TestDevice::makeNode());
    ASSERT_NE (existing, nullptr);
    const auto existingId = existing->getUniqueId();
    // A deep copy, so the new name below does not reach the existing device. It keeps that
    // device's id, and this is what makes the two collide on import.
    auto saved = existing->getTree().createCopy();
    saved.setProperty (IDs::UserDeviceName, "Left hand", nullptr);
    const auto deviceFile = files.getChildFile ("Left.device");
    ASSERT_TRUE (write (deviceFile, saved.toXmlString()));

    alerts->shown.clear();
    choosers.answerWith = deviceFile;
    EXPECT_TRUE (run (CommandIDs::loadDevice));
    EXPECT_TRUE (alerts->shown.empty());

    ASSERT_EQ (devicesNode().getNumChildren(), 2);
    // The existing device is child 0, and the import is appended after it.
    const auto imported = devicesNode().getChild (1);
    EXPECT_NE ((int) imported[IDs::DeviceUniqueId], existingId);
    // A fresh id lies from 10000 to 65534, both ends included.
    EXPECT_GE ((int) imported[IDs::DeviceUniqueId], 10000);
    EXPECT_LE ((int) imported[IDs::DeviceUniqueId], 65534);
    EXPECT_EQ (imported[IDs::UserDeviceName].toString(), "Left hand");
    // Looking the device up by its new id shows that the engine made a device for the imported
    // node, and did not just store the node.
    EXPECT_NE (engine().devices().getDeviceWithUniqueId (imported[IDs::DeviceUniqueId]), nullptr);
}

// Two devices are made so that the choice matters: the second is renamed and picked, and its name
// must be the one found in the written file. The same command is then cancelled.
TEST_F (CommandActionTest, SaveDeviceAsksForOneOfTheProjectsDevicesAndWritesItsTree)
{
    auto first = engine().devices().createDevice (TestDevice::makeNode());
    auto second = engine().devices().createDevice (TestDevice::makeNode());
    ASSERT_NE (second, nullptr);
    second->getTree().setProperty (IDs::UserDeviceName, "Right hand", nullptr);

    const auto target = files.getChildFile ("Right.device");
    choosers.answerWith = target;
    // The result 1 stands for "ok" and 0 for "cancel", although "ok" comes first among the
    // buttons. The text "1" picks the second device in the box, counting from zero.
    alerts->answerWith = 1;
    alerts->typedTexts = { "1" };
    EXPECT_TRUE (run (CommandIDs::saveDevice));
    waitForFileWork();

    ASSERT_EQ (alerts->shown.size(), 1u);
    const auto& question = alerts->shown[0];
    EXPECT_EQ (question.title, "Choose the device you wish to save the calibration for...");
    EXPECT_EQ (question.message, "Please select the device from the list below");
    ASSERT_EQ (question.comboBoxes.size(), 1u);
    EXPECT_EQ (question.comboBoxes[0].name, "option");
    EXPECT_EQ (question.comboBoxes[0].label, "Devices:");
    // The items are the devices' user names in the project's order, so a position in the box is
    // also a position among the devices.
    EXPECT_EQ (question.comboBoxes[0].items,
               juce::StringArray (first->getTree()[IDs::UserDeviceName].toString(), "Right hand"));
    ASSERT_EQ (question.buttons.size(), 2u);
    EXPECT_EQ (question.buttons[0].text, "ok");
    EXPECT_EQ (question.buttons[1].text, "cancel");

    ASSERT_EQ (choosers.asked.size(), 1u);
    EXPECT_EQ (choosers.asked[0].wildcard, "*.device");
    // The file is parsed again instead of compared as text, so the check does not hang on how the
    // XML is laid out. A file that is missing or not XML gives nullptr.
    const auto written = juce::parseXML (target);
    ASSERT_NE (written, nullptr);
    EXPECT_EQ (juce::ValueTree::fromXml (*written)[IDs::UserDeviceName].toString(), "Right hand");
    EXPECT_NE (app->getProject().getFile(), target) << "an exported device never becomes the project's file";

    // "cancel" saves nothing.
    alerts->answerWith = 0;
    // Emptied so that the chooser from the first save cannot be taken for one opened after the
    // cancel.
    choosers.asked.clear();
    EXPECT_TRUE (run (CommandIDs::saveDevice));
    EXPECT_TRUE (choosers.asked.empty());
}

// A round trip through one file: the arrangement is given a scene and a mapping input, exported,
// and imported again beside the original. Files that hold no arrangement are tried afterwards.
TEST_F (CommandActionTest, ExportThenImportOfAnArrangementAddsAnIdenticalCopyThatBecomesCurrent)
{
    auto& arrangements = engine().arrangements();
    arrangements.getArrangement().addScene ("Verse");
    ASSERT_TRUE (run (CommandIDs::newMappingInput));
    testing_support::pumpMessages();

    // A separate copy of the state before the export. The live tree is shared with the project and
    // would follow later changes.
    const auto original = arrangements.getCurrentArrangementTree().createCopy();
    ASSERT_EQ (arrangementsNode().getNumChildren(), 1);

    const auto file = files.getChildFile ("Show.arrangement");
    choosers.answerWith = file;
    EXPECT_TRUE (run (CommandIDs::exportArrangement));
    waitForFileWork();
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (choosers.asked.back().wildcard, "*.arrangement");
    EXPECT_NE (app->getProject().getFile(), file);

    // The chooser still answers with the file just exported, so the import reads back what the
    // export wrote.
    EXPECT_TRUE (run (CommandIDs::importArrangement));
    testing_support::pumpMessages();

    ASSERT_EQ (arrangementsNode().getNumChildren(), 2);
    // The import is appended at index 1 and becomes the current arrangement; the original stays at
    // 0.
    EXPECT_EQ (arrangements.getCurrentArrangementIndex(), 1);
    // Equivalence compares types, properties and children all the way down, not whether both are
    // the same node. Both trees are printed on failure, as the bare result would not show where
    // they differ.
    EXPECT_TRUE (arrangementsNode().getChild (1).isEquivalentTo (original))
        << arrangementsNode().getChild (1).toXmlString() << original.toXmlString();
    EXPECT_TRUE (alerts->shown.empty());

    // A file of another kind, and a dismissed dialog, are both told.
    const auto deviceFile = files.getChildFile ("Glove.device");
    ASSERT_TRUE (write (deviceFile, "<DEVICE DeviceType=\"TestDevice\"/>"));

    // Unlike loading a device, where a cancelled chooser is silent, an empty choice here brings an
    // alert of its own.
    for (const auto& [chosen, message] : { std::pair { deviceFile, "The file did not contain a valid Arrangement" },
                                           std::pair { juce::File(), "The Arrangement could not be loaded" } })
    {
        alerts->shown.clear();
        choosers.answerWith = chosen;
        EXPECT_TRUE (run (CommandIDs::importArrangement));
        ASSERT_EQ (alerts->shown.size(), 1u);
        EXPECT_EQ (alerts->shown[0].title, "Arrangement Load Failed");
        EXPECT_EQ (alerts->shown[0].message, message);
    }

    // Neither failure added an arrangement, so the count is still that of the original and its
    // copy.
    EXPECT_EQ (arrangementsNode().getNumChildren(), 2);
}

// Empties the arrangement behind the commands' back, then adds an input, an output and a scene in
// turn. The scene count shows which of the commands had to make a scene for itself.
TEST_F (CommandActionTest, NewMappingInputAndOutputWithoutAnySceneCreateASceneFirst)
{
    auto arrangement = engine().arrangements().getCurrentArrangementTree();
    // Removed without an undo manager, so the descriptions checked below come from the commands
    // and not from this step.
    arrangement.removeAllChildren (nullptr);
    testing_support::pumpMessages();
    ASSERT_EQ (arrangement.getNumChildren(), 0);

    // As Shift+I would.
    const auto shiftI = juce::KeyPress ('i', juce::ModifierKeys::shiftModifier, 0);
    // Checks the shortcut through the key mappings alone; no key press is sent, and the command is
    // then run directly.
    ASSERT_EQ (app->getCommandManager().getKeyMappings()->findCommandForKeyPress (shiftI), CommandIDs::newMappingInput);
    EXPECT_TRUE (run (CommandIDs::newMappingInput));

    ASSERT_EQ (arrangement.getNumChildren(), 1);
    EXPECT_EQ (arrangement.getChild (0).getChildWithName (IDs::MAPPINGINPUTLIST).getNumChildren(), 1);
    // The description belongs to the latest undo step. It names the mapping the user asked for,
    // even though a scene was created along with it.
    EXPECT_EQ (UndoController::getUndoManager (app->getProject().getEngine())->getUndoDescription(),
               "Add Mapping Input");

    EXPECT_TRUE (run (CommandIDs::newMappingOutput));
    // The scene made for the input is used again, so the count stays at 1 until New Scene raises
    // it to 2.
    EXPECT_EQ (arrangement.getNumChildren(), 1);
    EXPECT_EQ (arrangement.getChild (0).getChildWithName (IDs::MAPPINGOUTPUTLIST).getNumChildren(), 1);
    EXPECT_EQ (UndoController::getUndoManager (app->getProject().getEngine())->getUndoDescription(),
               "Add Mapping Output");

    EXPECT_TRUE (run (CommandIDs::newScene));
    EXPECT_EQ (arrangement.getNumChildren(), 2);
}

// The same commands are run with a text editor in focus and again without one. Recording functions
// stand in for the scene editor's clipboard at first, then its own functions are put back for a
// real paste.
TEST_F (CommandActionTest, ClipboardCommandsServeAFocusedTextEditorFirstAndTheSceneEditorOtherwise)
{
    // The functions below hold a reference to this local list, so they must be replaced again
    // before the test returns.
    juce::StringArray sceneCalls;
    CommandActions::getSceneClipboard() = { [&] (Engine&) { sceneCalls.add ("cut"); },
                                            [&] (Engine&) { sceneCalls.add ("copy"); },
                                            [&] (Engine&) { sceneCalls.add ("paste"); } };

    engine().arrangements().getArrangement().addScene ("Chorus");
    testing_support::pumpMessages();

    auto& nameBox = component->getToolbar().getSceneNameBox();
    nameBox.showEditor();
    auto* editor = nameBox.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    // Without real keyboard focus the commands would go to the scene, and the checks that follow
    // would fail for the wrong reason.
    ASSERT_TRUE (editor->hasKeyboardFocus (true));
    EXPECT_EQ (CommandActions::getFocusedTextEditor(), editor);

    // Emptied first, so the text found after Copy cannot be left over from an earlier step. Select
    // All has to come before Copy, which takes the highlighted text.
    juce::SystemClipboard::copyTextToClipboard ({});
    EXPECT_TRUE (run (CommandIDs::selectAll));
    EXPECT_EQ (editor->getHighlightedText(), editor->getText());
    EXPECT_TRUE (run (CommandIDs::copy));
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), editor->getText());
    EXPECT_TRUE (sceneCalls.isEmpty());

    // Closing the box discards what was typed and takes the focus away, which sends the next
    // commands to the scene.
    nameBox.hideEditor (true);
    testing_support::pumpMessages();
    ASSERT_EQ (CommandActions::getFocusedTextEditor(), nullptr);

    for (auto id : { CommandIDs::cut, CommandIDs::copy, CommandIDs::paste })
        EXPECT_TRUE (run (id));

    EXPECT_EQ (sceneCalls, juce::StringArray ({ "cut", "copy", "paste" }));

    // Unreplaced, Paste reaches the scene editor's own clipboard.
    CommandActions::getSceneClipboard() = sceneEditorsClipboard;
    // This refers to the live list of outputs and not to a copy, so its child count rises as soon
    // as the paste arrives.
    const auto outputs = engine().arrangements().getCurrentSceneTree().getChildWithName (IDs::MAPPINGOUTPUTLIST);
    const auto before = outputs.getNumChildren();
    copyTreeToSceneItemClipboard (*app->getEngine(), juce::ValueTree (IDs::MAPPINGOUTPUT, { { IDs::UniqueId, 4242 } }));
    EXPECT_TRUE (run (CommandIDs::paste));
    EXPECT_EQ (outputs.getNumChildren(), before + 1);

    // Select All without an editor asks the current scene's canvas, storing nothing.
    struct Heard : juce::ValueTree::Listener
    {
        // Records the names of changed properties. The request leaves nothing on the scene to look
        // at afterwards, so listening while the command runs is the way to see it.
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override
        {
            properties.add (property.toString());
        }
        juce::StringArray properties;
    } heard;

    auto scene = engine().arrangements().getCurrentSceneTree();
    scene.addListener (&heard);
    EXPECT_TRUE (run (CommandIDs::selectAll));
    // The listener is a local object and the scene outlives it, so it must be taken off before the
    // test ends.
    scene.removeListener (&heard);
    EXPECT_TRUE (heard.properties.contains ("SelectAll"));
    EXPECT_FALSE (scene.hasProperty ("SelectAll"));
}

TEST_F (CommandActionTest, PreferencesOpenWithoutChangingAnyStoredSetting)
{
    ASSERT_EQ (app->getSettings().getPropertiesFile().getIntValue (IDs::ConsentToCrashReports.toString()), 1);
    // The start stored 1, the declined answer. Another value is put in its place, so that a panel
    // writing its default or its own view of the setting while opening would be noticed.
    app->getSettings().setValue (IDs::ConsentToCrashReports, 0);

    EXPECT_TRUE (run (CommandIDs::preferences));
    juce::String title;
    auto* panel = dynamic_cast<KorvelPreferencesPanel*> (lastToolWindowContent (&title));
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (title, "Preferences");
    // Gives changes that the panel's controls post for later a chance to arrive before the setting
    // is read.
    testing_support::pumpMessages();

    EXPECT_EQ (app->getSettings().getPropertiesFile().getIntValue (IDs::ConsentToCrashReports.toString()), 0);
}

// A table pairs each command with a window title and a check of the content's class. Single checks
// follow for repeated opening, the size of the style guide, the glove set-up and commands that
// open nothing.
TEST_F (CommandActionTest, ToolWindowsOpenUnderTheirTitlesWithTheirOwnViews)
{
    struct Case
    {
        juce::CommandID id;
        const char* title;
        // A plain function pointer is enough because the lambdas below capture nothing. Each hides
        // one dynamic_cast, so different view classes fit in one table.
        bool (*isItsView) (juce::Component*);
    };

    for (auto c :
         { Case { CommandIDs::showStyleGuide, "Style Guide",
                  [] (juce::Component* v) { return dynamic_cast<StyleGuideComponent*> (v) != nullptr; } },
           Case { CommandIDs::showWelcomeWindow, "Welcome Window",
                  [] (juce::Component* v) { return dynamic_cast<WelcomeComponent*> (v) != nullptr; } },
           Case { CommandIDs::midiMappingOverview, "MIDI Mapping Overview",
                  [] (juce::Component* v) { return dynamic_cast<MappingOverviewComponent*> (v) != nullptr; } },
           Case { CommandIDs::arrangementManager, "Arrangement Manager",
                  [] (juce::Component* v) { return dynamic_cast<ArrangementManagerComponent*> (v) != nullptr; } },
           Case { CommandIDs::oscDestinations, "OSC Destinations",
                  [] (juce::Component* v) { return dynamic_cast<OscDestinationListComponent*> (v) != nullptr; } },
           Case { CommandIDs::wifiAnalyser, "Wi-Fi Network Analyser",
                  [] (juce::Component* v) { return dynamic_cast<WifiAnalyserComponent*> (v) != nullptr; } },
           Case { CommandIDs::showDeviceLog, "Device Log Window",
                  [] (juce::Component* v) { return dynamic_cast<DeviceLogComponent*> (v) != nullptr; } } })
    {
        SCOPED_TRACE (c.title);
        EXPECT_TRUE (run (c.id));
        juce::String title;
        auto* content = lastToolWindowContent (&title);
        // Stops before the title is trusted, since the helper leaves it untouched when it finds no
        // window.
        ASSERT_NE (content, nullptr);
        EXPECT_EQ (title, c.title);
        EXPECT_TRUE (c.isItsView (content));
    }

    EXPECT_TRUE (run (CommandIDs::wifiAnalyser));
    EXPECT_NE (dynamic_cast<WifiAnalyserComponent*> (lastToolWindowContent()), nullptr);

    // The OSC destinations open as the list of the application's destinations, not a placeholder; the OSC
    // output editor's pencil button asks for the same command from below the shell.
    EXPECT_TRUE (run (CommandIDs::oscDestinations));
    EXPECT_NE (dynamic_cast<OscDestinationListComponent*> (lastToolWindowContent()), nullptr);
    // The list is not emptied between commands, so windows are counted from here: one more request
    // has to add exactly one entry, even with a window of the same kind already there.
    const auto opened = UserInterface::serviceOf<DialogWindowManager> (*app->getEngine())->getWindows().size();
    ApplicationCommands::invokeAsync (ApplicationCommands::oscDestinations);
    // The request is posted to the message loop and not carried out in the call, so without this
    // the count would not have changed yet.
    testing_support::pumpMessages();
    EXPECT_EQ (UserInterface::serviceOf<DialogWindowManager> (*app->getEngine())->getWindows().size(), opened + 1);
    EXPECT_NE (dynamic_cast<OscDestinationListComponent*> (lastToolWindowContent()), nullptr);

    // The style guide is handed over at 600 by 800, its whole palette in view.
    EXPECT_TRUE (run (CommandIDs::showStyleGuide));
    auto* guide = dynamic_cast<StyleGuideComponent*> (lastToolWindowContent());
    ASSERT_NE (guide, nullptr);
    // (without a window manager the window may grow by its frame once shown)
    EXPECT_GE (guide->getWidth(), 600);
    EXPECT_GE (guide->getHeight(), 800);

    // Which glove: the answer opens the network set-up.
    app->getSettings().setValue (IDs::DefaultGloveType, "DuverGloveDevice");
    EXPECT_TRUE (run (CommandIDs::gloveNetworkSetup));
    juce::String title;
    EXPECT_NE (dynamic_cast<DuverConfigurationComponent*> (lastToolWindowContent (&title)), nullptr);
    EXPECT_EQ (title, "Ondo Glove Network Setup");

    // Commands that do nothing say so; Create Preset is handled and does nothing.
    const auto count = UserInterface::serviceOf<DialogWindowManager> (*app->getEngine())->getWindows().size();

    for (auto id : { CommandIDs::gloveConfig, CommandIDs::connectionHelper })
        EXPECT_FALSE (run (id)) << std::hex << id;

    EXPECT_TRUE (run (CommandIDs::createPreset));
    EXPECT_EQ (UserInterface::serviceOf<DialogWindowManager> (*app->getEngine())->getWindows().size(), count);
}

// The device exists and has its name before the log is opened, so its first line has to come from
// reading the project. The second has to come from a status report while the log is open.
TEST_F (CommandActionTest, TheDeviceLogListsTheOpenProjectsDevicesAndFollowsTheirStatus)
{
    auto device = engine().devices().createDevice (TestDevice::makeNode());
    ASSERT_NE (device, nullptr);
    device->getTree().setProperty (IDs::UserDeviceName, "Left hand", nullptr);

    ASSERT_TRUE (run (CommandIDs::showDeviceLog));
    auto* log = dynamic_cast<DeviceLogComponent*> (lastToolWindowContent());
    ASSERT_NE (log, nullptr);
    ASSERT_EQ (log->getLines().size(), 1);
    // Only the end of the line is compared, which leaves its beginning free to vary from run to
    // run.
    EXPECT_TRUE (log->getLines()[0].endsWith ("  Left hand (Test Device)")) << log->getLines()[0];

    // The battery level is a fraction, so 0.87 must appear as 87 %.
    device->callStatusListeners (IDs::BatteryPercentage, 0.87f);
    ASSERT_EQ (log->getLines().size(), 2);
    EXPECT_TRUE (log->getLines()[1].endsWith ("  Left hand: battery 87 %")) << log->getLines()[1];
}

// Sends a real click through the main window's peer while the log is open, which a blocking modal
// window would swallow. It then closes the log with the keyboard.
TEST_F (CommandActionTest, TheDeviceLogLeavesTheMainWindowToClicksAndClosesWithEscape)
{
    auto device = engine().devices().createDevice (TestDevice::makeNode());
    ASSERT_NE (device, nullptr);
    testing_support::pumpMessages();

    ASSERT_TRUE (run (CommandIDs::showDeviceLog));
    auto* log = dynamic_cast<DeviceLogComponent*> (lastToolWindowContent());
    ASSERT_NE (log, nullptr);
    // A safe pointer turns null once the window is deleted, which lets the end of the test tell a
    // closed window from a hidden one.
    juce::Component::SafePointer<juce::Component> logWindow (log->getTopLevelComponent());
    ASSERT_NE (logWindow.getComponent(), app->getMainWindow());
    EXPECT_TRUE (logWindow->isShowing());

    // The device's tile, clicked through the main window while the log stays open, becomes the current device.
    DeviceComponent* tile = nullptr;
    // Kept in a std::function so that the lambda can call itself by name. It walks the whole tree
    // below the main window and passes over tiles that are not on screen; if several show, the
    // last one found is used.
    std::function<void (juce::Component&)> find = [&] (juce::Component& c)
    {
        if (auto* t = dynamic_cast<DeviceComponent*> (&c); t != nullptr && t->isShowing())
            tile = t;

        for (auto* child : c.getChildren())
            find (*child);
    };
    find (*app->getMainWindow());
    ASSERT_NE (tile, nullptr);

    auto* window = app->getMainWindow();
    auto* peer = window->getPeer();
    ASSERT_NE (peer, nullptr);
    // A point of the tile itself, clear of its name box and buttons.
    std::optional<juce::Point<int>> bare;

    // Tries points two pixels apart, starting at (2, 2). getComponentAt gives the deepest
    // component at a point, so getting the tile itself back means no child lies there. Finding one
    // ends both loops.
    for (int y = 2; y < tile->getHeight() && ! bare; y += 2)
        for (int x = 2; x < tile->getWidth() && ! bare; x += 2)
            if (tile->getComponentAt (x, y) == tile)
                bare = juce::Point<int> (x, y);

    ASSERT_TRUE (bare.has_value());
    // The peer takes positions relative to its window, so the tile's point is converted first.
    const auto at = window->getLocalPoint (tile, *bare).toFloat();
    juce::int64 time = juce::Time::currentTimeMillis();

    // One click in three events: the pointer arrives with no button, the left button goes down,
    // and it comes up again. Each is stamped 100 ms after the last, so time moves forward as it
    // would for a real mouse.
    for (auto mods :
         { juce::ModifierKeys(), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::ModifierKeys() })
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                time += 100);

    testing_support::pumpMessages();
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    // The project has a single device, so index 0 is the tile that was clicked.
    EXPECT_EQ ((int) devicesNode()[IDs::CurrentDevice], 0) << "the click on the tile reached the main window";
    EXPECT_TRUE (logWindow != nullptr && logWindow->isShowing()) << "the log stays open";

    // Escape closes the log.
    ASSERT_NE (logWindow.getComponent(), nullptr);
    logWindow->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    testing_support::pumpMessages();
    EXPECT_EQ (logWindow.getComponent(), nullptr);
    // Both a list entry whose window is gone and an empty list give null here, so the check holds
    // whichever way the manager keeps its list.
    EXPECT_EQ (UserInterface::serviceOf<DialogWindowManager> (*app->getEngine())->getWindows().getLast(), nullptr);
}

// The stored setting asks for the window at startup, and the test checks that neither the start
// nor the tick box follows it.
TEST_F (CommandActionTest, TheWelcomeWindowNeverOpensByItselfAndItsTickBoxShowsThat)
{
    // Started with the setting as a first run stores it (shown at startup): no welcome window came.
    auto* settings = engine().findProvided<ApplicationSettings>();
    ASSERT_NE (settings, nullptr);
    ASSERT_TRUE (settings->getPropertiesFile().getBoolValue (IDs::ShowWelcomeWindowOnStartup.toString()));

    // Every top-level component on the desktop is searched, as a welcome window would be one of
    // its own and not a child of the main window.
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        EXPECT_EQ (testing_support::findChild<WelcomeComponent> (*juce::Desktop::getInstance().getComponent (i)),
                   nullptr);

    // Opened by its command, its "Show this window at startup" is unticked, and stays so when clicked.
    ASSERT_TRUE (run (CommandIDs::showWelcomeWindow));
    auto* welcome = dynamic_cast<WelcomeComponent*> (lastToolWindowContent());
    ASSERT_NE (welcome, nullptr);
    EXPECT_EQ (welcome->getTickBoxCaption().getText(), "Show this window at startup");
    EXPECT_FALSE (welcome->getTickBox().getToggleState());
    // triggerClick acts through the message loop, so the messages must be pumped before the state
    // is read again.
    welcome->getTickBox().triggerClick();
    testing_support::pumpMessages();
    EXPECT_FALSE (welcome->getTickBox().getToggleState());
}

// Clicks each of the four pictures in a newly opened window, then tries one with the installed
// files out of reach. The chooser answers the glove question at once, so each load runs to its
// end.
TEST_F (CommandActionTest, TheWelcomeWindowsPicturesLoadTheExamplePresetAndCloseTheWindow)
{
    TestDeviceChooser chooser { *app->getEngine() };
    const auto scenesBefore = engine().arrangements().getCurrentArrangementTree().getNumChildren();

    for (int picture = 0; picture < 4; ++picture)
    {
        SCOPED_TRACE (picture);
        ASSERT_TRUE (run (CommandIDs::showWelcomeWindow));
        auto* welcome = dynamic_cast<WelcomeComponent*> (lastToolWindowContent());
        ASSERT_NE (welcome, nullptr);
        // The click may delete the window. The safe pointer allows for that, and a window that is
        // just hidden passes as closed too.
        juce::Component::SafePointer<juce::Component> window (welcome->getTopLevelComponent());

        welcome->getPictureButtons()[(size_t) picture].triggerClick();
        testing_support::pumpMessages();

        ASSERT_NE (getPendingPreset (app->getProject().getEngine()), nullptr);
        EXPECT_EQ (getPendingPreset (app->getProject().getEngine())->getName(), "Swell Chords");
        EXPECT_TRUE (window == nullptr || ! window->isVisible()) << "the welcome window closes";
    }

    const auto arrangement = engine().arrangements().getCurrentArrangementTree();
    // Each of the four loads adds one scene, so with one scene before the test there are five now.
    ASSERT_EQ (arrangement.getNumChildren(), scenesBefore + 4);
    // The old scenes take indices 0 to scenesBefore - 1, which makes this the first one a picture
    // added.
    EXPECT_EQ (arrangement.getChild (scenesBefore)[IDs::Title].toString(), "Swell Chords");
    EXPECT_TRUE (alerts->shown.empty());

    // Without the installed presets the pictures say so.
    testing_support::TemporaryFolder empty;
    // Points the lookup of installed files at an empty folder. TearDown sets it back, so later
    // tests find the real presets.
    InstalledResources::redirectBaseFolder (empty.get());
    ASSERT_TRUE (run (CommandIDs::showWelcomeWindow));
    auto* welcome = dynamic_cast<WelcomeComponent*> (lastToolWindowContent());
    ASSERT_NE (welcome, nullptr);
    welcome->getPictureButtons()[0].triggerClick();
    testing_support::pumpMessages();
    // No alert had been shown up to this point, so the single one comes from the click just made.
    ASSERT_EQ (alerts->shown.size(), 1u);
    EXPECT_EQ (alerts->shown[0].title, "Cannot Load Preset");
}

// Uses real press and release events in place of triggerClick, because the point is what happens
// between them: the press opens a second window while the button is still held, and that window
// must still take its first click.
TEST_F (CommandActionTest, APicturePressedWithTheMouseLeavesTheNextWindowToItsFirstClick)
{
    ASSERT_TRUE (run (CommandIDs::showWelcomeWindow));
    auto* welcome = dynamic_cast<WelcomeComponent*> (lastToolWindowContent());
    ASSERT_NE (welcome, nullptr);
    juce::Component::SafePointer<juce::Component> welcomeWindow (welcome->getTopLevelComponent());

    // What the window system does: a press and its release both go to the window the press was in, a release
    // that comes after that window is gone is lost with it, and the framework's idea of the buttons held is
    // changed only by the presses and releases it is given.
    enum Event
    {
        move,
        press,
        release
    };
    juce::int64 time = juce::Time::currentTimeMillis();
    const auto send = [&] (juce::Component& window, juce::Component& target, Event event)
    {
        // This is the framework's global record of held buttons. It is updated before the event
        // goes out, so a press arrives with the left button down and a release with it up.
        auto& held = juce::ModifierKeys::currentModifiers;

        if (event == press)
            held = held.withFlags (juce::ModifierKeys::leftButtonModifier);
        else if (event == release)
            held = held.withoutMouseButtons();

        // A window without a peer is not on screen and receives nothing.
        if (auto* peer = window.getPeer())
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                    window.getLocalPoint (&target, target.getLocalBounds().getCentre()).toFloat(), held,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    time += 100);
    };

    auto& picture = welcome->getPictureButtons()[0];
    send (*welcomeWindow, picture, move);
    send (*welcomeWindow, picture, press);
    testing_support::pumpMessages();

    // The picture fires on the press: the glove question is open before the button is let go.
    juce::String title;
    // The glove question is now the newest tool window, so the helper finds it and not the welcome
    // window.
    auto* question = lastToolWindowContent (&title);
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (title, "Ondo Glove Selector");
    juce::Component::SafePointer<juce::Component> questionWindow (question->getTopLevelComponent());

    // The release goes to the window that took the press, if that still exists. Otherwise it is
    // left out altogether, and the framework goes on believing the button is held.
    if (welcomeWindow != nullptr)
        send (*welcomeWindow, picture, release);

    testing_support::pumpMessages();
    EXPECT_TRUE (welcomeWindow == nullptr || ! welcomeWindow->isVisible()) << "the welcome window closes";

    // The first click on the first glove answers the question.
    juce::Component* firstGlove = nullptr;

    // The glove pictures are told from the window's other buttons by height: the first button over
    // 100 pixels high is taken.
    for (auto* child : question->getChildren())
        if (firstGlove == nullptr && dynamic_cast<juce::Button*> (child) != nullptr && child->getHeight() > 100)
            firstGlove = child;

    ASSERT_NE (firstGlove, nullptr);

    // The window is checked before each event, since a press may already close it, and the glove
    // button is deleted along with it.
    for (auto event : { move, press, release })
        if (questionWindow != nullptr)
            send (*questionWindow, *firstGlove, event);

    testing_support::pumpMessages();
    EXPECT_EQ (questionWindow.getComponent(), nullptr) << "the click on the glove was lost";

    // A button the framework still holds down would spoil every later test's clicks.
    if (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
        send (*app->getMainWindow(), *app->getMainWindow(), release);
}

// Loads the example preset directly, then imports the same file where another of its name is
// already in the user's folder. The two commands differ in the pending preset: loading sets one,
// importing must not.
TEST_F (CommandActionTest, PresetsAreLoadedFromAFileAndImportedIntoTheUserLibrary)
{
    TestDeviceChooser chooser { *app->getEngine() };
    const auto example =
        InstalledResources::getFolder ("Presets").getChildFile (WelcomeComponent::examplePresetFileName);
    ASSERT_TRUE (example.existsAsFile());

    choosers.answerWith = example;
    EXPECT_TRUE (run (CommandIDs::loadPreset));
    ASSERT_NE (getPendingPreset (app->getProject().getEngine()), nullptr);
    EXPECT_EQ (getPendingPreset (app->getProject().getEngine())->getName(), "Swell Chords");
    EXPECT_EQ (choosers.asked.back().wildcard, "*.preset");

    // Import copies the file under its own name, replacing one of that name once the user agrees, and loads nothing.
    const auto library = Preset::getUserPresetsFolder();
    // Different content under the same name forces the question about replacing, and shows later
    // whether the file was really overwritten.
    ASSERT_TRUE (write (library.getChildFile (example.getFileName()), "old"));
    // Drops the preset left by the load above, so that a null result after the import means the
    // import loaded nothing.
    releasePendingPreset (app->getProject().getEngine());

    EXPECT_TRUE (run (CommandIDs::importPreset));
    ASSERT_EQ (alerts->shown.size(), 1u);
    EXPECT_EQ (alerts->shown[0].title, "Replace Preset?");
    // The question is still open at this point, and the old file must stay as it was until it is
    // answered.
    EXPECT_EQ (library.getChildFile (example.getFileName()).loadFileAsString(), "old");
    ASSERT_TRUE (alerts->answer ("Replace"));
    waitForFileWork();
    // Removes the answered question from the record, so that the success message is the one alert
    // left to count.
    alerts->shown.erase (alerts->shown.begin());
    EXPECT_EQ (choosers.asked.back().title, "Please select a file to open...");
    EXPECT_EQ (choosers.asked.back().initialLocation,
               juce::File::getSpecialLocation (juce::File::userDesktopDirectory));
    EXPECT_EQ (library.getChildFile (example.getFileName()).loadFileAsString(), example.loadFileAsString());
    EXPECT_EQ (getPendingPreset (app->getProject().getEngine()), nullptr);
    ASSERT_EQ (alerts->shown.size(), 1u);
    EXPECT_EQ (alerts->shown[0].title, "Success");
    EXPECT_EQ (alerts->shown[0].message, "Preset imported successfully. You can open it now via the preset browser");

    // A dismissed dialog does nothing at all.
    choosers.answerWith = juce::File();
    EXPECT_TRUE (run (CommandIDs::importPreset));
    EXPECT_TRUE (run (CommandIDs::loadPreset));
    // The one alert is still the earlier success message, so neither dismissed dialog added
    // another.
    EXPECT_EQ (alerts->shown.size(), 1u);
}

// The order is what matters here: the glove question opens first and the notice about unreadable
// bytes may come only after its answer. The chooser keeps the callback, so the test decides when
// that answer is given.
TEST_F (CommandActionTest, APresetFilesBytesThatAreNotTextAreToldOnceItsGloveQuestionIsAnswered)
{
    // Holds the question open until the test answers it, as a performer reading it would.
    struct HeldChooser final : GloveTypeChooser
    {
        explicit HeldChooser (Engine& engine) : handed (engine, this) {}

        void chooseGloveType (std::function<void (juce::String)> onChosen) override { held = std::move (onChosen); }

        std::function<void (juce::String)> held;
        testing_support::HandedPart<GloveTypeChooser> handed;
    } chooser { *app->getEngine() };

    const auto notices = [this]
    {
        // Counts alerts by title, so other alerts shown on the way do not disturb the result.
        return std::count_if (alerts->shown.begin(), alerts->shown.end(),
                              [] (const AlertSpec& a) { return a.title == "File Not Read Whole"; });
    };

    const auto file = files.getChildFile ("Cafe.preset");
    // The byte e9 is an accented e in Latin-1 but no complete character in UTF-8. It is written as
    // raw data, because writing it as text would encode it properly and spoil the case.
    const std::string text = "<PRESET Name=\"Caf\xe9\"/>";
    ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));
    choosers.answerWith = file;
    EXPECT_TRUE (run (CommandIDs::loadPreset));

    ASSERT_TRUE (testing_support::runMessageLoopUntil ([&] { return chooser.held != nullptr; }));

    // A call delayed after the question has run: a notice delayed as the question opened would have run before it.
    bool passed = false;
    // The flag is a local variable taken by reference, and the wait below sees that the call has
    // run before the test goes on.
    app->getEngine()->callAfterDelay (0, [&passed] { passed = true; });
    ASSERT_TRUE (testing_support::runMessageLoopUntil ([&] { return passed; }));
    EXPECT_EQ (notices(), 0) << "told beneath the open glove question";

    // The callback is taken out of the chooser before it is called, so the chooser holds nothing
    // while the load continues.
    std::exchange (chooser.held, nullptr) (TestDevice::type.toString());
    EXPECT_TRUE (testing_support::runMessageLoopUntil ([&] { return notices() > 0; }));
    // Waiting stops at the first notice; this then rules out a second one shown along with it.
    EXPECT_EQ (notices(), 1);
}

// Presets and projects are opened by different commands, so both are tried with the same depth of
// nesting. Besides the message, the test checks that the refusal leaves the folder, the file and
// the open project as they were.
TEST_F (CommandActionTest, APresetOrAProjectNestedAHundredThousandLevelsDeepIsRefusedWithItsMessage)
{
    struct Case
    {
        const char *file, *root;
        juce::CommandID command;
        const char* title;
    };

    for (const auto& c : { Case { "Deep.preset", "PRESET", CommandIDs::loadPreset, "Cannot Load Preset" },
                           Case { "Deep.korvel", "KORVEL", CommandIDs::open, "Project Load Error" } })
    {
        SCOPED_TRACE (c.file);
        // A hundred thousand levels are far beyond the 512 named in the message, so the file must
        // be turned down while it is being read.
        const auto text = testing_support::nestedXml (c.root, "version=\"2.0.5\"", 100000);
        const auto deep = files.getChildFile (c.file);
        ASSERT_TRUE (deep.replaceWithData (text.data(), text.size()));
        // Lists the folder with everything below it once the deep file exists. An equal list
        // afterwards shows that no backup or temporary file was left beside it.
        const auto before = files.get().findChildFiles (juce::File::findFilesAndDirectories, true);

        alerts->shown.clear();
        choosers.answerWith = deep;
        EXPECT_TRUE (run (c.command));

        ASSERT_EQ (alerts->shown.size(), 1u);
        EXPECT_EQ (alerts->shown[0].title, c.title);
        EXPECT_EQ (alerts->shown[0].message, "Korvel could not open \"" + deep.getFullPathName() +
                                                 "\": its elements are nested more than 512 deep.");
        EXPECT_EQ (getPendingPreset (app->getProject().getEngine()), nullptr);
        EXPECT_NE (app->getProject().getFile(), deep);
        EXPECT_EQ (files.get().findChildFiles (juce::File::findFilesAndDirectories, true), before);
        // An unchanged size shows that the refused file was not cut short or written anew.
        EXPECT_EQ (deep.getSize(), (juce::int64) text.size());
    }
}

// Sets up one project that must go and several neighbours that must stay: another file type, a
// project in a subfolder, and one outside reached by a link. The command is cancelled first and
// confirmed second.
TEST_F (CommandActionTest, EmptyingTheAutoSaveFolderDeletesOnlyItsAutoSavedProjects)
{
    const auto folder = AutoSaver::getAutoSaveFolder();
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto project = folder.getChildFile ("Show 2026-12-13.korvel");
    const auto other = folder.getChildFile ("notes.txt");
    const auto inner = folder.getChildFile ("Inner/Nested.korvel");
    const auto outside = files.getChildFile ("Outside.korvel");

    // All four files get the same content, so it is their place and extension that decide what is
    // deleted, and not what they hold.
    for (const auto& f : { project, other, inner, outside })
        ASSERT_TRUE (write (f, "<KORVEL/>"));

    // A link inside the folder to a project elsewhere removes the link at most, never the project.
    const auto link = folder.getChildFile ("Link.korvel");
    ASSERT_TRUE (outside.createSymbolicLink (link, true));

    // The result 0 cancels here as well, and 1 further down confirms.
    alerts->answerWith = 0;
    EXPECT_TRUE (run (CommandIDs::emptyAutoSaveFolder));
    ASSERT_EQ (alerts->shown.size(), 1u);
    EXPECT_EQ (alerts->shown[0].title, "Empty Auto Save Folder");
    EXPECT_EQ (alerts->shown[0].message,
               "This action will delete the auto-saved projects (the .korvel files) in the auto save folder and cannot "
               "be undone. Other files and folders in it are kept. Are you sure you want to proceed?");
    EXPECT_TRUE (project.existsAsFile()) << "Cancel keeps everything";

    alerts->answerWith = 1;
    EXPECT_TRUE (run (CommandIDs::emptyAutoSaveFolder));
    EXPECT_FALSE (project.exists());
    EXPECT_TRUE (other.existsAsFile());
    // The search does not go into subfolders, so a project one level down survives.
    EXPECT_TRUE (inner.existsAsFile());
    EXPECT_TRUE (outside.existsAsFile());

    // A folder that does not exist deletes nothing.
    EXPECT_EQ (CommandActions::deleteAutoSavedProjects (files.getChildFile ("missing")), 0);

    std::vector<juce::File> revealed;
    // Replaces the call that would open a file browser, and keeps the folder it was asked to show.
    component->revealInFileBrowser = [&] (const juce::File& f) { revealed.push_back (f); };
    // The folder is removed so that the command has to create it before showing it.
    ASSERT_TRUE (folder.deleteRecursively());
    EXPECT_TRUE (run (CommandIDs::openAutoSaveFolder));
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_EQ (revealed, std::vector<juce::File> { folder });
}

// Saves each of the three hex files over an old one, then looks at a slow disk, a target that
// cannot be written and a missing source. The last two each bring an alert.
TEST_F (CommandActionTest, HexFilesAreCopiedWhereTheUserSaysAndAMissingOneIsReported)
{
    const auto target = files.getChildFile ("microbit.hex");

    for (auto id : { CommandIDs::hexFileUniversal, CommandIDs::hexFileMicrobitV1, CommandIDs::hexFileMicrobitV2 })
    {
        SCOPED_TRACE (id);
        const auto source = CommandActions::getMicrobitHexFile (id);
        ASSERT_TRUE (source.existsAsFile()) << source.getFullPathName();
        // The old text is written again in every pass. Without it, the copy from the previous pass
        // could hide one that did not happen.
        ASSERT_TRUE (write (target, "old"));

        choosers.answerWith = target;
        EXPECT_TRUE (run (id));
        EXPECT_EQ (choosers.asked.back().title, "Choose where to save micro:bit hex file");
        EXPECT_EQ (choosers.asked.back().wildcard, "*.hex");
        // The chooser suggests the installed file's own name; the test answers with a different
        // one, which must be used.
        EXPECT_EQ (choosers.asked.back().initialLocation.getFileName(), source.getFileName());
        EXPECT_TRUE (choosers.asked.back().saving);
        EXPECT_EQ (target.loadFileAsString(), source.loadFileAsString());
    }

    EXPECT_TRUE (alerts->shown.empty());

    // Written by the chosen folder's worker: one whose disk does not answer holds up no window, and the copy comes
    // once it answers.
    {
        ASSERT_TRUE (write (target, "old"));
        // Holds back the work for this folder, like a disk that does not answer, until release()
        // is called.
        testing_support::HeldFolderWork held (files.get(), unsavedWork.getFileWork());
        // Uses invoke() and not run(), which would wait for the very work that is being held.
        EXPECT_TRUE (invoke (CommandIDs::hexFileUniversal));
        EXPECT_TRUE (testing_support::messageThreadAnswers());
        EXPECT_EQ (target.loadFileAsString(), "old");
        held.release();
        waitForFileWork();
        EXPECT_EQ (target.loadFileAsString(),
                   CommandActions::getMicrobitHexFile (CommandIDs::hexFileUniversal).loadFileAsString());
    }

    // A place that cannot be written is said, with why.
    const auto unwritable = files.getChildFile ("plain.txt").getChildFile ("microbit.hex");
    // The parent of the chosen path is an ordinary file, so no folder can be made there and the
    // write has to fail.
    ASSERT_TRUE (write (files.getChildFile ("plain.txt"), "a file, not a folder"));
    choosers.answerWith = unwritable;
    EXPECT_TRUE (run (CommandIDs::hexFileUniversal));
    ASSERT_EQ (alerts->shown.size(), 1u);
    EXPECT_EQ (alerts->shown[0].title, "Cannot Save Hex File");
    // Only the fixed part of the message is compared, because the reason after the colon can
    // differ with the system.
    EXPECT_TRUE (alerts->shown[0].message.startsWith ("The hex file could not be written to " +
                                                      unwritable.getFullPathName() + ": "))
        << alerts->shown[0].message;
    alerts->shown.clear();

    testing_support::TemporaryFolder empty;
    InstalledResources::redirectBaseFolder (empty.get());
    ASSERT_TRUE (write (target, "kept"));
    choosers.asked.clear();
    EXPECT_TRUE (run (CommandIDs::hexFileMicrobitV2));
    // The missing source is noticed before the user is asked for a place, so no chooser opens and
    // the old target stays.
    EXPECT_TRUE (choosers.asked.empty());
    EXPECT_EQ (target.loadFileAsString(), "kept");
    ASSERT_EQ (alerts->shown.size(), 1u);
    EXPECT_EQ (alerts->shown[0].title, "Cannot Find Hex File");
}

// Covers the commands around the project and the program itself: opening a file, the about box,
// the web pages, and starting a new project over unsaved changes. Each group empties the record of
// alerts before it counts.
TEST_F (CommandActionTest, OpenNewProjectAboutAndTheWebPages)
{
    // A dismissed open dialog is no error; an unreadable file is.
    choosers.answerWith = juce::File();
    EXPECT_TRUE (run (CommandIDs::open));
    EXPECT_TRUE (alerts->shown.empty());

    const auto broken = files.getChildFile ("Broken.korvel");
    ASSERT_TRUE (write (broken, "not a project"));
    choosers.answerWith = broken;
    EXPECT_TRUE (run (CommandIDs::open));
    ASSERT_EQ (alerts->shown.size(), 1u);
    EXPECT_EQ (alerts->shown[0].title, "Project Load Error");
    EXPECT_EQ (alerts->shown[0].message,
               "Korvel could not open \"" + broken.getFullPathName() + "\": it holds no element.");

    // About: the version, the build and the year.
    alerts->shown.clear();
    EXPECT_TRUE (run (CommandIDs::about));
    ASSERT_EQ (alerts->shown.size(), 1u);
    EXPECT_EQ (alerts->shown[0].title, "Korvel");
    EXPECT_EQ (alerts->shown[0].message, "About Korvel");
    ASSERT_EQ (alerts->shown[0].buttons.size(), 1u);
    EXPECT_EQ (alerts->shown[0].buttons[0].text, "Ok");
    // Empty tokens are kept when the text is split at line ends. Blank lines between the
    // paragraphs therefore take the odd indices, which is why the checks read 0, 2, 4 and 6.
    const auto paragraphs = juce::StringArray::fromTokens (alerts->shown[0].textBlock, "\n", "");
    EXPECT_EQ (paragraphs[0], "Version 2.0.5");
    // What is true of this build and its MIDI port, not of the Windows program.
#if JUCE_DEBUG
    EXPECT_EQ (paragraphs[2], "Built for Linux | Debug version");
#else
    EXPECT_EQ (paragraphs[2], "Built for Linux | Release version");
#endif
    EXPECT_EQ (paragraphs[6],
               "The virtual MIDI port \"Korvel\" is a port of the ALSA sequencer, the MIDI system of Linux.");
    EXPECT_FALSE (alerts->shown[0].textBlock.contains ("Windows"));
    EXPECT_TRUE (paragraphs[4].startsWith ("Build: 336 | ")) << paragraphs[4];
    EXPECT_TRUE (alerts->shown[0].textBlock.contains (juce::String (juce::Time::getCurrentTime().getYear())));

    std::vector<juce::URL> opened;
    // Keeps the pages in a list, so no browser opens during the test.
    component->openWebPage = [&] (const juce::URL& page) { opened.push_back (page); };

    for (auto id : { CommandIDs::documentation, CommandIDs::giveFeedback, CommandIDs::joinDiscord })
        EXPECT_TRUE (run (id));

    ASSERT_EQ (opened.size(), 3u);
    // The pages arrive in the order of the commands, so index 1 belongs to the feedback command.
    EXPECT_EQ (opened[1].toString (true), juce::String (KORVEL_CONFIGURED_FEEDBACK_PAGE));

    // New Project with unsaved changes: "Cancel" keeps the project, "Don't Save" replaces it with an empty one.
    app->getProjectTree().setProperty (IDs::PerformMode, true, nullptr);
    // The property change alone marks the project as unsaved. If it did not, New Project would ask
    // nothing and the checks below would be empty.
    ASSERT_FALSE (app->getProject().isSaved());
    alerts->shown.clear();
    alerts->answerWith = 0;
    EXPECT_TRUE (run (CommandIDs::newProject));
    ASSERT_EQ (alerts->shown.size(), 1u);
    EXPECT_EQ (alerts->shown[0].title, "Save Project");
    EXPECT_EQ (alerts->shown[0].message, "Save the current Project before starting a new one?");
    EXPECT_TRUE ((bool) app->getProjectTree()[IDs::PerformMode]);

    // The new project's window names no file, and shows it unsaved, whatever the previous project was called.
    app->getProject().setFile (files.getChildFile ("Before.korvel"));
    alerts->answerWith = 1;
    invoke (CommandIDs::newProject);
    testing_support::pumpMessages();
    // An empty project lacks the property, and a missing value reads as false.
    EXPECT_FALSE ((bool) app->getProjectTree()[IDs::PerformMode]);
    EXPECT_FALSE (app->getProject().isSaved());
    EXPECT_FALSE (app->getProject().hasFile());
    ASSERT_NE (app->getMainWindow(), nullptr);
    // The star marks unsaved changes, and the placeholder name stands in because the file set
    // above was dropped.
    EXPECT_EQ (app->getMainWindow()->getName(), "[Untitled Project] *");
}

// Runs the same steps for Open and New Project: make an edit that can be undone, leave the
// project, and check that Undo no longer reaches back. The second pass starts from the project the
// first one opened.
TEST_F (CommandActionTest, OpeningOrMakingAProjectStartsAFreshUndoHistory)
{
    const auto other = files.getChildFile ("Other.korvel");
    ASSERT_TRUE (write (other, "<KORVEL version=\"2.0.5\"><ARRANGEMENTMANAGER/><DEVICEMANGER/></KORVEL>"));

    const auto undoIsActive = [this]
    {
        // Asks the main component for the command's state as a menu would, and reads whether the
        // disabled flag is set.
        juce::ApplicationCommandInfo info (CommandIDs::undo);
        app->getMainWindow()->getMainComponent()->getCommandInfo (CommandIDs::undo, info);
        return (info.flags & juce::ApplicationCommandInfo::isDisabled) == 0;
    };

    for (const auto command : { CommandIDs::open, CommandIDs::newProject })
    {
        SCOPED_TRACE (command == CommandIDs::open ? "Open" : "New Project");

        // An undoable edit of the project about to be closed, which is left without saving.
        EXPECT_TRUE (run (CommandIDs::newMappingInput));
        ASSERT_TRUE (undoIsActive());
        alerts->answerWith = 1; // "Don't Save"
        choosers.answerWith = other;
        EXPECT_TRUE (run (command));
        // Tells the two commands apart: an opened project has a file and a new one has none. This
        // also confirms that the project was really replaced.
        ASSERT_EQ (app->getProject().hasFile(), command == CommandIDs::open);

        // Nothing of the closed project is left to undo: Undo is greyed and Ctrl+Z changes nothing.
        const auto opened = app->getProjectTree().toXmlString();
        EXPECT_FALSE (undoIsActive());
        // A disabled command is not carried out, so false is the expected answer here.
        EXPECT_FALSE (run (CommandIDs::undo));
        EXPECT_EQ (app->getProjectTree().toXmlString(), opened);

        // The new project's own edits are undone as before.
        const auto mappingInputs = [this]
        {
            // The three spellings cover an element with attributes, without any, and without
            // content. A search for the bare name would also match MAPPINGINPUTLIST, which can be
            // there with no input in it.
            const auto xml = app->getProjectTree().toXmlString();
            return xml.contains ("<MAPPINGINPUT ") || xml.contains ("<MAPPINGINPUT>") ||
                   xml.contains ("<MAPPINGINPUT/>");
        };
        EXPECT_TRUE (run (CommandIDs::newMappingInput));
        EXPECT_TRUE (mappingInputs());
        EXPECT_TRUE (undoIsActive());
        EXPECT_TRUE (run (CommandIDs::undo));
        EXPECT_FALSE (mappingInputs());
    }
}

// Shows the about box in a real alert window, where the other tests read just the recorded
// request, and checks the text inside it.
TEST_F (CommandActionTest, TheAboutBoxSaysWhatThisBuildIsAndWhatMakesItsPort)
{
    // The scripted alerts must give up their place before the real ones are provided to the
    // engine.
    alerts = nullptr;
    WindowAlerts windows;
    auto provided = app->getEngine()->provide<Alerts> (windows);

    ASSERT_TRUE (run (CommandIDs::about));
    // The box is modal, so it can be found as the current modal component without a handle from
    // the command.
    auto* box = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), "Korvel");

    // The text block is a text editor of the box: what a person reads there.
    auto* text = testing_support::findChild<juce::TextEditor> (*box);
    ASSERT_NE (text, nullptr);
    EXPECT_TRUE (text->getText().contains ("Built for Linux")) << text->getText();
    EXPECT_TRUE (text->getText().contains ("ALSA sequencer"));
    testing_support::saveTestImage (testing_support::renderComponent (*box), "AboutBox");

    // Closes the box as a user would. The click is handled while messages are pumped, and the box
    // must not be used after that.
    testing_support::findChild<juce::TextButton> (*box, "Ok")->triggerClick();
    testing_support::pumpMessages();
    // Takes the alerts back from the engine while the local object still exists, so the engine is
    // not left with a reference to something destroyed.
    provided.release();
}
