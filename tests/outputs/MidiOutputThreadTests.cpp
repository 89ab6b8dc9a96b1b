/*
 * Runs the MIDI outputs with their real threads on the system clock, so the tests wait for
 * conditions instead of advancing time. One fixture records what fake ports receive, in time order
 * and while a port is being replaced. The other uses a driver that notes the thread of each send
 * and can stop that thread inside it. With it the last test tells messages sent by the caller from
 * those left to the sending thread.
 */
#include "outputs/MidiOutputManager.h"
#include "support/EngineTest.h"
#include "support/FakeMidiOutputPorts.h"
#include "support/MidiOutputTest.h"
#include "support/RecordingVirtualMidiDriver.h"

#include <condition_variable>
#include <mutex>
#include <thread>

using Bytes = std::vector<juce::uint8>;
using ByteList = std::vector<Bytes>;

namespace
{
/** The real device thread and real sending threads on the system clock. */
class MidiOutputThreads : public DeviceThreadTest
{
protected:
    // GoogleTest constructs the fixture before SetUp, so the fakes are in place before SetUp and
    // the test body run.
    MidiOutputThreads() { platformSeams.set<VirtualMidiDriver> (&virtualDriver).set<MidiOutputPorts> (&hardware); }

    MidiOutputManager& midi() { return engine->midiOutputs(); }

    RecordingVirtualMidiDriver virtualDriver;
    FakeMidiOutputPorts hardware;
};
} // namespace

TEST_F (MidiOutputThreads, VirtualPortThreadSendsABlockInTimeOrder)
{
    testing_support::openVirtualPortQuietly (*engine);

    juce::MidiBuffer block;
    const juce::uint8 on[] = { 0x90, 60, 100 }, cc[] = { 0xb0, 1, 64 }, off[] = { 0x80, 60, 0 };
    // Added out of order: JUCE's buffer sorts by offset, and the sending thread has to keep that
    // order while it waits for the later ones.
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
    // Plays the device thread by sending without a pause. It uses locals by reference, so stop has
    // to be set and the thread joined before they go out of scope.
    std::thread deviceThread (
        [&]
        {
            const auto message = juce::MidiMessage::controllerEvent (1, 20, 5);

            while (! stop.load())
            {
                midi().sendMessage (index, message);
                ++sends;
            }
        });

    // The port comes back again and again while messages stream through it.
    constexpr int reopens = 200;

    // Each direct call opens the port anew: 200 calls after the first opening make 201, and one
    // live port at the end means that the replaced ones were closed.
    for (int i = 0; i < reopens; ++i)
        reference->handleAsyncUpdate();

    stop = true;
    deviceThread.join();

    EXPECT_GT (sends.load(), 0);
    EXPECT_EQ (hardware.getNumOpens ("Synth"), reopens + 1);
    EXPECT_EQ (hardware.getNumLivePorts(), 1);
    EXPECT_TRUE (midi().isPortActive (index));
}

namespace
{
/** A virtual port that notes which thread sent each message, and can hold the sending thread inside a send. */
class ThreadNotingDriver final : public VirtualMidiDriver
{
public:
    struct Sent
    {
        Bytes bytes;
        std::thread::id thread;
    };

    juce::String getVersion() override { return {}; }
    juce::String getDriverVersion() override { return {}; }
    int getLastError() override { return 0; }

    std::unique_ptr<Port> createPort (const juce::String&, ReceiveCallback, int, bool) override
    {
        // A local class has the access of the member function around it, which lets it call the
        // private note.
        struct NotingPort final : Port
        {
            explicit NotingPort (ThreadNotingDriver& o) : owner (o) {}
            bool sendData (const juce::uint8* data, int size) override
            {
                owner.note (Bytes (data, data + size));
                return true;
            }
            ThreadNotingDriver& owner;
        };

        return std::make_unique<NotingPort> (*this);
    }

    // Returns a copy made under the lock, since the sending thread may be adding messages.
    std::vector<Sent> getSent()
    {
        const std::lock_guard<std::mutex> l (lock);
        return sent;
    }

    /** Makes the send of this message wait inside the port until release(). */
    void holdOn (Bytes bytes)
    {
        const std::lock_guard<std::mutex> l (lock);
        held = std::move (bytes);
    }

    // Gives up after 10 seconds and returns false, so a message that never comes fails the test
    // instead of hanging it. The flag stays true after release, so one driver serves one hold.
    bool waitUntilHolding()
    {
        std::unique_lock<std::mutex> l (lock);
        return changed.wait_for (l, std::chrono::seconds (10), [this] { return holding; });
    }

    void release()
    {
        const std::lock_guard<std::mutex> l (lock);
        // Clearing this is what ends the wait in note; the notification alone would not.
        held.clear();
        changed.notify_all();
    }

private:
    void note (Bytes bytes)
    {
        std::unique_lock<std::mutex> l (lock);
        // Recorded before the wait, so a held message already counts in getSent. The wait gives up
        // the lock, which lets other threads read and release meanwhile.
        sent.push_back ({ bytes, std::this_thread::get_id() });

        if (! held.empty() && bytes == held)
        {
            holding = true;
            changed.notify_all();
            changed.wait (l, [this] { return held.empty(); });
        }
    }

    std::mutex lock;
    std::condition_variable changed;
    std::vector<Sent> sent;
    Bytes held;
    bool holding = false;
};

class MidiSentAtOnce : public DeviceThreadTest
{
protected:
    MidiSentAtOnce() { platformSeams.set<VirtualMidiDriver> (&driver); }

    MidiOutputManager& midi() { return engine->midiOutputs(); }
    ThreadNotingDriver driver;
};
} // namespace

TEST_F (MidiSentAtOnce, AMessageDueNowLeavesOnTheCallersThreadButNeverOvertakesOneDueBeforeIt)
{
    testing_support::openVirtualPortQuietly (*engine);
    const auto vp = MidiOutputManager::virtualPortIndex;
    const auto self = std::this_thread::get_id();

    // Nothing waits: the message has gone out when the call returns, from this thread.
    midi().sendMessage (vp, juce::MidiMessage::controllerEvent (1, 1, 1));
    ASSERT_EQ (driver.getSent().size(), 1u);
    EXPECT_EQ (driver.getSent()[0].thread, self);

    // A note-off scheduled for later holds the sending thread inside its send.
    driver.holdOn ({ 0x80, 60, 0 });
    midi().sendNoteWithLength (vp, 1, 60, 100, 5);
    ASSERT_TRUE (driver.waitUntilHolding());

    // Due now, but the sending thread is sending: it waits its turn behind the note-off.
    midi().sendMessage (vp, juce::MidiMessage::controllerEvent (1, 1, 2));
    // The three are the first controller, the note-on and the held note-off. The second controller
    // is not among them, and its send returned without waiting.
    EXPECT_EQ (driver.getSent().size(), 3u);
    driver.release();
    ASSERT_TRUE (testing_support::runMessageLoopUntil ([this] { return driver.getSent().size() == 4; }));

    const auto sent = driver.getSent();
    ASSERT_EQ (sent.size(), 4u);
    const ByteList expected { { 0xb0, 1, 1 }, { 0x90, 60, 100 }, { 0x80, 60, 0 }, { 0xb0, 1, 2 } };

    for (size_t i = 0; i < sent.size(); ++i)
        EXPECT_EQ (sent[i].bytes, expected[i]) << i;

    EXPECT_EQ (sent[1].thread, self);
    EXPECT_NE (sent[2].thread, self);
    EXPECT_NE (sent[3].thread, self);
}
