/*
 * Turns what an input combination reports into values on two send ports, the main and the
 * alternate one. Events arrive in eventReceived() and eventEnded(), which send the stored output
 * values by trigger, toggle or gate; movements arrive in movementInputReceived(), which maps them
 * or watches a threshold, and movementEnded(), which may send a reset value at once or as a ramp.
 * The node's properties are gathered into one Settings object that these handlers read through a
 * Reader, while separate atomics keep the toggle, threshold and last-value state. Values leave
 * through sendValue() and sendAltValue(), which drop them while the scene forbids sending.
 */
#include "model/MappingInput.h"

#include "core/ModelIDs.h"
#include "core/Palette.h"
#include "core/SignalMonitor.h"
#include "core/ThreadChecks.h"
#include "devices/DeviceManager.h"
#include "model/ValueMapperProperties.h"
#include "model/ValueRamp.h"

#include <cmath>

namespace
{
// Stored numbers may be ints or doubles, whatever the property's usual type.
float floatOf (const juce::var& v) { return (float) (double) v; }
} // namespace

/** The reset ramp, made once per node; it sends through the node only while the node exists. */
class MappingInput::ResetRamp final : public ValueRamp
{
public:
    // The zeros are placeholders: movementEnded() gives the real start, target and time through
    // restart().
    ResetRamp() : ValueRamp (0.0f, 0.0f, 0)
    {
        finished = true; // in no timer list until started

        // The input owns this ramp by a shared pointer, so a shared pointer back would keep both
        // alive for good; the weak one is locked for each value instead.
        onValue = [this] (float value)
        {
            if (auto input = node.lock())
                input->sendValue (value);
        };
    }

    std::weak_ptr<MappingInput> node;
};

//==============================================================================
MappingInput::MappingInput (const juce::ValueTree& node, SceneFlags* sceneToUse, Engine& engine)
    : PropertyOwner (IDs::MAPPINGINPUT),
      scene (sceneToUse),
      signalMonitor (engine.getSignalMonitor()),
      devices (engine.service<DeviceManager>())
{
    createPorts (engine.getClock(), 0, 2);
    // Made before setTree() below, because refreshFromTree() uses the combination without a null
    // check.
    combination = std::make_shared<InputCombination> (devices);
    resetRamp = std::make_shared<ResetRamp>();

    // Both defaults are drawn for every node, also one that has its own values.
    declareProperty (IDs::UniqueId, engine.getUniqueIds().next());
    declareProperty (IDs::LabelColour, juce::String::toHexString (engine.getDefaultColours().next().getARGB()));
    declareProperty (IDs::InputMin, 0.0);
    declareProperty (IDs::InputMax, 1.0);
    declareProperty (IDs::OutputMin, 0.0);
    declareProperty (IDs::OutputMax, 127.0);
    declareProperty (IDs::WarpFactor, 0.0);
    declareProperty (IDs::OutputValue, 127);
    declareProperty (IDs::AltOutputValue, 0);
    declareProperty (IDs::OutputVelocitySensitive, true);
    declareProperty (IDs::AltOutputVelocitySensitive, true);
    declareProperty (IDs::ToggleMode, (int) modeTrigger);
    declareProperty (IDs::MovementThreshold, 0.5);
    declareProperty (IDs::MovementThresholdEnabled, false);
    declareProperty (IDs::ThresholdOnsetValue, 127);
    declareProperty (IDs::ThresholdReleaseValue, 0);
    declareProperty (IDs::ShouldSendValueOnThresholdOnset, true);
    declareProperty (IDs::ShouldSendValueOnThresholdRelease, false);
    declareProperty (IDs::InputValueMode, (int) normalValues);
    declareProperty (IDs::ShouldSendResetMessages, false);
    declareProperty (IDs::ResetMessageValue, 0);
    declareProperty (IDs::ResetMessageRampTimeInMilliseconds, 0);
    declareProperty (IDs::Name, "New Mapping Input");
    declareProperty (IDs::ShouldAutoGenerateName, true);
    declareProperty (IDs::Type, 1);

    addRequiredChildType (IDs::INPUTCOMBINATION);

    setTree (node);
    // Listening starts only once the node is bound, so the combination's first report finds the
    // settings already read.
    combination->addListener (this);
}

MappingInput::~MappingInput()
{
    // The monitor's current sources are plain pointers to this object, set in
    // valueTreePropertyChanged(), and must not outlive it.
    signalMonitor.forgetSource (this);
    resetRamp.reset();
    combination.reset();
}

//==============================================================================
bool MappingInput::canSend() const noexcept { return scene != nullptr && scene->allowsSending(); }

