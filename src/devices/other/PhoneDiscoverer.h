#pragma once

#include "core/ClockMultiTimer.h"
#include "core/Engine.h"
#include "core/GracePeriodReclaimer.h"
#include "devices/DiscoveredDeviceManager.h"
#include "outputs/OscReceiver.h"

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

/**
    Where the phone discovery's datagrams go. The program sends them over
    UDP; a test hands its engine a double that records them, so that no test
    sends a call-out to a real network's broadcast address.
*/
class PhoneDatagramSender
{
public:
    virtual ~PhoneDatagramSender() = default;

    virtual void send (const OscMessage& message, const juce::String& host, int port) = 0;
};

/**
    Finds the phones that run the Sondi app on the local networks: every 3 s
    it calls out "/whos/there" to each network's broadcast address, lists
    each phone that answers with "/phone/info" (and forgets one silent for
    more than 10 s), asks it to stream, relays the phones' data messages to
    the phone devices on the receive thread, and sends the devices' commands
    back to a phone. One per engine, made by the first phone device; made, it
    binds and sends nothing until start().
*/
class PhoneDiscoverer final : public DiscoveredDeviceManager,
                              private OscReceiver::Listener,
                              private ClockMultiTimer
{
public:
    /** The UDP ports of the exchange; tests move them away from ports in use before the instance is made. */
    struct Ports
    {
        int phone = 24990;   // where phones listen for the call-out and for commands
        int answers = 24991; // where their answers and data come
    };

    /** Hears the phones' data messages, on the receive thread. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void phoneMessageReceived (const OscMessage& message) = 0;
    };

    static constexpr int callOutIntervalMs = 3000;
    static constexpr int bindRetryIntervalMs = 1500;
    static constexpr int maxSilenceSeconds = 10;
    static constexpr int copiesPerCallOut = 5;

    ~PhoneDiscoverer() override;

    KORVEL_DECLARE_SERVICE (PhoneDiscoverer)

    /** Binds the answer port and starts calling out; a second call does nothing. Message thread. */
    void start();

    /** Whether start() has been called. Message thread. */
    bool isStarted() const noexcept { return started; }

    /** The ports of the engine's options (Engine::Options::phones), or the phones' own. Message thread. */
    Ports getPorts() const noexcept;

    /**
        The one address (host order) "/whos/there" goes to, naming it, in
        place of every network's broadcast address, so that a simulated phone
        on this machine can be found; 0 for the broadcasts. The engine's
        options hold it.
    */
    std::uint32_t getCallOutTarget() const noexcept;

    /** Message thread. After removeListener returns, the listener is called no more. */
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    /** Commands to a listed phone, to each of its addresses; nothing for a phone not listed. Message thread. */
    void sendMeData (const juce::String& phoneId);
    void sendSetForwards (const juce::String& phoneId, float heading);
    void sendColour (const juce::String& phoneId, juce::uint32 argb);
    void sendVibrate (const juce::String& phoneId, int pattern);

    /** A flood of answers, or of made-up phone ids, grows nothing without bound: at most this many answers wait for
        the message thread (the rest are dropped and counted) and at most this many phones are listed. */
    static constexpr int maxWaitingAnswers = 64;
    static constexpr int maxPhones = 32;

    /** A phone is reached at the addresses of its latest answers, at most this many (a phone on two networks
        answers from both); the oldest goes when another answers. */
    static constexpr int maxAddressesPerPhone = 4;

    /** However many answers come for a phone, and from wherever, it is asked for data at most this many times a
        second, only where one of its kept addresses answered: made-up answers cannot turn into a flood of requests. */
    static constexpr int maxDataRequestsPerSecond = 2;

    int getNumWaitingAnswers() const noexcept { return waitingAnswers.load(); }
    std::uint64_t getNumDroppedAnswers() const noexcept { return droppedAnswers.load(); }

    bool hasPhone (const juce::String& phoneId) const;

    /** One tick: forgets silent phones, then calls out on every local network. Message thread. */
    void tick();

    /**
        A phone's answer, as it came from the address: lists or refreshes the
        phone under that address (its latest) and asks it for data. Message
        thread.
    */
    void handleAnswer (const juce::String& phoneId, const juce::String& fromAddress, const juce::String& name);

    bool isListening() const noexcept { return listening.load(); }

    /** While the answer port cannot be bound, the sentence that says why; empty otherwise. Message thread. */
    juce::String getProblem() const override;

    /** The port the answers come to (the one the system chose, when asked for port 0); -1 when not listening. */
    int getAnswerPort() const { return receiver.getBoundPort(); }

private:
    explicit PhoneDiscoverer (Engine& engineToServe);

    Engine& engine; // the one it serves, whose options name its ports

    enum TimerIds
    {
        callOutTimer = 1,
        bindRetryTimer = 2
    };

    void timerCallback (int timerId) override;
    void bindAnswerPort();
    void callOut();
    void sendToPhone (const juce::String& phoneId, const OscMessage& message);
    bool mayAskForData (const juce::String& phoneId);
    void send (const OscMessage& message, const juce::String& host, int port) const;

    void oscMessageReceived (const OscMessage& message) override;
    void oscMessageReceivedFrom (const OscMessage& message, const juce::String& senderAddress) override;

    using ListenerList = std::vector<Listener*>;

    // The receive thread relays through the published list without waiting; a removal waits until no relay
    // can still be using the list it replaced.
    GracePeriodReclaimer listenerReclaimer;
    std::atomic<const ListenerList*> publishedListeners { nullptr };
    std::shared_ptr<const ListenerList> ownedListeners;

    bool started = false;
    std::atomic<bool> listening { false };
    bool bindFailureReported = false;

    // When each listed phone was last asked for data after an answer, newest last; message thread.
    std::map<juce::String, std::deque<juce::int64>> dataRequests;

    // Answers wait for the message thread in a bounded number, so a flood of them cannot grow the queue.
    std::atomic<int> waitingAnswers { 0 };
    std::atomic<std::uint64_t> droppedAnswers { 0 };

    JUCE_DECLARE_WEAK_REFERENCEABLE (PhoneDiscoverer)
    // Made here, on the message thread: the receive thread only copies it.
    const juce::WeakReference<PhoneDiscoverer> weakThis { this };

    OscReceiver receiver; // last: its thread stops before the rest goes

    JUCE_DECLARE_NON_COPYABLE (PhoneDiscoverer)
};
