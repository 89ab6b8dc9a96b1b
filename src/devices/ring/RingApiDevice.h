#pragma once

#include "devices/ring/BleTransport.h"
#include "devices/ring/PacketStream.h"

#include <memory>
#include <mutex>

namespace halo
{
/**
    The link to one ring: connects it through the adapter, sets its API
    characteristic up for notifications as the adapter reports each step
    (services, characteristics, notifications) in its tree, turns the bytes
    the ring notifies into Ring API messages for its owner, and sends the
    owner's messages through a packet stream cut to the link's payload size.

    Made, used and destroyed on the message thread. Messages reach the owner
    on the thread that delivers notifications; none arrives once the device is
    destroyed, even from a connection that was still being made.
*/
class RingApiDevice final : private juce::ValueTree::Listener
{
public:
    using MessageCallback = std::function<void (RingApi::Query query, std::span<const std::byte> payload)>;

    /** Starts connecting the ring the transport names; its streams time out by the clock. */
    RingApiDevice (Clock& clock, std::unique_ptr<BleTransport> transport, MessageCallback onMessage);
    ~RingApiDevice() override;

    /** Queue messages to the ring; dropped when the stream has no room. */
    bool sendQuery (RingApi::Query query);
    bool sendQueryWithPayload (RingApi::Query query, std::span<const std::byte> payload);

    BleTransport& getTransport() noexcept { return *transport; }
    PacketStream& getPacketStream() noexcept { return *packetStream; }

private:
    /**
        What the adapter's callbacks reach the device through: the destructor
        and a change of stream swap it under its lock, so a notification being
        delivered finishes before anything it uses goes.
    */
    struct Link
    {
        std::mutex mutex;
        PacketStream* stream = nullptr;
    };

    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;

    std::unique_ptr<PacketStream> makeStream (std::size_t chunkSize);
    void messageReceived (std::span<const std::byte> message);
    static void postRequest (juce::ValueTree target, const juce::Identifier& type);

    Clock& clock;
    std::unique_ptr<BleTransport> transport;
    std::shared_ptr<Link> link = std::make_shared<Link>();
    MessageCallback onMessage;
    std::unique_ptr<PacketStream> packetStream;
    juce::ValueTree node;

    JUCE_DECLARE_NON_COPYABLE (RingApiDevice)
};
} // namespace halo
