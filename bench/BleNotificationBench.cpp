// What a notified value costs on the Bluetooth LE adapter's side, as the
// stack's thread pays it on the way to the ring's client, with the
// allocations it makes beside the time.

#include "devices/ring/BleAdapter.h"
#include "devices/ring/BleIDs.h"
#include "support/AllocationCounter.h"
#include "support/FakeBleStack.h"
#include "support/MessageLoop.h"

#include <benchmark/benchmark.h>

namespace
{
namespace ids = halo::BleIDs;

const juce::Uuid apiService ("65e9296c-8dfb-11ea-bc55-0242ac130003");
const juce::Uuid apiCharacteristic ("65e92bb1-8dfb-11ea-bc55-0242ac130003");
constexpr std::uint64_t ringAddress = 0x0123456789ab;

// A handled message can give the stack new work, and the stack's work can post new messages, so
// the two are drained in turn until a pump finds nothing to handle.
void settle (FakeBleStack& stack)
{
    do
        stack.waitUntilIdle();
    while (testing_support::pumpMessages() > 0);
}

// The request is the child's brief presence: the tree's listeners hear it added and removed within
// these calls, and the node keeps its former children, so lookups by index still hold afterwards.
void request (juce::ValueTree target, const juce::Identifier& type)
{
    juce::ValueTree r (type);
    target.appendChild (r, nullptr);
    target.removeChild (r, nullptr);
}

void BM_BleNotifiedValue (benchmark::State& state)
{
    FakeBleStack stack;
    FakeBleStack::PeripheralSetup ring;
    ring.address = ringAddress;
    ring.name = "Halo 1";
    ring.services = { { apiService, { { apiCharacteristic } } } };
    stack.addPeripheral (ring);

    // Declared outside the adapter's scope because the value callback holds it by reference and
    // must not outlive it.
    std::atomic<size_t> bytesHeard { 0 };
    {
        halo::BleAdapter adapter (stack, Clock::system());
        settle (stack);
        adapter.setScanning (true, {});
        stack.advertise ({ ringAddress, -60, "Halo 1", {} });
        settle (stack);

        auto node = adapter.tree.getChild (0);
        adapter.connect (
            node, { [&] (const juce::Uuid&, std::span<const std::byte> value) { bytesHeard += value.size(); }, {} });
        settle (stack);
        // Each request needs the one before it settled: the service and then the characteristic
        // are looked up as first children, which exist only once discovery has filled them in.
        request (node, ids::DISCOVER_SERVICES);
        settle (stack);
        request (node.getChild (0), ids::DISCOVER_CHARACTERISTICS);
        settle (stack);
        request (node.getChild (0).getChild (0), ids::ENABLE_NOTIFICATIONS);
        settle (stack);

        // The adapter's own handler, called here as the stack's thread calls it.
        auto handlers = stack.getValueHandlers (ringAddress, apiCharacteristic);

        if (handlers.size() != 1)
        {
            state.SkipWithError ("the adapter did not subscribe");
            return;
        }

        const std::uint8_t value[] = { 0x0b, 0x01, 0x02, 0x10, 0x00, 0x3f, 0x80, 0x00, 0x00, 0x00 };
        // The count is per thread, so it covers the handler's work only because the loop calls it
        // on this same thread.
        const auto allocationsBefore = testing_support::getAllocationsOnThisThread();

        for (auto _ : state)
            handlers[0](value);

        const auto allocations = testing_support::getAllocationsOnThisThread() - allocationsBefore;
        state.counters["allocs/value"] = (double) allocations / (double) state.iterations();
        // With ten bytes a value, 1,000 iterations should give 10,000 if each value reaches the
        // client during its call.
        state.counters["bytes"] = (double) bytesHeard.load();
    }
    settle (stack);
}
} // namespace

BENCHMARK (BM_BleNotifiedValue);
