#pragma once

#include "core/ArgbColour.h"
#include "devices/AsyncDeviceCall.h"
#include "devices/ConnectionAnalyser.h"
#include "devices/Device.h"
#include "devices/DeviceConnectionClient.h"
#include "devices/DeviceKindOf.h"
#include "devices/DirectionInputs.h"
#include "devices/orientation/OrientationProcessor.h"
#include "devices/sensormodule/SensorModuleDeviceManager.h"
#include "devices/sensormodule/SensorModuleLink.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

class DeviceManager;

/**
    A generic inertial sensor module ("IMU Module"), reached over USB or UDP
    through a sensor-module link and found by the sensor-module discovery. Its quaternions become three orientation
   inputs and, through an orientation processor, the face-direction and pointing-segment inputs; its button notification
   and accessory button lines become button inputs; its battery goes to the status listeners. It takes a solid LED
   colour, an LED colour gradient and "set forwards" as feedback.

    The connection's receive thread only sets inputs and feeds the
    statistics, without allocating; everything else runs on the message
    thread, except the feedback commands, which the device thread sends
    through the link. Made only through create(): whoever lets go of it last,
    it is deleted on the message thread.
*/
class SensorModuleDevice final : public Device,
                                 public DeviceKindOf<SensorModuleDevice>,
                                 public OrientationProcessor::Listener,
                                 public juce::AsyncUpdater,
                                 public DeviceConnectionClient,
                                 public SensorModuleLink::Owner,
                                 private juce::ChangeListener
{
public:
    static constexpr int scanBeforeConnectingMs = SensorModuleLink::scanBeforeConnectingMs;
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

    /** The kind, as the device factory knows it. */
    static DeviceKind kind();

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

    // OrientationProcessor::Listener, on the receive thread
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
        return link.getConnection();
    }
    SensorModuleLink& getLink() noexcept { return link; }
    SensorModuleConnectionSlot& getConnectionSlot() noexcept { return link.getSlot(); }

    OrientationProcessor& getOrientationProcessor() noexcept { return orientationProcessor; }
    ConnectionAnalyser& getConnectionAnalyser() noexcept { return connectionAnalyser; }
    ConnectionWatcher& getConnectionWatcher() noexcept { return link.getWatcher(); }

    /** The library's connection type for a discovered-device kind, and its display text. */
    static int toSensorLinkConnectionType (int discoveredKind) noexcept;
    static juce::String connectionTypeText (int libraryType);

    //==============================================================================
    // What the connection's receive thread delivers; public for tests that play the library
    void handleQuaternionMessage (const sensorlink::SENSORLINK_QuaternionMessage& message) noexcept override;
    void handleBatteryMessage (const sensorlink::SENSORLINK_BatteryMessage& message) noexcept override;
    void handleNotificationMessage (const sensorlink::SENSORLINK_NotificationMessage& message) noexcept override;
    void handleSerialAccessoryMessage (const sensorlink::SENSORLINK_SerialAccessoryMessage& message) noexcept override;

protected:
    /** The directions are reported afresh; its buttons are reported whole with every line anyway. */
    void forgetReportedStates() noexcept override { orientationProcessor.forgetReportedDirections(); }

private:
    SensorModuleDevice (DeviceManager& manager, const juce::ValueTree& deviceTree);
    template <typename Type, typename... Args>
    friend std::shared_ptr<Type> makeSharedDeletedOnMessageThread (Args&&...);

    void addInputsAndOutputs();
    void showChooser();

    // SensorModuleLink::Owner
    void linkStateChanged (int state) override { connectionState = state; }
    void linkOpened (const juce::String& serialNumber, int kind, const juce::String& name) override;
    void sendCommand (const std::string& command);
    static void deliverBattery (Device& device);

    /** The stored module was not found: it is sought until it is heard, and what keeps it from being heard is said. */
    void notFound (bool listMade);
    bool isListedByDiscovery() const;

    // The discovery's list changed: a module sought is connected as soon as it is listed.
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    juce::Value connectionState { juce::var (0) };
    OrientationProcessor orientationProcessor { 50.0f, 400.0f, 50.0f };
    ConnectionAnalyser connectionAnalyser { *this };
    std::shared_ptr<StreamAnalyser> orientationStream;
    bool autoConnectPending = true;
    bool listedByDiscovery = false; // whether the discovery's list held the stored serial number at its last change
    bool waitingToBeHeard = false;  // not found when sought: connected as soon as the discovery lists it

    // The latest battery reading, level and charging status packed together, for the message thread.
    std::atomic<juce::uint64> latestBattery { 0 };
    AsyncDeviceCall batteryCall { *this, &SensorModuleDevice::deliverBattery };

    // Last: connections are freed first, while everything their callbacks reach still exists. A module that goes
    // silent (switched off, out of range, restarted) is disconnected, and one that was on the network is sought
    // again until it is back, as the gloves are.
    SensorModuleLink link;

    JUCE_DECLARE_NON_COPYABLE (SensorModuleDevice)
};
