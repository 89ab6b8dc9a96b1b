#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <span>

class Engine;
class OutputDevice;

/**
    One kind of output device, described once: the node type of a mapping
    output's child of that kind, the name shown for the kind, and how its
    device is made. The windows keep their own record of each kind (icon,
    summary, editor) under the same node type; a test holds the two lists to
    the same kinds.
*/
struct OutputKind
{
    const juce::Identifier& type;
    const char* name;

    /** The device bound to a node of this type, sending through the engine, which outlives it. */
    std::shared_ptr<OutputDevice> (*make) (const juce::ValueTree& node, Engine& engine);
};

/** The kinds of output device, by kind number: the order in which the kinds are listed and offered. */
namespace OutputKinds
{
std::span<const OutputKind> all();

/** The kind of a node type, or nullptr when the type is no output device. */
const OutputKind* find (const juce::Identifier& nodeType);

/** The kind number of a node type, or -1 when the type is no output device. */
int indexOf (const juce::Identifier& nodeType);

/** The kind's display name, or "ERROR!" for a number that is no kind. */
juce::String getName (int kind);

/** The node type of the kind, or an invalid identifier for a number that is no kind. */
juce::Identifier getNodeType (int kind);

/** Makes the device of an output node; nullptr for a type that is no output device. */
std::shared_ptr<OutputDevice> create (const juce::ValueTree& node, Engine& engine);
} // namespace OutputKinds
