#pragma once

#include "core/Clock.h"
#include "platform/BleStack.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace halo
{
/** A 48-bit Bluetooth address as the adapter's tree writes it: six lowercase hex bytes joined by "-", least significant
 * first. */
juce::String bleAddressToText (std::uint64_t address);

/** The address a tree text names; 0 for a text that is not exactly six such byte pairs. */
std::uint64_t bleAddressFromText (const juce::String& text);

struct BleDevice
{
    /** What a client that connects hears, on the stack's threads, while the adapter's connection lock is held. */
    struct Callbacks
    {
        /** A notified or indicated value; the bytes are valid only during the call. Empty: values are dropped. */
        std::function<void (const juce::Uuid& characteristic, std::span<const std::byte> value)> onValueChanged;

        /** A queued write ended: true once the device acknowledged it, false when it failed. */
        std::function<void (const juce::Uuid& characteristic, bool success)> onWriteComplete;
    };
};

/**
    The program's Bluetooth LE central. It mirrors the radio, the devices in
    range and the GATT services and characteristics of connected devices into
    `tree` (a BLUETOOTH_ADAPTER node), which clients read and listen to, and
    into which they add request nodes (SCAN, DISCOVER_SERVICES, ...) that the
    adapter answers. Connecting, writing and disconnecting are calls.

    Knows nothing of rings: it serves any peripheral. The tree is edited only
    on the message thread; the stack it is given must outlive it.
*/
class BleAdapter : private ClockTimer
{
public:
    BleAdapter (BleStack& stack, Clock& clock);
    ~BleAdapter() override;

    /** The root: clients read it and add requests to it, on the message thread. */
    juce::ValueTree tree;

    /**
        Starts connecting to the device whose address the node carries, keeping
        the callbacks for it; a device that already has a connection keeps its
        own. Any thread. Returns the node.
    */
    juce::ValueTree connect (juce::ValueTree deviceNode, BleDevice::Callbacks callbacks);

    /**
        Queues a copy of the bytes, sent with response and one at a time per
        device, for the first characteristic of that UUID in each of the node's
        services. Reads the node's children: a caller off the message thread
        must not race with changes to them.
    */
    void write (const juce::ValueTree& deviceNode, const juce::Uuid& characteristic, std::span<const std::byte> bytes);

    /**
        Ends the node's connection and removes the node; a node without a
        connection stays. A connection still being made for the node's address
        is called off, so that it never comes up with the callbacks of a client
        that has gone. Message thread.
    */
    void disconnect (const juce::ValueTree& deviceNode);

    /** Adds and at once removes a SCAN request, with a SERVICE child per filter UUID. Message thread. */
    void setScanning (bool shouldStart, const std::vector<juce::Uuid>& serviceFilter);

    struct Impl;

private:
    /** The sweep of devices that went silent. */
    void timerCallback() override;

    std::unique_ptr<Impl> impl;

    JUCE_DECLARE_WEAK_REFERENCEABLE (BleAdapter)
    JUCE_DECLARE_NON_COPYABLE (BleAdapter)
};
} // namespace halo
