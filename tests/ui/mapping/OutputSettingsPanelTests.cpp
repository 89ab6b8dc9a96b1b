/*
 * Checks that the settings panel shows the right editor and heading for the output it is given,
 * and nothing when there is no editor for it. Each test appends nodes to the mapping output, hands
 * one to showOutput and looks at the panel's visible children or at the editor's controls. The
 * same panel is kept throughout a test, so switching from one kind to another is covered,
 * including what must be hidden again.
 */
#include "devices/DeviceIDs.h"
#include "outputs/OutputIDs.h"
#include "ui/mapping/DeviceFeedbackOutputComponent.h"
#include "ui/mapping/MIDIOutputComponent.h"
#include "ui/mapping/OSCOutputComponent.h"
#include "ui/mapping/OutputEditorTest.h"
#include "ui/mapping/OutputSettingsPanel.h"
#include "ui/mapping/SceneSwitchOutputComponent.h"
#include "ui/mapping/SpeechOutputComponent.h"
#include "ui/mapping/SystemControlOutputComponent.h"

using namespace testing_support;

namespace
{
class OutputSettingsPanelTest : public OutputEditorTest
{
protected:
    void SetUp() override
    {
        // The panel needs the engine the base SetUp leaves, so it is made afterwards. The window
        // is then resized from the base fixture's 500 by 300.
        OutputEditorTest::SetUp();
        panel = std::make_unique<OutputSettingsPanel> (*engine);
        window.setBounds (0, 0, 400, 260);
        show (*panel, 360, 250);
    }

    void TearDown() override
    {
        // The panel was built on the engine, so it goes before the base fixture is taken down.
        panel.reset();
        OutputEditorTest::TearDown();
    }

    /** The children of the panel that show, by what they are. */
    juce::StringArray shownParts()
    {
        // Parts are listed in child order, and the expected lists rely on that: the editor comes
        // before the heading. A hidden child is left out, so an editor that stays visible after a
        // switch would appear as an extra entry.
        juce::StringArray parts;

        for (auto* child : panel->getChildren())
        {
            if (! child->isVisible())
                continue;

            if (child == &panel->getHeading())
                parts.add ("heading " + panel->getHeading().getText());
            else if (child == panel->getEditor<MIDIOutputComponent>())
                parts.add ("MIDI editor");
            else if (child == panel->getEditor<OSCOutputComponent>())
                parts.add ("OSC editor");
            else if (child == panel->getEditor<SceneSwitchOutputComponent>())
                parts.add ("scene switch editor");
            else if (child == panel->getEditor<DeviceFeedbackOutputComponent>())
                parts.add ("feedback editor");
            else if (child == panel->getEditor<SystemControlOutputComponent>())
                parts.add ("system control editor");
            else if (child == panel->getEditor<SpeechOutputComponent>())
                parts.add ("speech editor");
            else
                parts.add ("other editor");
        }

        return parts;
    }

    // Filled in SetUp and not at construction, because there is no engine to give it before then.
    std::unique_ptr<OutputSettingsPanel> panel;
};
} // namespace

TEST_F (OutputSettingsPanelTest, EachKindShowsItsHeadingAndEditorAndGlobalMuteOrNoneNothing)
{
    EXPECT_EQ (panel->getPanelTitle(), "Settings");
    EXPECT_EQ (panel->getPreferredWidth(), 360);
    EXPECT_TRUE (shownParts().isEmpty());

    // Global mute and an unknown type have neither editor nor heading, so an empty list is
    // expected and getCurrentEditor must be null.
    const struct
    {
        juce::Identifier type;
        juce::StringArray shown;
    } kinds[] = {
        { IDs::MIDIOUTPUT, { "MIDI editor", "heading MIDI Message" } },
        { IDs::OSCOUTPUT, { "OSC editor", "heading OSC Message" } },
        { IDs::SCENESWITCHOUTPUT, { "scene switch editor", "heading Scene Switch" } },
        { IDs::DEVICEFEEDBACKOUTPUT, { "feedback editor", "heading Feedback" } },
        { IDs::SYSTEMCONTROLOUTPUT, { "system control editor", "heading System Control" } },
        { IDs::SPEECHOUTPUT, { "speech editor", "heading Speech" } },
        { IDs::GLOBALMUTEOUTPUT, {} },
        { juce::Identifier ("NOTANOUTPUT"), {} },
    };

    for (const auto& kind : kinds)
    {
        SCOPED_TRACE (kind.type.toString());
        // Nodes pile up in the mapping output as the loop runs, but the panel has to follow only
        // the one it is given.
        panel->showOutput (addOutput (kind.type));
        EXPECT_EQ (shownParts(), kind.shown);
        EXPECT_EQ (panel->getCurrentEditor() != nullptr, ! kind.shown.isEmpty());

        // No output chosen: empty again.
        panel->showOutput (addOutput (IDs::MIDIOUTPUT));
        // A MIDI output is shown just before, so the panel has something to clear even after a
        // kind that shows nothing itself.
        panel->showOutput ({});
        EXPECT_TRUE (shownParts().isEmpty());
    }
}

