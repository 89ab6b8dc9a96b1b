/*
 * Finds gloves on USB and configures them without blocking the message thread. The scan lets the
 * discovery run for scanDelayMs before collecting its results, and the configuration goes to the
 * base class as a job. foundGloves carries the scan's result into the run, and connection carries
 * one run's link into the next.
 */
#include "service/network/OndoGloveNetworkSetupComponent.h"

#include "devices/gloves/OndoGloveNetworkSetup.h"
#include "engine/KorvelEngine.h"
#include "devices/sensormodule/SensorModuleConnection.h"
#include "devices/sensormodule/SensorModuleDeviceManager.h"

OndoGloveNetworkSetupComponent::OndoGloveNetworkSetupComponent (KorvelEngine& engineToUse)
    : GloveNetworkSetupComponent (engineToUse)
{
}

OndoGloveNetworkSetupComponent::~OndoGloveNetworkSetupComponent()
{
    finishConfiguration();
    connection.reset();
    foundGloves.clear();
}

void OndoGloveNetworkSetupComponent::checkForConnectedGloves()
{
    auto& discovery = getEngine().service<SensorModuleDeviceManager>();
    discovery.start();
    discovery.beginPortScanner();

    getEngine().callAfterDelay (
        scanDelayMs,
        // The engine releases the calls still waiting when it goes: one made finds its discovery.
        [self = juce::Component::SafePointer<OndoGloveNetworkSetupComponent> (this), engine = &getEngine()]
        {
            auto& discovery = engine->service<SensorModuleDeviceManager>();
            auto found = OndoGloveNetworkSetup::findGlovesOnUsb (discovery);
            // The port scanner is stopped before the wizard is tested, so it does not run on when
            // the wizard was closed during the delay.
            discovery.stopPortScanner();

            if (self == nullptr)
                return;

            juce::StringArray names;

            for (auto& device : found)
                names.add (OndoGloveNetworkSetup::displayName (*device));

            // The names are read before the move. The new result replaces the old one even when it
            // is empty, and readyToConfigure then refuses to start.
            self->foundGloves = std::move (found);
            self->showScanResults (names);
        });
}

void OndoGloveNetworkSetupComponent::configureGloves()
{
    if (! readyToConfigure (foundGloves.size()))
        return;

    runConfiguration (
        [this, gloves = foundGloves, previous = std::move (connection), choice = getWifiChoice(),
         stop = closing]() mutable -> std::function<void()>
        {
            // Only the returned function, run while the wizard exists, may reach it.
            auto outcome = OndoGloveNetworkSetup (stop).run (gloves, choice, std::move (previous));

            // The empty function tells runConfiguration that there is no outcome to show.
            if (outcome.stopped)
                return {};

            return [this, outcome, count = gloves.size()]
            {
                connection = outcome.connection;
                showConfigurationOutcome (outcome.failure, count, outcome.networkName);
            };
        });
}
