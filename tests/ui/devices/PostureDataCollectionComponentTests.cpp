/*
 * Checks the window that records a sequence of hand postures and saves them as text. It is opened
 * with a list of posture indexes; a capture takes the client's current values for the next index
 * in that list, and after the last one Save takes the place of Capture and Undo. Saving asks for a
 * name, then for a file, and leaves the write to a background worker, so a test must call
 * finishFiles before it looks at the file. Alerts and file choosers are scripted, and their
 * answers have to be set before the save that uses them.
 */
#include "core/Clock.h"
#include "core/Engine.h"
#include "core/UnsavedWork.h"
#include "engine/KorvelEngine.h"
#include "support/ComponentImages.h"
#include "support/FileWorkWaits.h"
#include "support/MessageLoop.h"
#include "support/ScriptedAlerts.h"
#include "support/ScriptedFileChoosers.h"
#include "support/TemporaryFolder.h"
#include "ui/devices/PostureDataCollectionComponent.h"

#include <gtest/gtest.h>

#include <regex>

using namespace testing_support;

namespace
{
constexpr int fist = 0, pinkie = 9;

class PostureDataCollection : public ::testing::Test
{
protected:
    // The returned reference is good until the window is reset or open is called again, which
    // replaces it.
    PostureDataCollectionComponent& open (juce::Array<int> sequence)
    {
        window = std::make_unique<PostureDataCollectionComponent> (engine, client, std::move (sequence));
        return *window;
    }

    // Hidden buttons are found too, which lets the tests ask for their visibility. The result is
    // dereferenced unchecked, so the text must be that of a button in the window.
    juce::TextButton& button (const juce::String& text) { return *findChild<juce::TextButton> (*window, text); }
    juce::String progressText() { return findChild<juce::Label> (*window)->getText(); }

    /** Sets the device's values to first, first + 1, … and presses Capture. */
    void captureWith (float first)
    {
        for (int i = 0; i < DataCollectionClient::numValues; ++i)
            client.setDataCollectionValue (i, first + (float) i);

        // triggerClick posts the click, so the capture has not happened until the messages are
        // pumped.
        button ("Capture").triggerClick();
        pumpMessages();
    }

    /** What capturing with first writes after the posture's index and name. */
    static juce::String valuesText (float first)
    {
        juce::StringArray values;
        // Adds in float, as captureWith does, and widens to double afterwards, so that both round
        // alike and the texts can be compared.
        for (int i = 0; i < DataCollectionClient::numValues; ++i)
            values.add (juce::String ((double) (first + (float) i)));
        return values.joinIntoString (",");
    }

    // Declared before the engine, whose options take the clock's address; the scripted doubles in
    // turn follow the engine they are handed to.
    ManualClock clock;
    /** Runs the file work started (the file's write) until it and its answer are done. */
    void finishFiles() { ASSERT_TRUE (testing_support::finishFileWork (engine.getUnsavedWork().getFileWork())); }

    KorvelEngine engine { Engine::Options { .clock = &clock } }; // the window's: the doubles below are handed to it
    ScriptedAlerts alerts { engine };
    ScriptedFileChoosers choosers { engine };
    TemporaryFolder folder;
    DataCollectionClient client;
    // Declared last and so destroyed first, while the engine and client it was given still exist.
    std::unique_ptr<PostureDataCollectionComponent> window;
};
} // namespace

