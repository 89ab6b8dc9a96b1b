#pragma once

#include "core/PropertyOwner.h"
#include "core/PublishedSnapshot.h"
#include "core/SafelyDeleted.h"
#include "core/ValueMapper.h"
#include "model/InputCombination.h"
#include "model/SceneFlags.h"
#include "model/SceneNode.h"
#include "model/SignalSource.h"
#include "outputs/NoteOrigin.h"

#include <atomic>
#include <memory>

class DeviceManager;
class Engine;
class SignalMonitor;

/**
    The first node of a scene's patch: it listens to its input combination and
    turns what arrives into values on its two send ports. Events send a fixed
    value (Trigger, Toggle or Gate); movement values are mapped through a warp
    curve or, with the threshold on, turned into onset and release values. It
    sends only while its scene may send, and can send a reset value, at once
    or as a ramp, when a movement ends. The notes its values start are its
    own (NoteOrigin): when a device of its combination is lost, it ends them
    wherever they were started, and its device starts from nothing when back.

    Everything the combination tells it runs on the device thread and
    allocates nothing once warm (a send port's activity report, once per
    active period, is a post into the framework's message queue, which on
    Linux allocates when that queue was empty); the tree and the editors'
    announcements are handled on the message thread. Always create it as a std::shared_ptr and
    retire it through the SafeDeleter.
*/
class MappingInput : public PropertyOwner,
                     public InputCombination::Listener,
                     public std::enable_shared_from_this<MappingInput>,
                     public SafelyDeleted,
                     public SignalSource,
                     public SceneNode,
                     public NoteOrigin
{
public:
    enum ToggleMode
    {
        modeTrigger = 0,
        modeToggle = 1,
        modeGate = 2
    };

    enum InputValueMode
    {
        normalValues = 0,
        changeValues = 1
    };

    static constexpr int valuePort = 0;
    static constexpr int altValuePort = 1;

    /**
        The scene may be null: the node then computes but never sends. The
        engine outlives the node, which feeds its signal monitor while the
        editors have it selected and runs its reset ramps and button sends on
        the engine's device thread.
    */
    MappingInput (const juce::ValueTree& node, SceneFlags* scene, Engine& engine);
    ~MappingInput() override;

    bool canSend() const noexcept;

    /** Send on port 0 and port 1, when the scene allows it. */
    void sendValue (float value);
    void sendAltValue (float value);

    /** Keeps Type at 1 while the combination has a movement input, else 0. Message thread. */
    static void updateTypeFromInputs (juce::ValueTree mappingInputNode);

    /** Names the node after its inputs on the devices, unless ShouldAutoGenerateName is off. Message thread. */
    static void generateAutoName (juce::ValueTree mappingInputNode, DeviceManager& devices);

    //==============================================================================
    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void refreshFromTree() override;

    void movementInputReceived (const std::shared_ptr<InputCombination>& combination, float value) override;
    void movementEnded (const std::shared_ptr<InputCombination>& combination) override;
    void eventReceived (const std::shared_ptr<InputCombination>& combination, float value) override;
    void eventEnded (const std::shared_ptr<InputCombination>& combination) override;
    void inputsLost (const std::shared_ptr<InputCombination>& combination) override;

    void prepareForDeletion() override;
    void releaseOnDeviceThread() override;

    juce::int64 getUniqueId() const override { return uniqueId.load (std::memory_order_relaxed); }
    void outputActivityChanged (int sendPortIndex, bool active) override;

    /** Tells the scene, which says so where the performer looks. */
    void deliveryCut() noexcept override;

    //==============================================================================
    /** The node's settings as the editors last left them, all from one edit. */
    struct Settings
    {
        ValueMapper mapper;
        float outputValue = 0.0f, altOutputValue = 0.0f;
        bool outputVelocitySensitive = false, altOutputVelocitySensitive = false;
        int toggleMode = modeTrigger;
        bool shouldSendResetMessages = false;
        float resetMessageValue = 0.0f;
        int resetRampTimeMs = 0;
        int inputValueMode = normalValues;
        bool movementThresholdEnabled = false;
        float thresholdLevel = 0.0f; // from the threshold and the mapper's input range
        float thresholdOnsetValue = 0.0f, thresholdReleaseValue = 0.0f;
        bool sendOnThresholdOnset = false, sendOnThresholdRelease = false;
    };

    /** A copy of the settings as last published. Any thread. */
    Settings getSettings() const;

    const std::shared_ptr<InputCombination>& getCombination() const noexcept { return combination; }
    ValueMapper getValueMapper() const { return getSettings().mapper; }
    float getThresholdLevel() const { return getSettings().thresholdLevel; }
    bool getToggleState() const noexcept { return toggleState.load (std::memory_order_relaxed); }

    /** Whether a reset ramp is on its way; device thread. */
    bool isResetRampRunning() const noexcept;

private:
    class ResetRamp;
    using PublishedSettings = PublishedSnapshot<Settings>;

    /** Publishes the settings with the change made; message thread. */
    template <typename Change>
    void editSettings (Change&& change);

    float thresholdLevelInTree() const;
    void postSend (int port);

    SceneFlags* const scene;
    SignalMonitor& signalMonitor;
    DeviceManager& devices;
    std::shared_ptr<InputCombination> combination;

    // Written on the message thread as one set, read on the device thread without a lock.
    PublishedSettings settings;
    std::atomic<juce::int64> uniqueId { 0 };

    // The device thread's own, reset by a refresh.
    std::atomic<bool> toggleState { false };
    std::atomic<float> lastInputValue { 0.0f }, lastMappedValue { 0.0f };
    std::atomic<bool> aboveThreshold { false };
    std::atomic<bool> resetSent { false }; // since the last movement value

    // Made once, restarted for every reset: starting a ramp allocates nothing.
    // While it runs, the device thread's timer list holds it too.
    std::shared_ptr<ResetRamp> resetRamp;

    JUCE_DECLARE_NON_COPYABLE (MappingInput)
};
