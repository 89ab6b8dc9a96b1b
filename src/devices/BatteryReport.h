#pragma once

#include "core/ArgbColour.h"
#include "devices/Battery.h"

#include <functional>
#include <vector>

class Glove;

/**
    The battery states a glove has reported since it was created, and the
    report made of them: a table of the samples and a page of charts, packed
    into one zip archive. The history lives and is read on the message thread.

    A glove reports its battery many times a second for as long as it plays,
    so the history keeps at most maxSamples of them, spread evenly over the
    whole run: once full, every other one goes, in place, and from then on
    only every other reading is kept, and so on. The first reading and the
    latest are always in it. Taking a reading in allocates nothing after the
    first.

    The engine writes the table, the page and the archive; asking where to
    save them belongs to the windows, which provide the writer to the
    engine.
*/
class BatteryReport
{
public:
    /** Saves a report where the user chooses: what the windows provide to the engine. */
    class Writer
    {
    public:
        virtual ~Writer() = default;
        virtual void write (BatteryReport& report) = 0;
    };

    explicit BatteryReport (Glove& glove) : glove (glove) {}

    /** The most samples the history holds; half of them, and more, once it has been thinned. */
    static constexpr size_t maxSamples = 4096;

    /** Takes a reading in. Message thread. */
    void addSample (const BatterySample& sample);

    /** The samples the report shows, oldest first: those kept, and the latest reading. Message thread. */
    std::vector<BatterySample> getSamples() const;

    /** How many readings were taken in, kept or not. */
    juce::int64 getNumReadings() const noexcept { return numReadings; }

    Glove& getGlove() noexcept { return glove; }

    /** Writes the report through the glove's engine's writer; with no samples it says why there is none. */
    void save();

    //==============================================================================
    /** "battery report [<local time>]": the base name of one report's files. */
    static juce::String createFileName();

    /** The table of all samples as "<base name>.csv" in the folder; returns the file. */
    juce::File writeCsv (const juce::String& baseName, const juce::File& folder) const;

    /**
        The page of charts and the glove's identity as "<base name>.html" in
        the folder; the current chart is drawn in the theme's colour, which
        the caller passes. Returns the file.
    */
    juce::File createHtml (const juce::String& baseName, ArgbColour currentLineColour, const juce::File& folder);

    /** Appends one chart's script statement to the page text. */
    static void createChartScript (juce::String& html, const juce::StringArray& xValues,
                                   const std::vector<double>& series, const juce::String& canvasId,
                                   const juce::String& title, const juce::String& yAxisLabel, ArgbColour lineColour,
                                   bool withAverageLine);

    /** Packs the page, then the table, into a zip archive replacing the target; when it cannot be written, why. */
    static juce::Result writeArchive (const juce::File& target, const juce::File& html, const juce::File& csv);

    /** A time as the report shows it: "5 Mar 2024 2:07:09pm", local time. */
    static juce::String formatTime (juce::int64 millisecondsSince1970);

    /** The value as printf's %g writes it: at most six significant digits. */
    static juce::String formatGeneral (double value);

    /**
        A new, empty folder for one report's table and page, inside this run's
        own temporary folder: the files are named by the second, so two reports
        made in the same second, by this program or another, must not share a
        folder (nor may a shared temporary folder hand out names others can take).
    */
    static juce::File makeTemporaryFolder();

private:
    Glove& glove;
    std::vector<BatterySample> samples; // evenly spaced: one reading of every `spacing`, from the first
    size_t spacing = 1;
    size_t sinceKept = 0; // readings since the last one kept
    BatterySample latest;
    juce::int64 numReadings = 0;

    JUCE_DECLARE_NON_COPYABLE (BatteryReport)
};
