#include "devices/DeviceInputMessageThreadReceiver.h"

#include "devices/DeviceManager.h"

DeviceInputMessageThreadReceiver::DeviceInputMessageThreadReceiver (Device& deviceToListenTo)
    : device (deviceToListenTo),
      deviceUniqueId (deviceToListenTo.getUniqueId()),
      client (std::make_shared<DeviceInputClient> (this))
{
    inputIdentifiersByIndex.max_load_factor (1.0f);
    inputIdentifiersByIndex.rehash (8);
}

DeviceInputMessageThreadReceiver::~DeviceInputMessageThreadReceiver()
{
    client->stopTimer();
    client->receiver = nullptr;

    // The client stays registered until this task runs, so the task keeps it alive.
    if (auto* manager = DeviceManager::getInstanceWithoutCreating())
    {
        manager->callOnDeviceThread (
            [manager, c = client, id = deviceUniqueId]() mutable
            {
                if (auto d = manager->getDeviceWithUniqueId (id))
                    d->removeListenerFromAllInputs (c.get());

                c.reset();
            });
    }

    inputIdentifiersByIndex.clear();
    client.reset();
}

void DeviceInputMessageThreadReceiver::startReceiving() { client->startTimer (drainIntervalMs); }

void DeviceInputMessageThreadReceiver::stopReceiving() { client->stopTimer(); }

void DeviceInputMessageThreadReceiver::addInputListener (const juce::Identifier& input)
{
    DeviceManager::getInstance()->addDeviceInputListener (deviceUniqueId, input, client.get());
    inputIdentifiersByIndex[device.getIndexOfInput (input)] = input;
}

void DeviceInputMessageThreadReceiver::requestResetOfListeners()
{
    auto* manager = DeviceManager::getInstance();

    manager->callOnDeviceThread (
        [manager, c = client, id = deviceUniqueId]() mutable
        {
            auto d = manager->getDeviceWithUniqueId (id);

            if (d == nullptr)
                return;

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
