/*
 * Holds one constant table of output kinds and answers every question about them from it. A kind's
 * number is its position in the table, so looking up by node type means finding that position
 * first. Creating a device finds the entry for the node's type and calls its maker, which hands
 * the device either the whole engine or just the parts it takes.
 */
#include "outputs/OutputKinds.h"

#include "core/Engine.h"
#include "outputs/DeviceFeedbackOutputDevice.h"
#include "outputs/GlobalMuteOutputDevice.h"
#include "outputs/MidiOutputDevice.h"
#include "outputs/MidiOutputManager.h"
#include "outputs/OscOutputDevice.h"
#include "outputs/SceneSwitchOutputDevice.h"
#include "outputs/SpeechOutputDevice.h"
#include "outputs/SystemControlOutputDevice.h"

#include <algorithm>

namespace
{
/** A kind whose device takes its node and the engine. */
template <typename Device>
std::shared_ptr<OutputDevice> makeWithEngine (const juce::ValueTree& node, Engine& engine)
{
    return std::make_shared<Device> (node, engine);
}

// Order matters: moving or inserting an entry renumbers those after it. The type member is a
// reference, which lets the table be constexpr although juce::Identifier is not a literal type.
constexpr OutputKind kinds[] = {
    { .type = IDs::MIDIOUTPUT,
      .name = "MIDI",
      .make = [] (const juce::ValueTree& node, Engine& engine) -> std::shared_ptr<OutputDevice>
      {
          // The MIDI ports go after the scenes and everything they retired: they are there for every output.
          return std::make_shared<MidiOutputDevice> (node, engine.service<MidiOutputManager>(), engine.getFlags());
      } },
    { .type = IDs::OSCOUTPUT, .name = "OSC", .make = &makeWithEngine<OscOutputDevice> },
    { .type = IDs::SCENESWITCHOUTPUT, .name = "Scene Switch", .make = &makeWithEngine<SceneSwitchOutputDevice> },
    { .type = IDs::DEVICEFEEDBACKOUTPUT,
      .name = "Device Feedback",
      .make = &makeWithEngine<DeviceFeedbackOutputDevice> },
    { .type = IDs::GLOBALMUTEOUTPUT, .name = "Global Mute", .make = &makeWithEngine<GlobalMuteOutputDevice> },
    { .type = IDs::SYSTEMCONTROLOUTPUT, .name = "System Control", .make = &makeWithEngine<SystemControlOutputDevice> },
    { .type = IDs::SPEECHOUTPUT,
      .name = "Speech",
      .make = [] (const juce::ValueTree& node, Engine& engine) -> std::shared_ptr<OutputDevice>
      { return std::make_shared<SpeechOutputDevice> (node, engine.getFlags()); } },
};

// A kind with no maker would leave its outputs silently doing nothing.
static_assert (std::ranges::all_of (kinds, [] (const OutputKind& kind)
                                    { return kind.make != nullptr && kind.name != nullptr && kind.name[0] != 0; }));
} // namespace

std::span<const OutputKind> OutputKinds::all() { return kinds; }

const OutputKind* OutputKinds::find (const juce::Identifier& nodeType)
{
    // The pointer returned points into the static table, so it stays valid and the caller must not
    // delete it.
    const auto index = indexOf (nodeType);
    return index >= 0 ? &kinds[index] : nullptr;
}

int OutputKinds::indexOf (const juce::Identifier& nodeType)
{
    // The first match wins, so each node type needs a single entry; OSCOUTPUT, second in the
    // table, gives 1.
    for (int i = 0; i < (int) std::size (kinds); ++i)
        if (kinds[i].type == nodeType)
            return i;

    return -1;
}

juce::String OutputKinds::getName (int kind)
{
    // The range check also covers the -1 from indexOf, so its result can be passed here unchecked.
    return juce::isPositiveAndBelow (kind, (int) std::size (kinds)) ? juce::String (kinds[kind].name)
                                                                    : juce::String ("ERROR!");
}

juce::Identifier OutputKinds::getNodeType (int kind)
{
    return juce::isPositiveAndBelow (kind, (int) std::size (kinds)) ? kinds[kind].type : juce::Identifier();
}

std::shared_ptr<OutputDevice> OutputKinds::create (const juce::ValueTree& node, Engine& engine)
{
    // A node of an unlisted type yields nullptr, which callers must check for before using the
    // device.
    const auto* kind = find (node.getType());
    return kind != nullptr ? kind->make (node, engine) : nullptr;
}
