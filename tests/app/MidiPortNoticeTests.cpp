#include "app/ApplicationTest.h"
#include "app/CommandIDs.h"
#include "app/MidiPortNotice.h"
#include "outputs/MidiOutputManager.h"
#include "platform/AlsaVirtualMidiDriver.h"
#include "support/FakeMidiSequencer.h"
#include "support/ScopedEnvironment.h"
#include "ui/look/MidiPortComboBox.h"
#include "ui/look/ThemeColours.h"

namespace
{
using State = MidiSequencer::State;

int countNoticeWindows()
{
    int count = 0;

    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* window = dynamic_cast<NoticeWindow*> (juce::Desktop::getInstance().getComponent (i)))
            count += window->isVisible() ? 1 : 0;

    return count;
}

class MidiPortNoticeTest : public ApplicationTest
{
protected:
    // The system's kind of driver, so that the port is made (or not) through the sequencer layer's double.
    void useSystemDriver (MidiSequencer& sequencer)
    {
        systemDriver = std::make_unique<AlsaVirtualMidiDriver> (sequencer);
        platformSeams.set<VirtualMidiDriver> (systemDriver.get());
    }

    std::unique_ptr<AlsaVirtualMidiDriver> systemDriver;
};
} // namespace

TEST_F (MidiPortNoticeTest, WithoutASequencerTheProgramSaysWhyOnceAndItsPortShowsAsUnavailable)
{
    FakeMidiSequencer sequencer ({ State::notLoaded, ENOENT });
    useSystemDriver (sequencer);
    testing::internal::CaptureStdout();
    ASSERT_NE (startShowingMainComponent(), nullptr);
    const auto diagnostics = testing::internal::GetCapturedStdout();

    // The standard output names what really makes the port.
    EXPECT_NE (diagnostics.find ("virtual MIDI port through the ALSA sequencer\n"), std::string::npos) << diagnostics;
    EXPECT_NE (diagnostics.find ("could not create port: 2 (No such file or directory)\n"), std::string::npos);
    EXPECT_EQ (diagnostics.find ("teVirtualMIDI"), std::string::npos);

    auto* notice = app->getMidiPortNotice();
    ASSERT_NE (notice, nullptr);
    EXPECT_EQ (countNoticeWindows(), 1);
    EXPECT_TRUE (notice->isOnDesktop());
    EXPECT_EQ (notice->getName(), "No MIDI Ports");
    EXPECT_EQ (notice->getNotice().getTitle(), "No MIDI Ports");
    EXPECT_TRUE (notice->getNotice().getText().contains ("sudo modprobe snd-seq"));

    // Not modal: the main window goes on taking input, the program goes on as usual.
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_FALSE (notice->isCurrentlyBlockedByAnotherModalComponent());
    EXPECT_FALSE (app->getMainWindow()->isCurrentlyBlockedByAnotherModalComponent());

    auto& content = notice->getNotice();
    content.setSize (NoticeComponent::initialWidth, NoticeComponent::initialHeight);
    testing_support::saveTestImage (testing_support::renderComponent (content), "MidiPortNotice");

    // A project opened later shows no second notice.
    EXPECT_TRUE (invoke (CommandIDs::newProject));
    testing_support::pumpMessages();
    EXPECT_EQ (countNoticeWindows(), 1);

    // Every chooser shows the program's own port as unavailable; sends to it are dropped without error.
    MidiOutputComboBox chooser (engine()); // the running program's ports
    chooser.value = MidiOutputManager::virtualPortName;
    testing_support::pumpMessages();
    EXPECT_TRUE (chooser.isPortMissing());
    EXPECT_EQ (chooser.findColour (juce::ComboBox::textColourId), getColourForId (ColourIds::error));
    engine().midiOutputs().sendMessage (MidiOutputManager::virtualPortIndex,
                                        juce::MidiMessage::controllerEvent (1, 7, 100));

    // "OK" closes it.
    auto* ok = testing_support::findChild<juce::TextButton> (content, "OK");
    ASSERT_NE (ok, nullptr);
    ok->triggerClick();
    testing_support::pumpMessages();
    EXPECT_EQ (app->getMidiPortNotice(), nullptr);
    EXPECT_EQ (countNoticeWindows(), 0);
}

TEST_F (MidiPortNoticeTest, AtAFirstStartTheQuestionsComeOneAfterTheOtherOnceTheNoticeIsClosed)
{
    FakeMidiSequencer sequencer ({ State::notLoaded, ENOENT });
    useSystemDriver (sequencer);
    start(); // the crash-report question was never answered

    // The notice alone first: no question lies over it.
    auto* notice = app->getMidiPortNotice();
    ASSERT_NE (notice, nullptr);
    EXPECT_EQ (openQuestion(), nullptr);

    auto* ok = testing_support::findChild<juce::TextButton> (notice->getNotice(), "OK");
    ASSERT_NE (ok, nullptr);
    ok->triggerClick();
    testing_support::pumpMessages();
    EXPECT_EQ (countNoticeWindows(), 0);

    for (auto [title, button] :
         { std::pair { "Allow Crash Reporting?", "No Thanks" }, std::pair { "Check For Updates?", "No Thanks" } })
    {
        auto* question = openQuestion();
        ASSERT_NE (question, nullptr) << title;
        EXPECT_EQ (question->getName(), title);
        auto* answer = testing_support::findChild<juce::TextButton> (*question, button);
        ASSERT_NE (answer, nullptr);
        answer->triggerClick();
        testing_support::pumpMessages();
    }

    EXPECT_EQ (openQuestion(), nullptr);
}

