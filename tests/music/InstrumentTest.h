#pragma once

#include "core/EngineFlags.h"
#include "outputs/MidiOutputManager.h"
#include "outputs/OutputIDs.h"
#include "outputs/ScheduledMidiSender.h"
#include "support/FakeMidiOutputPorts.h"
#include "support/MidiOutputTest.h"
#include "support/RecordingVirtualMidiDriver.h"
#include "support/SceneTest.h"

/**
    Fixture for the music tools: an active scene whose tools are built from
    its INSTRUMENTLIST, a test device whose inputs drive them, and the virtual
    MIDI port double, stepped by the test. MIDI that reached the port reads as
    lines like "90 60 100 @50": status in hexadecimal, note, velocity, and
    milliseconds since the fixture's origin.
*/
class InstrumentTest : public SceneTest
{
protected:
    InstrumentTest() { platformSeams.set<VirtualMidiDriver> (&virtualDriver).set<MidiOutputPorts> (&hardware); }

    void SetUp() override
    {
        SceneTest::SetUp();
        testing_support::openSteppedVirtualPort (*engine);
        addMusicTools (instrumentKinds);

        device = addProjectDevice();
        sceneTree.appendChild (juce::ValueTree (IDs::INSTRUMENTLIST), nullptr);
        scene = std::make_unique<Scene> (sceneTree, *engine, instrumentKinds);
        scene->setActive (true);
        settle();
        origin = clock.getMillisecondCounter();
    }

    void TearDown() override
    {
        scene = nullptr;
        settle();
        testing_support::closeSteppedMidiOutput();
        SceneTest::TearDown();
    }

    /** Adds a tool of the kind (0 chord machine, 1 note matrix) to the scene, or to another scene, as the editor does.
     */
    template <typename Kind>
    std::shared_ptr<Kind> addInstrument (int kind, Scene* target = nullptr)
    {
        auto* into = target != nullptr ? target : scene.get();
        Scene::createInstrument (into->getTree(), kind, nullptr);
        settle();
        return std::dynamic_pointer_cast<Kind> (into->getInstrument (into->getNumInstruments() - 1));
    }

    /** An event of the test device's input, delivered. */
    void fire (const juce::Identifier& input = TestDevice::event1, float value = 1.0f)
    {
        device->setInputValueFloat (input, value);
        settle();
        deliverDue();
    }

    int deliverDue() { return engine->midiOutputs().processDueMessages(); }

    /** Moves time on a millisecond at a time, delivering what falls due. */
    void runFor (int milliseconds)
    {
        for (int i = 0; i < milliseconds; ++i)
        {
            advance (1);
            settle();
            deliverDue();
        }
    }

    /** What reached the virtual port since the last call. */
    juce::String takeMidi()
    {
        const auto sent = virtualDriver.getSent();
        juce::StringArray lines;

        for (auto i = midiSeen; i < sent.size(); ++i)
        {
            const auto& bytes = sent[i].bytes;
            juce::String line = juce::String::toHexString (bytes[0]);

            for (size_t b = 1; b < bytes.size(); ++b)
                line << " " << (int) bytes[b];

            lines.add (line + " @" + juce::String ((int) (sent[i].time - origin)));
        }

        midiSeen = sent.size();
        return lines.joinIntoString (", ");
    }

    /** The time since the origin, to compare with the times of takeMidi. */
    int now() { return (int) (clock.getMillisecondCounter() - origin); }

    RecordingVirtualMidiDriver virtualDriver { clock };
    FakeMidiOutputPorts hardware { clock };
    std::shared_ptr<TestDevice> device;
    juce::ValueTree sceneTree { IDs::SCENE };
    std::unique_ptr<Scene> scene;
    juce::uint32 origin = 0;
    size_t midiSeen = 0;
};
