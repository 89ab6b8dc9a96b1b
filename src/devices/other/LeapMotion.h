#pragma once

#include "core/MessageThreadMailbox.h"
#include "devices/Device.h"
#include "devices/DeviceKindOf.h"
#include "devices/PostureClassifier.h"
#include "devices/PostureClassifierOwner.h"
#include "devices/other/LeapMotionAPI.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class DeviceManager;

/**
    The hand tracker as an input device: the hand frames of the runtime
    connection become finger flex, orientation, position and regions, palm
    direction, pinch and grab, drum hits and swipes, whether a hand is seen,
    and one of six trained postures. Camera images are kept for the views.

    Frames and images arrive on the "LeapMotionAPI" thread, the only one that
    sets the inputs; the tree, the posture names and the camera views are
    handled on the message thread. Several devices may listen to the one
    connection, for instance one per hand.
*/
class LeapMotion final : public Device,
                         public DeviceKindOf<LeapMotion>,
                         public PostureClassifierOwner,
                         public LeapMotionAPI::Listener
{
public:
    static constexpr int numFlexInputs = 14;
    static constexpr int numPostures = 6;
    static constexpr int numInputs = 45;

    /** Which hand the device follows (HandToUse). */
    enum HandMode
    {
        nearestHand = 1,
        leftHandOnly = 2,
        rightHandOnly = 3
    };

    /** A camera's newest picture: one grey byte per pixel, row by row. */
    struct CameraPicture
    {
        int width = 0, height = 0;
        std::vector<std::uint8_t> grey;
    };

    LeapMotion (DeviceManager& manager, const juce::ValueTree& deviceTree);
    ~LeapMotion() override;

    /** The kind, as the device factory knows it. */
    static DeviceKind kind();

    /** The flex inputs, in the table's order: thumb 1, 2; index, middle, ring and little 1 to 3. */
    static const std::array<juce::Identifier, numFlexInputs>& getFlexInputs();
    static const std::array<juce::Identifier, numPostures>& getPostureInputs();
    static const char* getDefaultPostureName (int posture);

    /**
        The newest picture of camera 0 or 1, or nullptr before one arrived.
        Message thread; the picture is the device's, rewritten at the next call.
    */
    std::shared_ptr<const CameraPicture> getCameraImage (int camera);

    PostureClassifier& getPostureClassifier() noexcept { return postureClassifier; }
    int getHandMode() const noexcept { return handMode.load(); }
    bool isTrackingHand() const noexcept { return trackingState.load() != 0; }

    //==============================================================================
    // Device
    void valueTreePropertyChanged (juce::ValueTree& changedTree, const juce::Identifier& property) override;
    void refreshFromTree() override;
    juce::juce_wchar getHandLetter() const override;
    juce::String getIconName() const override { return "leap-motion"; }
    juce::Component* createDeviceFeedbackSummaryComponent (juce::Identifier&, juce::ValueTree&) override
    {
        return nullptr;
    }
    void outputValueReceived (juce::Identifier&, juce::var, float) override {}
    void requestConnection() override {}
    void importFromPresetDevice (const juce::ValueTree& presetDevice) override;

    // PostureClassifierOwner
    juce::ValueTree& getDeviceTree() override { return tree; }
    void storeTrainingSet (PostureClassifier& classifier, const juce::String& text) override;
    juce::Value getPostureNameValue (int index) override;

    /** How long the service may take to answer a new connection before the device says it does not. */
    static constexpr int serviceAnswerWaitMs = 3000;

    // LeapMotionAPI::Listener
    /** On the runtime thread: handed to the message thread, where the device says whether the service is there. */
    void connectionStateChanged (bool connected) override;
    void deviceFound (const leap::DeviceInfo&) override {}
    void deviceLost() override {}
    void deviceFailure (std::uint32_t, leap::DeviceHandle) override {}
    void trackingFrameReceived (const leap::TrackingEvent* frame) override;
    void logMessageReceived (std::uint32_t, std::int64_t, const char*) override {}
    void policyChanged (std::uint32_t) override {}
    void configChanged (std::uint32_t, bool) override {}
    void configResponseReceived (std::uint32_t, const leap::Variant&) override {}
    void imageReceived (const leap::ImageEvent* image) override;
    void pointMappingChanged (const leap::PointMappingChangeEvent*) override {}
    void headPoseReceived (const leap::HeadPoseEvent*) override {}

private:
    /** Both cameras' bytes at one size. */
    struct CameraSlot
    {
        int width = 0, height = 0;
        std::vector<std::uint8_t> bytes[2];
    };

    /** A two-slot hand-over of camera images from the runtime thread, which never waits, to the views. */
    struct CameraImageExchange
    {
        static constexpr int slotBit = 1, busyBit = 2, newBit = 4;

        std::atomic<int> state { 0 };
        CameraSlot slots[2];
        CameraSlot staging;
        std::mutex readerLock;
    };

    void buildInputs();
    const leap::Hand* chooseHand (const leap::TrackingEvent& frame) const noexcept;
    void setOrientation (const leap::Hand& hand) noexcept;
    void setPosition (const leap::Hand& hand) noexcept;
    void setMotion (const leap::Hand& hand) noexcept;
    void setFingers (const leap::Hand& hand);
    void renamePosture (int posture);

    PostureClassifier postureClassifier { numFlexInputs, this };
    std::atomic<int> trackingState { 0 };
    bool latchUp = false, latchDown = false, latchLeft = false, latchRight = false, latchBackwards = false,
         latchForwards = false;
    std::atomic<int> handMode { nearestHand };
    int frontToBackRegion = -1;
    int leftToRightRegion = -1;
    CameraImageExchange cameraExchange;
    std::shared_ptr<CameraPicture> cameraImages[2];

    // The classifier's frame, reused for every tracking frame.
    juce::Array<float> features;

    // The engine's runtime connection. Weak, where the other finders' devices hold theirs by reference (the engine's
    // devices go before its finders): the connection's own tests keep a hand tracker past its engine on purpose, and
    // it must then leave the connection alone and open no new one.
    juce::WeakReference<LeapMotionAPI> runtimeConnection;

    class ServiceWait;
    void serviceStateChanged (bool connected);
    void checkServiceAnswered();

    // The service's comings and goings, from the runtime thread; and the wait for its first word.
    MessageThreadMailbox<bool, 8> serviceStates { [this] (bool& connected) { serviceStateChanged (connected); } };
    std::unique_ptr<ServiceWait> serviceWait;

    JUCE_DECLARE_NON_COPYABLE (LeapMotion)
};
