/*
 * Collects a glove's battery samples in a list of bounded size and turns them into a CSV table, an
 * HTML page with charts, and a zip archive of both. Samples enter through addSample, which thins
 * the list when it is full; both documents read them through getSamples. Saving passes the report
 * to a Writer that the engine provides. The page and the table are written under a shared base
 * name, and the archive is built from the finished files, so it has to come last.
 */
#include "devices/BatteryReport.h"

#include "core/Alerts.h"
#include "core/ApplicationVersion.h"
#include "core/SafeFileWrite.h"
#include "devices/DeviceIDs.h"
#include "devices/DeviceManager.h"
#include "devices/Glove.h"
#include "devices/GloveDeviceInfo.h"
#include "devices/ReportPageHead.h"
#include "platform/UserFolders.h"

#include <cmath>
#include <cstdio>
#include <iostream>

namespace
{
// Has to stay even: the average sums half a window on each side of a point and divides by the
// whole.
constexpr int averageWindow = 60; // samples in one point of the average line

juce::String twoDigits (int value) { return juce::String (value).paddedLeft ('0', 2); }

juce::String fixed2 (double value) { return juce::String (value, 2); }

juce::String indent (int spaces) { return juce::String::repeatedString (" ", spaces); }

/** Writes the text as UTF-8 without a byte-order mark, every line ending as CR LF, replacing the file. */
bool writeTextFile (const juce::File& file, const juce::String& text)
{
    // With the old file gone first, a failed write leaves no earlier contents behind that could
    // pass for the new report.
    file.deleteFile();
    return file.replaceWithText (text, false, false, "\r\n");
}

juce::String rgbText (ArgbColour colour)
{
    return "rgb(" + juce::String (colour.getRed()) + ", " + juce::String (colour.getGreen()) + ", " +
           juce::String (colour.getBlue()) + ")";
}

// The points are already JavaScript text, either plain numbers or {x, y} objects, and the caller
// supplies the commas between datasets. The fixed indents match the depth at which
// createChartScript inserts the result.
juce::String datasetText (const juce::String& points, ArgbColour colour)
{
    return "{\n" + indent (12) + "data: [" + points + "],\n" + indent (12) + "fill: false,\n" + indent (12) +
           "borderColor: \"" + rgbText (colour) + "\",\n" + indent (12) + "lineTension: 0.1\n" + indent (8) + "}";
}
} // namespace

void BatteryReport::addSample (const BatterySample& sample)
{
    // Stored before any early return, so getSamples can end with this reading even when it is
    // passed over.
    latest = sample;

    // Counts every reading, kept or not, and save uses it to tell whether there has been one. The
    // first is kept without touching sinceKept, so the spacing is measured from it.
    if (numReadings++ == 0)
    {
        samples.reserve (maxSamples); // the one allocation
        samples.push_back (sample);
        return;
    }

    if (++sinceKept < spacing)
        return;

    sinceKept = 0;

    // Full: every other sample goes, and from now on every other reading is passed over. What stays is still
    // evenly spaced from the first reading, and this one falls on the new spacing.
    if (samples.size() == maxSamples)
    {
        // Each target lies below its source, so no sample is overwritten before it is moved. If
        // the maximum were 8 with a spacing of 1, readings 0 to 7 would shrink to 0, 2, 4 and 6;
        // reading 8 is then added, and 10 is the next one kept.
        for (size_t i = 1; i < maxSamples / 2; ++i)
            samples[i] = samples[2 * i];

        samples.resize (maxSamples / 2);
        spacing *= 2;
    }

    samples.push_back (sample);
}

std::vector<BatterySample> BatteryReport::getSamples() const
{
    auto shown = samples;

    // The latest reading, passed over or not, ends the report.
    if (sinceKept > 0)
        shown.push_back (latest);

    return shown;
}

void BatteryReport::save()
{
    if (numReadings == 0)
    {
        glove.getDeviceManager().getAlerts().show (
            { "Battery Report",
              "There has not been any battery information received, so no report can be produced",
              AlertSpec::Icon::none,
              { { "OK", 0 } } },
            nullptr);
        return;
    }

    // The report does no writing here itself: without a Writer in the engine, the only result is a
    // line on the error stream.
    if (auto* writer = glove.getDeviceManager().getEngine().findProvided<Writer>())
        writer->write (*this);
    else
        std::cerr << "Korvel: battery reports cannot be written by this build\n";
}

