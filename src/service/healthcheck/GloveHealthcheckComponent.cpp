/*
 * Runs the health check of one glove, keeps what its pages find and turns that into an HTML report
 * on disk. The constructor hands each page a reference back to this wizard, which is how results
 * such as the self-test verdicts reach the record. createHtmlReport builds the text first, then
 * asks for a place. The folder's worker writes the file, and the outcome is posted back to the
 * message thread. Since the wizard may be deleted between these steps, later ones reach it through
 * a SafePointer that is tested before use. The folder of the last saved report is shared by the
 * whole process.
 */
#include "service/healthcheck/GloveHealthcheckComponent.h"

#include "core/Alerts.h"
#include "core/ApplicationVersion.h"
#include "core/Clock.h"
#include "core/SafeFileWrite.h"
#include "core/UnsavedWork.h"
#include "devices/DeviceIDs.h"
#include "devices/DeviceManager.h"
#include "devices/GloveInputs.h"
#include "service/healthcheck/BeginComponent.h"
#include "service/healthcheck/ButtonTestComponent.h"
#include "service/healthcheck/GloveAnalysisComponent.h"
#include "service/healthcheck/GloveSelfTestComponent.h"
#include "service/healthcheck/HealthcheckReport.h"
#include "service/healthcheck/LEDTestComponent.h"
#include "service/healthcheck/SaveResultsComponent.h"
#include "service/healthcheck/VibrationMotorTestComponent.h"
#include "ui/DialogWindowManager.h"
#include "ui/FileChoosers.h"
#include "ui/UserInterfaceServices.h"
#include "ui/look/ThemeColours.h"

#include <iostream>

// The gloves' own flex inputs, in their order and with their names.
const juce::StringArray GloveHealthcheckComponent::flexSensorDisplayNames = []
{
    juce::StringArray names;

    for (int i = 0; i < numFlexSensors; ++i)
        names.add (GloveInputs::getFlexDisplayName (i));

    return names;
}();

// Built on the first call and kept, whereas the display names are filled at program start. The
// returned reference therefore stays valid for later callers.
const std::array<juce::Identifier, GloveHealthcheckComponent::numFlexSensors>&
GloveHealthcheckComponent::getFlexSensorInputs()
{
    static const auto inputs = []
    {
        std::array<juce::Identifier, numFlexSensors> identifiers;

        for (int i = 0; i < numFlexSensors; ++i)
            identifiers[(size_t) i] = GloveInputs::getFlexIdentifier (i);

        return identifiers;
    }();

    return inputs;
}

// These words serve as property names looked up in the glove's reply and as the row names on the
// self-test page. A changed spelling would no longer match the reply, and its verdict would turn
// into "No Result".
const std::array<juce::Identifier, 4>& GloveHealthcheckComponent::getSelfTestKeys()
{
    static const std::array<juce::Identifier, 4> keys { juce::Identifier ("Battery"), juce::Identifier ("EEPROM"),
                                                        juce::Identifier ("Inertial"), juce::Identifier ("Wireless") };
    return keys;
}

// weak_from_this().lock() gives an empty pointer, not an exception, when no shared_ptr owns the
// glove. In that case gloveOwner keeps nothing alive and the caller must make the glove outlast
// the wizard.
GloveHealthcheckComponent::GloveHealthcheckComponent (Glove& gloveToCheck)
    : WizardComponent ({}, {}),
      gloveOwner (gloveToCheck.weak_from_this().lock()),
      glove (gloveToCheck),
      reportEnvironment { getApplicationVersion(), juce::SystemStats::getOperatingSystemName() }
{
    const auto add = [this] (std::int32_t id, std::shared_ptr<juce::Component> page)
    {
        // The map takes its copy before the pointer is moved into addPage. The other way round it
        // would store an empty pointer, and getPage would return nullptr for a registered id.
        registeredPages[id] = page;
        addPage (id, std::move (page));
    };

    add (beginPage, std::make_shared<Healthcheck::BeginComponent> (*this));
    add (analysisPage, std::make_shared<GloveAnalysisComponent> (*this, glove));
    add (ledTestPage, std::make_shared<Healthcheck::LEDTestComponent> (*this, glove));
    add (buttonTestPage, std::make_shared<Healthcheck::ButtonTestComponent> (*this, glove));
    add (vibrationMotorTestPage, std::make_shared<Healthcheck::VibrationMotorTestComponent> (*this, glove));
    add (selfTestPage, std::make_shared<Healthcheck::GloveSelfTestComponent> (*this, glove));
    add (saveResultsPage, std::make_shared<Healthcheck::SaveResultsComponent> (*this, glove));

    glove.addListener (this);

    showPage (beginPage);
    setSize (wizardWidth, wizardHeight);
}

