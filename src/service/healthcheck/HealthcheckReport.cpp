/*
 * Builds the report page as one growing string, which the section methods append to in the order
 * the browser needs. The results are read from the wizard, while the time and environment are
 * copied in at construction. Canvas elements are written first and the script that draws into them
 * by id comes after, so each id has to match in both places. Once the closing html tag is in
 * place, build() hashes the text and appends the digest behind it.
 */
#include "service/healthcheck/HealthcheckReport.h"

#include "devices/DeviceIDs.h"
#include "devices/ReportPageHead.h"

#include <juce_cryptography/juce_cryptography.h>

#include <cstdio>

namespace
{
juce::String reportList (const juce::StringArray& items) { return items.joinIntoString (", "); }

// The alpha byte is masked off because the style needs six digits, and the padding restores
// leading zeros: 0xff00ff00 becomes 0x00ff00, prints as "ff00" and ends as "00FF00".
juce::String reportHexColour (juce::Colour colour)
{
    return juce::String::toHexString ((int) (colour.getARGB() & 0xffffffu)).paddedLeft ('0', 6).toUpperCase();
}

/** Texts that come from the tester or the glove are written as text, never as markup the browser would run. */
juce::String reportText (const juce::String& text) { return ReportPageHead::escapeText (text); }

const char* const reportGreenIcon =
    "<i class=\"material-icons\" style=\"font-size: 150px; color: green\">check_circle</i>";
const char* const reportRedIcon = "<i class=\"material-icons\" style=\"font-size: 150px; color: red\">clear</i>";
} // namespace

// The wizard is held by reference and read only when the page is built, so it must outlive the
// report.
HealthcheckReport::HealthcheckReport (const GloveHealthcheckComponent& w, juce::Time t,
                                      const GloveHealthcheckComponent::ReportEnvironment& e)
    : wizard (w),
      now (t),
      environment (e)
{
}

void HealthcheckReport::appendLine (juce::String& text, int indent, const juce::String& line)
{
    text << juce::String::repeatedString (" ", indent) << line << "\n";
}

// Six digits hide the noise that widening a float adds: 0.1f is about 0.100000001 as a double and
// still prints as 0.1. The longest such text is far shorter than the 32-byte buffer.
juce::String HealthcheckReport::formatGeneral (float value)
{
    char buffer[32];
    std::snprintf (buffer, sizeof (buffer), "%g", (double) value);
    return buffer;
}

// Alpha is left out so that the caller can append its own: the bar colour gives "234, 41, 154",
// which the range chart completes with ",0.7" or ",1.0".
juce::String HealthcheckReport::formatRgb (juce::Colour colour)
{
    return juce::String (colour.getRed()) + ", " + juce::String (colour.getGreen()) + ", " +
           juce::String (colour.getBlue());
}

// Minutes and seconds are padded to two digits but the day and hour are not. Five past midnight
// reads 12:05:00am and noon reads 12:00:00pm, since the 12-hour form has no hour 0.
juce::String HealthcheckReport::formatDate (juce::Time time)
{
    return juce::String (time.getDayOfMonth()) + " " + time.getMonthName (true) + " " + juce::String (time.getYear()) +
           " " + juce::String (time.getHoursInAmPmFormat()) + ":" +
           juce::String (time.getMinutes()).paddedLeft ('0', 2) + ":" +
           juce::String (time.getSeconds()).paddedLeft ('0', 2) + (time.isAfternoon() ? "pm" : "am");
}

juce::String HealthcheckReport::build()
{
    // Starting from empty text lets build() be called again without doubling the page.
    html.clear();
    addHead();
    addInformationCards();
    addChartPlaces();
    addLedResults();
    addButtonAndVibrationResults();
    addSelfTestResults();

    // The self-test section ends without a line feed, so this heading continues on the line of its
    // last closing tag.
    html << "<h3>Connection Data</h3>\n";
    appendLine (html, 0, "<canvas id=\"connection-data\" width=\"800\" height=\"400\"></canvas>");
    // The sections added above close every div they open, so this tag pairs with none of theirs.
    appendLine (html, 0, "</div>");

    // The script comes after all the canvas elements, because getElementById finds only what the
    // browser has already parsed.
    appendLine (html, 0, "<script>");
    // The defaults are set before the first chart is created, so they apply to each chart below:
    // no point markers and no legend.
    appendLine (html, 0, "Chart.defaults.global.elements.point.radius = 0;");
    appendLine (html, 0, "Chart.defaults.global.legend.display = false;");
    addSensorRangeChart();

    for (int i = 0; i < GloveHealthcheckComponent::numFlexSensors; ++i)
        addSensorTimeSeriesChart (i);

    // The wizard is handed the page's own text while the script element is still open, so its
    // chart code must land before the closing tag that follows.
    wizard.addConnectionQualityGraph (html);
    appendLine (html, 0, "</script>");
    appendLine (html, 0, "</body>");
    html << "</html>";

    // The digest lets a reader check that the page was not edited after it was saved.
    const auto utf8 = html.toUTF8();
    // The byte count includes the terminating zero, hence the minus one. The digest covers the
    // UTF-8 bytes up to and including the closing html tag.
    const juce::SHA256 digest (utf8.getAddress(), utf8.sizeInBytes() - 1);
    // The line feed and the comment are added after hashing and are not part of the digest. To
    // check a saved page, hash what precedes this line feed.
    html << "\n<!-- " << digest.toHexString() << " -->\n";
    return html;
}