//==============================================================================
juce::File BatteryReport::makeTemporaryFolder()
{
    // Takes a name not yet in use, so a report does not mix its files with those of an earlier
    // one.
    auto folder = UserFolders::getTemporaryFilesFolder().getNonexistentChildFile ("battery report", {}, false);
    folder.createDirectory();
    return folder;
}

// Returns the name without an extension, which writeCsv and createHtml add. The time parts are
// joined with hyphens because Windows allows no colon in a file name: 9:07:03 becomes 09-07-03.
juce::String BatteryReport::createFileName()
{
    const auto now = juce::Time::getCurrentTime();

    // Built by hand rather than with strftime, whose month names follow the system's language.
    return "battery report [" + twoDigits (now.getDayOfMonth()) + "-" +
           juce::Time::getMonthName (now.getMonth(), true) + "-" + juce::String (now.getYear()) + " " +
           twoDigits (now.getHours()) + "-" + twoDigits (now.getMinutes()) + "-" + twoDigits (now.getSeconds()) + "]";
}

juce::String BatteryReport::formatTime (juce::int64 millisecondsSince1970)
{
    const juce::Time time (millisecondsSince1970);

    // Uses the 12-hour clock with an unpadded hour: 15:04:09 ends as "3:04:09pm", and midnight
    // counts as 12am. The text holds no comma, so writeCsv can use it as a field without quotes.
    return juce::String (time.getDayOfMonth()) + " " + juce::Time::getMonthName (time.getMonth(), true) + " " +
           juce::String (time.getYear()) + " " + juce::String (time.getHoursInAmPmFormat()) + ":" +
           twoDigits (time.getMinutes()) + ":" + twoDigits (time.getSeconds()) + (time.isAfternoon() ? "pm" : "am");
}

// Gives six significant digits without trailing zeros: 3.70 becomes "3.7" and 1234567 becomes
// "1.23457e+06". This also hides the digits a float gains when widened to double.
juce::String BatteryReport::formatGeneral (double value)
{
    char text[64];
    std::snprintf (text, sizeof (text), "%g", value);
    return text;
}

juce::File BatteryReport::writeCsv (const juce::String& baseName, const juce::File& folder) const
{
    const auto file = folder.getChildFile (baseName + ".csv");

    juce::String text ("Time,Seconds Elapsed,Voltage,Percentage,Current,Charging,Minutes Remaining\n");
    const auto samples = getSamples();
    // Elapsed time counts from the first sample. Thinning never removes that one, so the zero
    // point stays put however long the report runs.
    const auto first = samples.empty() ? (juce::int64) 0 : samples.front().time;

    for (const auto& sample : samples)
    {
        const auto& b = sample.battery;
        // Sample times are in milliseconds; a sample 1500 ms after the first shows 1.5 seconds.
        // The order of the fields has to match the header row above.
        text << formatTime (sample.time) << ',' << formatGeneral ((double) (sample.time - first) / 1000.0) << ','
             << formatGeneral (b.voltage) << ',' << formatGeneral (b.percentage) << ',' << formatGeneral (b.current)
             << ',' << (b.isCharging ? 1 : 0) << ',' << formatGeneral (b.minutesRemaining) << '\n';
    }

    if (! writeTextFile (file, text))
        std::cerr << "Korvel: the battery table could not be written to " << file.getFullPathName() << "\n";

    // The path is returned whether or not the write succeeded; a failure shows only on the error
    // stream.
    return file;
}

