#pragma once

#include "core/ArgbColour.h"
#include "devices/AsyncDeviceCall.h"
#include "devices/ConnectionAnalyser.h"
#include "devices/ConnectionWatcher.h"
#include "devices/Device.h"
#include "devices/DeviceConnectionClient.h"
#include "devices/DirectionInputs.h"
#include "devices/orientation/OrientationProcessor.h"
#include "devices/sensormodule/SensorModuleConnectionSlot.h"
#include "devices/sensormodule/SensorModuleDeviceManager.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

/**
    A generic inertial sensor module ("IMU Module"), reached over USB or UDP
    through the sensor connection library and found by the sensor-module
    discovery. Its quaternions become three orientation inputs and, through an
    orientation processor, the face-direction and pointing-segment inputs; its
    button notification and accessory button lines become button inputs; its
    battery goes to the status listeners. It takes a solid LED colour, an LED
    colour gradient and "set forwards" as feedback.

    The library's dispatcher thread only sets inputs and feeds the statistics,
    without allocating; everything else runs on the message thread, except
    the feedback commands, which the device thread sends through the
    connection slot. Made only through create(): whoever lets go of it last,
    it is deleted on the message thread.
*/
class SensorModuleDevice final : public Device,
                                 public OrientationProcessor::Listener,
                                 public juce::AsyncUpdater,
                                 public DeviceConnectionClient
{
public:
    static constexpr int scanBeforeConnectingMs = 2000;
    static constexpr int accessoryLineLength = 5;
    static constexpr const char* buttonPressedNotification = "Button pressed.";

    enum ConnectionState
    {
        disconnected = 0,
        connectedWireless = 1,
        connectedUsb = 2,
        connecting = 3
    };

    /** Positions of the inputs in the device's table. */
    enum InputIndex
    {
        pitchInput = 0,
        rollInput = 1,
        yawInput = 2,
        firstDirectionInput = 3,
        currentDirectionInput = firstDirectionInput + DirectionInputs::numFacingDirections,
        firstSegmentInput = currentDirectionInput + 1,
        buttonAUpInput = firstSegmentInput + DirectionInputs::numSegments,
        buttonADownInput,
        buttonBUpInput,
        buttonBDownInput,
        buttonPressInput,
        numInputs
    };

    static std::shared_ptr<SensorModuleDevice> create (const juce::ValueTree& deviceTree);

    /** Makes the factory create this device for "SensorModuleDevice". */
    static void registerKind();

    ~SensorModuleDevice() override;

    //==============================================================================
    // Device
    void refreshFromTree() override;
    juce::String getIconName() const override { return "varnock"; }
    juce::Component* createDeviceFeedbackSummaryComponent (juce::Identifier& output,
                                                           juce::ValueTree& outputTree) override;
    void outputValueReceived (juce::Identifier& output, juce::var value, float x) override;

    // It connects by itself after loading (see handleAsyncUpdate), not when the factory asks.
    void requestConnection() override {}

    // OrientationProcessor::Listener, on the dispatcher thread
    void facingDirectionChanged (int direction) override;
    void pointingSegmentChanged (int segment) override;
    void gestureDetected (int, float) override {}

    // juce::AsyncUpdater
    void handleAsyncUpdate() override;

    // DeviceConnectionClient
    void connectToDevice (std::shared_ptr<DiscoveredDevice> device) override;

    //==============================================================================
    /**
        Opens the list of discovered modules when asked to or when no module
        was connected before; otherwise scans for a while and connects to the
        module with the stored serial number. Message thread.
    */
    void connect (bool showChooser);
    void disconnect();

    /** Feedback commands; any thread, nothing without a connection, no answer awaited. */
    void setLEDColour (ArgbColour colour);
    void strobe();
    void setForwards();

    /** The command that shows a colour: its red, green and blue as "#RRGGBB". */
    static std::string makeColourCommand (ArgbColour colour);

    //==============================================================================
    /** 0 disconnected, 1 connected over the network, 2 over USB, 3 connecting; changed on the message thread. */
    juce::Value& getConnectionStateValue() noexcept { return connectionState; }
    int getConnectionState() const { return (int) connectionState.getValue(); }

    /** The current connection, for the message thread. */
    const std::shared_ptr<sensorlink::SensorModuleConnection>& getConnection() const noexcept
    {
        return connection.get();
    }
    SensorModuleConnectionSlot& getConnectionSlot() noexcept { return connection; }

    OrientationProcessor& getOrientationProcessor() noexcept { return orientationProcessor; }
    ConnectionAnalyser& getConnectionAnalyser() noexcept { return connectionAnalyser; }
    ConnectionWatcher& getConnectionWatcher() noexcept { return connectionWatcher; }

    /** The library's connection type for a discovered-device kind, and its display text. */
    static int toSensorLinkConnectionType (int discoveredKind) noexcept;
    static juce::String connectionTypeText (int libraryType);

    //==============================================================================
    // What the library's dispatcher thread delivers; public for tests that play the library
    void handleQuaternionMessage (const sensorlink::SENSORLINK_QuaternionMessage& message) noexcept;
    void handleBatteryMessage (const sensorlink::SENSORLINK_BatteryMessage& message) noexcept;
    void handleNotificationMessage (const sensorlink::SENSORLINK_NotificationMessage& message) noexcept;
    void handleSerialAccessoryMessage (const sensorlink::SENSORLINK_SerialAccessoryMessage& message) noexcept;

private:
    explicit SensorModuleDevice (const juce::ValueTree& deviceTree);
    template <typename Type, typename... Args>
    friend std::shared_ptr<Type> makeSharedDeletedOnMessageThread (Args&&...);

    void addInputsAndOutputs();
    void setupCallbacks();
    void showChooser();
    void connectToStoredModule (const juce::String& serialNumber, int connectionType);
    void handleConnectionOpened (const juce::String& serialNumber, int kind, const juce::String& name);
    void sendCommand (const std::string& command);
    static void deliverBattery (Device& device);

    juce::Value connectionState { juce::var (0) };

    // A module that goes silent (switched off, out of range, restarted) is disconnected, and one that was on the
    // network is sought again until it is back, as the gloves are.
    ConnectionWatcher connectionWatcher { connectionState };
    OrientationProcessor orientationProcessor { 50.0f, 400.0f, 50.0f };
    ConnectionAnalyser connectionAnalyser { *this };
    std::shared_ptr<StreamAnalyser> orientationStream;
    bool autoConnectPending = true;

    // The latest battery reading, level and charging status packed together, for the message thread.
    std::atomic<juce::uint64> latestBattery { 0 };
    AsyncDeviceCall batteryCall { *this, &SensorModuleDevice::deliverBattery };

    // Taken by the dispatcher thread handling a message: one connection's thread at a time (see DeliveryTurn).
    std::atomic_flag deliveryTurn = ATOMIC_FLAG_INIT;

    // Handed to each connection by address: they outlive every connection.
    std::function<void (sensorlink::SENSORLINK_ErrorMessage)> errorCallback;
    std::function<void (sensorlink::SENSORLINK_QuaternionMessage)> quaternionCallback;
    std::function<void (sensorlink::SENSORLINK_BatteryMessage)> batteryCallback;
    std::function<void (sensorlink::SENSORLINK_NotificationMessage)> notificationCallback;
    std::function<void (sensorlink::SENSORLINK_SerialAccessoryMessage)> serialAccessoryCallback;

    // Last: connections are freed first, while everything their callbacks reach still exists.
    SensorModuleConnectionSlot connection;

    JUCE_DECLARE_NON_COPYABLE (SensorModuleDevice)
};