// An input without a scene sends nothing, as canSend() is then false.
void MappingInput::sendValue (float value)
{
    if (! canSend())
        return;

    // The scope needs a name: an unnamed one would be destroyed at the end of this statement,
    // before the value is sent.
    const NoteOrigin::Scope notesOfThisInput (*this);
    sendOutputValue (valuePort, value);
}

void MappingInput::sendAltValue (float value)
{
    if (! canSend())
        return;

    const NoteOrigin::Scope notesOfThisInput (*this);
    sendOutputValue (altValuePort, value);
}

void MappingInput::deliveryCut() noexcept
{
    if (scene != nullptr)
        scene->noteDeliveryCut (getUniqueId());
}

bool MappingInput::isResetRampRunning() const noexcept { return resetRamp != nullptr && ! resetRamp->isFinished(); }

//==============================================================================
void MappingInput::eventReceived (const std::shared_ptr<InputCombination>& source, float value)
{
    // Stored ahead of the threshold test, so the event signal graph also gets values that are then
    // rejected.
    if (signalMonitor.currentEventSignalSource.load (std::memory_order_relaxed) == this)
        signalMonitor.currentEventSignalValue.store (value, std::memory_order_relaxed);

    // A call without a source is judged by the threshold of this input's own combination.
    const auto& gate = source != nullptr ? source : combination;

    if (std::isnan (value) || ! gate->passesThreshold (value))
        return;

    // One reader serves the whole event, so the mode, the values and the velocity flags come from
    // the same settings.
    const PublishedSettings::Reader current (settings);
    const auto out = current->outputValue;

    // With toggleState false the main value goes out, with true the alternate one: presses give
    // main, alternate, main and so on. Each value has its own velocity flag, so an alternate value
    // of 40 at 0.5 sends 20 when sensitive and 40 when not.
    if (current->toggleMode == modeToggle)
    {
        // The alternation goes on when the scene may not send.
        const auto sendAlt = toggleState.load (std::memory_order_relaxed);

        if (sendAlt)
        {
            const auto alt = current->altOutputValue;
            sendAltValue (current->altOutputVelocitySensitive ? alt * value : alt);
        }
        else
        {
            sendValue (current->outputVelocitySensitive ? out * value : out);
        }

        toggleState.store (! sendAlt, std::memory_order_relaxed);
        return;
    }

    // Trigger and gate modes both send the main value here and differ only when the event ends. An
    // output value of 127 at 0.5 gives 63.5 when velocity sensitive.
    sendValue (current->outputVelocitySensitive ? out * value : out);
}

// Only gate mode acts on the end of an event. The end carries no value to scale by, so the
// alternate value goes out bare, whatever its velocity flag says.
void MappingInput::eventEnded (const std::shared_ptr<InputCombination>&)
{
    const PublishedSettings::Reader current (settings);

    if (current->toggleMode == modeGate)
        sendAltValue (current->altOutputValue);
}

void MappingInput::inputsLost (const std::shared_ptr<InputCombination>&)
{
    // Its notes end wherever they sound, even where the scene is no longer current: nothing else will end them.
    sendRelease (*this);

    // Back, the device starts afresh, as from rest: a press sends the first value (not the alternate one), a
    // movement any value but 0 (a bend as before the loss too), and a release before any onset nothing.
    toggleState.store (false, std::memory_order_relaxed);
    aboveThreshold.store (false, std::memory_order_relaxed);
    lastMappedValue.store (0.0f, std::memory_order_relaxed);
}

