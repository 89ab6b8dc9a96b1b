/*
 * Checks the HTML page that a glove health check saves: its text byte for byte, its file name, its
 * charts and what happens to the window when a save succeeds, fails or is cancelled. The tests
 * fill a wizard with known results, let a scripted file chooser answer the save dialog, then wait
 * for the background file work before looking at the disk, the alerts and the window. Others build
 * the page in memory at a fixed time and search its text. The folder that the next save dialog
 * starts in is shared by all wizards, so it is pointed at a temporary folder for each test and put
 * back afterwards. One test hands the saved page to a real browser, and another drives the
 * connection chart with simulated seconds.
 */
#include "core/UnsavedWork.h"
#include "service/healthcheck/HealthcheckReport.h"
#include "support/FileWorkWaits.h"
#include "support/ImmutableFile.h"
#include "support/ScopedFileSizeLimit.h"
#include "support/ScriptedAlerts.h"
#include "support/ScriptedFileChoosers.h"
#include "support/TemporaryFolder.h"
#include "support/healthcheck/HealthcheckTest.h"
#include "ui/UserInterface.h"
#include "ui/look/ThemeColours.h"

#include <juce_cryptography/juce_cryptography.h>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace
{
/** The report's test: an engine whose clock starts at a fixed time, and file choosers that answer as told. */
class HealthcheckReportTest : public HealthcheckTest
{
protected:
    // The time is a static member because it is read here, before the members of this class are
    // constructed.
    HealthcheckReportTest() : HealthcheckTest (reportTime.toMilliseconds()) {}

    void handToEngine (Engine::Handed& engineMade) override { engineMade.provide<FileChoosers> (&choosers); }

    // The save location is returned by reference and outlives a single wizard, so its old value is
    // kept before it is replaced. Without this, a test would offer the folder of whichever report
    // was saved before it.
    void SetUp() override
    {
        HealthcheckTest::SetUp();
        savedLocation = GloveHealthcheckComponent::reportSaveLocation();
        GloveHealthcheckComponent::reportSaveLocation() = folder.get();
    }

    /** Runs the file work started (a report's write) until it and its answer are done. */
    void finishFiles() { ASSERT_TRUE (testing_support::finishFileWork (engine->getUnsavedWork().getFileWork())); }

    // The location is restored before the base tears down, so that later tests do not inherit a
    // folder that is removed with this fixture.
    void TearDown() override
    {
        GloveHealthcheckComponent::reportSaveLocation() = savedLocation;
        HealthcheckTest::TearDown();
    }

    /** The wizard with the golden report's record: an anonymous tester and a few samples per sensor. */
    GloveHealthcheckComponent& makeFilledWizard()
    {
        glove->info.name = "Ondo Left";
        glove->info.firmwareVersion = "1.3.2";
        glove->info.hardwareVersion = "2.0";
        glove->info.bootloaderVersion = "1.1";
        glove->info.wifiFirmwareVersion = "19.6.1";

        auto& w = makeWizard();
        // Fixed environment texts keep the page independent of the build and the machine, which a
        // comparison with a stored page needs.
        w.setReportEnvironment ({ "1.2.3", "Linux" });

        // One sequence per sensor, of uneven lengths. They include a value with seven decimals,
        // one as small as 1e-7, an empty sequence and a sample above 1, so the page has to write
        // each of these forms.
        const std::vector<float> samples[] = { { 0.5f, 0.1234567f, 0.0f },
                                               { 1e-7f, 1.0f },
                                               {},
                                               { 0.25f },
                                               { 0.75f, 0.5f },
                                               { 0.9f },
                                               { 0.3f, 0.6f, 0.15f, 0.45f, 0.05f, 1.5f },
                                               { 0.0f } };
        // The ranges are handed over separately and are not worked out from the samples: sensor 4
        // has samples 0.75 and 0.5, yet its range is 0.7. Index i here belongs to samples[i].
        const float ranges[] = { 0.5f, 0.1234567f, 0.0f, 1e-7f, 0.7f, 0.85f, 1.0f, 0.25f };

        for (int i = 0; i < 8; ++i)
            w.setSensorResult (i, samples[i], ranges[i]);

        // The two lists are compared position by position by a reader of the report: the first
        // colours agree, while the second ones, 25cdbd and 00ff00, differ, so the record holds
        // both a match and a mismatch.
        w.setLedResults ({ juce::Colour (0xffff0000), juce::Colour (0xff25cdbd) },
                         { juce::Colour (0xffff0000), juce::Colour (0xff00ff00) });
        w.setButtonPressDetected (true);

        // Just one subsystem gets a result, so the page also has to cope with those that are
        // absent from the self-test answer.
        juce::DynamicObject test;
        test.setProperty ("Battery", "OK");
        w.storeSelfTestResults (test);
        return w;
    }

    /** Puts the wizard into a tool window as the glove's page would; returns the window's place in the list. */
    int openInWindow()
    {
        // Releasing the wizard passes its ownership to the window and leaves the fixture's pointer
        // empty. From then on a test must reach the page through the window's content component.
        // The returned index relies on the new window being the last in the list.
        auto* windows = UserInterface::serviceOf<DialogWindowManager> (*engine);
        windows->openDialogWindow ("Glove Health Check", wizard.release());
        return windows->getWindows().size() - 1;
    }

    // Messages are delivered first, because closing a window may still be waiting in the queue. A
    // window that has gone reads as null at its index, so the index can be asked about after the
    // close.
    bool windowIsOpen (int index)
    {
        testing_support::pumpMessages();
        return UserInterface::serviceOf<DialogWindowManager> (*engine)->getWindows()[index] != nullptr;
    }

    // Reads the raw bytes, so that the carriage returns the caller counts on are seen just as they
    // were written.
    static juce::String savedText (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return bytes.toString();
    }

    // Months count from zero here, so 2 is March: the time is 5 March 2026, 21:07:03 local time.
    static inline const juce::Time reportTime { 2026, 2, 5, 21, 7, 3, 0, true };
    // Follows from the glove's serial and hand and from the report time, cut to the minute. Tests
    // that expect this name must therefore not move the clock past 21:07.
    static inline const juce::String goldenName = "Glove Health Check [G1234, Left] - 2026 Mar 05 21.07.html";

    testing_support::TemporaryFolder folder;
    ScriptedFileChoosers choosers;
    juce::File savedLocation;
};

juce::File goldenFile()
{
    return juce::File (KORVEL_TEST_DATA_DIR).getChildFile ("healthcheck").getChildFile ("GoldenReport.html");
}
} // namespace

