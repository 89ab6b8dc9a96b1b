/*
 * Exchanges OSC messages with one board and turns what it sends into listener calls. A search ends
 * in boardFound(), which connects the sender and the receiver to the chosen address; from then on
 * the output methods send, and incoming messages are checked for their sender, sorted by address
 * and passed to the listeners. The connected flag gates the outputs, while expectedSender decides
 * whose messages are accepted. A timer turns the message counts into rates per second.
 */
#include "devices/gloves/OscBoard.h"

#include "platform/HostResolver.h"

namespace
{
// Always fills the whole array: missing arguments stay zero or false and surplus ones are ignored.
// With a size of 3, a message holding 0.5 and 0.7 gives { 0.5, 0.7, 0 }.
template <typename Value, std::size_t size, typename Read>
std::array<Value, size> readArguments (const OscMessage& message, Read&& read)
{
    std::array<Value, size> values {};

    for (int i = 0; i < (int) size && i < message.getNumArguments(); ++i)
        values[(std::size_t) i] = read (message.getArgument (i));

    return values;
}

// Nothing is converted: an int32 argument of 5 reads as 0.
float floatOrZero (const OscArgument& a) noexcept { return a.isFloat32() ? a.getFloat32() : 0.0f; }

bool isValidPort (int port) noexcept { return port >= 1 && port <= 65535; }
} // namespace

OscBoard::OscBoard (Engine& engine)
    : ClockTimer (engine.getClock()),
      clock (engine.getClock()),
      sender (engine.getPlatform<HostResolver>(), engine.getHostLookUps()),
      boardFinder (engine),
      rgbMessage ("/outputs/rgb/" + std::to_string (rgbOutput))
{
    // Puts a three-byte blob in place as argument 0, which setRgbOutput() overwrites without
    // adding one.
    const std::uint8_t black[3] = {};
    OscArgument blob;
    blob.setBlob (black, sizeof (black));
    rgbMessage.addArgument (blob);

    // The bound is inclusive and matches the range setPulseWidthOutput() accepts, so pulseMessages
    // needs one entry more than numPulseWidthOutputs.
    for (int output = 0; output <= numPulseWidthOutputs; ++output)
    {
        pulseMessages[(std::size_t) output].setAddress ("/outputs/pulse/width/" + std::to_string (output));
        pulseMessages[(std::size_t) output].addInt32 (pulseWidth);
    }

    receiver.addListener (this);
    boardFinder.addListener (this);
    lastRateTime = clock.getMillisecondCounterHiRes();
    startTimer (rateIntervalMs);
}

OscBoard::~OscBoard()
{
    stopTimer();
    receiver.removeListener (this);
    boardFinder.removeListener (this);
    disconnect();
}

void OscBoard::searchForBoard (int sendPortToUse, int receivePortToUse)
{
    // The ports are stored first, since disconnect() uses sendPort and boardFound() later connects
    // with both.
    sendPort = sendPortToUse;
    receivePort = receivePortToUse;
    disconnect();
    boardFinder.start (sendPort, receivePort);
}

bool OscBoard::connect (const juce::String& address, int sendPortToUse, int receivePortToUse)
{
    // A dotted address is ready at once, a host name is looked up in the background; an empty or
    // unknown one, or a port out of range, leaves nothing to send to.
    sender.setTarget (address, sendPortToUse);
    const auto target = sender.getTargetState();
    // A name still being looked up counts as usable, so a true result does not mean that the board
    // has been reached.
    const auto senderUp = isValidPort (sendPortToUse) && (target == OscUdpSender::TargetState::ready ||
                                                          target == OscUdpSender::TargetState::lookingUp);

    if (senderUp && receiver.connectToPort (receivePortToUse))
    {
        const auto numeric = HostResolver::parseNumericIPv4 (address);
        // Bit 32 marks that an address is expected, which keeps a numeric address of 0 (stored as
        // 4294967296) apart from 0 for "accept any sender", the case for a host name. Flag and
        // address share one value, so a reader cannot see one without the other.
        expectedSender.store (numeric.has_value() ? (std::uint64_t (1) << 32) | *numeric : 0);
        connected.store (true);
        return true;
    }

    disconnect();
    return false;
}

void OscBoard::disconnect()
{
    // Cleared first, so that output calls starting from here on return before the target is
    // emptied.
    connected.store (false);
    expectedSender.store (0);
    sender.setTarget ({}, sendPort);
    receiver.disconnect();
}

void OscBoard::setRgbOutput (juce::uint32 argb) noexcept
{
    if (! connected.load())
        return;

    // The casts keep the low byte of each shift and drop alpha: 0xff336699 gives 0x33, 0x66, 0x99.
    const std::uint8_t rgb[3] = { (std::uint8_t) (argb >> 16), (std::uint8_t) (argb >> 8), (std::uint8_t) argb };
    // Held until after the send, because all callers share the one message and another could
    // otherwise change its colour half way.
    const juce::SpinLock::ScopedLockType l (rgbLock);
    rgbMessage.getArgument (0).setBlob (rgb, sizeof (rgb)); // same size: the blob's storage is reused
    sender.send (rgbMessage);
}

void OscBoard::setPulseWidthOutput (int output) noexcept
{
    if (! connected.load() || output < 0 || output > numPulseWidthOutputs)
        return;

    // Needs no lock, as these messages are not changed after the constructor.
    sender.send (pulseMessages[(std::size_t) output]);
}

