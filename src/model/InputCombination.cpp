/*
 * Turns changes of a combination's tree node into registrations with device inputs, and the values
 * those inputs report into events, event ends and movements for its listeners. The message thread
 * reads the node and queues each registration or removal to the device thread, where the
 * identifier list, the flags and the listener calls live. A reported value goes from
 * inputValueReceived to the event, state or movement branch, which updates its identifier where
 * needed and asks whether all inputs are active. One reusable timer closes event windows and ends
 * events. Work that crosses threads holds weak pointers, so a combination may go while it is
 * queued.
 */
#include "model/InputCombination.h"

#include "core/Clock.h"
#include "core/IntervalTimer.h"
#include "core/ModelIDs.h"
#include "core/ThreadChecks.h"
#include "devices/DeviceManager.h"

#include <cmath>
#include <limits>

namespace
{
// Held as plain ints because the tree stores the type as an int property and identifiers return it
// as one.
constexpr int eventType = (int) DeviceInputType::Event;
constexpr int qualifierType = (int) DeviceInputType::Qualifier;
constexpr int movementType = (int) DeviceInputType::Movement;

// Whether a millisecond counter has reached the time, across its wrap.
bool hasReached (juce::uint32 now, juce::uint32 time) noexcept { return (juce::int32) (now - time) >= 0; }

// Identifiers listen to their tree node, which only the message thread may
// touch: those dropped on the device thread are let go there.
template <typename Held>
void releaseOnMessageThread (Held held)
{
    // On the message thread the parameter simply dies when the function returns. Elsewhere it
    // moves into the posted lambda, so the last reference goes when that message is destroyed.
    if (! juce::MessageManager::existsAndIsCurrentThread())
        juce::MessageManager::callAsync ([h = std::move (held)] {});
}
} // namespace

/**
    The windows and event ends of one combination, polled by the device thread
    with its other timers and set each time to the next one due. It lets go of
    a combination that has gone.
*/
class InputCombination::Windows final : public IntervalTimer
{
public:
    // Starts finished, which keepWindowsPolled reads as not listed, so the first window adds it to
    // the device thread's timers.
    Windows() : IntervalTimer (0) { finished = true; }

    /** Due the given number of milliseconds after now; listed or not, it waits again. */
    void dueIn (juce::uint32 now, juce::uint32 delay) noexcept
    {
        lastTime = now;
        // Capped before the cast, since an unsigned delay above the int maximum would turn into a
        // negative interval.
        intervalMs = (int) juce::jmin (delay, (juce::uint32) std::numeric_limits<int>::max());
        started = true;
        finished = false;
    }

    // Returns true when the combination is gone or has nothing left to wait for. Otherwise
    // closeDueWindows has already set the next interval through armWindows, so nothing needs
    // setting here.
    bool tick() override
    {
        const auto combination = owner.lock();
        return combination == nullptr || ! combination->closeDueWindows();
    }

    // Weak, because the combination owns this timer: a shared pointer back would keep both alive
    // for good.
    std::weak_ptr<InputCombination> owner;
};

InputCombination::InputCombination (DeviceManager& devicesToUse)
    : PropertyOwner (IDs::INPUTCOMBINATION),
      devices (devicesToUse),
      clock (devicesToUse.getEngine().getClock())
{
    declareProperty (IDs::Valid, true);
    // The float is widened rather than written as a double, so that reading it back as a float
    // gives exactly the value eventThreshold starts with.
    declareProperty (IDs::InputEventThreshold, (double) 0.4f);
    declareProperty (IDs::Name, juce::String());

    // Made here, so that an event on the device thread allocates none.
    windows = std::make_shared<Windows>();
}

InputCombination::~InputCombination()
{
    // The owner's release on the device thread has unregistered from the inputs already; the
    // device thread lets go of the windows timer once it finds this gone.
    listeners.clear();
    identifiers.clear();
}

juce::Identifier InputCombination::inputIdOf (const juce::ValueTree& child)
{
    // An Identifier must not be built from empty text, so a missing or empty id becomes the null
    // Identifier.
    const auto text = child.getProperty (IDs::InputId).toString();
    return text.isEmpty() ? juce::Identifier() : juce::Identifier (text);
}