// The head is written by code shared through ReportPageHead, which gets a callback instead of the
// string; its lines therefore go through appendLine and land in the same text.
void HealthcheckReport::addHead()
{
    ReportPageHead::write ([this] (int spaces, const juce::String& text) { appendLine (html, spaces, text); },
                           "Glove Health Check Results");
}

// Neither part is escaped here: the key carries its own bold tags, so a caller with text from the
// tester or the glove must pass the value through reportText first.
void HealthcheckReport::addKey (const juce::String& key, const juce::String& value)
{
    appendLine (html, 20, key + value + "<br>");
}

void HealthcheckReport::addInformationCards()
{
    auto& glove = wizard.getGlove();
    // openCard and closeCard work as a pair: the first leaves three divs and a paragraph open for
    // the keys, the second closes them in reverse order. A call to one without the other would
    // unbalance the rest of the page.
    const auto openCard = [this] (const char* title)
    {
        appendLine (html, 4, "<div class=\"col s6\">");
        appendLine (html, 8, "<div class=\"card white\">");
        appendLine (html, 12, "<div class=\"card-content\">");
        appendLine (html, 16, "<span class=\"card-title\">" + juce::String (title) + "</span>");
        appendLine (html, 16, "<p>");
    };
    const auto closeCard = [this]
    {
        appendLine (html, 16, "</p>");
        appendLine (html, 12, "</div>");
        appendLine (html, 8, "</div>");
        appendLine (html, 4, "</div>");
    };

    // Only the USB and wireless states have a name; any other state of the connection, including a
    // lost one, is reported as Unknown.
    const auto connection = (int) glove.getConnectionStateValue().getValue();
    const auto connectionText = connection == Glove::connectedUsb        ? "USB"
                                : connection == Glove::connectedWireless ? "Wi-Fi"
                                                                         : "Unknown";

    // Each card takes six of the grid's twelve columns, so the two cards share this row side by
    // side.
    appendLine (html, 0, "<div class=\"row\">");
    openCard ("Test Conditions");
    addKey ("<b>Date:</b> ", formatDate (now));
    addKey ("<b>Tested By:</b> ",
            wizard.getTesterName().isEmpty() ? "Not Disclosed" : reportText (wizard.getTesterName()));
    addKey ("<b>Korvel Version:</b> ", environment.applicationVersion);
    addKey ("<b>Operating System:</b> ", environment.operatingSystemName);
    addKey ("<b>Connection Type:</b> ", connectionText);
    closeCard();

    // The false argument takes what the glove has already reported instead of asking the device
    // again.
    const auto& info = glove.getDeviceInfo (false);
    openCard ("Glove Hardware");
    addKey ("<b>Hand:</b> ", (int) glove.getProperty (IDs::Hand) == 0 ? "Left" : "Right");
    addKey ("<b>Serial Number:</b> ", reportText (glove.getProperty (IDs::SerialNumber).toString()));
    addKey ("<b>Model:</b> ", glove.getGloveGeneration() == 1 ? "Ondo Glove v2" : "Ondo Glove v1");
    addKey ("<b>Name:</b> ", reportText (info.name));
    addKey ("<b>Firmware:</b> ", reportText (info.firmwareVersion));
    addKey ("<b>Hardware:</b> ", reportText (info.hardwareVersion));
    addKey ("<b>Bootloader:</b> ", reportText (info.bootloaderVersion));
    addKey ("<b>Wi-Fi Firmware:</b> ", reportText (info.wifiFirmwareVersion));
    closeCard();
    appendLine (html, 0, "</div>");
}

