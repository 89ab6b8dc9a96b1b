/*
 * Links an object on the message thread to the inputs of one device through a shared client, which
 * is the listener the inputs hold. Subscribing and unsubscribing are posted to the device thread,
 * while the client's timer is started and stopped directly by the caller. Tasks that unsubscribe
 * share ownership of the client, so they can run after the receiver has been destroyed.
 */
#include "devices/DeviceInputMessageThreadReceiver.h"

#include "devices/DeviceManager.h"

namespace
{
/** The receiver's device on the device thread: itself while anyone holds it, else the manager's by id. */
std::shared_ptr<Device> findReceiverDevice (const std::weak_ptr<Device>& held, DeviceManager& manager, int id)
{
    if (auto device = held.lock())
        return device;

    return manager.getDeviceWithUniqueId (id);
}
} // namespace

DeviceInputMessageThreadReceiver::DeviceInputMessageThreadReceiver (Device& deviceToListenTo)
    : device (deviceToListenTo),
      manager (deviceToListenTo.getDeviceManager()),
      heldDevice (deviceToListenTo.weak_from_this()),
      deviceUniqueId (deviceToListenTo.getUniqueId()),
      client (std::make_shared<DeviceInputClient> (deviceToListenTo.getClock(), this))
{
    inputIdentifiersByIndex.max_load_factor (1.0f);
    inputIdentifiersByIndex.rehash (8);
}

DeviceInputMessageThreadReceiver::~DeviceInputMessageThreadReceiver()
{
    client->stopTimer();
    // Cleared before the task is posted: the asynchronous callback of requestResetOfListeners
    // tests this pointer and then skips the destroyed receiver.
    client->receiver = nullptr;

    // The client stays registered until this task runs, so the task keeps it alive.
    manager.callOnDeviceThread (
        [&m = manager, c = client, held = heldDevice, id = deviceUniqueId]() mutable
        {
            if (auto d = findReceiverDevice (held, m, id))
                d->removeListenerFromAllInputs (c.get());

            c.reset();
        });

    inputIdentifiersByIndex.clear();
    client.reset();
}

void DeviceInputMessageThreadReceiver::startReceiving() { client->startTimer (drainIntervalMs); }

void DeviceInputMessageThreadReceiver::stopReceiving() { client->stopTimer(); }

void DeviceInputMessageThreadReceiver::addInputListener (const juce::Identifier& input)
{
    // The task carries a raw pointer. The client stays alive through this object, and afterwards
    // through the destructor's own task, which is posted later than this one.
    manager.addDeviceInputListener (deviceUniqueId, input, client.get());

    // Keyed by index so that getIdentifierOfInput can turn an index back into a name; subscribing
    // twice to an input overwrites the same entry.
    inputIdentifiersByIndex[device.getIndexOfInput (input)] = input;
}

void DeviceInputMessageThreadReceiver::requestResetOfListeners()
{
    manager.callOnDeviceThread (
        [&m = manager, c = client, held = heldDevice, id = deviceUniqueId]() mutable
        {
            auto d = findReceiverDevice (held, m, id);

            if (d == nullptr)
                return;

            // Done before the callback is posted, so listeners that inputListenersWereReset adds
            // again are not removed by this task.
            d->removeListenerFromAllInputs (c.get());

            // The receiver may be gone by the time this runs; the client knows, on the message thread.
            juce::MessageManager::callAsync (
                [c = std::move (c)]
                {
                    if (auto* r = c->receiver)
                        r->inputListenersWereReset();
                });
        });
}

juce::Identifier DeviceInputMessageThreadReceiver::getIdentifierOfInput (int inputIndex) const
{
    const auto found = inputIdentifiersByIndex.find (inputIndex);
    return found != inputIdentifiersByIndex.end() ? found->second : juce::Identifier();
}
