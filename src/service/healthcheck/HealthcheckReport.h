#pragma once

#include "service/healthcheck/GloveHealthcheckComponent.h"

/**
    Writes the health check's results as one HTML page: the test conditions,
    the glove's hardware, the flex-sensor charts, the LED, button, vibration and
    self-test verdicts and the connection's packet rates, drawn in the browser
    with Chart.js 2.8.0 and laid out with Materialize 1.0.0. The text has a line
    feed after every line and ends with a comment holding the SHA-256 digest of
    the page.
*/
class HealthcheckReport
{
public:
    static constexpr const char* iconFontAddress = "https://fonts.googleapis.com/icon?family=Material+Icons";
    static constexpr const char* materializeStyleAddress =
        "https://cdnjs.cloudflare.com/ajax/libs/materialize/1.0.0/css/materialize.min.css";
    static constexpr const char* materializeScriptAddress =
        "https://cdnjs.cloudflare.com/ajax/libs/materialize/1.0.0/js/materialize.min.js";
    static constexpr const char* chartScriptAddress =
        "https://cdnjs.cloudflare.com/ajax/libs/Chart.js/2.8.0/Chart.min.js";

    HealthcheckReport (const GloveHealthcheckComponent& wizard, juce::Time now,
                       const GloveHealthcheckComponent::ReportEnvironment& environment);

    /** The whole page with its digest comment. */
    juce::String build();

    void addLedResults();
    void addButtonAndVibrationResults();
    void addSelfTestResults();
    void addSensorRangeChart();
    void addSensorTimeSeriesChart (int sensorIndex);

    /** printf's %g of the value widened to double: at most six significant digits. */
    static juce::String formatGeneral (float value);

    /** A chart colour: its red, green and blue as whole numbers separated by ", ". */
    static juce::String formatRgb (juce::Colour colour);

    /** The date line's form: day, short month, year and the 12-hour time, as 5 Mar 2026 9:07:03pm. */
    static juce::String formatDate (juce::Time time);

    /** Appends the indent, the text and a line feed. */
    static void appendLine (juce::String& html, int indent, const juce::String& text);

private:
    void addHead();
    void addInformationCards();
    void addChartPlaces();
    void addKey (const juce::String& key, const juce::String& value);

    const GloveHealthcheckComponent& wizard;
    const juce::Time now;
    const GloveHealthcheckComponent::ReportEnvironment environment;
    juce::String html;
};
