/*
 * Checks the editor of a speech output: its text box, volume box, voice chooser and the label with
 * the chosen voice's locale. The fixture builds the editor on a fresh output and then clears the
 * undo history, so that each test can tell which edits become undo steps. Voice choices go to the
 * node without undo, while text and volume edits can be undone. Showing a node, even one with an
 * unknown voice, must not change the project.
 */
#include "ui/mapping/OutputEditorChoices.h"
#include "ui/mapping/OutputEditorTest.h"
#include "ui/mapping/SpeechOutputComponent.h"

using namespace testing_support;

namespace
{
class SpeechOutputComponentTest : public OutputEditorTest
{
protected:
    void SetUp() override
    {
        OutputEditorTest::SetUp();
        speech = addOutput (IDs::SPEECHOUTPUT);
        editor = std::make_unique<SpeechOutputComponent> (*engine);
        show (*editor);
        editor->setOutputTree (speech);
        pumpMessages();
        undo()->clearUndoHistory();
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        OutputEditorTest::TearDown();
    }

    // Picks a voice by its visible text, as a user would. The notification is synchronous, so the
    // node and the locale label can be checked right after the call. A name that is not in the
    // list selects nothing.
    void chooseVoice (const juce::String& name)
    {
        auto& chooser = editor->getVoiceChooser();

        for (int i = 0; i < chooser.getNumItems(); ++i)
            if (chooser.getItemText (i) == name)
                chooser.setSelectedItemIndex (i, juce::sendNotificationSync);
    }

    juce::ValueTree speech;
    std::unique_ptr<SpeechOutputComponent> editor;
};
} // namespace

TEST_F (SpeechOutputComponentTest, TheVoiceListHoldsTheSeventyThreeVoicesInOrder)
{
    auto& chooser = editor->getVoiceChooser();
    ASSERT_EQ (chooser.getNumItems(), 73);

    const std::vector<std::pair<int, juce::String>> samples { { 0, "Default" },     { 1, "Agnes" },
                                                              { 8, "Bad News" },    { 22, "Fiona" },
                                                              { 50, "Pipe Organ" }, { 60, "Ting-Ting" },
                                                              { 72, "Zuzana" } };

    for (auto& [index, name] : samples)
    {
        EXPECT_EQ (chooser.getItemText (index), name) << index;
        // Ids start at 1 because a combo box keeps 0 for "nothing selected"; Fiona at index 22 has
        // id 23.
        EXPECT_EQ (chooser.getItemId (index), index + 1) << index;
    }

    const auto& voices = OutputEditorChoices::speechVoices();
    ASSERT_EQ (voices.size(), 73u);

    // The samples pin the wording at a few places; this loop ties every row to the shared table,
    // whose pairs hold the name first and the locale second.
    for (int i = 0; i < 73; ++i)
        EXPECT_EQ (chooser.getItemText (i), voices[(size_t) i].first);

    EXPECT_EQ (voices[22].second, "en-scotla");
    EXPECT_EQ (voices[72].second, "cs_CZ");
}

TEST_F (SpeechOutputComponentTest, ANewOutputShowsDefaultAndChoosingFionaStoresItAndShowsItsLocale)
{
    EXPECT_EQ (speech[IDs::Voice].toString(), "Default");
    EXPECT_EQ (editor->getVoiceChooser().getText(), "Default");
    EXPECT_EQ (editor->getLocaleLabel().getText(), "");
    EXPECT_EQ (editor->getVolumeBox().label.getText(), "1.00");

    EXPECT_EQ (editor->getTextBox().getBounds(), juce::Rectangle<int> (110, 10, 150, 20));
    EXPECT_EQ (editor->getVolumeBox().getBounds(), juce::Rectangle<int> (110, 40, 60, 20));
    EXPECT_EQ (editor->getVoiceChooser().getBounds(), juce::Rectangle<int> (110, 70, 90, 20));
    // The locale label starts 10 pixels after the chooser's right edge at 200 and takes the rest
    // of the 450-pixel width, 240 pixels.
    EXPECT_EQ (editor->getLocaleLabel().getBounds(), juce::Rectangle<int> (210, 70, 450 - 210, 20));
    EXPECT_EQ (editor->getTextBox().getStyle(), "TextBoxStyleOutlined");

    chooseVoice ("Fiona");
    EXPECT_EQ (speech[IDs::Voice].toString(), "Fiona");
    EXPECT_EQ (editor->getLocaleLabel().getText(), "en-scotla");
    EXPECT_FALSE (undo()->canUndo()) << "the voice is written without the undo manager";
    saveTestImage (renderOnBackground (*editor), "speech-output");

    // Shown again on another node and back: each shows its own voice.
    auto other = addOutput (IDs::SPEECHOUTPUT);
    editor->setOutputTree (other);
    EXPECT_EQ (editor->getVoiceChooser().getText(), "Default");
    editor->setOutputTree (speech);
    EXPECT_EQ (editor->getVoiceChooser().getText(), "Fiona");
    EXPECT_EQ (editor->getLocaleLabel().getText(), "en-scotla");
}

TEST_F (SpeechOutputComponentTest, TextAndVolumeEditsAreUndoableAndShowingWritesNothing)
{
    editor->getTextBox().showEditor();
    ASSERT_NE (editor->getTextBox().getCurrentTextEditor(), nullptr);
    editor->getTextBox().getCurrentTextEditor()->setText ("Hello stage");
    // False keeps the typed text; true would discard it and leave the node unchanged.
    editor->getTextBox().hideEditor (false);
    EXPECT_EQ (speech[IDs::Text].toString(), "Hello stage");

    editor->getVolumeBox().label.setText ("0.25", juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ ((double) speech[IDs::Volume], 0.25);

    editor->getVolumeBox().label.setText ("2", juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ ((double) speech[IDs::Volume], 0.25) << "a volume beyond 1 is refused";
    takeCalloutMessage();

    // Two steps are expected, as the refused 2 adds none: the first undo takes the volume from
    // 0.25 to 1.0, the second empties the text.
    ASSERT_TRUE (undo()->canUndo());
    undo()->undo();
    EXPECT_DOUBLE_EQ ((double) speech[IDs::Volume], 1.0);
    undo()->undo();
    EXPECT_EQ (speech[IDs::Text].toString(), "");

    // A voice not in the list shows by its name and leaves the node alone.
    speech.setProperty (IDs::Voice, "Hal", nullptr);
    // Taken after the foreign voice is written, so only a write made by showing the node could
    // alter it.
    const auto before = projectXml();
    editor->setOutputTree (speech);
    pumpMessages();
    EXPECT_EQ (editor->getVoiceChooser().getText(), "Hal");
    EXPECT_EQ (editor->getLocaleLabel().getText(), "");
    EXPECT_EQ (projectXml(), before);
}
