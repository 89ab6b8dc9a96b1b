/*
 * Hands out a port whose sends are logged in the driver, and plays incoming bytes through the
 * callback given when the port was created. The log is one flat byte vector plus a record of time,
 * offset and size per message, from which the getters rebuild separate messages. One mutex guards
 * the log, the open port and the callback. A port refers back to its driver, so the driver must
 * outlive it.
 */
#include "support/RecordingVirtualMidiDriver.h"

#include "core/Clock.h"

class RecordingVirtualMidiDriver::RecordingPort final : public VirtualMidiDriver::Port
{
public:
    explicit RecordingPort (RecordingVirtualMidiDriver& d) : driver (d) {}

    ~RecordingPort() override
    {
        const std::lock_guard<std::mutex> sl (driver.lock);

        // Only the port registered last clears the pointer: if a second was created before the
        // first goes, the second stays open.
        if (driver.openPort == this)
            driver.openPort = nullptr;
    }

    bool sendData (const juce::uint8* data, int size) override
    {
        const std::lock_guard<std::mutex> sl (driver.lock);

        if (driver.failSendsWithError != 0)
        {
            // A failed send logs nothing and leaves its code for getLastError.
            driver.lastError = driver.failSendsWithError;
            return false;
        }

        // The offset is the byte count before this message is appended, so the record must come
        // first: after messages of 3 and 2 bytes, the next gets offset 5.
        driver.sent.push_back ({ driver.clock.getMillisecondCounter(), driver.sentBytes.size(), (size_t) size });
        driver.sentBytes.insert (driver.sentBytes.end(), data, data + size);
        return true;
    }

    RecordingVirtualMidiDriver& driver;
};

RecordingVirtualMidiDriver::RecordingVirtualMidiDriver (Clock& clockToStampWith) : clock (clockToStampWith) {}

RecordingVirtualMidiDriver::~RecordingVirtualMidiDriver() = default;

std::unique_ptr<VirtualMidiDriver::Port> RecordingVirtualMidiDriver::createPort (const juce::String& name,
                                                                                 ReceiveCallback onReceive,
                                                                                 int maxSysexLength,
                                                                                 bool parseIntoMessages)
{
    const std::lock_guard<std::mutex> sl (lock);
    // Noted before the failure check, so a test can see what was asked for even when creation
    // fails.
    maxSysexLengthAsked = maxSysexLength;
    parseAsked = parseIntoMessages;

    if (failCreationWithError != 0)
    {
        lastError = failCreationWithError;
        return nullptr;
    }

    auto port = std::make_unique<RecordingPort> (*this);
    // This is a plain pointer; the caller owns the port, and its destructor resets the pointer.
    openPort = port.get();
    callback = std::move (onReceive);
    portName = name;
    return port;
}

void RecordingVirtualMidiDriver::receive (const std::vector<juce::uint8>& bytes)
{
    RecordingPort* port = nullptr;
    ReceiveCallback cb;

    {
        // Port and callback are copied under the lock and called after it is released. The mutex
        // is not recursive, so a callback that sends out of the port would otherwise lock it twice
        // on one thread.
        const std::lock_guard<std::mutex> sl (lock);
        port = openPort;
        cb = callback;
    }

    if (port != nullptr && cb)
        cb (*port, bytes.data(), (int) bytes.size());
}

std::vector<RecordingVirtualMidiDriver::Message> RecordingVirtualMidiDriver::getSent() const
{
    const std::lock_guard<std::mutex> sl (lock);
    std::vector<Message> messages;

    for (const auto& r : sent)
    {
        const auto* first = sentBytes.data() + r.offset;
        messages.push_back ({ r.time, std::vector<juce::uint8> (first, first + r.size) });
    }

    return messages;
}

void RecordingVirtualMidiDriver::reserve (size_t numMessages, size_t numBytes)
{
    const std::lock_guard<std::mutex> sl (lock);
    // Both numbers are totals that include what is already logged, not room added to it.
    sent.reserve (numMessages);
    sentBytes.reserve (numBytes);
}

std::vector<std::vector<juce::uint8>> RecordingVirtualMidiDriver::getSentBytes() const
{
    std::vector<std::vector<juce::uint8>> bytes;

    // getSent takes the lock itself, so this method must not hold it.
    for (auto& m : getSent())
        bytes.push_back (m.bytes);

    return bytes;
}

std::vector<std::vector<juce::uint8>> RecordingVirtualMidiDriver::getSentBytesFrom (size_t first) const
{
    const std::lock_guard<std::mutex> sl (lock);
    std::vector<std::vector<juce::uint8>> bytes;

    // An index past the end is cut to the number of messages: with 3 sent, 5 gives an empty
    // result.
    for (auto r = sent.begin() + (long) std::min (first, sent.size()); r != sent.end(); ++r)
        bytes.emplace_back (sentBytes.data() + r->offset, sentBytes.data() + r->offset + r->size);

    return bytes;
}

bool RecordingVirtualMidiDriver::hasOpenPort() const
{
    const std::lock_guard<std::mutex> sl (lock);
    return openPort != nullptr;
}

juce::String RecordingVirtualMidiDriver::getPortName() const
{
    const std::lock_guard<std::mutex> sl (lock);
    return portName;
}
