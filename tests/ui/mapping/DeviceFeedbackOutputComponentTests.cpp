/*
 * Checks the panel that ties an output node to a device and to one of that device's outputs.
 * Choosing a device writes its id and "NULL" as the output; choosing an output then writes its
 * identifier and default value and shows the editor for it. That editor belongs to the device's
 * output and is only borrowed by the panel, so it can serve several nodes in turn. The tests make
 * choices through the two combo boxes and then look at the node, the lists and the shown editor.
 */
#include "core/ModelIDs.h"
#include "devices/DeviceIDs.h"
#include "support/TestGlove.h"
#include "ui/devices/WindowDeviceUserInterface.h"
#include "ui/look/Tooltips.h"
#include "ui/mapping/DeviceFeedbackOutputComponent.h"
#include "ui/mapping/DeviceOutputEditors.h"
#include "ui/mapping/OutputEditorTest.h"

using namespace testing_support;

namespace
{
// Provides two gloves with different lists of outputs and one feedback node, which is not bound to
// a device yet.
class DeviceFeedbackOutputComponentTest : public OutputEditorTest
{
protected:
    // The base class goes first, since the rest works on the engine it provides. The gloves exist
    // before the panel is made, so its list has them from the start.
    void SetUp() override
    {
        OutputEditorTest::SetUp();
        provideToEngine<DeviceUserInterface> (ui);
        TestGlove::registerKinds (engine->devices());
        glove2025 = addDevice (TestGlove::type2025, "Right 2025");
        glove2019 = addDevice (TestGlove::type, "Left 2019");
        feedback = addOutput (IDs::DEVICEFEEDBACKOUTPUT);
        editor = std::make_unique<DeviceFeedbackOutputComponent> (*engine);
        show (*editor, 450, 200);
        editor->setOutputTree (feedback);
        pumpMessages();
        // Forgets whatever the set-up recorded, so that a later canUndo() tells only of what the
        // test itself did.
        undo()->clearUndoHistory();
    }

    // Takes things down in the reverse order: the panel goes before the devices whose editors it
    // may be showing, and the engine's side comes last.
    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        editor.reset();
        glove2019 = glove2025 = nullptr;
        OutputEditorTest::TearDown();
    }

    std::shared_ptr<Device> addDevice (const juce::Identifier& type, const juce::String& name)
    {
        auto device = manager().createDevice (TestGlove::makeNode (type, 1));
        // Written without an undo manager, so naming a device leaves no undo step.
        device->getTree().setProperty (IDs::UserDeviceName, name, nullptr);
        settle();
        return device;
    }

    // Keeps the order of the list, so comparing the result checks the order as well.
    static juce::StringArray itemsOf (juce::ComboBox& chooser)
    {
        juce::StringArray texts;

        for (int i = 0; i < chooser.getNumItems(); ++i)
            texts.add (chooser.getItemText (i));

        return texts;
    }

    void chooseDevice (const juce::String& name) { choose (editor->getDeviceChooser(), name); }
    void chooseOutput (const juce::String& name) { choose (editor->getOutputChooser(), name); }

    // Selects by the visible text, as a person would. A name that is not in the list changes
    // nothing, which only the checks after it will reveal; of two items with the same text, the
    // later one ends up chosen. The combo box calls its listeners before the selection returns,
    // but only if the selection really changes.
    static void choose (juce::ComboBox& chooser, const juce::String& name)
    {
        for (int i = 0; i < chooser.getNumItems(); ++i)
            if (chooser.getItemText (i) == name)
                chooser.setSelectedItemIndex (i, juce::sendNotificationSync);

        pumpMessages();
    }

    // A member of the fixture, so it is still there while TearDown() takes the panel and the
    // devices apart.
    WindowDeviceUserInterface ui;
    std::shared_ptr<Device> glove2025, glove2019;
    juce::ValueTree feedback;
    std::unique_ptr<DeviceFeedbackOutputComponent> editor;
};

// In the order the chooser lists them. The 2019 glove has three more than the other: Fade, Flash
// and Blink. These are display names; the node stores identifiers, such as "LEDColour" for the
// solid colour and "VibrationMotor" for the vibration.
const juce::StringArray outputs2025 { "LED Colour (Solid)", "LED Colour (Gradient)", "Vibration", "Set Forwards" };
const juce::StringArray outputs2019 { "LED Colour (Solid)", "LED Colour (Fade)",     "LED Colour (Flash)",
                                      "LED Colour (Blink)", "LED Colour (Gradient)", "Vibration",
                                      "Set Forwards" };
} // namespace