//==============================================================================
void InputCombination::addInputToTree (DeviceManager& devices, juce::ValueTree& combinationTree, int deviceUniqueId,
                                       const juce::String& displayName, const juce::String& inputId, int inputType)
{
    auto node = InputIdentifier::createTree (deviceUniqueId, displayName, inputId, inputType);
    const auto kind = (int) node.getProperty (IDs::InputType);

    const auto device = devices.getDeviceWithUniqueId (deviceUniqueId);
    const auto group = device != nullptr ? device->getGroupOfInput (inputIdOf (node)) : -1;

    // A movement input stands alone among movements and events: it displaces both and leaves the
    // qualifiers that gate it.
    if (kind == movementType)
    {
        removeInputsOfType (combinationTree, movementType);
        removeInputsOfType (combinationTree, eventType);
    }
    else if (kind == eventType)
    {
        // An event displaces movements, and events of its own group on the same device. Events of
        // other groups or devices stay, and then have to coincide with it within the window.
        removeInputsOfType (combinationTree, movementType);

        if (device != nullptr)
            removeInputsInGroup (devices, combinationTree, deviceUniqueId, group, eventType);
    }
    else if (kind == qualifierType)
    {
        // A qualifier displaces only qualifiers of its own group on that device. With the device
        // absent the group is unknown, so nothing is removed.
        if (device != nullptr)
            removeInputsInGroup (devices, combinationTree, deviceUniqueId, group, qualifierType);
    }

    // Appended after the removals, so the new input cannot be caught by them.
    combinationTree.appendChild (node, nullptr);
}

void InputCombination::removeInputsOfType (juce::ValueTree combinationTree, int inputType)
{
    // Collected first and removed afterwards, because removing a child while iterating would shift
    // the ones still to be visited. The tree is passed by value but is a handle to shared data, so
    // the caller's tree changes.
    juce::Array<juce::ValueTree> doomed;

    for (const auto& child : combinationTree)
        if ((int) child.getProperty (IDs::InputType) == inputType)
            doomed.add (child);

    for (auto& child : doomed)
        combinationTree.removeChild (child, nullptr);
}

void InputCombination::removeInputsInGroup (DeviceManager& devices, juce::ValueTree combinationTree, int deviceUniqueId,
                                            int group, int inputType)
{
    const auto device = devices.getDeviceWithUniqueId (deviceUniqueId);

    if (device == nullptr)
        return;

    juce::Array<juce::ValueTree> doomed;

    // Device, type and group must all match: group numbers are compared within one device only.
    for (const auto& child : combinationTree)
        if ((int) child.getProperty (IDs::DeviceUniqueId) == deviceUniqueId &&
            (int) child.getProperty (IDs::InputType) == inputType &&
            device->getGroupOfInput (inputIdOf (child)) == group)
            doomed.add (child);

    for (auto& child : doomed)
        combinationTree.removeChild (child, nullptr);
}

bool InputCombination::hasOnlyStateInputs (const juce::ValueTree& combinationTree)
{
    // A tree without children also returns true.
    for (const auto& child : combinationTree)
        if ((int) child.getProperty (IDs::InputType) != qualifierType)
            return false;

    return true;
}

//==============================================================================
void InputCombination::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.add (listener);
}

void InputCombination::removeListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.remove (listener);
}

void InputCombination::removeAllInputIdentifiers()
{
    KORVEL_ASSERT_DEVICE_THREAD (devices.getDeviceThread());
    for (auto& identifier : identifiers)
    {
        if (auto device = devices.getDeviceWithUniqueId (identifier->getDeviceUniqueId()))
        {
            // An identifier without an id gets -1 and, like one the device no longer knows, is
            // skipped by the range check below.
            const auto index = identifier->getInputId().isEmpty()
                                   ? -1
                                   : device->getIndexOfInput (juce::Identifier (identifier->getInputId()));

            if (index >= 0 && index < device->getNumInputs())
                device->removeInputListener (index, this);
        }
    }

    // The copy keeps every identifier referenced while the list is cleared, so none is destroyed
    // on this thread.
    auto released = identifiers;
    identifiers.clear();
    releaseOnMessageThread (std::move (released));
    // Must follow the clearing: the empty list is what makes a state event still under way end
    // here.
    endStateEventIfInputsGone();
}

