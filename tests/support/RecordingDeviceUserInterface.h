#pragma once

#include "devices/DeviceUserInterface.h"
#include "support/OpenRequests.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <set>
#include <vector>

/**
    The devices' user interface for tests: installs itself, records what the
    devices asked for, returns plain components named after the request, and
    keeps the calibration windows open until the test closes them.
*/
class RecordingDeviceUserInterface final : public DeviceUserInterface
{
public:
    RecordingDeviceUserInterface() { DeviceUserInterface::install (this); }
    ~RecordingDeviceUserInterface() override { DeviceUserInterface::install (nullptr); }

    juce::Component* createGloveComponent (Glove&) override { return new juce::Component ("GloveComponent"); }

    std::shared_ptr<DeviceOutputComponent> createFeedbackEditor (const FeedbackEditor& editor) override
    {
        editors.push_back (editor);
        return {};
    }

    juce::Component* createColourSummary (juce::ValueTree&, ColourConverter converter) override
    {
        colourConverters.push_back (std::move (converter));
        return new juce::Component ("ColourSummary");
    }

    juce::Component* createGradientSummary (juce::ValueTree&) override
    {
        return new juce::Component ("GradientSummary");
    }

    juce::Component* createTextSummary (const juce::String& text) override { return new juce::Component (text); }

    void showCalibrationWindow (const AlertSpec& window, std::function<void()> onClosed) override
    {
        calibrationWindows.push_back (window);
        openWindows.add (std::move (onClosed));
    }

    struct DiscoveryWindowRequest : DiscoveryWindow
    {
        DeviceConnectionClient* client = nullptr;
    };

    /** Records the window; a client whose window is open already gets no second one, as on screen. */
    void showDiscoveryWindow (DeviceConnectionClient& client, DiscoveredDeviceManager&,
                              const DiscoveryWindow& window) override
    {
        if (openDiscoveryWindows.insert (&client).second)
            discoveryWindows.push_back ({ window, &client });
    }

    void closeDiscoveryWindow (DeviceConnectionClient& client) override { openDiscoveryWindows.erase (&client); }

    void openFirmwareUpdater (const juce::String& serialNumber, const juce::String& currentVersion) override
    {
        firmwareUpdaters.push_back ({ serialNumber, currentVersion });
    }

    /** Serial number and firmware version of each firmware-update wizard asked for. */
    std::vector<std::pair<juce::String, juce::String>> firmwareUpdaters;

    std::vector<DiscoveryWindowRequest> discoveryWindows;
    std::set<DeviceConnectionClient*> openDiscoveryWindows;

    /** Closes the oldest open calibration window; false when none is open. */
    bool closeCalibrationWindow() { return openWindows.answerOldest(); }

    int getNumOpenWindows() const { return openWindows.size(); }

    std::vector<FeedbackEditor> editors;
    std::vector<ColourConverter> colourConverters;
    std::vector<AlertSpec> calibrationWindows;

private:
    testing_support::OpenRequests<> openWindows;
};
