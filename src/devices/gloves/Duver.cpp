/*
 * Stands between one glove connection and the listeners that want its data. Incoming OSC messages
 * arrive on the connection's receiving thread, are decoded by address and handed to the listeners
 * under listenerLock; outgoing commands are built as OSC messages and sent without waiting, except
 * for queries and the hand-shake. On Wi-Fi, connect() first runs the hand-shake over a temporary
 * connection, then replaces the connection made in the constructor with one that knows the receive
 * port. While the echo timer runs, the board's answers give the round-trip time.
 */
#include "devices/gloves/Duver.h"

#include "platform/NetworkAdapters.h"

#include <algorithm>

using namespace DuverHelpers;

Duver::Duver (Clock& clockToUse, const ConnectionSettings& settings, std::shared_ptr<WaitControl> w)
    : ClockTimer (clockToUse),
      clock (clockToUse),
      waits (std::move (w)),
      connection (std::make_shared<Connection> (settings, waits))
{
    connection->addListener (this);
}

Duver::~Duver()
{
    // The timer goes first because its callback sends through the connection. Removing this object
    // takes the connection's listener lock, which is held during a dispatch, so a callback in
    // progress ends before the teardown goes on, and closing no longer reports a state change
    // here.
    stopTimer();
    connection->removeListener (this);
    connection->close();

    const std::lock_guard<std::mutex> l (listenerLock);
    listeners.clear();
}