TEST_F (PostureDataCollection, ProgressCountsCapturesAndTheSaveButtonReplacesCaptureAtTheEnd)
{
    auto& w = open ({ fist, pinkie, fist });
    EXPECT_EQ (progressText(), "0 out of 3 postures captured  (0.00%)");

    button ("Undo").triggerClick();
    pumpMessages();
    EXPECT_EQ (w.getNumCaptured(), 0) << "undo with no captures does nothing";

    captureWith (0.5f);
    EXPECT_EQ (progressText(), "1 out of 3 postures captured  (33.33%)");
    EXPECT_TRUE (button ("Capture").isVisible());
    EXPECT_TRUE (button ("Undo").isVisible());
    EXPECT_FALSE (button ("Save").isVisible());
    saveTestImage (renderComponent (w), "PostureDataCollection-capturing");

    // A second capture is undone again, so the count returns to 1 and two more captures are needed
    // to reach 3.
    captureWith (1.0f);
    button ("Undo").triggerClick();
    pumpMessages();
    EXPECT_EQ (progressText(), "1 out of 3 postures captured  (33.33%)");

    captureWith (2.0f);
    captureWith (3.0f);
    EXPECT_EQ (progressText(), "3 out of 3 postures captured  (100.00%)");
    EXPECT_FALSE (button ("Capture").isVisible());
    EXPECT_FALSE (button ("Undo").isVisible());
    EXPECT_TRUE (button ("Save").isVisible());
    // Centred in a width of 600, (600 - 150) / 2 = 225, with its top 60 above a bottom edge at
    // 600.
    EXPECT_EQ (button ("Save").getBounds(), juce::Rectangle<int> (225, 540, 150, 30));

    auto* bar = findChild<juce::ProgressBar> (w);
    EXPECT_EQ (bar->findColour (juce::ProgressBar::foregroundColourId), juce::Colour (0xff32cd32));
    EXPECT_EQ (bar->findColour (juce::ProgressBar::backgroundColourId), juce::Colour (0xffff69b4));

    const auto image = renderComponent (w);
    saveTestImage (image, "PostureDataCollection-done");
    // White pixels in the middle of the window show that the closing text was drawn; the grey
    // pixel near the corner below is plain background.
    EXPECT_GT (countPixels (image, { 100, 100, 400, 360 }, juce::Colours::white), 10) << "Done!";
    EXPECT_EQ (image.getPixelAt (5, 5), juce::Colour (0xff555555));
}

TEST_F (PostureDataCollection, LayoutFollowsTheWindowSize)
{
    auto& w = open (PostureDataCollectionComponent::getDefaultCaptureSequence());
    EXPECT_EQ (progressText(), "0 out of 36 postures captured  (0.00%)");

    w.setSize (400, 300);
    // Centred: (400 - 150) / 2 = 125, with the top at 300 - 60 = 240. The label and the bar lie 40
    // and 80 higher and span 400 - 2 * 30 = 340.
    EXPECT_EQ (button ("Capture").getBounds(), juce::Rectangle<int> (125, 240, 150, 30));
    EXPECT_EQ (button ("Undo").getBounds(), juce::Rectangle<int> (30, 240, 60, 30));
    EXPECT_EQ (findChild<juce::Label> (w)->getBounds(), juce::Rectangle<int> (30, 200, 340, 30));
    EXPECT_EQ (findChild<juce::ProgressBar> (w)->getBounds(), juce::Rectangle<int> (30, 160, 340, 30));

    // Two margins of 30 do not fit into 40, which would leave -20; the bar's width stops at 0, and
    // drawing has to cope with that.
    w.setSize (40, 40);
    EXPECT_EQ (findChild<juce::ProgressBar> (w)->getWidth(), 0);
    renderComponent (w);
}

TEST_F (PostureDataCollection, SavedFileListsCapturesByPostureAfterTheNameAndDate)
{
    // The file is ordered by posture index, not by capture: both fists come first, in the order
    // they were captured (10.25, then -3), the pinkie captured first comes last, and 15 is left
    // out.
    open ({ pinkie, fist, 15, fist });
    captureWith (0.5f);
    captureWith (10.25f);
    captureWith (99.0f); // an index without a name is not written
    captureWith (-3.0f);

    const auto file = folder.getChildFile ("Ada.txt");
    file.replaceWithText ("old contents that must go\n");
    alerts.answerWith = 1;
    alerts.typedTexts = { "Ada" };
    choosers.answerWith = file;

    // Written by the folder's worker: one whose disk does not answer holds up no window.
    const auto before = file.loadFileAsString();
    // While the folder's worker is held the write cannot run, so the click must return with the
    // message thread still answering and the old contents in place.
    testing_support::HeldFolderWork held (folder.get(), engine.getUnsavedWork().getFileWork());
    button ("Save").triggerClick();
    EXPECT_TRUE (testing_support::messageThreadAnswers());
    EXPECT_EQ (file.loadFileAsString(), before);
    held.release();
    finishFiles();

    // One alert is the question for the name; a second would be an error report.
    ASSERT_EQ (alerts.shown.size(), 1u);
    EXPECT_EQ (alerts.shown[0].title, "Hi");
    EXPECT_EQ (alerts.shown[0].message, "Please Enter Your Name");
    ASSERT_EQ (alerts.shown[0].textFields.size(), 1u);
    EXPECT_EQ (alerts.shown[0].textFields[0].name, "Name");
    ASSERT_EQ (choosers.asked.size(), 1u);
    EXPECT_EQ (choosers.asked[0].title, "Please choose where to save your file");
    EXPECT_EQ (choosers.asked[0].wildcard, "*.txt");
    EXPECT_TRUE (choosers.asked[0].saving && choosers.asked[0].warnAboutOverwriting);

    // The window takes its date from the same manual clock, so the text made here can be compared
    // exactly. The pattern then checks the form, with seconds and am or pm, without depending on
    // the time zone.
    const auto date = juce::Time (clock.currentTimeMillis()).toString (true, true, true, false);
    EXPECT_TRUE (std::regex_match (date.toStdString(), std::regex (R"(\d{1,2} \w{3} \d{4} \d{1,2}:\d\d:\d\d[ap]m)")))
        << date;

    const auto expected = "Ada," + date + "\n" + "0,Fist," + valuesText (10.25f) + "\n" + "0,Fist," +
                          valuesText (-3.0f) + "\n" + "9,Pinkie," + valuesText (0.5f) + "\n";
    EXPECT_EQ (file.loadFileAsString(), expected);
    // The expected text above is built with valuesText, so the helper itself is checked against a
    // literal.
    EXPECT_EQ (valuesText (0.5f), "0.5,1.5,2.5,3.5,4.5,5.5,6.5,7.5");
}

