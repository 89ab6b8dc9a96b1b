// What the first-generation glove's board receive thread pays per message (a
// flex message of 16 analogue values, a serial blob holding one quaternion
// packet), and what the device thread pays to send an LED colour to the
// board, with the allocations each makes; and the OSC receive thread that
// comes before: a datagram over loopback to its listener, with that thread's
// allocations per datagram beside the latency.

#include "core/Engine.h"
#include "devices/DeviceManager.h"
#include "devices/gloves/OscBoardGlove.h"
#include "devices/gloves/OscBoardGloveIDs.h"
#include "engine/KorvelEngine.h"
#include "outputs/OscReceiver.h"
#include "outputs/OutputIDs.h"
#include "support/AllocationCounter.h"

#include "LatencyBench.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace
{
/** A glove connected to a socket on this machine that takes its datagrams and reads none. */
struct BoardGloveRig
{
    KorvelEngine engine { Engine::Options { .runsDeviceThread = false } }; // first made, last gone

    BoardGloveRig()
    {
        sink.bindToPort (0, "127.0.0.1");

        juce::ValueTree node (IDs::DEVICE);
        node.setProperty (IDs::DeviceType, IDs::OndoGloveDevice.toString(), nullptr);
        glove = std::make_shared<OscBoardGlove> (engine.devices(), node);
        glove->getBoard().connect ("127.0.0.1", sink.getBoundPort(), 0);
    }

    ~BoardGloveRig() { glove.reset(); }

    void drain()
    {
        DeviceInputEvent e;
        while (glove->popEvent (e)) {}
    }

    juce::DatagramSocket sink { false };
    std::shared_ptr<OscBoardGlove> glove;
};

template <typename Step>
void measure (benchmark::State& state, BoardGloveRig& rig, Step&& step)
{
    step(); // the first pass may size what later ones reuse
    rig.drain();

    const testing_support::ScopedAllocationCounter allocations;

    for (auto _ : state)
    {
        step();
        rig.drain(); // popping the queued events keeps the queue from filling
    }

    state.counters["allocations"] =
        benchmark::Counter ((double) allocations.getNumAllocations(), benchmark::Counter::kAvgIterations);
}

void BM_OscBoardGloveAnalogueMessage (benchmark::State& state)
{
    BoardGloveRig rig;
    OscMessage message ("/inputs/analogue");

    for (int i = 0; i < 16; ++i)
        message.addFloat32 (0.05f * (float) i);

    measure (state, rig, [&] { rig.glove->getBoard().oscMessageReceived (message); });
}

void BM_OscBoardGloveQuaternionBlob (benchmark::State& state)
{
    BoardGloveRig rig;
    const std::uint8_t packet[] = { 'Q', 0x1B, 0x9F, 0x1B, 0x9F, 0, 0, 0, 0, 0, 'Q' };
    OscMessage message ("/inputs/serial/1");
    OscArgument blob;
    blob.setBlob (packet, sizeof (packet));
    message.addArgument (blob);

    measure (state, rig, [&] { rig.glove->getBoard().oscMessageReceived (message); });
}

void BM_OscBoardGloveLedFeedback (benchmark::State& state)
{
    BoardGloveRig rig;
    juce::Identifier output (IDs::LEDColour);
    const juce::var value ("ff336699");

    measure (state, rig, [&] { rig.glove->outputValueReceived (output, value, 0.0f); });
}
/** Notes when each datagram reached the listener, and the receive thread's allocations so far. */
struct ArrivalListener final : OscReceiver::Listener
{
    void oscMessageReceived (const OscMessage& message) override
    {
        arrivedAt.store (juce::Time::getHighResolutionTicks());
        allocations.store (testing_support::getAllocationsOnThisThread());
        received.fetch_add (message.getNumArguments() > 0 ? 1 : 0);
    }

    std::atomic<juce::int64> arrivedAt { 0 };
    std::atomic<std::size_t> allocations { 0 };
    std::atomic<int> received { 0 };
};

void BM_OscReceiverDatagramToListener (benchmark::State& state)
{
    ArrivalListener listener;
    OscReceiver receiver;
    receiver.addListener (&listener);
    receiver.connectToPort (0);

    OscMessage message ("/inputs/analogue");

    for (int i = 0; i < 16; ++i)
        message.addFloat32 (0.05f * (float) i);

    std::vector<std::uint8_t> bytes (message.getEncodedSize());
    message.encode (bytes.data(), bytes.size());
    juce::DatagramSocket sender;
    std::vector<double> latencies;
    latencies.reserve (100000);

    // One datagram at a time, each waited for: the time is the receive thread's alone.
    auto sendOne = [&]
    {
        const auto before = listener.received.load();
        const auto sent = juce::Time::getHighResolutionTicks();
        sender.write ("127.0.0.1", receiver.getBoundPort(), bytes.data(), (int) bytes.size());

        while (listener.received.load() == before)
            std::this_thread::yield();

        return microsecondsBetween (sent, listener.arrivedAt.load());
    };

    for (int i = 0; i < 100; ++i)
        sendOne(); // the first datagrams size the storage the later ones reuse

    const auto allocationsBefore = listener.allocations.load();
    std::size_t datagrams = 0;

    for (auto _ : state)
    {
        const auto latency = sendOne();

        if (latencies.size() < latencies.capacity())
            latencies.push_back (latency);

        ++datagrams;
    }

    state.counters["median_us"] = percentile (latencies, 0.5);
    state.counters["p99_us"] = percentile (latencies, 0.99);
    state.counters["allocs_per_datagram_receive_thread"] =
        (double) (listener.allocations.load() - allocationsBefore) / (double) std::max<std::size_t> (1, datagrams);
    receiver.disconnect();
}
} // namespace

BENCHMARK (BM_OscBoardGloveAnalogueMessage)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_OscBoardGloveQuaternionBlob)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_OscBoardGloveLedFeedback)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_OscReceiverDatagramToListener)->Iterations (20000)->UseRealTime()->Unit (benchmark::kMicrosecond);