void MappingInput::movementInputReceived (const std::shared_ptr<InputCombination>&, float value)
{
    // A new movement takes over from a reset still under way; otherwise the ramp's values would
    // mix with the mapped ones.
    if (isResetRampRunning())
        resetRamp->stop();

    // Read and cleared in one step, so that only the first value after a reset escapes the check
    // for repeats below.
    const auto afterReset = resetSent.exchange (false, std::memory_order_relaxed);
    const PublishedSettings::Reader current (settings);
    auto v = value;

    // In this mode the size of the step counts, not the position, times ten: a move from 0.5 to
    // 0.55 gives 0.5, and so does the move back. The last raw value is updated in this mode only;
    // after a refresh the first step is measured from 0.
    if (current->inputValueMode == changeValues)
    {
        v = (float) (std::abs ((double) value - (double) lastInputValue.load (std::memory_order_relaxed)) * 10.0);
        lastInputValue.store (value, std::memory_order_relaxed);
    }

    const auto mapped = current->mapper.map (v);
    // The monitor gets the unmapped value as the current one and the mapped value in its history,
    // also when nothing is sent below.
    if (signalMonitor.currentMovementSignalSource.load (std::memory_order_relaxed) == this)
    {
        signalMonitor.currentMovementSignalValue.store (v, std::memory_order_relaxed);
        signalMonitor.addToHistory (mapped);
    }

    if (! current->movementThresholdEnabled)
    {
        // A NaN differs from everything, so it is passed on. After a reset the
        // output sits at the reset value, so even a repeat of the last value counts.
        if (mapped != lastMappedValue.load (std::memory_order_relaxed) || afterReset)
        {
            sendValue (mapped);
            lastMappedValue.store (mapped, std::memory_order_relaxed);
        }

        return;
    }

    // The level is in input units, so it is compared with the unmapped value. The exchange returns
    // the former side, which makes only a crossing send: at level 0.5, the values 0.4, 0.6, 0.7,
    // 0.3 give an onset at 0.6 and a release at 0.3. The side is tracked even when sending is
    // switched off for that crossing. NaN compares false and so counts as below.
    if (v >= current->thresholdLevel)
    {
        if (! aboveThreshold.exchange (true, std::memory_order_relaxed))
            if (current->sendOnThresholdOnset)
                sendValue (current->thresholdOnsetValue);
    }
    else if (aboveThreshold.exchange (false, std::memory_order_relaxed))
    {
        if (current->sendOnThresholdRelease)
            sendValue (current->thresholdReleaseValue);
    }
}

void MappingInput::movementEnded (const std::shared_ptr<InputCombination>&)
{
    const PublishedSettings::Reader current (settings);

    if (! current->shouldSendResetMessages)
        return;

    const auto target = current->resetMessageValue;
    const auto rampMs = current->resetRampTimeMs;
    // Set for both ways of resetting, at once and by ramp, so that the next movement is sent even
    // if it maps to the last value again.
    resetSent.store (true, std::memory_order_relaxed);

    if (rampMs == 0)
    {
        sendValue (target);
        return;
    }

    // movementEnded() may come again while an earlier ramp runs; that one is finished before the
    // same object is given new values.
    if (isResetRampRunning())
        resetRamp->stop();

    // Set here because weak_from_this() yields nothing in the constructor, where no shared pointer
    // owns the input yet.
    resetRamp->node = weak_from_this();
    // The ramp leaves from the last mapped value: after 90, a reset value of 0 and a time of 500
    // go from 90 down to 0 in 500 ms.
    resetRamp->restart (lastMappedValue.load (std::memory_order_relaxed), target, rampMs);
    devices.addIntervalTimer (resetRamp);
}

//==============================================================================
MappingInput::Settings MappingInput::getSettings() const
{
    const PublishedSettings::Reader current (settings);
    // Returned as a copy, since the reader that gives access to the settings ends with this
    // method.
    return *current;
}

template <typename Change>
void MappingInput::editSettings (Change&& change)
{
    settings.update (std::forward<Change> (change));
}

float MappingInput::thresholdLevelInTree() const
{
    const auto lo = floatOf (getProperty (IDs::InputMin));
    const auto hi = floatOf (getProperty (IDs::InputMax));
    const auto t = floatOf (getProperty (IDs::MovementThreshold));
    const auto range = std::abs (hi - lo);

    return range > 0.0f ? range * t + juce::jmin (lo, hi) : 0.0f;
}

void MappingInput::refreshFromTree()
{
    uniqueId.store ((juce::int64) getProperty (IDs::UniqueId));

    // Filled as a local and published once complete, so that no reader meets a half-read node.
    Settings s;
    ValueMapperProperties::readAll (s.mapper, tree);
    s.toggleMode = (int) getProperty (IDs::ToggleMode);
    s.outputVelocitySensitive = (bool) getProperty (IDs::OutputVelocitySensitive);
    s.altOutputVelocitySensitive = (bool) getProperty (IDs::AltOutputVelocitySensitive);
    s.outputValue = floatOf (getProperty (IDs::OutputValue));
    s.altOutputValue = floatOf (getProperty (IDs::AltOutputValue));
    s.shouldSendResetMessages = (bool) getProperty (IDs::ShouldSendResetMessages);
    s.resetMessageValue = floatOf (getProperty (IDs::ResetMessageValue));
    s.resetRampTimeMs = (int) getProperty (IDs::ResetMessageRampTimeInMilliseconds);
    s.movementThresholdEnabled = (bool) getProperty (IDs::MovementThresholdEnabled);
    s.thresholdLevel = thresholdLevelInTree();
    s.thresholdOnsetValue = floatOf (getProperty (IDs::ThresholdOnsetValue));
    s.thresholdReleaseValue = floatOf (getProperty (IDs::ThresholdReleaseValue));
    s.sendOnThresholdOnset = (bool) getProperty (IDs::ShouldSendValueOnThresholdOnset);
    s.sendOnThresholdRelease = (bool) getProperty (IDs::ShouldSendValueOnThresholdRelease);
    s.inputValueMode = (int) getProperty (IDs::InputValueMode);
    settings.publish (std::move (s));
    // The next press after a refresh sends the main value again.
    toggleState.store (false);

    combination->setTree (tree.getChildWithName (IDs::INPUTCOMBINATION));

    // The movement memory starts from rest. As the last mapped value is now 0, a first movement
    // that maps to 0 counts as a repeat and is not sent.
    lastInputValue.store (0.0f);
    lastMappedValue.store (0.0f);
    resetSent.store (false);
    clearSendPortActivity();
}

