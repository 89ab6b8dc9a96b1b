/*
 * Finds the device's node in the adapter's tree by address and passes connecting, writing and
 * disconnecting on for it; connect has to succeed first, since the other calls act on the node it
 * keeps.
 */
#include "devices/ring/BleTransport.h"

#include "devices/ring/BleIDs.h"

namespace halo
{
BleTransport::BleTransport (BleAdapter& adapterToUse, juce::String addressToUse)
    : adapter (&adapterToUse),
      address (std::move (addressToUse))
{
}

bool BleTransport::connect (BleDevice::Callbacks callbacks)
{
    auto* current = adapter.get();

    if (current == nullptr)
        return false;

    node = current->tree.getChildWithProperty (BleIDs::address, address);

    if (! node.isValid() || ! node.hasType (BleIDs::BLUETOOTH_DEVICE))
    {
        // The lookup may have hit a child of another type; cleared, so that later writes and
        // disconnects skip it.
        node = {};
        return false;
    }

    current->connect (node, std::move (callbacks));
    return true;
}

void BleTransport::writeChunk (const juce::Uuid& characteristic, std::span<const std::byte> chunk)
{
    if (auto* current = adapter.get(); current != nullptr && node.isValid())
        current->write (node, characteristic, chunk);
}

void BleTransport::disconnect()
{
    if (auto* current = adapter.get(); current != nullptr && node.isValid())
        current->disconnect (node);
}
} // namespace halo
