#pragma once

#include "devices/DeviceConnectionClient.h"
#include "devices/DeviceKindOf.h"
#include "devices/Glove.h"
#include "devices/sensormodule/SensorModuleDeviceManager.h"
#include "devices/sensormodule/SensorModuleLink.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <optional>

class DeviceManager;

/**
    The maker's 2025 data glove, reached over USB or UDP through a
    sensor-module link and found by the sensor-module discovery. Its
    quaternion, inertial and serial-accessory (flex and button) messages
    become the glove's inputs on the connection's receive thread, without
    allocating; the battery goes to the message thread through the glove
    base. It reconnects after a wireless glove went silent, and connects a
    glove that could not be found as soon as the discovery hears it.

    Made only through create(): whoever lets go of it last, it is deleted on
    the message thread, where freeing its connections may wait for the
    library's threads.
*/
class OndoGlove final : public Glove,
                        public DeviceKindOf<OndoGlove>,
                        public DeviceConnectionClient,
                        public SensorModuleLink::Owner,
                        private juce::ChangeListener
{
public:
    static constexpr int scanBeforeConnectingMs = SensorModuleLink::scanBeforeConnectingMs;
    static constexpr int selfTestTimeoutMs = 5000;

    /** The kind, as the device factory knows it. */
    static DeviceKind kind();

    ~OndoGlove() override;

    static std::vector<HapticEffect> makeHapticEffectList();

    //==============================================================================
    // Glove
    void refreshedFromTree() override {}
    void gloveTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override {}

    /** Connects to the glove whose serial number the tree holds, after a short port scan. */
    void connect (bool silentWithoutSerial) override;

    /** Closes the connection; the glove is no longer looked for until it is connected again. */
    void disconnect() override;

    /** The same scan and connection without a window, then the watcher's attempts every 3 s until it is back. */
    void connectAgain() override;

    // Feedback: any thread; nothing is sent without a connection, no answer is awaited.
    void setForwards() override;
    void triggerVibrationMotor (int effect) override;
    void updateLedColour (const ArgbColour& colour) override;
    int getButtonVibrationEffect() override { return 14; }

    /**
        Names, hand and serial number from the tree; with refresh and a
        connection, also the four versions as the glove states them now
        ("Unknown" for one it does not state). Blocks for at most the
        exchange limit. Message thread.
    */
    const GloveDeviceInfo& getDeviceInfo (bool refresh) override;

    /**
        Calls back with the glove's reply texts, on a library thread (none
        when it did not answer within 5 s); without a connection at once, with
        one error reply.
    */
    void performSelfTest (std::function<void (const std::vector<std::string>& replyLines)> callback) override;
    bool supportsSelfTest() override { return true; }

    /** Whether the firmware the glove reported is older than the carried one. */
    bool isFirmwareUpdateAvailable() override { return isFirmwareUpdateRequired (deviceInfo.firmwareVersion); }
    static bool isFirmwareUpdateRequired (const juce::String& firmwareVersion);

    /**
        Once the glove has answered the version requests of its latest
        connection: its firmware is older than the carried one, or it named
        no version that can be read. Kept after a disconnection, so that an
        update cut off half way can be finished from the tile.
    */
    bool shouldOfferFirmwareUpdate() override;
    void openFirmwareUpdater() override;
    bool supportsFirmwareUpdate() override { return true; }
    GloveHardwareVersions getLatestFirmwareVersions() override;

    // The 2025 glove's LED has no ramp, flash or blink.
    void setLedColourWithRamp (const ArgbColour&, float) override {}
    void flashLed (const ArgbColour&, float) override {}
    void blinkLed (const ArgbColour&, float) override {}

    /** Forgets the connection kind (any will do), then connects. */
    void setDefaultConnectionType() override;

    // DeviceConnectionClient
    void connectToDevice (std::shared_ptr<DiscoveredDevice> device) override;

    //==============================================================================
    void connectToDeviceWithSerialNumber (const juce::String& serialNumber, bool openWindowWhenMissing);
    void showDeviceDiscoveryWindow();

    /** Scans the ports for a moment, then connects to the glove of that serial number. */
    void scanAndConnect (const juce::String& serialNumber, bool openWindowWhenMissing);

    /** "Ondo Glove Left" or "Ondo Glove Right", as the hand requires. */
    juce::String getDeviceNameFilter() const;

    /** Asks the glove for its versions; the answers land in the device info on the message thread. */
    void requestDeviceInfo();

    //==============================================================================
    // What the glove's dialogs change. Each blocks the message thread for at most the
    // exchange limit and returns an error text, empty on success.
    static constexpr const char* noConnectionError = "No connection available to write to the glove";

    /** Puts the glove into its shipping mode and switches it off. */
    juce::String putGloveToSleep();

    /** 2: the program sets the status LEDs; 1: the glove does and shows its own colour; else the glove does. */
    juce::String setStatusLedBehaviour (int behaviour);

    /** The version of the firmware image the program carries. */
    static constexpr const char* carriedFirmwareVersion = "v1.3.2";

    /**
        The longest the blocking exchanges keep the window waiting: the
        library's own retries (three tries of 500 ms) and a margin.
    */
    static constexpr int defaultExchangeLimitMs = 2000;
    void setExchangeLimit (std::chrono::milliseconds limit) noexcept { exchangeLimit = limit; }

    /** The commands the feedback sends. */
    static std::string makeLedCommand (const ArgbColour& colour);
    static std::string makeVibrationCommand (int effect);

    //==============================================================================
    // What the connection's receive thread delivers; public for tests that play the library
    void handleBatteryMessage (const sensorlink::SENSORLINK_BatteryMessage& message) noexcept override;
    void handleQuaternionMessage (const sensorlink::SENSORLINK_QuaternionMessage& message) noexcept override;
    void handleInertialMessage (const sensorlink::SENSORLINK_InertialMessage& message) noexcept override;
    void handleSerialAccessoryMessage (const sensorlink::SENSORLINK_SerialAccessoryMessage& message) noexcept override;

    /** Its current connection, for the message thread. */
    const std::shared_ptr<sensorlink::SensorModuleConnection>& getConnection() const noexcept
    {
        return link.getConnection();
    }

    /** Reads the current connection from any thread (the device thread's feedback), safe from its replacement. */
    SensorModuleConnectionSlot::Reader readConnection() const noexcept { return link.readConnection(); }

    SensorModuleLink& getLink() noexcept { return link; }
    SensorModuleConnectionSlot& getConnectionSlot() noexcept { return link.getSlot(); }
    ConnectionWatcher& getConnectionWatcher() noexcept { return link.getWatcher(); }

    /** The eight flex values in sensor order, as the last flex line gave them, calibrated. */
    const juce::Array<float>& getFlexValues() const noexcept { return flexValues; }

    /**
        A received signal strength in dBm, as the glove announces it on the
        network, in per cent: -100 dBm and below is none, -50 dBm and above
        full strength. Empty for -1, which the announcement gives for none.
    */
    static std::optional<float> percentOfSignalStrength (int dBm) noexcept;

private:
    OndoGlove (DeviceManager& manager, const juce::ValueTree& deviceTree);
    template <typename Type, typename... Args>
    friend std::shared_ptr<Type> makeSharedDeletedOnMessageThread (Args&&...);

    void dropConnection();

    /** The discovery's list changed: a glove looked for, or lost, is connected when it is first heard, and the
        wireless link's strength is taken from the glove's latest announcement. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void showAnnouncedConnectionStrength();
    bool isListedByDiscovery() const;

    // SensorModuleLink::Owner
    void linkStateChanged (int state) override { setConnectionState (state); }
    void linkOpened (const juce::String& serialNumber, int kind, const juce::String& name) override;
    void notFound (bool listMade, bool openWindowWhenMissing);
    void handleDeviceInfoReplies (const std::vector<std::string>& replies);

    void sendFeedback (const std::string& command, bool asList);
    std::vector<std::string> exchange (std::vector<std::string> commands);

    GloveDeviceInfo deviceInfo;
    bool versionsAnswered = false; // the version requests of the latest connection came back
    std::chrono::milliseconds exchangeLimit { defaultExchangeLimitMs };
    juce::Array<float> flexValues;  // written only on the receive thread of the open connection
    bool listedByDiscovery = false; // whether the discovery's list held the glove's serial number at its last change

    // Last: connections are freed first, while everything their callbacks reach still exists.
    SensorModuleLink link { *this, *this, getConnectionStateValue(), getDeviceManager() };

    JUCE_DECLARE_NON_COPYABLE (OndoGlove)
};
