#pragma once

#include "core/Clock.h"
#include "devices/gloves/DuverNetworkSetup.h"
#include "ui/devices/GloveNetworkSetupComponent.h"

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
    static constexpr int scanDelayMs = 2000;

    DuverConfigurationComponent();
    ~DuverConfigurationComponent() override;

    void checkForConnectedGloves() override;
    void configureGloves() override;
    bool offersMagnetometerSetting() const override { return true; }
    int isV2GloveSetup() const override { return 0; }

    const std::vector<DuverGloveDetails>& getGloves() const noexcept { return gloves; }

private:
    /** Lists what the discovery found once the scan has had its time; it goes with the wizard. */
    struct ScanStep final : public ClockTimer
    {
        explicit ScanStep (DuverConfigurationComponent& w) : wizard (w) {}
        void timerCallback() override;
        DuverConfigurationComponent& wizard;
    };

    void showFoundGloves();

    std::vector<DuverGloveDetails> gloves;
    std::shared_ptr<DuverHelpers::WaitControl> waits = std::make_shared<DuverHelpers::WaitControl>();
    ScanStep scanStep { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DuverConfigurationComponent)
};
