/*
 * Mirrors one input node of a combination into fields the device thread can read, and tells
 * whether that input counts as active. Binding a node copies its properties on the message thread,
 * then looks up the input's index on the device thread, where the device may also correct the
 * type. The object must be owned by a shared pointer before it is bound, which create sees to,
 * because the lookup is queued with a weak pointer.
 */
#include "model/InputIdentifier.h"

#include "core/ModelIDs.h"
#include "devices/DeviceManager.h"

InputIdentifier::InputIdentifier (DeviceManager& devicesToUse)
    : PropertyOwner (IDs::INPUTIDENTIFIER),
      devices (devicesToUse)
{
    declareProperty (IDs::DeviceUniqueId, 0);
    declareProperty (IDs::InputId, "Unknown");
    declareProperty (IDs::InputType, (int) DeviceInputType::Movement);
    declareProperty (IDs::Inverted, false);
}

std::shared_ptr<InputIdentifier> InputIdentifier::create (const juce::ValueTree& node, DeviceManager& devices)
{
    auto identifier = std::make_shared<InputIdentifier> (devices);
    // Bound after construction, since weak_from_this gives nothing until a shared pointer owns the
    // object and the index would not be looked up.
    identifier->setTree (node);
    return identifier;
}

juce::ValueTree InputIdentifier::createTree (int deviceUniqueId, const juce::String&, const juce::String& inputId,
                                             int inputType)
{
    juce::ValueTree node (IDs::INPUTIDENTIFIER);
    node.setProperty (IDs::DeviceUniqueId, deviceUniqueId, nullptr);
    node.setProperty (IDs::InputId, inputId, nullptr);
    node.setProperty (IDs::InputType, inputType, nullptr);
    return node;
}

bool InputIdentifier::isActive() const noexcept
{
    // Tested before the inversion: an inverted qualifier on a lost device would otherwise count as
    // held.
    if (forgotten)
        return false;

    // An inverted qualifier is active while its input is off. Inversion has no effect on the other
    // types.
    if (getInputType() == (int) DeviceInputType::Qualifier && isInverted())
        return ! active;

    return active;
}

void InputIdentifier::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property)
{
    // Stored atomically because isActive reads it on the device thread.
    if (node == tree && property == IDs::Inverted)
        inverted.store ((bool) tree.getProperty (IDs::Inverted));
}

void InputIdentifier::refreshFromTree()
{
    // A new binding starts from nothing reported, whatever the previous input had left.
    active = false;
    forgotten = false;

    if (! tree.isValid())
        return;

    inputType.store ((int) tree.getProperty (IDs::InputType));
    // Pooled, so that equal texts share one pointer and compare cheaply.
    inputId = juce::StringPool::getGlobalPool().getPooledString (tree.getProperty (IDs::InputId).toString());
    deviceUniqueId = (int) tree.getProperty (IDs::DeviceUniqueId);
    inverted.store ((bool) tree.getProperty (IDs::Inverted));

    std::weak_ptr<InputIdentifier> weak = weak_from_this();

    if (weak.expired())
        return; // not yet owned: create() binds once it is

    devices.callOnDeviceThread (
        [weak]
        {
            auto self = weak.lock();

            if (self == nullptr)
                return;

            auto device = self->devices.getDeviceWithUniqueId (self->deviceUniqueId);

            if (device == nullptr)
            {
                // No input has the index -1, so reported values pass this identifier by.
                self->inputIndex.store (-1);
                return;
            }

            const auto index =
                self->inputId.isEmpty() ? -1 : device->getIndexOfInput (juce::Identifier (self->inputId));
            self->inputIndex.store (index);

            // With fixed inputs the type stored in the tree stands.
            if (! device->hasDynamicInputs())
                return;

            if (const auto input = device->getInput (index))
            {
                const auto kind = input->getKind();
                // Set at once, so that the next value is already handled by the right type; the
                // tree follows on the message thread, which owns it.
                self->inputType.store (kind);

                juce::MessageManager::callAsync (
                    [weak, kind]
                    {
                        if (auto identifier = weak.lock())
                            identifier->setPropertyWithoutUndo (IDs::InputType, kind);
                    });
            }
        });
}
