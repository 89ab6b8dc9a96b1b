#pragma once

#include "devices/ring/BleAdapter.h"
#include "devices/ring/ChunkWriter.h"

namespace halo
{
/**
    One device's link through the adapter: connecting its node, writing to
    its characteristics and disconnecting it. Message thread only. Once the
    adapter has gone, every call does nothing.
*/
class BleTransport final : public ChunkWriter
{
public:
    /** The address in the adapter's text form. */
    BleTransport (BleAdapter& adapter, juce::String address);

    /**
        Finds the adapter's device node of the address, keeps it, and asks the
        adapter to connect it with the callbacks. False when the adapter lists
        no such device (the node then stays invalid).
    */
    bool connect (BleDevice::Callbacks callbacks);

    /** Queues a write of the bytes to the characteristic of the kept node. */
    void writeChunk (const juce::Uuid& characteristic, std::span<const std::byte> chunk) override;

    /** Ends the kept node's connection, or calls off one still being made. */
    void disconnect();

    const juce::String& getAddress() const noexcept { return address; }

    /** The device node; invalid until connect found it. */
    const juce::ValueTree& getNode() const noexcept { return node; }

    BleAdapter* getAdapter() const noexcept { return adapter.get(); }

private:
    juce::WeakReference<BleAdapter> adapter;
    const juce::String address;
    juce::ValueTree node;

    JUCE_DECLARE_NON_COPYABLE (BleTransport)
};
} // namespace halo
