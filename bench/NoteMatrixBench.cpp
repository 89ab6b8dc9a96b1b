// A note matrix on the live path: from Device::setInputValueFloat on a
// driver's thread, through the melody's input combination and the note
// matrix, to the note-on handed to the virtual MIDI port; with the
// allocations per movement on the device thread and on the port's sending
// thread.
//
// One melody of twelve notes walked through by one movement input: every
// 10 ms the driver thread sends the middle of the next note's band, so that
// every movement plays a note (of 10 ms, ended by its note-off).

#include "core/Engine.h"
#include "core/ModelIDs.h"
#include "devices/DeviceManager.h"
#include "model/InputCombination.h"
#include "model/Scene.h"
#include "music/InstrumentKinds.h"
#include "music/NoteMatrix.h"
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
constexpr int numNotes = 12;
constexpr int numMovements = 1200;
constexpr int warmUpMovements = 120;
constexpr int lowestNote = 48; // the band's note names the movement at the port

class NoteTimingDriver final : public TimingMidiDriver
{
public:
    NoteTimingDriver() : TimingMidiDriver ((size_t) (numMovements + warmUpMovements), 0x90) {}

    std::array<std::atomic<juce::int64>, numNotes> sentAt {};

protected:
    std::optional<juce::int64> getSendTime (int note, int) override
    {
        const auto band = note - lowestNote;

        if (! juce::isPositiveAndBelow (band, numNotes))
            return std::nullopt;

        return sentAt[(size_t) band].load (std::memory_order_acquire);
    }
};

void BM_NoteMatrixMovementToMidiPort (benchmark::State& state)
{
    NoteTimingDriver driver;
    const InstrumentBenchEngine running (driver);

    auto device = running.getDevices().createDevice (TestDevice::makeNode());

    InstrumentScene<NoteMatrix> playing (1, running.getEngine(), running.getInstrumentKinds());
    auto& matrix = playing.tool;

    auto melody = matrix->getTree().getChildWithName (IDs::MELODYLIST).getChild (0);
    melody.setProperty (IDs::NoteLengthInMs, 10, nullptr);
    melody.setProperty (IDs::NoteOrder, 3, nullptr);

    for (int i = 0; i < numNotes; ++i)
        NoteMatrix::addNoteToMelody (running.getEngine().getClock(), melody, lowestNote + i);

    auto combination = melody.getChildWithName (IDs::INPUTCOMBINATION);
    InputCombination::addInputToTree (device->getDeviceManager(), combination, device->getUniqueId(), {},
                                      TestDevice::movement1.toString(), (int) DeviceInputType::Movement);

    waitForDeviceThread (running.getDevices());
    settleMessagesFor (500); // the previews of the added notes are over

    // Each movement plays the middle of the next note's band.
    measureEventsToPort (
        state, running.getDevices(), driver, "movement", warmUpMovements, numMovements, 200,
        [&] (int e)
        {
            const auto band = e % numNotes;
            driver.sentAt[(size_t) band].store (juce::Time::getHighResolutionTicks(), std::memory_order_release);
            device->setInputValueFloat (TestDevice::movement1, ((float) band + 0.5f) / (float) numNotes);
        });
}
} // namespace

BENCHMARK (BM_NoteMatrixMovementToMidiPort)->Iterations (1)->UseRealTime()->Unit (benchmark::kMillisecond);
