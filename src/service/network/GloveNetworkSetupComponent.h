#pragma once

#include "core/Engine.h"
#include "devices/gloves/GloveWifiChoice.h"
#include "ui/WizardComponent.h"

class DeviceManager;

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

class ApplicationSettings;
class KorvelEngine;

namespace ConfigScreens
{
class GloveScanResultsComponent;
class ConnectionTypeSelectionComponent;
class NetworkDetailsComponent;
class ProcessCompletionComponent;
} // namespace ConfigScreens

/**
    The wizard that puts gloves connected by USB onto a Wi-Fi network: either
    a router's network or one that the first glove broadcasts. It owns the
    pages, the page flow and the user's choices; each glove generation's
    subclass finds its gloves and sends them their settings.

    The configuration of the gloves waits for every glove's answers, so it
    runs on a thread of the wizard's own behind the loading overlay; its
    outcome is shown on the message thread, and nothing at all once the
    wizard has been closed. While any such wizard exists the gloves'
    connection watchers ignore lost connections. Message thread only, except
    for the jobs it runs.
*/
class GloveNetworkSetupComponent : public WizardComponent
{
public:
    static constexpr const char* title = "Ondo Glove Network Setup";
    static constexpr int width = 580, height = 400;

    /** How long the subclasses give the discovery to find the gloves on USB. */
    static constexpr int scanDelayMs = 2000;

    enum PageId
    {
        beginPage = 0,
        scanResultsPage = 1,
        connectionTypePage = 2,
        networkDetailsPage = 3,
        completionPage = 4
    };

    enum ConnectionMode
    {
        notChosen = 0,
        gloveNetwork = 1,
        routerNetwork = 2
    };

    /** Takes the gloves of the engine off their connection watch while it is open. */
    explicit GloveNetworkSetupComponent (KorvelEngine& engineToUse);
    ~GloveNetworkSetupComponent() override;

    KorvelEngine& getEngine() const noexcept { return engine; }

    /** The settings of the engine the wizard serves, or nullptr when it has none. */
    ApplicationSettings* getSettings() const noexcept;

    /** The "Scanning..." overlay, or "Configuring..." while the gloves are being configured. */
    std::shared_ptr<juce::Component> createLoadingComponent() override;

    /** Called behind the overlay; finds the gloves on USB and ends with showScanResults. */
    virtual void checkForConnectedGloves() = 0;

    /** Sends the chosen network to every glove of the last scan and ends with showProcessCompletion. */
    virtual void configureGloves() = 0;

    /** Whether the connection-type page offers the "Magnetometer:" choice. */
    virtual bool hasMagnetometerOption() const { return false; }

    /** Non-zero for the 2025 glove: its router text names 5GHz and its instructions the LEDs. */
    virtual std::int32_t getGloveKind() const = 0;

    /** Whether the network the first glove broadcasts has no password, which the user is told. */
    virtual bool isGloveNetworkOpen() const { return false; }

    /** Shows page 1 with the gloves found, or the no-gloves message. */
    void showScanResults (const juce::StringArray& gloveNames);

    /** Shows page 4 with the outcome; on success with the instructions naming the network. */
    void showProcessCompletion (bool success, const juce::String& heading, const juce::String& networkName);

    /** The stored Wi-Fi region when it is 1 (USA), 2 (Europe) or 3 (Japan), else 2. */
    std::int32_t getStoredWifiRegion() const;

    /** Whether a configuration is running. */
    bool isConfiguring() const noexcept { return configuring; }

    // The user's choices, filled by the pages.
    juce::String routerNetworkName, routerPassword;
    std::int32_t connectionMode = notChosen;

    ConfigScreens::GloveScanResultsComponent& getScanResultsPage() const { return *scanResults; }
    ConfigScreens::ConnectionTypeSelectionComponent& getConnectionTypePage() const { return *connectionType; }
    ConfigScreens::NetworkDetailsComponent& getNetworkDetailsPage() const { return *networkDetails; }
    ConfigScreens::ProcessCompletionComponent& getCompletionPage() const { return *completion; }

    /** What the begin page's "OK" does with true: the project's gloves let go of their ports, then the scan. */
    void startScan (bool disconnectGloves);

protected:
    /**
        Runs the job on the wizard's thread behind the overlay. The job must
        not reach the wizard; what it returns is called on the message thread
        afterwards, only while the wizard exists.
    */
    void runConfiguration (std::function<std::function<void()>()> job);

    /** Set when the wizard is closing: a running job stops at its next step. */
    const std::shared_ptr<std::atomic<bool>> closing = std::make_shared<std::atomic<bool>> (false);

    /**
        Whether a configuration may start over that many gloves; when none
        runs yet but no network was chosen or no glove was found, shows that
        failure. Nothing is sent to any glove then.
    */
    bool readyToConfigure (std::size_t numGloves);

    /** What the gloves are to be given: the chosen network, the stored region, the router's name and password. */
    GloveWifiChoice getWifiChoice() const;

    /** The outcome of a run over that many gloves: its failure when there was one, else the success. */
    void showConfigurationOutcome (const juce::String& failure, std::size_t numGloves, const juce::String& networkName);

    /** Waits for the running job; subclasses call it first in their destructors, after cutting its waits short. */
    void finishConfiguration();

private:
    KorvelEngine& engine;
    std::shared_ptr<ConfigScreens::GloveScanResultsComponent> scanResults;
    std::shared_ptr<ConfigScreens::ConnectionTypeSelectionComponent> connectionType;
    std::shared_ptr<ConfigScreens::NetworkDetailsComponent> networkDetails;
    std::shared_ptr<ConfigScreens::ProcessCompletionComponent> completion;
    bool configuring = false;
    std::thread worker;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GloveNetworkSetupComponent)
};
