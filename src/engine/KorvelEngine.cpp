#include "engine/KorvelEngine.h"

KorvelEngine::KorvelEngine (Options engineOptions, const PlatformSeams& platformSeams,
                            const std::function<void (Handed&)>& handBeforeServices)
    : Engine (engineOptions, platformSeams, handBeforeServices),
      processors (getServiceTable()),
      undo (getServiceTable(), *this),
      solo (getServiceTable(), *this),
      oscDestinations (getServiceTable(), *this),
      midiOutputs (getServiceTable(), *this),
      deleter (getServiceTable(), *this),
      phoneDiscovery (getServiceTable(), *this),
      microbitDiscovery (getServiceTable(), *this),
      haloRingDiscovery (getServiceTable(), *this),
      sensorModuleDiscovery (getServiceTable(), *this),
      duverGloveDiscovery (getServiceTable(), *this),
      handTrackerRuntime (getServiceTable(), *this),
      devices (getServiceTable(), *this),
      arrangements (getServiceTable(), *this),
      installedPresetFiles (getServiceTable()),
      pendingPreset (getServiceTable())
{
}

KorvelEngine::~KorvelEngine()
{
    // The device thread ends before the first service goes: none of its tasks runs against what is going.
    devices->shutdownTaskQueue();
}
