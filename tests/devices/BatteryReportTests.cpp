/*
 * Checks a glove's battery report from the samples put in to the files that come out. Most tests
 * add samples to the fixture's report, have it write a table or a page into a temporary folder,
 * and compare the text read back from disk. Two tests call the chart script builder directly with
 * a series of their own, since they need values or counts that are easier to state there. The last
 * test loads the page in a real browser process and reads back what was drawn. Text cut out of a
 * page needs its line ends turned into plain line feeds first.
 */
#include "devices/BatteryReport.h"
#include "devices/DeviceIDs.h"
#include "support/AllocationCounter.h"
#include "support/GloveTest.h"
#include "support/PeerProcess.h"

#include <gtest/gtest.h>

#include <limits>
#include <regex>

namespace
{
/** 5 March 2024, 2:07:09 pm local time. */
juce::int64 reportEpoch() { return juce::Time (2024, 2, 5, 14, 7, 9, 0, true).toMilliseconds(); }

Battery batteryOf (float percentage, float minutes, float voltage, float current, bool charging)
{
    // The braces fill Battery by position: percentage, minutes, voltage, current, charging. The
    // table prints voltage first and minutes last, so a swapped argument shows up as a value in
    // the wrong column.
    return { percentage, minutes, voltage, current, charging };
}

juce::String readAll (const juce::File& file)
{
    // Raw bytes keep the CR LF line ends and would keep a byte-order mark, which loadFileAsString
    // strips, so the comparisons see both. A file that cannot be loaded gives an empty string.
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes.toString();
}

/** The text between the chart statement's datasets line opening and its closing bracket. */
juce::String datasetsOf (const juce::String& html, const juce::String& canvasId)
{
    // The page holds a datasets list for each of its charts, so the search first skips to the one
    // drawn on this canvas. An id that is not in the page gives an empty result.
    const auto chart = html.fromFirstOccurrenceOf ("getElementById(\"" + canvasId + "\")", false, false);
    // The end mark is a line feed followed by four spaces, so text with CR LF must be converted
    // before the call, or the rest is cut at the wrong place or not at all.
    return chart.fromFirstOccurrenceOf ("datasets: [", false, false).upToFirstOccurrenceOf ("\n    },", false, false);
}
} // namespace