TEST_F (HealthcheckReportTest, TheSavedReportMatchesTheGoldenPageWithCrlfLineEnds)
{
    makeFilledWizard();
    const auto window = openInWindow();
    // The golden name inside the save folder is also what the dialog should propose, so one value
    // serves as the answer given and as the expected starting location.
    const auto target = folder.getChildFile (goldenName);
    choosers.answerWith = target;

    dynamic_cast<GloveHealthcheckComponent*> (
        UserInterface::serviceOf<DialogWindowManager> (*engine)->getWindows()[window]->getContentComponent())
        ->createHtmlReport();
    finishFiles();

    ASSERT_EQ (choosers.asked.size(), 1u);
    EXPECT_EQ (choosers.asked[0].title, "Save Glove Health Check File");
    EXPECT_EQ (choosers.asked[0].initialLocation, target);
    EXPECT_EQ (choosers.asked[0].wildcard, "*.html");
    EXPECT_TRUE (choosers.asked[0].saving);
    EXPECT_TRUE (choosers.asked[0].warnAboutOverwriting);

    juce::MemoryBlock saved, golden;
    ASSERT_TRUE (target.loadFileAsData (saved));
    ASSERT_TRUE (goldenFile().loadFileAsData (golden));
    // The text comparison comes first because its failure message is readable. The byte comparison
    // after it also catches differences that decoding to text could hide.
    EXPECT_EQ (saved.toString(), golden.toString());
    EXPECT_TRUE (saved == golden);

    // No temporary file is left beside the report.
    EXPECT_EQ (
        folder.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"),
        1);
    // Counts hidden files too, which the check above leaves out, so a leftover with a hidden name
    // would also raise the count above the one report.
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
    EXPECT_FALSE (windowIsOpen (window)) << "the report closes the health-check window";
    EXPECT_EQ (GloveHealthcheckComponent::reportSaveLocation(), folder.get());
}

