#include "devices/Device.h"
#include "core/DeviceEventSignal.h"

#include "devices/DeviceManager.h"

DeviceInput::DeviceInput (juce::Identifier id, juce::String name, int index, int kind, int groupToUse)
    : identifier (std::move (id)),
      displayName (std::move (name)),
      group (groupToUse)
{
    event.inputIndex = index;
    event.value = 0.0f;
    event.kind = kind;
}

juce::String DeviceInput::getName() const { return displayName.isEmpty() ? identifier.toString() : displayName; }

//==============================================================================
Device::Device (juce::Identifier type, juce::String defaultUserDeviceName)
    : PropertyOwner (IDs::DEVICE),
      deviceType (std::move (type))
{
    int freshId = 0;

    if (auto* manager = DeviceManager::getInstance())
        freshId = manager->generateUniqueDeviceId();

    declareProperty (IDs::DeviceType, deviceType.toString());
    declareProperty (IDs::DeviceUniqueId, freshId);
    declareProperty (IDs::UserDeviceName, defaultUserDeviceName);
    declareProperty (IDs::Mute, false);
}

Device::~Device()
{
    muteValue.removeListener (this);
    listeners.clear();
    statusListeners.clear();
    inputs.clear();
    outputs.clear();
    inputGroupNames.clear();
    inputIndexByIdentifier.clear();
}

void Device::initialiseTree()
{
    muteValue.removeListener (this);
    muteValue.referTo (tree.getPropertyAsValue (IDs::Mute, nullptr, true));
    muteValue.addListener (this);
    muted.store ((bool) tree.getProperty (IDs::Mute));
    uniqueId.store ((int) tree.getProperty (IDs::DeviceUniqueId, -1));
}

void Device::valueChanged (juce::Value& value)
{
    if (value.refersToSameSourceAs (muteValue))
        muted.store ((bool) value.getValue());
}

//==============================================================================
void Device::addInput (const juce::Identifier& identifier, const juce::String& displayName)
{
    addInputOfKind (identifier, displayName, (int) DeviceInputType::QualifierSet, -1);
}

void Device::addInputOfKind (const juce::Identifier& identifier, const juce::String& displayName, int kind, int group)
{
    const auto index = inputs.size();
    inputIndexByIdentifier.set (identifier, index);
    inputs.add (new DeviceInput (identifier, displayName, index, kind, group));
}

Device::InputGroup Device::addInputGroup (const juce::String& name)
{
    InputGroup group { this, inputGroupNames.size() };
    inputGroupNames.add (name);
    return group;
}

void Device::addInputToGroup (InputGroup group, const juce::Identifier& identifier, const juce::String& displayName,
                              int kind)
{
    addInputOfKind (identifier, displayName, kind, group.groupId);
}

void Device::clearInputs()
{
    inputGroupNames.clear();
    inputIndexByIdentifier.clear();
    inputs.clear();
}

DeviceOutput* Device::addOutput (const juce::Identifier& identifier, const juce::String& displayName,
                                 const juce::var& defaultValue)
{
    auto* output = new DeviceOutput();
    output->index = outputs.size();
    output->identifier = identifier;
    output->displayName = displayName;
    output->defaultValue = defaultValue;
    return outputs.add (output);
}

int Device::getIndexOfInput (const juce::Identifier& identifier) const
{
    if (auto* index = inputIndexByIdentifier.getVarPointer (identifier))
        return (int) *index;

    return -1;
}

int Device::getGroupOfInput (const juce::Identifier& identifier) const
{
    if (auto* input = inputs[getIndexOfInput (identifier)])
        return input->group;

    return -1;
}

juce::Array<DeviceInput*> Device::getInputsInGroup (int group) const
{
    juce::Array<DeviceInput*> result;

    for (auto* input : inputs)
        if (input->group == group)
            result.add (input);

    return result;
}

DeviceOutput* Device::getOutputWithIdentifier (const juce::Identifier& identifier) const
{
    for (auto* output : outputs)
        if (output->identifier == identifier)
            return output;

    return nullptr;
}

//==============================================================================
void Device::setInputValueFloat (const juce::Identifier& input, float value) noexcept
{
    // An identifier the device never added changes nothing, rather than input 0.
    if (auto* index = inputIndexByIdentifier.getVarPointer (input))
        queueValue ((int) *index, value);
}

void Device::setInputValueInt (const juce::Identifier& input, int value) noexcept
{
    setInputValueFloat (input, (float) value);
}

void Device::setInputValueFloat (int inputIndex, float value) noexcept { queueValue (inputIndex, value); }

void Device::setInputValueInt (int inputIndex, int value) noexcept { queueValue (inputIndex, (float) value); }

void Device::queueValue (int inputIndex, float value) noexcept
{
    if (muted.load (std::memory_order_relaxed))
        return;

    if (auto* input = inputs[inputIndex])
    {
        input->event.value = value;

        if (eventQueue.push (input->event))
            DeviceEventSignal::eventQueued();
    }
}

//==============================================================================
void Device::addStatusListener (StatusListener* listener)
{
    if (listener != nullptr)
        statusListeners.add (listener);
}

void Device::removeStatusListener (StatusListener* listener)
{
    if (listener != nullptr)
        statusListeners.remove (listener);
}

void Device::addInputListener (int inputIndex, DeviceInput::Listener* listener)
{
    if (listener == nullptr)
        return;

    if (auto* input = inputs[inputIndex])
        input->listeners.add (listener); // the list keeps one entry per listener
}

void Device::removeInputListener (int inputIndex, DeviceInput::Listener* listener)
{
    if (auto* input = inputs[inputIndex])
        input->listeners.remove (listener);
}

void Device::removeListenerFromAllInputs (DeviceInput::Listener* listener)
{
    for (auto* input : inputs)
        input->listeners.remove (listener);
}

void Device::callStatusListenersWith (const juce::Identifier& property, const juce::var& value)
{
    const auto id = getUniqueId();
    statusListeners.call ([&] (StatusListener& l) { l.statusChanged (id, property, value); });
}

void Device::callStatusListeners (const juce::Identifier& property, const juce::String& value)
{
    callStatusListenersWith (property, value);
}
void Device::callStatusListeners (const juce::Identifier& property, float value)
{
    callStatusListenersWith (property, value);
}
void Device::callStatusListeners (const juce::Identifier& property, int value)
{
    callStatusListenersWith (property, value);
}

void Device::sendConnectionAttemptFailed() { callStatusListenersWith (IDs::ConnectionAttemptFailed, {}); }

void Device::sendRemovalMessage()
{
    const auto id = getUniqueId();
    listeners.call ([id] (Listener& l) { l.deviceRemoved (id); });

    for (auto* input : inputs)
        input->listeners.call ([id] (DeviceInput::Listener& l) { l.deviceRemoved (id); });
}

void Device::requestRebuildOfInputs()
{
    if (auto* manager = DeviceManager::getInstance())
        manager->rebuildDeviceInputsForDevice (shared_from_this());
}

void Device::processQueuedEvents()
{
    const auto id = getUniqueId();

    // Only what is queued now: a producer that never pauses cannot hold the thread here.
    for (auto remaining = eventQueue.getNumReady(); remaining > 0; --remaining)
    {
        DeviceInputEvent event;

        if (! eventQueue.pop (event))
            break;

        auto* input = inputs[event.inputIndex];

        if (input == nullptr)
            continue;

        input->listeners.call ([&] (DeviceInput::Listener& l) { l.inputValueReceived (id, input->identifier, event); });
    }
}