TEST_F (MidiPortNoticeTest, WithAPortThereIsNoNotice)
{
    ASSERT_NE (startShowingMainComponent(), nullptr);
    EXPECT_TRUE (virtualMidi.hasOpenPort());
    EXPECT_EQ (app->getMidiPortNotice(), nullptr);
    EXPECT_EQ (countNoticeWindows(), 0);

    MidiOutputComboBox chooser (engine()); // the running program's ports
    chooser.value = MidiOutputManager::virtualPortName;
    testing_support::pumpMessages();
    EXPECT_FALSE (chooser.isPortMissing());
}

TEST_F (MidiPortNoticeTest, StartedWithTheMidiDoubleWithoutASequencerThereIsNoNoticeAndThePortSendsToTheDouble)
{
    // As the README's first session, step 4, starts it where there is no sequencer: no notice, the MIDI at the double.
    juce::DatagramSocket watcher;
    ASSERT_TRUE (watcher.bindToPort (0, "127.0.0.1"));
    testing_support::ScopedEnvironment midiDouble ("KORVEL_VIRTUAL_MIDI_DOUBLE",
                                                   std::to_string (watcher.getBoundPort()));
    midiDoubles = KorvelApplication::MidiDoubles::fromEnvironment();
    FakeMidiSequencer sequencer ({ State::notLoaded, ENOENT });
    useSystemDriver (sequencer);
    ASSERT_NE (startShowingMainComponent(), nullptr);

    EXPECT_EQ (app->getMidiPortNotice(), nullptr);
    EXPECT_EQ (countNoticeWindows(), 0);

    engine().midiOutputs().sendMessage (MidiOutputManager::virtualPortIndex,
                                        juce::MidiMessage::controllerEvent (2, 74, 64));
    ASSERT_EQ (watcher.waitUntilReady (true, 10000), 1) << "nothing reached the double";
    juce::uint8 datagram[64] {};
    ASSERT_EQ (watcher.read (datagram, (int) sizeof (datagram), false), 11); // eight bytes of clock, then the message
    EXPECT_EQ (juce::String::toHexString (datagram + 8, 3), "b1 4a 40");
}

// The README's walkthrough has a user export the doubles in the shell the tests then run from: a program a test makes
// takes the test's own port and inputs whatever the environment names.
TEST_F (MidiPortNoticeTest, TheDoublesInTheEnvironmentReachOnlyTheProgramsOwnStartNotOneATestMakes)
{
    juce::DatagramSocket watcher;
    ASSERT_TRUE (watcher.bindToPort (0, "127.0.0.1"));
    const auto port = std::to_string (watcher.getBoundPort());
    testing_support::ScopedEnvironment portDouble ("KORVEL_VIRTUAL_MIDI_DOUBLE", port);
    testing_support::ScopedEnvironment inputDouble ("KORVEL_MIDI_INPUT_DOUBLE", port);
    testing_support::ScopedEnvironment gloves ("KORVEL_DUVER_DISCOVERY_DOUBLE",
                                               "127.0.0.1:" + port + ":" + port + ":" + port);
    ASSERT_NE (startShowingMainComponent(), nullptr);

    engine().midiOutputs().sendMessage (MidiOutputManager::virtualPortIndex,
                                        juce::MidiMessage::controllerEvent (2, 74, 64));
    ASSERT_TRUE (testing_support::runMessageLoopUntil ([this] { return ! virtualMidi.getSentBytes().empty(); }))
        << "the test's own port sent nothing";
    EXPECT_EQ (virtualMidi.getSentBytes().back(), (std::vector<juce::uint8> { 0xb1, 74, 64 }));
    EXPECT_EQ (watcher.waitUntilReady (true, 200), 0) << "the environment's double took the port";
    EXPECT_EQ (&engine().getPlatform<MidiInputPorts>(), &midiInputs) << "the environment's double took the inputs";
}

TEST (MidiPortNotice, NamesTheCauseAndTheFixForEachStateOfTheSequencer)
{
    // Without the sequencer, the way to watch the port's MIDI all the same, as the README's first session gives it.
    const auto* watchTheDouble = "start Korvel with KORVEL_VIRTUAL_MIDI_DOUBLE=9300 in its environment";

    const struct
    {
        MidiSequencer::Status sequencer;
        int portError;
        const char* title;
        std::vector<const char*> says;
    } cases[] = {
        { { State::notLoaded, ENOENT },
          ENOENT,
          "No MIDI Ports",
          { "is not running", "/dev/snd/seq", "sudo modprobe snd-seq", "/etc/modules", watchTheDouble } },
        { { State::notPermitted, EACCES },
          EACCES,
          "No MIDI Ports",
          { "not allowed", "\"audio\" group", "sudo usermod -aG audio $USER", "log out", watchTheDouble } },
        { { State::unusable, EIO },
          EIO,
          "No MIDI Ports",
          { "cannot be opened (Input/output error)", "modprobe snd-seq", "\"audio\" group", watchTheDouble } },
        { { State::available, 0 },
          ENOMEM,
          "No MIDI Port",
          { "(Cannot allocate memory)", "Other MIDI ports can still be used" } },
    };

    for (const auto& c : cases)
    {
        const auto notice = MidiPortNotice::describe (c.sequencer, c.portError);
        SCOPED_TRACE (notice.text);
        EXPECT_EQ (notice.title, c.title);
        EXPECT_TRUE (notice.text.startsWith ("Korvel could not make its MIDI port \"Korvel\""));

        for (auto* part : c.says)
            EXPECT_TRUE (notice.text.contains (part)) << part;

        // A sequencer that is there but would not make the port: the double is no fix for that.
        if (c.sequencer.state == State::available)
        {
            EXPECT_FALSE (notice.text.contains ("KORVEL_VIRTUAL_MIDI_DOUBLE"));
        }
    }
}
