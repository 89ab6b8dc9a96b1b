#pragma once

#include "core/Engine.h"
#include "outputs/OscMessage.h"
#include "outputs/OscUdpSender.h"
#include "outputs/OutputDevice.h"

#include <atomic>

/**
    The OSC output device: sends one OSC message over UDP for every value that
    reaches it. The user writes the message as one line, an address and fixed
    arguments, in which "$" marks where the value goes. The target is an
    address and port of the output's own, or a named destination of the
    application's list.
*/
class OscOutputDevice final : public OutputDevice
{
public:
    enum TargetKind
    {
        ownTarget = 1,
        namedDestination = 2
    };

    /** Reads the engine's named destinations and settings, and looks host names up with its resolver. */
    OscOutputDevice (const juce::ValueTree& node, Engine& engine);
    ~OscOutputDevice() override;

    void refreshFromTree() override;
    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property) override;

    /** Sends the message with the value in its slot. Device thread. */
    void sendValueToOutput (float value) override;

    /**
        Sets the target. A dotted address is ready at once; a host name is
        looked up in the background, and the output sends nothing until it is
        found. A port outside 1 to 65535 makes the output send nothing until a
        valid one is set.
    */
    void setDestination (const juce::String& host, int port);

    /** Takes the target from the node or from the named destination, by the output's type. */
    void updateDestination();

    /** Rebuilds the message from the line in AddressPattern. */
    void parseAddressPattern();

    /** True while values go out: the target has a valid port and a host that was found. */
    bool isDestinationValid() const;
    OscUdpSender::TargetState getDestinationState() const noexcept { return sender.getTargetState(); }

    /**
        What keeps the output from sending, as the performer is shown it:
        "Socket error: failed to find host: " with the host, or "Socket error:
        invalid port: " with the port; empty while the output sends, while a
        name is still being looked up, and when no destination is chosen.
    */
    juce::String getDestinationError() const;

    juce::String getTargetHost() const;
    int getTargetPort() const;

    /** Waits until the target's host name has been looked up; false when the time ran out first. */
    bool waitForDestination (int timeoutMs) const { return sender.waitWhileLookingUp (timeoutMs); }

private:
    OscUdpSender sender;
    OscMessage message;
    juce::String addressText;
    int valueArgumentIndex = -1;
    juce::CriticalSection lock; // the message and the value slot, between parse and send

    std::atomic<int> sendValueType { 0 };
    std::atomic<int> outputType { ownTarget };
    std::atomic<bool> insertValue { true };
    juce::ValueTree destinationList;
};
