#pragma once

#include "model/InputIdentifier.h"
#include "outputs/MidiOutputDevice.h"
#include "outputs/MidiOutputManager.h"
#include "outputs/OutputIDs.h"
#include "support/FakeMidiOutputPorts.h"
#include "support/MidiOutputTest.h"
#include "support/NoteLedger.h"
#include "support/RecordingVirtualMidiDriver.h"
#include "support/SceneTest.h"

#include <utility>
#include <vector>

/**
    An active scene with two test devices, A and B, whose mappings and music
    tools play through the virtual MIDI port double. What reaches the port
    reads as lines like "90 60 127" and goes into a ledger of the notes left
    sounding. A device is lost as its connection watcher takes it as lost
    (Device::sendConnectionLost), and is back once it reports again.
*/
class LostDeviceTest : public SceneTest
{
public:
    using Properties = std::vector<std::pair<juce::Identifier, juce::var>>;

protected:
    LostDeviceTest() { platformSeams.set<VirtualMidiDriver> (&virtualDriver).set<MidiOutputPorts> (&hardware); }

    void SetUp() override
    {
        SceneTest::SetUp();
        testing_support::openSteppedVirtualPort (*engine);
        addMusicTools (instrumentKinds);

        a = addProjectDevice();
        b = addProjectDevice();
        sceneTree.appendChild (juce::ValueTree (IDs::INSTRUMENTLIST), nullptr);
        scene = std::make_unique<Scene> (sceneTree, *engine, instrumentKinds);
        scene->setActive (true);
        settle();
    }

    void TearDown() override
    {
        scene = nullptr;
        settle();
        testing_support::closeSteppedMidiOutput();
        SceneTest::TearDown();
    }

    /** A note-on output of that note on channel 1 of the program's port, in a new mapping output; its UniqueId. */
    juce::int64 addNoteOutput (int note)
    {
        juce::ValueTree midi (
            IDs::MIDIOUTPUT,
            { { IDs::MessageType, MidiOutputDevice::noteOn }, { IDs::Channel, 1 }, { IDs::MIDINumber, note } });
        juce::ValueTree output (IDs::MAPPINGOUTPUT);
        output.appendChild (midi, nullptr);
        sceneTree.getChildWithName (IDs::MAPPINGOUTPUTLIST).appendChild (output, nullptr);
        return (juce::int64) output[IDs::UniqueId];
    }

    /** A mapping input over the inputs given (device, input, kind), with the properties set; its UniqueId. */
    juce::int64 addInput (const std::vector<std::tuple<TestDevice*, juce::Identifier, DeviceInputType>>& inputs,
                          const Properties& properties)
    {
        juce::ValueTree combination (IDs::INPUTCOMBINATION);

        for (const auto& [device, input, type] : inputs)
            combination.appendChild (
                InputIdentifier::createTree (device->getUniqueId(), {}, input.toString(), (int) type), nullptr);

        juce::ValueTree node (IDs::MAPPINGINPUT,
                              { { IDs::OutputVelocitySensitive, false }, { IDs::AltOutputVelocitySensitive, false } });

        for (const auto& [property, value] : properties)
            node.setProperty (property, value, nullptr);

        node.appendChild (combination, nullptr);
        sceneTree.getChildWithName (IDs::MAPPINGINPUTLIST).appendChild (node, nullptr);
        return (juce::int64) node[IDs::UniqueId];
    }

    /** A processor of the scene; its UniqueId. */
    juce::int64 addProcessor (const juce::String& processorId)
    {
        const auto id = (juce::int64) 9000 + sceneTree.getChildWithName (IDs::SIGNALPROCESSORLIST).getNumChildren();
        sceneTree.getChildWithName (IDs::SIGNALPROCESSORLIST)
            .appendChild (makeProcessorNode (id, processorId), nullptr);
        return id;
    }

    void cord (juce::int64 from, int sendPort, juce::int64 to)
    {
        ASSERT_TRUE (Scene::addConnection (sceneTree, from, to, sendPort, 0, nullptr).wasOk());
    }

    /** B holds note 70 from its own button, through a mapping, all along: a loss of A leaves it sounding. */
    void letBHoldNote70()
    {
        const auto output = addNoteOutput (70);
        cord (addInput ({ { b.get(), TestDevice::qualifier1, DeviceInputType::Qualifier } }, {}), 0, output);
        settle();
        report (*b, TestDevice::qualifier1, 1.0f);
        ASSERT_EQ (takeMidi(), "90 70 127");
    }

    /** The input of the device reports the value, and the engine plays it. */
    void report (TestDevice& device, const juce::Identifier& input, float value)
    {
        device.setInputValueFloat (input, value);
        play();
    }

    /** The device is taken as lost, as its connection watcher does, and the engine plays what follows. */
    void lose (TestDevice& device)
    {
        device.sendConnectionLost();
        play();
    }

    /** Lets the engine run (and the clock move on) for that long, a millisecond at a time. */
    void runFor (int milliseconds)
    {
        for (int i = 0; i < milliseconds; ++i)
        {
            advance (1);
            play();
        }
    }

    /** What reached the port since the last call, as "90 60 127, 90 60 0"; the ledger has read it. */
    juce::String takeMidi()
    {
        play();
        juce::StringArray lines;

        for (const auto& bytes : fresh)
            lines.add (juce::String::toHexString (bytes[0]) + " " + juce::String ((int) bytes[1]) + " " +
                       juce::String ((int) bytes[2]));

        fresh.clear();
        return lines.joinIntoString (", ");
    }

    void play()
    {
        settle();
        engine->midiOutputs().processDueMessages();
        const auto sent = virtualDriver.getSentBytes();

        for (; seen < sent.size(); ++seen)
        {
            ledger.read ("Korvel", sent[seen]);
            fresh.push_back (sent[seen]);
        }
    }

    RecordingVirtualMidiDriver virtualDriver { clock };
    FakeMidiOutputPorts hardware { clock };
    std::shared_ptr<TestDevice> a, b;
    juce::ValueTree sceneTree { IDs::SCENE };
    std::unique_ptr<Scene> scene;
    NoteLedger ledger;
    std::vector<std::vector<juce::uint8>> fresh;
    size_t seen = 0;
};
