#pragma once

#include "core/Engine.h"
#include "core/SpinLockedValue.h"
#include "devices/Device.h"
#include "outputs/OutputDevice.h"

class DeviceManager;

/**
    The device-feedback output: hands every value to an input device as
    feedback (an LED colour, a vibration, a command), naming the device by its
    unique id and the device's feedback output by its identifier, together
    with the output's setting. It listens to its device so that it can show
    itself invalid once the device is gone.
*/
class DeviceFeedbackOutputDevice final : public OutputDevice,
                                         public Device::Listener
{
public:
    /** Finds its device among the engine's, whose device manager outlives it. */
    DeviceFeedbackOutputDevice (const juce::ValueTree& node, Engine& engine);
    ~DeviceFeedbackOutputDevice() override;

    void refreshFromTree() override;
    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property) override;
    void valueTreeParentChanged (juce::ValueTree& changed) override;

    /** Passes the value with the identifier and setting to the named device, when it exists. Device thread. */
    void sendValueToOutput (float value) override;

    /** Stops listening to the device; the unregistering itself happens on the message thread. */
    void releaseDeviceReference() override;

    void deviceRemoved (int removedDeviceUniqueId) override;

    int getDeviceUniqueId() const noexcept { return deviceUniqueId.load (std::memory_order_relaxed); }
    bool isDeviceMissing() const noexcept { return deviceMissing.load(); }

    /** Message thread. */
    std::shared_ptr<Device> getListenedDevice() const { return listenedDevice.lock(); }

private:
    DeviceManager& devices;

    /** What goes with every value; replaced as one, so that a send never sees a half-written one. */
    struct Feedback
    {
        juce::Identifier outputIdentifier;
        juce::var outputValue;
    };

    void listenToDevice (int id);
    void stopListening();
    void validate();
    void setFeedback (const juce::var& identifierText, const juce::var& value);

    std::atomic<int> deviceUniqueId { -1 };
    SpinLockedValue<Feedback> feedback;
    std::atomic<bool> deviceMissing { false };

    // Device listener lists change on the message thread only.
    std::weak_ptr<Device> listenedDevice;
};
