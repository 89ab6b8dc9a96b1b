#pragma once

// What the music tool benchmarks share: an engine whose virtual MIDI port sends through the benchmark's timing driver.

#include "core/Engine.h"
#include "core/ModelIDs.h"
#include "engine/KorvelEngine.h"
#include "model/SceneInstrumentKinds.h"
#include "music/InstrumentKinds.h"
#include "outputs/MidiOutputManager.h"
#include "support/TestDevice.h"

#include "LatencyBench.h"

#include <memory>

/**
    An engine with a running device thread, the test device registered, the
    music tool kinds for the benchmark's scene, and the virtual MIDI port open
    on the driver given, which must outlive it. Declared before the
    benchmark's devices and scene, it ends after them.
*/
class InstrumentBenchEngine
{
public:
    explicit InstrumentBenchEngine (VirtualMidiDriver& driver)
    {
        PlatformSeams seams;
        seams.set<VirtualMidiDriver> (&driver);
        engine = std::make_unique<KorvelEngine> (Engine::Options { .runsDeviceThread = true }, seams);
        TestDevice::registerKind (engine->devices());
        auto& midi = engine->midiOutputs();
        registerInstrumentKinds (kinds, midi);
        midi.openVirtualPort();
    }

    ~InstrumentBenchEngine()
    {
        engine = nullptr;
        settleMessagesFor (50);
    }

    const SceneInstrumentKinds& getInstrumentKinds() const noexcept { return kinds; }
    Engine& getEngine() const noexcept { return *engine; }
    DeviceManager& getDevices() const noexcept { return engine->devices(); }
    EngineFlags& getFlags() const noexcept { return engine->getFlags(); }
    SignalMonitor& getSignalMonitor() const noexcept { return engine->getSignalMonitor(); }

private:
    std::unique_ptr<KorvelEngine> engine;
    SceneInstrumentKinds kinds;

    JUCE_DECLARE_NON_COPYABLE (InstrumentBenchEngine)
};
