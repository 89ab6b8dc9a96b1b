#pragma once

#include "outputs/MidiOutputManager.h"
#include "support/EngineTest.h"
#include "support/FakeMidiOutputPorts.h"
#include "support/RecordingVirtualMidiDriver.h"

namespace testing_support
{
/** Opens the virtual port, keeping its diagnostics out of the test's output. */
void openVirtualPortQuietly (Engine& engine);

/** The engine's MIDI output manager (made now, in the test's fresh engine) with
    its sending threads off, so the test delivers what is due; its virtual port
    opened without diagnostics. */
void openSteppedVirtualPort (Engine& engine);

/** Nothing left to undo: the option goes with the test's engine. */
void closeSteppedMidiOutput();
} // namespace testing_support

/**
    Fixture for MIDI output tests: the engine fixture with a recording virtual
    MIDI driver, fake hardware ports and a fresh MIDI output manager whose
    sending threads the test steps with deliverDue().
*/
class MidiOutputTest : public EngineTest
{
protected:
    MidiOutputTest() { platformSeams.set<VirtualMidiDriver> (&virtualDriver).set<MidiOutputPorts> (&hardware); }

    void SetUp() override;
    void TearDown() override;

    MidiOutputManager& midi() { return engine->midiOutputs(); }

    /** Opens the virtual port, keeping its diagnostics out of the test's output. */
    void openVirtualPort();

    /** Sends every message due at the clock's time, on every port. */
    int deliverDue() { return midi().processDueMessages(); }

    /** Asks for a hardware port and lets the engine open it and take it into its table. */
    int openHardwarePort (const juce::String& name);

    /** Lets one port refresh run: the timer, its task on the device thread, the reopening on the message thread. */
    void refreshHardwarePorts();

    RecordingVirtualMidiDriver virtualDriver { clock };
    FakeMidiOutputPorts hardware { clock };
};
