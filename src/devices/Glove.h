#pragma once

#include "core/Clock.h"
#include "devices/AsyncDeviceCall.h"
#include "devices/BatteryLevelEstimator.h"
#include "devices/BatteryReport.h"
#include "devices/ConnectionAnalyser.h"
#include "devices/DataCollectionClient.h"
#include "devices/Device.h"
#include "devices/DeviceUserInterface.h"
#include "devices/GloveDeviceInfo.h"
#include "devices/GloveSensorInputs.h"
#include "devices/HapticEffect.h"
#include "devices/PostureClassifier.h"
#include "devices/SensorCalibration.h"
#include "devices/orientation/OrientationProcessor.h"

#include "core/ArgbColour.h"

#include <array>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

class DeviceManager;

/**
    Base of the maker's data gloves. It turns what a glove reports (orientation,
    gyroscope, eight flex sensors, a button, the battery) into the glove's 63
    device inputs, and feedback values from mapping outputs into LED colours,
    vibrations and "set forwards" requests that the kind sends to the hardware.
    It owns the glove's posture classifier, orientation processor, flex
    calibration, connection analyser and battery history.

    The kinds talk to the hardware through the pure operations below and feed
    the glove from their receive threads; none of those paths allocates or
    waits for a lock of the glove's, beyond posting to the message thread.
    The device thread calls outputValueReceived. Everything the message
    thread must see (battery, LED status, the button's behaviour, the
    connection state) reaches it through one reusable posted message (see
    AsyncDeviceCall for what a post costs).
*/
class Glove : public Device,
              public PostureClassifierOwner,
              public OrientationProcessor::Listener,
              public DataCollectionClient
{
public:
    /** Positions of the inputs in the glove's table. */
    enum InputIndex
    {
        pitchInput = 0,
        rollInput = 1,
        yawInput = 2,
        firstPostureInput = 3,
        firstDirectionInput = 12,
        currentDirectionInput = 18,
        firstSegmentInput = 19,
        drumHitInput = 45,
        wristFlickInput = 46,
        slapInput = 47,
        buttonUpInput = 48,
        buttonDownInput = 49,
        firstFlexInput = 50,
        flexAverageInput = 58,
        firstPalmInput = 59,
        numGloveInputs = 63
    };

    static constexpr int numPostures = 9;
    static constexpr int numDirections = 6;
    static constexpr int numSegments = 26;
    static constexpr int numFlexSensors = 8;

    /** Palm tilt indices, in the order of the palm inputs. */
    enum PalmDirection
    {
        palmLeft = 0,
        palmRight = 1,
        palmDown = 2,
        palmUp = 3
    };

    enum ConnectionState
    {
        disconnected = 0,
        connectedWireless = 1,
        connectedUsb = 2,
        connecting = 3
    };

    enum ButtonBehaviour
    {
        noBehaviour = 0,
        setForwardsBehaviour = 1,
        setForwardsAndVibrateBehaviour = 2
    };

    static constexpr juce::uint32 initialLedColour = 0xffff69b4;
    static constexpr juce::uint32 connectedLedColour = 0xffadd8e6; // the framework's light blue
    static constexpr juce::uint32 defaultFeedbackColour = 0xff25cdbd;
    static constexpr juce::uint32 defaultGradientColour2 = 0xffea299a;

    /** generation: 1 for the 2025 glove, 0 for the 2019 glove, which also offers fade, flash and blink. */
    Glove (DeviceManager& manager, const juce::ValueTree& deviceTree, const juce::Identifier& deviceType,
           const juce::String& baseName, int generation, std::vector<HapticEffect> effects);
    ~Glove() override;

    //==============================================================================
    // Device
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void refreshFromTree() override;
    juce::juce_wchar getHandLetter() const override { return getHand() != 0 ? 'R' : 'L'; }
    juce::String getIconName() const override { return getGloveImageName(); }
    juce::Component* createDeviceFeedbackSummaryComponent (juce::Identifier& output,
                                                           juce::ValueTree& outputTree) override;
    void outputValueReceived (juce::Identifier& output, juce::var value, float x) override;
    void requestConnection() override { connect (true); }
    void importFromPresetDevice (const juce::ValueTree& presetDevice) override;
    bool matchesDeviceTree (const juce::ValueTree& other) const override;

    // PostureClassifierOwner
    juce::ValueTree& getDeviceTree() override { return tree; }

    // OrientationProcessor::Listener, called on the thread that feeds the processor
    void facingDirectionChanged (int direction) override;
    void pointingSegmentChanged (int segment) override;
    void gestureDetected (int type, float strength) override;

    //==============================================================================
    // What the kinds do with the hardware
    virtual void refreshedFromTree() = 0;
    virtual void gloveTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) = 0;
    virtual void connect (bool quiet) = 0;

    /** Closes the connection; the kind then reports state 0. */
    virtual void disconnect() = 0;

    /**
        Connects to the stored glove again after something else had the
        connection for a while (a network set-up), and keeps trying, as after
        a lost wireless link, until it is back. Quiet: no window opens.
    */
    void connectAgain() override { connect (true); }

    bool disconnectForAWhile() override;
    virtual void setForwards() = 0;
    virtual int getButtonVibrationEffect() = 0;
    virtual void triggerVibrationMotor (int code) = 0;

    /** The kind's record of the glove; refresh asks the kind to read it from the glove again. */
    virtual const GloveDeviceInfo& getDeviceInfo (bool refresh) = 0;

    virtual bool supportsSelfTest() { return false; }

    /** Runs the glove's self test and calls back with its reply lines; the base has none and never calls back. */
    virtual void performSelfTest (std::function<void (const std::vector<std::string>& replyLines)>) {}
    virtual bool isFirmwareUpdateAvailable() { return false; }

    /**
        Whether the glove's tile offers a firmware update: the glove last
        reported firmware older than the image the program carries, or could
        not report its version at all. Message thread.
    */
    virtual bool shouldOfferFirmwareUpdate() { return false; }
    virtual void openFirmwareUpdater() {}
    virtual bool supportsFirmwareUpdate() { return false; }
    virtual GloveHardwareVersions getLatestFirmwareVersions() { return {}; }

    /** The LED operations; the feedback ones are called on the device thread. */
    virtual void updateLedColour (const ArgbColour& colour) = 0;
    virtual void setLedColourWithRamp (const ArgbColour& colour, float seconds) = 0;
    virtual void flashLed (const ArgbColour& colour, float rateHz) = 0;
    virtual void blinkLed (const ArgbColour& colour, float seconds) = 0;

    /** Stores ConnectionType 2, then connects quietly. */
    virtual void setDefaultConnectionType();

    //==============================================================================
    // Fed by the kinds from their receive threads

    /** Each normalised to 0..1. */
    void updateOrientation (float pitch, float roll, float yaw) noexcept;

    /** Eight flex values, calibrated in place; any other count is ignored. */
    void processFlexSensorValues (juce::Array<float>& values);

    /** 0 released, anything else pressed. */
    void setButtonState (juce::uint8 state) noexcept;

    /**
        Takes a battery reading in at once and hands it to the message thread,
        which adds it to the history and tells the status listeners. Up to
        batteryQueueCapacity readings wait there while the message thread is
        busy; any beyond are lost, and said so on standard error once.
    */
    void updateBattery (const Battery& battery) noexcept;
    static constexpr int batteryQueueCapacity = 16383;

    void setConnectionState (int state) noexcept;
    void processGyroscope (const Vector3& gyroscope, const Vector3& accelerometer, const Vector3& magnetometer)
    {
        orientationProcessor.processGyroscope (gyroscope, accelerometer, magnetometer);
    }
    void processGyroscope (const Vector3& rate) { orientationProcessor.processGyroscope (rate); }
    void processOrientation (const RotationMatrix& m) { orientationProcessor.processOrientation (m); }

    //==============================================================================
    // The user interface, on the message thread
    int getHand() const noexcept { return hand.load(); }
    void setHand (int newHand);
    int getPredefinedButtonBehaviour() const noexcept { return predefinedButtonBehaviour.load(); }
    void setPredefinedButtonBehaviour (int behaviour);

    /** Starts a flex calibration (asking the user to move the hand), or finishes and stores one. */
    void toggleCalibration();
    SensorCalibration::State getCalibrationState() const noexcept { return calibration.getState(); }

    void confirmWithVibration() { triggerVibrationMotor (getButtonVibrationEffect()); }
    void saveBatteryReport() { batteryReport.save(); }

    /** Posts the button's behaviour to the message thread. */
    void executeUserDefinedButtonBehaviour() noexcept;

    /** Flashes the connection colour and reports it. */
    void showConnectedLed();

    void showLedColour (const ArgbColour& colour);
    void showLedColourWithRamp (const ArgbColour& colour, float seconds);
    void showFlashingLed (const ArgbColour& colour, float rateHz);
    void showBlinkingLed (const ArgbColour& colour, float seconds);

    /** Keeps the colour as the LED's and tells the status listeners, on the message thread. Any thread. */
    void updateDeviceWithColour (const ArgbColour& colour) noexcept;

    //==============================================================================
    ConnectionAnalyser& getConnectionAnalyser() noexcept { return connectionAnalyser; }
    float getTotalPacketRate() const noexcept { return connectionAnalyser.getTotalPacketRate(); }
    PostureClassifier& getPostureClassifier() noexcept { return postureClassifier; }
    OrientationProcessor& getOrientationProcessor() noexcept { return orientationProcessor; }
    BatteryReport& getBatteryReport() noexcept { return batteryReport; }
    const std::vector<HapticEffect>& getHapticEffects() const noexcept { return hapticEffects; }

    /** The connection state as a value the user interface can follow; changed on the message thread only. */
    juce::Value& getConnectionStateValue() noexcept { return connectionState; }

    /** The state last reported by the kind; any thread. */
    int getConnectionState() const noexcept { return latestConnectionState.load(); }

    int getGloveGeneration() const noexcept { return gloveGeneration; }
    juce::String getGloveImageName() const;

    ArgbColour getLedColour() const noexcept { return ArgbColour (ledColour.load()); }
    int getLedMode() const noexcept { return ledMode.load(); }
    bool isBlinking() const noexcept { return blinkActive.load(); }
    int getCurrentPosture() const noexcept { return sensorInputs.getPosture(); }
    int getCurrentDirection() const noexcept { return currentDirection.load(); }
    int getPalmDirection() const noexcept { return sensorInputs.getPalmDirection(); }
    int getButtonState() const noexcept { return buttonState.load(); }
    float getBatteryLevel() const noexcept { return batteryLevel.load(); }

    /** A glove without a figure for its link's strength: over USB, disconnected, or a kind that reports none. */
    static constexpr float noConnectionStrength = -1.0f;

    /** The strength of the glove's wireless link in per cent, as its kind reports it, or none. Any thread. */
    float getConnectionStrength() const noexcept { return connectionStrength.load(); }
    void setConnectionStrength (float percent) noexcept { connectionStrength.store (percent); }
    float getRawFlex (int sensor) const noexcept { return sensorInputs.getRawFlex (sensor); }
    float getCalibratedFlex (int sensor) const noexcept { return sensorInputs.getCalibratedFlex (sensor); }
    float getFlexAverage() const noexcept { return sensorInputs.getFlexAverage(); }
    float getPitch() const noexcept { return sensorInputs.getPitch(); }
    float getRoll() const noexcept { return sensorInputs.getRoll(); }
    float getYaw() const noexcept { return sensorInputs.getYaw(); }

    /** The name of a pointing segment 0..25, "Null Segment" for 26 (none), "" beyond. */
    static juce::String getSegmentName (int segment);

    /** The palm tilt a normalised roll gives. */
    static int palmDirectionForRoll (float roll) noexcept;

