#pragma once

#include "core/Clock.h"
#include "devices/gloves/DuverNetworkSetup.h"
#include "engine/KorvelEngine.h"
#include "service/network/GloveNetworkSetupComponent.h"

#include <memory>
#include <vector>

/**
    The network set-up wizard of the 2019 glove: finds the gloves on USB
    serial ports through the 2019 glove discovery and runs DuverNetworkSetup
    over them on the wizard's thread.
*/
class DuverConfigurationComponent final : public GloveNetworkSetupComponent
{
public:
    explicit DuverConfigurationComponent (KorvelEngine& engineToUse);
    ~DuverConfigurationComponent() override;

    void checkForConnectedGloves() override;
    void configureGloves() override;
    bool hasMagnetometerOption() const override { return true; }
    std::int32_t getGloveKind() const override { return 0; }

    const std::vector<DuverGloveDetails>& getGloves() const noexcept { return gloves; }

private:
    /** Lists what the discovery found once the scan has had its time; it goes with the wizard. */
    struct ScanStep final : public ClockTimer
    {
        explicit ScanStep (DuverConfigurationComponent& w) : ClockTimer (w.getEngine().getClock()), wizard (w) {}
        void timerCallback() override;
        DuverConfigurationComponent& wizard;
    };

    void showFoundGloves();

    std::vector<DuverGloveDetails> gloves;
    std::shared_ptr<DuverHelpers::WaitControl> waits; // the latest run's, none before the first
    ScanStep scanStep { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DuverConfigurationComponent)
};
