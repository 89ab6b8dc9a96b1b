/*
 * Proves that merely displaying outputs never writes to the project. The fixture adds fake MIDI
 * ports, a device user interface and one test glove to the output editors' fixture. The test fills
 * the mapping output with nodes of several kinds and odd values, saves the project, passes each
 * node through the editor for its kind, and saves a second time to another file. The project's
 * saved flag and a byte comparison of both files then show whether an editor changed something.
 */
#include "core/ModelIDs.h"
#include "devices/DeviceIDs.h"
#include "devices/FeedbackValues.h"
#include "model/ProjectFiles.h"
#include "support/FakeMidiOutputPorts.h"
#include "support/TemporaryFolder.h"
#include "support/TestGlove.h"
#include "ui/devices/WindowDeviceUserInterface.h"
#include "ui/mapping/DeviceFeedbackOutputComponent.h"
#include "ui/mapping/MIDIOutputComponent.h"
#include "ui/mapping/OSCOutputComponent.h"
#include "ui/mapping/OutputEditorTest.h"
#include "ui/mapping/SceneSwitchOutputComponent.h"
#include "ui/mapping/SpeechOutputComponent.h"
#include "ui/mapping/SystemControlOutputComponent.h"

using namespace testing_support;

namespace
{
class OutputEditorsOverSavedProjectTest : public OutputEditorTest
{
protected:
    void SetUp() override
    {
        // The fake ports go into the seams before the base SetUp. The calls after it need the
        // engine it leaves behind: the user interface is handed to that engine, and the glove's
        // kind must be registered before the manager can create one.
        platformSeams.set<MidiOutputPorts> (&ports);
        OutputEditorTest::SetUp();
        provideToEngine<DeviceUserInterface> (ui);
        TestGlove::registerKinds (engine->devices());
        glove = manager().createDevice (TestGlove::makeNode (TestGlove::type, 0));
        settle();
    }

    void TearDown() override
    {
        // Gives up the fixture's share of the glove while the base fixture is still standing.
        glove = nullptr;
        OutputEditorTest::TearDown();
    }

    juce::ValueTree feedbackTo (const juce::String& output, const juce::var& value)
    {
        // The node gets its defaults first, so the three properties set afterwards replace them.
        // Nothing settles here; the test does that once, after its last node.
        auto node = addOutput (IDs::DEVICEFEEDBACKOUTPUT);
        node.setProperty (IDs::DeviceUniqueId, glove->getUniqueId(), nullptr);
        node.setProperty (IDs::OutputIdentifier, output, nullptr);
        node.setProperty (IDs::OutputValue, value, nullptr);
        return node;
    }

    /** Shows each editor over each node of its kind, in one window, drawing it, then closes them all. */
    void showEveryEditor()
    {
        MIDIOutputComponent midi (*engine);
        OSCOutputComponent osc (*engine);
        SceneSwitchOutputComponent sceneSwitch;
        SpeechOutputComponent speech (*engine);
        SystemControlOutputComponent system (*engine);
        DeviceFeedbackOutputComponent feedback (*engine);

        // The binding comes in as a callable because setOutputTree is called on the concrete
        // editor, while showing, drawing and removing need only a juce::Component.
        const auto showEach = [&] (juce::Component& editor, const juce::Identifier& type, auto bind)
        {
            show (editor, 450, 200);

            for (auto child : mappingOutput)
            {
                if (! child.hasType (type))
                    continue;

                // Pumping while the node is still bound lets an update the editor has posted to
                // itself run, so a delayed write to the node would be caught as well as an
                // immediate one. Drawing then covers the paint code.
                bind (child);
                pumpMessages();
                renderComponent (editor);
            }

            window.removeChildComponent (&editor);
        };

        showEach (midi, IDs::MIDIOUTPUT, [&] (auto n) { midi.setOutputTree (n); });
        showEach (osc, IDs::OSCOUTPUT, [&] (auto n) { osc.setOutputTree (n); });
        showEach (sceneSwitch, IDs::SCENESWITCHOUTPUT, [&] (auto n) { sceneSwitch.setOutputTree (n); });
        showEach (speech, IDs::SPEECHOUTPUT, [&] (auto n) { speech.setOutputTree (n); });
        showEach (system, IDs::SYSTEMCONTROLOUTPUT, [&] (auto n) { system.setOutputTree (n); });
        showEach (feedback, IDs::DEVICEFEEDBACKOUTPUT, [&] (auto n) { feedback.setOutputTree (n); });
        pumpMessages();
    }

    FakeMidiOutputPorts ports { clock };
    WindowDeviceUserInterface ui;
    std::shared_ptr<Device> glove;
};
} // namespace

TEST_F (OutputEditorsOverSavedProjectTest, ShowingEveryEditorOverASavedProjectLeavesItsFileByteIdentical)
{
    addOutput (IDs::MIDIOUTPUT);
    addOutput (IDs::OSCOUTPUT);
    addOutput (IDs::SCENESWITCHOUTPUT);
    addOutput (IDs::SCENESWITCHOUTPUT).setProperty (IDs::SceneToSwitchTo, 7, nullptr); // beyond the one scene
    addOutput (IDs::SPEECHOUTPUT).setProperty (IDs::Voice, "Hal", nullptr);
    addOutput (IDs::SPEECHOUTPUT).setProperty (IDs::Voice, "Fiona", nullptr);
    addOutput (IDs::SYSTEMCONTROLOUTPUT);
    auto loadFile = addOutput (IDs::SYSTEMCONTROLOUTPUT);
    loadFile.setProperty (IDs::Action, "LoadFile", nullptr);
    loadFile.setProperty (IDs::FilePath, "C:\\Shows\\cues.key", nullptr);

    // Values the editors limit or cannot show: each must stay as stored.
    feedbackTo ("LEDColour", "ff00ff00");
    feedbackTo ("LEDColourWithRamp", encodeColourWithParameter (ArgbColour (0xff25cdbd), 42.0f));
    feedbackTo ("LEDColourGradient",
                encodeColourGradient (ArgbColour (0xffff0000), ArgbColour (0xff0000ff), 3.0f, 0.5f));
    // A plain number where the node above holds an encoded gradient.
    feedbackTo ("LEDColourGradient", -1);
    feedbackTo ("VibrationMotor", 99);
    feedbackTo ("SetForwards", 0);
    feedbackTo ("NoSuchOutput", 12.5);
    addOutput (IDs::DEVICEFEEDBACKOUTPUT); // no device chosen
    // The model must finish its own changes before the first save, or they would show up in the
    // second file and be blamed on the editors.
    settle();

    TemporaryFolder folder;
    const auto saved = folder.get().getChildFile ("show.korvel");
    ASSERT_TRUE (writeValueTreeToXmlFile (*engine, project->getTree(), saved, true));
    ASSERT_TRUE (project->isSaved());
    juce::MemoryBlock before;
    ASSERT_TRUE (saved.loadFileAsData (before));

    showEveryEditor();

    // Asked before the second write, because the first one left the project marked as saved and
    // another could hide a change in the same way.
    EXPECT_TRUE (project->isSaved()) << "no property of the project changed";
    const auto again = folder.get().getChildFile ("again.korvel");
    ASSERT_TRUE (writeValueTreeToXmlFile (*engine, project->getTree(), again, true));
    juce::MemoryBlock after;
    ASSERT_TRUE (again.loadFileAsData (after));
    EXPECT_TRUE (before == after) << again.loadFileAsString();
}
