/*
 * Keeps a list of the phones that answer over UDP and carries messages between them and the phone
 * devices. A timer tick drops silent phones and sends the call-outs; what comes back reaches
 * oscMessageReceivedFrom on the receive thread. Answers are posted from there to the message
 * thread, where handleAnswer updates the list and asks for data, while other messages go straight
 * to the listeners. Nothing is heard before start(), which binds the port and sets the timer. The
 * two threads meet in atomic counters and in a listener list that is replaced whole, never edited
 * in place.
 */
#include "devices/other/PhoneDiscoverer.h"

#include "core/Clock.h"
#include "core/ThreadChecks.h"
#include "outputs/OscUdpSender.h"
#include "platform/HostResolver.h"
#include "platform/NetworkAdapters.h"
#include "platform/NetworkInterfaceList.h"

#include <algorithm>
#include <iostream>
#include <thread>
#include <utility>

namespace
{

constexpr const char* answerAddress = "/phone/info";

/** The text of a string argument; another type, or a missing argument, gives an empty text. */
juce::String stringArgument (const OscMessage& message, int index)
{
    // The count is tested first, so getArgument is not asked for an index past the end.
    if (index >= message.getNumArguments() || ! message.getArgument (index).isString())
        return {};

    return juce::String::fromUTF8 (message.getArgument (index).getString().c_str());
}
} // namespace

PhoneDiscoverer::Ports PhoneDiscoverer::getPorts() const noexcept
{
    // Index 0 of the options stands for the phones' port and index 1 for the answers' port; a
    // default-made Ports supplies the fallbacks, 24990 and 24991.
    const auto& network = engine.getOptions().phones;
    return { network.portOr (0, Ports().phone), network.portOr (1, Ports().answers) };
}

std::uint32_t PhoneDiscoverer::getCallOutTarget() const noexcept { return engine.getOptions().phones.address; }

PhoneDiscoverer::PhoneDiscoverer (Engine& engineToServe)
    : DiscoveredDeviceManager (engineToServe.getClock()),
      ClockMultiTimer (engineToServe.getClock()),
      engine (engineToServe)
{
    // An empty list is published before the receiver gets its listener, so the relay has a list to
    // read from its first message.
    ownedListeners = std::make_shared<const ListenerList>();
    publishedListeners.store (ownedListeners.get());

    receiver.addListener (this);
}

void PhoneDiscoverer::start()
{
    KORVEL_ASSERT_MESSAGE_THREAD;

    if (std::exchange (started, true))
        return;

    // A failed bind does not stop the call-outs: it sets its own retry timer, and the call-out
    // timer runs beside it.
    bindAnswerPort();
    startTimer (callOutTimer, callOutIntervalMs);
}

PhoneDiscoverer::~PhoneDiscoverer()
{
    stopAllTimers();

    // The receive thread ends first: no relay runs while the rest goes.
    receiver.disconnect();
    receiver.removeListener (this);
    // The published pointer is raw and ownedListeners owns what it points to, so it is cleared
    // before that owner goes.
    publishedListeners.store (nullptr);
    devices.clear();
}

//==============================================================================
void PhoneDiscoverer::bindAnswerPort()
{
    // Runs from start() and then from the retry timer until a bind succeeds. bindFailureReported
    // stays true through a run of failures, so the log line and the change message come once per
    // run, not every 1.5 s.
    const auto port = getPorts().answers;

    if (receiver.connectToPort (port))
    {
        listening.store (true);
        stopTimer (bindRetryTimer);

        if (bindFailureReported)
        {
            std::cerr << "Korvel: the phone discovery now listens on UDP port " << port << "." << std::endl;
            sendChangeMessage(); // the phones are told the problem is over
        }

        bindFailureReported = false;
        return;
    }

    listening.store (false);

    // Another program may hold the port for a while: try again until it is free.
    if (! bindFailureReported)
        std::cerr << "Korvel: the phone discovery cannot listen on UDP port " << port
                  << " (another program may be using it): no phone can be heard until it is free. Trying again."
                  << std::endl;

    if (! std::exchange (bindFailureReported, true))
        sendChangeMessage(); // the phones say why they hear nothing

    startTimer (bindRetryTimer, bindRetryIntervalMs);
}

juce::String PhoneDiscoverer::getProblem() const
{
    // Not started, it has not tried the port yet.
    if (! started || isListening())
        return {};

    return "UDP port " + juce::String (getPorts().answers) +
           " is in use by another program, so no phone can be heard. Korvel takes the port as soon as it is free.";
}

void PhoneDiscoverer::timerCallback (int timerId)
{
    if (timerId == bindRetryTimer)
        bindAnswerPort();
    else if (timerId == callOutTimer)
        tick();
}

