// A held note on the device thread's path: a button's press and release
// through a "Gate" mapping input, its two patch cords and a mapping output's
// note-on output, to the MIDI bytes handed to the program's port, each note
// kept with the input that started it; and the end of the notes an input
// holds when its device is lost. The time and the allocations per event.

#include "core/Engine.h"
#include "core/ModelIDs.h"
#include "engine/KorvelEngine.h"
#include "model/MappingInput.h"
#include "model/MappingOutput.h"
#include "outputs/MidiOutputDevice.h"
#include "outputs/MidiOutputManager.h"
#include "outputs/OutputIDs.h"
#include "platform/VirtualMidiDriver.h"
#include "support/AllocationCounter.h"

#include "LatencyBench.h"

#include <benchmark/benchmark.h>

#include <atomic>

namespace
{
/** The program's port, whose bytes go nowhere: only the program's side of the send is measured. */
class DiscardingDriver final : public VirtualMidiDriver
{
public:
    juce::String getVersion() override { return {}; }
    juce::String getDriverVersion() override { return {}; }
    std::unique_ptr<Port> createPort (const juce::String&, ReceiveCallback, int, bool) override
    {
        return std::make_unique<Discarding>();
    }
    int getLastError() override { return 0; }

private:
    struct Discarding final : Port
    {
        bool sendData (const juce::uint8*, int) override { return true; }
    };
};

/** A mapping input corded from both send ports to one mapping output playing note 60, in an active scene. */
struct HeldNotePatch
{
    explicit HeldNotePatch (int toggleMode)
    {
        PlatformSeams seams;
        seams.set<VirtualMidiDriver> (&driver);
        engine = std::make_unique<KorvelEngine> (Engine::Options { .runsDeviceThread = false }, seams);
        engine->midiOutputs().openVirtualPort();
        scene.setActiveFlag (true);

        juce::ValueTree inputNode (IDs::MAPPINGINPUT,
                                   { { IDs::ToggleMode, toggleMode }, { IDs::OutputVelocitySensitive, false } });
        input = std::make_shared<MappingInput> (inputNode, &scene, *engine);

        juce::ValueTree outputNode (IDs::MAPPINGOUTPUT);
        outputNode.appendChild (juce::ValueTree (IDs::MIDIOUTPUT, { { IDs::MessageType, MidiOutputDevice::noteOn },
                                                                    { IDs::Channel, 1 },
                                                                    { IDs::MIDINumber, 60 } }),
                                nullptr);
        output = std::make_shared<MappingOutput> (outputNode, *engine);
        input->connectSendPort (MappingInput::valuePort, output->getReceivePort (0));
        input->connectSendPort (MappingInput::altValuePort, output->getReceivePort (0));
    }

    ~HeldNotePatch()
    {
        input->disconnectAllSendPorts();
        output->releaseOnDeviceThread();
        input = nullptr;
        output = nullptr;
        engine = nullptr;
        settleMessagesFor (50);
    }

    DiscardingDriver driver;
    std::unique_ptr<KorvelEngine> engine;
    EngineFlags sceneEngineFlags;
    SceneFlags scene { sceneEngineFlags };
    std::shared_ptr<MappingInput> input;
    std::shared_ptr<MappingOutput> output;
};

/** A press and its release: two events, a note-on and its note-off. */
void BM_HeldNotePressAndRelease (benchmark::State& state)
{
    HeldNotePatch patch (MappingInput::modeGate);
    const auto& combination = patch.input->getCombination();

    for (int i = 0; i < 100; ++i) // warm: the port's queue and the activity reports have been made
    {
        patch.input->eventReceived (combination, 1.0f);
        patch.input->eventEnded (combination);
    }

    size_t allocations = 0;
    juce::int64 events = 0;

    for (auto _ : state)
    {
        const testing_support::ScopedAllocationCounter counter;
        patch.input->eventReceived (combination, 1.0f);
        patch.input->eventEnded (combination);
        allocations += counter.getNumAllocations();
        events += 2;
    }

    state.SetItemsProcessed (events);
    state.counters["allocs_per_event"] = events > 0 ? (double) allocations / (double) events : 0.0;
}

/** Arg notes held by one input ("Trigger" presses), all ended at once as when their device is lost. */
void BM_HeldNotesEndedWhenTheirDeviceIsLost (benchmark::State& state)
{
    const auto held = (int) state.range (0);
    HeldNotePatch patch (MappingInput::modeTrigger);
    const auto& combination = patch.input->getCombination();
    size_t allocations = 0;
    juce::int64 losses = 0;

    for (auto _ : state)
    {
        state.PauseTiming();

        for (int n = 0; n < held; ++n)
            patch.input->eventReceived (combination, 1.0f);

        state.ResumeTiming();

        const testing_support::ScopedAllocationCounter counter;
        patch.input->inputsLost (combination);
        allocations += counter.getNumAllocations();
        ++losses;
    }

    state.counters["allocs_per_loss"] = losses > 0 ? (double) allocations / (double) losses : 0.0;
}
} // namespace

BENCHMARK (BM_HeldNotePressAndRelease)->Unit (benchmark::kNanosecond);
BENCHMARK (BM_HeldNotesEndedWhenTheirDeviceIsLost)->Arg (1)->Arg (16)->Unit (benchmark::kNanosecond);
