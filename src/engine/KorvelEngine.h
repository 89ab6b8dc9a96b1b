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
#include "model/FileWorkUnderway.h"
#include "model/ProcessorFactory.h"
#include "model/SoloManager.h"
#include "model/UndoController.h"
#include "outputs/MidiOutputManager.h"
#include "outputs/OscDestinationManager.h"
#include "presets/InstalledAttachments.h"
#include "presets/Preset.h"
#include "presets/PresetLibrary.h"

#include <functional>

/**
    The whole engine: the core (Engine) with every service as a member, each
    made from the engine's list of them (EngineSlots) when the engine is made,
    in the order in which they depend on each other, and gone in the reverse
    order (that of the list). The discoverers are made inert: each begins to look for its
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

    /** Ends the device thread, then lets the services go in the order of EngineSlots. */
    ~KorvelEngine() override;

    // For the engine's owner (the program, a test) and the windows it hands the engine to: the services every whole
    // engine has, for as long as it lives.
    DeviceManager& devices() noexcept { return members.get<DeviceManager>(); }
    ArrangementManager& arrangements() noexcept { return members.get<ArrangementManager>(); }
    MidiOutputManager& midiOutputs() noexcept { return members.get<MidiOutputManager>(); }
    OscDestinationManager& oscDestinations() noexcept { return members.get<OscDestinationManager>(); }
    SafeDeleter& deleter() noexcept { return members.get<SafeDeleter>(); }
    SoloManager& solo() noexcept { return members.get<SoloManager>(); }
    UndoController& undo() noexcept { return members.get<UndoController>(); }
    ProcessorFactory& processors() noexcept { return members.get<ProcessorFactory>(); }

private:
    // Every service of the list, each made with this engine when it takes one: the last of the list first, so each
    // may reach those after it in the list from its constructor on, and those before it once the engine is made.
    ServiceMembers<EngineSlots> members;
};
