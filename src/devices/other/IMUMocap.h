#pragma once

#include "devices/AsyncDeviceCall.h"
#include "devices/ConnectionAnalyser.h"
#include "devices/Device.h"
#include "devices/DeviceKindOf.h"
#include "devices/PostureClassifier.h"
#include "devices/PostureClassifierOwner.h"
#include "devices/orientation/DirectionTable.h"
#include "devices/orientation/RangeQuantiser.h"
#include "devices/other/MocapDatagram.h"

#include <atomic>
#include <memory>

class DeviceManager;

/**
    The upper-body inertial mocap: JSON datagrams on UDP port 5000 give the
    pose of head, torso, shoulders, elbows, hands and forearms as movement
    inputs, with regions, forearm directions and nine trainable upper-body
    postures beside them.

    Its thread "IMU Mocap" receives and sets the inputs. A port that cannot
    be bound, or a socket that fails, is tried again, so the device starts
    hearing once the port is free; meanwhile the device's connection problem
    (and the error stream, from the message thread) says why it hears nothing.
*/
class IMUMocap final : public Device,
                       public DeviceKindOf<IMUMocap>,
                       private juce::Thread,
                       public PostureClassifierOwner
{
public:
    static constexpr int defaultPort = 5000;
    static constexpr int numPostures = 9;
    static constexpr int numFeatures = 16;
    static constexpr int receivingWindowMs = 300;
    static constexpr int waitIntervalMs = 100;
    static constexpr int retryIntervalMs = 500;

    IMUMocap (DeviceManager& manager, const juce::ValueTree& deviceTree, int port = defaultPort);
    ~IMUMocap() override;

    /** The kind, as the device factory knows it. */
    static DeviceKind kind();
    static std::shared_ptr<IMUMocap> create (DeviceManager& manager, const juce::ValueTree& deviceTree,
                                             int port = defaultPort);

    /** True while the last datagram came less than 300 ms ago. Any thread. */
    bool isReceivingData() const noexcept;

    /** Wall-clock milliseconds of the last datagram that was a JSON object; 0 before the first. */
    juce::int64 getLastDatagramTime() const noexcept { return lastDatagramTime.load(); }

    /** True while the port is bound and the thread waits on it. */
    bool isListening() const noexcept { return listening.load(); }

    /** Handles one datagram's text; the receive thread calls it. */
    void processDatagram (const char* text, std::size_t size);

    ConnectionAnalyser& getConnectionAnalyser() noexcept { return connectionAnalyser; }
    PostureClassifier& getPostureClassifier() noexcept { return postureClassifier; }

    //==============================================================================
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void refreshFromTree() override;
    juce::String getIconName() const override { return "cadence_24px"; }
    juce::Component* createDeviceFeedbackSummaryComponent (juce::Identifier&, juce::ValueTree&) override
    {
        return nullptr;
    }
    void outputValueReceived (juce::Identifier&, juce::var, float) override {}
    void requestConnection() override {}

    using PostureClassifierOwner::getPostureNameValue;
    juce::ValueTree& getDeviceTree() override { return tree; }
    void storeTrainingSet (PostureClassifier& classifier, const juce::String& text) override;
    juce::Value getPostureNameValue (int index) override;

private:
    void run() override;
    void buildInputs();
    void setRegions (RangeQuantiser& quantiser, float value, const juce::Identifier* const* regions,
                     int count) noexcept;
    void setDirection (int& stored, int face, const juce::Identifier* const* inputs) noexcept;
    void applyPart (const MocapDatagram::Part& part) noexcept;

    /** Says on the message thread what the receive thread last found of its port. */
    static void reportPortState (Device& device);

    enum PortState
    {
        portNotTried,
        portListening,
        portHeld,
        portFailed
    };

    const int port;
    std::unique_ptr<juce::DatagramSocket> socket; // the receive thread's alone
    std::atomic<bool> listening { false };
    std::atomic<int> portState { portNotTried };
    AsyncDeviceCall portCall { *this, &IMUMocap::reportPortState };
    PostureClassifier postureClassifier { numFeatures, this };
    std::atomic<juce::int64> lastDatagramTime { 0 };

    RangeQuantiser leftElbow { 0.5f, 1.0f, 2, 0.02f }, rightElbow { 0.5f, 1.0f, 2, 0.02f };
    RangeQuantiser headTurn { 0.0f, 1.0f, 3, 0.02f };
    RangeQuantiser leftHandDistance { 0.0f, 1.0f, 2, 0.02f }, rightHandDistance { 0.0f, 1.0f, 2, 0.02f };
    RangeQuantiser leftHandHeight { 0.0f, 1.0f, 2, 0.02f }, rightHandHeight { 0.0f, 1.0f, 2, 0.02f };
    RangeQuantiser leftShoulder { 0.0f, 1.0f, 3, 0.02f }, rightShoulder { 0.0f, 1.0f, 3, 0.02f };

    DirectionTable directionTable;
    int leftHandDirection = DirectionTable::noFacingDirection;
    int rightHandDirection = DirectionTable::noFacingDirection;

    ConnectionAnalyser connectionAnalyser { *this };
    std::shared_ptr<StreamAnalyser> dataRateStream;

    // The receive thread's: reused by every datagram.
    MocapDatagram datagram;
    juce::Array<float> features;

    JUCE_DECLARE_NON_COPYABLE (IMUMocap)
};
