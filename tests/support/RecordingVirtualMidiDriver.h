#pragma once

#include "core/Clock.h"
#include "platform/VirtualMidiDriver.h"

#include <mutex>
#include <vector>

/**
    A virtual MIDI driver for tests, for the engine a test hands it: it records every
    message sent out of its port with the engine clock's time, and lets a test
    play another program sending into the port.
*/
class RecordingVirtualMidiDriver final : public VirtualMidiDriver
{
public:
    struct Message
    {
        juce::uint32 time;
        std::vector<juce::uint8> bytes;
    };

    /** Stamps the messages with the clock's time: the test engine's. */
    explicit RecordingVirtualMidiDriver (Clock& clockToStampWith = Clock::system());
    ~RecordingVirtualMidiDriver() override;

    juce::String getFacilityName() override { return "recording driver"; }
    juce::String getVersion() override { return "recording 1.0"; }
    juce::String getDriverVersion() override { return "recording driver 1.0"; }
    std::unique_ptr<Port> createPort (const juce::String& name, ReceiveCallback onReceive, int maxSysexLength,
                                      bool parseIntoMessages) override;
    int getLastError() override { return lastError; }

    /** Another program sends these bytes into the port: the receive callback runs on the calling thread. */
    void receive (const std::vector<juce::uint8>& bytes);

    std::vector<Message> getSent() const;
    std::vector<std::vector<juce::uint8>> getSentBytes() const;

    /** The bytes of the messages sent from the one with that index (from 0) on. */
    std::vector<std::vector<juce::uint8>> getSentBytesFrom (size_t first) const;
    bool hasOpenPort() const;
    juce::String getPortName() const;

    /** Makes createPort fail with this error code (0: succeed). */
    int failCreationWithError = 0;

    /** Makes sending out of the port fail, setting this error code (0: succeed). */
    int failSendsWithError = 0;

    int maxSysexLengthAsked = 0;
    bool parseAsked = false;

    /** Makes room for this many messages and bytes, so that recording them allocates nothing. */
    void reserve (size_t numMessages, size_t numBytes);

private:
    class RecordingPort;

    Clock& clock;

    struct Record
    {
        juce::uint32 time;
        size_t offset;
        size_t size;
    };

    mutable std::mutex lock;
    std::vector<Record> sent;
    std::vector<juce::uint8> sentBytes;
    RecordingPort* openPort = nullptr;
    ReceiveCallback callback;
    juce::String portName;
    int lastError = 0;
};
