#pragma once

// What the music tool benchmarks share: an engine whose virtual MIDI port sends through the benchmark's timing driver.

#include "core/Engine.h"
#include "core/ModelIDs.h"
#include "model/SceneInstrument.h"
#include "music/InstrumentKinds.h"
#include "outputs/MidiOutputManager.h"
#include "support/TestDevice.h"

#include "LatencyBench.h"

#include <memory>

/**
    An engine with a running device thread, the test device and the music
    tool kinds registered, and the virtual MIDI port open on the driver
    given, which must outlive it. Declared before the benchmark's devices and
    scene, it ends after them: then the kinds are taken back.
*/
class InstrumentBenchEngine
{
public:
    explicit InstrumentBenchEngine (VirtualMidiDriver& driver)
    {
        PlatformSeams seams;
        seams.set<VirtualMidiDriver> (&driver);
        engine = std::make_unique<Engine> (Engine::Options { .runsDeviceThread = true }, seams);
        TestDevice::registerKind();
        registerInstrumentKinds();
        MidiOutputManager::getInstance()->openVirtualPort();
    }

    ~InstrumentBenchEngine()
    {
        engine = nullptr;
        settleMessagesFor (50);
        SceneInstrument::registerKind (IDs::CHORDMACHINE.toString(), nullptr);
        SceneInstrument::registerKind (IDs::NOTEMATRIX.toString(), nullptr);
        SceneInstrument::registerKind (IDs::NOTEMATRIXLEGACY.toString(), nullptr);
    }

private:
    std::unique_ptr<Engine> engine;

    JUCE_DECLARE_NON_COPYABLE (InstrumentBenchEngine)
};
