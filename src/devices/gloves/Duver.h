#pragma once

#include "core/Clock.h"
#include "devices/Battery.h"
#include "devices/gloves/DuverConnection.h"
#include "devices/gloves/DuverMessages.h"

#include "core/ArgbColour.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

/**
    The 2019 glove's board as its device talks to it: sorts what the board
    sends by address into Listener calls, sends the LED and vibration
    commands, measures the round trip with "/echo" and carries out the
    connect procedure (on Wi-Fi, telling the glove where to send first).
*/
class Duver final : public DuverHelpers::Connection::Listener,
                    private ClockTimer
{
public:
    using Sensors = DuverMessages::Sensors;
    using ConnectionState = DuverHelpers::Connection::ConnectionState;

    /** Called on the transport's receiving thread with the board's lock held, except where noted. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void quaternionReceived (const Quaternion& q) = 0;
        virtual void sensorsReceived (const Sensors& sensors) = 0;
        virtual void batteryReceived (const Battery& battery) = 0;
        virtual void echoReceived (double roundTripMs) = 0;
        virtual void oscPassThrough (Duver& duver, const OscMessage& message) = 0;

        /** On the receiving thread, or on the thread that called connect. */
        virtual void connectionStateChanged (ConnectionState state, const juce::String& text) = 0;
    };

    /** Waits of the connect procedure share the given control, so that cancelling it ends them. */
    Duver (Clock& clock, const DuverHelpers::ConnectionSettings& settings,
           std::shared_ptr<DuverHelpers::WaitControl> waits);
    ~Duver() override;

    /**
        Opens the transport; on Wi-Fi tells the glove where to send first, and
        on failure reports Disconnected with the reason, and gives the
        performer's sentence for it in whyNot. Blocks for the hand-shake:
        never on the message thread.
    */
    bool connect (juce::String* whyNot = nullptr);
    void close();

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    // Sent without waiting, from any thread.
    void setLedColour (ArgbColour colour);
    void setLedColourWithRamp (ArgbColour colour, float parameter);
    void flashLed (ArgbColour colour, float parameter);
    void blinkLed (ArgbColour colour, float parameter);
    void setHapticEffect (int effect);

    /** The board's answer to a query, with no retry; empty when none came. Never on the message thread. */
    OscMessage sendAndWaitForReply (const OscMessage& message);

    /** Sends "/echo" at this period from now on. Message thread. */
    void startEcho (int periodMs) { startTimer (periodMs); }

    int getNumMessagesReceived() const noexcept { return messagesReceived.load(); }
    DuverHelpers::Connection& getConnection() noexcept { return *connection; }
    const DuverHelpers::ConnectionSettings& getSettings() const noexcept { return connection->getSettings(); }

    /**
        Tells a glove on Wi-Fi the local address on its network and the port
        to send to (the settings' first receive port + its last address byte,
        stored into the settings).
        False when that port cannot be had (the glove is then told nothing:
        its data would go to whoever holds the port), no local adapter is on
        its network or it did not acknowledge both in five passes; whyNot
        then says which, as a sentence for the performer. Blocks: never on
        the message thread.
    */
    static bool configureSendAddress (DuverHelpers::ConnectionSettings& settings,
                                      std::shared_ptr<DuverHelpers::WaitControl> waits, juce::String* whyNot = nullptr);

    /** The sentence for a glove whose stream port another program holds. */
    static juce::String describeStreamPortInUse (const DuverHelpers::ConnectionSettings& settings);

    // DuverHelpers::Connection::Listener, on the transport's receiving thread
    void connectionStateChanged (ConnectionState state, const juce::String& text) override;

    /** Sorts a message by address into the listeners' calls. */
    void oscMessageReceived (const OscMessage& message) override;

private:
    void timerCallback() override;
    void notifyState (ConnectionState state, const juce::String& text);

    Clock& clock;
    std::shared_ptr<DuverHelpers::WaitControl> waits;
    std::shared_ptr<DuverHelpers::Connection> connection;
    std::atomic<int> messagesReceived { 0 };

    std::mutex listenerLock;
    std::vector<Listener*> listeners;

    JUCE_DECLARE_NON_COPYABLE (Duver)
};
