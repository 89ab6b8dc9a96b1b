#pragma once

#include "core/Engine.h"
#include "core/MessageThreadMailbox.h"
#include "outputs/OscControlCommand.h"
#include "outputs/OscReceiver.h"

#include <juce_events/juce_events.h>

/**
    Remote control over OSC: listens on a UDP port (8888 in the program) and
    lets other programs switch scenes and arrangements, change scene flags, make
    a scene send its initialiser or exit messages, and set the global mute. It
    acts on the model directly, on the message thread, outside the undo history.

    Its datagrams are read by the program's own OSC decoder on a receiving
    thread, which passes each request on to the message thread; bundles are
    ignored.
*/
class KorvelOscControl final : private OscReceiver::Listener,
                               private juce::MessageListener
{
public:
    static constexpr int defaultPort = 8888;

    /** Requests waiting for the message thread at most: a flood beyond them is dropped, not queued without end. */
    static constexpr int maxWaitingRequests = 256;

    /**
        Listens at once and acts on the engine's arrangements and project; a
        port that cannot be had leaves the control deaf, which it says on
        standard error.
    */
    explicit KorvelOscControl (Engine& engine, int port = defaultPort);
    ~KorvelOscControl() override;

    /** The port listened on (the one the system chose for port 0); -1 when not listening. */
    int getBoundPort() const;

private:
    void oscMessageReceived (const OscMessage& message) override;
    void handleMessage (const juce::Message& message) override;
    void carryOut (const OscControlCommand& command);

    Engine& engine;

    MessageThreadMailbox<OscControlCommand, maxWaitingRequests> requests { [this] (OscControlCommand& command)
                                                                           { carryOut (command); } };

    OscReceiver receiver { OscReceiver::Bundles::ignored }; // last: its thread stops before the rest goes

    JUCE_DECLARE_NON_COPYABLE (KorvelOscControl)
};
