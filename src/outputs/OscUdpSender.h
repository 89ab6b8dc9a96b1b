#pragma once

#include "outputs/OscContent.h"
#include "platform/UdpSendSocket.h"

#include <juce_core/juce_core.h>

#include <memory>

class JobThread;
class HostResolver;

/**
    Sends single OSC packets as UDP datagrams, broadcasts allowed: the sending
    end of the OSC output device, of the UDP connection and of the drivers.

    Sending never looks a name up. A stored target given as a dotted address
    is ready at once; a host name is looked up on a thread of its own, and
    until it is found nothing is sent to it. The device thread thus only ever
    sends to a ready address.
*/
class OscUdpSender
{
public:
    /** What became of the stored target. */
    enum class TargetState
    {
        noHost,      // no host given: nothing is sent, and nothing is wrong
        lookingUp,   // a host name is being looked up
        ready,       // sends go out
        invalidPort, // the port is outside 1 to 65535
        unknownHost  // the host name could not be found
    };

    /** A sender that belongs to no engine: it sends to dotted addresses, and a host name given it is not found. */
    OscUdpSender();

    /** Looks host names up with the resolver given, on the look-up thread given; both outlive the sender. */
    OscUdpSender (HostResolver& resolverToUse, JobThread& lookUpsToUse);

    ~OscUdpSender();

    /**
        Encodes the packet and writes it as one datagram to a dotted IPv4
        address, never to a name (nothing is looked up here); true when all of
        it went out. Any thread.
    */
    bool sendTo (const OscContent& content, const juce::String& host, int port);

    /** Stores the target; a host name is looked up in the background. Not for the device thread. */
    void setTarget (const juce::String& host, int port);
    juce::String getTargetHost() const;
    int getTargetPort() const;
    TargetState getTargetState() const noexcept;

    /** Waits until the stored target is no longer being looked up; false when the time ran out first. */
    bool waitWhileLookingUp (int timeoutMs) const;

    /** Sends to the stored target once it is ready: no look-up, no lock, no allocation below 1 KB. Any thread. */
    bool send (const OscContent& content);

private:
    struct Target;

    bool sendTo (const OscContent& content, const UdpEndpoint& endpoint);

    HostResolver* const resolver = nullptr; // with the look-ups: none for a sender that belongs to no engine
    JobThread* const lookUps = nullptr;
    std::shared_ptr<Target> target; // shared with a look-up that may outlive the sender
    UdpSendSocket socket;

    JUCE_DECLARE_NON_COPYABLE (OscUdpSender)
};
