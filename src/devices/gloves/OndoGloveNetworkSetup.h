#pragma once

#include "devices/DiscoveredDevice.h"
#include "devices/gloves/GloveWifiChoice.h"

#include <atomic>
#include <memory>
#include <vector>

namespace sensorlink
{
class SensorModuleConnection;
}

class SensorModuleDeviceManager;

/**
    The 2025 glove's network set-up over USB: sends each glove its Wi-Fi
    settings as JSON commands and checks every value it echoes. In a glove
    network the first glove broadcasts an open network named after itself
    and the others join it.

    A run waits for every glove's answers, so it belongs on a thread of its
    own, never the message thread; setting the stop flag ends it at its next
    glove.
*/
class OndoGloveNetworkSetup
{
public:
    /** What became of a run. */
    struct Outcome
    {
        bool stopped = false;                               // ended early by the stop flag: nothing more is to be shown
        juce::String failure;                               // empty on success
        juce::String networkName;                           // the network the gloves now join
        std::shared_ptr<sensorlink::SensorModuleConnection> connection; // to the glove configured last, still open
    };

    explicit OndoGloveNetworkSetup (std::shared_ptr<const std::atomic<bool>> stopFlag);

    /** The 2025 gloves the discovery lists on USB. */
    static std::vector<std::shared_ptr<DiscoveredDevice>> findGlovesOnUsb (SensorModuleDeviceManager& discovery);

    /** How the wizard and the glove network name a glove: "<name> [<serial number>]". */
    static juce::String displayName (const DiscoveredDevice& glove);

    /**
        Configures the gloves in their order for the choice, each over a new
        connection; the previous connection (a wizard's last run) is closed
        before the first is opened. Blocks.
    */
    Outcome run (const std::vector<std::shared_ptr<DiscoveredDevice>>& gloves, const GloveWifiChoice& choice,
                 std::shared_ptr<sensorlink::SensorModuleConnection> previous = nullptr);

    /** Makes the glove on the connection a client of the network; true when it echoed every value. Blocks. */
    static bool configureRouterMode (sensorlink::SensorModuleConnection& connection, const juce::String& networkName,
                                     const juce::String& key, int region);

    /** Makes the glove on the connection broadcast an open network of that name; true when confirmed. Blocks. */
    static bool configureAccessPointMode (sensorlink::SensorModuleConnection& connection, const juce::String& networkName,
                                          int region);

private:
    std::shared_ptr<const std::atomic<bool>> stop;
};
