// What the first-generation glove's board receive thread pays per message (a
// flex message of 16 analogue values, a serial blob holding one quaternion
// packet), and what the device thread pays to send an LED colour to the
// board, with the allocations each makes.

#include "core/Engine.h"
#include "devices/DeviceManager.h"
#include "devices/gloves/OscBoardGlove.h"
#include "devices/gloves/OscBoardGloveIDs.h"
#include "outputs/OutputIDs.h"
#include "support/AllocationCounter.h"

#include <benchmark/benchmark.h>

namespace
{
/** A glove connected to a socket on this machine that takes its datagrams and reads none. */
struct BoardGloveRig
{
    Engine engine { Engine::Options { .runsDeviceThread = false } }; // first made, last gone

    BoardGloveRig()
    {
        sink.bindToPort (0, "127.0.0.1");

        juce::ValueTree node (IDs::DEVICE);
        node.setProperty (IDs::DeviceType, IDs::OndoGloveDevice.toString(), nullptr);
        glove = std::make_shared<OscBoardGlove> (node);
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
} // namespace

BENCHMARK (BM_OscBoardGloveAnalogueMessage)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_OscBoardGloveQuaternionBlob)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_OscBoardGloveLedFeedback)->Unit (benchmark::kMicrosecond);
