/*
 * Drives the posture recognition page as a user would (Begin, Store or the space bar, Save Results
 * File, Exit Test) and checks its order of postures, score, log and exit. The fixture owns an
 * engine with a hand-moved clock and scripted alerts and file choosers, and open() builds the page
 * on it. Postures go in through recognise(), while button clicks and the exit after an alert
 * arrive when the message loop is pumped. Saving runs as file work of the engine, so finishFiles()
 * has to come before the file and the exit can be expected.
 */
#include "core/Clock.h"
#include "core/Engine.h"
#include "core/UnsavedWork.h"
#include "devices/PostureClassifier.h"
#include "engine/KorvelEngine.h"
#include "support/ComponentImages.h"
#include "support/FileWorkWaits.h"
#include "support/MessageLoop.h"
#include "support/ScriptedAlerts.h"
#include "support/ScriptedFileChoosers.h"
#include "support/TemporaryFolder.h"
#include "support/TestPostureOwner.h"
#include "ui/devices/panels/PostureRecognitionTestComponent.h"

#include <gtest/gtest.h>

#include <set>

using namespace testing_support;

namespace
{
// 11 Dec 2026, 3:07pm local time: the log writes local times.
const juce::int64 recognitionTestStart = juce::Time (2026, 11, 11, 15, 7, 0, 0, true).toMilliseconds();

/** The page draws no background of its own: its white text is shown on the inspector's dark grey. */
juce::Image onDarkBackground (const juce::Image& page)
{
    juce::Image image (juce::Image::ARGB, page.getWidth(), page.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff333333));
    g.drawImageAt (page, 0, 0);
    return image;
}

/** SHA-256 of the bytes as the system's sha256sum computes it: lower-case hexadecimal. */
juce::String sha256sumOf (const juce::File& file)
{
    juce::ChildProcess process;

    // Without the tool the answer is empty, so a comparison with a 64-digit digest fails instead
    // of passing unnoticed.
    if (! process.start (juce::StringArray { "sha256sum", file.getFullPathName() }))
        return {};

    // The tool prints the digest, then a space and the file's name, so cutting at the first space
    // leaves the digest alone.
    return process.readAllProcessOutput().upToFirstOccurrenceOf (" ", false, false);
}

// Plays the page's owner: it keeps what the page is built from alive, counts the page's exits and
// sends it back to the intro.
class PostureRecognitionTest : public ::testing::Test
{
protected:
    PostureRecognitionTest()
    {
        // The index is the posture's number, so 0 reads "Fist" and 1 "Open Hand" in the target
        // label and in the log lines the tests expect.
        const char* names[] = { "Fist", "Open Hand", "Point", "Pinch", "Thumb Up", "Rock", "Gun", "Call", "Peace" };
        for (int i = 0; i < 9; ++i)
            device.getPostureNameValue (i) = names[i];
    }

    ~PostureRecognitionTest() override
    {
        // The page goes first, and messages it left in the queue are then run while the engine,
        // alerts and choosers still exist; members are destroyed only after this body.
        page.reset();
        pumpMessages();
    }

    // Builds a visible page of fixed size over the fixture's engine and classifier, replacing an
    // earlier one. The sequence holds 30 entries for each posture, so numPostures 9 gives 270
    // stores and 2 gives 60. The default seeds make the order the same in each run.
    PostureRecognitionTestComponent& open (int numPostures,
                                           PostureRecognitionTestComponent::SeedSource seeds = countingSeeds())
    {
        page = std::make_unique<PostureRecognitionTestComponent> (engine, classifier, numPostures, std::move (seeds));
        page->setOnExit (
            [this]
            {
                ++exits;
                page->setTestState (PostureRecognitionTestComponent::intro);
            });
        page->setSize (360, 277);
        page->setVisible (true);
        return *page;
    }

    static PostureRecognitionTestComponent::SeedSource countingSeeds()
    {
        // The counter lives in the lambda, so each page opened starts again from seed 0 and gets
        // its own run of 0, 1, 2 and so on.
        return [n = std::uint32_t { 0 }]() mutable { return n++; };
    }

    juce::TextButton& button (const juce::String& text) { return *findChild<juce::TextButton> (*page, text); }

    juce::String labelText (const juce::String& name) { return findChild<juce::Label> (*page, name)->getText(); }
    juce::String targetText() { return labelText ("Target Posture"); }
    juce::String scoreText() { return labelText ("Score"); }
    juce::String progressText() { return labelText ("Progress"); }