TEST_F (DeviceFeedbackOutputComponentTest, ChoosingADeviceWritesNullAndChoosingAnOutputWritesItAndItsDefault)
{
    // -1 stands for no device in the node, and the selected id 0 below is how a combo box says
    // that no item is chosen.
    EXPECT_EQ ((int) feedback[IDs::DeviceUniqueId], -1);
    EXPECT_EQ (itemsOf (editor->getDeviceChooser()), juce::StringArray ({ "Right 2025", "Left 2019" }));
    EXPECT_EQ (editor->getDeviceChooser().getSelectedId(), 0);
    EXPECT_EQ (editor->getOutputChooser().getNumItems(), 0);
    EXPECT_EQ (editor->getDeviceChooser().getBounds(), juce::Rectangle<int> (110, 10, 150, 20));
    EXPECT_EQ (editor->getOutputChooser().getBounds(), juce::Rectangle<int> (110, 40, 150, 20));
    EXPECT_EQ (editor->getDeviceChooser().getTooltip(), Tooltips::getTooltip (23));
    EXPECT_EQ (editor->getOutputChooser().getTooltip(), Tooltips::getTooltip (24));

    chooseDevice ("Right 2025");
    EXPECT_EQ ((int) feedback[IDs::DeviceUniqueId], glove2025->getUniqueId());
    // The four letters are stored as text; the property is not missing. The node now has a device
    // but no output, so the outputs are listed and no editor is shown.
    EXPECT_EQ (feedback[IDs::OutputIdentifier].toString(), "NULL");
    EXPECT_EQ (itemsOf (editor->getOutputChooser()), outputs2025);
    EXPECT_EQ (editor->getOutputChooser().getSelectedId(), 0);
    EXPECT_EQ (editor->getShownEditor(), nullptr);

    chooseOutput ("LED Colour (Solid)");
    EXPECT_EQ (feedback[IDs::OutputIdentifier].toString(), "LEDColour");
    // The default is written together with the identifier, as hexadecimal text with alpha first.
    // The colour editor below reads the same value back.
    EXPECT_EQ (feedback[IDs::OutputValue].toString(), "ff25cdbd");
    auto* colour = dynamic_cast<ColourSelectorDeviceOutputComponent*> (editor->getShownEditor());
    ASSERT_NE (colour, nullptr);
    EXPECT_EQ (colour->getColour(), juce::Colour (0xff25cdbd));
    EXPECT_EQ (colour->getParentComponent(), editor.get());
    // The editor takes the full width below the choosers: the second one ends at 60, the editor
    // starts at 70, and 200 - 70 = 130 are left for it.
    EXPECT_EQ (colour->getBounds(), juce::Rectangle<int> (0, 70, 450, 130));
    saveTestImage (renderOnBackground (*editor), "device-feedback-output");

    // The device already chosen: nothing new, the output stays.
    chooseDevice ("Right 2025");
    EXPECT_EQ (feedback[IDs::OutputIdentifier].toString(), "LEDColour");
    EXPECT_NE (editor->getShownEditor(), nullptr);

    // Another device: "NULL", no editor, its own outputs with none chosen.
    chooseDevice ("Left 2019");
    EXPECT_EQ ((int) feedback[IDs::DeviceUniqueId], glove2019->getUniqueId());
    EXPECT_EQ (feedback[IDs::OutputIdentifier].toString(), "NULL");
    EXPECT_EQ (editor->getShownEditor(), nullptr);
    // The pointer can still be used because the panel only let go of the component; it lives on
    // with the output of the first glove, which the fixture keeps alive.
    EXPECT_EQ (colour->getParentComponent(), nullptr);
    EXPECT_EQ (itemsOf (editor->getOutputChooser()), outputs2019);
    EXPECT_EQ (editor->getOutputChooser().getSelectedId(), 0);
    EXPECT_FALSE (undo()->canUndo()) << "choices are no undo steps";
}