juce::File BatteryReport::createHtml (const juce::String& baseName, ArgbColour currentLineColour,
                                      const juce::File& folder)
{
    const auto file = folder.getChildFile (baseName + ".html");
    const auto tree = glove.getTree();
    const auto& info = glove.getDeviceInfo (false);

    // A node without this property reads as 0 and so shows "Unknown".
    const auto connectionType = (int) tree[IDs::ConnectionType];
    const auto connection = connectionType == 2 ? "USB" : (connectionType == 1 ? "Wi-Fi" : "Unknown");

    juce::String html;
    // Appends to the one html string, which the head, the cards and the chart scripts all share,
    // so the order of the calls below is the order of the page.
    const auto line = [&html] (int spaces, const juce::String& text) { html << indent (spaces) << text << '\n'; };

    ReportPageHead::write (line, "Glove Battery Health Report");

    // Leaves three divs and a paragraph open for the values that follow; each call needs a
    // matching cardEnd, which closes them in reverse order.
    const auto cardStart = [&line] (const juce::String& title)
    {
        line (4, "<div class=\"col s6\">");
        line (8, "<div class=\"card white\">");
        line (12, "<div class=\"card-content\">");
        line (16, "<span class=\"card-title\">" + title + "</span>");
        line (16, "<p>");
    };
    const auto cardEnd = [&line]
    {
        line (16, "</p>");
        line (12, "</div>");
        line (8, "</div>");
        line (4, "</div>");
    };

    // The glove's name, serial number and versions come from the glove: written as text, never as markup.
    const auto value = [&line] (const juce::String& label, const juce::String& text)
    { line (20, "<b>" + label + ":</b> " + ReportPageHead::escapeText (text) + "<br>"); };

    line (0, "<div class=\"row\">");
    cardStart ("Test Information");
    value ("Date", formatTime (juce::Time::currentTimeMillis()));
    value ("Korvel Version", getApplicationVersion());
    value ("Operating System", juce::SystemStats::getOperatingSystemName());
    value ("Connection Type", connection);
    cardEnd();
    cardStart ("Glove Hardware");
    value ("Hand", (int) tree[IDs::Hand] == 0 ? "Left" : "Right");
    value ("Serial Number", tree[IDs::SerialNumber].toString());
    value ("Name", info.name);
    value ("Firmware", info.firmwareVersion);
    value ("Hardware", info.hardwareVersion);
    value ("Bootloader", info.bootloaderVersion);
    value ("Wi-Fi Firmware", info.wifiFirmwareVersion);
    value ("Vudari Firmware", info.gloveFirmwareVersion);
    cardEnd();
    line (0, "</div>");

    // These ids are the ones handed to createChartScript below. The canvases have to precede the
    // script, which looks them up as soon as it runs.
    for (const auto* id : { "voltage-graph", "current-graph", "charging-graph" })
        line (0, juce::String ("<canvas id=\"") + id + "\" width=\"800\" height=\"400\"></canvas>");

    line (0, "</div>");
    line (0, "<script>");
    // Chart defaults apply to charts made afterwards, so both settings come before the first "new
    // Chart".
    line (0, "Chart.defaults.global.elements.point.radius = 0;");
    line (0, "Chart.defaults.global.legend.display = false;");

    juce::StringArray xValues;
    std::vector<double> voltage, current, charging;
    const auto samples = getSamples();
    const auto first = samples.empty() ? (juce::int64) 0 : samples.front().time;

    for (const auto& sample : samples)
    {
        // Milliseconds become minutes with two decimals: 90000 ms gives "1.50". The same strings
        // serve as axis labels and as the x of the average points, so the two agree.
        xValues.add (fixed2 ((float) (sample.time - first) / 1000.0f / 60.0f));
        voltage.push_back (sample.battery.voltage);
        current.push_back (sample.battery.current);
        charging.push_back (sample.battery.isCharging ? 1.0 : 0.0);
    }

    // Only the current chart asks for an average line.
    createChartScript (html, xValues, voltage, "voltage-graph", "Battery: Voltage", "Volts", ArgbColour (37, 205, 189),
                       false);
    createChartScript (html, xValues, current, "current-graph", "Battery: Current", "mA", currentLineColour, true);
    createChartScript (html, xValues, charging, "charging-graph", "Battery: Charging State", {},
                       ArgbColour (255, 105, 180), false);

    line (0, "</script>");
    line (0, "</body>");
    html << "</html>";

    if (! writeTextFile (file, html))
        std::cerr << "Korvel: the battery page could not be written to " << file.getFullPathName() << "\n";

    return file;
}