// Holds one glove, whose report is under test, and a folder of its own for the files. The folder
// is made in SetUp and removed with its contents in TearDown, so no test sees another's output.
class BatteryReportTest : public GloveTest
{
protected:
    void SetUp() override
    {
        // The base goes first because the glove is added to what it sets up. An assertion that
        // fails here keeps the test body from running, so the bodies use the glove and the folder
        // without checking them.
        GloveTest::SetUp();
        glove = addGlove();
        ASSERT_NE (glove, nullptr);
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override
    {
        // Runs after a failed test too, so the files do not pile up in the system's temporary
        // folder.
        folder.deleteRecursively();
        GloveTest::TearDown();
    }

    // Looks the report up through the current glove, so a test that assigns a new glove gets that
    // glove's report from the next call on.
    BatteryReport& report() { return glove->getBatteryReport(); }

    std::shared_ptr<TestGlove> glove;
    // createTempFile only picks an unused name; nothing exists on disk until SetUp creates the
    // directory.
    juce::File folder { juce::File::createTempFile ("battery-report") };
};

TEST_F (BatteryReportTest, TableHasTheHeaderAndOneLinePerSampleWithElapsedSecondsFromTheFirst)
{
    // The values show the number format of six significant digits: 125.3026 is written as 125.303,
    // 1234567 as 1.23457e+06, and 60.0 as plain 60.
    report().addSample ({ batteryOf (60.0f, 1234567.0f, 3.98f, 125.3026f, false), reportEpoch() });
    report().addSample ({ batteryOf (59.5f, 60.0f, 3.9f, -12.5f, true), reportEpoch() + 3000 });
    // 90000 ms after the first sample gives 90 elapsed seconds, counted from that sample and not
    // from the one before, and moves the clock from 2:07:09 to 2:08:39.
    report().addSample ({ batteryOf (59.0f, 58.0f, 3.85f, 0.0f, false), reportEpoch() + 90000 });

    const auto file = report().writeCsv ("table", folder);
    EXPECT_EQ (file, folder.getChildFile ("table.csv"));

    // UTF-8 without a byte-order mark, every line ended by CR LF.
    EXPECT_EQ (readAll (file), "Time,Seconds Elapsed,Voltage,Percentage,Current,Charging,Minutes Remaining\r\n"
                               "5 Mar 2024 2:07:09pm,0,3.98,60,125.303,0,1.23457e+06\r\n"
                               "5 Mar 2024 2:07:12pm,3,3.9,59.5,-12.5,1,60\r\n"
                               "5 Mar 2024 2:08:39pm,90,3.85,59,0,0,58\r\n");

    // One sample: the header and a line at 0 seconds; a morning time reads "am" on the 12-hour clock.
    glove = addGlove();
    // The new glove's report has no samples yet, so this one becomes the first and stands at 0
    // seconds. juce::Time counts months from 0, which makes 0 January here and 2 March in
    // reportEpoch().
    report().addSample (
        { batteryOf (10.0f, 5.0f, 3.5f, 1.0f, false), juce::Time (2024, 0, 15, 0, 5, 0, 0, true).toMilliseconds() });
    EXPECT_EQ (readAll (report().writeCsv ("one", folder)),
               "Time,Seconds Elapsed,Voltage,Percentage,Current,Charging,Minutes Remaining\r\n"
               "15 Jan 2024 12:05:00am,0,3.5,10,1,0,5\r\n");
}

// Feeds 3 * 60 * 60 * 10 = 108000 readings and checks that between 1000 and 5000 samples remain.
// The minutes remaining carry the index of the reading, which a float holds exactly at this size,
// so the difference between two neighbours tells how many readings apart they are.
TEST_F (BatteryReportTest, AThreeHourShowIsKeptThinnedEvenlyOverTheWholeRunWithoutAllocatingAsItGoes)
{
    // A glove reporting ten times a second through a three-hour show; the minutes remaining count the readings.
    constexpr int readings = 3 * 60 * 60 * 10;
    const auto start = reportEpoch(); // read once: the local time's rules are looked up as it is made
    const auto reading = [start] (int i) {
        return BatterySample { batteryOf (80.0f, (float) i, 3.9f, 120.0f, i % 2 == 0), start + (juce::int64) i * 100 };
    };

    // Added before the count starts, so storage that a report may set up for its first reading is
    // not held against the later ones.
    report().addSample (reading (0));

    {
        // The counter lives only in this block, since the checks below allocate memory themselves.
        testing_support::ScopedAllocationCounter allocations;

        for (int i = 1; i < readings; ++i)
            report().addSample (reading (i));

        EXPECT_EQ (allocations.getNumAllocations(), 0u) << "a reading taken in made memory grow";
    }

    EXPECT_EQ (report().getNumReadings(), readings);
    const auto samples = report().getSamples();
    ASSERT_GE (samples.size(), 1000u) << "too few to chart a show";
    EXPECT_LE (samples.size(), 5000u) << "a history that grows with the show";

    // The whole show, from its first reading to its latest, in readings evenly spaced.
    EXPECT_EQ (samples.front().time, reportEpoch());
    // The latest reading must be kept even where the thinning would not have picked it.
    EXPECT_EQ (samples.back().time, reading (readings - 1).time);
    EXPECT_EQ (samples.back().battery.minutesRemaining, (float) (readings - 1));
    // The distance between the first two samples is taken as the step that the rest must repeat.
    const auto step = samples[1].battery.minutesRemaining - samples[0].battery.minutesRemaining;

    // Stops before the last sample: the latest reading can lie closer to its neighbour than a full
    // step.
    for (size_t i = 1; i + 1 < samples.size(); ++i)
        ASSERT_EQ (samples[i].battery.minutesRemaining - samples[i - 1].battery.minutesRemaining, step) << i;

    // The table and the page show what is kept: one line a sample, the charts from minute 0 to minute 180.
    const auto table = readAll (report().writeCsv ("show", folder));
    // The header accounts for the extra line. The closing line break is trimmed so that it cannot
    // count as one.
    EXPECT_EQ (juce::StringArray::fromLines (table.trimEnd()).size(), (int) samples.size() + 1);
    const auto page = readAll (report().createHtml ("show", ArgbColour (0xff112233), folder));
    EXPECT_TRUE (page.contains ("labels: [0.00, ")) << "from the first reading";
    // The last reading lies 107999 * 100 ms after the first, which is 179.998 minutes and rounds
    // to 180.00.
    EXPECT_TRUE (page.contains (", 180.00],")) << "to the latest";
}

TEST_F (BatteryReportTest, PageNamesTheGloveAndChartsEverySampleInMinutes)
{
    // The tree holds numbers while the page shows words: hand 1 appears as Right and connection
    // type 0 as Unknown.
    glove->getTree().setProperty (IDs::Hand, 1, nullptr);
    glove->getTree().setProperty (IDs::ConnectionType, 0, nullptr);
    glove->getTree().setProperty (IDs::SerialNumber, "GL-0042", nullptr);
    glove->info.name = "Vudari Glove";
    glove->info.firmwareVersion = "3.1.0";
    glove->info.wifiFirmwareVersion = "19.6.1";

    report().addSample ({ batteryOf (60.0f, 61.0f, 3.98f, 125.3026f, false), reportEpoch() });
    report().addSample ({ batteryOf (59.5f, 60.0f, 3.9f, 120.0f, true), reportEpoch() + 3000 });
    // The chart labels are minutes with two decimals: 0, 3 and 90 seconds become 0.00, 0.05 and
    // 1.50.
    report().addSample ({ batteryOf (59.0f, 58.0f, 3.85f, 110.0f, false), reportEpoch() + 90000 });

    const auto file = report().createHtml ("page", ArgbColour (0xff112233), folder);
    EXPECT_EQ (file, folder.getChildFile ("page.html"));
    // The start and end of the page are compared with their CR LF intact; the checks after that
    // use a copy with plain line feeds, which datasetsOf needs.
    const auto bytes = readAll (file);
    EXPECT_TRUE (bytes.startsWith ("<!doctype html>\r\n<html>\r\n<head>\r\n"
                                   "<title>Ondo | Glove Battery Health Report</title>\r\n"));
    EXPECT_TRUE (bytes.endsWith ("</script>\r\n</body>\r\n</html>"));

    const auto html = bytes.replace ("\r\n", "\n");
    EXPECT_TRUE (html.contains ("<style>\n    canvas {\n        margin-bottom: 50px;\n    }\n"));
    EXPECT_TRUE (html.contains ("/ajax/libs/Chart.js/2.8.0/Chart.min.js"));
    EXPECT_TRUE (html.contains ("/ajax/libs/materialize/1.0.0/js/materialize.min.js"));
    EXPECT_TRUE (html.contains ("/icon?family=Material+Icons"));

    for (const auto* value :
         { "<b>Connection Type:</b> Unknown<br>", "<b>Hand:</b> Right<br>", "<b>Serial Number:</b> GL-0042<br>",
           "<b>Name:</b> Vudari Glove<br>", "<b>Firmware:</b> 3.1.0<br>", "<b>Wi-Fi Firmware:</b> 19.6.1<br>" })
        EXPECT_TRUE (html.contains (juce::String ("\n                    ") + value + "\n")) << value;

    EXPECT_TRUE (html.contains ("<b>Operating System:</b> " + juce::SystemStats::getOperatingSystemName()));

    EXPECT_TRUE (html.contains ("new Chart(document.getElementById(\"voltage-graph\"), {\n    type: 'line',\n"
                                "    data: {\n        labels: [0.00, 0.05, 1.50],\n"));

    EXPECT_EQ (datasetsOf (html, "voltage-graph"), "{\n            data: [3.98, 3.9, 3.85],\n            fill: false,\n"
                                                   "            borderColor: \"rgb(37, 205, 189)\",\n"
                                                   "            lineTension: 0.1\n        }]");
    EXPECT_TRUE (datasetsOf (html, "current-graph").startsWith ("{\n            data: [125.303, 120, 110],"));
    // The colour passed to createHtml goes to the current chart alone: 0x11, 0x22 and 0x33 are 17,
    // 34 and 51. The voltage and charging charts keep fixed colours.
    EXPECT_TRUE (datasetsOf (html, "current-graph").contains ("borderColor: \"rgb(17, 34, 51)\""));
    // Charging is drawn as a number, 1 while charging and 0 otherwise.
    EXPECT_TRUE (datasetsOf (html, "charging-graph").startsWith ("{\n            data: [0, 1, 0],"));
    EXPECT_TRUE (datasetsOf (html, "charging-graph").contains ("borderColor: \"rgb(255, 105, 180)\""));
    EXPECT_TRUE (html.contains ("            labelString: ''\n"));
    EXPECT_TRUE (html.contains ("        title: {\n            display: true,\n            text: 'Battery: Current',\n"
                                "            fontSize: 24,\n        }\n    }\n});\n"));
}

TEST_F (BatteryReportTest, GlovesTextsAreWrittenAsTextNotMarkup)
{
    // Carries the four characters that must be escaped: <, >, & and the double quote. The
    // apostrophes in the name below come through unchanged.
    glove->getTree().setProperty (IDs::SerialNumber, "GL<1>&\"2\"", nullptr);
    glove->info.name = "<script>document.title='x'</script>";
    glove->info.firmwareVersion = "<b>3</b>";
    report().addSample ({ batteryOf (60.0f, 61.0f, 3.98f, 125.0f, false), reportEpoch() });

    const auto html = readAll (report().createHtml ("page", ArgbColour (0xff112233), folder)).replace ("\r\n", "\n");

    EXPECT_TRUE (html.contains ("<b>Serial Number:</b> GL&lt;1&gt;&amp;&quot;2&quot;<br>"));
    EXPECT_TRUE (html.contains ("<b>Name:</b> &lt;script&gt;document.title='x'&lt;/script&gt;<br>"));
    EXPECT_TRUE (html.contains ("<b>Firmware:</b> &lt;b&gt;3&lt;/b&gt;<br>"));
    // The page has script elements of its own, so this looks for the tag together with the start
    // of the name's text.
    EXPECT_FALSE (html.contains ("<script>document"));
}

// An average point at minute m covers sixty samples, from 60m - 30 to 60m + 29. The bad values at
// 40 and 41 fall within 30 to 89, so minute 1 has a null average, while minute 2 covers 90 to 149,
// where the values are all 1.
TEST_F (BatteryReportTest, ReadingsThatAreNoNumbersAreGapsInTheChartsNotScriptErrors)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    juce::StringArray x;
    std::vector<double> series;

