/*
 * Drives the page flow shared by the glove wizards and the thread that configures gloves. A scan
 * shows the overlay, calls the subclass and comes back through showScanResults. A configuration
 * passes readyToConfigure, runs its job on the worker and comes back on the message thread to show
 * its outcome. A count of open wizards and a list of disconnected gloves, both shared by the
 * wizards, decide when watching and reconnection resume.
 */
#include "service/network/GloveNetworkSetupComponent.h"

#include "core/ApplicationSettings.h"
#include "core/ModelIDs.h"
#include "engine/KorvelEngine.h"
#include "service/network/BeginComponent.h"
#include "service/network/ConnectionTypeSelectionComponent.h"
#include "service/network/GloveScanResultsComponent.h"
#include "service/network/NetworkDetailsComponent.h"
#include "service/network/ProcessCompletionComponent.h"
#include "service/network/ScanningComponent.h"

#include <utility>
#include <vector>

namespace
{
// Wizards may be open side by side: the watchers wake again only once the last one closed.
int openNetworkWizards = 0;

// The gloves the wizards took off their connections: they connect again once the last wizard closed.
std::vector<std::weak_ptr<Device>>& glovesToReconnect()
{
    static std::vector<std::weak_ptr<Device>> gloves;
    return gloves;
}
} // namespace

GloveNetworkSetupComponent::GloveNetworkSetupComponent (KorvelEngine& engineToUse)
    : WizardComponent (title, "network_manage_24px"),
      engine (engineToUse)
{
    // Only the step from 0 to 1 switches the watching off; a second wizard just raises the count.
    if (openNetworkWizards++ == 0)
        engine.devices().setConnectionWatchingEnabled (false);

    // These four pages are also kept as members because later calls need them; the begin page is
    // only handed over.
    scanResults = std::make_shared<ConfigScreens::GloveScanResultsComponent> (*this);
    connectionType = std::make_shared<ConfigScreens::ConnectionTypeSelectionComponent> (*this);
    networkDetails = std::make_shared<ConfigScreens::NetworkDetailsComponent> (*this);
    completion = std::make_shared<ConfigScreens::ProcessCompletionComponent> (*this);

    addPage (beginPage, std::make_shared<ConfigScreens::BeginComponent> (*this));
    addPage (scanResultsPage, scanResults);
    addPage (connectionTypePage, connectionType);
    addPage (networkDetailsPage, networkDetails);
    addPage (completionPage, completion);
    showPage (beginPage);
    setSize (width, height);
}

GloveNetworkSetupComponent::~GloveNetworkSetupComponent()
{
    // Destroying a joinable std::thread terminates the program, so the worker is joined here;
    // after a subclass has done so, this call finds nothing left to join.
    finishConfiguration();

    if (--openNetworkWizards == 0)
    {
        auto& devices = engine.devices();
        devices.setConnectionWatchingEnabled (true);
        // The exchange empties the shared list as it hands it over, so the next wizard starts with
        // none. With two wizards open, closing the first leaves the count at 1 and the list
        // untouched.
        devices.reconnectGloves (std::exchange (glovesToReconnect(), {}));
    }
}

std::shared_ptr<juce::Component> GloveNetworkSetupComponent::createLoadingComponent()
{
    // The configuration runs behind the same overlay as the scan, saying what it does.
    return std::make_shared<ConfigScreens::ScanningComponent> (configuring ? "Configuring..." : "Scanning...");
}

void GloveNetworkSetupComponent::startScan (bool disconnectGloves)
{
    if (disconnectGloves)
    {
        // The list holds the gloves weakly, so it does not keep alive one that is removed
        // meanwhile.
        for (auto& glove : engine.devices().disconnectAllGloves())
            glovesToReconnect().push_back (glove);
    }

    showLoadingComponent (true);
    checkForConnectedGloves();
}

void GloveNetworkSetupComponent::showScanResults (const juce::StringArray& gloveNames)
{
    scanResults->setGloveNames (gloveNames);
    showPage (scanResultsPage);
}

void GloveNetworkSetupComponent::showProcessCompletion (bool success, const juce::String& heading,
                                                        const juce::String& networkName)
{
    completion->showResult (success, heading, networkName);
    showPage (completionPage);
}

ApplicationSettings* GloveNetworkSetupComponent::getSettings() const noexcept
{
    return engine.findProvided<ApplicationSettings>();
}

std::int32_t GloveNetworkSetupComponent::getStoredWifiRegion() const
{
    auto region = -1;

    if (auto* settings = getSettings())
        region = settings->getPropertiesFile().getIntValue (IDs::DuverZaridUouterRegion.toString(), -1);

    // A missing setting and one out of range both end as 2: a stored 3 is returned unchanged,
    // while -1, 0 or 4 give 2.
    return region >= 1 && region <= 3 ? region : 2;
}

bool GloveNetworkSetupComponent::readyToConfigure (std::size_t numGloves)
{
    // A request made during a run is dropped without a message, which leaves the running job and
    // its overlay alone.
    if (configuring)
        return false;

    // The network choice is tested first, so with neither a choice nor a glove the user reads
    // about the network type.
    if (connectionMode != gloveNetwork && connectionMode != routerNetwork)
        showProcessCompletion (false, "No network type was chosen, so no glove was changed", {});
    else if (numGloves == 0)
        showProcessCompletion (false, "No gloves were available during configuration", {});
    else
        return true;

    return false;
}

GloveWifiChoice GloveNetworkSetupComponent::getWifiChoice() const
{
    GloveWifiChoice choice;
    choice.networkType = connectionMode;
    choice.region = getStoredWifiRegion();
    choice.routerSsid = routerNetworkName;
    choice.routerPassword = routerPassword;
    return choice;
}

void GloveNetworkSetupComponent::showConfigurationOutcome (const juce::String& failure, std::size_t numGloves,
                                                           const juce::String& networkName)
{
    if (failure.isNotEmpty())
        showProcessCompletion (false, failure, {});
    else
        showProcessCompletion (
            true, numGloves == 1 ? "Glove succesfully configured!" : "Gloves succesfully configured!", networkName);
}

void GloveNetworkSetupComponent::runConfiguration (std::function<std::function<void()>()> job)
{
    jassert (! configuring);

    // The last run's thread stays joinable after its job has ended, and assigning over a joinable
    // std::thread would terminate the program.
    if (worker.joinable())
        worker.join();

    // createLoadingComponent picks its text by this flag, so it is set before the overlay is asked
    // for.
    configuring = true;
    showLoadingComponent (true);

    juce::Component::SafePointer<GloveNetworkSetupComponent> self (this);

    worker = std::thread (
        [self, job = std::move (job)]
        {
            auto done = std::make_shared<std::function<void()>> (job());

            juce::MessageManager::callAsync (
                [self, done]
                {
                    // The wizard may have gone while this call was queued; the pointer is tested
                    // here, on the message thread, where wizards are destroyed.
                    if (self == nullptr)
                        return;

                    self->configuring = false;

                    // A stopped job may return an empty function, and calling that would throw.
                    if (*done)
                        (*done)();
                });
        });
}

void GloveNetworkSetupComponent::finishConfiguration()
{
    // The flag goes up before the join, so that a job that checks it can end early instead of
    // holding up the message thread for the whole run.
    closing->store (true);

    if (worker.joinable())
        worker.join();
}
