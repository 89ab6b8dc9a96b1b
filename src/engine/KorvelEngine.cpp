#include "engine/KorvelEngine.h"

KorvelEngine::KorvelEngine (Options engineOptions, const PlatformSeams& platformSeams,
                            const std::function<void (Handed&)>& handBeforeServices)
    : Engine (engineOptions, platformSeams, handBeforeServices),
      processorFactory (getServiceTable()),
      undoController (getServiceTable(), *this),
      soloManager (getServiceTable(), *this),
      oscDestinationManager (getServiceTable(), *this),
      midiOutputManager (getServiceTable(), *this),
      safeDeleter (getServiceTable(), *this),
      phoneDiscovery (getServiceTable(), *this),
      microbitDiscovery (getServiceTable(), *this),
      haloRingDiscovery (getServiceTable(), *this),
      sensorModuleDiscovery (getServiceTable(), *this),
      duverGloveDiscovery (getServiceTable(), *this),
      handTrackerRuntime (getServiceTable(), *this),
      deviceManager (getServiceTable(), *this),
      arrangementManager (getServiceTable(), *this),
      installedPresetFiles (getServiceTable()),
      pendingPreset (getServiceTable())
{
}

KorvelEngine::~KorvelEngine()
{
    // The device thread ends before the first service goes: none of its tasks runs against what is going.
    deviceManager->shutdownTaskQueue();
}
