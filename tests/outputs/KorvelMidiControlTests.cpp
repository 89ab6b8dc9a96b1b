/*
 * Checks that MIDI inputs are found by a repeated scan, opened, and their messages passed to a
 * callback on the message thread. A manual clock drives the scan and fake ports let the tests
 * plug, unplug and play inputs without hardware. A played message waits in the message queue until
 * the loop is pumped. Further tests cover the switch channels read from the settings, and an
 * arrangement manager that learns a note and then switches on it.
 */
#include "core/ApplicationSettings.h"
#include "core/Clock.h"
#include "core/Engine.h"
#include "core/ModelIDs.h"
#include "engine/KorvelEngine.h"
#include "outputs/KorvelMidiControl.h"
#include "support/ArrangementManagerTest.h"
#include "support/FakeMidiInputPorts.h"
#include "support/MessageLoop.h"
#include "support/ProvidedSettings.h"
#include "support/TemporaryUserFolders.h"

#include <gtest/gtest.h>

namespace
{
class KorvelMidiControlTest : public ::testing::Test
{
protected:
    struct Received
    {
        juce::String input;
        std::vector<juce::uint8> bytes;
        // Noted inside the callback, since the thread can't be told afterwards.
        bool onMessageThread;
    };

    std::unique_ptr<KorvelMidiControl> makeControl()
    {
        // The message arrives by reference, so its bytes are copied out for checking after the
        // callback has returned.
        return std::make_unique<KorvelMidiControl> (
            engine,
            [this] (const juce::String& input, const juce::MidiMessage& message)
            {
                received.push_back ({ input,
                                      { message.getRawData(), message.getRawData() + message.getRawDataSize() },
                                      juce::MessageManager::getInstance()->isThisTheMessageThread() });
            });
    }

    void tick()
    {
        // The scan runs inside advance(); pumping afterwards delivers whatever has been posted to
        // the message thread.
        clock.advance (KorvelMidiControl::scanIntervalMs);
        testing_support::pumpMessages();
    }

    // The engine is given pointers to the clock and the ports, so both are declared before it:
    // members are destroyed in reverse order, and these two outlive it.
    ManualClock clock;
    FakeMidiInputPorts inputs;
    KorvelEngine engine { Engine::Options { .clock = &clock }, PlatformSeams().set<MidiInputPorts> (&inputs) };
    std::vector<Received> received;
};

const auto noteOn = juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100);
} // namespace

TEST_F (KorvelMidiControlTest, OpensEveryInputButItsOwnAtEachTickAndHandsOnTheirMessagesLater)
{
    inputs.plug ("Keys");
    inputs.plug ("Korvel");
    auto control = makeControl();
    EXPECT_EQ (inputs.getNumOpenPorts(), 0); // nothing before the first tick

    tick();
    EXPECT_EQ (control->getOpenInputNames(), juce::StringArray ("Keys"));
    EXPECT_EQ (inputs.getNumOpens ("Korvel"), 0);

    inputs.plug ("Pads"); // plugged in while the program runs
    // One millisecond short of the interval, so no scan has run yet; the single millisecond that
    // follows completes it.
    clock.advance (KorvelMidiControl::scanIntervalMs - 1);
    EXPECT_EQ (inputs.getNumOpens ("Pads"), 0);
    clock.advance (1);
    EXPECT_EQ (inputs.getNumOpens ("Pads"), 1);
    EXPECT_EQ (inputs.getNumOpens ("Keys"), 1); // an open input is not opened twice

    inputs.play ("Pads", noteOn);
    // Channel 16 is stored as 15 in the low half of the status byte: 0xc0 + 15 gives the 0xcf
    // expected below.
    inputs.play ("Keys", juce::MidiMessage::programChange (16, 5));
    // This port was never opened, so its note goes nowhere and only two messages arrive.
    inputs.play ("Korvel", noteOn);
    EXPECT_TRUE (received.empty()); // the driver's thread only posts

    testing_support::pumpMessages();
    ASSERT_EQ (received.size(), 2u);
    EXPECT_EQ (received[0].input, "Pads");
    EXPECT_EQ (received[0].bytes, (std::vector<juce::uint8> { 0x90, 60, 100 }));
    EXPECT_TRUE (received[0].onMessageThread);
    EXPECT_EQ (received[1].input, "Keys");
    EXPECT_EQ (received[1].bytes, (std::vector<juce::uint8> { 0xcf, 5 }));

    control = nullptr;
    EXPECT_EQ (inputs.getNumOpenPorts(), 0);
}