void InputCombination::endStateEventIfInputsGone()
{
    // Inputs that went while held (their device removed, or taken out of the combination) will never
    // report their release: the event ends here, so that nothing it started is left going.
    if (! stateEventActive || (! identifiers.isEmpty() && allInputsActive()))
        return;

    // Cleared before the listeners are called, so that a listener leading back here cannot end the
    // same event twice.
    stateEventActive = false;
    auto self = shared_from_this();
    listeners.call ([&] (Listener& l) { l.eventEnded (self); });
}

//==============================================================================
void InputCombination::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property)
{
    // The threshold and the validity are copied into atomics because the device thread uses them
    // and may not read the tree.
    if (property == IDs::InputEventThreshold)
    {
        eventThreshold.store ((float) (double) node.getProperty (IDs::InputEventThreshold));
    }
    else if (property == IDs::Valid)
    {
        invalid.store (! (bool) node.getProperty (IDs::Valid));
    }
    else if ((property == IDs::DeviceUniqueId && node != tree) || property == IDs::INPUTCOMBINATION)
    {
        // A child that moved to another device needs its old registration undone as well, which
        // the full rebuild does.
        refreshFromTree();
    }
}

void InputCombination::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    // A rebuild on its way reads the children as they are when it arrives.
    if (parent == tree && ! rebuildPending)
        addInputIdentifier (child);
}

void InputCombination::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (parent != tree || rebuildPending)
        return;

    // The child removed may be the one whose input was missing. Only a rebuild sets Valid back to
    // true and tries the remaining inputs again; removing the identifier alone would leave the
    // combination invalid.
    if (invalid.load())
        refreshFromTree();
    else
        removeInputIdentifier (child);
}

void InputCombination::refreshFromTree()
{
    // Further requests fold into the rebuild on its way, which reads the tree only when it
    // arrives.
    if (rebuildPending)
        return;

    // Nothing registered or on its way to be: rebuilding at once cannot double a registration.
    if (numQueuedRegistrations == 0)
    {
        rebuildFromTree();
        return;
    }

    if (beingDeleted.load())
        return;

    // From here until the rebuild arrives, added and removed children are ignored by the tree
    // callbacks. The count restarts at zero because the rebuild counts its own registrations.
    rebuildPending = true;
    numQueuedRegistrations = 0;

    std::weak_ptr<InputCombination> weak = weak_from_this();

    // Two hops are needed: listeners are unregistered on the device thread, and only then may the
    // message thread read the tree and register anew. Registering before the removal had run would
    // lose the new registrations to it.
    devices.callOnDeviceThread (
        [weak]
        {
            if (auto self = weak.lock())
            {
                self->removeAllInputIdentifiers();

                juce::MessageManager::callAsync (
                    [weak]
                    {
                        if (auto combination = weak.lock())
                        {
                            // Lowered before the rebuild, so that changes to the tree after this
                            // point are followed one by one again.
                            combination->rebuildPending = false;
                            combination->rebuildFromTree();
                        }
                    });
            }
        });
}

void InputCombination::rebuildFromTree()
{
    if (beingDeleted.load() || ! tree.isValid())
        return;

    // Set before the children are added. A registration that finds its input missing posts false
    // later, and that has to be the last word.
    setPropertyWithoutUndo (IDs::Valid, true);
    invalid.store (false);

    for (const auto& child : tree)
        addInputIdentifier (child);

    eventThreshold.store ((float) (double) tree.getProperty (IDs::InputEventThreshold));
}

void InputCombination::postSetValid (std::weak_ptr<InputCombination> combination, bool valid)
{
    // Called on the device thread, while the property belongs to the message thread. The invalid
    // flag follows through valueTreePropertyChanged, so values can still be handled until the
    // message has run.
    juce::MessageManager::callAsync (
        [combination, valid]
        {
            if (auto self = combination.lock())
                self->setPropertyWithoutUndo (IDs::Valid, valid);
        });
}

