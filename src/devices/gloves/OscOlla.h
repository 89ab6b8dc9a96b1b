#pragma once

#include "core/Clock.h"
#include "outputs/OscReceiver.h"
#include "outputs/OscUdpSender.h"

#include <juce_events/juce_events.h>

#include <atomic>

/**
    Finds the first-generation glove's OSC I/O board on the local network: it
    broadcasts "/ping", takes the board's address from the reply, tells the
    board to send its data to this computer ("/osc/remote/ip") and reports the
    address. No reply within two seconds is reported too; nothing is retried.

    Replies arrive on the receiver's thread; the outcome is reported on the
    message thread, where start() is called.
*/
class OscOlla : public OscReceiver::Listener,
                private ClockTimer,
                private juce::MessageListener
{
public:
    static constexpr int replyTimeoutMs = 2000;

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void boardFound (const juce::String& boardAddress) = 0;
        virtual void noReplyToPing() = 0;
    };

    /** Posted to the message thread when a ping reply came in. */
    struct OllaMessage final : public juce::Message
    {
        explicit OllaMessage (int k) : kind (k) {}
        const int kind;
    };

    /** Its replies time out by the clock, which must outlive it. */
    explicit OscOlla (Clock& clock);
    ~OscOlla() override;

    /** Listens on the receive port, pings the send port of every board in reach and waits for the reply. */
    void start (int sendPort, int receivePort);

    /** Tells every board in reach to send to this computer's local-network address. */
    void setBoardRemoteAddress();

    /** Handles a ping reply; any thread. */
    void oscMessageReceived (const OscMessage& message) override;

    /** Where pings go; the limited broadcast address unless a test keeps them on this machine. */
    void setBroadcastAddress (const juce::String& address) { broadcastAddress = address; }

    bool isWaiting() const noexcept { return waiting.load(); }
    juce::String getBoardAddress() const;

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

private:
    void timerCallback() override;
    void handleMessage (const juce::Message& message) override;
    void disconnectSockets();

    juce::ListenerList<Listener> listeners;
    juce::String broadcastAddress { "255.255.255.255" };
    std::atomic<bool> waiting { false };
    mutable juce::CriticalSection addressLock;
    juce::String boardAddress;
    int sendPort = 0;
    OscUdpSender sender;
    OscReceiver receiver;

    JUCE_DECLARE_NON_COPYABLE (OscOlla)
};
