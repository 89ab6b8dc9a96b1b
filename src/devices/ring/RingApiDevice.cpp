/*
 * Brings up the link to a ring and carries messages both ways. The constructor starts the
 * connection and listens to the adapter's node; after that, tree changes drive each step:
 * is_connected asks for the services, SERVICES_DISCOVERED for the characteristics, and the API
 * characteristic for its notifications. A new max_pdu_size swaps in a stream cut to that size.
 * Notified bytes go through the shared link into the current stream, which hands messages to
 * messageReceived and so to the owner.
 */
#include "devices/ring/RingApiDevice.h"

#include "devices/ring/BleIDs.h"

#include <juce_events/juce_events.h>

namespace halo
{
namespace ids = BleIDs;

namespace
{
const juce::Uuid apiCharacteristic (RingApi::characteristicUuid);
} // namespace

RingApiDevice::RingApiDevice (Clock& clockToUse, std::unique_ptr<BleTransport> transportToUse, MessageCallback callback)
    : clock (clockToUse),
      transport (std::move (transportToUse)),
      onMessage (std::move (callback))
{
    jassert (transport != nullptr);

    BleDevice::Callbacks callbacks;

    // Holds the shared link, not the device: a late call still finds a living mutex, and a null
    // stream once the device is gone.
    callbacks.onValueChanged = [link = link] (const juce::Uuid& characteristic, std::span<const std::byte> value)
    {
        const std::lock_guard lock (link->mutex);

        if (link->stream != nullptr && characteristic == link->stream->getCharacteristic())
            link->stream->receive (value);
    };

    // Answers come on the stack's threads while the adapter holds its connection lock, which a write
    // waits for while the stream's lock is held: they are taken on the message thread, where writes go.
    callbacks.onWriteComplete = [weakLink = std::weak_ptr<Link> (link)] (const juce::Uuid& characteristic, bool success)
    {
        juce::MessageManager::callAsync (
            [weakLink, characteristic, success]
            {
                if (const auto current = weakLink.lock())
                    if (current->stream != nullptr && characteristic == current->stream->getCharacteristic())
                        current->stream->writeFinished (success);
            });
    };

    // Set without the lock, as the callbacks that read it are handed out only by connect() below.
    packetStream = makeStream (PacketStream::defaultChunkSize);
    link->stream = packetStream.get();

    transport->connect (std::move (callbacks));
    node = transport->getNode();
    node.addListener (this);
}

RingApiDevice::~RingApiDevice()
{
    node.removeListener (this);

    {
        const std::lock_guard lock (link->mutex);
        // A notification in progress ends before the lock is gained; later ones find null and do
        // nothing, so the stream can be destroyed further down.
        link->stream = nullptr;
    }

    // Also while the link is still coming up: the adapter would otherwise keep trying, for nobody.
    transport->disconnect();
    packetStream = nullptr;
}

std::unique_ptr<PacketStream> RingApiDevice::makeStream (std::size_t chunkSize)
{
    return std::make_unique<PacketStream> (
        clock, apiCharacteristic, *transport,
        [this] (std::span<const std::byte> message) { messageReceived (message); }, chunkSize);
}

bool RingApiDevice::sendQuery (RingApi::Query query) { return packetStream->sendQuery (query); }

bool RingApiDevice::sendQueryWithPayload (RingApi::Query query, std::span<const std::byte> payload)
{
    return packetStream->sendQueryWithPayload (query, payload);
}

void RingApiDevice::messageReceived (std::span<const std::byte> message)
{
    const auto header =
        RingApi::Query::fromBytes ({ reinterpret_cast<const std::uint8_t*> (message.data()), message.size() });

    // Shorter than a header: no message.
    if (header.has_value() && onMessage)
        onMessage (*header, message.subspan (RingApi::headerSize));
}

//==============================================================================
void RingApiDevice::postRequest (juce::ValueTree target, const juce::Identifier& type)
{
    // The append is itself the request: listeners hear of the new child before appendChild
    // returns. It is taken out again at once, so that spent requests do not pile up in the tree.
    juce::ValueTree request (type);
    target.appendChild (request, nullptr);
    target.removeChild (request, nullptr);
}

void RingApiDevice::valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property)
{
    // Changes in the trees below the node are reported here too; only the ring's own properties
    // count.
    if (changed != node)
        return;

    if (property == ids::is_connected)
    {
        postRequest (node, ids::DISCOVER_SERVICES);
    }
    else if (property == ids::max_pdu_size)
    {
        const auto size = (int) node[ids::max_pdu_size];

        // Nothing fits a link that carries no byte.
        if (size < 1)
            return;

        auto replacement = makeStream ((std::size_t) size);
        replacement->takeOverFrom (*packetStream);

        {
            const std::lock_guard lock (link->mutex);
            link->stream = replacement.get();
        }

        // The old stream dies here, after the link points at its successor; taking the lock above
        // made a notification still using it finish first.
        packetStream = std::move (replacement);
    }
}

void RingApiDevice::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child)
{
    if (child.hasType (ids::SERVICES_DISCOVERED))
    {
        const auto service = node.getChildWithProperty (ids::uuid, juce::String (RingApi::serviceUuid));

        if (service.isValid())
            postRequest (service, ids::DISCOVER_CHARACTERISTICS);
    }
    else if (child.hasType (ids::CHARACTERISTIC))
    {
        // Compared as parsed UUIDs, so letter case and dashes do not matter, whereas the service
        // lookup above compares the text as it stands.
        if (juce::Uuid (child[ids::uuid].toString()) == apiCharacteristic)
            postRequest (child, ids::ENABLE_NOTIFICATIONS);
    }
}
} // namespace halo
