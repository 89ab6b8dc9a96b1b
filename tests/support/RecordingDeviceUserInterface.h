#pragma once

#include "devices/DeviceUserInterface.h"
#include "support/HandedPart.h"
#include "support/OpenRequests.h"

#include <cstddef>
#include <memory>
#include <set>
#include <vector>

/**
    The devices' user interface for tests: records what the devices asked
    for, and keeps the calibration windows open until the test closes them.
    The engine only hands components on, never touching them, so the double
    makes none: it returns stand-ins named after the request, which nameOf
    reads back.
*/
class RecordingDeviceUserInterface final : public DeviceUserInterface
{
public:
    /** An interface to set into an engine as it is made (the engine goes first). */
    RecordingDeviceUserInterface() = default;

    /** The engine's device interface until this goes; the engine outlives it. */
    explicit RecordingDeviceUserInterface (Engine& engine) : handed (engine, this) {}

    /** A stand-in for a component of that name; valid while the double lives, and never to be deleted. */
    juce::Component* standIn (const juce::String& name)
    {
        standIns.push_back (std::make_unique<StandIn> (StandIn { {}, name }));
        return reinterpret_cast<juce::Component*> (standIns.back().get());
    }

    /** The name of a stand-in this double returned; empty for anything else, nullptr included. */
    juce::String nameOf (const juce::Component* component) const
    {
        for (auto& s : standIns)
            if (reinterpret_cast<const juce::Component*> (s.get()) == component)
                return s->name;

        return {};
    }

    std::shared_ptr<DeviceOutputComponent> createFeedbackEditor (const FeedbackEditor& editor) override
    {
        editors.push_back (editor);
        return {};
    }

    juce::Component* createColourSummary (DeviceManager&, juce::ValueTree&, ColourConverter converter) override
    {
        colourConverters.push_back (std::move (converter));
        return standIn ("ColourSummary");
    }

    juce::Component* createGradientSummary (DeviceManager&, juce::ValueTree&) override
    {
        return standIn ("GradientSummary");
    }

    juce::Component* createTextSummary (const juce::String& text) override { return standIn (text); }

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
    void showDiscoveryWindow (DeviceManager&, DeviceConnectionClient& client, DiscoveredDeviceManager&,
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

    void openHealthCheck (Glove& glove) override { healthChecks.push_back (&glove); }

    /** The glove of each health check asked for. */
    std::vector<Glove*> healthChecks;

    std::vector<DiscoveryWindowRequest> discoveryWindows;
    std::set<DeviceConnectionClient*> openDiscoveryWindows;

    /** Closes the oldest open calibration window; false when none is open. */
    bool closeCalibrationWindow() { return openWindows.answerOldest(); }

    int getNumOpenWindows() const { return openWindows.size(); }

    std::vector<FeedbackEditor> editors;
    std::vector<ColourConverter> colourConverters;
    std::vector<AlertSpec> calibrationWindows;

private:
    struct StandIn
    {
        std::max_align_t alignment;
        juce::String name;
    };

    std::vector<std::unique_ptr<StandIn>> standIns;
    testing_support::OpenRequests<> openWindows;
    testing_support::HandedPart<DeviceUserInterface> handed;
};
