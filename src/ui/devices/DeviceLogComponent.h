#pragma once

#include "devices/Device.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <utility>

class ArrangementManager;
class DeviceManager;
class Engine;
class KorvelEngine;

/**
    The "Device Log Window" tool window's content: a line for every device of
    the project when it opens, then, while it is open, a line stamped with the
    local time for each device added or removed and each status change a
    device reports (battery, charging, firmware, hand, LED colour, what keeps
    it from being reached, also when that began before the log opened), and a
    line for each scene that had to cut a value short on its way (once, also
    when it did before the log opened); a battery or charging report that
    repeats the last one adds no line. Keeps the last maxLines lines in a
    read-only view. Message thread only: the devices tell their status
    listeners there.
*/
class DeviceLogComponent : public juce::Component,
                           private juce::ValueTree::Listener,
                           private Device::StatusListener
{
public:
    static constexpr int maxLines = 1000;

    /** Logs the devices of the engine's project. */
    DeviceLogComponent (KorvelEngine& engine, const juce::ValueTree& projectRoot);
    ~DeviceLogComponent() override;

    /** The lines shown, oldest first. */
    const juce::StringArray& getLines() const noexcept { return lines; }
    const juce::TextEditor& getTextView() const noexcept { return view; }

    /** The devices whose status this log listens to now. */
    int getNumWatchedDevices() const noexcept { return (int) watched.size(); }

    /** The words of a status change, e.g. "battery 87 %". */
    static juce::String describeStatus (const juce::Identifier& property, const juce::var& value);

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void statusChanged (int deviceUniqueId, const juce::Identifier& property, const juce::var& value) override;

    void watch (const juce::ValueTree& deviceNode);
    void addDeliveryCutLine (const juce::ValueTree& sceneNode);
    void stopWatching (int deviceUniqueId);
    void addLine (const juce::String& text);
    void showNewestLine();

    /** Which battery line a status property gives (level, charging, time left), or -1 for another line. */
    static int batteryGroup (const juce::Identifier& property);

    Engine& engine;
    DeviceManager& devices;
    ArrangementManager& arrangements;
    juce::ValueTree devicesNode;
    juce::ValueTree arrangementsNode;                             // heard for what its scenes say of cut values
    std::map<int, std::weak_ptr<Device>> watched;                 // weak: the log must not keep a removed device alive
    std::map<std::pair<int, int>, juce::String> lastBatteryWords; // by device and battery line: only changes are logged
    juce::StringArray lines;
    juce::TextEditor view;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceLogComponent)
};