void OscBoard::setBoardAddress (const juce::String& address)
{
    const juce::ScopedLock l (addressLock);
    boardAddress = address;
}

juce::String OscBoard::getBoardAddress() const
{
    const juce::ScopedLock l (addressLock);
    return boardAddress;
}

void OscBoard::addListener (Listener* listener)
{
    const juce::ScopedLock l (listenerLock);

    // Null and repeated registrations are ignored, so a listener gets each call once.
    if (listener != nullptr && std::find (listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back (listener);
}

void OscBoard::removeListener (Listener* listener)
{
    const juce::ScopedLock l (listenerLock);
    listeners.erase (std::remove (listeners.begin(), listeners.end(), listener), listeners.end());
}

template <typename Call>
void OscBoard::callListeners (Call&& call)
{
    // The lock is held during the calls, so removeListener() on another thread waits until the
    // round is over. Callbacks must not add or remove listeners: the lock is re-entrant and would
    // let them change the list under this loop.
    const juce::ScopedLock l (listenerLock);

    for (auto* listener : listeners)
        call (*listener);
}

void OscBoard::oscMessageReceivedFrom (const OscMessage& message, const juce::String& senderAddress)
{
    if (const auto expected = expectedSender.load(); expected != 0)
    {
        const auto sender = HostResolver::parseNumericIPv4 (senderAddress);

        // The cast strips the marker bit. A sender address that cannot be parsed is rejected as
        // well, and rejected messages do not enter the message rate.
        if (! sender.has_value() || *sender != (std::uint32_t) expected)
        {
            rejectedDatagrams.fetch_add (1);
            return;
        }
    }

    oscMessageReceived (message);
}

void OscBoard::oscMessageReceived (const OscMessage& message)
{
    messageCount.fetch_add (1.0f);
    const auto& address = message.getAddress();

    if (address == "/inputs/analogue")
    {
        analogueCount.fetch_add (1.0f);
        const auto values = readArguments<float, numAnalogueInputs> (message, floatOrZero);
        callListeners ([&] (Listener& l) { l.analogueInputsReceived (*this, values); });
    }
    else if (address == "/imu")
    {
        const auto values = readArguments<float, numImuValues> (message, floatOrZero);
        callListeners ([&] (Listener& l) { l.imuDataReceived (*this, values); });
    }
    else if (address == "/inputs/serial/1")
    {
        constexpr int serialPort = 1;
        // Counted before the blob check, so the serial rate includes messages that are not passed
        // on.
        serialCount.fetch_add (1.0f);

        if (message.getNumArguments() == 1 && message.getArgument (0).getTypeTag() == 'b')
        {
            // The bytes are only sure to exist during the call; a listener that keeps them must
            // copy them.
            const auto& bytes = message.getArgument (0).getBlob();
            callListeners ([&] (Listener& l) { l.serialDataReceived (*this, serialPort, bytes); });
        }
    }
    else if (address == "/ping")
    {
        boardFinder.oscMessageReceived (message);
    }
    else if (address == "/battery")
    {
        const auto volts = message.getNumArguments() > 0 ? floatOrZero (message.getArgument (0)) : 0.0f;
        callListeners ([&] (Listener& l) { l.batteryVoltageReceived (*this, volts); });
    }
    else if (address == "/inputs/digital")
    {
        // Only a non-zero int32 reads as true; a float 1.0 reads as false.
        const auto values = readArguments<bool, numDigitalInputs> (message, [] (const OscArgument& a)
                                                                   { return a.isInt32() && a.getInt32() != 0; });
        callListeners ([&] (Listener& l) { l.digitalInputsReceived (*this, values); });
    }
}

void OscBoard::boardFound (const juce::String& address)
{
    // When the discovered address is not to be used, the reply only triggers the connection, which
    // goes to the address set through setBoardAddress().
    if (useDiscoveredAddress.load())
        setBoardAddress (address);

    const auto target = getBoardAddress();

    // Without the sockets nothing is sent, but the board was found and is reported so.
    connect (target, sendPort, receivePort);
    callListeners ([&] (Listener& l) { l.boardConnected (*this, target); });
}

void OscBoard::noReplyToPing()
{
    // Called from a copy with the lock released, so a listener may add or remove listeners in its
    // callback.
    std::vector<Listener*> toCall;

    {
        const juce::ScopedLock l (listenerLock);
        toCall = listeners;
    }

    for (auto* listener : toCall)
        listener->connectionAttemptFailed (*this);
}

void OscBoard::rateTimerCallback()
{
    const auto now = clock.getMillisecondCounterHiRes();
    const auto elapsed = (float) ((now - lastRateTime) / 1000.0);
    lastRateTime = now;

    // Avoids a division by zero; the counts are left alone and go into the next interval.
    if (elapsed <= 0.0f)
        return;

    // exchange() reads and clears in one step, so a message arriving meanwhile counts towards the
    // next interval. 50 messages in 0.5 s give a rate of 100.
    messageRate.store (messageCount.exchange (0.0f) / elapsed);
    analogueRate.store (analogueCount.exchange (0.0f) / elapsed);
    serialRate.store (serialCount.exchange (0.0f) / elapsed);
}