// The body runs before the members are destroyed, so a glove held by gloveOwner is still there to
// be told. Without this call the glove would keep a listener that no longer exists.
GloveHealthcheckComponent::~GloveHealthcheckComponent() { glove.removeListener (this); }

ApplicationSettings* GloveHealthcheckComponent::getSettings() const noexcept
{
    return glove.getDeviceManager().getSettings();
}

juce::DialogWindow* GloveHealthcheckComponent::openInWindow (Glove& glove)
{
    return UserInterfaceServices::service<DialogWindowManager> (glove.getDeviceManager().getEngine())
        .openDialogWindow (windowTitle, new GloveHealthcheckComponent (glove));
}

// The id can be ignored, as this object listens to the checked glove alone. A wizard that is not
// inside a dialog window, for example one created directly, does nothing here.
void GloveHealthcheckComponent::deviceRemoved (int)
{
    // Hidden at once and deleted by the framework once the dismissal has gone round the message queue: deleted
    // here, the pages' input receivers would go while the glove's removal is still being told to their inputs.
    if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
    {
        dialog->setVisible (false);
        dialog->exitModalState (0);
    }
}

// Looks up with find, so an unknown id adds no empty entry to the map. The pointer returned does
// not own the page, which lives on through the shared pointers.
juce::Component* GloveHealthcheckComponent::getPage (std::int32_t pageId) const
{
    const auto found = registeredPages.find (pageId);
    return found != registeredPages.end() ? found->second.get() : nullptr;
}

// The index is checked before the cast to size_t, which would turn -1 into a huge position.
// Samples and range are set together, so a repeated measurement replaces both.
void GloveHealthcheckComponent::setSensorResult (int index, const std::vector<float>& samples, float range)
{
    if (index < 0 || index >= numFlexSensors)
        return;

    sensorTimeSeries[(size_t) index] = samples;
    sensorRanges[(size_t) index] = range;
}

// Both lists are replaced whole, so a repeated test leaves nothing of the earlier one. Their
// lengths are not compared here.
void GloveHealthcheckComponent::setLedResults (const std::vector<juce::Colour>& shown,
                                               const std::vector<juce::Colour>& chosen)
{
    ledColoursShown = shown;
    ledColoursChosen = chosen;
}

// Writes each of the keys on each call, so a verdict from an earlier run cannot survive a later
// reply that lacks it.
void GloveHealthcheckComponent::storeSelfTestResults (const juce::DynamicObject& test)
{
    for (const auto& key : getSelfTestKeys())
        selfTestResults[key] = test.hasProperty (key) ? test.getProperty (key).toString() : juce::String (noResultText);
}

// Returns a reference to one static object, so assigning to the result changes the starting folder
// for each later health check in this run of the program. It starts at the desktop again after a
// restart.
juce::File& GloveHealthcheckComponent::reportSaveLocation()
{
    static juce::File location = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    return location;
}

// Hand 0 gives "Left" and any other value "Right". For serial "A12", hand 0 and a time of 14:07,
// the name starts "Glove Health Check [A12, Left]" and ends "14.07.html". The full stop stands in
// for the colon, which Windows does not allow in file names.
juce::String GloveHealthcheckComponent::getReportFileName (juce::Time now) const
{
    // The serial number comes from the glove: it must not turn the name into a path elsewhere.
    const auto serial = juce::File::createLegalFileName (glove.getProperty (IDs::SerialNumber).toString());
    return "Glove Health Check [" + serial + ", " + ((int) glove.getProperty (IDs::Hand) == 0 ? "Left" : "Right") +
           "] - " + now.formatted ("%Y %b %d %H.%M") + ".html";
}

juce::String GloveHealthcheckComponent::buildHtmlReport (juce::Time now) const
{
    return HealthcheckReport (*this, now, reportEnvironment).build();
}

