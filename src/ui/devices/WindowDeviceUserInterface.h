#pragma once

#include "devices/DeviceUserInterface.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

/**
    The devices' user interface in the program: the windows devices open.
    Device tiles (a maker set for each device type that has its own), the
    editors of feedback outputs and their summaries. The firmware-update and
    health-check wizards belong to the service tools above this layer: the
    application hands over how to open them.
*/
class WindowDeviceUserInterface final : public DeviceUserInterface
{
public:
    using FirmwareUpdaterOpener =
        std::function<void (const juce::String& serialNumber, const juce::String& currentVersion)>;

    using HealthCheckOpener = std::function<void (Glove&)>;

    /** Gives the device kinds whose tiles are built their tiles (DeviceKindViews). */
    explicit WindowDeviceUserInterface (FirmwareUpdaterOpener openFirmwareUpdaterWindow = {},
                                        HealthCheckOpener openHealthCheckWindow = {});

    /** The device-output editor of the kind asked for. */
    std::shared_ptr<DeviceOutputComponent> createFeedbackEditor (const FeedbackEditor& editor) override;
    /** The LED summaries: a dot of the output's colour, or two of its gradient's, with the device's name. */
    juce::Component* createColourSummary (DeviceManager& devices, juce::ValueTree& outputTree,
                                          ColourConverter converter) override;
    juce::Component* createGradientSummary (DeviceManager& devices, juce::ValueTree& outputTree) override;
    /** A label of the text ("Set Forwards", "Vibration: ..."). */
    juce::Component* createTextSummary (const juce::String& text) override;

    /** An alert window that the user closes with its one button. */
    void showCalibrationWindow (const AlertSpec& window, std::function<void()> onClosed) override;

    void showDiscoveryWindow (DeviceManager& devices, DeviceConnectionClient& client,
                              DiscoveredDeviceManager& discoverer, const DiscoveryWindow& window) override;
    void closeDiscoveryWindow (DeviceConnectionClient& client) override;

    /** Opens the firmware-update wizard in its tool window, when the application said how. */
    void openFirmwareUpdater (const juce::String& serialNumber, const juce::String& currentVersion) override;

    /** Opens the glove's health check in its tool window, when the application said how. */
    void openHealthCheck (Glove& glove) override;

private:
    FirmwareUpdaterOpener firmwareUpdaterOpener;
    HealthCheckOpener healthCheckOpener;
    std::map<DeviceConnectionClient*, juce::Component::SafePointer<juce::DialogWindow>> discoveryWindows;
};
