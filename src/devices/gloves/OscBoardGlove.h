#pragma once

#include "devices/AsyncDeviceCall.h"
#include "devices/ConnectionAnalyser.h"
#include "devices/Device.h"
#include "devices/GloveInputs.h"
#include "devices/GloveSensorInputs.h"
#include "devices/PostureClassifier.h"
#include "devices/PostureClassifierOwner.h"
#include "devices/SensorCalibration.h"
#include "devices/gloves/ImuBoardDecoder.h"
#include "devices/gloves/OscBoard.h"
#include "devices/gloves/OscBoardGlovePulseTimer.h"
#include "devices/orientation/OrientationProcessor.h"

#include <array>
#include <atomic>

/**
    The maker's first-generation glove: a wrist unit whose OSC I/O board reads
    eight flex sensors and the button, drives an RGB LED and the vibration
    motor, and forwards the byte stream of an inertial board.

    Projects holding this glove are converted when they are opened, so the
    program never makes one; the class is kept whole so that it can be.

    Board data arrives on the board's receive thread and becomes input values
    there; connection outcomes arrive on the message thread; feedback outputs
    come from the device thread and go straight to the board.
*/
class OscBoardGlove : public Device,
                      public OscBoard::Listener,
                      public ImuBoardDecoder::Listener,
                      public OrientationProcessor::Listener,
                      public PostureClassifierOwner
{
public:
    enum InputIndex
    {
        pitchInput = 0,
        rollInput = 1,
        yawInput = 2,
        firstPostureInput = 3,
        firstDirectionInput = 12,
        drumHitInput = 18,
        wristFlickInput = 19,
        slapInput = 20,
        buttonUpInput = 21,
        buttonDownInput = 22,
        firstFlexInput = 23,
        flexAverageInput = 31,
        firstPalmInput = 32,
        numInputs = 36
    };

    enum ConnectionState
    {
        disconnected = 0,
        connected = 1,
        connecting = 3
    };

    static constexpr int numFlexSensors = GloveInputs::numFlexSensors;
    static constexpr int numPostures = GloveInputs::numPostures;
    static constexpr int numDirections = GloveInputs::numDirections;
    static constexpr int firstFlexAnalogueInput = 4;
    static constexpr int buttonDigitalInput = 12;
    static constexpr int rightSendPort = 9222, rightReceivePort = 8222;
    static constexpr int leftSendPort = 9111, leftReceivePort = 8111;

    /** Told of every gesture strength written to an input; called on the board's receive thread. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void gestureInputChanged (const juce::Identifier& input, float value) = 0;
    };

    /** Binds to the node; the glove does not connect until asked to. */
    OscBoardGlove (DeviceManager& manager, const juce::ValueTree& deviceTree);
    ~OscBoardGlove() override;

    //==============================================================================
    // Device
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void refreshFromTree() override;
    juce::juce_wchar getHandLetter() const override { return getHand() != 0 ? 'R' : 'L'; }
    juce::String getIconName() const override { return {}; }
    juce::Component* createDeviceFeedbackSummaryComponent (juce::Identifier& output,
                                                           juce::ValueTree& outputTree) override;
    void outputValueReceived (juce::Identifier& output, juce::var value, float x) override;
    void requestConnection() override { connect(); }
    void importFromPresetDevice (const juce::ValueTree& presetDevice) override;

    // OscBoard::Listener
    void analogueInputsReceived (OscBoard&, const std::array<float, OscBoard::numAnalogueInputs>& values) override;
    void digitalInputsReceived (OscBoard&, const std::array<bool, OscBoard::numDigitalInputs>& values) override;
    void imuDataReceived (OscBoard&, const std::array<float, OscBoard::numImuValues>&) override {}
    void serialDataReceived (OscBoard&, int serialPort, const std::vector<std::uint8_t>& bytes) override;
    void boardConnected (OscBoard&, const juce::String& address) override;
    void batteryVoltageReceived (OscBoard&, float volts) override;
    void connectionAttemptFailed (OscBoard&) override;

    // ImuBoardDecoder::Listener
    void quaternionReceived (const float* wxyz) override;
    void sensorDataReceived (const float* values) override;

    // OrientationProcessor::Listener
    void facingDirectionChanged (int direction) override;
    void pointingSegmentChanged (int) override {}
    void gestureDetected (int type, float strength) override;

    // PostureClassifierOwner
    juce::ValueTree& getDeviceTree() override { return tree; }

    //==============================================================================
    /** Pings for the board with the stored ports; message thread. */
    void connect();

    /** Takes the glove's present heading as forwards; any thread. */
    void setForwards() noexcept;

    int getHand() const { return (int) tree[IDs::Hand]; }

    /** Starts a flex calibration, or finishes one and stores it. */
    void toggleCalibration();
    SensorCalibration::State getCalibrationState() const noexcept { return calibration.getState(); }

    /** Writes the ports of the glove's hand into the tree. */
    void applyDefaultPortsForHand();

    /** The first data after a connection request: the glove is connected. Any thread. */
    void dataReceivedIndicatingConnectionSuccess() noexcept;

    //==============================================================================
    OscBoard& getBoard() noexcept { return board; }
    ImuBoardDecoder& getDecoder() noexcept { return decoder; }
    PostureClassifier& getPostureClassifier() noexcept { return postureClassifier; }
    OrientationProcessor& getOrientationProcessor() noexcept { return orientationProcessor; }
    ConnectionAnalyser& getConnectionAnalyser() noexcept { return connectionAnalyser; }

    /** 0 disconnected, 1 connected, 3 connecting; changed on the message thread only. */
    juce::Value& getConnectionStateValue() noexcept { return connectionState; }
    bool isConnecting() const noexcept { return connectingNow.load(); }

    int getSendPort() const noexcept { return sendPort.load(); }
    int getReceivePort() const noexcept { return receivePort.load(); }
    int getButtonState() const noexcept { return buttonState.load(); }
    juce::uint32 getLedColour() const noexcept { return ledColour.load(); }
    float getRawFlex (int sensor) const noexcept { return sensorInputs.getRawFlex (sensor); }
    float getCalibratedFlex (int sensor) const noexcept { return sensorInputs.getCalibratedFlex (sensor); }
    float getFlexAverage() const noexcept { return sensorInputs.getFlexAverage(); }
    float getPitch() const noexcept { return sensorInputs.getPitch(); }
    float getRoll() const noexcept { return sensorInputs.getRoll(); }
    float getYaw() const noexcept { return sensorInputs.getYaw(); }
    int getPalmIndex() const noexcept { return sensorInputs.getPalmDirection(); }
    int getFaceDirection() const noexcept { return faceDirection.load(); }
    int getPosture() const noexcept { return sensorInputs.getPosture(); }

    /** Listeners come and go on the message thread while the receive thread calls them: the list is locked. */
    void addListener (Listener* listener) { gestureListeners.add (listener); }
    void removeListener (Listener* listener) { gestureListeners.remove (listener); }

    /** Sends an ARGB colour to the LED and keeps it as the glove's LED colour; any thread. */
    void showLedColour (juce::uint32 argb) noexcept;

    /**
        The link's signal value, which the tile shows against a full scale of
        114. The board reports none, so it stays 0 unless a link that knows
        one sets it.
    */
    int getSignalStrength() const noexcept { return signalStrength.load(); }
    void setSignalStrength (int value) noexcept { signalStrength.store (value); }

    /** Sets the orientation inputs from a matrix already corrected and referred to forwards. */
    void updateOrientation (const RotationMatrix& n) noexcept;

private:
    void addInputs();
    void addOutputs();
    void storePorts (const juce::Identifier& property);
    void updatePostureName (int posture);
    void setGesture (int input, const juce::Identifier& identifier, float value);

    static void handleQueuedWorkOf (Device& device);
    void handleQueuedWork();

    OscBoard board { getClock() };
    ImuBoardDecoder decoder;
    OrientationProcessor orientationProcessor { 50.0f, 400.0f, 50.0f };
    PostureClassifier postureClassifier { numFlexSensors, this };
    SensorCalibration calibration;
    GloveSensorInputs sensorInputs { *this,
                                     postureClassifier,
                                     calibration,
                                     { pitchInput, rollInput, yawInput, firstPostureInput, firstFlexInput,
                                       flexAverageInput, firstPalmInput } };
    OscBoardGlovePulseTimer pulseTimer { board };
    ConnectionAnalyser connectionAnalyser { *this };
    std::shared_ptr<StreamAnalyser> analogueStream, quaternionStream;
    juce::ListenerList<Listener, juce::Array<Listener*, juce::CriticalSection>> gestureListeners;

    juce::Value connectionState { juce::var ((int) disconnected) };
    std::atomic<bool> connectingNow { false };

    std::atomic<int> sendPort { leftSendPort }, receivePort { leftReceivePort };
    std::atomic<int> buttonState { 0 };
    std::atomic<int> predefinedButtonBehaviour { 0 };
    std::atomic<juce::uint32> ledColour { 0 };
    std::atomic<int> signalStrength { 0 };
    std::atomic<int> faceDirection { -1 };

    // Reused by every analogue message, which all come from the one receive thread.
    juce::Array<float> flexScratch;

    juce::SpinLock orientationLock; // the two matrices below
    RotationMatrix forwardReference, latestMatrix;

    // Work for the message thread.
    std::atomic<bool> connectedPending { false }, batteryPending { false };
    std::atomic<float> pendingBatteryLevel { 0.0f };
    AsyncDeviceCall messageThreadCall { *this, &OscBoardGlove::handleQueuedWorkOf };

    JUCE_DECLARE_NON_COPYABLE (OscBoardGlove)
};