void MappingInput::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property)
{
    // A tree listener also hears of changes in child nodes. The one that matters here is an
    // identifier's input type, since this input's Type follows from it.
    if (node != tree)
    {
        if (property == IDs::InputType && node.hasType (IDs::INPUTIDENTIFIER))
            updateTypeFromInputs (tree);

        return;
    }

    const auto value = node.getProperty (property);

    // Each setting is published with the others as they stand, in one edit.
    auto set = [this] (auto member, auto newValue) { editSettings ([&] (Settings& s) { s.*member = newValue; }); };

    // Each property has its own branch. The last four are requests rather than settings: they act
    // on the notification itself and never read the value.
    if (ValueMapperProperties::isMapperProperty (property))
    {
        editSettings (
            [&] (Settings& s)
            {
                ValueMapperProperties::apply (s.mapper, node, property);
                // The level depends on InputMin and InputMax as well as on the threshold, so it is
                // worked out again with the mapper. When a range of 0 to 1 becomes 0 to 2, a
                // threshold of 0.5 moves from level 0.5 to 1.
                s.thresholdLevel = thresholdLevelInTree();
            });
    }
    else if (property == IDs::OutputValue)
        set (&Settings::outputValue, floatOf (value));
    else if (property == IDs::AltOutputValue)
        set (&Settings::altOutputValue, floatOf (value));
    else if (property == IDs::ToggleMode)
        set (&Settings::toggleMode, (int) value); // the toggle state stays as it is
    else if (property == IDs::OutputVelocitySensitive)
        set (&Settings::outputVelocitySensitive, (bool) value);
    else if (property == IDs::AltOutputVelocitySensitive)
        set (&Settings::altOutputVelocitySensitive, (bool) value);
    else if (property == IDs::ShouldSendResetMessages)
        set (&Settings::shouldSendResetMessages, (bool) value);
    else if (property == IDs::ResetMessageValue)
        set (&Settings::resetMessageValue, floatOf (value));
    else if (property == IDs::ResetMessageRampTimeInMilliseconds)
        set (&Settings::resetRampTimeMs, (int) value);
    else if (property == IDs::MovementThresholdEnabled)
        set (&Settings::movementThresholdEnabled, (bool) value);
    else if (property == IDs::MovementThreshold)
        set (&Settings::thresholdLevel, thresholdLevelInTree());
    else if (property == IDs::ShouldSendValueOnThresholdOnset)
        set (&Settings::sendOnThresholdOnset, (bool) value);
    else if (property == IDs::ShouldSendValueOnThresholdRelease)
        set (&Settings::sendOnThresholdRelease, (bool) value);
    else if (property == IDs::ThresholdOnsetValue)
        set (&Settings::thresholdOnsetValue, floatOf (value));
    else if (property == IDs::ThresholdReleaseValue)
        set (&Settings::thresholdReleaseValue, floatOf (value));
    else if (property == IDs::InputValueMode)
        set (&Settings::inputValueMode, (int) value);
    else if (property == IDs::SendMessageButtonPressed)
        postSend (valuePort);
    else if (property == IDs::SendAltMessageButtonPressed)
        postSend (altValuePort);
    else if (property == IDs::SelectedAsCurrentMovementSignalSource)
        signalMonitor.currentMovementSignalSource.store (this);
    else if (property == IDs::SelectedAsCurrentEventSignalSource)
        signalMonitor.currentEventSignalSource.store (this);
}

void MappingInput::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child)
{
    if (child.hasType (IDs::INPUTIDENTIFIER))
        updateTypeFromInputs (tree);
}

void MappingInput::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int)
{
    // The child has already left the tree at this point, so the type is worked out from the inputs
    // that remain.
    if (child.hasType (IDs::INPUTIDENTIFIER))
        updateTypeFromInputs (tree);
}

