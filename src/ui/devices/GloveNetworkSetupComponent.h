#pragma once

#include "ui/WizardComponent.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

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
    pages and the user's choices; each glove generation's subclass finds its
    gloves and sends them their settings.

    The configuration of the gloves waits for every glove's answers, so it
    runs on a thread of the wizard's own behind the loading overlay; its
    outcome is shown on the message thread, and nothing at all once the
    wizard has been closed. While any such wizard exists no lost glove is
    reconnected. Message thread only, except for the jobs it runs.
*/
class GloveNetworkSetupComponent : public WizardComponent
{
public:
    static constexpr const char* title = "Ondo Glove Network Setup";
    static constexpr int width = 580, height = 400;

    enum PageId
    {
        beginPage = 0,
        scanResultsPage = 1,
        connectionTypePage = 2,
        networkDetailsPage = 3,
        completionPage = 4
    };

    enum NetworkType
    {
        notChosen = 0,
        gloveNetwork = 1,
        routerNetwork = 2
    };

    GloveNetworkSetupComponent();
    ~GloveNetworkSetupComponent() override;

    /** The overlay shown while gloves are searched for and configured. */
    std::shared_ptr<juce::Component> createLoadingComponent() override;

    /** Called behind the overlay; finds the gloves on USB and ends with showScanResults. */
    virtual void checkForConnectedGloves() = 0;

    /** Sends the chosen network to every glove of the last scan and ends with showProcessCompletion. */
    virtual void configureGloves() = 0;

    /** Whether the connection-type page offers the "Magnetometer:" choice. */
    virtual bool offersMagnetometerSetting() const { return false; }

    /** Non-zero for the 2025 glove: its router text names 5GHz and its instructions the LEDs. */
    virtual int isV2GloveSetup() const = 0;

    /** Whether the network the first glove broadcasts has no password, which the user is told. */
    virtual bool isGloveNetworkOpen() const { return false; }

    /** Shows page 1 with the gloves found, or the no-gloves message. */
    void showScanResults (const juce::StringArray& gloveNames);

    /** Shows page 4 with the outcome; on success with the instructions naming the network. */
    void showProcessCompletion (bool success, const juce::String& text, const juce::String& networkName);

    /** The stored Wi-Fi region when it is 1 (USA), 2 (Europe) or 3 (Japan), else 2. */
    static int getStoredWifiRegion();

    /** Whether a configuration is running. */
    bool isConfiguring() const noexcept { return configuring; }

    // The user's choices, filled by the pages.
    juce::String routerSsid, routerPassword;
    int networkType = notChosen;

    ConfigScreens::GloveScanResultsComponent& getScanResultsPage() const { return *scanResults; }
    ConfigScreens::ConnectionTypeSelectionComponent& getConnectionTypePage() const { return *connectionType; }
    ConfigScreens::NetworkDetailsComponent& getNetworkDetailsPage() const { return *networkDetails; }
    ConfigScreens::ProcessCompletionComponent& getCompletionPage() const { return *completion; }

    /** What the begin page's button does: the project's gloves let go of their ports, then the scan. */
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

    /** The outcome of a run over that many gloves: its failure when there was one, else the success. */
    void showConfigurationOutcome (const juce::String& failure, std::size_t numGloves, const juce::String& networkName);

    /** Waits for the running job; subclasses call it first in their destructors, after cutting its waits short. */
    void finishConfiguration();

private:
    std::shared_ptr<ConfigScreens::GloveScanResultsComponent> scanResults;
    std::shared_ptr<ConfigScreens::ConnectionTypeSelectionComponent> connectionType;
    std::shared_ptr<ConfigScreens::NetworkDetailsComponent> networkDetails;
    std::shared_ptr<ConfigScreens::ProcessCompletionComponent> completion;
    juce::String overlayText;
    bool configuring = false;
    std::thread worker;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GloveNetworkSetupComponent)
};

namespace ConfigScreens
{
/** Page 1: "Gloves found:" with their names, or the no-gloves message. */
class GloveScanResultsComponent final : public juce::Component
{
public:
    explicit GloveScanResultsComponent (GloveNetworkSetupComponent& wizard);

    void setGloveNames (const juce::StringArray& names);

    const juce::StringArray& getGloveNames() const noexcept { return gloveNames; }
    juce::String getMessage() const { return message.getText(); }
    juce::TextButton& getContinueButton() noexcept { return continueButton; }
    juce::TextButton& getScanAgainButton() noexcept { return scanAgainButton; }

    void resized() override;

private:
    GloveNetworkSetupComponent& wizard;
    juce::StringArray gloveNames;
    juce::Label message;
    juce::Label list;
    juce::TextButton continueButton { "Continue" }, scanAgainButton { "Scan Again" };
};

/** Page 2: the two kinds of network, the Wi-Fi region and, for the 2019 glove, the magnetometer. */
class ConnectionTypeSelectionComponent final : public juce::Component
{
public:
    explicit ConnectionTypeSelectionComponent (GloveNetworkSetupComponent& wizard);

    juce::Button& getGloveNetworkButton() noexcept { return *gloveNetworkButton; }
    juce::Button& getRouterNetworkButton() noexcept { return *routerNetworkButton; }
    juce::ComboBox& getRegionBox() noexcept { return region; }
    juce::ComboBox& getMagnetometerBox() noexcept { return magnetometer; }
    juce::String getGloveNetworkDescription() const { return gloveNetworkDescription.getText(); }
    juce::String getRouterNetworkDescription() const { return routerNetworkDescription.getText(); }

    void handleCommandMessage (int commandId) override;
    void resized() override;

private:
    void readSettings();

    GloveNetworkSetupComponent& wizard;
    juce::Label heading;
    std::unique_ptr<juce::Button> gloveNetworkButton, routerNetworkButton;
    juce::Label gloveNetworkTitle, gloveNetworkDescription, routerNetworkTitle, routerNetworkDescription;
    juce::Label regionLabel { {}, "Wi-Fi Region:" }, magnetometerLabel { {}, "Magnetometer:" };
    juce::ComboBox region, magnetometer;
};

/** Page 3: the router's network name and password. */
class NetworkDetailsComponent final : public juce::Component
{
public:
    explicit NetworkDetailsComponent (GloveNetworkSetupComponent& wizard);

    juce::TextEditor& getSsidBox() noexcept { return ssid; }
    juce::TextEditor& getPasswordBox() noexcept { return password; }
    juce::TextButton& getConfigureButton() noexcept { return configure; }

    void handleCommandMessage (int commandId) override;
    void resized() override;

private:
    GloveNetworkSetupComponent& wizard;
    juce::Label heading;
    juce::TextEditor ssid, password;
    juce::TextButton configure { "Configure" };
};

/** Page 4: the outcome; on success the instructions for joining the network, and a button that closes the window. */
class ProcessCompletionComponent final : public juce::Component
{
public:
    explicit ProcessCompletionComponent (GloveNetworkSetupComponent& wizard);

    void showResult (bool success, const juce::String& text, const juce::String& networkName);

    bool hasSucceeded() const noexcept { return succeeded; }
    juce::String getHeading() const { return heading.getText(); }
    juce::String getInstructions() const { return instructions.getText(); }
    juce::TextButton& getButton() noexcept { return button; }

    void resized() override;

private:
    GloveNetworkSetupComponent& wizard;
    juce::Label heading { {}, "..." };
    juce::TextButton button { "Error" };
    juce::TextEditor instructions;
    bool succeeded = false;
};
} // namespace ConfigScreens