TEST_F (PostureDataCollection, NoNameGivesALineStartingWithACommaAndCancellingTheChooserWritesNothing)
{
    open ({ fist });
    captureWith (1.0f);
    const auto file = folder.getChildFile ("data.txt");

    // The alert closed without "Ok": no name, whatever was typed.
    alerts.answerWith = 0;
    alerts.typedTexts = { "Ada" };
    choosers.answerWith = file;
    window->save();
    finishFiles();
    EXPECT_TRUE (file.loadFileAsString().startsWith (","));

    // Removed so that the file's existence tells whether the second save wrote anything.
    file.deleteFile();
    alerts.answerWith = 1;
    // An empty file is the chooser's answer when it is cancelled.
    choosers.answerWith = juce::File();
    window->save();
    finishFiles();
    EXPECT_FALSE (file.exists());
    // The two alerts are the questions for the name, one for each save.
    EXPECT_EQ (alerts.shown.size(), 2u) << "no error for a cancelled choice";
}

TEST_F (PostureDataCollection, AFileThatCannotBeWrittenIsReported)
{
    open ({ fist });
    captureWith (1.0f);
    // A plain file takes the place of the target's parent folder, so the write must fail.
    folder.getChildFile ("not-a-folder").replaceWithText ("x");

    alerts.answerWith = 1;
    alerts.typedTexts = { "Ada" };
    choosers.answerWith = folder.getChildFile ("not-a-folder").getChildFile ("data.txt");
    window->save();
    finishFiles();

    ASSERT_EQ (alerts.shown.size(), 2u);
    EXPECT_EQ (alerts.shown[1].title, "Posture Data Not Saved");
    EXPECT_TRUE (alerts.shown[1].message.contains ("not-a-folder/data.txt: a file stands where its folder should be"))
        << alerts.shown[1].message;
}

TEST_F (PostureDataCollection, AnswersAfterTheWindowClosedAreIgnored)
{
    open ({ fist });
    captureWith (1.0f);
    window->save();
    // The window goes while its question for the name is still open. The answer below still finds
    // an alert waiting, but must not lead on to the file chooser.
    window.reset();
    alerts.typedTexts = { "Ada" };
    EXPECT_TRUE (alerts.answer (1));
    EXPECT_TRUE (choosers.asked.empty());
}

TEST (PostureNames, StandardIndexesHaveNamesAndOthersAnError)
{
    // Covers the named indexes 0 to 11 and the first one outside at each end, 12 and -1.
    const std::pair<int, const char*> cases[] = {
        { 0, "Fist" },
        { 1, "Open Hand" },
        { 2, "Puppet Hand" },
        { 3, "One Finger Point" },
        { 4, "Two Finger Point" },
        { 5, "Three Finger Point" },
        { 6, "Index Finger Pinch" },
        { 7, "Middle Finger Pinch" },
        { 8, "Ring Finger Pinch" },
        { 9, "Pinkie" },
        { 10, "Phone Home" },
        { 11, "Secret Thumb" },
        { 12, "POSTURE NAME ERROR!" },
        { -1, "POSTURE NAME ERROR!" },
    };

    for (auto& [index, name] : cases)
        EXPECT_EQ (PostureDataCollectionComponent::getPostureName (index), name);
}
