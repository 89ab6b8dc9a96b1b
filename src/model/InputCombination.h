#pragma once

#include "core/PropertyOwner.h"
#include "devices/Device.h"
#include "model/InputIdentifier.h"

#include <array>
#include <atomic>
#include <memory>

class DeviceManager;

/**
    The rule that turns the events of several device inputs into what a mapping
    input or a music tool acts on: events gated by the other event inputs'
    100 ms windows and by qualifiers, their ends, and movement values with a
    start and an end around each stretch. It follows its INPUTCOMBINATION node
    and listens to the device inputs the node names; everything it tells its
    listeners happens on the device thread, and the windows and ends are timed
    there too, by the device thread's own timers.

    Always create it as a std::shared_ptr: every notification passes one.
*/
class InputCombination : public PropertyOwner,
                         public DeviceInput::Listener,
                         public std::enable_shared_from_this<InputCombination>
{
public:
    /** Receives the results of a combination, on the device thread. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void movementInputReceived (const std::shared_ptr<InputCombination>& combination, float value) = 0;
        virtual void movementStarted (const std::shared_ptr<InputCombination>&) {}
        virtual void movementEnded (const std::shared_ptr<InputCombination>& combination) = 0;
        virtual void eventReceived (const std::shared_ptr<InputCombination>& combination, float value) = 0;
        virtual void eventEnded (const std::shared_ptr<InputCombination>& combination) = 0;

        /**
            Inputs of the combination went with their device's connection.
            What the combination had begun has been ended just before
            (eventEnded, movementEnded); the listener lets go of whatever else
            it still holds from the combination (a note, a chord, the last
            note of a melody), so that the device starts from nothing when it
            is back.
        */
        virtual void inputsLost (const std::shared_ptr<InputCombination>&) {}
    };

    static constexpr int eventWindowMs = 100;
    static constexpr int eventEndDelayMs = 250;

    /**
        Events still to end, at most: the latch lets three start within one end
        delay, so the rest is room for a device thread that fell behind.
    */
    static constexpr int maxPendingEventEnds = 8;

    /** A combination of inputs of the manager's devices, timed on its device thread; the manager outlives it. */
    explicit InputCombination (DeviceManager& devices);
    ~InputCombination() override;

    //==============================================================================
    // Editing the stored rule (message thread, no undo)

    /**
        Appends an input of one of the manager's devices, first removing the
        inputs that the new one excludes (by the groups of the device's inputs).
    */
    static void addInputToTree (DeviceManager& devices, juce::ValueTree& combinationTree, int deviceUniqueId,
                                const juce::String& displayName, const juce::String& inputId, int inputType);
    static void removeInputsOfType (juce::ValueTree combinationTree, int inputType);
    static void removeInputsInGroup (DeviceManager& devices, juce::ValueTree combinationTree, int deviceUniqueId,
                                     int group, int inputType);
    static bool hasOnlyStateInputs (const juce::ValueTree& combinationTree);

    //==============================================================================
    /**
        Listeners are added before the combination is bound and removed on the
        device thread, so that the list never changes while events are handed out.
    */
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    /** Unregisters from every device input and drops all identifiers; device thread only. */
    void removeAllInputIdentifiers();

    /** Device thread only. */
    bool isEmpty() const noexcept { return identifiers.isEmpty(); }
    int getNumIdentifiers() const noexcept { return identifiers.size(); }
    std::shared_ptr<InputIdentifier> getIdentifier (int position) const { return identifiers[position]; }

    bool isInvalid() const noexcept { return invalid.load(); }
    bool passesThreshold (float value) const noexcept
    {
        return value >= eventThreshold.load (std::memory_order_relaxed);
    }
    float getEventThreshold() const noexcept { return eventThreshold.load (std::memory_order_relaxed); }

    /** Set when the owner is scheduled for deletion: the combination stops rebuilding and registering. */
    void setBeingDeleted() noexcept { beingDeleted.store (true); }
    bool isBeingDeleted() const noexcept { return beingDeleted.load(); }

    /** Device thread only. */
    bool allInputsActive() const noexcept;
    bool hasOnlyStateIdentifiers() const noexcept;
    bool hasStateIdentifier() const noexcept;

    /** Whether the event input at that position is inside its window; device thread only. */
    bool isEventWindowOpen (int position) const noexcept;

    //==============================================================================
    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void refreshFromTree() override;

    void inputValueReceived (int deviceUniqueId, const juce::Identifier& input, const DeviceInputEvent& event) override;
    void deviceRemoved (int deviceUniqueId) override;
    void deviceInputsShouldBeRebuilt() override;

    /**
        Forgets what the device's inputs reported, ends the event and the
        movement under way and every event still to end, and tells the
        listeners (inputsLost). A combination that also holds inputs of other
        devices ends all the same: what it began needed every input, and the
        lost ones can no longer say they are released. Device thread.
    */
    void deviceConnectionLost (int deviceUniqueId) override;

private:
    class Windows;

    void rebuildFromTree();
    void addInputIdentifier (const juce::ValueTree& child);
    void removeInputIdentifier (const juce::ValueTree& child);

    void processEvent (float value, int position);
    void processState (bool on, int position);
    void processMovement (float value);
    void endStateEventIfInputsGone();
    bool takeLatch() noexcept;
    void scheduleEventEnd (juce::uint32 now);
    void endOldestEvent();

    /** Closes the windows and ends the events that are due; false when none is left to wait for. */
    bool closeDueWindows();

    /** Sets the timer to the next window or end due; false when there is none. */
    bool armWindows (juce::uint32 now);

    /** Arms the timer and puts it in the device thread's list, where it had left it. */
    void keepWindowsPolled (juce::uint32 now);

    static void postSetValid (std::weak_ptr<InputCombination> combination, bool valid);
    static juce::Identifier inputIdOf (const juce::ValueTree& child);

    DeviceManager& devices;
    Clock& clock;
    juce::Array<std::shared_ptr<InputIdentifier>> identifiers;
    juce::ListenerList<Listener> listeners;
    std::atomic<bool> invalid { false };
    // Device thread only. The latch reopens by the clock, not by a timer: a late message thread must not
    // swallow the next event.
    double latchOpensAt = 0.0;
    bool movementActive = false;
    bool stateEventActive = false; // a qualifier-only event began and has not ended
    std::array<juce::uint32, maxPendingEventEnds> eventEndsDue {};
    int firstEventEnd = 0, numEventEnds = 0;
    std::shared_ptr<Windows> windows; // made once, listed with the device thread's timers while it waits
    std::atomic<float> eventThreshold { 0.4f };
    std::atomic<bool> beingDeleted { false };

    // Message thread only: registrations queued since the last complete rebuild,
    // and whether a rebuild is on its way back from the device thread.
    int numQueuedRegistrations = 0;
    bool rebuildPending = false;

    JUCE_DECLARE_NON_COPYABLE (InputCombination)
};
