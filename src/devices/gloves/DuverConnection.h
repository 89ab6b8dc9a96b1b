#pragma once

#include "core/Engine.h"
#include "devices/gloves/DuverConnectionSettings.h"
#include "devices/gloves/DuverPacketRateCounter.h"
#include "outputs/OscConnection.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

class NetworkInterfaceList;
class SerialDeviceList;

namespace DuverHelpers
{
/** How long a connection waits: for each attempt's answer, and for its serial port to open. */
struct Timeouts
{
    int attemptMs = 200;
    int serialOpenMs = 100;

    /** The engine's, from its options. */
    static Timeouts of (const Engine::Options& options) noexcept
    {
        return { options.duverAttemptTimeoutMs, options.serialOpenTimeoutMs };
    }
};

/** What the connections reach the computer's serial devices and network adapters through. */
struct Machine
{
    SerialDeviceList& serialDevices;
    NetworkInterfaceList& adapters;

    /** The engine's, as it has them now. */
    static Machine of (const Engine& engine) noexcept;
};

/**
    What the waits of a connection sleep on, and how long, shareable between
    the temporary connections of one connect procedure: cancelling it wakes
    every wait at once and makes further attempts give up, so a glove that is
    being removed never holds up the thread that removes it. The connections
    of the procedure reach the computer through the same machine.
*/
class WaitControl
{
public:
    WaitControl (Timeouts waitTimes, Machine machineToUse) noexcept : timeouts (waitTimes), machine (machineToUse) {}

    const Timeouts timeouts;
    const Machine machine;

    void cancel();
    bool isCancelled() const noexcept { return cancelled.load(); }

private:
    friend class Connection;

    std::mutex mutex;
    std::condition_variable signal;
    std::atomic<bool> cancelled { false };
};

/**
    One OSC transport to a 2019 glove (UDP or SLIP over serial) with the
    board's two kinds of synchronous exchange: a command acknowledged by an
    answer of the same address, and a query that returns that answer. Both
    wait a short time per attempt and try again as often as asked.

    Senders wait; the answer arrives on the transport's receiving thread,
    which must never be the one waiting. Exchanges of one connection are made
    from one thread at a time; never from the message thread.
*/
class Connection final : public OscConnection::Listener
{
public:
    enum class ConnectionState
    {
        Disconnected = 0,
        ConnectedWifi = 1,
        ConnectedUsb = 2
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void connectionStateChanged (ConnectionState state, const juce::String& text) = 0;

        /** Every message received, on the transport's receiving thread, with the connection's lock held. */
        virtual void oscMessageReceived (const OscMessage& message) = 0;
    };

    /** One attempt of a command or query, from its sending until answered or found timed out. */
    struct AcknowledgedMessage
    {
        AcknowledgedMessage (const OscMessage& m, std::shared_ptr<OscConnection> t, bool reply)
            : command (m),
              transport (std::move (t)),
              expectsReply (reply)
        {
        }

        const OscMessage command;
        const std::shared_ptr<OscConnection> transport;
        std::atomic<bool> hasTimedOut { false };
        const bool expectsReply;

        // Guarded by the wait control's mutex.
        bool answered = false;
        OscMessage reply;
    };

    static constexpr int handOverSlots = 1024;

    /** Makes the transport (not yet open) on the wait control's machine; waits share the control. */
    Connection (const ConnectionSettings& settings, std::shared_ptr<WaitControl> waits);
    ~Connection() override;

    bool open();
    void close();

    /** Sends without waiting; always true. Any thread. */
    bool send (const OscContent& content);

    /** At most retries + 1 attempts; true once the board answered with the same address. */
    bool sendAcknowledged (const OscMessage& message, int retries);

    /** At most retries + 1 attempts; the answer, or an empty message. */
    OscMessage sendAndWaitForReply (const OscMessage& message, int retries);

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    const ConnectionSettings& getSettings() const noexcept { return settings; }
    const PacketRateCounter& getPacketRateCounter() const noexcept { return packetRateCounter; }
    WaitControl& getWaitControl() noexcept { return *waits; }

    // OscConnection::Listener: the transport's reports, on its receiving thread
    void connectionStateChanged (int state, const juce::String& text) override;

    /** Answers the oldest waiting exchange of the message's address, then hands the message to the listeners. */
    void oscMessageReceived (const OscMessage& message) override;

private:
    /** Registers, sends and waits once; the registration, answered or not. */
    std::shared_ptr<AcknowledgedMessage> attempt (const OscMessage& message, bool expectsReply);
    void registerAttempt (std::shared_ptr<AcknowledgedMessage> registration);

    void answerPending (const OscMessage& message);

    PacketRateCounter packetRateCounter;
    const ConnectionSettings settings;
    std::shared_ptr<WaitControl> waits;
    std::shared_ptr<OscConnection> transport;

    std::mutex listenerLock;
    std::vector<Listener*> listeners;

    // Senders hand registrations over to the receiving thread through this
    // ring without waiting for it; one slot stays free.
    std::mutex senderLock;
    std::array<std::shared_ptr<AcknowledgedMessage>, handOverSlots> handOver;
    std::atomic<int> handOverRead { 0 }, handOverWrite { 0 };

    std::vector<std::shared_ptr<AcknowledgedMessage>> pending; // receiving thread only

    JUCE_DECLARE_NON_COPYABLE (Connection)
};
} // namespace DuverHelpers