    for (int i = 0; i < 150; ++i)
    {
        x.add (juce::String (i / 60.0f, 2));
        series.push_back (i == 40 ? nan : (i == 41 ? -inf : 1.0));
    }

    juce::String html;
    BatteryReport::createChartScript (html, x, series, "current-graph", "Battery: Current", "mA", ArgbColour (1, 2, 3),
                                      true);
    // The script comes with plain line feeds when taken straight from the builder, so nothing has
    // to be converted here.
    const auto datasets = datasetsOf (html, "current-graph");

    // The minute whose average holds the gap has no average point; the next one has.
    EXPECT_TRUE (datasets.startsWith ("{\n            data: [{x: 1.00, y: null}, {x: 2.00, y: 1}, ],")) << datasets;
    // In the series itself only the two bad samples become null; their neighbours keep their
    // values.
    EXPECT_TRUE (datasets.contains ("1, 1, null, null, 1, 1"));
    EXPECT_FALSE (html.containsIgnoreCase ("nan"));
    EXPECT_FALSE (html.contains ("inf"));
}

// With 150 samples there are two points: minute 1 averages 30 to 89, giving 59.5, and minute 2
// averages 90 to 149, giving 119.5. With 149 samples index 149 is missing, which leaves a single
// point, and one point makes no line.
TEST_F (BatteryReportTest, CurrentChartGetsAnAverageLineOnlyOnceTwoFullMinutesAverage)
{
    struct Case
    {
        int samples;
        const char* averagePoints; // empty: no average line
    };

    // Samples a second apart whose current is their index: the mean of samples i - 30 to i + 29 is i - 0.5.
    for (const auto c : { Case { 1, "" }, Case { 120, "" }, Case { 149, "" },
                          Case { 150, "{x: 1.00, y: 59.5}, {x: 2.00, y: 119.5}, " } })
    {
        // The cases share their assertions, so the sample count is added to a failure to tell
        // which case it was.
        SCOPED_TRACE (c.samples);
        juce::StringArray x;
        std::vector<double> series;

        for (int i = 0; i < c.samples; ++i)
        {
            x.add (juce::String (i / 60.0f, 2));
            series.push_back (i);
        }

        juce::String html;
        BatteryReport::createChartScript (html, x, series, "current-graph", "Battery: Current", "mA",
                                          ArgbColour (1, 2, 3), true);
        const auto datasets = datasetsOf (html, "current-graph");

        if (*c.averagePoints == 0)
        {
            // Black belongs to the average line; the chart's own colour here is 1, 2, 3.
            EXPECT_FALSE (datasets.contains ("rgb(0, 0, 0)"));
            EXPECT_TRUE (datasets.startsWith ("{\n            data: [0"));
        }
        else
        {
            // The average comes first in the list and the samples second, so code that picks a
            // dataset by position depends on this order.
            EXPECT_TRUE (datasets.startsWith (juce::String ("{\n            data: [") + c.averagePoints +
                                              "],\n"
                                              "            fill: false,\n"
                                              "            borderColor: \"rgb(0, 0, 0)\",\n"
                                              "            lineTension: 0.1\n        },{\n            data: [0, 1, 2"));
        }
    }
}

