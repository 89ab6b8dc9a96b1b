#pragma once

#include "core/PublishedText.h"
#include "devices/ConnectionAnalyser.h"
#include "devices/Device.h"
#include "devices/DeviceConnectionClient.h"
#include "devices/DeviceKindOf.h"
#include "devices/orientation/HitDetector.h"
#include "devices/other/MicrobitManager.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <memory>
#include <string>

class DeviceManager;

/**
    A micro:bit board as an input device: its tilt, buttons, compass heading
    and edge-connector pins become inputs, with a drum hit found in the rise
    of its x acceleration and a three-way direction (down, forwards, up) from
    its pitch. Its one feedback output, "Set Forwards", takes the current
    heading as forwards.

    Boards are chosen from the micro:bit manager's list and report through
    the manager's listener operations. No transport exists yet, so the list
    stays empty: the device shows as not connected, and its connect action
    opens an empty connection window. The listener operations may run on a
    transport's thread: they only set inputs and the device's own filters,
    without locking or allocating; everything else runs on the message thread.
*/
class Microbit final : public Device,
                       public DeviceKindOf<Microbit>,
                       public MicrobitManager::Listener,
                       public DeviceConnectionClient
{
public:
    /** Positions of the inputs in the device's table. */
    enum InputIndex
    {
        pitchInput = 0,
        rollInput,
        yawInput,
        buttonAInput,
        buttonBInput,
        buttonALongPressInput,
        buttonBLongPressInput,
        drumHitInput,
        downInput,
        forwardsInput,
        upInput,
        currentDirectionInput,
        firstPinInput,
        numInputs = firstPinInput + 19
    };

    static constexpr int numPins = 19;
    static constexpr float smoothing = 0.19999999f;
    static constexpr float drumHitThreshold = 600.0f, drumHitHoldOff = 500.0f, drumHitFullScale = 1500.0f;
    static constexpr float orientationRate = 50.0f;

    /** The pin inputs, by pin index 0 ... 18 (pins 17 and 18 of the connector are 19 and 20 here). */
    static const juce::Identifier& getPinInput (int pinIndex);

    /** The default LED colour, as the Colour property stores it. */
    static constexpr const char* defaultColour = "ffcc06c4";

    Microbit (DeviceManager& manager, const juce::ValueTree& deviceTree);
    ~Microbit() override;

    /** The kind, as the device factory knows it. */
    static DeviceKind kind();

    /** 0 down, 1 forwards, 2 up for a smoothed pitch 0 ... 1; -1 between the bands, where the last one holds. */
    static int directionFromPitch (float pitch) noexcept;

    //==============================================================================
    /** Message thread: 1 while the stored board is listed and the user has not disconnected, else 0. */
    void updateConnectionState();

    /** Connects to the stored board when it is listed, else opens the connection window. */
    void connect();
    void disconnect();
    void openConnectionWindow();

    /** The current heading becomes forwards. Any thread. */
    void setForwards() noexcept;

    juce::Value& getConnectedValue() noexcept { return connected; }
    bool isConnected() const { return (int) connected.getValue() != 0; }
    bool isUserDisconnected() const noexcept { return userDisconnected.load(); }
    int getModel() const noexcept { return model.load(); }
    int getForwardHeading() const noexcept { return forwardHeading.load(); }
    ConnectionAnalyser& getConnectionAnalyser() noexcept { return connectionAnalyser; }

    /** True when the orientation reports came in during the analyser's last second. */
    bool isReceivingData() const noexcept;

    //==============================================================================
    void valueTreePropertyChanged (juce::ValueTree& changedTree, const juce::Identifier& property) override;
    void refreshFromTree() override;
    juce::String getIconName() const override { return "microbit"; }
    juce::Component* createDeviceFeedbackSummaryComponent (juce::Identifier& output,
                                                           juce::ValueTree& outputTree) override;
    void outputValueReceived (juce::Identifier& output, juce::var value, float x) override;
    void requestConnection() override {}

    // DeviceConnectionClient
    void connectToDevice (std::shared_ptr<DiscoveredDevice> device) override;

    // MicrobitManager::Listener
    void managerStateChanged() override {}
    void boardListChanged() override { askForConnectionUpdate(); }
    void boardConnectionChanged() override { askForConnectionUpdate(); }
    void modelReported (const std::string& boardId, int model) override;
    void accelerationReceived (const std::string& boardId, int x, int y, int z) override;
    void buttonReceived (const std::string& boardId, int button, int state) override;
    void digitalPinReceived (const std::string& boardId, int pin, bool value) override;
    void headingReceived (const std::string& boardId, int headingDegrees) override;
    void temperatureReceived (const std::string& boardId, int temperature) override;

private:
    /** Updates the connection state now on the message thread, or soon there from another thread. */
    class ConnectionUpdate final : public juce::AsyncUpdater
    {
    public:
        explicit ConnectionUpdate (Microbit& m) : owner (m) {}
        void handleAsyncUpdate() override { owner.updateConnectionState(); }

    private:
        Microbit& owner;
    };

    void addInputsAndOutputs();
    void askForConnectionUpdate();

    /** Whether a report of that board is this device's to act on. */
    bool accepts (const std::string& boardId) const noexcept;

    float smooth (float& state, float target) noexcept { return state = smoothing * target + 0.8f * state; }

    std::atomic<int> model { 1 };

    // Written by the one thread that reports the board's data.
    float smoothedRoll = 0.0f, smoothedPitch = 0.0f, smoothedYaw = 0.0f;
    float lastX = 0.0f, lastY = 0.0f, lastZ = 0.0f;
    HitDetector drumHitDetector { drumHitThreshold, drumHitHoldOff };

    // The stored board id, replaced on the message thread and compared by the report threads without waiting.
    PublishedText storedBoardId;
    std::atomic<bool> userDisconnected { false };

    ConnectionAnalyser connectionAnalyser { *this };
    std::shared_ptr<StreamAnalyser> orientationStream, magnetometerStream;
    juce::Value connected { juce::var (0) };
    std::atomic<int> lastHeading { 0 }, forwardHeading { 0 };
    ConnectionUpdate connectionUpdate { *this };

    // The engine's list of boards, which outlives the device: the engine's devices go before its finders.
    MicrobitManager& boards;

    JUCE_DECLARE_NON_COPYABLE (Microbit)
};
