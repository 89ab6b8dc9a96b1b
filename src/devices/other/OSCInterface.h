#pragma once

#include "core/ClockMultiTimer.h"
#include "core/GracePeriodReclaimer.h"
#include "devices/Device.h"
#include "devices/DeviceKindOf.h"
#include "devices/other/OSCInput.h"
#include "outputs/OscReceiver.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class DeviceManager;

/**
    A device whose inputs the user defines: OSC messages that any program or
    controller sends to its UDP port set the inputs whose address and
    argument they match, and so drive mappings as a glove's inputs do.

    The receive thread matches each message against a published copy of the
    definitions, never waiting for the threads that change them: the message
    thread edits the definitions, and the device thread rebuilds the inputs
    from them and drops those the user removed.
*/
class OSCInterface final : public Device,
                           public DeviceKindOf<OSCInterface>,
                           public OscReceiver::Listener,
                           private juce::AsyncUpdater,
                           private ClockMultiTimer
{
public:
    static constexpr int defaultReceivePort = 7050;
    static constexpr int bindRetryTimerId = 1;
    static constexpr int bindRetryIntervalMs = 1500;

    OSCInterface (DeviceManager& manager, const juce::ValueTree& deviceTree);
    ~OSCInterface() override;

    /** The kind, as the device factory knows it. */
    static DeviceKind kind();

    /** Appends a new input with the defaults and asks for the inputs to be rebuilt; returns its node. Message
     * thread. */
    juce::ValueTree addOscInput();

    /** Binds the receiver to the receive port, or tries again every 1500 ms until it can. */
    void bindReceivePortOrRetry();

    int getReceivePort() const noexcept { return receivePort.load(); }
    bool isReceiving() const { return receiver.isListening(); }

    /** The port actually bound (the system's choice for port 0); -1 while not receiving. */
    int getBoundPort() const { return receiver.getBoundPort(); }
    int getNumDefinitions() const;

    //==============================================================================
    void valueTreePropertyChanged (juce::ValueTree& changedTree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void refreshFromTree() override;
    void rebuildDynamicInputs() override;
    bool hasDynamicInputs() const override { return true; }
    juce::String getIconName() const override { return "OSC"; }
    juce::Component* createDeviceFeedbackSummaryComponent (juce::Identifier&, juce::ValueTree&) override
    {
        return nullptr;
    }
    void outputValueReceived (juce::Identifier&, juce::var, float) override {}
    void requestConnection() override { rebuildDynamicInputs(); }

    /** On the receive thread: sets the inputs of every definition that the message matches. */
    void oscMessageReceived (const OscMessage& message) override;

private:
    /** What the receive thread matches against: copies made when a definition changes. */
    struct MatchList;

    void handleAsyncUpdate() override;
    void timerCallback (int timerId) override;

    std::shared_ptr<OSCInput> makeDefinition (const juce::ValueTree& node) const;
    void publishMatchList(); // definitionLock held
    void askForRebuild();

    OscReceiver receiver;
    std::atomic<int> receivePort { 7000 };

    // Guards the list between the message thread and the device thread; the receive thread never takes it.
    mutable std::mutex definitionLock;
    std::vector<std::shared_ptr<OSCInput>> definitions;

    GracePeriodReclaimer matchReclaimer;
    std::atomic<const MatchList*> matchList { nullptr };
    std::shared_ptr<const MatchList> ownedMatchList;

    JUCE_DECLARE_NON_COPYABLE (OSCInterface)
};
