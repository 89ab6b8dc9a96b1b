/*
 * Keeps a history of the messages and state changes its listener callbacks deliver, under one
 * mutex, and signals one condition variable after each addition. The waiting methods test that
 * whole history, so an event that came before the wait counts too. The getters hand out copies,
 * which stay valid while more events arrive.
 */
#pragma once

#include "outputs/OscConnection.h"
#include "outputs/OscReceiver.h"

#include <condition_variable>
#include <mutex>
#include <ostream>
#include <vector>

/** Records what an OSC receiver or connection reports, and lets a test wait for it. */
class OscRecorder : public OscReceiver::Listener, public OscConnection::Listener
{
public:
    struct StateChange
    {
        int state;
        juce::String message;

        bool operator== (const StateChange& other) const { return state == other.state && message == other.message; }

        /* GoogleTest finds this by argument-dependent lookup and prints a readable pair when a
           comparison fails. */
        friend void PrintTo (const StateChange& change, std::ostream* os)
        {
            *os << "{ " << change.state << ", \"" << change.message << "\" }";
        }
    };

    void oscMessageReceived (const OscMessage& message) override
    {
        const std::lock_guard<std::mutex> l (lock);
        messages.push_back (message);
        changed.notify_all();
    }

    void connectionStateChanged (int state, const juce::String& message) override
    {
        const std::lock_guard<std::mutex> l (lock);
        states.push_back ({state, message});
        changed.notify_all();
    }

    /** Waits until a message with this address has arrived; false after the time-out. */
    bool waitForAddress (const std::string& address, int timeoutMs = 5000)
    {
        std::unique_lock<std::mutex> l (lock);
        /* The condition is tested under the lock before the first sleep, so a message already
           recorded returns at once. A repeat of the same address cannot be awaited this way. */
        return changed.wait_for (l, std::chrono::milliseconds (timeoutMs),
                                 [&]
                                 {
                                     for (auto& m : messages)
                                         if (m.getAddress() == address)
                                             return true;
                                     return false;
                                 });
    }

    bool waitForStates (std::size_t count, int timeoutMs = 5000)
    {
        std::unique_lock<std::mutex> l (lock);
        /* Counts from the recorder's creation: after one change, waiting for the next takes a
           count of 2. */
        return changed.wait_for (l, std::chrono::milliseconds (timeoutMs), [&] { return states.size() >= count; });
    }

    std::vector<OscMessage> getMessages() const
    {
        const std::lock_guard<std::mutex> l (lock);
        return messages;
    }

    std::vector<std::string> getAddresses() const
    {
        /* Takes no lock here, because getMessages() locks and std::mutex is not recursive. */
        std::vector<std::string> addresses;
        for (auto& m : getMessages())
            addresses.push_back (m.getAddress());
        return addresses;
    }

    std::vector<StateChange> getStates() const
    {
        const std::lock_guard<std::mutex> l (lock);
        return states;
    }

private:
    /* Mutable so that the const getters can lock it. */
    mutable std::mutex lock;
    std::condition_variable changed;
    std::vector<OscMessage> messages;
    std::vector<StateChange> states;
};