TEST_F (KorvelMidiControlTest, AnInputThatFailsToOpenIsTriedAgainAndOneThatWentAwayOpensWhenItComesBack)
{
    inputs.plug ("Keys");
    inputs.makeUnopenable ("Keys");
    auto control = makeControl();

    // Two scans in a row fail to open the port, and it must not be listed as open after either.
    tick();
    tick();
    EXPECT_TRUE (control->getOpenInputNames().isEmpty());

    inputs.makeUnopenable ("Keys", false);
    tick();
    EXPECT_EQ (control->getOpenInputNames(), juce::StringArray ("Keys"));

    inputs.unplug ("Keys");
    // The scan also notices ports that have gone and closes them; without that, the returning port
    // would pass for one already open.
    tick();
    EXPECT_EQ (inputs.getNumOpenPorts(), 0);

    inputs.plug ("Keys");
    tick();
    // Two successful opens, one before the unplugging and one after; the failed attempts are not
    // counted.
    EXPECT_EQ (inputs.getNumOpens ("Keys"), 2);
    inputs.play ("Keys", noteOn);
    testing_support::pumpMessages();
    EXPECT_EQ (received.size(), 1u);
}

TEST_F (KorvelMidiControlTest, MessagesStillQueuedWhenTheControlGoesAreDropped)
{
    inputs.plug ("Keys");
    auto control = makeControl();
    tick();

    inputs.play ("Keys", noteOn);
    // The note is already in the queue when the control is destroyed, so its delivery has to cope
    // with the control being gone.
    control = nullptr;
    testing_support::pumpMessages();
    EXPECT_TRUE (received.empty());
}

TEST_F (KorvelMidiControlTest, SwitchChannelsComeFromTheSettingsAndFollowThem)
{
    TemporaryUserFolders folders;
    ProvidedSettings settings { engine };
    // Set before the control exists, so it is picked up at construction; the changes further down
    // reach a live control.
    settings.setValue (IDs::SceneSwitchMidiChannel, 5);

    auto control = makeControl();
    EXPECT_EQ (control->getSceneChannel(), 5);
    // Not set by this test, so 2 is the default.
    EXPECT_EQ (control->getArrangementChannel(), 2);

    // Given as text and still read as the number 16.
    settings.setValue (IDs::ArrangementSwitchMidiChannel, "16");
    settings.setValue (IDs::SceneSwitchMidiChannel, 3);
    EXPECT_EQ (control->getArrangementChannel(), 16);
    EXPECT_EQ (control->getSceneChannel(), 3);

    control = nullptr;
    settings.setValue (IDs::SceneSwitchMidiChannel, 4); // no longer listening
}

namespace
{
class KorvelMidiControlWithArrangements : public ArrangementManagerTest
{
protected:
    // The constructor runs before gtest calls SetUp(), so the fake ports are already registered by
    // then.
    KorvelMidiControlWithArrangements() { platformSeams.set<MidiInputPorts> (&inputs); }

    FakeMidiInputPorts inputs;
};
} // namespace

TEST_F (KorvelMidiControlWithArrangements, TheArrangementManagerLearnsAndSwitchesByWhatAnInputPlays)
{
    bindArrangementsWithScenes ({ 1, 1 });
    inputs.plug ("Keys");
    KorvelMidiControl control (*engine);
    // The first scan opens "Keys"; a note played before it would not be heard.
    advance (KorvelMidiControl::scanIntervalMs);

    // Arms learning for the second arrangement. The next note is stored as its assignment,
    // prefixed with the input's name, and does not switch, so the current arrangement stays 0.
    arrangements().listenForMidiAssignment (managerNode.getChild (1));
    inputs.play ("Keys", noteOn);
    settle();
    EXPECT_TRUE (managerNode.getChild (1)[IDs::MidiAssignment].toString().startsWith ("Keys;"));
    EXPECT_EQ (currentArrangement(), 0);

    // Learning ended with the first note, so the same note now acts as a trigger and switches from
    // arrangement 0 to 1.
    inputs.play ("Keys", noteOn);
    settle();
    EXPECT_EQ (currentArrangement(), 1);
}
