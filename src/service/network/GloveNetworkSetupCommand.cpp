#include "service/network/GloveNetworkSetupCommand.h"

#include "devices/DeviceIDs.h"
#include "devices/DeviceManager.h"
#include "service/network/DuverConfigurationComponent.h"
#include "service/network/OndoGloveNetworkSetupComponent.h"
#include "ui/DialogWindowManager.h"

void openGloveNetworkSetup()
{
    auto* devices = DeviceManager::getInstance();

    if (devices == nullptr)
        return;

    devices->askForGloveType (
        [] (juce::String gloveType)
        {
            GloveNetworkSetupComponent* wizard = nullptr;

            if (gloveType == IDs::DuverGloveDevice.toString())
                wizard = new DuverConfigurationComponent();
            else
                wizard = new OndoGloveNetworkSetupComponent();

            if (auto* windows = DialogWindowManager::getInstance())
                windows->openDialogWindow (GloveNetworkSetupComponent::title, wizard);
            else
                delete wizard;
        });
}
