#pragma once

#include "devices/ConnectionWatcher.h"
#include "devices/DeviceConnectionClient.h"
#include "devices/DeviceIDs.h"
#include "devices/DeviceKindOf.h"
#include "devices/Glove.h"
#include "devices/gloves/Duver.h"
#include "devices/gloves/DuverGloveDetails.h"
#include "platform/JobThread.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <mutex>

class DeviceManager;
class DuverGloveDeviceManager;

/**
    The maker's 2019 data glove, reached over Wi-Fi or USB serial through its
    board (Duver) and found by DuverGloveDeviceManager.

    Connecting reads the glove's identity and, on Wi-Fi, tells it where to
    send: exchanges that wait for the glove for many seconds when it is
    silent. They run on a thread of the glove's own; their results are applied
    on the message thread, which never waits for the glove.
*/
class DuverGlove final : public Glove,
                         public DeviceKindOf<DuverGlove>,
                         public Duver::Listener,
                         public DeviceConnectionClient
{
public:
    DuverGlove (DeviceManager& manager, const juce::ValueTree& deviceTree);
    ~DuverGlove() override;

    /** The kind, as the device factory knows it. */
    static DeviceKind kind();

    static std::vector<HapticEffect> makeHapticEffectList();

    //==============================================================================
    // Glove
    void refreshedFromTree() override {}
    void gloveTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override {}

    /** Connects to the glove of the stored serial number; without one, opens the discovery window unless quiet. */
    void connect (bool silentWithoutSerial) override;
    void disconnect() override;

    /** The same search and connection without a window, then the watcher's attempts every 3 s until it is back. */
    void connectAgain() override;
    void setForwards() override;
    int getButtonVibrationEffect() override { return 14; }
    void triggerVibrationMotor (int code) override;
    const GloveDeviceInfo& getDeviceInfo (bool refresh) override;
    void updateLedColour (const ArgbColour& colour) override;
    void setLedColourWithRamp (const ArgbColour& colour, float parameter) override;
    void flashLed (const ArgbColour& colour, float parameter) override;
    void blinkLed (const ArgbColour& colour, float parameter) override;

    //==============================================================================
    /** The user chose this hardware: connects to it, whatever way it is reached. Message thread. */
    void connectToDevice (std::shared_ptr<DiscoveredDevice> device) override;

    /**
        Connects to the listed glove of that serial number: over USB when it is
        plugged in, unless the user last chose its network entry.
    */
    void connectToDeviceWithSerialNumber (const juce::String& serial, bool openWindowWhenMissing);

    /** Connects to the board with these settings without reading the identity first. Message thread. */
    void connectWithSettings (const DuverHelpers::ConnectionSettings& settings);

    void showDeviceDiscoveryWindow();
    juce::String getDeviceNameFilter() const;

    /** Looks for gloves on USB for a moment, then connects to the one of that serial number. */
    void searchAndConnect (const juce::String& serial, bool openWindowWhenMissing);

    /** Whether a connect is under way on the glove's own thread, or its result is yet to be applied. */
    bool isConnectInProgress() const noexcept { return connectsInProgress.load() > 0; }

    /** The settings of the current board; those of no connection when there is none. Message thread. */
    DuverHelpers::ConnectionSettings getCurrentConnectionSettings() const;

    ConnectionWatcher& getConnectionWatcher() noexcept { return connectionWatcher; }

    //==============================================================================
    // Duver::Listener, on the board's receiving thread
    void quaternionReceived (const Quaternion& q) override;
    void sensorsReceived (const Duver::Sensors& sensors) override;
    void batteryReceived (const Battery& battery) override;
    void echoReceived (double) override {}
    void oscPassThrough (Duver& board, const OscMessage& message) override;
    void connectionStateChanged (Duver::ConnectionState state, const juce::String& text) override;

private:
    /** The engine's finder of 2019 gloves, started now if it was not. */
    DuverGloveDeviceManager& startedDiscovery() const;

    struct ConnectRequest
    {
        DuverHelpers::ConnectionSettings settings;
        bool readIdentity = true;
        bool replacesDetails = true; // a Wi-Fi connection's identity becomes the glove's record
    };

    struct ConnectResult;

    void startConnect (const ConnectRequest& request);
    void runConnect (const ConnectRequest& request, std::shared_ptr<DuverHelpers::WaitControl> waits, int job);
    void applyConnectResult (int job);
    void showConnected (bool wireless);
    void connectToListedDevice (const DiscoveredDevice& device);

    /**
        Why the glove cannot be connected here: another tile has it connected
        (its serial number or the way it is reached), or receives its own
        glove on the port this one would be told to send to; empty when
        nothing keeps it. Message thread.
    */
    juce::String whyTakenElsewhere (const DiscoveredDevice& device,
                                    const DuverHelpers::ConnectionSettings& settings) const;

    /** A tile as the devices panel lets the user find it: by its name, and by its place among tiles of that name. */
    juce::String describeTile (const juce::ValueTree& tile) const;

    /** Shows the tile disconnected and says why, on the tile, in the Device Log and on the error output. */
    void refuseConnect (const juce::String& reason);
    void closeBoard();

    //==============================================================================
    juce::SpinLock duverLock; // guards the pointer against the feedback calls of the device thread; only the
                              // message thread replaces it
    std::unique_ptr<Duver> duver;

    juce::SpinLock orientationLock;
    RotationMatrix currentOrientation, forwardsMatrix;

    std::atomic<bool> useDuverCase { false };
    juce::Array<float> flexValues;   // receiving thread only: sized once, so a bend message allocates nothing
    DuverGloveDetails details;       // message thread
    bool userPrefersNetwork = false; // the user last picked a network entry in the discovery window
    int stateOnInstall = -1;         // message thread: a link a board announced before it was handed over

    // The connect procedure: one job at a time on the glove's own thread; a
    // newer one cancels the older one's waits.
    std::mutex connectLock;
    std::shared_ptr<DuverHelpers::WaitControl> currentWaits;
    int latestJob = 0;
    std::unique_ptr<ConnectResult> finishedConnect;
    std::atomic<int> connectsInProgress { 0 };

    ConnectionWatcher connectionWatcher;
    JobThread connector { "Glove connect" }; // last: its jobs end before the members they use go

    JUCE_DECLARE_NON_COPYABLE (DuverGlove)
};
