#pragma once

#include "devices/DeviceUserInterface.h"

/**
    The devices' user interface in the program: the windows devices open.
    Device tiles, feedback editors and their summaries are added here as they
    are built; until then devices get none.
*/
class WindowDeviceUserInterface final : public DeviceUserInterface
{
public:
    juce::Component* createGloveComponent (Glove&) override { return nullptr; }
    std::shared_ptr<DeviceOutputComponent> createFeedbackEditor (const FeedbackEditor&) override { return {}; }
    juce::Component* createColourSummary (juce::ValueTree&, ColourConverter) override { return nullptr; }
    juce::Component* createGradientSummary (juce::ValueTree&) override { return nullptr; }
    juce::Component* createTextSummary (const juce::String&) override { return nullptr; }

    /** An alert window that the user closes with its one button. */
    void showCalibrationWindow (const AlertSpec& window, std::function<void()> onClosed) override;

    /** A tool window with a DeviceDiscoveryComponent. */
    juce::Component* showDeviceDiscoveryWindow (const juce::String& title, DeviceConnectionClient& client,
                                                DiscoveredDeviceManager& list, const juce::String& nameFilter,
                                                const juce::String& pictureName, float pictureScale) override;
};
