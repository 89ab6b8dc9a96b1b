#pragma once

#include <juce_osc/juce_osc.h>

#include <memory>

/**
    Remote control over OSC: listens on a UDP port (8888 in the program) and
    lets other programs switch scenes and arrangements, change scene flags, make
    a scene send its initialiser or exit messages, and set the global mute. It
    acts on the model directly, on the message thread, outside the undo history.
*/
class KorvelOscControl final : private juce::OSCReceiver::Listener<juce::OSCReceiver::MessageLoopCallback>,
                               private juce::MessageListener
{
public:
    static constexpr int defaultPort = 8888;

    /** Listens at once; a port that cannot be had leaves the control deaf, which it says on standard error. */
    explicit KorvelOscControl (int port = defaultPort);
    ~KorvelOscControl() override;

    /** The port listened on (the one the system chose for port 0); -1 when not listening. */
    int getBoundPort() const;

private:
    void oscMessageReceived (const juce::OSCMessage& message) override;
    void oscBundleReceived (const juce::OSCBundle&) override {}
    void handleMessage (const juce::Message& message) override;

    std::unique_ptr<juce::DatagramSocket> socket;
    juce::OSCReceiver receiver { "KorvelOscControl" };

    JUCE_DECLARE_NON_COPYABLE (KorvelOscControl)
};