// Writes a Chart.js call as text, in three parts: the rate values are gathered into labels,
// dataLines and names, then one dataset is written for each name, then fixed text closes the data
// and adds the options.
void GloveHealthcheckComponent::addConnectionQualityGraph (juce::String& html) const
{
    constexpr int shownSeconds = 60;
    constexpr int colourIds[] = { 16, 11, 19 };
    auto& analyser = glove.getConnectionAnalyser();

    juce::String labels;
    juce::StringArray dataLines, names;

    // Visits a rate history: its newest minute, oldest first.
    const auto addRateDataset =
        [&] (const CircularBuffer<float, ConnectionAnalyser::historySize>& history, const juce::String& name)
    {
        juce::StringArray seconds, values;

        for (int k = 0; k < shownSeconds; ++k)
        {
            // Label 0 marks the oldest value shown and 59 the newest. The labels are the same for
            // each dataset, so overwriting the shared string on each pass is harmless.
            seconds.add (juce::String (k));
            // Steps through the ring from 60 slots behind the write index up to the slot just
            // before it. Adding historySize keeps the sum from going negative after a wrap,
            // provided the history holds at least 60 values. With a size of 100 and a write index
            // of 10, k = 0 reads slot 50 and k = 59 reads slot 9.
            const auto slot = (history.getWriteIndex() - shownSeconds + k + ConnectionAnalyser::historySize) %
                              ConnectionAnalyser::historySize;
            values.add (HealthcheckReport::formatGeneral (history[slot]));
        }

        labels = "labels: [" + seconds.joinIntoString (", ") + "],";
        // dataLines and names must grow together, because the loop below pairs them by index.
        dataLines.add ("data: [" + values.joinIntoString (", ") + "],");
        names.add (name);
    };

    // Added unconditionally and first, so there is at least one dataset and the overall rate takes
    // the first colour.
    addRateDataset (analyser.getTotalHistory (ConnectionMetricId::packetRate), "Overall Rate");

    // A stream that is no longer there comes back empty and is left out, so dataset numbers need
    // not match stream numbers.
    for (int i = 0; i < analyser.getNumStreams(); ++i)
        if (auto stream = analyser.getStream (i))
            addRateDataset (stream->getHistory (ConnectionMetricId::packetRate), stream->getName());

    const auto line = [&html] (int indent, const juce::String& text)
    { HealthcheckReport::appendLine (html, indent, text); };

    line (0, "new Chart(document.getElementById(\"connection-data\"), {");
    line (4, "type: 'line',");
    line (4, "data: {");
    line (8, labels);
    // Appended directly instead of through the lambda, because the first dataset's brace follows
    // on the same line.
    html << "        datasets: [";

    for (int d = 0; d < names.size(); ++d)
    {
        // The three colours repeat: dataset 3 takes the same one as dataset 0.
        const auto colour = getColourForId (colourIds[d % 3]);
        const auto rgb = "rgb(" + HealthcheckReport::formatRgb (colour) + ")";
        html << "{\n";
        line (12, "label: \"" + names[d] + "\",");
        line (12, dataLines[d]);
        line (12, "borderColor: \"" + rgb + "\",");
        line (12, "backgroundColor: \"" + rgb + "\",");
        line (12, "fill: false,");
        line (12, "lineTension: 0.1");
        html << "}";

        // The comma goes between datasets only, so none follows the last.
        if (d + 1 < names.size())
            html << ",\n";
    }

    html << "]\n";

    // The first entry closes the data block opened above and the last closes the Chart call
    // itself. The braces must stay balanced across both parts, or the browser rejects the whole
    // script.
    const std::pair<int, const char*> rest[] = {
        { 4, "}," },
        { 4, "options: {" },
        { 8, "scales: {" },
        { 12, "xAxes: [{" },
        { 16, "display: true," },
        { 16, "ticks: {" },
        { 20, "maxTicksLimit: 20" },
        { 16, "}," },
        { 16, "scaleLabel: {" },
        { 20, "display: true," },
        { 20, "labelString: 'Time (seconds)'" },
        { 16, "}" },
        { 12, "}]," },
        { 12, "yAxes: [{" },
        { 16, "ticks: {" },
        { 20, "beginAtZero: true" },
        { 16, "}," },
        { 16, "scaleLabel: {" },
        { 20, "display: true," },
        { 20, "labelString: 'Packets Per Second'" },
        { 16, "}" },
        { 12, "}]" },
        { 8, "}," },
        { 8, "title: {" },
        { 12, "display: true," },
        { 12, "text: 'Packet Rate'," },
        { 12, "fontSize: 24," },
        { 8, "}," },
        { 8, "legend: {" },
        { 12, "display: true" },
        { 8, "}" },
        { 4, "}" },
        { 0, "});" },
    };

    for (auto& [indent, text] : rest)
        line (indent, text);
}