void PhoneDiscoverer::tick()
{
    // Only removals happen between the two counts, so a different count means that a phone has
    // gone and the listeners must be told.
    const auto before = getNumDevices ({});
    removeDevicesWithOldTimestamps (maxSilenceSeconds);

    if (getNumDevices ({}) != before)
        sendChangeMessage();

    // Request times go with their phone, or the map would keep an entry for each id ever seen. The
    // iterator comes from erase when an entry goes, since the old one is then invalid.
    for (auto it = dataRequests.begin(); it != dataRequests.end();)
        it = hasPhone (it->first) ? std::next (it) : dataRequests.erase (it);

    callOut();
}

void PhoneDiscoverer::callOut()
{
    const auto callOutTo =
        [this, phonePort = getPorts().phone] (const juce::IPAddress& local, const juce::String& destination)
    {
        OscMessage whosThere ("/whos/there");
        whosThere.addString (local.toString().toStdString());

        // UDP may lose a datagram without notice; one copy that arrives is enough.
        for (int copy = 0; copy < copiesPerCallOut; ++copy)
            send (whosThere, destination, phonePort);
    };

    if (const auto target = getCallOutTarget(); target != 0)
    {
        // The target is in host order with the first number in the top byte: 0x7f000001 becomes
        // 127.0.0.1. It is both the destination and the address named in the message.
        const juce::IPAddress address ((juce::uint32) target);
        callOutTo (address, address.toString());
        return;
    }

    for (auto& local : getLocalIPv4Addresses (engine.getPlatform<NetworkInterfaceList>()))
        callOutTo (local, broadcastAddressOf (local).toString());
}

void PhoneDiscoverer::send (const OscMessage& message, const juce::String& host, int port) const
{
    // A sender provided by the engine takes the place of the network; without one, each message
    // goes out through a short-lived UDP sender.
    if (auto* sender = engine.findProvided<PhoneDatagramSender>())
    {
        sender->send (message, host, port);
        return;
    }

    OscUdpSender udp;
    udp.sendTo (message, host, port);
}

//==============================================================================
void PhoneDiscoverer::handleAnswer (const juce::String& phoneId, const juce::String& fromAddress,
                                    const juce::String& name)
{
    if (phoneId.isEmpty() || ! HostResolver::parseNumericIPv4 (fromAddress).has_value())
        return;

    const juce::IPAddress address (fromAddress);

    if (auto listed = std::dynamic_pointer_cast<UDPDiscoveredDevice> (getDevice (phoneId, DiscoveredDevice::udp)))
    {
        // Anyone can answer for a phone from any address: only the few that answered last are kept and sent to,
        // so that answers from made-up addresses cannot turn the program's commands into a flood.
        auto& addresses = listed->ipAddresses;
        // Removing before adding moves a known address to the end, so the front is the one that
        // answered longest ago. With A, B, C, D kept, an answer from B gives A, C, D, B; one from
        // E then pushes A out.
        addresses.removeFirstMatchingValue (address);
        addresses.add (address);

        if (const auto excess = addresses.size() - maxAddressesPerPhone; excess > 0)
            addresses.removeRange (0, excess);

        listed->timeStamp = engine.getClock().currentTimeMillis();
    }
    else if (getNumDevices ({}) >= maxPhones)
    {
        // With the list full, an unknown phone gets neither an entry nor a data request; listed
        // phones are still refreshed above.
        return;
    }
    else if (auto added = addUdpDevice (name, phoneId, address, (juce::uint16) getPorts().phone,
                                        (juce::uint16) getPorts().answers))
    {
        added->timeStamp = engine.getClock().currentTimeMillis();
    }

    sendChangeMessage();

    // The request goes only to the address that has just answered, unlike sendMeData, which writes
    // to every kept one.
    if (mayAskForData (phoneId))
        send (OscMessage ("/send/me/data"), address.toString(), getPorts().phone);
}

bool PhoneDiscoverer::mayAskForData (const juce::String& phoneId)
{
    const auto now = engine.getClock().currentTimeMillis();
    auto& asked = dataRequests[phoneId];

    // The window slides: with requests at 0 and 400 ms, one at 900 ms is refused, and at 1000 ms
    // the first has expired and another may go. Refusals are not recorded, so they do not prolong
    // the wait.
    while (! asked.empty() && now - asked.front() >= 1000)
        asked.pop_front();

    if ((int) asked.size() >= maxDataRequestsPerSecond)
        return false;

    asked.push_back (now);
    return true;
}

bool PhoneDiscoverer::hasPhone (const juce::String& phoneId) const
{
    return getDevice (phoneId, DiscoveredDevice::udp) != nullptr;
}