TEST_F (HealthcheckReportTest, TheReportIsWrittenByItsFoldersWorkerAndTheWindowClosesOnceItIs)
{
    makeFilledWizard();
    const auto window = openInWindow();
    const auto target = folder.getChildFile ("report.html");
    choosers.answerWith = target;

    // As a folder on a disk that does not answer: the window goes on, with the results, until the report is written.
    testing_support::HeldFolderWork held (folder.get(), engine->getUnsavedWork().getFileWork());
    dynamic_cast<GloveHealthcheckComponent*> (
        UserInterface::serviceOf<DialogWindowManager> (*engine)->getWindows()[window]->getContentComponent())
        ->createHtmlReport();
    // While the folder's work is held, the message thread must still respond: this shows that the
    // write is not done on it.
    EXPECT_TRUE (testing_support::messageThreadAnswers());
    EXPECT_FALSE (target.exists());
    EXPECT_TRUE (windowIsOpen (window));

    // The hold has to end before the wait below, since the wait can finish only when the held
    // write has run.
    held.release();
    finishFiles();
    EXPECT_TRUE (target.existsAsFile());
    EXPECT_FALSE (windowIsOpen (window));
}

TEST_F (HealthcheckReportTest, TheCommentHoldsTheDigestOfThePageUpToTheClosingHtmlTag)
{
    makeFilledWizard();
    // Neither of the two folders exists yet, so the save has to create them on the way to the
    // file.
    const auto target = folder.getChildFile ("nested/deeper/report.html");
    choosers.answerWith = target;
    wizard->createHtmlReport();
    finishFiles();

    auto text = savedText (target);
    EXPECT_TRUE (text.contains ("\r\n"));
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n')) << "every line feed follows a carriage return";

    // The digest is taken over the page with plain line feeds, so the line ends are turned back
    // before it is worked out again.
    text = text.replace ("\r\n", "\n");
    // Seven is the length of the closing tag, so the end lies just behind it. What follows is the
    // digest comment, which cannot be part of its own digest.
    const auto end = text.indexOf ("</html>") + 7;
    const auto page = text.substring (0, end);
    const auto utf8 = page.toUTF8();
    // The size in bytes of a UTF-8 pointer includes the terminating zero, which is not part of the
    // page; hence the minus one. The digest has 32 bytes, which gives the 64 hex digits checked
    // below.
    const auto digest = juce::SHA256 (utf8.getAddress(), utf8.sizeInBytes() - 1).toHexString();

    EXPECT_TRUE (page.startsWith ("<!doctype html>\n"));
    EXPECT_EQ (text.substring (end), "\n<!-- " + digest + " -->\n");
    EXPECT_EQ (digest.length(), 64);
    EXPECT_EQ (GloveHealthcheckComponent::reportSaveLocation(), target.getParentDirectory());
}

