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
    Adds one mapping to a scene: a device's input corded to a MIDI output on
    channel 1. The mapping input sends the fixed value given, not the velocity.
*/
inline ::testing::AssertionResult addMidiMapping (juce::ValueTree& sceneTree, int deviceUniqueId,
                                                  const juce::Identifier& input, DeviceInputType type, int messageType,
                                                  int midiNumber, int value)
{
    juce::ValueTree combination (IDs::INPUTCOMBINATION);
    combination.appendChild (InputIdentifier::createTree (deviceUniqueId, {}, input.toString(), (int) type), nullptr);

    juce::ValueTree inputNode (IDs::MAPPINGINPUT);
    inputNode.appendChild (combination, nullptr);
    inputNode.setProperty (IDs::OutputValue, value, nullptr);
    inputNode.setProperty (IDs::OutputVelocitySensitive, false, nullptr);

    juce::ValueTree midi (IDs::MIDIOUTPUT);
    midi.setProperty (IDs::MessageType, messageType, nullptr);
    midi.setProperty (IDs::Channel, 1, nullptr);
    midi.setProperty (IDs::MIDINumber, midiNumber, nullptr);

    juce::ValueTree outputNode (IDs::MAPPINGOUTPUT);
    outputNode.appendChild (midi, nullptr);

    sceneTree.getChildWithName (IDs::MAPPINGINPUTLIST).appendChild (inputNode, nullptr);
    sceneTree.getChildWithName (IDs::MAPPINGOUTPUTLIST).appendChild (outputNode, nullptr);
    const auto cord =
        Scene::addConnection (sceneTree, (juce::int64) inputNode[IDs::UniqueId],
                              (juce::int64) outputNode[IDs::UniqueId], MappingInput::valuePort, 0, nullptr);

    if (cord.wasOk())
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "the cord was refused: " << cord.getErrorMessage();
}
} // namespace testing_support
