#include "service/network/GloveNetworkSetupCommand.h"

#include "devices/DeviceIDs.h"
#include "engine/KorvelEngine.h"
#include "service/network/DuverConfigurationComponent.h"
#include "service/network/OndoGloveNetworkSetupComponent.h"
#include "ui/DialogWindowManager.h"
#include "ui/UserInterfaceServices.h"

void openGloveNetworkSetup (KorvelEngine& engine)
{
    auto& devices = engine.devices();

    devices.askForGloveType (
        // The answer may come once the engine has gone: its device manager goes with it.
        [&engine, weakDevices = juce::WeakReference<DeviceManager> (&devices)] (juce::String gloveType)
        {
            if (weakDevices == nullptr)
                return;

            GloveNetworkSetupComponent* wizard = nullptr;

            if (gloveType == IDs::DuverGloveDevice.toString())
                wizard = new DuverConfigurationComponent (engine);
            else
                wizard = new OndoGloveNetworkSetupComponent (engine);

            if (auto* windows = UserInterfaceServices::serviceOf<DialogWindowManager> (engine))
                windows->openDialogWindow (GloveNetworkSetupComponent::title, wizard);
            else
                delete wizard;
        });
}