    /** What the posture panel's timer does: passes on a posture when it changes. */
    void recognise (int posture)
    {
        if (posture != page->getLastPosture())
            page->postureRecognised (posture);
    }

    // Returns whether the page took the key. The key is handled during the call, so unlike a
    // button click it needs no pumping before the result is checked.
    bool pressSpace (juce::ModifierKeys mods = {})
    {
        return page->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey, mods, ' '));
    }

    // Declared before the engine, which is given its address: members are built in this order and
    // destroyed in reverse, so the clock outlives its user. The same holds for the engine and the
    // doubles, and for the device and the classifier.
    ManualClock clock { 1000, recognitionTestStart };
    /** Runs the file work started (a log's write) until it and its answer are done. */
    void finishFiles() { ASSERT_TRUE (testing_support::finishFileWork (engine.getUnsavedWork().getFileWork())); }

    KorvelEngine engine { Engine::Options { .clock = &clock } }; // the page's: the doubles below are handed to it
    ScriptedAlerts alerts { engine };
    ScriptedFileChoosers choosers { engine };
    TemporaryFolder folder;
    TestPostureOwner device;
    PostureClassifier classifier { 8, &device };
    std::unique_ptr<PostureRecognitionTestComponent> page;
    int exits = 0;
};
} // namespace

TEST_F (PostureRecognitionTest, SequenceHoldsThirtyPermutationsWithNoPostureTwiceInARow)
{
    // Counts the seeds drawn. One for each of the 30 blocks would make 30, so a higher count shows
    // that blocks were drawn again.
    int seedsUsed = 0;
    auto& p = open (9,
                    [&seedsUsed, n = std::uint32_t { 0 }]() mutable
                    {
                        ++seedsUsed;
                        return n++;
                    });

    const auto& sequence = p.getSequence();
    ASSERT_EQ (sequence.size(), 270u);
    EXPECT_EQ (p.getTotal(), 270);
    EXPECT_GT (seedsUsed, 30) << "some blocks were shuffled again to avoid a repeat at their start";

    // Nine entries that give a set of nine different numbers hold each posture exactly once, so
    // comparing sets is enough to prove a permutation.
    for (size_t block = 0; block < 30; ++block)
    {
        const std::set<int> postures (sequence.begin() + (long) block * 9, sequence.begin() + (long) block * 9 + 9);
        EXPECT_EQ (postures, (std::set<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8 })) << "block " << block;
    }

    // Within a block a repeat is already ruled out; this catches one across a border, such as
    // entries 8 and 9.
    for (size_t i = 1; i < sequence.size(); ++i)
        ASSERT_NE (sequence[i], sequence[i - 1]) << "at " << i;

    // Each entry to the intro page draws a new order; the system's random device is the default.
    PostureRecognitionTestComponent unscripted (engine, classifier, 2);
    // With two postures and no repeats the order must alternate, 0 1 0 1 or 1 0 1 0. The
    // two-posture tests below rely on this for their counts.
    EXPECT_EQ (unscripted.getSequence().size(), 60u);
    for (size_t i = 1; i < 60; ++i)
        ASSERT_NE (unscripted.getSequence()[i], unscripted.getSequence()[i - 1]);
}

