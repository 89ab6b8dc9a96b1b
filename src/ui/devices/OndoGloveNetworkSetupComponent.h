#pragma once

#include "devices/DiscoveredDevice.h"
#include "ui/devices/GloveNetworkSetupComponent.h"

#include <memory>
#include <vector>

namespace sensorlink
{
class SensorModuleConnection;
}

/**
    The network set-up wizard of the 2025 glove: finds the gloves on USB
    through the sensor-module discovery and sends each its Wi-Fi settings as
    JSON commands, checking every echoed value. In a glove network the first
    glove broadcasts an open network named after itself and the others join
    it.
*/
class OndoGloveNetworkSetupComponent final : public GloveNetworkSetupComponent
{
public:
    static constexpr int scanDelayMs = 2000;

    OndoGloveNetworkSetupComponent();
    ~OndoGloveNetworkSetupComponent() override;

    void checkForConnectedGloves() override;
    void configureGloves() override;
    int isV2GloveSetup() const override { return 1; }

    // Other gloves and the computer rely on joining the first glove's network without a key.
    bool isGloveNetworkOpen() const override { return true; }

    const std::vector<std::shared_ptr<DiscoveredDevice>>& getFoundGloves() const noexcept { return foundGloves; }

    /** The connection to the glove configured last, kept open until the next run or the wizard closes. */
    const std::shared_ptr<sensorlink::SensorModuleConnection>& getConnection() const noexcept { return connection; }

    /** Makes the glove on the connection a client of the network; true when it echoed every value. Blocks. */
    static bool configureRouterMode (sensorlink::SensorModuleConnection& connection, const juce::String& networkName,
                                     const juce::String& key, int region);

    /** Makes the glove on the connection broadcast an open network of that name; true when confirmed. Blocks. */
    static bool configureAccessPointMode (sensorlink::SensorModuleConnection& connection,
                                          const juce::String& networkName, int region);

private:
    std::vector<std::shared_ptr<DiscoveredDevice>> foundGloves;
    std::shared_ptr<sensorlink::SensorModuleConnection> connection;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OndoGloveNetworkSetupComponent)
};
