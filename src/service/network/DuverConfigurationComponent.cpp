#include "service/network/DuverConfigurationComponent.h"

#include "core/ApplicationSettings.h"
#include "core/Clock.h"
#include "core/ModelIDs.h"
#include "devices/gloves/DuverGloveDeviceManager.h"

namespace
{
bool readMagnetometerEnabled (const ApplicationSettings* settings)
{
    // The stored index of the chooser: 0 Disable, 1 Enable; the first default is true, which reads as 1.
    if (settings != nullptr)
        return settings->getPropertiesFile().getIntValue (IDs::DuverGloveEnableMagnetometer.toString(), 1) != 0;

    return true;
}
} // namespace

DuverConfigurationComponent::DuverConfigurationComponent (KorvelEngine& engineToUse)
    : GloveNetworkSetupComponent (engineToUse)
{
}

DuverConfigurationComponent::~DuverConfigurationComponent()
{
    // A configuration still waiting for a glove gives up at once.
    if (waits != nullptr)
        waits->cancel();
    finishConfiguration();
    gloves.clear();
}

void DuverConfigurationComponent::checkForConnectedGloves()
{
    gloves.clear();
    auto& discovery = getEngine().service<DuverGloveDeviceManager>();
    discovery.start();
    discovery.discoverUsb();

    scanStep.startTimer (scanDelayMs);
}

void DuverConfigurationComponent::ScanStep::timerCallback()
{
    stopTimer();
    wizard.showFoundGloves();
}

void DuverConfigurationComponent::showFoundGloves()
{
    gloves = DuverNetworkSetup::findGlovesOnUsb (getEngine().service<DuverGloveDeviceManager>());
    juce::StringArray names;

    for (auto& glove : gloves)
        names.add (glove.settings.deviceName);

    showScanResults (names);
}

void DuverConfigurationComponent::configureGloves()
{
    if (! readyToConfigure (gloves.size()))
        return;

    // The run waits on the gloves as long as the engine's options say when it starts.
    waits = std::make_shared<DuverHelpers::WaitControl> (DuverHelpers::Timeouts::of (getEngine().getOptions()),
                                                         DuverHelpers::Machine::of (getEngine()));

    runConfiguration (
        [this, list = gloves, choice = getWifiChoice(), magnetometer = readMagnetometerEnabled (getSettings()),
         w = waits, stop = closing]() mutable -> std::function<void()>
        {
            // Only the returned function, run while the wizard exists, may reach it.
            auto outcome = DuverNetworkSetup (w, stop).run (std::move (list), choice, magnetometer);

            if (outcome.stopped)
                return {};

            return [this, outcome = std::move (outcome)]
            {
                // The identities read keep their place in the list.
                for (std::size_t i = 0; i < outcome.gloves.size() && i < gloves.size(); ++i)
                    if (gloves[i].settings.serialPortName == outcome.gloves[i].settings.serialPortName)
                        gloves[i].info = outcome.gloves[i].info;

                showConfigurationOutcome (outcome.failure, outcome.gloves.size(), outcome.networkName);
            };
        });
}