TEST_F (PostureRecognitionTest, ScriptedTestOfNinePosturesScoresAndWritesASignedCrlfLog)
{
    auto& p = open (9);
    EXPECT_TRUE (button ("Begin").isVisible());
    EXPECT_FALSE (button ("Store").isVisible());
    saveTestImage (onDarkBackground (renderComponent (p)), "PostureRecognitionTest-intro");

    button ("Begin").triggerClick();
    pumpMessages();
    EXPECT_EQ (p.getState(), PostureRecognitionTestComponent::running);
    EXPECT_EQ (progressText(), "0 / 270");
    EXPECT_EQ (targetText(), device.getPostureNameValue (p.getSequence()[0]).toString());
    EXPECT_EQ (button ("Store").getBounds(), juce::Rectangle<int> (240, 237, 100, 20));
    EXPECT_EQ (button ("Exit Test").getBounds(), juce::Rectangle<int> (20, 237, 100, 20));
    saveTestImage (onDarkBackground (renderComponent (p)), "PostureRecognitionTest-running");

    // 40 of the 270 stores see the next posture instead of the one asked for: 230 correct.
    const auto sequence = p.getSequence();
    // Keyed by the text of the log line without its count, so the same confusion in several blocks
    // adds up in one entry.
    std::map<juce::String, int> expectedErrors;
    int changes = 0;

    for (int i = 0; i < 270; ++i)
    {
        const int target = sequence[(size_t) i];
        // 270 stores are ten groups of 27, and the first four of each group are wrong: 40 errors,
        // 230 correct, and 230 / 270 is 85.19%. The wrong posture is the next number, wrapping
        // from 8 to 0.
        const bool wrong = i % 27 < 4;
        const int shown = wrong ? (target + 1) % 9 : target;

        if (wrong)
            ++expectedErrors[device.getPostureNameValue (target).toString() + " recognised as " +
                             device.getPostureNameValue (shown).toString()];

        // Has to be counted before recognise(), which makes the same comparison and then changes
        // the last posture. A posture that is still held makes no new entry in the log.
        if (shown != p.getLastPosture())
            ++changes;

        // One second to the recognition and one to the store: 270 times 2 s is 540 s, the nine
        // minutes in the log. The first recognition therefore falls at 3:07:01pm.
        clock.advance (1000);
        recognise (shown);
        clock.advance (1000);

        if (i == 269)
        {
            EXPECT_EQ (progressText(), "269 / 270");
        }

        // Even steps use the button and odd ones the space bar, so both ways of storing are shown
        // to advance the same test.
        if (i % 2 == 0)
        {
            button ("Store").triggerClick();
            pumpMessages();
        }
        else
        {
            EXPECT_TRUE (pressSpace());
        }
    }

    EXPECT_EQ (p.getState(), PostureRecognitionTestComponent::results);
    EXPECT_EQ (p.getNumCorrect(), 230);
    EXPECT_EQ (scoreText(), "85.19%");
    EXPECT_TRUE (button ("Save Results File").isVisible());
    saveTestImage (onDarkBackground (renderComponent (p)), "PostureRecognitionTest-results");

    // The log: nine minutes from 3:07pm, the score, the rate of changes and every error and recognition.
    const auto lines = juce::StringArray::fromLines (p.getLog());
    EXPECT_EQ (lines[0].length(), 64);
    EXPECT_TRUE (lines[0].containsOnly ("0123456789abcdef"));
    EXPECT_EQ (lines[1], "");
    EXPECT_EQ (lines[2], "-------");
    EXPECT_EQ (lines[3], "START TIME: 11 Dec 2026 3:07pm");
    EXPECT_EQ (lines[4], "END TIME: 11 Dec 2026 3:16pm");
    EXPECT_EQ (lines[5], "DURATION: 9.00 minutes");
    EXPECT_EQ (lines[6], "");
    EXPECT_EQ (lines[7], "SCORE: 85.19%");
    EXPECT_EQ (lines[8], "230 correct from 270 tests");
    EXPECT_EQ (lines[9], "");
    EXPECT_EQ (lines[10], "POSTURE CHANGES PER MINUTE: " + juce::String ((double) changes / 9.0, 2));
    EXPECT_EQ (lines[11], "");
    EXPECT_EQ (lines[12], "");
    EXPECT_EQ (lines[13], "-*- POSTURE RECOGNITION ERRORS -*-");
    EXPECT_EQ (lines[14], "");

    int line = 15;
    // Looked up anywhere in the log, as the map's alphabetical order need not be the log's. The
    // section's length still counts: the next heading is expected right after one line for each
    // entry.
    for (const auto& [key, count] : expectedErrors)
        EXPECT_TRUE (lines.contains (key + " (" + juce::String (count) + ")")) << key;
    line += (int) expectedErrors.size();

    EXPECT_EQ (lines[line], "");
    EXPECT_EQ (lines[line + 1], "-*- ALL POSTURES RECOGNISED DURING TEST -*-");
    EXPECT_EQ (lines[line + 2], "");
    EXPECT_EQ (lines[line + 3], "3:07:01pm - " + device.getPostureNameValue ((sequence[0] + 1) % 9).toString());
    // After the blank, the heading and the blank come one line for each change and then the end
    // mark, at index line + 3 + changes; the size is one more.
    EXPECT_EQ (lines.size(), line + 3 + changes + 1);
    EXPECT_EQ (lines[lines.size() - 1], "--END--");
    EXPECT_FALSE (p.getLog().endsWith ("\n"));

    // Saved with CRLF line ends; the first line is the digest of the rest with LF line ends.
    const auto log = p.getLog();
    // The answer has no extension, yet the file is expected as results.txt. The log was copied
    // above because leaving the test empties it.
    choosers.answerWith = folder.getChildFile ("results");
    button ("Save Results File").triggerClick();
    finishFiles();

    ASSERT_EQ (choosers.asked.size(), 1u);
    EXPECT_EQ (choosers.asked[0].title, "Save Test Log File");
    EXPECT_EQ (choosers.asked[0].wildcard, "*.txt");
    EXPECT_TRUE (choosers.asked[0].saving);
    EXPECT_TRUE (choosers.asked[0].warnAboutOverwriting);

    const auto saved = folder.getChildFile ("results.txt");
    juce::MemoryBlock bytes;
    ASSERT_TRUE (saved.loadFileAsData (bytes));
    const auto text = bytes.toString();
    // Text of n lines has n - 1 breaks, and each grows by one character when LF becomes CRLF.
    EXPECT_EQ (text.length(), log.length() + lines.size() - 1) << "every line ends in CRLF";
    EXPECT_FALSE (text.replace ("\r\n", "").containsAnyOf ("\r\n"));

    // The digest covers what follows the first blank line, from the dashes to the end mark. The
    // null line ending below makes JUCE write the text as it is, so the tool hashes the same
    // bytes.
    const auto withLineFeeds = text.replace ("\r\n", "\n");
    const auto rest = folder.getChildFile ("rest.txt");
    ASSERT_TRUE (
        rest.replaceWithText (withLineFeeds.fromFirstOccurrenceOf ("\n\n", false, false), false, false, nullptr));
    EXPECT_EQ (withLineFeeds.upToFirstOccurrenceOf ("\n", false, false), sha256sumOf (rest));

    EXPECT_EQ (exits, 1) << "saving leaves the test";
    EXPECT_EQ (p.getState(), PostureRecognitionTestComponent::intro);
    EXPECT_EQ (p.getLog(), "");
}