void InputCombination::addInputIdentifier (const juce::ValueTree& child)
{
    if (beingDeleted.load() || ! child.hasType (IDs::INPUTIDENTIFIER))
        return;

    // Created here rather than in the queued call, because binding it reads the tree node.
    auto identifier = InputIdentifier::create (child, devices);
    const auto deviceUniqueId = (int) child.getProperty (IDs::DeviceUniqueId);
    const auto inputId = inputIdOf (child);

    // Counts the attempt, not its success: a registration still queued or one that failed also
    // sends the next refresh through the device thread.
    ++numQueuedRegistrations;

    std::weak_ptr<InputCombination> weak = weak_from_this();

    devices.callOnDeviceThread (
        [weak, deviceUniqueId, inputId, identifier]() mutable
        {
            // Moved out of the closure, so that destroying the closure on the device thread does
            // not drop the last reference there.
            auto held = std::move (identifier);
            auto self = weak.lock();

            if (self == nullptr || self->beingDeleted.load())
            {
                releaseOnMessageThread (std::move (held));
                return;
            }

            auto device = self->devices.getDeviceWithUniqueId (deviceUniqueId);
            const auto index = device != nullptr ? device->getIndexOfInput (inputId) : -1;

            // One missing input makes the whole combination invalid; a success never
            // clears that, since the rebuild started out valid.
            if (device == nullptr || index < 0 || index >= device->getNumInputs())
            {
                releaseOnMessageThread (std::move (held));
                postSetValid (weak, false);
                return;
            }

            // The device is given a plain pointer, which does not keep the combination alive. The
            // registration must be undone before the combination goes.
            device->addInputListener (index, self.get());
            self->identifiers.add (std::move (held));
        });
}

void InputCombination::removeInputIdentifier (const juce::ValueTree& child)
{
    if (beingDeleted.load() || ! child.hasType (IDs::INPUTIDENTIFIER))
        return;

    // Held at zero, since a child whose registration was never counted can be removed too.
    numQueuedRegistrations = juce::jmax (0, numQueuedRegistrations - 1);

    // Copied out now, because the queued call may not read the tree node.
    const auto deviceUniqueId = (int) child.getProperty (IDs::DeviceUniqueId);
    const auto inputId = inputIdOf (child);
    const auto inputText = inputId.toString();

    std::weak_ptr<InputCombination> weak = weak_from_this();

    devices.callOnDeviceThread (
        [weak, deviceUniqueId, inputId, inputText]
        {
            auto self = weak.lock();

            if (self == nullptr)
                return;

            auto& list = self->identifiers;
            auto namesInput = [&] (const std::shared_ptr<InputIdentifier>& identifier)
            { return identifier->getDeviceUniqueId() == deviceUniqueId && identifier->getInputId() == inputText; };

            for (int i = 0; i < list.size(); ++i)
            {
                if (namesInput (list.getReference (i)))
                {
                    releaseOnMessageThread (list.removeAndReturn (i));
                    // One removed child takes away one identifier. Others on the same input stay
                    // and are looked for below.
                    break;
                }
            }

            // Runs before the early return below, as losing an identifier can end the state event
            // even when its input stays registered.
            self->endStateEventIfInputsGone();

            // Another identifier on the same input (a qualifier that also moves) keeps it registered.
            for (auto& remaining : list)
                if (namesInput (remaining))
                    return;

            if (auto device = self->devices.getDeviceWithUniqueId (deviceUniqueId))
                device->removeInputListener (device->getIndexOfInput (inputId), self.get());
        });
}

// Input listeners hear of the removal on the device thread; the tree is the message thread's.
void InputCombination::deviceRemoved (int) { deviceInputsShouldBeRebuilt(); }

void InputCombination::deviceInputsShouldBeRebuilt()
{
    std::weak_ptr<InputCombination> weak = weak_from_this();

    juce::MessageManager::callAsync (
        [weak]
        {
            if (auto self = weak.lock())
                self->refreshFromTree();
        });
}

void InputCombination::deviceConnectionLost (int deviceUniqueId)
{
    KORVEL_ASSERT_DEVICE_THREAD (devices.getDeviceThread());

    // Each of the device's inputs that it listens to tells it: the first finds something to forget.
    bool forgotAny = false;

    for (auto& identifier : identifiers)
    {
        // The first report forgets all identifiers of the device, so the reports from its other
        // inputs return early and listeners hear of one loss once.
        if (identifier->getDeviceUniqueId() == deviceUniqueId && ! identifier->isStateForgotten())
        {
            identifier->forgetState();
            forgotAny = true;
        }
    }

    if (! forgotAny)
        return;

    // A forgotten identifier counts as inactive, inverted or not, which is what lets this end the
    // state event.
    endStateEventIfInputsGone();

    // Ends do not wait for their due time here. With two pending, listeners get eventEnded twice
    // before inputsLost.
    while (numEventEnds > 0)
        endOldestEvent();

    auto self = shared_from_this();

    if (movementActive)
    {
        movementActive = false;
        listeners.call ([&] (Listener& l) { l.movementEnded (self); });
    }

    listeners.call ([&] (Listener& l) { l.inputsLost (self); });
}

