// A chord machine on the live path: from Device::setInputValueFloat on a
// driver's thread, through the chord's input combination and the machine, to
// the chord's note-ons handed to the virtual MIDI port; with the allocations
// per event on the device thread and on the port's sending thread.
//
// Twelve chords of three notes, each triggered by an event input of one of
// six test devices; every 10 ms one device sends an event, round the twelve
// chords, so that each chord fires every 120 ms (past its combination's
// 100 ms window). Argument: the machine's mode (0 Trigger: every chord first
// ends all twelve, 36 note-offs; 1 Gate: its note-offs follow 250 ms later).

#include "core/Engine.h"
#include "core/ModelIDs.h"
#include "devices/DeviceManager.h"
#include "model/InputCombination.h"
#include "model/Scene.h"
#include "music/ChordMachine.h"
#include "music/InstrumentKinds.h"
#include "outputs/MidiOutputManager.h"
#include "support/AllocationCounter.h"
#include "support/InstrumentScene.h"
#include "support/TestDevice.h"

#include "InstrumentBench.h"

#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <thread>

namespace
{
constexpr int numDevices = 6;
constexpr int numEvents = 1200;
constexpr int warmUpEvents = 120;
constexpr int lowestNote = 48; // chord i's lowest note is 48 + i: it names the chord at the port

/** The port double: notes when the lowest note-on of each chord arrives, on the port's sending thread. */
class NoteTimingDriver final : public VirtualMidiDriver
{
public:
    NoteTimingDriver() { latencies.reserve (numEvents + warmUpEvents); }

    juce::String getVersion() override { return {}; }
    juce::String getDriverVersion() override { return {}; }
    std::unique_ptr<Port> createPort (const juce::String&, ReceiveCallback, int, bool) override
    {
        return std::make_unique<TimingPort> (*this);
    }
    int getLastError() override { return 0; }

    std::array<std::atomic<juce::int64>, ChordMachine::numChords> sentAt {};
    std::vector<double> latencies; // microseconds
    std::atomic<int> received { 0 };
    std::atomic<size_t> senderAllocations { 0 };

private:
    struct TimingPort final : Port
    {
        explicit TimingPort (NoteTimingDriver& o) : owner (o) {}
        bool sendData (const juce::uint8* data, int size) override
        {
            owner.handOver (data, size);
            return true;
        }
        NoteTimingDriver& owner;
    };

    void handOver (const juce::uint8* data, int size)
    {
        const auto now = juce::Time::getHighResolutionTicks();
        senderAllocations.store (testing_support::getAllocationsOnThisThread(), std::memory_order_relaxed);

        const auto chord = size == 3 ? data[1] - lowestNote : -1;

        if ((data[0] & 0xf0) != 0x90 || ! juce::isPositiveAndBelow (chord, ChordMachine::numChords))
            return;

        if (latencies.size() < latencies.capacity())
            latencies.push_back (microsecondsBetween (sentAt[(size_t) chord].load (std::memory_order_acquire), now));

        received.fetch_add (1, std::memory_order_release);
    }
};

void BM_ChordMachineEventToMidiPort (benchmark::State& state)
{
    NoteTimingDriver driver;
    const InstrumentBenchEngine running (driver);

    std::vector<std::shared_ptr<Device>> devices;

    for (int d = 0; d < numDevices; ++d)
        devices.push_back (running.getDevices().createDevice (TestDevice::makeNode()));

    InstrumentScene<ChordMachine> playing (0, running.getEngine(), running.getInstrumentKinds());
    auto& machine = playing.tool;
    machine->getTree().setProperty (IDs::Mode, (int) state.range (0), nullptr);

    auto chords = machine->getTree().getChildWithName (IDs::CHORDLIST);

    for (int i = 0; i < ChordMachine::numChords; ++i)
    {
        auto chord = chords.getChild (i);

        for (int note : { lowestNote + i, lowestNote + 12 + i, lowestNote + 24 + i })
            ChordMachine::addNoteToChord (chord, note);

        auto combination = chord.getChildWithName (IDs::INPUTCOMBINATION);
        const auto& input = i % 2 == 0 ? TestDevice::event1 : TestDevice::event2;
        InputCombination::addInputToTree (devices[(size_t) (i / 2)]->getDeviceManager(), combination,
                                          devices[(size_t) (i / 2)]->getUniqueId(), {}, input.toString(),
                                          (int) DeviceInputType::Event);
    }

    waitForDeviceThread (running.getDevices());
    settleMessagesFor (2000); // the auditions of the added notes are over

    // Each event fires the next chord, from the device whose input triggers it.
    measureEventsToPort (state, running.getDevices(), driver, "event", warmUpEvents, numEvents, 500,
                         [&] (int e)
                         {
                             const auto chord = e % ChordMachine::numChords;
                             const auto& input = chord % 2 == 0 ? TestDevice::event1 : TestDevice::event2;
                             driver.sentAt[(size_t) chord].store (juce::Time::getHighResolutionTicks(),
                                                                  std::memory_order_release);
                             devices[(size_t) (chord / 2)]->setInputValueFloat (input, 1.0f);
                         });
}
} // namespace

BENCHMARK (BM_ChordMachineEventToMidiPort)
    ->ArgName ("mode")
    ->Arg (0)
    ->Arg (1)
    ->Iterations (1)
    ->UseRealTime()
    ->Unit (benchmark::kMillisecond);