void Duver::addListener (Listener* listener)
{
    if (listener == nullptr)
        return;

    const std::lock_guard<std::mutex> l (listenerLock);

    if (std::find (listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back (listener);
}

void Duver::removeListener (Listener* listener)
{
    const std::lock_guard<std::mutex> l (listenerLock);
    listeners.erase (std::remove (listeners.begin(), listeners.end(), listener), listeners.end());
}

void Duver::notifyState (ConnectionState state, const juce::String& text)
{
    // Held while the listeners run, and it is not recursive: a listener must not add or remove
    // listeners from inside its call.
    const std::lock_guard<std::mutex> l (listenerLock);

    for (auto* listener : listeners)
        listener->connectionStateChanged (state, text);
}

namespace
{
void say (juce::String* whyNot, const juce::String& sentence)
{
    if (whyNot != nullptr)
        *whyNot = sentence;
}
} // namespace

juce::String Duver::describeStreamPortInUse (const ConnectionSettings& settings)
{
    return "UDP port " + juce::String (settings.receivePort & 0xffff) + ", where " + settings.deviceName +
           " would send its data, is in use by another program.";
}

bool Duver::connect (juce::String* whyNot)
{
    if (! connection->getSettings().isWifi())
    {
        if (connection->open())
            return true;

        say (whyNot, "The serial port " + juce::String (connection->getSettings().serialPortName) + " of " +
                         connection->getSettings().deviceName + " could not be opened.");
        return false;
    }

    auto settings = connection->getSettings();

    if (configureSendAddress (settings, waits, whyNot))
    {
        // The connection was made before the receive port was known: make it again with it.
        connection->removeListener (this);
        // The hand-shake's temporary connection was closed on return, which frees the port for
        // this one. A reference taken from getConnection() earlier still means the old connection
        // and must be fetched again.
        connection = std::make_shared<Connection> (settings, waits);
        connection->addListener (this);

        if (connection->open())
            return true;

        say (whyNot, describeStreamPortInUse (settings));
        return false;
    }

    notifyState (ConnectionState::Disconnected, "Connection error: Failed to establish a unique connection to: " +
                                                    describeConnection (settings) + "\nCheck your Wifi setup");
    return false;
}

void Duver::close() { connection->close(); }

bool Duver::configureSendAddress (ConnectionSettings& settings, std::shared_ptr<WaitControl> waits,
                                  juce::String* whyNot)
{
    // Written into the caller's settings before anything can fail, so that connect() can name the
    // port in its message and build the final connection with it.
    settings.receivePort = receivePortForAddress (settings.ipAddress, settings.firstReceivePort);

    Connection temporary (settings, std::move (waits));

    // Told to send where another listens, the glove would feed that one: it is told nothing.
    if (! temporary.open())
    {
        say (whyNot, describeStreamPortInUse (settings));
        return false;
    }

    const auto local = findLocalAddressInSubnet (temporary.getWaitControl().machine.adapters, settings.ipAddress);

    if (local == juce::IPAddress (0, 0, 0, 0))
    {
        say (whyNot, "Korvel has no address in the network of " + settings.deviceName + " (" +
                         settings.ipAddress.toString() + "): is this computer on the glove's Wi-Fi?");
        return false;
    }

    OscMessage port ("/wifi/send/port");
    port.addInt32 (settings.receivePort);
    const auto ip = DuverMessages::makeStringMessage ("/wifi/send/ip", local.toString().toStdString());

    // Each pass makes one attempt per message, so a silent glove costs at most 5 x 2 = 10 attempt
    // timeouts: 1 second if attemptMs were 100. Cancelling ends the wait in progress and the loop.
    for (int pass = 0; pass < 5 && ! temporary.getWaitControl().isCancelled(); ++pass)
    {
        if (pass > 0)
            temporary.send (OscMessage ("/apply"));

        // Both messages go out before either result is looked at, so a missed acknowledgement of
        // the address does not skip the port. Acknowledgements from different passes do not add
        // up.
        const auto ipAcknowledged = temporary.sendAcknowledged (ip, 0);
        const auto portAcknowledged = temporary.sendAcknowledged (port, 0);

        if (ipAcknowledged && portAcknowledged)
            return true;
    }

    say (whyNot, settings.deviceName + " at " + settings.ipAddress.toString() + " did not answer.");
    return false;
}

//==============================================================================
void Duver::setLedColour (ArgbColour colour)
{
    const auto m = DuverMessages::makeLedMessage ("/glove/led", colour.getRed(), colour.getGreen(), colour.getBlue());

    // The board may miss one; three in a row make the change stick.
    for (int i = 0; i < 3; ++i)
        connection->send (m);
}

void Duver::setLedColourWithRamp (ArgbColour colour, float parameter)
{
    // Zero, negative and NaN parameters all become 1; NaN does because it compares false.
    connection->send (DuverMessages::makeLedMessage ("/glove/led/ramp", colour.getRed(), colour.getGreen(),
                                                     colour.getBlue(), parameter > 0.0f ? parameter : 1.0f));
}

void Duver::flashLed (ArgbColour colour, float parameter)
{
    // Limited at both ends here: 0.05 is sent as 0.1 and 25 as 10.
    connection->send (DuverMessages::makeLedMessage ("/glove/led/flash", colour.getRed(), colour.getGreen(),
                                                     colour.getBlue(), std::clamp (parameter, 0.1f, 10.0f)));
}

void Duver::blinkLed (ArgbColour colour, float parameter)
{
    connection->send (DuverMessages::makeLedMessage ("/glove/led/blink", colour.getRed(), colour.getGreen(),
                                                     colour.getBlue(), parameter > 0.0f ? parameter : 1.0f));
}

void Duver::setHapticEffect (int effect)
{
    OscMessage m ("/glove/haptic/id");
    m.addInt32 (effect);
    connection->send (m);
}

OscMessage Duver::sendAndWaitForReply (const OscMessage& message)
{
    // Blocks for up to one attempt timeout. The answer comes in on the receiving thread, so a
    // listener calling this from its callback would hold up the very message it waits for.
    return connection->sendAndWaitForReply (message, 0);
}

void Duver::timerCallback() { connection->send (DuverMessages::makeEchoMessage (clock.getMillisecondCounterHiRes())); }

//==============================================================================
void Duver::connectionStateChanged (ConnectionState state, const juce::String& text) { notifyState (state, text); }

void Duver::oscMessageReceived (const OscMessage& message)
{
    // Counted before sorting, so hand-shake answers and messages that cannot be decoded count too.
    messagesReceived.fetch_add (1);
    const auto& address = message.getAddress();
    const std::lock_guard<std::mutex> l (listenerLock);

    if (address == "/quaternion")
    {
        const auto q = DuverMessages::readQuaternion (message);

        for (auto* listener : listeners)
            listener->quaternionReceived (q);
    }
    else if (address == "/sensors")
    {
        // A message that cannot be decoded is dropped here; it does not fall through to
        // oscPassThrough.
        if (const auto sensors = DuverMessages::readSensors (message))
            for (auto* listener : listeners)
                listener->sensorsReceived (*sensors);
    }
    else if (address == "/battery")
    {
        if (const auto reading = DuverMessages::readBattery (message))
        {
            const Battery battery { reading->values[0], reading->values[1], reading->values[2], reading->values[3],
                                    reading->charging };

            for (auto* listener : listeners)
                listener->batteryReceived (battery);
        }
    }
    else if (address == "/echo")
    {
        // The echo brings back the clock reading timerCallback() sent: sent at 1000.0 and received
        // at 1012.5 gives 12.5 ms.
        if (const auto sent = DuverMessages::readEcho (message))
            for (auto* listener : listeners)
                listener->echoReceived (clock.getMillisecondCounterHiRes() - *sent);
    }
    else if (address == "/ahoy" || address == "/wifi/send/ip" || address == "/wifi/send/port" || address == "/apply")
    {
        // Answers to the hand-shake and discovery, already taken by the connection.
    }
    else
    {
        for (auto* listener : listeners)
            listener->oscPassThrough (*this, message);
    }
}