TEST_F (PostureRecognitionTest, StoringBeforeAnyPostureWasRecognisedAlertsAndLeaves)
{
    auto& p = open (9);
    // Nothing has been recognised yet, so the store is refused: the alert appears at once, the
    // exit comes with the next messages and the step stays at 0.
    EXPECT_TRUE (pressSpace()) << "space works on the intro page";

    ASSERT_EQ (alerts.shown.size(), 1u);
    EXPECT_EQ (alerts.shown[0].title, "No Postures Received");
    EXPECT_EQ (alerts.shown[0].message, "You are storing posture data but we are not receiving anything, please check "
                                        "your glove is recognising postures and try again.");
    EXPECT_EQ (alerts.shown[0].icon, AlertSpec::Icon::none);
    EXPECT_EQ (alerts.shown[0].buttons.size(), 1u);
    EXPECT_EQ (exits, 0) << "the exit is delivered later";
    pumpMessages();
    EXPECT_EQ (exits, 1);
    EXPECT_EQ (p.getStep(), 0);

    // After a posture was recognised, space on the intro page counts against the first target; Begin resets.
    recognise (p.getSequence()[0]);
    EXPECT_TRUE (pressSpace());
    EXPECT_EQ (p.getStep(), 1);
    EXPECT_EQ (p.getNumCorrect(), 1);
    button ("Begin").triggerClick();
    pumpMessages();
    EXPECT_EQ (p.getStep(), 0);
    EXPECT_EQ (p.getNumCorrect(), 0);

    // Only a bare space stores.
    EXPECT_FALSE (pressSpace (juce::ModifierKeys::shiftModifier));
    EXPECT_FALSE (pressSpace (juce::ModifierKeys::ctrlModifier));
    EXPECT_FALSE (page->keyPressed (juce::KeyPress ('a')));
    EXPECT_EQ (p.getStep(), 0);
}

