#pragma once

#include "devices/Glove.h"
#include "devices/GloveDeviceInfo.h"
#include "ui/WizardComponent.h"

#include <array>
#include <map>
#include <vector>

class ApplicationSettings;

/**
    The glove health check: a seven-page wizard that walks a tester through the
    checks of one glove and carries the results record that its pages write and
    that the HTML report reads at the end. Message thread only.
*/
class GloveHealthcheckComponent : public WizardComponent,
                                  private Device::Listener
{
public:
    static constexpr int numFlexSensors = 8;
    static constexpr int wizardWidth = 900, wizardHeight = 600;

    enum PageIds : std::int32_t
    {
        beginPage = 0,
        analysisPage = 1,
        ledTestPage = 2,
        buttonTestPage = 3,
        vibrationMotorTestPage = 4,
        selfTestPage = 5,
        saveResultsPage = 6
    };

    /** The display names of the flex sensors, in sensor order (index 0 "Little" to 7 "Thumb"). */
    static const juce::StringArray flexSensorDisplayNames;

    /** The glove's flex inputs, in the same order. */
    static const std::array<juce::Identifier, numFlexSensors>& getFlexSensorInputs();

    /** The keys of the self-test verdicts, in the order they are stored and reported. */
    static const std::array<juce::Identifier, 4>& getSelfTestKeys();

    static constexpr const char* noResultText = "No Result";

    /** What the report states about the program and the computer; tests fix it. */
    struct ReportEnvironment
    {
        juce::String applicationVersion, operatingSystemName;
    };

    static constexpr const char* windowTitle = "Glove Health Check";

    explicit GloveHealthcheckComponent (Glove& glove);
    ~GloveHealthcheckComponent() override;

    /** Opens a new health check of the glove in its tool window; nullptr when no window can be opened. */
    static juce::DialogWindow* openInWindow (Glove& glove);

    void setTesterName (const juce::String& name) { testerName = name; }

    /** Copies the samples and range of the sensor; an index outside 0 to 7 is ignored. */
    void setSensorResult (int index, const std::vector<float>& samples, float range);

    void setLedResults (const std::vector<juce::Colour>& shown, const std::vector<juce::Colour>& chosen);
    void setVibrationMotorDetected (bool detected) { vibrationMotorDetected = detected; }
    void setButtonPressDetected (bool detected) { buttonPressDetected = detected; }
    void setDeviceInfo (const GloveDeviceInfo& info) { deviceInfo = info; }
    const GloveDeviceInfo& getDeviceInfo() const noexcept { return deviceInfo; }

    /** Stores the four verdicts of a self-test reply; a verdict it lacks becomes "No Result". */
    void storeSelfTestResults (const juce::DynamicObject& test);

    /**
        Builds the report, asks where to save it, writes it and then closes the
        wizard's window, whether or not a file was written. The file chooser
        answers on the message thread later.
    */
    void createHtmlReport();

    /** The whole page as createHtmlReport saves it (line feeds, digest comment included), at that time. */
    juce::String buildHtmlReport (juce::Time now) const;

    /** The file name offered for a report made at that time. */
    juce::String getReportFileName (juce::Time now) const;

    /** Where the next report's save dialog starts: the desktop, then the folder of the last report saved. */
    static juce::File& reportSaveLocation();

    void setReportEnvironment (ReportEnvironment environment) { reportEnvironment = std::move (environment); }

    Glove& getGlove() const noexcept { return glove; }

    /** The settings of the engine whose glove is checked, or nullptr when it has none. */
    ApplicationSettings* getSettings() const noexcept;
    const juce::String& getTesterName() const noexcept { return testerName; }
    const std::array<std::vector<float>, numFlexSensors>& getSensorTimeSeries() const noexcept
    {
        return sensorTimeSeries;
    }
    const std::array<float, numFlexSensors>& getSensorRanges() const noexcept { return sensorRanges; }
    const std::map<juce::Identifier, juce::String>& getSelfTestResults() const noexcept { return selfTestResults; }
    const std::vector<juce::Colour>& getLedColoursShown() const noexcept { return ledColoursShown; }
    const std::vector<juce::Colour>& getLedColoursChosen() const noexcept { return ledColoursChosen; }
    bool isVibrationMotorDetected() const noexcept { return vibrationMotorDetected; }
    bool isButtonPressDetected() const noexcept { return buttonPressDetected; }

    /** The page under the id, as registered; nullptr for an unknown id. */
    juce::Component* getPage (std::int32_t pageId) const;

    /** Appends the packet-rate chart of the glove's connection to the report text. */
    void addConnectionQualityGraph (juce::String& html) const;

private:
    /** The glove is leaving the project: the check ends, and its window closes. */
    void deviceRemoved (int deviceUniqueId) override;

    // Held so that the glove outlives every page that still refers to it until the window has gone.
    std::shared_ptr<Device> gloveOwner;

    // The results record, in the order the pages fill it.
    Glove& glove;
    juce::String testerName;
    std::array<std::vector<float>, numFlexSensors> sensorTimeSeries;
    std::array<float, numFlexSensors> sensorRanges {};
    std::map<juce::Identifier, juce::String> selfTestResults;
    std::vector<juce::Colour> ledColoursShown, ledColoursChosen;
    bool vibrationMotorDetected = false;
    bool buttonPressDetected = false;
    GloveDeviceInfo deviceInfo;

    std::map<std::int32_t, std::shared_ptr<juce::Component>> registeredPages;
    ReportEnvironment reportEnvironment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GloveHealthcheckComponent)
};
