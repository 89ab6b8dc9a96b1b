/*
 * Forwards output values to one input device, named by its unique id, and listens to that device
 * to learn of its removal. Changes of the node's properties renew the id, the listening and the
 * identifier and setting that go with each value, and validate records whether the device exists.
 * The device's listener list is changed on the message thread, so releaseDeviceReference and the
 * destructor post the removal there when they run on another thread.
 */
#include "outputs/DeviceFeedbackOutputDevice.h"

#include "core/ModelIDs.h"
#include "devices/DeviceManager.h"

namespace
{
juce::Identifier identifierOf (const juce::var& text)
{
    const auto name = text.toString();
    // A JUCE Identifier must not be built from an empty string, so an empty name becomes the null
    // Identifier.
    return name.isEmpty() ? juce::Identifier() : juce::Identifier (name);
}
} // namespace

DeviceFeedbackOutputDevice::DeviceFeedbackOutputDevice (const juce::ValueTree& node, Engine& engineToUse)
    : PropertyOwner (IDs::DEVICEFEEDBACKOUTPUT),
      OutputDevice (engineToUse.getFlags()),
      devices (engineToUse.service<DeviceManager>())
{
    declareProperty (IDs::DeviceUniqueId, -1);
    declareProperty (IDs::OutputIdentifier, "NULL");
    declareProperty (IDs::OutputValue, -1);
    declareProperty (IDs::Valid, true);
    setTree (node);
}

DeviceFeedbackOutputDevice::~DeviceFeedbackOutputDevice()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        stopListening();
    }
    else if (! listenedDevice.expired())
    {
        // Only the pointer's value is used there, to find the entry.
        juce::MessageManager::callAsync (
            [device = listenedDevice, listener = static_cast<Device::Listener*> (this)]
            {
                if (auto d = device.lock())
                    d->removeListener (listener);
            });
    }
}

void DeviceFeedbackOutputDevice::refreshFromTree()
{
    bindMuteAndSolo();
    deviceUniqueId.store ((int) tree.getProperty (IDs::DeviceUniqueId, -1));
    setFeedback (tree.getProperty (IDs::OutputIdentifier), tree.getProperty (IDs::OutputValue));

    // A node loaded with its device already named listens to that device at once.
    listenToDevice (getDeviceUniqueId());
    validate();
}

void DeviceFeedbackOutputDevice::valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property)
{
    if (changed != tree)
        return;

    if (property == IDs::DeviceUniqueId)
    {
        deviceUniqueId.store ((int) changed.getProperty (property, -1));
        listenToDevice (getDeviceUniqueId());
        validate();
    }
    else if (property == IDs::OutputIdentifier || property == IDs::OutputValue)
    {
        // Both properties are read again although only one changed, because the pair is replaced
        // as a whole.
        setFeedback (changed.getProperty (IDs::OutputIdentifier), changed.getProperty (IDs::OutputValue));
    }
}

void DeviceFeedbackOutputDevice::valueTreeParentChanged (juce::ValueTree& changed)
{
    // Taken out of its mapping output: the device must not call this object any more, even
    // if the device thread is still holding it for a moment.
    if (changed == tree && ! tree.getParent().isValid())
        stopListening();
}

void DeviceFeedbackOutputDevice::setFeedback (const juce::var& identifierText, const juce::var& value)
{
    feedback.set ({ identifierOf (identifierText), value });
}

void DeviceFeedbackOutputDevice::sendValueToOutput (float value)
{
    // Looked up by id for each value rather than through listenedDevice, which belongs to the
    // message thread. When no device has the id, the value is dropped.
    if (auto device = devices.getDeviceWithUniqueId (getDeviceUniqueId()))
    {
        auto current = feedback.get();
        device->outputValueReceived (current.outputIdentifier, current.outputValue, value);
    }
}

void DeviceFeedbackOutputDevice::releaseDeviceReference()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        stopListening();
        return;
    }

    // Kept alive until the message thread has taken it off the device's list.
    if (auto self = std::static_pointer_cast<DeviceFeedbackOutputDevice> (weak_from_this().lock()))
        juce::MessageManager::callAsync ([self] { self->stopListening(); });
}

void DeviceFeedbackOutputDevice::deviceRemoved (int removedDeviceUniqueId)
{
    if (removedDeviceUniqueId == getDeviceUniqueId())
        validate();
}

void DeviceFeedbackOutputDevice::listenToDevice (int id)
{
    // Leaves the old device first, so that this object is registered with one device at most; an
    // id of -1 then leaves it with none.
    stopListening();

    if (id == -1)
        return;

    if (auto device = devices.getDeviceWithUniqueId (id))
    {
        device->addListener (this);
        listenedDevice = device;
    }
}

void DeviceFeedbackOutputDevice::stopListening()
{
    if (auto device = listenedDevice.lock())
        device->removeListener (this);

    listenedDevice.reset();
}

void DeviceFeedbackOutputDevice::validate()
{
    // An id of -1 names no device and counts as valid, while an id of 7 is missing when no device
    // node carries it. The result goes to an atomic for isDeviceMissing and to the node's Valid
    // property.
    const auto id = getDeviceUniqueId();
    const auto missing = id != -1 && ! devices.getDeviceTreeWithUniqueId (id).isValid();

    deviceMissing.store (missing);
    setPropertyWithoutUndo (IDs::Valid, ! missing);
}
