#include "devices/DeviceInputClient.h"

#include "devices/DeviceInputMessageThreadReceiver.h"

DeviceInputClient::~DeviceInputClient() { stopTimer(); }

void DeviceInputClient::inputValueReceived (int, const juce::Identifier&, const DeviceInputEvent& event)
{
    queue.push (event); // a full queue drops the event: the device thread never waits for the screen
}

void DeviceInputClient::timerCallback()
{
    // A callback may destroy the receiver, and with it the last owner of this client.
    const auto self = shared_from_this();

    // Only what is queued now: a device that streams as fast as this drains
    // cannot keep the message thread here.
    for (auto remaining = queue.getNumReady(); remaining > 0; --remaining)
    {
        DeviceInputEvent event;

        if (! queue.pop (event))
            break;

        if (receiver == nullptr)
            continue;

        const auto input = receiver->getIdentifierOfInput (event.inputIndex);

        switch ((DeviceInputType) event.kind)
        {
            case DeviceInputType::Movement: receiver->movementUpdate (input, event.value); break;
            case DeviceInputType::Event: receiver->eventUpdate (input, event.value); break;
            case DeviceInputType::Qualifier: receiver->qualifierUpdate (input, (int) event.value); break;
            case DeviceInputType::QualifierSet: receiver->qualifierSetUpdate (input, (int) event.value); break;
            default: break;
        }
    }
}
