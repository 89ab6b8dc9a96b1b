#pragma once

#include "core/Clock.h"
#include "devices/Device.h"

#include <memory>

class DeviceInputMessageThreadReceiver;

/**
    The device-thread half of a DeviceInputMessageThreadReceiver: registered as
    the listener of the receiver's inputs, it copies every event into a queue of
    its own and hands the events to the receiver on a message-thread timer.
    Shared between the receiver and the tasks it posts, so that it outlives its
    registration on the device thread.
*/
class DeviceInputClient : public DeviceInput::Listener,
                          public ClockTimer,
                          public std::enable_shared_from_this<DeviceInputClient>
{
public:
    DeviceInputClient (Clock& clock, DeviceInputMessageThreadReceiver* receiverToCall)
        : ClockTimer (clock),
          receiver (receiverToCall)
    {
    }
    ~DeviceInputClient() override;

    void inputValueReceived (int deviceUniqueId, const juce::Identifier& input, const DeviceInputEvent& event) override;
    void deviceRemoved (int) override {}
    void deviceInputsShouldBeRebuilt() override {}

    void timerCallback() override;

    int getNumQueuedEvents() const noexcept { return queue.getNumReady(); }

    /** Where events go; null once the receiver is gone. Set and read on the message thread only. */
    DeviceInputMessageThreadReceiver* receiver = nullptr;

private:
    InputEventFifo queue;

    JUCE_DECLARE_NON_COPYABLE (DeviceInputClient)
};
