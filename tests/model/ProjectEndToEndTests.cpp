#include "devices/DeviceIDs.h"
#include "model/InputIdentifier.h"
#include "outputs/MidiOutputDevice.h"
#include "outputs/MidiOutputManager.h"
#include "outputs/OutputIDs.h"
#include "outputs/ScheduledMidiSender.h"
#include "support/AllocationCounter.h"
#include "support/ArrangementManagerTest.h"
#include "support/FakeMidiOutputPorts.h"
#include "support/MidiOutputTest.h"
#include "support/RecordingVirtualMidiDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

namespace
{
using MessageList = std::vector<std::vector<juce::uint8>>;

/**
    A project file opened as the program opens one: its devices through the
    device manager, its arrangements through the arrangement manager, its MIDI
    outputs sending to the virtual port, whose bytes the test reads.
*/
class ProjectEndToEndTest : public ArrangementManagerTest
{
protected:
    void SetUp() override
    {
        platformSeams.set<VirtualMidiDriver> (&driver).set<MidiOutputPorts> (&hardware);
        ArrangementManagerTest::SetUp();
        testing_support::openSteppedVirtualPort (*engine);
    }

    void TearDown() override
    {
        retireNow();
        testing_support::closeSteppedMidiOutput();
        ArrangementManagerTest::TearDown();
    }

    /** Lets time pass, then presses the device's event input; returns the MIDI messages this sent. */
    MessageList press (TestDevice& device, float value)
    {
        for (int i = 0; i < 300; ++i)
        {
            advance (1);
            settle();
        }

        const auto before = driver.getSentBytes().size();
        device.setInputValueFloat (TestDevice::event1, value);
        settle();
        engine->midiOutputs().processDueMessages();

        const auto sent = driver.getSentBytes();
        return { sent.begin() + (std::ptrdiff_t) before, sent.end() };
    }

    juce::String boundName() { return arrangements().getArrangement().getTree()[IDs::Name].toString(); }

    juce::String currentSceneTitle() { return arrangements().getCurrentSceneTree()[IDs::Title].toString(); }

    RecordingVirtualMidiDriver driver { clock };
    FakeMidiOutputPorts hardware { clock };
};

/** Adds to the scene a mapping from the device's input to a controller on channel 1, as the editor makes one. */
void addMapping (juce::ValueTree scene, int deviceId, const juce::Identifier& input, DeviceInputType type,
                 int controller, juce::int64 uniqueId)
{
    juce::ValueTree combination (IDs::INPUTCOMBINATION);
    combination.appendChild (InputIdentifier::createTree (deviceId, {}, input.toString(), (int) type), nullptr);
    juce::ValueTree mappingInput (IDs::MAPPINGINPUT, { { IDs::UniqueId, uniqueId } });
    mappingInput.appendChild (combination, nullptr);

    juce::ValueTree mappingOutput (IDs::MAPPINGOUTPUT, { { IDs::UniqueId, uniqueId + 1 } });
    mappingOutput.appendChild (
        juce::ValueTree (IDs::MIDIOUTPUT, { { IDs::MessageType, MidiOutputDevice::controlChange },
                                            { IDs::Channel, 1 },
                                            { IDs::MIDINumber, controller } }),
        nullptr);

    scene.getChildWithName (IDs::MAPPINGINPUTLIST).appendChild (mappingInput, nullptr);
    scene.getChildWithName (IDs::MAPPINGOUTPUTLIST).appendChild (mappingOutput, nullptr);
    scene.getChildWithName (IDs::CONNECTEDNODELIST)
        .appendChild (juce::ValueTree (IDs::CONNECTEDNODE, { { IDs::SourceUniqueId, uniqueId },
                                                             { IDs::DestinationUniqueId, uniqueId + 1 },
                                                             { IDs::SourcePortNumber, 0 },
                                                             { IDs::DestinationPortNumber, 0 } }),
                      nullptr);
}
} // namespace

