/*
 * Carries OSC over UDP or serial and matches answers to the messages that asked for them. A sender
 * puts a registration into a ring, sends, and sleeps on the shared WaitControl; for each incoming
 * message the receiving thread moves new registrations into its own pending list, answers the
 * first live one with the same address and wakes the senders. The message then goes on to the
 * listeners whether it matched or not. The WaitControl's mutex decides between answered and timed
 * out, so a registration ends as one or the other.
 */
#include "devices/gloves/DuverConnection.h"

#include "outputs/OscSerial.h"
#include "outputs/OscSocket.h"
#include "platform/NetworkInterfaceList.h"
#include "platform/SerialDeviceList.h"

#include <algorithm>
#include <chrono>

namespace DuverHelpers
{
Machine Machine::of (const Engine& engine) noexcept
{
    return { engine.getPlatform<SerialDeviceList>(), engine.getPlatform<NetworkInterfaceList>() };
}

void WaitControl::cancel()
{
    {
        // The flag is atomic, but setting it under the mutex keeps a sender from reading false and
        // then going to sleep just after the notification.
        const std::lock_guard<std::mutex> l (mutex);
        cancelled.store (true);
    }

    signal.notify_all();
}

//==============================================================================
Connection::Connection (const ConnectionSettings& s, std::shared_ptr<WaitControl> w)
    : settings (s),
      waits (std::move (w))
{
    if (settings.isWifi())
        transport = std::make_shared<OscSocket>();
    else
        transport = std::make_shared<OscSerial> (waits->machine.serialDevices, waits->timeouts.serialOpenMs);

    // Room up front, so that the receiving thread need not allocate while at most handOverSlots
    // registrations are pending.
    pending.reserve (handOverSlots);
    transport->addListener (this);
}

Connection::~Connection()
{
    transport->removeListener (this);
    transport->close();

    const std::lock_guard<std::mutex> l (listenerLock);
    listeners.clear();
}

bool Connection::open() { return transport->open (settings.toOscSettings()); }

void Connection::close() { transport->close(); }

bool Connection::send (const OscContent& content)
{
    if (content.getType() == '#')
        transport->send (static_cast<const OscBundle&> (content));
    else
        transport->send (static_cast<const OscMessage&> (content));

    // True means handed to the transport, not received by the glove; sendAcknowledged() tells
    // that.
    return true;
}

void Connection::registerAttempt (std::shared_ptr<AcknowledgedMessage> registration)
{
    const std::lock_guard<std::mutex> l (senderLock);
    const auto write = handOverWrite.load (std::memory_order_relaxed);
    // One slot stays empty to tell a full ring from an empty one: with 4 slots, write at 3 and
    // read at 0, next is 0 and the ring is full.
    const auto next = (write + 1) % handOverSlots;

    // A full ring drops the registration: that attempt can only time out.
    if (next == handOverRead.load (std::memory_order_acquire))
        return;

    handOver[(size_t) write] = std::move (registration);
    // Publishes the slot: the release pairs with the acquire in answerPending(), which must not
    // see the new index before the registration.
    handOverWrite.store (next, std::memory_order_release);
}

std::shared_ptr<Connection::AcknowledgedMessage> Connection::attempt (const OscMessage& message, bool expectsReply)
{
    auto registration = std::make_shared<AcknowledgedMessage> (message, transport, expectsReply);
    // Registered before sending, or a quick answer could arrive with nothing to match it.
    registerAttempt (registration);
    send (message);

    std::unique_lock<std::mutex> l (waits->mutex);
    const auto answered = waits->signal.wait_for (l, std::chrono::milliseconds (waits->timeouts.attemptMs),
                                                  [&] { return registration->answered || waits->cancelled.load(); }) &&
                          registration->answered;

    // Still under the mutex, so answerPending() either answered before this or sees the timeout
    // and leaves the registration alone. Cancelling counts as a timeout.
    if (! answered)
        registration->hasTimedOut.store (true);

    return registration;
}

bool Connection::sendAcknowledged (const OscMessage& message, int retries)
{
    // Retries come on top of the first attempt: 2 gives up to three, and 0 or less gives one.
    for (int attemptNumber = 0; attemptNumber <= std::max (0, retries) && ! waits->isCancelled(); ++attemptNumber)
    {
        if (attempt (message, false)->hasTimedOut.load() == false)
            return true;
    }

    return false;
}

OscMessage Connection::sendAndWaitForReply (const OscMessage& message, int retries)
{
    for (int attemptNumber = 0; attemptNumber <= std::max (0, retries) && ! waits->isCancelled(); ++attemptNumber)
    {
        const auto registration = attempt (message, true);
        OscMessage reply;

        if (! registration->hasTimedOut.load())
        {
            const std::lock_guard<std::mutex> l (waits->mutex);
            reply = registration->reply;
        }

        if (! reply.isEmpty())
            return reply;
    }

    return {};
}

void Connection::addListener (Listener* listener)
{
    if (listener == nullptr)
        return;

    const std::lock_guard<std::mutex> l (listenerLock);

    if (std::find (listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back (listener);
}

void Connection::removeListener (Listener* listener)
{
    const std::lock_guard<std::mutex> l (listenerLock);
    listeners.erase (std::remove (listeners.begin(), listeners.end(), listener), listeners.end());
}

void Connection::connectionStateChanged (int state, const juce::String& text)
{
    const auto mapped = state == OscConnection::connectedOverUdp      ? ConnectionState::ConnectedWifi
                        : state == OscConnection::connectedOverSerial ? ConnectionState::ConnectedUsb
                                                                      : ConnectionState::Disconnected;
    const std::lock_guard<std::mutex> l (listenerLock);

    for (auto* listener : listeners)
        listener->connectionStateChanged (mapped, text);
}

void Connection::answerPending (const OscMessage& message)
{
    // Take over what the senders registered, oldest first.
    for (auto read = handOverRead.load (std::memory_order_relaxed);
         read != handOverWrite.load (std::memory_order_acquire); read = (read + 1) % handOverSlots)
    {
        pending.push_back (std::move (handOver[(size_t) read]));
        handOverRead.store ((read + 1) % handOverSlots, std::memory_order_release);
    }

    for (auto it = pending.begin(); it != pending.end();)
    {
        auto& registration = **it;

        if (registration.hasTimedOut.load())
        {
            it = pending.erase (it);
            continue;
        }

        // Only the address is compared, not the arguments, so a late answer to an earlier attempt
        // can satisfy a newer one to the same address.
        if (registration.command.getAddress() == message.getAddress())
        {
            bool taken = false;

            {
                const std::lock_guard<std::mutex> l (waits->mutex);

                // The sender may have given up in between: then the answer goes to a later registration.
                taken = ! registration.hasTimedOut.load();

                if (taken)
                {
                    registration.answered = true;

                    if (registration.expectsReply)
                        registration.reply = message;
                }
            }

            // This may release the last owner, so registration must not be used from here on.
            it = pending.erase (it);

            if (taken)
            {
                waits->signal.notify_all();
                return;
            }

            continue;
        }

        ++it;
    }
}

void Connection::oscMessageReceived (const OscMessage& message)
{
    if (message.timeTag != 0)
        packetRateCounter.addPacket (message.timeTag);

    // Done before taking listenerLock, so a slow listener call does not delay the waiting sender
    // for this message.
    answerPending (message);

    const std::lock_guard<std::mutex> l (listenerLock);

    for (auto* listener : listeners)
        listener->oscMessageReceived (message);
}
} // namespace DuverHelpers
