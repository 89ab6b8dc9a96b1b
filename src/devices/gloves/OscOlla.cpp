/*
 * Runs one discovery round over UDP in which the atomic waiting flag admits a single outcome.
 * start() raises the flag and broadcasts a ping; then either oscMessageReceived() or
 * timerCallback() lowers it, and the one that does so decides the result. A reply is handed from
 * the receiver's thread to handleMessage() by a posted message. Both outcomes close the sockets
 * before the listeners are told.
 */
#include "devices/gloves/OscOlla.h"

#include "platform/HostResolver.h"
#include "platform/NetworkInterfaceList.h"

#include <iostream>

OscOlla::OscOlla (Engine& engineToServe)
    : ClockTimer (engineToServe.getClock()),
      engine (engineToServe),
      sender (engineToServe.getPlatform<HostResolver>(), engineToServe.getHostLookUps())
{
    receiver.addListener (this);
}

OscOlla::~OscOlla()
{
    stopTimer();
    receiver.removeListener (this);
    disconnectSockets();
}

void OscOlla::start (int sendPortToUse, int receivePort)
{
    // Raised before the port opens, since a reply that found the flag still down would be dropped.
    waiting.store (true);
    sendPort = sendPortToUse;

    // A failure here is only logged: the ping still goes out and the time-out still reports an
    // outcome.
    if (! receiver.connectToPort (receivePort))
        std::cerr << "Korvel: cannot listen for the glove's board on UDP port " << receivePort << "\n";

    sender.setTarget (broadcastAddress, sendPort);
    sender.send (OscMessage ("/ping"));
    startTimer (replyTimeoutMs);
}

void OscOlla::oscMessageReceived (const OscMessage& message)
{
    if (message.getAddress() != "/ping")
        return;

    // Only the first reply within the time-out counts; the time-out may be taking the same decision.
    auto expected = true;

    if (! waiting.compare_exchange_strong (expected, false))
        return;

    {
        const juce::ScopedLock l (addressLock);
        // A reply whose first argument is not a string still counts as a board found, with an
        // empty address.
        boardAddress = message.getNumArguments() > 0 && message.getArgument (0).isString()
                           ? juce::String (message.getArgument (0).getString())
                           : juce::String();
    }

    postMessage (new OllaMessage (0));
}

void OscOlla::handleMessage (const juce::Message& message)
{
    const auto* olla = dynamic_cast<const OllaMessage*> (&message);

    if (olla == nullptr || olla->kind != 0)
        return;

    // Must come before disconnectSockets(), which clears the broadcast target these messages are
    // sent to.
    setBoardRemoteAddress();
    disconnectSockets();

    const auto address = getBoardAddress();
    listeners.call ([&] (Listener& l) { l.boardFound (address); });
}

void OscOlla::timerCallback()
{
    stopTimer();

    // After a reply the flag is already down, so the time-out ends here without a report.
    if (! waiting.exchange (false))
        return;

    disconnectSockets();
    listeners.call ([] (Listener& l) { l.noReplyToPing(); });
}

void OscOlla::setBoardRemoteAddress()
{
    std::vector<NetworkInterfaceAddress> addresses;

    if (! engine.getPlatform<NetworkInterfaceList>().getIPv4Addresses (addresses))
        std::cerr << "Korvel: the computer's network addresses could not be listed\n";

    for (auto& entry : addresses)
    {
        // Only private 192.168 and self-assigned 169.254 addresses are announced, each with its
        // own pair of messages.
        const auto text = entry.address.toString();

        if (! text.contains ("192.168") && ! text.contains ("169.254"))
            continue;

        // The board takes the broadcast address first, then where to send from now on.
        OscMessage reset ("/osc/remote/ip");
        reset.addString ("255.255.255.255");
        sender.send (reset);

        OscMessage remote ("/osc/remote/ip");
        remote.addString (text.toStdString());
        sender.send (remote);
    }
}

juce::String OscOlla::getBoardAddress() const
{
    const juce::ScopedLock l (addressLock);
    return boardAddress;
}

void OscOlla::disconnectSockets()
{
    receiver.disconnect();
    sender.setTarget ({}, sendPort);
}