TEST_F (HealthcheckReportTest, CancellingWritesNothingAndClosesTheWindowAndTheNextDialogStartsWhereTheLastReportWent)
{
    makeFilledWizard();
    auto window = openInWindow();
    // An empty file is the chooser's answer for a cancelled dialog.
    choosers.answerWith = juce::File();
    dynamic_cast<GloveHealthcheckComponent*> (
        UserInterface::serviceOf<DialogWindowManager> (*engine)->getWindows()[window]->getContentComponent())
        ->createHtmlReport();
    finishFiles();

    EXPECT_FALSE (windowIsOpen (window));
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0);
    EXPECT_EQ (GloveHealthcheckComponent::reportSaveLocation(), folder.get());

    const auto elsewhere = folder.getChildFile ("reports/mine.html");
    choosers.answerWith = elsewhere;
    // The first wizard went away with its window, so a new one is made for each further report.
    makeFilledWizard().createHtmlReport();
    finishFiles();
    EXPECT_TRUE (elsewhere.existsAsFile());

    makeFilledWizard().createHtmlReport();
    finishFiles();
    // The three dialogs are the cancelled one, the one answered with mine.html and the one after
    // it. The last starts in the folder of the saved report but proposes a newly made name, not
    // mine.html again.
    ASSERT_EQ (choosers.asked.size(), 3u);
    EXPECT_EQ (choosers.asked[2].initialLocation, folder.getChildFile ("reports").getChildFile (goldenName));
}

TEST_F (HealthcheckReportTest, AReportThatCannotBeWrittenIsToldAndTheWindowStaysForAnotherTry)
{
    ScriptedAlerts alerts { *engine };
    alerts.answerWith = 0;
    makeFilledWizard();
    const auto window = openInWindow();
    // The pointer is used for both attempts. That works because a failed save leaves the window,
    // and with it the page, alive.
    auto* page = dynamic_cast<GloveHealthcheckComponent*> (
        UserInterface::serviceOf<DialogWindowManager> (*engine)->getWindows()[window]->getContentComponent());

    // A folder that is a file: nothing can be written inside it.
    const auto notAFolder = folder.getChildFile ("plain file");
    ASSERT_TRUE (notAFolder.replaceWithText ("kept"));
    choosers.answerWith = notAFolder.getChildFile ("report.html");
    page->createHtmlReport();
    finishFiles();

    ASSERT_EQ (alerts.shown.size(), 1u);
    EXPECT_EQ (alerts.shown[0].icon, AlertSpec::Icon::warning);
    EXPECT_TRUE (alerts.shown[0].message.contains (choosers.answerWith->getFullPathName() +
                                                   "\": a file stands where its folder should be"))
        << alerts.shown[0].message;
    EXPECT_TRUE (windowIsOpen (window)) << "the results are not lost";
    // A failed save must not move the starting folder, or the next dialog would open at a place
    // that cannot hold the report.
    EXPECT_EQ (GloveHealthcheckComponent::reportSaveLocation(), folder.get());
    EXPECT_EQ (notAFolder.loadFileAsString(), "kept");

    // Saved elsewhere, the report is written and the window closes.
    choosers.answerWith = folder.getChildFile ("report.html");
    page->createHtmlReport();
    finishFiles();
    EXPECT_TRUE (choosers.answerWith->existsAsFile());
    // The count is still that of the first attempt, so the second save raised no alert.
    EXPECT_EQ (alerts.shown.size(), 1u);
    EXPECT_FALSE (windowIsOpen (window));
}