//==============================================================================
bool InputCombination::allInputsActive() const noexcept
{
    for (auto& identifier : identifiers)
    {
        const auto type = identifier->getInputType();

        // Movement inputs have no held state and are passed over. An empty list therefore counts
        // as active, which callers that care must test for.
        if ((type == eventType || type == qualifierType) && ! identifier->isActive())
            return false;
    }

    return true;
}

bool InputCombination::hasOnlyStateIdentifiers() const noexcept
{
    for (auto& identifier : identifiers)
        if (identifier->getInputType() != qualifierType)
            return false;

    return true;
}

bool InputCombination::hasStateIdentifier() const noexcept
{
    for (auto& identifier : identifiers)
        if (identifier->getInputType() == qualifierType)
            return true;

    return false;
}

void InputCombination::inputValueReceived (int deviceUniqueId, const juce::Identifier&, const DeviceInputEvent& event)
{
    KORVEL_ASSERT_DEVICE_THREAD (devices.getDeviceThread());

    // While one input is missing the whole combination stays silent, including the inputs that
    // were found.
    if (invalid.load())
        return;

    // A listener may change the list: its size is read again on every step.
    for (int i = 0; i < identifiers.size(); ++i)
    {
        auto& identifier = *identifiers.getReference (i);

        // Compared by index, which is cheaper than the id on every value. One input can match
        // several identifiers, so the loop goes on after a match.
        if (identifier.getDeviceUniqueId() != deviceUniqueId || identifier.getInputIndex() != event.inputIndex)
            continue;

        switch (identifier.getInputType())
        {
            case movementType:
                identifier.markReported();
                processMovement (event.value);
                break;
            case eventType: processEvent (event.value, i); break;
            case qualifierType:
                // Truncated toward zero: 0.9 is off, 1.0 and -1.0 are on.
                processState (std::trunc (event.value) != 0.0f, i);
                break;
            default: break;
        }
    }
}

bool InputCombination::isEventWindowOpen (int position) const noexcept
{
    // A position out of range gives a null pointer from the array, hence false.
    const auto identifier = identifiers[position];
    return identifier != nullptr && identifier->isWindowOpen();
}

void InputCombination::processEvent (float value, int position)
{
    const auto now = clock.getMillisecondCounter();
    auto& identifier = *identifiers.getReference (position);
    identifier.setActive (true);
    // Each event renews its window. With inputs A and B, A at 0 ms and B at 60 ms give an event
    // carrying B's value; B at 150 ms finds A's window closed at 100 ms and gives none.
    identifier.openWindowUntil (now + (juce::uint32) eventWindowMs);

    // The order matters: the latch is taken only when an event can really go out, so a lone input
    // does not block the complete combination that follows.
    if (allInputsActive() && takeLatch())
    {
        auto self = shared_from_this();
        listeners.call ([&] (Listener& l) { l.eventReceived (self, value); });
        scheduleEventEnd (now);
    }

    // Needed even when no event went out, since the window just opened must still be closed.
    keepWindowsPolled (now);
}

bool InputCombination::takeLatch() noexcept
{
    // Events and qualifier-only events share this latch. After one at 1000 ms, another at 1099 ms
    // is refused and one at 1100 ms passes. A refusal does not extend the wait.
    const auto now = clock.getMillisecondCounterHiRes();

    if (now < latchOpensAt)
        return false;

    latchOpensAt = now + eventWindowMs;
    return true;
}

void InputCombination::scheduleEventEnd (juce::uint32 now)
{
    // More events waiting to end than the latch lets through (the device thread fell far
    // behind): the oldest ends now, so that ends keep their order and none is lost.
    if (numEventEnds == maxPendingEventEnds)
        endOldestEvent();

    // A ring: with the oldest end in slot 6 and three waiting, the new one goes to slot (6 + 3) %
    // 8 = 1. The delay is constant, so slots are in order of their due time.
    eventEndsDue[(size_t) ((firstEventEnd + numEventEnds) % maxPendingEventEnds)] =
        now + (juce::uint32) eventEndDelayMs;
    ++numEventEnds;
}

