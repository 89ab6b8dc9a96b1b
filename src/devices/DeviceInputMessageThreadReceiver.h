#pragma once

#include "devices/DeviceInputClient.h"

#include <memory>
#include <unordered_map>

/**
    Mix-in for components that show a device's input events: they subscribe to
    inputs with addInputListener, start the drain timer with startReceiving, and
    receive the events on the message thread through the typed callbacks. The
    device thread never waits for the component, and no callback reaches a
    receiver after its destruction.
*/
class DeviceInputMessageThreadReceiver
{
public:
    static constexpr int drainIntervalMs = 41;

    explicit DeviceInputMessageThreadReceiver (Device& deviceToListenTo);
    virtual ~DeviceInputMessageThreadReceiver();

    virtual void movementUpdate (const juce::Identifier& input, float value) = 0;
    virtual void eventUpdate (const juce::Identifier& input, float value) = 0;
    virtual void qualifierUpdate (const juce::Identifier& input, int value) = 0;
    virtual void qualifierSetUpdate (const juce::Identifier&, int) {}

    /** Called on the message thread once a requestResetOfListeners has unsubscribed everything. */
    virtual void inputListenersWereReset() {}

    void startReceiving();
    void stopReceiving();

    /** Subscribes to one input of the device; events arrive once the device thread has run the registration. */
    void addInputListener (const juce::Identifier& input);

    /** Unsubscribes from every input on the device thread, then calls inputListenersWereReset. */
    void requestResetOfListeners();

    /** The identifier recorded for an input index, or an empty identifier. */
    juce::Identifier getIdentifierOfInput (int inputIndex) const;

    Device& getDevice() const noexcept { return device; }
    int getDeviceUniqueId() const noexcept { return deviceUniqueId; }

private:
    Device& device;
    DeviceManager& manager; // the device's, which outlives the windows that show it
    // The device may outlive its place in the manager's list (a window can hold it while it closes): the
    // client leaves its inputs through this, not through a look-up by id that no longer finds it.
    const std::weak_ptr<Device> heldDevice;
    const int deviceUniqueId;
    std::shared_ptr<DeviceInputClient> client;
    std::unordered_map<int, juce::Identifier> inputIdentifiersByIndex;

    JUCE_DECLARE_NON_COPYABLE (DeviceInputMessageThreadReceiver)
};