TEST_F (BatteryReportTest, ArchiveHoldsThePageThenTheTableAndReplacesAnExistingFile)
{
    report().addSample ({ batteryOf (60.0f, 61.0f, 3.98f, 125.0f, false), reportEpoch() });
    const auto baseName = BatteryReport::createFileName();
    EXPECT_TRUE (std::regex_match (baseName.toStdString(),
                                   std::regex (R"(battery report \[\d\d-[A-Z][a-z]{2}-\d{4} \d\d-\d\d-\d\d\])")))
        << baseName;

    const auto html = report().createHtml (baseName, ArgbColour (0xff000000), folder);
    const auto csv = report().writeCsv (baseName, folder);
    const auto target = folder.getChildFile ("chosen.zip");
    // Gives the archive a file to replace, so that leftovers of the old content would spoil the
    // zip read below.
    ASSERT_TRUE (target.replaceWithText ("an older file, longer than nothing"));

    ASSERT_TRUE (BatteryReport::writeArchive (target, html, csv));

    juce::ZipFile zip (target);
    ASSERT_EQ (zip.getNumEntries(), 2);
    EXPECT_EQ (zip.getEntry (0)->filename, baseName + ".html");
    EXPECT_EQ (zip.getEntry (1)->filename, baseName + ".csv");

    for (int i = 0; i < 2; ++i)
    {
        // The caller owns the stream that the zip file creates, hence the unique_ptr.
        std::unique_ptr<juce::InputStream> entry (zip.createStreamForEntry (i));
        ASSERT_NE (entry, nullptr);
        EXPECT_EQ (entry->readEntireStreamAsString(), readAll (i == 0 ? html : csv));
    }

    // A folder chosen as the archive is left alone.
    EXPECT_FALSE (BatteryReport::writeArchive (folder, html, csv));
    // The page lies inside the folder that was passed as the target, so its survival shows that
    // the folder was not cleared.
    EXPECT_TRUE (html.existsAsFile());

    // An archive that cannot be made whole leaves the file it would have replaced as it was.
    const auto before = readAll (target);
    // gone.html was never written while the table is there, so one missing part is enough to make
    // the call fail.
    EXPECT_FALSE (BatteryReport::writeArchive (target, folder.getChildFile ("gone.html"), csv));
    EXPECT_EQ (readAll (target), before);
}

