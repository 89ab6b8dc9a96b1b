#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>

class Device;
class DeviceManager;

/**
    What an engine knows of one kind of device: the type that projects store,
    the name shown for it, and how a device of it is made. Each driver layer
    registers the records of its kinds with an engine's DeviceManager; the
    windows keep their own record of each kind (tile, layout, add-menu
    entries) under the same type, and a test holds the two lists together.
*/
struct DeviceKind
{
    using Creator = std::function<std::shared_ptr<Device> (const juce::ValueTree& deviceNode, DeviceManager& manager)>;

    juce::Identifier type;
    juce::String displayName;
    Creator creator; // none: a kind that projects may name but this program does not build
};
