/*
 * Finds gloves connected by USB and writes Wi-Fi settings to them one after another, either to
 * join a router or to form a network of their own. A scan fills foundGloves, which configureGloves
 * then copies into a job together with the current settings. The job returns a function that puts
 * the last connection back into the component and reports the outcome, or an empty function if it
 * finds the stop flag set. A glove's settings count as written only if the responses echo all four
 * values.
 */
#include "ui/devices/OndoGloveNetworkSetupComponent.h"

#include "core/Clock.h"
#include "devices/sensormodule/SensorModuleConnection.h"
#include "devices/sensormodule/SensorModuleDeviceManager.h"
#include "devices/sensormodule/SensorModuleJson.h"

namespace
{
// In a network of gloves this text is also the name that the first glove's access point gets and
// the others join.
juce::String displayName (const DiscoveredDevice& device) { return device.name + " [" + device.serialNumber + "]"; }

/** Sends the four commands together and checks each echoed value; all four are checked. */
bool sendWifiCommands (sensorlink::SensorModuleConnection& connection, int region, int mode,
                       const juce::String& ssidKey, const juce::String& ssid, const juce::String& keyKey,
                       const juce::String& key)
{
    using namespace sensorlink;

    const auto responses = getResponseJsonTexts (connection.sendCommands ({
        makeJsonCommandInt ("wiFiRegion", region),
        makeJsonCommandInt ("wirelessMode", mode),
        makeJsonCommandString (ssidKey, ssid),
        makeJsonCommandString (keyKey, key),
    }));

    const bool checks[] = {
        responsesContainKeyAndValue (responses, "wiFiRegion", juce::String (region), false),
        responsesContainKeyAndValue (responses, "wirelessMode", juce::String (mode), false),
        responsesContainKeyAndValue (responses, ssidKey, ssid, true),
        responsesContainKeyAndValue (responses, keyKey, key, true),
    };

    return std::all_of (std::begin (checks), std::end (checks), [] (bool b) { return b; });
}
} // namespace

OndoGloveNetworkSetupComponent::OndoGloveNetworkSetupComponent() = default;

OndoGloveNetworkSetupComponent::~OndoGloveNetworkSetupComponent()
{
    finishConfiguration();
    connection.reset();
    foundGloves.clear();
}

void OndoGloveNetworkSetupComponent::checkForConnectedGloves()
{
    if (auto* discovery = SensorModuleDeviceManager::getInstance())
        discovery->beginPortScanner();

    ClockTimer::callAfterDelay (scanDelayMs,
                                [self = juce::Component::SafePointer<OndoGloveNetworkSetupComponent> (this)]
                                {
                                    SensorModuleDeviceManager::DeviceList found;

                                    if (auto* discovery = SensorModuleDeviceManager::getInstanceWithoutCreating())
                                    {
                                        found = discovery->getDevices ("Ondo Glove", DiscoveredDevice::usb);
                                        discovery->stopPortScanner();
                                    }

                                    // Tested only after the scanner was stopped, which must happen
                                    // even when the component went away during the delay.
                                    if (self == nullptr)
                                        return;

                                    juce::StringArray names;

                                    for (auto& device : found)
                                        names.add (displayName (*device));

                                    self->foundGloves = std::move (found);
                                    self->showScanResults (names);
                                });
}

void OndoGloveNetworkSetupComponent::configureGloves()
{
    if (! readyToConfigure (foundGloves.size()))
        return;

    // The job works on copies, so edits to the settings or a new scan do not reach it while it
    // runs. The connection is moved in, which leaves the member null until the returned function
    // sets it.
    runConfiguration (
        [this, gloves = foundGloves, previous = std::move (connection), type = networkType, ssid = routerSsid,
         key = routerPassword, region = getStoredWifiRegion(), stop = closing]() mutable -> std::function<void()>
        {
            // Only the returned function, run while the wizard exists, may reach it.
            auto current = std::move (previous);
            juce::String hostName, failure;

            // The first failure ends the loop: gloves before it keep their new settings, and those
            // after it are not touched.
            for (std::size_t k = 0; k < gloves.size() && failure.isEmpty(); ++k)
            {
                if (stop->load())
                    return {};

                // At k = 0 this is the connection kept from an earlier run, later the one to the
                // previous glove. Closing it first means the job holds at most one open
                // connection, and after a full run the last glove's is handed back still open.
                if (current != nullptr)
                {
                    current->close();
                    current.reset();
                }

                current = sensorlink::makeConnectionForDiscoveredDevice (gloves[k]);

                if (current == nullptr)
                    failure = "Could not create a connection for the glove";
                else if (current->open() != 0)
                    failure = "Could not open a connection to one or more gloves";
                else if (type == routerNetwork)
                {
                    if (! configureRouterMode (*current, ssid, key, region))
                        failure = "Could not setup client for router mode";
                }
                else if (k == 0)
                {
                    // With three gloves, the first gets mode 2 under its own display name, and the
                    // second and third get mode 1 with that name as the network to join. The first
                    // must therefore succeed before the others are set up.
                    hostName = displayName (*gloves[k]);

                    if (! configureAccessPointMode (*current, hostName, region))
                        failure = "Could not setup host for access point mode";
                }
                else if (! configureRouterMode (*current, hostName, {}, region))
                {
                    failure = "Could not setup client for access point mode";
                }
            }

            return [this, current, failure, count = gloves.size(), name = type == gloveNetwork ? hostName : ssid]
            {
                connection = current;

                showConfigurationOutcome (failure, count, name);
            };
        });
}

bool OndoGloveNetworkSetupComponent::configureRouterMode (sensorlink::SensorModuleConnection& c,
                                                          const juce::String& networkName, const juce::String& key,
                                                          int region)
{
    return sendWifiCommands (c, region, 1, "wiFiClientSsid", networkName, "wiFiClientKey", key);
}

bool OndoGloveNetworkSetupComponent::configureAccessPointMode (sensorlink::SensorModuleConnection& c,
                                                               const juce::String& networkName, int region)
{
    // The key set here must match the one configureGloves passes for the joining gloves, or they
    // cannot join.
    return sendWifiCommands (c, region, 2, "wiFiAPSsid", networkName, "wiFiAPKey", {});
}