TEST_F (PostureRecognitionTest, ResizingKeepsTheStartTimeAndAnInstantTestHasNoRate)
{
    auto& p = open (2);
    recognise (0);
    button ("Begin").triggerClick();
    pumpMessages();

    // The half minute passes before the resize and none after it. A start time taken again on
    // resizing would give 0.00 minutes instead of 0.50.
    clock.advance (30000);
    p.setSize (300, 200); // the inspector is resized during the test

    for (int i = 0; i < 60; ++i)
    {
        recognise (p.getSequence()[(size_t) i]);
        pressSpace();
    }

    ASSERT_EQ (p.getState(), PostureRecognitionTestComponent::results);
    EXPECT_EQ (scoreText(), "100.00%");
    auto lines = juce::StringArray::fromLines (p.getLog());
    EXPECT_EQ (lines[5], "DURATION: 0.50 minutes");
    EXPECT_EQ (lines[8], "60 correct from 60 tests");
    EXPECT_TRUE (lines.contains ("-*- POSTURE RECOGNITION ERRORS -*-"));
    pressSpace(); // a store on the results page does nothing
    EXPECT_EQ (p.getStep(), 60);
    EXPECT_EQ (p.getState(), PostureRecognitionTestComponent::results);

    // Leave without saving, then a test in no time at all: no division by zero.
    button ("Exit Test").triggerClick();
    pumpMessages();
    EXPECT_EQ (exits, 1);
    button ("Begin").triggerClick();
    pumpMessages();

    for (int i = 0; i < 60; ++i)
    {
        // With two alternating targets this makes 30 errors of each kind. The clock stands still,
        // so the changes are divided by no minutes and the rate is expected as 0.00.
        recognise (p.getSequence()[(size_t) i] == 0 ? 1 : 0); // always the other posture
        pressSpace();
    }

    lines = juce::StringArray::fromLines (p.getLog());
    EXPECT_EQ (lines[5], "DURATION: 0.00 minutes");
    EXPECT_EQ (lines[7], "SCORE: 0.00%");
    EXPECT_EQ (lines[10], "POSTURE CHANGES PER MINUTE: 0.00");
    EXPECT_TRUE (lines.contains ("Fist recognised as Open Hand (30)"));
    EXPECT_TRUE (lines.contains ("Open Hand recognised as Fist (30)"));
}

TEST_F (PostureRecognitionTest, CancellingOrAFailedSaveKeepsTheResultsOnScreen)
{
    auto& p = open (2);
    recognise (1);
    button ("Begin").triggerClick();
    pumpMessages();

    // Posture 1 is held throughout while the target alternates, so 30 of 60 stores match.
    for (int i = 0; i < 60; ++i)
        pressSpace();

    ASSERT_EQ (p.getState(), PostureRecognitionTestComponent::results);
    EXPECT_EQ (scoreText(), "50.00%");
    const auto log = p.getLog();

    // An empty file is the chooser's answer for a cancelled dialog.
    choosers.answerWith = juce::File();
    button ("Save Results File").triggerClick();
    pumpMessages();
    EXPECT_EQ (p.getState(), PostureRecognitionTestComponent::results);
    EXPECT_EQ (p.getLog(), log);
    EXPECT_EQ (exits, 0);
    EXPECT_TRUE (button ("Exit Test").isVisible()) << "the results can be left without saving";

    // The parent folder does not exist, so the write itself fails; its error comes back as an
    // alert once the file work is done.
    const auto unwritable = folder.getChildFile ("no such folder/log.txt");
    choosers.answerWith = unwritable;
    button ("Save Results File").triggerClick();
    finishFiles();
    ASSERT_EQ (alerts.shown.size(), 1u);
    EXPECT_EQ (alerts.shown[0].title, "Save Test Log File");
    EXPECT_TRUE (alerts.shown[0].message.contains (unwritable.getFullPathName() + ": no such file or directory"))
        << alerts.shown[0].message;
    EXPECT_EQ (p.getState(), PostureRecognitionTestComponent::results);
    EXPECT_EQ (exits, 0);

    // Written by the folder's worker: one whose disk does not answer holds up no window, and the page stays until
    // the log is written.
    choosers.answerWith = folder.getChildFile ("log.txt");
    // Holds back the folder's work until release(), which makes the moment between the click and
    // the written file observable.
    testing_support::HeldFolderWork held (folder.get(), engine.getUnsavedWork().getFileWork());
    button ("Save Results File").triggerClick();
    EXPECT_TRUE (testing_support::messageThreadAnswers());
    EXPECT_FALSE (folder.getChildFile ("log.txt").existsAsFile());
    EXPECT_EQ (exits, 0);
    held.release();
    finishFiles();
    EXPECT_TRUE (folder.getChildFile ("log.txt").existsAsFile());
    EXPECT_EQ (exits, 1);
}

TEST_F (PostureRecognitionTest, CrlfConversionLeavesExistingCarriageReturnsAlone)
{
    // A lone LF gains a CR, an existing CRLF is not doubled, and two LFs in a row become two
    // pairs. The second case has a two-byte UTF-8 character before the break, which must survive.
    EXPECT_EQ (PostureRecognitionTestComponent::withCrlfLineEnds ("a\nb\r\nc\n\nd"), "a\r\nb\r\nc\r\n\r\nd");
    EXPECT_EQ (PostureRecognitionTestComponent::withCrlfLineEnds (juce::String::fromUTF8 ("\xc3\xa9\n")),
               juce::String::fromUTF8 ("\xc3\xa9\r\n"));
}