TEST_F (DeviceFeedbackOutputComponentTest, ABoundNodeShowsItsOutputsEditorWithItsStoredValue)
{
    feedback.setProperty (IDs::DeviceUniqueId, glove2019->getUniqueId(), nullptr);
    feedback.setProperty (IDs::OutputIdentifier, "VibrationMotor", nullptr);
    feedback.setProperty (IDs::OutputValue, 2, nullptr);
    // Taken after the node has been filled in, so that a difference later could only come from
    // showing it.
    const auto before = projectXml();
    editor->setOutputTree (feedback);
    pumpMessages();

    EXPECT_EQ (editor->getDeviceChooser().getText(), "Left 2019");
    EXPECT_EQ (editor->getOutputChooser().getText(), "Vibration");
    auto* vibration = dynamic_cast<MultipleChoiceMenuDeviceOutputComponent*> (editor->getShownEditor());
    ASSERT_NE (vibration, nullptr);
    EXPECT_EQ (vibration->getChooser().getSelectedItemIndex(), 2);
    EXPECT_EQ (projectXml(), before) << "showing writes nothing";

    // The editors are the device's: the same one serves every node of that output.
    auto second = addOutput (IDs::DEVICEFEEDBACKOUTPUT);
    second.setProperty (IDs::DeviceUniqueId, glove2019->getUniqueId(), nullptr);
    second.setProperty (IDs::OutputIdentifier, "VibrationMotor", nullptr);
    second.setProperty (IDs::OutputValue, 0, nullptr);
    editor->setOutputTree (second);
    EXPECT_EQ (editor->getShownEditor(), vibration);
    EXPECT_EQ (vibration->getChooser().getSelectedItemIndex(), 0);
    // The change goes to the node shown last: the second turns from 0 to 1 while the first keeps
    // its 2.
    vibration->getChooser().setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_EQ ((int) second[IDs::OutputValue], 1);
    EXPECT_EQ ((int) feedback[IDs::OutputValue], 2);

    // An output whose device gave it no editor gets a generic one, the same every time.
    auto device = addTestDevice();
    settle();
    chooseDevice (device->getTree()[IDs::UserDeviceName].toString());
    chooseOutput ("LED Colour (Solid)");
    auto* generic = dynamic_cast<GenericDeviceOutputComponent*> (editor->getShownEditor());
    ASSERT_NE (generic, nullptr);
    // The generic editor is now held by the device's output itself, where it is found again the
    // next time.
    EXPECT_EQ (device->getOutput (0)->getEditor().get(), generic);
}

TEST_F (DeviceFeedbackOutputComponentTest, TheChoicesFollowDevicesAddedAndRemovedButNotARenameAlone)
{
    chooseDevice ("Right 2025");
    chooseOutput ("Vibration");
    ASSERT_NE (editor->getShownEditor(), nullptr);

    // A new name by itself does not rebuild the list, so the old one is still shown. It appears
    // below, once adding a device has caused a rebuild.
    glove2025->getTree().setProperty (IDs::UserDeviceName, "Renamed", nullptr);
    EXPECT_EQ (itemsOf (editor->getDeviceChooser()), juce::StringArray ({ "Right 2025", "Left 2019" }));

    // Announced as added before its name is set here: the list shows the name it had then.
    auto third = addDevice (TestGlove::type2025, "Third");
    EXPECT_EQ (itemsOf (editor->getDeviceChooser()).joinIntoString ("|"), "Renamed|Left 2019|Test Glove Right");
    // The rebuild keeps both choices, although the text of the chosen device has changed.
    EXPECT_EQ (editor->getDeviceChooser().getText(), "Renamed");
    EXPECT_EQ (editor->getOutputChooser().getText(), "Vibration");

    // Remembered now, because the pointer is cleared before the last check needs the id.
    const auto id = glove2025->getUniqueId();
    // As the sidebar removes a device: its node leaves the list, the manager lets go of it later.
    manager().getDeviceManagerTree().removeChild (glove2025->getTree(), nullptr);
    // Checked before settle(): the outputs disappear as soon as the node is removed, while the
    // device itself still exists.
    EXPECT_EQ (editor->getOutputChooser().getNumItems(), 0);
    // Gives up the test's own share of the device, which would otherwise keep it alive through
    // settle().
    glove2025 = nullptr;
    settle();

    // This rebuild comes after the third device got its name, so it is now listed as "Third".
    EXPECT_EQ (itemsOf (editor->getDeviceChooser()), juce::StringArray ({ "Left 2019", "Third" }));
    EXPECT_EQ (editor->getDeviceChooser().getSelectedId(), 0);
    EXPECT_EQ (editor->getOutputChooser().getNumItems(), 0);
    EXPECT_EQ (editor->getShownEditor(), nullptr);
    // Removing a device clears the choosers but writes nothing to the node, which still holds the
    // old id.
    EXPECT_EQ ((int) feedback[IDs::DeviceUniqueId], id) << "the node keeps its device";
}
