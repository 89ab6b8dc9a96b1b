#include "app/EngineShutdown.h"

#include "core/SafeDeleter.h"
#include "core/Singleton.h"
#include "core/WaitingCalls.h"
#include "devices/DeviceManager.h"
#include "model/ArrangementManager.h"
#include "model/ProcessorFactory.h"
#include "model/SoloManager.h"
#include "model/UndoController.h"
#include "outputs/MidiOutputManager.h"
#include "outputs/OscDestinationManager.h"
#include "ui/DialogWindowManager.h"
#include "ui/InspectorContainerComponent.h"
#include "ui/look/Icons.h"
#include "ui/look/Tooltips.h"

void shutDownEngine()
{
    // A late call finds nothing rather than a new device thread nobody would stop.
    EngineLifetime::beginShutdown();

    DialogWindowManager::deleteInstance();
    InspectorContainerComponent::deleteInstance(); // its page may still refer to the engine's objects

    if (auto* devices = DeviceManager::getInstanceWithoutCreating())
        devices->shutdownTaskQueue();

    ArrangementManager::deleteInstance();
    DeviceManager::deleteInstance();
    SafeDeleter::deleteInstance(); // deletes what the scenes retired
    MidiOutputManager::deleteInstance();
    OscDestinationManager::deleteInstance();
    SoloManager::deleteInstance();
    UndoController::deleteInstance();
    ProcessorFactory::deleteInstance();
    Tooltips::deleteInstance();
    ondo::Icons::deleteInstance();
    releaseWaitingCalls();
}