TEST_F (OutputSettingsPanelTest, TheSceneSwitchSpeechSystemAndFeedbackEditorsAreBoundToTheOutputShown)
{
    // In each part of this test the properties are set before showOutput, so the editor must read
    // what the node already holds and not wait for a change.
    auto sceneSwitch = addOutput (IDs::SCENESWITCHOUTPUT);
    panel->showOutput (sceneSwitch);
    // The node was left with its defaults, in a project with a single scene.
    EXPECT_EQ (panel->getEditor<SceneSwitchOutputComponent>()->getSceneChooser().getText(), "A1");

    auto speech = addOutput (IDs::SPEECHOUTPUT);
    speech.setProperty (IDs::Voice, "Fiona", nullptr);
    panel->showOutput (speech);
    EXPECT_EQ (panel->getEditor<SpeechOutputComponent>()->getLocaleLabel().getText(), "en-scotla");
    saveTestImage (renderOnBackground (*panel), "output-settings-speech");

    auto system = addOutput (IDs::SYSTEMCONTROLOUTPUT);
    // No file path is given, so the label shows its placeholder, while the action alone is enough
    // to bring up the button.
    system.setProperty (IDs::Action, "LoadFile", nullptr);
    panel->showOutput (system);
    EXPECT_EQ (panel->getEditor<SystemControlOutputComponent>()->getFileLabel().getText(), "[No File]");
    EXPECT_TRUE (panel->getEditor<SystemControlOutputComponent>()->getChooseFileButton().isVisible());

    auto device = addTestDevice();
    settle();
    auto feedback = addOutput (IDs::DEVICEFEEDBACKOUTPUT);
    feedback.setProperty (IDs::DeviceUniqueId, device->getUniqueId(), nullptr);
    panel->showOutput (feedback);
    // The expected name is read from the device's own node, so the test does not depend on how
    // devices are named.
    EXPECT_EQ (panel->getEditor<DeviceFeedbackOutputComponent>()->getDeviceChooser().getText(),
               device->getTree()[IDs::UserDeviceName].toString());
    EXPECT_EQ (panel->getEditor<DeviceFeedbackOutputComponent>()->getOutputChooser().getNumItems(), 1);
}

TEST_F (OutputSettingsPanelTest, AMidiOutputAfterAnOscOutputSwapsTheEditorsUnderTheHeading)
{
    auto osc = addOutput (IDs::OSCOUTPUT);
    osc.setProperty (IDs::AddressPattern, "/shown", nullptr);
    auto midi = addOutput (IDs::MIDIOUTPUT);
    // Set to 9 so that the two later checks can tell the bound value from the edited one.
    midi.setProperty (IDs::Channel, 9, nullptr);

    panel->showOutput (osc);
    EXPECT_EQ (shownParts(), juce::StringArray ({ "OSC editor", "heading OSC Message" }));
    EXPECT_EQ (panel->getEditor<OSCOutputComponent>()->getAddressBox().getText(), "/shown");
    saveTestImage (renderOnBackground (*panel), "output-settings-osc");

    panel->showOutput (midi);
    EXPECT_EQ (shownParts(), juce::StringArray ({ "MIDI editor", "heading MIDI Message" }));
    EXPECT_EQ ((int) panel->getEditor<MIDIOutputComponent>()->getChannelBox().value.getValue(), 9);
    // The OSC editor still exists after the switch and is only hidden, so both editors can be
    // asked for.
    EXPECT_FALSE (panel->getEditor<OSCOutputComponent>()->isVisible());

    // Below the 23-pixel title: 15 down and 8 in, the 16-pixel heading, 10 more, then the editor.
    EXPECT_EQ (panel->getHeading().getBounds(), juce::Rectangle<int> (8, 23 + 15, 360 - 8, 16));
    // The heading covers 38 to 54 down the panel. The editor starts at 64 and takes the remaining
    // 250 - 64 = 186 pixels, to the bottom edge; both are inset by 8 at the left only and reach
    // the right edge.
    EXPECT_EQ (panel->getEditor<MIDIOutputComponent>()->getBounds(),
               juce::Rectangle<int> (8, 23 + 15 + 16 + 10, 360 - 8, 250 - 64));
    EXPECT_EQ (panel->getHeading().getFont().getHeight(), 14.0f);
    EXPECT_TRUE (panel->getHeading().getFont().isBold());
    saveTestImage (renderOnBackground (*panel), "output-settings-midi");

    // An edit in the shown editor reaches its node, not the one shown before.
    panel->getEditor<MIDIOutputComponent>()->getChannelBox().textEdited ("3");
    // Calling textEdited stands for typing into the box. The channel goes from 9 to 3 with no
    // messages pumped, so the edit is written to the node at once.
    EXPECT_EQ ((int) midi[IDs::Channel], 3);
}
