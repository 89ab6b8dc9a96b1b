#pragma once

#include "core/Clock.h"
#include "devices/ConnectionAnalyser.h"
#include "devices/Device.h"
#include "devices/DeviceConnectionClient.h"
#include "devices/DeviceKindOf.h"
#include "devices/orientation/DirectionTable.h"
#include "devices/ring/HaloRingDiscoverer.h"
#include "devices/ring/RingApiDevice.h"

#include <array>
#include <atomic>

class DeviceManager;

/**
    A Halo ring as an input device: its orientation, three buttons, taps and
    face direction become inputs; its battery, charging and firmware version
    are announced to the status listeners; mapping outputs can reset its
    forwards direction and light its 45 LEDs.

    It finds rings through the ring discoverer and talks to one through a
    RingApiDevice. Messages from the ring arrive on the thread that delivers
    notifications, which only sets inputs and posts the rest to the message
    thread; everything else runs on the message thread.
*/
class HaloRing final : public Device,
                       public DeviceKindOf<HaloRing>,
                       public HaloRingDiscoverer::Listener,
                       private ClockTimer,
                       public DeviceConnectionClient
{
public:
    /** Connection states, as the tile shows them. */
    enum ConnectionState
    {
        disconnected = 0,
        connected = 1,
        connecting = 3
    };

    static constexpr int timerIntervalMs = 5000;
    /** A connection attempt that has delivered no message after this long is dropped. */
    static constexpr double connectionTimeoutSeconds = 7.0;
    static constexpr float faceDirectionToleranceDegrees = 40.0f;

    static constexpr const char* firmwareAlertTitle = "Please Update Your Halo Device to the Latest Firmware";

    HaloRing (DeviceManager& manager, const juce::ValueTree& deviceTree);
    ~HaloRing() override;

    /** The kind, as the device factory knows it. */
    static DeviceKind kind();

    /** v1.7.5 or later. */
    static bool isRingFirmwareSupported (int major, int minor, int patch) noexcept;

    //==============================================================================
    /** Connects the ring of DeviceAddress when the discoverer lists it; otherwise, or when asked, opens the window. */
    void connect (bool showWindow);
    void openConnectionWindow();
    void disconnect();
    void connectToDevice (std::shared_ptr<DiscoveredDevice> device) override;

    /** Asks the ring to take the way it points now as forwards. */
    void setForwards();

    /** Lights the LEDs from an UpdateDisplay value: 45 bytes, 5 rows of 9, in the framework's memory-block text. */
    void sendDisplay (const juce::var& value);

    /**
        Reads an UpdateDisplay value into the block; false, leaving the block
        as it was, unless it is the text of exactly 45 bytes. A stated length
        of any other size, however large or negative, is refused before
        anything is allocated for it.
    */
    static bool readDisplayValue (const juce::var& value, juce::MemoryBlock& block);

    void setConnectionState (int newState);
    juce::Value& getConnectionStateValue() noexcept { return connectionStateValue; }
    ConnectionAnalyser& getConnectionAnalyser() noexcept { return connectionAnalyser; }

    /** The link to the ring, while there is one. Message thread. */
    halo::RingApiDevice* getApiDevice() noexcept { return apiDevice.get(); }

    //==============================================================================
    void valueTreePropertyChanged (juce::ValueTree& changedTree, const juce::Identifier& property) override;
    void refreshFromTree() override;
    juce::String getIconName() const override { return "halo-ring"; }
    juce::Component* createDeviceFeedbackSummaryComponent (juce::Identifier& output,
                                                           juce::ValueTree& outputTree) override;
    void outputValueReceived (juce::Identifier& output, juce::var value, float x) override;

    /** The ring is connected from its tile or its window only. */
    void requestConnection() override {}

    void ringDeviceFound (const juce::String&) override {}
    void ringDeviceLost (const juce::String& address) override;

private:
    void timerCallback() override;

    /** On the thread that delivers notifications. */
    void handleRingMessage (halo::RingApi::Query query, std::span<const std::byte> payload);
    void updateOrientation (float roll, float pitch, float yaw);
    void handleButton (const halo::RingApi::ButtonRecord& record);

    void checkFirmwareVersion (int major, int minor, int patch);

    /** Runs the function on the message thread for as long as the ring lives. */
    void post (std::function<void (HaloRing&)> function);

    void addInputsAndOutputs();

    //==============================================================================
    std::unique_ptr<halo::RingApiDevice> apiDevice;
    juce::Value connectionStateValue { juce::var (0) };
    std::atomic<int> connectionState { disconnected };
    // Counts connection attempts, so that news of an earlier one cannot change a later one's state.
    std::atomic<int> attempt { 0 };

    ConnectionAnalyser connectionAnalyser { *this };
    std::shared_ptr<StreamAnalyser> dataStreamAnalyser;
    DirectionTable directionTable;
    int currentDirection = DirectionTable::noFacingDirection;
    std::atomic<int> hand { 2 };
    bool infoRequested = false;
    juce::int64 connectionAttemptTime = 0;

    // The inputs' indices, looked up once: the notification thread sets them by index.
    int pitchInput = -1, rollInput = -1, yawInput = -1, tapEventInput = -1, tapSignalInput = -1,
        currentDirectionInput = -1;
    std::array<int, 3> buttonStateInputs {}, longPressInputs {}, extraLongPressInputs {};
    std::array<int, DirectionTable::numFacingDirections> directionInputs {};

    JUCE_DECLARE_WEAK_REFERENCEABLE (HaloRing)
    // Made here, on the message thread: other threads only copy it.
    const juce::WeakReference<HaloRing> weakThis { this };

    // The engine's ring discovery, which outlives the device: the engine's devices go before its finders.
    HaloRingDiscoverer& discovery;

    JUCE_DECLARE_NON_COPYABLE (HaloRing)
};
