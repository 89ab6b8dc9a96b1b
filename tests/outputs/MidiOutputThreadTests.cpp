#include "outputs/MidiOutputManager.h"
#include "support/EngineTest.h"
#include "support/FakeMidiOutputPorts.h"
#include "support/MidiOutputTest.h"
#include "support/RecordingVirtualMidiDriver.h"

#include <thread>

using Bytes = std::vector<juce::uint8>;
using ByteList = std::vector<Bytes>;

namespace
{
/** The real device thread and real sending threads on the system clock. */
class MidiOutputThreads : public DeviceThreadTest
{
protected:
    MidiOutputManager& midi() { return *MidiOutputManager::getInstance(); }

    RecordingVirtualMidiDriver virtualDriver;
    FakeMidiOutputPorts hardware;
};
} // namespace

TEST_F (MidiOutputThreads, VirtualPortThreadSendsABlockInTimeOrder)
{
    testing_support::openVirtualPortQuietly();

    juce::MidiBuffer block;
    const juce::uint8 on[] = { 0x90, 60, 100 }, cc[] = { 0xb0, 1, 64 }, off[] = { 0x80, 60, 0 };
    block.addEvent (off, 3, 30);
    block.addEvent (on, 3, 0);
    block.addEvent (cc, 3, 10);
    midi().sendBlock (MidiOutputManager::virtualPortIndex, block);

    ASSERT_TRUE (testing_support::runMessageLoopUntil ([this] { return virtualDriver.getSent().size() == 3; }));
    EXPECT_EQ (virtualDriver.getSentBytes(), ByteList ({ { 0x90, 60, 100 }, { 0xb0, 1, 64 }, { 0x80, 60, 0 } }));
}

TEST_F (MidiOutputThreads, ReopeningAPortWhileTheDeviceThreadSendsNeverTouchesADeletedPort)
{
    hardware.plug ("Synth");
    const auto index = midi().getPortIndex ("Synth");
    testing_support::pumpMessages();
    ASSERT_TRUE (waitForDeviceThread());
    ASSERT_TRUE (midi().isPortActive (index));
    auto* reference = midi().getReference (index);
    ASSERT_NE (reference, nullptr);

    std::atomic<bool> stop { false };
    std::atomic<int> sends { 0 };
    std::thread deviceThread (
        [&]
        {
        const auto message = juce::MidiMessage::controllerEvent (1, 20, 5);

        while (!stop.load())
        {
            midi().sendMessage (index, message);
            ++sends;
        }
    });

    // The port comes back again and again while messages stream through it.
    constexpr int reopens = 200;

    for (int i = 0; i < reopens; ++i)
        reference->handleAsyncUpdate();

    stop = true;
    deviceThread.join();

    EXPECT_GT (sends.load(), 0);
    EXPECT_EQ (hardware.getNumOpens ("Synth"), reopens + 1);
    EXPECT_EQ (hardware.getNumLivePorts(), 1);
    EXPECT_TRUE (midi().isPortActive (index));
}