namespace
{
/**
    Writes the report: a failed write leaves no report, neither half a one nor
    an empty file, as the file comes into being only as the whole report. A
    folder typed into the dialog is made for the report, and goes again with it
    when the write fails. Off the message thread.
*/
juce::Result writeReport (const juce::File& chosen, const std::string& text)
{
    auto firstMade = chosen.getParentDirectory();

    // Climbs to the topmost folder that is missing. If only /home exists and the choice is
    // /home/a/b/report.html, it goes from /home/a/b to /home/a and stops there. The second
    // condition ends the climb at a root, which is its own parent.
    while (! firstMade.getParentDirectory().exists() && firstMade.getParentDirectory() != firstMade)
        firstMade = firstMade.getParentDirectory();

    // Must be asked before the folder is created, since afterwards it would exist in either case.
    // A folder that was there already gives false and is never deleted below.
    const bool madeFolder = ! firstMade.exists();
    auto written = createFolderForWriting (chosen.getParentDirectory());

    if (written.wasOk())
        written = writeFileSafely (text.data(), text.size(), chosen);

    // Also reached when creating the folders failed part of the way, so those already made are
    // removed too.
    if (written.failed() && madeFolder)
        firstMade.deleteRecursively();

    return written;
}
} // namespace

// One time is read and used for both the report and its file name, so the two agree. The text is
// complete before the dialog opens, and nothing that changes while the user chooses can alter it.
void GloveHealthcheckComponent::createHtmlReport()
{
    const auto now = juce::Time (glove.getClock().currentTimeMillis());
    const auto report = buildHtmlReport (now);

    FileChooserSpec spec;
    spec.title = "Save Glove Health Check File";
    spec.initialLocation = reportSaveLocation().getChildFile (getReportFileName (now));
    spec.wildcard = "*.html";
    spec.saving = true;
    spec.warnAboutOverwriting = true;

    juce::Component::SafePointer<GloveHealthcheckComponent> self (this);

    // Taken as a local reference because the callbacks may run after the wizard has gone, when its
    // glove member can no longer be read.
    auto& devices = glove.getDeviceManager();
    auto& choosers = FileChoosers::of (devices.getEngine());
    choosers.choose (spec,
                     [self, report, &devices] (const juce::File& chosen)
                     {
                         // An empty answer is a cancel, or a dialog that returned no file: nothing is
                         // written.
                         if (chosen == juce::File())
                         {
                             // Cancelling the dialog ends the health check as well, not just the
                             // saving.
                             if (self != nullptr)
                                 closeEnclosingDialog (*self, 0);

                             return;
                         }

                         // Written by the chosen folder's worker: a place on a disk that does not answer
                         // holds up no window. The engine stays for the answer: the poster drops it once
                         // the engine has gone.
                         auto& engine = devices.getEngine();
                         // The text is converted before the worker starts. Each line feed becomes
                         // a carriage return and line feed, so the report must be built with bare
                         // line feeds: an existing pair would gain a second carriage return.
                         engine.getUnsavedWork().getFileWork().run (
                             chosen.getParentDirectory(),
                             [self, chosen, text = report.replace ("\n", "\r\n").toStdString(), &devices,
                              post = engine.getMessageThreadPoster()]
                             {
                                 // writeReport runs while this inner lambda is being created, so
                                 // the disk work happens on the worker and only its result travels
                                 // to the message thread. Called inside the body instead, it would
                                 // block the message thread.
                                 post (
                                     [self, chosen, &devices, written = writeReport (chosen, text)]
                                     {
                                         if (written.failed())
                                         {
                                             // The window stays open with its results, so they can be saved
                                             // elsewhere rather than lost.
                                             std::cerr << "The health check report could not be written to "
                                                       << chosen.getFullPathName().toStdString() << ": "
                                                       << written.getErrorMessage().toStdString() << "\n";
                                             devices.getAlerts().show (
                                                 { "Save Glove Health Check File",
                                                   "The health check report could not be saved as \"" +
                                                       chosen.getFullPathName() + "\": " + written.getErrorMessage() +
                                                       ". The results are kept: please save them somewhere else.",
                                                   AlertSpec::Icon::warning,
                                                   { { "OK", 0 } } },
                                                 nullptr);
                                             return;
                                         }

                                         // Remembered only after a successful write, so a folder
                                         // that failed is not offered next time. It comes before
                                         // the test of self because it holds even if the wizard
                                         // has closed meanwhile.
                                         reportSaveLocation() = chosen.getParentDirectory();

                                         if (self != nullptr)
                                             closeEnclosingDialog (*self, 0);
                                     });
                             });
                     });
}