TEST_F (HealthcheckReportTest, ASaveThatTheDiskOrTheFolderRefusesLeavesNoFileBehind)
{
    ScriptedAlerts alerts { *engine };
    alerts.answerWith = 0;
    const auto target = folder.getChildFile ("refusing").getChildFile ("report.html");
    ASSERT_TRUE (target.getParentDirectory().createDirectory().wasOk());

    for (const bool diskFull : { true, false })
    {
        SCOPED_TRACE (diskFull ? "a full disk" : "a folder that takes no new file");
        // Cleared in each round, so that the single alert expected below belongs to this round's
        // failure.
        alerts.shown.clear();
        choosers.answerWith = target;

        {
            // Writes past a kilobyte fail, as on a full disk: an empty file could still be made there.
            std::optional<ScopedFileSizeLimit> full;
            // Both guards are optional because each round needs just one of them. They end with
            // the inner block, which lifts the restriction before the folder is inspected and
            // later removed.
            std::optional<testing_support::ImmutableFile> locked;

            if (diskFull)
                full.emplace (1024);
            else
                locked.emplace (target.getParentDirectory());

            // Asks the guard that this round made; the other one is empty and must not be
            // dereferenced. Skipping returns from the whole test, and the guard is still released
            // on the way out.
            if (! (diskFull ? full->isActive() : locked->isActive()))
                GTEST_SKIP() << "this system cannot be made to refuse the write";

            makeFilledWizard().createHtmlReport();
            finishFiles();
        }

        EXPECT_EQ (alerts.shown.size(), 1u);
        // The search goes into subfolders and includes hidden files, so a partly written or
        // temporary file would be found as well.
        EXPECT_TRUE (target.getParentDirectory().findChildFiles (juce::File::findFilesAndDirectories, true).isEmpty());
    }
}

TEST_F (HealthcheckReportTest, AnUntestedRecordGivesTheFixedTextsForWhatIsMissing)
{
    auto& w = makeWizard();
    const auto html = w.buildHtmlReport (reportTime);

    EXPECT_TRUE (html.contains ("\n                    <b>Tested By:</b> Not Disclosed<br>\n"));
    // The page writes the time on a twelve-hour clock and the day without a leading zero: 21:07:03
    // on the 5th becomes "5 Mar 2026 9:07:03pm". The file name uses "05" and "21.07" for the same
    // moment.
    EXPECT_TRUE (html.contains ("\n                    <b>Date:</b> 5 Mar 2026 9:07:03pm<br>\n"));
    EXPECT_TRUE (html.contains ("\n                    <b>Connection Type:</b> USB<br>\n"));

    for (auto* key : { "Battery", "EEPROM", "Inertial", "Wireless" })
        EXPECT_TRUE (html.contains ("<b>" + juce::String (key) + ":</b> No Result<br>\n")) << key;

    EXPECT_TRUE (html.contains ("<h5>Expected</h5>\n<div class=\"row led-container\">\n</div>\n<h5>Observed</h5>\n"
                                "<div class=\"row led-container\">\n</div>\n"));
    EXPECT_TRUE (html.contains ("<p>Button Press Not Detected</p>"));
    EXPECT_TRUE (html.contains ("<p>Vibration Motor Not Detected</p>"));
    EXPECT_TRUE (
        html.contains ("getElementById(\"line-chart-2\"), {\n    type: 'line',\n    data: {\n        labels: [],\n"
                       "        datasets: [{\n            data: [],\n"))
        << "an empty sequence gives empty brackets";
    // Sensors without a result still take their place in the range chart, as eight zeros.
    EXPECT_TRUE (html.contains ("data: [0, 0, 0, 0, 0, 0, 0, 0],"));
}