void PhoneDiscoverer::sendToPhone (const juce::String& phoneId, const OscMessage& message)
{
    auto phone = std::dynamic_pointer_cast<UDPDiscoveredDevice> (getDevice (phoneId, DiscoveredDevice::udp));

    if (phone == nullptr)
        return;

    // A phone that can be reached at several of its addresses gets the command once at each.
    for (auto& address : phone->ipAddresses)
        send (message, address.toString(), getPorts().phone);
}

void PhoneDiscoverer::sendMeData (const juce::String& phoneId) { sendToPhone (phoneId, OscMessage ("/send/me/data")); }

void PhoneDiscoverer::sendSetForwards (const juce::String& phoneId, float heading)
{
    OscMessage message ("/setForwards");
    message.addFloat32 (heading);
    sendToPhone (phoneId, message);
}

void PhoneDiscoverer::sendColour (const juce::String& phoneId, juce::uint32 argb)
{
    OscMessage message ("/colour");
    // Widening the unsigned value keeps it positive, so no extra leading digits appear: 0xffffc0cb
    // goes as "ffffc0cb". Leading zeros are not written.
    message.addString (juce::String::toHexString ((juce::int64) argb).toStdString());
    sendToPhone (phoneId, message);
}

void PhoneDiscoverer::sendVibrate (const juce::String& phoneId, int pattern)
{
    OscMessage message ("/vibrate");
    message.addInt32 (pattern);
    sendToPhone (phoneId, message);
}

//==============================================================================
void PhoneDiscoverer::addListener (Listener* listener)
{
    auto current = ownedListeners != nullptr ? *ownedListeners : ListenerList();

    if (listener == nullptr || std::find (current.begin(), current.end(), listener) != current.end())
        return;

    current.push_back (listener);
    auto replacement = std::make_shared<const ListenerList> (std::move (current));
    // The new list is published before the old one is retired, so a new relay cannot pick up a
    // retired list. There is no wait here: a relay still on the old list merely misses the new
    // listener.
    publishedListeners.store (replacement.get());
    listenerReclaimer.retire (std::move (ownedListeners));
    ownedListeners = std::move (replacement);
    listenerReclaimer.reclaim();
}

void PhoneDiscoverer::removeListener (Listener* listener)
{
    auto current = ownedListeners != nullptr ? *ownedListeners : ListenerList();
    const auto found = std::find (current.begin(), current.end(), listener);

    if (found == current.end())
        return;

    current.erase (found);
    auto replacement = std::make_shared<const ListenerList> (std::move (current));
    publishedListeners.store (replacement.get());
    listenerReclaimer.retire (std::move (ownedListeners));
    ownedListeners = std::move (replacement);

    // A relay that found the old list may still be calling the listener: it is going, so wait for the relay.
    while (! listenerReclaimer.reclaim())
        std::this_thread::yield();
}

// Without a sender address an answer is ignored, but data messages are still relayed.
void PhoneDiscoverer::oscMessageReceived (const OscMessage& message) { oscMessageReceivedFrom (message, {}); }

void PhoneDiscoverer::oscMessageReceivedFrom (const OscMessage& message, const juce::String& senderAddress)
{
    if (message.getAddress() == answerAddress)
    {
        // An answer without its id, address and name is no answer.
        if (message.getNumArguments() < 3 || senderAddress.isEmpty())
            return;

        // The slot is taken before the test, so the count and the check are one atomic step. With
        // 63 waiting this answer becomes the 64th; with 64 waiting it gives its slot back and is
        // dropped.
        if (waitingAnswers.fetch_add (1) >= maxWaitingAnswers)
        {
            waitingAnswers.fetch_sub (1);
            droppedAnswers.fetch_add (1);
            return;
        }

        // The phone is reached where its answer came from, whatever address it names.
        const auto posted = juce::MessageManager::callAsync (
            [weak = weakThis, id = stringArgument (message, 0), from = senderAddress,
             name = stringArgument (message, 2)]
            {
                if (auto* discoverer = weak.get())
                {
                    discoverer->waitingAnswers.fetch_sub (1);
                    discoverer->handleAnswer (id, from, name);
                }
            });

        // An answer that was not posted will not run the lambda that frees its slot, so it is
        // freed here.
        if (! posted)
            waitingAnswers.fetch_sub (1);

        return;
    }

    // The section opens before the pointer is loaded and lasts through the calls, so
    // removeListener cannot finish while this relay may still use the old list.
    const GracePeriodReclaimer::ReadSection section (listenerReclaimer);

    if (const auto* listeners = publishedListeners.load (std::memory_order_acquire))
        for (auto* listener : *listeners)
            listener->phoneMessageReceived (message);
}
