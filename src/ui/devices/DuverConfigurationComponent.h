#pragma once

#include "core/Clock.h"
#include "devices/gloves/DuverGloveDetails.h"
#include "ui/devices/GloveNetworkSetupComponent.h"

#include <memory>
#include <vector>

/**
    The network set-up wizard of the 2019 glove: finds the gloves on USB
    serial ports through the 2019 glove discovery, writes the board settings
    the program expects to each, reads back its identity, then puts every
    glove on the chosen network (glove k reports to send port 8001 + k) and
    finally resets them all so that they start on it. In a glove network the
    first glove is the access point the others join.
*/
class DuverConfigurationComponent final : public GloveNetworkSetupComponent
{
public:
    static constexpr int scanDelayMs = 2000;
    static constexpr int retries = 5;
    static constexpr int firstSendPort = 8001;

    DuverConfigurationComponent();
    ~DuverConfigurationComponent() override;

    void checkForConnectedGloves() override;
    void configureGloves() override;
    bool offersMagnetometerSetting() const override { return true; }
    int isV2GloveSetup() const override { return 0; }

    const std::vector<DuverGloveDetails>& getGloves() const noexcept { return gloves; }

    /** The board settings every glove gets first, in order. */
    static std::vector<OscMessage> makeSettingsMessages (bool enableMagnetometer);

    /** What glove k of the list gets in the Wi-Fi phase, in order. */
    struct WifiChoice
    {
        int networkType = notChosen;
        int region = 2;
        juce::String hostSsid, routerSsid, routerPassword;
    };
    static std::vector<OscMessage> makeWifiMessages (const DuverGloveDetails& glove, int k, const WifiChoice& choice);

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