TEST_F (HealthcheckReportTest, TheGlovesHandConnectionAndModelNameTheirTexts)
{
    struct Case
    {
        int hand, connection;
        juce::Identifier type;
        const char *handText, *connectionText, *model;
    };

    const Case cases[] = {
        { 0, Glove::connectedUsb, TestGlove::type2025, "Left", "USB", "Ondo Glove v2" },
        { 1, Glove::connectedWireless, TestGlove::type, "Right", "Wi-Fi", "Ondo Glove v1" },
        { 1, Glove::disconnected, TestGlove::type2025, "Right", "Unknown", "Ondo Glove v2" },
    };

    for (const auto& c : cases)
    {
        // The middle operand is a String so that the texts are joined; adding two plain character
        // pointers would not compile.
        SCOPED_TRACE (c.handText + juce::String (" ") + c.connectionText);
        auto other = std::dynamic_pointer_cast<TestGlove> (manager().addNewDevice (c.type.toString(), c.hand));
        other->getTree().setProperty (IDs::SerialNumber, "S-9", nullptr);
        other->getTree().setProperty (IDs::Hand, c.hand, nullptr);
        // The connection state, like the serial and the hand, is set before the page is built,
        // because the expected texts come from the glove's state at that moment.
        other->setConnectionState (c.connection);
        settle();

        GloveHealthcheckComponent w (*other);
        const auto html = w.buildHtmlReport (reportTime);
        EXPECT_TRUE (html.contains ("<b>Hand:</b> " + juce::String (c.handText) + "<br>"));
        EXPECT_TRUE (html.contains ("<b>Connection Type:</b> " + juce::String (c.connectionText) + "<br>"));
        EXPECT_TRUE (html.contains ("<b>Model:</b> " + juce::String (c.model) + "<br>"));
        EXPECT_EQ (w.getReportFileName (reportTime),
                   "Glove Health Check [S-9, " + juce::String (c.handText) + "] - 2026 Mar 05 21.07.html");
    }
}

TEST_F (HealthcheckReportTest, TheConnectionChartHasTheOverallRateThenEachStreamInColoursSixteenElevenNineteen)
{
    // A third stream makes four datasets with the overall rate, one more than there are colours,
    // so the fourth shows how the colours start again at 16.
    glove->getConnectionAnalyser().addStream ("Extra", 10.0f);
    const auto html = makeWizard().buildHtmlReport (reportTime);
    // The search begins at the connection chart's own script, so that text from the charts before
    // it cannot match.
    const auto chart = html.fromFirstOccurrenceOf ("getElementById(\"connection-data\")", false, false);

    const juce::StringArray names { "Overall Rate", "Orientation", "Flex Sensors", "Extra" };
    const int colourIds[] = { 16, 11, 19, 16 };
    int position = 0;

    for (int d = 0; d < names.size(); ++d)
    {
        const auto colour = getColourForId (colourIds[d]);
        const auto rgb = "rgb(" + juce::String (colour.getRed()) + ", " + juce::String (colour.getGreen()) + ", " +
                         juce::String (colour.getBlue()) + ")";
        const auto expected = "{\n            label: \"" + names[d] + "\",\n            data: [" +
                              juce::String::repeatedString ("0, ", 59) + "0],\n            borderColor: \"" + rgb +
                              "\",\n            backgroundColor: \"" + rgb + "\",\n";
        // Each search starts where the last dataset was found, which proves the order as well as
        // the content. A missing dataset gives -1 and fails the check, and taking the larger value
        // keeps the position usable for the next name.
        const auto found = chart.indexOf (position, expected);
        EXPECT_GT (found, position) << names[d];
        position = juce::jmax (position, found);
    }

    juce::StringArray seconds;

    for (int k = 0; k < 60; ++k)
        seconds.add (juce::String (k));

    EXPECT_TRUE (chart.contains ("        labels: [" + seconds.joinIntoString (", ") + "],\n        datasets: [{\n"));
    EXPECT_TRUE (chart.contains ("            lineTension: 0.1\n}]\n    },\n"));
    // The first label in the chart is that of the overall rate, so no other dataset comes before
    // it. The axis "labels: " does not match this search.
    EXPECT_EQ (chart.indexOf ("label: "), chart.indexOf ("label: \"Overall Rate\""));
}

