#pragma once

#include "core/Engine.h"
#include "core/SafeDeleter.h"
#include "devices/DeviceManager.h"
#include "devices/gloves/DuverGloveDeviceManager.h"
#include "devices/other/LeapMotionAPI.h"
#include "devices/other/MicrobitManager.h"
#include "devices/other/PhoneDiscoverer.h"
#include "devices/ring/HaloRingDiscoverer.h"
#include "devices/sensormodule/SensorModuleDeviceManager.h"
#include "model/ArrangementManager.h"
#include "model/ProcessorFactory.h"
#include "model/SoloManager.h"
#include "model/UndoController.h"
#include "outputs/MidiOutputManager.h"
#include "outputs/OscDestinationManager.h"
#include "presets/InstalledAttachments.h"
#include "presets/Preset.h"

#include <functional>

/**
    The whole engine: the core (Engine) with every service as a member, each
    made with the engine it serves when the engine is made, in the order in
    which they depend on each other, and gone in the reverse order (that of
    EngineSlot). The discoverers are made inert: each begins to look for its
    hardware only when a device or window first needs it.

    The program makes one; so does every test that runs more than the core.
    What the services read as they are made (the program's settings, a test's
    doubles) is handed to the core before them, by the function the engine is
    made with.
*/
class KorvelEngine final : public Engine
{
public:
    explicit KorvelEngine (Options engineOptions = {}, const PlatformSeams& platformSeams = {},
                           const std::function<void (Handed&)>& handBeforeServices = {});

    /** Ends the device thread, then lets the services go in the order of EngineSlot. */
    ~KorvelEngine() override;

    // For the engine's owner (the program, a test) and the windows it hands the engine to: the services every whole
    // engine has, for as long as it lives.
    DeviceManager& devices() noexcept { return *deviceManager; }
    ArrangementManager& arrangements() noexcept { return *arrangementManager; }
    MidiOutputManager& midiOutputs() noexcept { return *midiOutputManager; }
    OscDestinationManager& oscDestinations() noexcept { return *oscDestinationManager; }
    SafeDeleter& deleter() noexcept { return *safeDeleter; }
    SoloManager& solo() noexcept { return *soloManager; }
    UndoController& undo() noexcept { return *undoController; }
    ProcessorFactory& processors() noexcept { return *processorFactory; }

private:
    // In the order of making: each may reach those above it from its constructor on, and those below it once
    // the engine is made. C++ destroys them from the last up, which must be the order of EngineSlot: the table
    // checks it as they go.
    OwnedService<ProcessorFactory> processorFactory;
    OwnedService<UndoController> undoController;
    OwnedService<SoloManager> soloManager;
    OwnedService<OscDestinationManager> oscDestinationManager;
    OwnedService<MidiOutputManager> midiOutputManager;
    OwnedService<SafeDeleter> safeDeleter;
    OwnedService<PhoneDiscoverer> phoneDiscovery;
    OwnedService<MicrobitManager> microbitDiscovery;
    OwnedService<HaloRingDiscoverer> haloRingDiscovery;
    OwnedService<SensorModuleDeviceManager> sensorModuleDiscovery;
    OwnedService<DuverGloveDeviceManager> duverGloveDiscovery;
    OwnedService<LeapMotionAPI> handTrackerRuntime;
    OwnedService<DeviceManager> deviceManager;
    OwnedService<ArrangementManager> arrangementManager;
    OwnedService<InstalledAttachments> installedPresetFiles;
    OwnedService<PendingPreset> pendingPreset;
};

static_assert (
    ServiceTable<EngineSlot>::fillEverySlotOnce<
        ProcessorFactory, UndoController, SoloManager, OscDestinationManager, MidiOutputManager, SafeDeleter,
        PhoneDiscoverer, MicrobitManager, HaloRingDiscoverer, SensorModuleDeviceManager, DuverGloveDeviceManager,
        LeapMotionAPI, DeviceManager, ArrangementManager, InstalledAttachments, PendingPreset>(),
    "each of the whole engine's services has a slot of its own, and each slot a service");
