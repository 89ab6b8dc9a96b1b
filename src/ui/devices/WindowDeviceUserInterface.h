#pragma once

#include "devices/DeviceUserInterface.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

/**
    The devices' user interface in the program: the windows devices open.
    Device tiles (a maker set for each device type), feedback editors and
    their summaries are added here as they are built; until then devices get
    none.
*/
class WindowDeviceUserInterface final : public DeviceUserInterface
{
public:
    std::shared_ptr<DeviceOutputComponent> createFeedbackEditor (const FeedbackEditor&) override { return {}; }
    juce::Component* createColourSummary (juce::ValueTree&, ColourConverter) override { return nullptr; }
    juce::Component* createGradientSummary (juce::ValueTree&) override { return nullptr; }
    juce::Component* createTextSummary (const juce::String&) override { return nullptr; }

    /** An alert window that the user closes with its one button. */
    void showCalibrationWindow (const AlertSpec& window, std::function<void()> onClosed) override;

    void showDiscoveryWindow (DeviceConnectionClient& client, DiscoveredDeviceManager& discoverer,
                              const DiscoveryWindow& window) override;
    void closeDiscoveryWindow (DeviceConnectionClient& client) override;

    /** Opens the firmware-update wizard in its tool window. */
    void openFirmwareUpdater (const juce::String& serialNumber, const juce::String& currentVersion) override;

private:
    std::map<DeviceConnectionClient*, juce::Component::SafePointer<juce::DialogWindow>> discoveryWindows;
};