TEST_F (HealthcheckReportTest, TheSavedReportDrawsItsChartsAndIconsInABrowserWithoutScriptErrors)
{
    auto& w = makeFilledWizard();

    // A full analysis: 1000 samples per sensor, the hand opening and closing once a second at 50 samples a second.
    for (int i = 0; i < 8; ++i)
    {
        std::vector<float> samples;

        // 1000 samples at 50 a second make twenty full cycles. The curve swings between 0.1 and
        // 0.9, which is the range of 0.8 stored below, and adding the sensor's index shifts its
        // phase so that the eight curves differ.
        for (int k = 0; k < 1000; ++k)
            samples.push_back (0.5f +
                               0.4f * std::sin ((float) k * juce::MathConstants<float>::twoPi / 50.0f + (float) i));

        w.setSensorResult (i, samples, 0.8f);
    }

    const auto report = folder.getChildFile (goldenName);
    choosers.answerWith = report;
    w.createHtmlReport();
    finishFiles();
    ASSERT_TRUE (report.existsAsFile());

    // Drawn into the test's own folder: another copy of this program may be drawing its own page at the same time.
    const auto image = folder.getChildFile ("healthcheck-report.png");

    juce::ChildProcess browser;
    juce::StringArray command { KORVEL_SYSTEM_PYTHON, KORVEL_REPORT_RENDERER };
    // Each path is an argument of its own, so the spaces and brackets in the report's name need no
    // quoting.
    command.addArray ({ report.getFullPathName(), KORVEL_NPM_CACHE, image.getFullPathName() });
    ASSERT_TRUE (browser.start (command, juce::ChildProcess::wantStdOut));
    // Reading to the end of the output waits for the renderer to finish writing, so it comes
    // before the exit code is asked for. Only standard output is captured, which keeps messages on
    // the error stream out of the JSON.
    const auto output = browser.readAllProcessOutput();
    ASSERT_EQ (browser.getExitCode(), 0u) << output;

    const auto result = juce::JSON::parse (output);
    ASSERT_TRUE (result.isObject()) << output;

    EXPECT_EQ (result["errors"].size(), 0) << output;
    EXPECT_EQ (result["unanswered"].size(), 0) << output;
    EXPECT_TRUE ((bool) result["iconFont"]) << "the Material Icons font came from its package";
    EXPECT_TRUE ((bool) result["materialize"]);

    const juce::StringArray canvases {
        "sensor-range", "line-chart-0", "line-chart-1", "line-chart-2", "line-chart-3",
        "line-chart-4", "line-chart-5", "line-chart-6", "line-chart-7", "connection-data"
    };
    auto* painted = result["canvases"].getDynamicObject();
    ASSERT_NE (painted, nullptr);
    // Together with the loop below, the equal count shows that the page has these ten canvases and
    // no others. A canvas missing from the answer would read as zero there and fail.
    EXPECT_EQ (painted->getProperties().size(), canvases.size());

    // A drawn chart has its axes, labels and data: far more than a few stray pixels.
    for (const auto& id : canvases)
        EXPECT_GT ((int) painted->getProperty (id), 2000) << id;

    const auto screenshot = juce::ImageFileFormat::loadFrom (image);
    ASSERT_TRUE (screenshot.isValid()) << "the page's image was not drawn";
    EXPECT_GT (screenshot.getHeight(), 2000) << "the whole page, ten charts high";

    // Kept for a person to look at, put in place whole.
    const auto kept =
        juce::File (KORVEL_TEST_BINARY_DIR).getChildFile ("ui-images").getChildFile ("healthcheck-report.png");
    // The folder must exist first, since the temporary file is made beside its target. The final
    // step then replaces the old picture in one go, and if the copy fails the old one is left as
    // it was.
    kept.getParentDirectory().createDirectory();
    juce::TemporaryFile staged (kept);
    EXPECT_TRUE (image.copyFileTo (staged.getFile()) && staged.overwriteTargetFileWithTemporary());
}

namespace
{
using HealthcheckConnectionChartTest = HealthcheckTest;

/** The data line of a dataset of the connection chart. */
juce::String dataLineOf (const juce::String& html, const juce::String& name)
{
    // When the name is not found the result is an empty string, which matches none of the expected
    // lines, so a missing dataset fails the comparison.
    return html.fromFirstOccurrenceOf ("label: \"" + name + "\",\n            data: [", false, false)
        .upToFirstOccurrenceOf ("],", false, false);
}

// Both ends are included: 1 and 3 give "1, 2, 3".
juce::String wholeNumbers (int first, int last)
{
    juce::StringArray numbers;

    for (int n = first; n <= last; ++n)
        numbers.add (juce::String (n));

    return numbers.joinIntoString (", ");
}
} // namespace