TEST_F (ProjectEndToEndTest, ADeviceEventOfALoadedProjectBecomesMidiBytesOfTheCurrentSceneOnly)
{
    openProjectFile ("LiveSet.korvel");

    auto pad = std::dynamic_pointer_cast<TestDevice> (manager().getDeviceWithUniqueId (21569));
    ASSERT_NE (pad, nullptr);
    EXPECT_EQ (arrangements().getNumArrangements(), 2);
    EXPECT_EQ (boundName(), "Live Set");
    EXPECT_EQ (currentSceneTitle(), "Intro");

    EXPECT_EQ (press (*pad, 1.0f), MessageList()) << "the opening scene maps nothing";

    arrangements().getArrangement().setCurrentActiveScene (1);
    settle();
    EXPECT_EQ (currentSceneTitle(), "Verse");
    EXPECT_EQ (press (*pad, 1.0f), (MessageList { { 0xb1, 20, 127 } }));
    EXPECT_EQ (press (*pad, 0.5f), (MessageList { { 0xb1, 20, 64 } }));

    arrangements().getArrangement().setCurrentActiveScene (2);
    settle();
    EXPECT_EQ (press (*pad, 1.0f), (MessageList { { 0xb2, 21, 127 } })) << "only the chorus's mapping runs";

    // A program change from the remote input selects the arrangement it is assigned to.
    arrangements().assignMidiMessage ("Remote", juce::MidiMessage::programChange (16, 5));
    settle();
    EXPECT_EQ (boundName(), "Encore");
    EXPECT_EQ (currentSceneTitle(), "Finale");
    EXPECT_EQ (press (*pad, 1.0f), (MessageList { { 0xb3, 22, 127 } }));
}

TEST_F (ProjectEndToEndTest, AnEmptyProjectFileOpensWithNewArrangementAndOneCurrentScene)
{
    openProjectFile ("Empty.korvel");

    ASSERT_EQ (arrangements().getNumArrangements(), 1);
    EXPECT_EQ (boundName(), "New Arrangement");
    EXPECT_EQ (arrangements().getArrangement().getNumScenes(), 1);
    EXPECT_EQ (currentSceneTitle(), "Scene 1");
    EXPECT_TRUE (arrangements().getArrangement().getScene (0)->isActive());
}

// The whole live path as the program runs it, with time passing: values queued
// by the device's own thread, the device thread's passes (input combination
// with its event windows and end timers, mapping input, cord, mapping output,
// MIDI output) and the sending thread's delivery to the port. Only the message
// thread, whose timers and messages run in between, may allocate.
TEST_F (ProjectEndToEndTest, TheLivePathFromDeviceInputToMidiPortAllocatesNothingOnceWarm)
{
    openProjectFile ("LiveSet.korvel");
    auto pad = std::dynamic_pointer_cast<TestDevice> (manager().getDeviceWithUniqueId (21569));
    ASSERT_NE (pad, nullptr);

    for (auto [input, type, controller] : { std::tuple { TestDevice::event2, DeviceInputType::Event, 30 },
                                            std::tuple { TestDevice::movement1, DeviceInputType::Movement, 31 } })
        addMapping (arrangementNode().getChild (1), 21569, input, type, controller, 5000 + controller * 2);

    arrangements().getArrangement().setCurrentActiveScene (1);
    settle();
    driver.reserve (20000, 60000);

    std::size_t allocations = 0;

    // Each round one press of each event input, a movement value every
    // millisecond and 300 ms in all: the event windows, latches and ends run out.
    auto perform = [&] (int rounds)
    {
        for (int round = 0; round < rounds; ++round)
        {
            for (int ms = 0; ms < 300; ++ms)
            {
                {
                    const testing_support::ScopedAllocationCounter counter;

                    if (ms == 0)
                    {
                        pad->setInputValueFloat (TestDevice::event1, 1.0f);
                        pad->setInputValueFloat (TestDevice::event2, 0.5f);
                    }

                    pad->setInputValueFloat (TestDevice::movement1, (float) (ms % 100) / 100.0f);
                    drainDeviceThread();
                    engine->midiOutputs().processDueMessages();
                    allocations += counter.getNumAllocations();
                }

                advance (1);
            }
        }
    };

    perform (2);
    const auto warmUpMessages = driver.getSentBytes().size();
    allocations = 0;

    constexpr int rounds = 5;
    perform (rounds);
    EXPECT_EQ (allocations, 0u);

    const auto sent = driver.getSentBytes();
    auto count = [&] (juce::uint8 status, juce::uint8 controller)
    {
        return std::count_if (sent.begin() + (std::ptrdiff_t) warmUpMessages, sent.end(),
                              [&] (const auto& m) { return m.size() == 3 && m[0] == status && m[1] == controller; });
    };

    EXPECT_EQ (count (0xb1, 20), rounds) << "the scene's own mapping of the first event input";
    EXPECT_EQ (count (0xb0, 30), rounds);
    EXPECT_GE (count (0xb0, 31), rounds * 100) << "a movement value each time it changes";
}
