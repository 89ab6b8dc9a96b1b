/*
 * Turns the user's choice of glove type into an open wizard window: the type arrives in a
 * callback, which builds the matching wizard and hands it to the dialog manager.
 */
#include "service/network/GloveNetworkSetupCommand.h"

#include "devices/DeviceIDs.h"
#include "engine/KorvelEngine.h"
#include "service/network/DuverConfigurationComponent.h"
#include "service/network/OndoGloveNetworkSetupComponent.h"
#include "ui/DialogWindowManager.h"
#include "ui/UserInterfaceServices.h"

void openGloveNetworkSetup (KorvelEngine& engine)
{
    // The callback holds a reference to the engine, which must outlive the question.
    engine.devices().askForGloveType (
        [&engine] (juce::String gloveType)
        {
            GloveNetworkSetupComponent* wizard = nullptr;

            if (gloveType == IDs::DuverGloveDevice.toString())
                wizard = new DuverConfigurationComponent (engine);
            else
                wizard = new OndoGloveNetworkSetupComponent (engine);

            UserInterfaceServices::service<DialogWindowManager> (engine).openDialogWindow (
                GloveNetworkSetupComponent::title, wizard);
        });
}
