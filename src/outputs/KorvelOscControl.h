#pragma once

#include "core/Engine.h"
#include "core/MessageThreadMailbox.h"
#include "outputs/OscControlCommand.h"
#include "outputs/OscControlRequests.h"
#include "outputs/OscReceiver.h"

#include <array>
#include <atomic>

/**
    Remote control over OSC: listens on a UDP port (8888 in the program) and
    lets other programs switch scenes and arrangements, change scene flags, make
    a scene send its initialiser or exit messages, and set the global mute. It
    acts on the model directly, on the message thread, outside the undo history.

    Its datagrams are read by the program's own OSC decoder on a receiving
    thread, which hands its requests on to the message thread in the order
    they came, each run of one kind joined into one step (see
    OscControlRequests), so that each acts on what the requests before it
    left and a flood leaves no queue of switches behind; bundles are
    ignored. A message it cannot take (an address it does not answer, one
    of its addresses with arguments it does not take, bytes that are no OSC
    message) is ignored too, and the user is told in a notice what came and
    what the address takes: once for each address, once for all the
    addresses not answered, and once for the unreadable, so that a sender
    that repeats its mistake does not bury the screen. The notice asks
    nothing: it leaves the keys and menus to the user (Alerts::tell).
*/
class KorvelOscControl final : private OscReceiver::Listener
{
public:
    static constexpr int defaultPort = 8888;

    /**
        Listens at once and acts on the engine's arrangements and project; a
        port that cannot be had leaves the control deaf, which it says on
        standard error.
    */
    explicit KorvelOscControl (Engine& engine, int port = defaultPort);
    ~KorvelOscControl() override;

    /** The port listened on (the one the system chose for port 0); -1 when not listening. */
    int getBoundPort() const;

    /**
        Hands a request on to the message thread as the receiving thread does
        with what it reads, to be carried out when the message thread next
        takes what waits; a test hands requests over here to choose how late
        they are taken. One thread at a time hands requests over.
    */
    void handOver (const OscControlCommand& command);

private:
    /** A message ignored for a reason not told before, as the receiving thread copies it without allocating. */
    struct IgnoredMessage
    {
        int reason = 0; // the address's kind (as an int), or one of the two reasons below
        std::array<char, 64> address {};
        std::array<char, 16> typeTags {};
    };

    static constexpr int unansweredAddress = 11, unreadableMessage = 12;

    void oscMessageReceived (const OscMessage& message) override;
    void carryOut (const OscControlRequests::Step& step);
    void setSceneFlags (const OscControlRequests::SceneFlags& flags);
    void noteIgnored (const OscMessage& message);
    void tell (const IgnoredMessage& ignored);

    Engine& engine;

    // The requests in their order, taken on the message thread after a wake-up.
    OscControlRequests waiting;
    MessageThreadMailbox<char, 0> wakeUp { {},
                                           [this] { waiting.take ([this] (const auto& step) { carryOut (step); }); } };

    // The reasons told so far, one bit each: each is told once, whatever comes after.
    std::atomic<std::uint32_t> toldReasons { 0 };
    MessageThreadMailbox<IgnoredMessage, 16> ignoredMessages { [this] (IgnoredMessage& ignored) { tell (ignored); } };

    OscReceiver receiver { OscReceiver::Bundles::ignored }; // last: its thread stops before the rest goes

    JUCE_DECLARE_NON_COPYABLE (KorvelOscControl)
};
