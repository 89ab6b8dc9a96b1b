// The MIDI live path: a MIDI output device turning a value into a message and
// queueing it for the virtual port, and the sending thread taking it out.

#include "core/Engine.h"
#include "engine/KorvelEngine.h"
#include "outputs/MidiOutputDevice.h"
#include "outputs/MidiOutputManager.h"
#include "platform/VirtualMidiDriver.h"

#include <benchmark/benchmark.h>

namespace
{
class NullVirtualMidiDriver final : public VirtualMidiDriver
{
public:
    struct NullPort final : Port
    {
        bool sendData (const juce::uint8*, int) override { return true; }
    };

    juce::String getVersion() override { return {}; }
    juce::String getDriverVersion() override { return {}; }
    std::unique_ptr<Port> createPort (const juce::String&, ReceiveCallback, int, bool) override
    {
        return std::make_unique<NullPort>();
    }
    int getLastError() override { return 0; }
};

/** A manager whose virtual port is stepped on this thread instead of its own. */
struct SteppedMidi
{
    SteppedMidi()
    {
        PlatformSeams seams;
        seams.set<VirtualMidiDriver> (&driver);
        engine = std::make_unique<KorvelEngine> (Engine::Options { .startsMidiSenderThreads = false }, seams);
        engine->midiOutputs().openVirtualPort();
    }

    ~SteppedMidi() { engine = nullptr; }

    NullVirtualMidiDriver driver;
    std::unique_ptr<KorvelEngine> engine; // with the manager whose port is stepped
};

void BM_MidiOutputDeviceControlChange (benchmark::State& state)
{
    SteppedMidi midi;
    juce::ValueTree node ("MIDIOUTPUT");
    node.setProperty ("Channel", 1, nullptr);
    node.setProperty ("MIDINumber", 20, nullptr);
    auto& manager = midi.engine->midiOutputs();
    auto device = std::make_shared<MidiOutputDevice> (node, manager, midi.engine->getFlags());
    float value = 0.0f;

    for (auto _ : state)
    {
        device->sendValueToOutput (value);
        value = value > 126.0f ? 0.0f : value + 1.0f;
        benchmark::DoNotOptimize (manager.processDueMessages());
    }

    state.SetItemsProcessed (state.iterations());
}
BENCHMARK (BM_MidiOutputDeviceControlChange);

void BM_VirtualPortQueueOfPendingNoteOffs (benchmark::State& state)
{
    SteppedMidi midi;
    auto& manager = midi.engine->midiOutputs();
    const auto pending = (int) state.range (0);

    // Notes whose note-offs wait far ahead: each new one is inserted behind them.
    for (int i = 0; i < pending; ++i)
        manager.sendNoteWithLength (MidiOutputManager::virtualPortIndex, 1, i & 0x7f, 100, 1000000);

    manager.processDueMessages();

    for (auto _ : state)
    {
        manager.sendNoteWithLength (MidiOutputManager::virtualPortIndex, 1, 60, 100, 0);
        benchmark::DoNotOptimize (manager.processDueMessages());
    }

    state.SetItemsProcessed (state.iterations() * 2);
}
BENCHMARK (BM_VirtualPortQueueOfPendingNoteOffs)->Arg (0)->Arg (16)->Arg (256);
} // namespace
