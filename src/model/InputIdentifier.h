#pragma once

#include "core/PropertyOwner.h"

#include <atomic>
#include <memory>

class DeviceManager;

/**
    One device input named by an input combination: the live side of an
    INPUTIDENTIFIER node. Held only by its combination; the device thread reads
    its kind, index and inversion and keeps its run-time state.
*/
class InputIdentifier : public PropertyOwner,
                        public std::enable_shared_from_this<InputIdentifier>
{
public:
    /** Makes an identifier bound to the node, naming an input of the manager's devices. Always create
        identifiers this way. */
    static std::shared_ptr<InputIdentifier> create (const juce::ValueTree& node, DeviceManager& devices);

    /** Declares the properties; binding follows in create(), once a shared pointer exists. The manager
        outlives the identifier. */
    explicit InputIdentifier (DeviceManager& devices);

    /** A new INPUTIDENTIFIER node; the display name is not stored. */
    static juce::ValueTree createTree (int deviceUniqueId, const juce::String& displayName, const juce::String& inputId,
                                       int inputType);

    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override;
    void refreshFromTree() override;

    /** Event input: fired within its window; qualifier input: on (off, when inverted). Never while forgotten. */
    bool isActive() const noexcept;

    /** What the input reported; its state is known from then on. Device thread. */
    void setActive (bool shouldBeActive) noexcept
    {
        active = shouldBeActive;
        forgotten = false;
    }

    /**
        Its device was lost: its state is unknown, and counts as inactive
        (inverted or not) until the input reports again. Device thread.
    */
    void forgetState() noexcept
    {
        active = false;
        windowOpen = false;
        forgotten = true;
    }

    /** A movement value arrived: the input is known again. Device thread. */
    void markReported() noexcept { forgotten = false; }

    bool isStateForgotten() const noexcept { return forgotten; }

    /** An event input's window: open until the given millisecond counter. Device thread. */
    void openWindowUntil (juce::uint32 end) noexcept
    {
        windowEnd = end;
        windowOpen = true;
    }
    void closeWindow() noexcept { windowOpen = false; }
    bool isWindowOpen() const noexcept { return windowOpen; }
    juce::uint32 getWindowEnd() const noexcept { return windowEnd; }

    int getInputType() const noexcept { return inputType.load (std::memory_order_relaxed); }
    int getDeviceUniqueId() const noexcept { return deviceUniqueId; }
    const juce::String& getInputId() const noexcept { return inputId; }
    int getInputIndex() const noexcept { return inputIndex.load (std::memory_order_relaxed); }
    bool isInverted() const noexcept { return inverted.load (std::memory_order_relaxed); }

private:
    DeviceManager& devices;
    std::atomic<int> inputType { 3 };
    int deviceUniqueId = 0;
    juce::String inputId;
    std::atomic<int> inputIndex { -1 };
    std::atomic<bool> inverted { false };
    bool active = false;
    bool forgotten = false;
    bool windowOpen = false;
    juce::uint32 windowEnd = 0;

    JUCE_DECLARE_NON_COPYABLE (InputIdentifier)
};
