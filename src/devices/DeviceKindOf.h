#pragma once

#include "devices/DeletedOnMessageThread.h"
#include "devices/DeviceKind.h"
#include "devices/DeviceManager.h"

/**
    Base of a driver class: the driver describes its kind once, in
    `static DeviceKind kind()`, and gets from here how its devices are made
    and how the kind is registered.
*/
template <typename Driver>
class DeviceKindOf
{
public:
    /** A device of the class for the node; whoever lets go of it last, it is deleted on the message thread. */
    static std::shared_ptr<Driver> create (DeviceManager& manager, const juce::ValueTree& deviceNode)
    {
        return makeSharedDeletedOnMessageThread<Driver> (manager, deviceNode);
    }

    /** Makes the kind creatable by the manager's factory. */
    static void registerKind (DeviceManager& devices) { devices.registerDeviceKind (Driver::kind()); }

protected:
    /** The creator of a kind whose devices are made by create(). */
    static DeviceKind::Creator creator()
    {
        return [] (const juce::ValueTree& node, DeviceManager& manager) -> std::shared_ptr<Device>
        { return Driver::create (manager, node); };
    }
};
