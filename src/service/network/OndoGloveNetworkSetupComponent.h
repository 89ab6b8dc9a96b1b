#pragma once

#include "devices/DiscoveredDevice.h"
#include "service/network/GloveNetworkSetupComponent.h"

#include <memory>
#include <vector>

class KorvelEngine;

namespace sensorlink
{
class SensorModuleConnection;
}

/**
    The network set-up wizard of the 2025 glove: finds the gloves on USB
    through the sensor-module discovery and runs OndoGloveNetworkSetup over
    them on the wizard's thread.
*/
class OndoGloveNetworkSetupComponent final : public GloveNetworkSetupComponent
{
public:
    explicit OndoGloveNetworkSetupComponent (KorvelEngine& engineToUse);
    ~OndoGloveNetworkSetupComponent() override;

    void checkForConnectedGloves() override;
    void configureGloves() override;
    std::int32_t getGloveKind() const override { return 1; }

    // Other gloves and the computer rely on joining the first glove's network without a key.
    bool isGloveNetworkOpen() const override { return true; }

    const std::vector<std::shared_ptr<DiscoveredDevice>>& getFoundGloves() const noexcept { return foundGloves; }

    /** The connection to the glove configured last, kept open until the next run or the wizard closes. */
    const std::shared_ptr<sensorlink::SensorModuleConnection>& getConnection() const noexcept { return connection; }

private:
    std::vector<std::shared_ptr<DiscoveredDevice>> foundGloves;
    std::shared_ptr<sensorlink::SensorModuleConnection> connection;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OndoGloveNetworkSetupComponent)
};