// Appends the script for one chart, whose canvas must already be on the page. The series and
// xValues run in parallel, one label per value. The title and axis label go between single quotes
// as they stand, so they must not contain one.
void BatteryReport::createChartScript (juce::String& html, const juce::StringArray& xValues,
                                       const std::vector<double>& series, const juce::String& canvasId,
                                       const juce::String& title, const juce::String& yAxisLabel, ArgbColour lineColour,
                                       bool withAverageLine)
{
    const auto line = [&html] (int spaces, const juce::String& text) { html << indent (spaces) << text << '\n'; };
    const auto n = (int) series.size();

    // A reading that is no number is a gap in the line: "nan" would be a script error that draws no chart.
    const auto number = [] (double v) { return std::isfinite (v) ? formatGeneral (v) : juce::String ("null"); };
    juce::StringArray points;

    for (auto v : series)
        points.add (number (v));

    // One average point per minute of samples, each the mean of the 60 samples around it; a point is made
    // only where all 60 exist.
    juce::String averagePoints;
    int numAveragePoints = 0;

    if (withAverageLine)
    {
        // Point i averages samples i − 30 to i + 29: the first, at 60, covers 30 to 89 and needs
        // 90 samples, and the second needs 150. The window counts samples, not time, so once
        // addSample has doubled its spacing, the same 60 span twice as long.
        for (int i = averageWindow; i + averageWindow / 2 <= n; i += averageWindow)
        {
            double sum = 0.0;

            for (int k = i - averageWindow / 2; k < i + averageWindow / 2; ++k)
                sum += series[(size_t) k];

            // One non-finite reading makes the whole sum non-finite, and the point becomes null.
            // The comma left after the last point is allowed in a JavaScript array.
            averagePoints << "{x: " << xValues[i] << ", y: " << number (sum / averageWindow) << "}, ";
            ++numAveragePoints;
        }
    }

    line (0, "new Chart(document.getElementById(\"" + canvasId + "\"), {");
    line (4, "type: 'line',");
    line (4, "data: {");
    line (8, "labels: [" + xValues.joinIntoString (", ") + "],");

    juce::String datasets;

    // A single point draws no line, so the average appears only from 150 samples on.
    if (numAveragePoints >= 2)
        datasets << datasetText (averagePoints, ArgbColour (0, 0, 0)) << ",";

    datasets << datasetText (points.joinIntoString (", "), lineColour);
    line (8, "datasets: [" + datasets + "]");
    line (4, "},");
    line (4, "options: {");
    line (8, "scales: {");
    line (12, "xAxes: [{");
    line (16, "display: true,");
    line (16, "scaleLabel: {");
    line (20, "display: true,");
    line (20, "labelString: 'Time (Minutes)'");
    line (16, "},");
    line (16, "ticks: {");
    line (20, "maxTicksLimit: 10");
    line (16, "}");
    line (12, "}],");
    line (12, "yAxes: [{");
    line (16, "display: true,");
    line (16, "scaleLabel: {");
    line (20, "display: true,");
    line (20, "labelString: '" + yAxisLabel + "'");
    line (16, "}");
    line (12, "}]");
    line (8, "},");
    line (8, "title: {");
    line (12, "display: true,");
    line (12, "text: '" + title + "',");
    line (12, "fontSize: 24,");
    line (8, "}");
    line (4, "}");
    line (0, "});");
}

// Packs the finished page and table into one zip file at the target. Failures come back as a
// Result with a message, unlike in the two writers above, which only log them.
juce::Result BatteryReport::writeArchive (const juce::File& target, const juce::File& html, const juce::File& csv)
{
    if (target.isDirectory())
        return juce::Result::fail ("it is a folder");

    juce::ZipFile::Builder builder;
    // Entries carry the bare file name, which keeps the temporary folder's path out of the
    // archive. The builder reads the files only in writeToStream, so they have to exist until
    // then.
    builder.addFile (html, 9, html.getFileName());
    builder.addFile (csv, 9, csv.getFileName());

    // The archive is made whole in memory first, then replaces the chosen file in one step: a failure
    // leaves a file the user chose to overwrite as it was.
    juce::MemoryOutputStream archive;

    if (! builder.writeToStream (archive, nullptr))
        return juce::Result::fail ("the report's files could not be read");

    return writeFileSafely (archive.getData(), archive.getDataSize(), target);
}