// Writes only the empty canvases. The ids used here, sensor-range and line-chart-0 upwards, are
// the ones the chart methods look up later, so a change on one side needs the same change on the
// other.
void HealthcheckReport::addChartPlaces()
{
    appendLine (html, 0, "<h3>Flex Sensors: Range</h3>");
    appendLine (html, 0, "<canvas id=\"sensor-range\" width=\"800\" height=\"200\"></canvas>");
    appendLine (html, 0, "<h3>Flex Sensors: Time Series</h3>");

    for (int i = 0; i < GloveHealthcheckComponent::numFlexSensors; ++i)
        appendLine (html, 0,
                    "<canvas id=\"line-chart-" + juce::String (i) + "\" width=\"800\" height=\"200\"></canvas>");
}

// Expected and observed colours are drawn by the same lambda in the order they were recorded, so
// the n-th circle of the lower row is the answer to the n-th circle of the upper one.
void HealthcheckReport::addLedResults()
{
    const auto addCircles = [this] (const std::vector<juce::Colour>& colours)
    {
        appendLine (html, 0, "<div class=\"row led-container\">");

        for (auto colour : colours)
        {
            // Two of twelve grid columns per circle put six circles on a line, which is one for
            // each colour of the LED test.
            appendLine (html, 4, "<div class=\"col s2\">");
            appendLine (html, 8,
                        "<div class=\"circle\" style=\"background-color: #" + reportHexColour (colour) + "\"></div>");
            appendLine (html, 4, "</div>");
        }

        appendLine (html, 0, "</div>");
    };

    appendLine (html, 0, {});
    appendLine (html, 0, "<h3>LED</h3>");
    appendLine (html, 0, "<h5>Expected</h5>");
    addCircles (wizard.getLedColoursShown());
    appendLine (html, 0, "<h5>Observed</h5>");
    addCircles (wizard.getLedColoursChosen());
}

void HealthcheckReport::addButtonAndVibrationResults()
{
    // The one flag picks both the icon and the ending of the sentence, so they can't disagree: a
    // button that was not pressed gives the red icon and "Button Press Not Detected".
    const auto addVerdict = [this] (const char* title, bool detected, const juce::String& what)
    {
        appendLine (html, 4, "<div class=\"col s6\">");
        appendLine (html, 8, "<h3>" + juce::String (title) + "</h3>");
        appendLine (html, 8, detected ? reportGreenIcon : reportRedIcon);
        appendLine (html, 8, "<p>" + what + (detected ? " Detected" : " Not Detected") + "</p>");
        appendLine (html, 4, "</div>");
    };

    appendLine (html, 0, {});
    appendLine (html, 0, "<div class=\"row\">");
    addVerdict ("Button", wizard.isButtonPressDetected(), "Button Press");
    addVerdict ("Vibration Motor", wizard.isVibrationMotorDetected(), "Vibration Motor");
    appendLine (html, 0, "</div>");
}

void HealthcheckReport::addSelfTestResults()
{
    const auto& results = wizard.getSelfTestResults();
    // A test without an entry in the results gets the fixed no-result text, so a self test that
    // was skipped or cut short still yields a full list.
    const auto verdict = [&results] (const juce::Identifier& key) -> juce::String
    {
        const auto found = results.find (key);
        return found != results.end() ? found->second : juce::String (GloveHealthcheckComponent::noResultText);
    };

    appendLine (html, 0, "<div class=\"row\">");
    appendLine (html, 4, "<div class=\"col s6\">");
    appendLine (html, 8, "<div class=\"card white\">");
    appendLine (html, 12, "<div class=\"card-content\">");
    appendLine (html, 16, "<span class=\"card-title\">Glove Self-Test Results</span>");
    appendLine (html, 16, "<p>");

    // The loop runs over the known keys and not over the results, which fixes the order of the
    // rows; a result under an unknown key is not shown.
    for (const auto& key : GloveHealthcheckComponent::getSelfTestKeys())
        addKey ("<b>" + key.toString() + ":</b> ", reportText (verdict (key)));

    appendLine (html, 16, "</p>");
    appendLine (html, 12, "</div>");
    appendLine (html, 8, "</div>");
    appendLine (html, 4, "</div>");
    // No line feed is written here; build() carries on the same line with the next heading.
    html << "</div>";
}

