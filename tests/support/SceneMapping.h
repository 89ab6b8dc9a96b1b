#pragma once

#include "core/ModelIDs.h"
#include "devices/DeviceInputEvent.h"
#include "model/InputIdentifier.h"
#include "model/MappingInput.h"
#include "model/Scene.h"
#include "outputs/MidiOutputDevice.h"
#include "outputs/OutputIDs.h"

#include <gtest/gtest.h>

namespace testing_support
{
/**
    Adds one mapping to a scene: a device's input corded to a mapping output
    holding the output node given. The mapping input sends the fixed value
    given, or, velocity sensitive, the input's own value.
*/
inline ::testing::AssertionResult addMapping (juce::ValueTree& sceneTree, int deviceUniqueId,
                                              const juce::Identifier& input, DeviceInputType type,
                                              const juce::ValueTree& output, int value, bool velocitySensitive = false)
{
    juce::ValueTree combination (IDs::INPUTCOMBINATION);
    combination.appendChild (InputIdentifier::createTree (deviceUniqueId, {}, input.toString(), (int) type), nullptr);

    juce::ValueTree inputNode (IDs::MAPPINGINPUT);
    inputNode.appendChild (combination, nullptr);
    inputNode.setProperty (IDs::OutputValue, value, nullptr);
    inputNode.setProperty (IDs::OutputVelocitySensitive, velocitySensitive, nullptr);

    juce::ValueTree outputNode (IDs::MAPPINGOUTPUT);
    outputNode.appendChild (output, nullptr);

    sceneTree.getChildWithName (IDs::MAPPINGINPUTLIST).appendChild (inputNode, nullptr);
    sceneTree.getChildWithName (IDs::MAPPINGOUTPUTLIST).appendChild (outputNode, nullptr);
    const auto cord =
        Scene::addConnection (sceneTree, (juce::int64) inputNode[IDs::UniqueId],
                              (juce::int64) outputNode[IDs::UniqueId], MappingInput::valuePort, 0, nullptr);

    if (cord.wasOk())
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "the cord was refused: " << cord.getErrorMessage();
}

/** addMapping with a MIDI output on channel 1 of that message type and number. */
inline ::testing::AssertionResult addMidiMapping (juce::ValueTree& sceneTree, int deviceUniqueId,
                                                  const juce::Identifier& input, DeviceInputType type, int messageType,
                                                  int midiNumber, int value)
{
    juce::ValueTree midi (IDs::MIDIOUTPUT);
    midi.setProperty (IDs::MessageType, messageType, nullptr);
    midi.setProperty (IDs::Channel, 1, nullptr);
    midi.setProperty (IDs::MIDINumber, midiNumber, nullptr);
    return addMapping (sceneTree, deviceUniqueId, input, type, midi, value);
}
} // namespace testing_support