TEST_F (HealthcheckConnectionChartTest, TheConnectionChartShowsTheNewestMinuteOfEachRateOldestFirst)
{
    auto& w = makeWizard();
    auto orientation = glove->getConnectionAnalyser().getStream (0);
    ASSERT_EQ (orientation->getName(), "Orientation");

    // In second k the orientation stream brings k packets; the first tick only starts the count.
    const auto runSeconds = [&] (int from, int to)
    {
        for (int k = from; k <= to; ++k)
        {
            // The packets must arrive before the clock moves, because the advance closes the
            // second in which they are counted.
            for (int p = 0; p < k; ++p)
                orientation->packetReceived();

            advance (1000);
        }
    };

    // Second 0 brings no packets and starts the count, so seconds 1 to 10 give the rates 1 to 10.
    // Of the chart's 60 places, the 50 older ones are still zero.
    runSeconds (0, 10);
    auto html = w.buildHtmlReport (juce::Time (clock.currentTimeMillis()));
    EXPECT_EQ (dataLineOf (html, "Orientation"), juce::String::repeatedString ("0, ", 50) + wholeNumbers (1, 10))
        << "a connection younger than a minute starts with what the ring held before";

    // Sixty more seconds push out the zeros and the rates 1 to 10, leaving 11 to 70. The overall
    // rate is the same line because no other stream receives a packet.
    runSeconds (11, 70);
    html = w.buildHtmlReport (juce::Time (clock.currentTimeMillis()));
    EXPECT_EQ (dataLineOf (html, "Orientation"), wholeNumbers (11, 70));
    EXPECT_EQ (dataLineOf (html, "Overall Rate"), wholeNumbers (11, 70));
    EXPECT_EQ (dataLineOf (html, "Flex Sensors"), juce::String::repeatedString ("0, ", 59) + "0");
}

TEST_F (HealthcheckReportTest, TextsFromTheTesterAndTheGloveAreWrittenAsTextAndTheSerialNeverMakesAPath)
{
    glove->info.name = "<img src=x onerror=alert(1)>";
    // The serial holds path steps and a quotation mark: the page must show it unchanged as text,
    // while the file name must drop what would alter a path.
    glove->getTree().setProperty (IDs::SerialNumber, "../../G1\"2", nullptr);
    auto& w = makeWizard();
    w.setTesterName ("<script>alert(1)</script> & Co");

    juce::DynamicObject test;
    test.setProperty ("Battery", "<b>low</b>");
    w.storeSelfTestResults (test);

    const auto html = w.buildHtmlReport (reportTime);
    EXPECT_TRUE (html.contains ("<b>Tested By:</b> &lt;script&gt;alert(1)&lt;/script&gt; &amp; Co<br>"));
    EXPECT_TRUE (html.contains ("<b>Name:</b> &lt;img src=x onerror=alert(1)&gt;<br>"));
    EXPECT_TRUE (html.contains ("<b>Serial Number:</b> ../../G1&quot;2<br>"));
    EXPECT_TRUE (html.contains ("<b>Battery:</b> &lt;b&gt;low&lt;/b&gt;<br>"));
    // The search includes the word after the tag because the page has scripts of its own, so the
    // bare tag would prove nothing.
    EXPECT_FALSE (html.contains ("<script>alert"));

    const auto name = w.getReportFileName (reportTime);
    EXPECT_FALSE (name.containsAnyOf ("/\\\""));
    // Looking up a child resolves "../" steps, so a name that still held them would end up with a
    // different parent folder.
    EXPECT_EQ (folder.get().getChildFile (name).getParentDirectory(), folder.get());
}