protected:
    /** The button, posture, palm tilt and directions are reported afresh by the glove's next frames. */
    void forgetReportedStates() noexcept override;

private:
    class BlinkRestoreTimer final : public ClockTimer
    {
    public:
        explicit BlinkRestoreTimer (Glove& g) : ClockTimer (g.getClock()), glove (g) {}
        void timerCallback() override;

    private:
        Glove& glove;
    };

    static juce::String getDefaultName (const juce::ValueTree& deviceTree, const juce::String& baseName);
    void addInputs();
    void addOutputs();
    void addOutputWithEditor (const juce::Identifier& identifier, const juce::String& displayName,
                              const juce::var& defaultValue, const DeviceUserInterface::FeedbackEditor& editor);
    void updatePostureName (int posture);
    void applyHand (int newHand) noexcept;

    void calibrationWindowClosed();
    void scheduleBlinkRestore (int delayMs) noexcept;
    void restoreAfterBlink();

    /** Runs on the message thread whenever the kind or the device thread queued work for it. */
    static void handleQueuedWorkOf (Device& device);
    void handleQueuedWork();
    bool onMessageThread() const noexcept;

    //==============================================================================
    std::vector<HapticEffect> hapticEffects;
    const int gloveGeneration;

    std::atomic<int> currentDirection { 0 };
    std::atomic<int> buttonState { 0 };
    std::atomic<bool> buttonStateForgotten { false };
    std::atomic<int> predefinedButtonBehaviour { 0 };
    std::atomic<float> batteryLevel { 0.0f };
    std::atomic<float> connectionStrength { noConnectionStrength };
    std::atomic<juce::uint32> ledColour { initialLedColour };
    std::atomic<int> hand { 0 };

    juce::Value connectionState { juce::var (0) };
    std::atomic<int> latestConnectionState { 0 };

    PostureClassifier postureClassifier { numFlexSensors, this };
    OrientationProcessor orientationProcessor { 50.0f, 400.0f, 50.0f };
    SensorCalibration calibration;
    GloveSensorInputs sensorInputs { *this,
                                     postureClassifier,
                                     calibration,
                                     { pitchInput, rollInput, yawInput, firstPostureInput, firstFlexInput,
                                       flexAverageInput, firstPalmInput } };
    BatteryReport batteryReport { *this };
    BatteryLevelEstimator batteryEstimator;
    ConnectionAnalyser connectionAnalyser { *this };
    std::shared_ptr<StreamAnalyser> orientationStream, flexStream;

    // Written on the device thread, read by the blink restore on the message thread.
    std::atomic<int> ledMode { 0 };
    std::atomic<float> flashRate { 1.0f };
    std::atomic<bool> blinkActive { false };
    std::atomic<juce::uint32> colourBeforeBlink { 0 };
    BlinkRestoreTimer blinkRestoreTimer { *this };

    std::atomic<bool> initialLedPending { true };
    bool calibrationWindowOpen = false;

    //==============================================================================
    // Work queued for the message thread
    // Battery readings: written by the kind's one receive thread, drained by
    // the message thread. A glove reports its battery with every packet, so
    // the queue holds a minute and more of them at full rate, enough for a
    // message thread held up as long as it ever is in use.
    static constexpr int batteryQueueSize = batteryQueueCapacity + 1;
    juce::AbstractFifo batteryFifo { batteryQueueSize };
    std::vector<Battery> batteryQueue = std::vector<Battery> ((size_t) batteryQueueSize);
    std::atomic<int> lostBatteryReadings { 0 };                   // not yet counted by the message thread
    int batteryReadingsLost = 0, batteryReadingsLostWhenTold = 0; // message thread
    std::atomic<int> pendingButtonPresses { 0 };
    std::atomic<bool> statusColourPending { false };
    std::atomic<juce::uint32> pendingStatusColour { 0 };
    std::atomic<bool> connectionStatePending { false };
    std::atomic<int> pendingBlinkDelay { -1 };
    AsyncDeviceCall messageThreadCall { *this, &Glove::handleQueuedWorkOf };

    JUCE_DECLARE_NON_COPYABLE (Glove)
};
