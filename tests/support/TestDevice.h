#pragma once

#include "support/StubDevice.h"

#include <mutex>
#include <vector>

/**
    A device that tests drive by hand: two inputs of every kind, one feedback
    output, and a record of the feedback values it received.
*/
class TestDevice : public StubDevice
{
public:
    static inline const juce::Identifier type { "TestDevice" };

    static inline const juce::Identifier event1 { "Event1" }, event2 { "Event2" };
    static inline const juce::Identifier qualifier1 { "Qualifier1" }, qualifier2 { "Qualifier2" };
    static inline const juce::Identifier movement1 { "Movement1" }, movement2 { "Movement2" };
    static inline const juce::Identifier set1 { "Set1" };
    static inline const juce::Identifier ledOutput { "LEDColour" };

    TestDevice (DeviceManager& manager, const juce::ValueTree& node);

    /** Makes the factory create TestDevice for DeviceType "TestDevice". */
    static void registerKind (DeviceManager& manager);

    /** A new DEVICE node of this kind, not yet in any project. */
    static juce::ValueTree makeNode();

    juce::juce_wchar getHandLetter() const override { return handLetter; }
    juce::String getIconName() const override { return "test"; }
    void outputValueReceived (juce::Identifier& output, juce::var value, float x) override;
    void requestConnection() override { ++connectionRequests; }

    struct FeedbackValue
    {
        juce::Identifier output;
        juce::var value;
        float x;
    };

    std::vector<FeedbackValue> getFeedbackValues() const;

    /** How many status listeners the device holds; message thread. */
    int getNumStatusListeners() const { return statusListeners.size(); }

    int connectionRequests = 0;
    juce::juce_wchar handLetter = ' '; // ' ' none, 'L' or 'R'

private:
    mutable std::mutex feedbackLock;
    std::vector<FeedbackValue> feedbackValues;
};

/** Records every event an input listener receives. */
class RecordingInputListener : public DeviceInput::Listener
{
public:
    struct Received
    {
        int deviceUniqueId;
        juce::Identifier input;
        DeviceInputEvent event;
    };

    void inputValueReceived (int deviceUniqueId, const juce::Identifier& input, const DeviceInputEvent& event) override
    {
        const std::lock_guard<std::mutex> l (lock);
        received.push_back ({ deviceUniqueId, input, event });
    }

    void deviceRemoved (int deviceUniqueId) override
    {
        const std::lock_guard<std::mutex> l (lock);
        removedDevices.push_back (deviceUniqueId);
    }

    void deviceInputsShouldBeRebuilt() override { ++rebuildRequests; }

    void deviceConnectionLost (int deviceUniqueId) override
    {
        const std::lock_guard<std::mutex> l (lock);
        lostDevices.push_back (deviceUniqueId);
    }

    /** The devices whose loss the listener heard of, once for each loss. */
    std::vector<int> getLostDevices() const
    {
        const std::lock_guard<std::mutex> l (lock);
        return lostDevices;
    }

    std::vector<Received> getReceived() const
    {
        const std::lock_guard<std::mutex> l (lock);
        return received;
    }

    std::vector<float> getValues() const
    {
        std::vector<float> values;

        for (auto& r : getReceived())
            values.push_back (r.event.value);

        return values;
    }

    std::vector<int> getRemovedDevices() const
    {
        const std::lock_guard<std::mutex> l (lock);
        return removedDevices;
    }

    std::atomic<int> rebuildRequests { 0 };

private:
    mutable std::mutex lock;
    std::vector<Received> received;
    std::vector<int> removedDevices, lostDevices;
};
