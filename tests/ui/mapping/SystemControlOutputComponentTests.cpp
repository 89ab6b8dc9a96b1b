/*
 * Checks the editor of a system-control output, where choosing "Load File" reveals a button and a
 * label for the file. A scripted file chooser replaces the real dialog: a test sets its answer,
 * clicks the button and pumps messages, then reads the path from the node and the name from the
 * label. Both choices are written without undo steps. Showing a node whose action is not offered
 * must leave it as it is and hide the file controls.
 */
#include "outputs/SystemControlOutputDevice.h"
#include "support/ScriptedFileChoosers.h"
#include "support/TemporaryFolder.h"
#include "ui/look/Tooltips.h"
#include "ui/mapping/OutputEditorTest.h"
#include "ui/mapping/SystemControlOutputComponent.h"

using namespace testing_support;

namespace
{
class SystemControlOutputComponentTest : public OutputEditorTest
{
protected:
    // Adds the scripted chooser to what the base fixture hands over, so the editor made later on
    // this engine asks it instead of opening a dialog that would wait for a user.
    void handToEngine (Engine::Handed& engineMade) override
    {
        OutputEditorTest::handToEngine (engineMade);
        engineMade.provide<FileChoosers> (&choosers);
    }

    void SetUp() override
    {
        OutputEditorTest::SetUp();
        system = addOutput (IDs::SYSTEMCONTROLOUTPUT);
        editor = std::make_unique<SystemControlOutputComponent> (*engine);
        show (*editor);
        editor->setOutputTree (system);
        pumpMessages();
        undo()->clearUndoHistory();
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        // The editor was built on the engine, so it goes before the base fixture takes its own
        // things down.
        editor = nullptr;
        OutputEditorTest::TearDown();
    }

    bool fileControlsShown() { return editor->getChooseFileButton().isVisible() && editor->getFileLabel().isVisible(); }

    juce::ValueTree system;
    std::unique_ptr<SystemControlOutputComponent> editor;
    ScriptedFileChoosers choosers;
};
} // namespace

TEST_F (SystemControlOutputComponentTest, LoadFileRevealsTheFileControlsAndAPickedFileShowsByName)
{
    // A new output's action is not offered here: no choice shown, no file controls.
    EXPECT_EQ (system[IDs::Action].toString(), "KeynoteNextSlide");
    ASSERT_EQ (editor->getActionChooser().getNumItems(), 1);
    EXPECT_EQ (editor->getActionChooser().getItemText (0), "Load File");
    // Nothing is selected although one item exists: the node keeps KeynoteNextSlide until the user
    // makes a choice.
    EXPECT_EQ (editor->getActionChooser().getSelectedId(), 0);
    EXPECT_FALSE (fileControlsShown());
    EXPECT_EQ (editor->getActionChooser().getTooltip(), Tooltips::getTooltip (124));

    editor->getActionChooser().setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_EQ (system[IDs::Action].toString(), "LoadFile");
    EXPECT_TRUE (fileControlsShown());
    EXPECT_EQ (editor->getChooseFileButton().getButtonText(), "Choose File...");
    EXPECT_EQ (editor->getFileLabel().getText(), "[No File]");
    EXPECT_EQ (editor->getChooseFileButton().getBounds(), juce::Rectangle<int> (0, 40, 100, 20));
    EXPECT_EQ (editor->getFileLabel().getBounds(), juce::Rectangle<int> (110, 40, 150, 20));
    EXPECT_EQ (editor->getActionChooser().getBounds(), juce::Rectangle<int> (110, 10, 150, 20));

    // Cancelling changes nothing; a picked file is stored whole and shown by its name.
    choosers.answerWith = juce::File();
    editor->getChooseFileButton().triggerClick();
    // triggerClick only posts the click, so the chooser is asked once the messages run.
    pumpMessages();
    ASSERT_EQ (choosers.asked.size(), 1u);
    EXPECT_EQ (choosers.asked[0].title, "Please select a file to open...");
    EXPECT_EQ (choosers.asked[0].wildcard, "*");
    EXPECT_FALSE (choosers.asked[0].saving);
    // Passes for a missing property as well as an empty one, since both mean that no file is
    // stored.
    EXPECT_FALSE (system.hasProperty (IDs::FilePath) && system[IDs::FilePath].toString().isNotEmpty());

    TemporaryFolder folder;
    const auto setList = folder.get().getChildFile ("set list.pdf");
    setList.replaceWithText ("%PDF");
    choosers.answerWith = setList;
    editor->getChooseFileButton().triggerClick();
    pumpMessages();
    EXPECT_EQ (system[IDs::FilePath].toString(), setList.getFullPathName());
    EXPECT_EQ (editor->getFileLabel().getText(), "set list.pdf");
    EXPECT_EQ (editor->getFileLabel().getTooltip(), setList.getFullPathName());
    EXPECT_FALSE (undo()->canUndo()) << "choices are written without the undo manager";
    saveTestImage (renderOnBackground (*editor), "system-control-output");

    // A path stored by the Windows program shows the part after its last backslash.
    system.setProperty (IDs::FilePath, "C:\\Users\\me\\Desktop\\cues.key", nullptr);
    editor->setOutputTree (system);
    EXPECT_EQ (editor->getFileLabel().getText(), "cues.key");
}

TEST_F (SystemControlOutputComponentTest, ShowingANodeWritesNothingAndShowsNoStaleChoice)
{
    // Starts with the file controls showing, so that leftovers from this node would be noticed on
    // the next one.
    editor->getActionChooser().setSelectedItemIndex (0, juce::sendNotificationSync);
    ASSERT_TRUE (fileControlsShown());

    auto slides = addOutput (IDs::SYSTEMCONTROLOUTPUT);
    slides.setProperty (IDs::Action, "KeynotePreviousSlide", nullptr);
    const auto before = projectXml();
    editor->setOutputTree (slides);
    pumpMessages();
    EXPECT_EQ (editor->getActionChooser().getSelectedId(), 0);
    EXPECT_FALSE (fileControlsShown());
    EXPECT_EQ (projectXml(), before);

    // The device still has a readable name for an action the chooser does not list.
    EXPECT_EQ (SystemControlOutputDevice::getActionName (slides), "Keynote: Previous Slide");
}