void HealthcheckReport::addSensorRangeChart()
{
    const auto barColour = juce::Colour::fromRGB (234, 41, 154);
    // Names and ranges are collected in one loop so that bar i and label i belong to the same
    // sensor.
    juce::StringArray labels, ranges;

    for (int i = 0; i < GloveHealthcheckComponent::numFlexSensors; ++i)
    {
        // The names become JavaScript string literals, so the quotes are part of each item; the
        // numbers in the other list go in bare.
        labels.add ("'" + GloveHealthcheckComponent::flexSensorDisplayNames[i] + "'");
        ranges.add (formatGeneral (wizard.getSensorRanges()[(size_t) i]));
    }

    appendLine (html, 0, "new Chart(document.getElementById('sensor-range'), {");
    appendLine (html, 4, "type: 'bar',");
    appendLine (html, 4, "data: {");
    appendLine (html, 4, "labels: [" + reportList (labels) + "],");
    appendLine (html, 4, "datasets: [{");
    appendLine (html, 8, "label: 'Sensor Range',");
    appendLine (html, 8, "data: [" + reportList (ranges) + "],");
    appendLine (html, 8, "backgroundColor: [");

    // Chart.js takes one colour per bar from an array, so the same colour is repeated for each
    // sensor. The comma after the last entry is allowed in a JavaScript array.
    for (int i = 0; i < GloveHealthcheckComponent::numFlexSensors; ++i)
        appendLine (html, 12, "'rgba(" + formatRgb (barColour) + ",0.7)',");

    appendLine (html, 12, "],");
    appendLine (html, 8, "borderColor: [");

    for (int i = 0; i < GloveHealthcheckComponent::numFlexSensors; ++i)
        appendLine (html, 12, "'rgba(" + formatRgb (barColour) + ",1.0)',");

    // The fixed end of the chart's definition, as indent and text. Its first entry closes the
    // borderColor array opened above, and the last one closes the constructor call, so the order
    // matters.
    const std::pair<int, const char*> rest[] = {
        { 12, "]," },
        { 8, "borderWidth: 1" },
        { 8, "}]" },
        { 4, "}," },
        { 4, "options: {" },
        { 8, "scales: {" },
        { 12, "yAxes: [{" },
        { 16, "ticks: {" },
        { 20, "beginAtZero: true" },
        { 16, "}" },
        { 12, "}]" },
        { 8, "}" },
        { 4, "}" },
        { 0, "});" },
    };

    for (auto& [indent, text] : rest)
        appendLine (html, indent, text);
}

// The index picks the samples, the canvas and the title alike, and must be from 0 to
// numFlexSensors - 1 because nothing here checks it. A sensor without samples gives empty label
// and data arrays.
void HealthcheckReport::addSensorTimeSeriesChart (int sensorIndex)
{
    const auto& samples = wizard.getSensorTimeSeries()[(size_t) sensorIndex];
    juce::String labels, data;

    // Samples arrive about 50 times a second: the labels are their times in seconds.
    for (size_t k = 0; k < samples.size(); ++k)
    {
        // The separator goes before every item but the first, which keeps both lists the same
        // length with no trailing comma.
        if (k > 0)
        {
            labels << ", ";
            data << ", ";
        }

        // One decimal is kept, so sample 25 is labelled 0.5 and sample 100 is labelled 2.0, while
        // neighbouring samples often share a label.
        labels << juce::String ((double) k / 50.0, 1);
        data << formatGeneral (samples[k]);
    }

    appendLine (html, 0, "new Chart(document.getElementById(\"line-chart-" + juce::String (sensorIndex) + "\"), {");
    appendLine (html, 4, "type: 'line',");
    appendLine (html, 4, "data: {");
    appendLine (html, 8, "labels: [" + labels + "],");
    appendLine (html, 8, "datasets: [{");
    appendLine (html, 12, "data: [" + data + "],");

    // The table stops inside the open title object, because the lines after the loop need the
    // sensor's name.
    const std::pair<int, const char*> rest[] = {
        { 12, "fill: false," },
        { 12, "borderColor: \"rgb(37, 205, 189)\"," },
        { 12, "lineTension: 0.1" },
        { 8, "}]" },
        { 4, "}," },
        { 4, "options: {" },
        { 8, "scales: {" },
        { 12, "xAxes: [{" },
        { 16, "display: false," },
        { 16, "scaleLabel: {" },
        { 20, "display: true," },
        { 20, "labelString: 'Time'" },
        { 16, "}," },
        { 16, "ticks: {" },
        { 20, "maxTicksLimit: 10" },
        { 16, "}" },
        { 12, "}]," },
        { 12, "yAxes: [{" },
        { 16, "display: true," },
        { 16, "scaleLabel: {" },
        { 20, "display: true," },
        { 20, "labelString: 'Sensor Value'" },
        { 16, "}" },
        { 12, "}]" },
        { 8, "}," },
        { 8, "title: {" },
        { 12, "display: true," },
    };

    for (auto& [indent, text] : rest)
        appendLine (html, indent, text);

    appendLine (html, 12, "text: '" + GloveHealthcheckComponent::flexSensorDisplayNames[sensorIndex] + "',");
    appendLine (html, 12, "fontSize: 24,");
    appendLine (html, 8, "}");
    appendLine (html, 4, "}");
    appendLine (html, 0, "});");
}