TEST_F (BatteryReportTest, PageDrawsItsThreeChartsInABrowserWithTheScriptsItNames)
{
    // 150 samples a second apart are the fewest that give the current chart its average line,
    // which the dataset counts below rely on.
    for (int i = 0; i < 150; ++i)
        report().addSample ({ batteryOf (90.0f - (float) i * 0.1f, 300.0f - (float) i, 4.1f - (float) i * 0.002f,
                                         120.0f + (float) (i % 7), i > 100),
                              reportEpoch() + i * 1000 });

    const auto html = report().createHtml ("page", ArgbColour (0xffff9800), folder);
    const juce::File modules (KORVEL_NPM_MODULES);

    // Each address the page names is answered with the npm registry's copy of that version; the page checks
    // every copy against the digest it carries.
    const std::vector<std::string> arguments {
        KORVEL_NODE,
        KORVEL_RENDER_PAGE,
        html.getFullPathName().toStdString(),
        "({ charts: Object.keys(Chart.instances).length,"
        "   datasets: Object.values(Chart.instances).map(c => c.data.datasets.length),"
        "   drawn: [...document.querySelectorAll('canvas')].map(c => {"
        "       const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;"
        "       let n = 0; for (let i = 3; i < d.length; i += 4) if (d[i]) ++n; return n; }),"
        "   materialize: typeof M, title: document.title })",
        ("/ajax/libs/Chart.js/2.8.0/Chart.min.js=" +
         modules.getChildFile ("chart.js/dist/Chart.min.js").getFullPathName())
            .toStdString(),
        ("/ajax/libs/materialize/1.0.0/js/materialize.min.js=" +
         modules.getChildFile ("materialize-css/dist/js/materialize.min.js").getFullPathName())
            .toStdString(),
        ("/ajax/libs/materialize/1.0.0/css/materialize.min.css=" +
         modules.getChildFile ("materialize-css/dist/css/materialize.min.css").getFullPathName())
            .toStdString(),
        "/icon?family=Material+Icons=", // a style sheet of fonts only: answered empty
    };

    PeerProcess browser (arguments);
    ASSERT_TRUE (browser.isRunning()) << "Node.js and Chromium are needed";
    const auto line = browser.readLine (120000);
    ASSERT_TRUE (line.has_value()) << "the page did not report";

    const auto answer = juce::JSON::parse (juce::String (*line));
    EXPECT_EQ (answer["errors"].size(), 0) << *line;
    // One for each address listed above: two scripts and two style sheets.
    EXPECT_EQ (answer["served"].size(), 4) << *line;
    EXPECT_EQ (answer["refused"].size(), 0) << *line;

    const auto result = answer["result"];
    EXPECT_EQ ((int) result["charts"], 3) << *line;
    EXPECT_EQ (result["title"].toString(), "Ondo | Glove Battery Health Report");
    // M exists only once the Materialize script has run, so this shows that it was loaded and
    // executed.
    EXPECT_EQ (result["materialize"].toString(), "object");

    // The current chart has its black average line beside its own.
    ASSERT_EQ (result["datasets"].size(), 3) << *line;
    EXPECT_EQ ((int) result["datasets"][0], 1);
    EXPECT_EQ ((int) result["datasets"][1], 2);
    EXPECT_EQ ((int) result["datasets"][2], 1);

    ASSERT_EQ (result["drawn"].size(), 3) << *line;

    // A canvas that was never drawn on is transparent and would count 0.
    for (int i = 0; i < 3; ++i)
        EXPECT_GT ((int) result["drawn"][i], 1000) << "canvas " << i;
}
