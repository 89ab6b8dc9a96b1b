/*
 * Gives the gloves their Wi-Fi settings one after another and stops at the first that fails. run()
 * opens a new connection for each glove and passes it to one of the two configure functions, which
 * differ in the mode and the key names they send and share sendWifiCommands(). Without a router
 * the order of the gloves matters: the display name of the first becomes the network name the
 * later ones are told to join.
 */
#include "devices/gloves/OndoGloveNetworkSetup.h"

#include "devices/sensormodule/SensorModuleConnection.h"
#include "devices/sensormodule/SensorModuleDeviceManager.h"
#include "devices/sensormodule/SensorModuleJson.h"

#include <algorithm>

namespace
{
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

    // Filled as an array because a chain of && would skip the checks after the first mismatch. The
    // numbers are compared as text, so region 2 is looked for as "2".
    const bool checks[] = {
        responsesContainKeyAndValue (responses, "wiFiRegion", juce::String (region), false),
        responsesContainKeyAndValue (responses, "wirelessMode", juce::String (mode), false),
        responsesContainKeyAndValue (responses, ssidKey, ssid, true),
        responsesContainKeyAndValue (responses, keyKey, key, true),
    };

    return std::all_of (std::begin (checks), std::end (checks), [] (bool b) { return b; });
}
} // namespace

OndoGloveNetworkSetup::OndoGloveNetworkSetup (std::shared_ptr<const std::atomic<bool>> stopFlag)
    : stop (std::move (stopFlag))
{
}

std::vector<std::shared_ptr<DiscoveredDevice>>
OndoGloveNetworkSetup::findGlovesOnUsb (SensorModuleDeviceManager& discovery)
{
    return discovery.getDevices ("Ondo Glove", DiscoveredDevice::usb);
}

juce::String OndoGloveNetworkSetup::displayName (const DiscoveredDevice& glove)
{
    // The name "Ondo Glove Left" and the serial number "A12" give "Ondo Glove Left [A12]". run()
    // also sends this text as the network name, so a change here renames the network.
    return glove.name + " [" + glove.serialNumber + "]";
}

OndoGloveNetworkSetup::Outcome OndoGloveNetworkSetup::run (const std::vector<std::shared_ptr<DiscoveredDevice>>& gloves,
                                                           const GloveWifiChoice& choice,
                                                           std::shared_ptr<sensorlink::SensorModuleConnection> previous)
{
    Outcome outcome;
    auto current = std::move (previous);
    juce::String hostName;
    const auto router = choice.networkType == GloveWifiChoice::routerNetwork;

    for (std::size_t k = 0; k < gloves.size() && outcome.failure.isEmpty(); ++k)
    {
        // Without a flag the run cannot be stopped. The flag is not read after the last glove, so
        // raising it then still yields a full outcome.
        if (stop != nullptr && stop->load())
            return { true, {}, {}, {} }; // stopped: nothing more to report

        if (current != nullptr)
        {
            // Closed explicitly, as the caller may still share the connection and reset() would
            // then leave it open.
            current->close();
            current.reset();
        }

        current = sensorlink::makeConnectionForDiscoveredDevice (gloves[k]);

        if (current == nullptr)
            outcome.failure = "Could not create a connection for the glove";
        else if (current->open() != 0)
            outcome.failure = "Could not open a connection to one or more gloves";
        else if (router)
        {
            if (! configureRouterMode (*current, choice.routerSsid, choice.routerPassword, choice.region))
                outcome.failure = "Could not setup client for router mode";
        }
        else if (k == 0)
        {
            // Set only once the first glove's connection is open, so the outcome names no network
            // when that glove could not be opened.
            hostName = displayName (*gloves[k]);

            if (! configureAccessPointMode (*current, hostName, choice.region))
                outcome.failure = "Could not setup host for access point mode";
        }
        else if (! configureRouterMode (*current, hostName, {}, choice.region))
        {
            outcome.failure = "Could not setup client for access point mode";
        }
    }

    // Filled in after a failure too, so the failure text has to be read first.
    outcome.networkName = router ? choice.routerSsid : hostName;
    outcome.connection = std::move (current);
    return outcome;
}

bool OndoGloveNetworkSetup::configureRouterMode (sensorlink::SensorModuleConnection& connection,
                                                 const juce::String& networkName, const juce::String& key, int region)
{
    return sendWifiCommands (connection, region, 1, "wiFiClientSsid", networkName, "wiFiClientKey", key);
}

bool OndoGloveNetworkSetup::configureAccessPointMode (sensorlink::SensorModuleConnection& connection,
                                                      const juce::String& networkName, int region)
{
    // The empty key matches the one run() passes for the joining gloves; change both together.
    return sendWifiCommands (connection, region, 2, "wiFiAPSsid", networkName, "wiFiAPKey", {});
}