void InputCombination::endOldestEvent()
{
    // Does not test for an empty ring, so callers must have an end pending. The slot is given up
    // before the listeners run, so they meet a consistent count.
    firstEventEnd = (firstEventEnd + 1) % maxPendingEventEnds;
    --numEventEnds;

    auto self = shared_from_this();
    listeners.call ([&] (Listener& l) { l.eventEnded (self); });
}

bool InputCombination::closeDueWindows()
{
    const auto now = clock.getMillisecondCounter();

    for (auto& identifier : identifiers)
    {
        // The signed difference survives the counter's wrap: a window ending at 4294967291 has
        // been reached at 5, because the unsigned difference is 10.
        if (identifier->isWindowOpen() && hasReached (now, identifier->getWindowEnd()))
        {
            identifier->closeWindow();
            identifier->setActive (false);
        }
    }

    // Stops at the first end not yet due, as the later ones are due no earlier.
    while (numEventEnds > 0 && hasReached (now, eventEndsDue[(size_t) firstEventEnd]))
        endOldestEvent();

    return armWindows (now);
}

bool InputCombination::armWindows (juce::uint32 now)
{
    auto soonest = std::numeric_limits<juce::uint32>::max();
    bool any = false;

    auto consider = [&] (juce::uint32 due)
    {
        // An overdue time gives 0, so the subtraction cannot turn into a huge delay. Across the
        // wrap it still holds: now 4294967290 and due 14 give 20 ms.
        const auto delay = hasReached (now, due) ? 0u : due - now;
        soonest = juce::jmin (soonest, delay);
        any = true;
    };

    for (auto& identifier : identifiers)
        if (identifier->isWindowOpen())
            consider (identifier->getWindowEnd());

    // The oldest end is the soonest, so the rest of the ring need not be looked at.
    if (numEventEnds > 0)
        consider (eventEndsDue[(size_t) firstEventEnd]);

    if (any)
        windows->dueIn (now, soonest);

    return any;
}

void InputCombination::keepWindowsPolled (juce::uint32 now)
{
    // A finished timer is no longer in the device thread's list (or leaves it after this pass).
    const auto wasWaiting = ! windows->isFinished();

    // The waiting state is read above because armWindows marks the timer unfinished. A timer that
    // was waiting is still listed and only gets its new delay; adding it again would list it
    // twice.
    if (! armWindows (now) || wasWaiting)
        return;

    // Set here and not in the constructor, where no shared pointer owns the combination yet.
    windows->owner = weak_from_this();

    devices.addIntervalTimer (windows);
}

void InputCombination::processState (bool on, int position)
{
    // Taken before the change, so that only the step between all active and not all active is
    // reported, not repeated values of a held input.
    const auto was = allInputsActive();
    identifiers.getReference (position)->setActive (on);

    // Beside an event or movement input a qualifier only gates: its state is kept and no event
    // comes from it.
    if (! hasOnlyStateIdentifiers())
        return;

    const auto now = allInputsActive();

    if (now && ! was)
    {
        if (! takeLatch())
            return;

        // No end is scheduled as for event inputs: a state event lasts until a qualifier goes off
        // or its input goes.
        stateEventActive = true;
        auto self = shared_from_this();
        listeners.call ([&] (Listener& l) { l.eventReceived (self, 1.0f); });
    }
    else if (was && ! now)
    {
        stateEventActive = false;
        auto self = shared_from_this();
        listeners.call ([&] (Listener& l) { l.eventEnded (self); });
    }
}

void InputCombination::processMovement (float value)
{
    // Without qualifiers this holds for a movement input on its own, so its values pass straight
    // through.
    if (allInputsActive())
    {
        auto self = shared_from_this();

        if (! movementActive)
        {
            movementActive = true;

            // The start is told only where a qualifier gates the movement, though the stretch is
            // noted in either case.
            if (hasStateIdentifier())
                listeners.call ([&] (Listener& l) { l.movementStarted (self); });
        }

        listeners.call ([&] (Listener& l) { l.movementInputReceived (self, value); });
    }
    else if (movementActive)
    {
        // A stretch is ended here by the first movement value after a qualifier went off, not by
        // the release itself. That value is not passed on.
        movementActive = false;
        auto self = shared_from_this();
        listeners.call ([&] (Listener& l) { l.movementEnded (self); });
    }
}