void MappingInput::postSend (int port)
{
    // The button's notification comes from the tree, but sending belongs to the device thread. The
    // weak pointer lets the input go while the call waits, and the settings are read when it runs,
    // so an edit made in between is the one sent. The scene's permission still applies, through
    // sendValue() and sendAltValue().
    devices.callOnDeviceThread (
        [weak = weak_from_this(), port]
        {
            auto self = weak.lock();

            if (self == nullptr)
                return;

            // The button sends the bare value, never scaled.
            const PublishedSettings::Reader current (self->settings);

            if (port == valuePort)
                self->sendValue (current->outputValue);
            else
                self->sendAltValue (current->altOutputValue);
        });
}

void MappingInput::outputActivityChanged (int sendPortIndex, bool active)
{
    if (! tree.isValid())
        return;

    // These messages announce a property without storing anything in the node. They also reach
    // valueTreePropertyChanged() here, which has no branch for them.
    if (sendPortIndex == valuePort)
        tree.sendPropertyChangeMessage (active ? IDs::InputMessageSent : IDs::InputMessageEnd);
    else if (sendPortIndex == altValuePort)
        tree.sendPropertyChangeMessage (active ? IDs::AltInputMessageSent : IDs::AltInputMessageEnded);
}

//==============================================================================
void MappingInput::prepareForDeletion()
{
    SafelyDeleted::prepareForDeletion();
    combination->setBeingDeleted();
}

void MappingInput::releaseOnDeviceThread()
{
    // The ports go first, then the listener, so that removing the identifiers can neither send
    // through this input nor call back into it.
    disconnectAllSendPorts();
    combination->removeListener (this);
    combination->removeAllInputIdentifiers();

    // The manager was handed the ramp too, so letting go of it here would not be enough; stopping
    // marks it finished and has the timers cleaned up.
    if (isResetRampRunning())
        resetRamp->stop();
}

//==============================================================================
void MappingInput::updateTypeFromInputs (juce::ValueTree node)
{
    KORVEL_ASSERT_MESSAGE_THREAD;

    bool hasMovement = false;

    // One movement input is enough to make the whole combination a movement, whatever the others
    // are. A missing or empty combination leaves the loop without a turn, and Type becomes 0.
    for (const auto& child : node.getChildWithName (IDs::INPUTCOMBINATION))
        if ((int) child.getProperty (IDs::InputType) == (int) DeviceInputType::Movement)
            hasMovement = true;

    if (hasMovement)
        node.setProperty (IDs::Type, 1, nullptr);
    else if ((int) node.getProperty (IDs::Type) != 0)
        node.setProperty (IDs::Type, 0, nullptr);
    else
        node.sendPropertyChangeMessage (IDs::Type); // the editors refresh all the same
}

// Joins the names of the inputs, with "~" before an inverted one and the hand letter after it: an
// inverted "Press" on a device with letter L and a plain "Tilt" on one without a letter give
// "~Press L + Tilt".
void MappingInput::generateAutoName (juce::ValueTree node, DeviceManager& devices)
{
    KORVEL_ASSERT_MESSAGE_THREAD;

    if (! (bool) node.getProperty (IDs::ShouldAutoGenerateName))
        return;

    const auto combinationTree = node.getChildWithName (IDs::INPUTCOMBINATION);
    juce::String text;

    for (int i = 0; i < combinationTree.getNumChildren(); ++i)
    {
        const auto child = combinationTree.getChild (i);

        if (i > 0)
            text << " + ";

        const auto device = devices.getDeviceWithUniqueId ((int) child.getProperty (IDs::DeviceUniqueId));

        if (device == nullptr)
            continue;

        const auto inputId = child.getProperty (IDs::InputId).toString();
        // An empty id is caught first because a juce::Identifier must not be made from an empty
        // string.
        const auto index = inputId.isEmpty() ? -1 : device->getIndexOfInput (juce::Identifier (inputId));
        juce::String name;

        // The device thread may rebuild the table meanwhile: the input is held, not looked up twice.
        if (const auto input = device->getInput (index))
            name << ((bool) child.getProperty (IDs::Inverted) ? "~" : "") << input->getName();
        else
            name = "Invalid or Removed Device Input";

        // A space stands for a device that has no hand letter.
        if (const auto hand = device->getHandLetter(); hand != ' ')
            name << " " << juce::String::charToString (hand);

        text << name;
    }

    if (text.isEmpty())
        text = "Empty Mapping Input";

    // Written without an undo manager, so a generated name makes no undo step of its own.
    node.setProperty (IDs::Name, text, nullptr);
}
