// Scenes and arrangements switched in the running program, its windows
// showing them. Whatever the remote control is asked and however late the
// message thread takes the requests, each take makes at most the switches it
// asks for, the program ends on what the last requests asked and then makes
// no switch of its own, and the windows show what the model holds. Whichever
// way a scene is switched, the scene left sends its exit messages before the
// scene made current its initialisers. Requests are handed over as the
// receiving thread hands them, and taken when the test lets the message loop
// run.

#include "app/ApplicationTest.h"
#include "app/ScenesAtThePort.h"
#include "app/ToolbarComponent.h"
#include "model/ArrangementManager.h"
#include "outputs/OscMessage.h"
#include "support/TemporaryFolder.h"
#include "ui/scene/ArrangementComponent.h"
#include "ui/scene/ArrangementToolbarComponent.h"
#include "ui/scene/SceneComponent.h"
#include "ui/sidebar/SceneListComponent.h"

#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace
{
using testing_support::ControllerSet;
using testing_support::MidiBytes;
using Kind = OscControlCommand::Kind;

constexpr int numArrangements = 2, numScenes = 4;

/** Scene s of arrangement a (both from 0) sets this controller to 100 as it starts and to 0 as it stops. */
int controllerOf (int arrangement, int scene) { return 20 + numScenes * arrangement + scene; }

MidiBytes starts (int arrangement, int scene)
{
    return ControllerSet { controllerOf (arrangement, scene), 100 }.bytes();
}
MidiBytes stops (int arrangement, int scene) { return ControllerSet { controllerOf (arrangement, scene), 0 }.bytes(); }

/** A mapping output that switches to the second scene when it is sent by hand, as the scene-switch output does. */
const juce::String switchToSecondScene = "<MAPPINGOUTPUT UniqueId=\"1765800009999\" Mute=\"0\" Solo=\"0\" Name=\"\" "
                                         "Initialiser=\"0\" ExitMessage=\"0\" OutputValue=\"1\">"
                                         "<SCENESWITCHOUTPUT SceneToSwitchTo=\"2\" Mute=\"0\" Solo=\"0\"/>"
                                         "</MAPPINGOUTPUT>";

/** Two songs of four parts, the first part of each current; the last part of the first song can switch. */
juce::String twoSongsOfFourParts()
{
    juce::StringArray arrangements;

    for (int a = 0; a < numArrangements; ++a)
    {
        juce::String scenes;

        for (int s = 0; s < numScenes; ++s)
            scenes << testing_support::sceneAtThePort (
                "Song " + juce::String (a + 1) + " Part " + juce::String (s + 1), 1765800001000 + 100 * a + 10 * s,
                ControllerSet { controllerOf (a, s), 100 }, ControllerSet { controllerOf (a, s), 0 },
                a == 0 && s == numScenes - 1 ? switchToSecondScene : juce::String());

        arrangements.add ("<ARRANGEMENT Name=\"Song " + juce::String (a + 1) + "\" NumScenes=\"" +
                          juce::String (numScenes) + "\" CurrentScene=\"0\">" + scenes + "</ARRANGEMENT>");
    }

    return testing_support::projectOfArrangements (arrangements);
}

class RemoteControlSwitchTest : public ApplicationTest,
                                private juce::ValueTree::Listener
{
protected:
    void SetUp() override
    {
        storeSettings ({ { IDs::ConsentToCrashReports, CrashReporter::consentDeclined } });
        const auto file = folder.getChildFile ("Show.korvel");
        ASSERT_TRUE (file.replaceWithText (twoSongsOfFourParts()));
        start (file.getFullPathName().quoted());

        ASSERT_NE (app->getMainWindow(), nullptr);
        component = app->getMainWindow()->getMainComponent();
        ASSERT_NE (component, nullptr);
        list = testing_support::findChild<SceneListComponent> (*component);
        area = dynamic_cast<ArrangementComponent*> (&component->getArrangementView());
        ASSERT_NE (list, nullptr);
        ASSERT_NE (area, nullptr);

        root = app->getProjectTree();
        root.addListener (this);
        EXPECT_EQ (port.takeNew (engine()), std::vector<MidiBytes> { starts (0, 0) }) << "the show's opening";
    }

    void TearDown() override
    {
        root.removeListener (this);
        ApplicationTest::TearDown();
    }

    /** Hands a request over as the receiving thread does; numbers count from 1, as sent. */
    void hand (Kind kind, int number = 1) { app->getOscControl()->handOver ({ kind, number - 1, 0 }); }

    /** Lets the message loop run until nothing is left for it: it takes what waits, and the windows follow. */
    int take()
    {
        takeStartedAt = switches;
        testing_support::pumpMessages();
        return switches - takeStartedAt;
    }

    int currentArrangement() { return engine().arrangements().getCurrentArrangementIndex(); }
    int currentScene() { return (int) engine().arrangements().getCurrentArrangementTree()[IDs::CurrentScene]; }

    /** The list's row, the header's scene, the canvas shown and the arrangement chosen are the model's. */
    void expectShown (const std::string& when)
    {
        const auto scene = engine().arrangements().getCurrentArrangementTree().getChild (currentScene());
        auto& toolbar = component->getToolbar();
        auto* canvas = area->getCurrentSceneComponent();

        EXPECT_EQ (list->getListBox().getSelectedRow(), currentScene()) << when;
        EXPECT_EQ (toolbar.getSceneNameBox().getText(), scene[IDs::Title].toString()) << when;
        EXPECT_TRUE (canvas != nullptr && canvas->getSceneTree() == scene) << when;
        EXPECT_EQ (toolbar.getArrangementToolbar().getSelector().getSelectedId(), currentArrangement() + 1) << when;
    }

    /** What the port is to have sent for the switches made since the last call, in their order. */
    std::vector<MidiBytes> takeExpected() { return std::exchange (expected, {}); }

    testing_support::TemporaryFolder folder;
    testing_support::SentAtThePort port { virtualMidi };
    KorvelComponent* component = nullptr;
    SceneListComponent* list = nullptr;
    ArrangementComponent* area = nullptr;
    juce::ValueTree root;
    int switches = 0;

    /** Set once switches that never ended were cut off. */
    bool cut = false;

private:
    // A switch of scene or arrangement, as it happens: the scene left stops, then the one made current starts;
    // another arrangement starts on its current scene, the one left sending nothing.
    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override
    {
        const auto arrangement = currentArrangement();

        if (property == IDs::CurrentArrangement && node.hasType (IDs::ARRANGEMENTMANAGER))
        {
            expected.push_back (starts (arrangement, currentScene()));
        }
        else if (property == IDs::CurrentScene && node == engine().arrangements().getCurrentArrangementTree())
        {
            expected.push_back (stops (arrangement, lastScene[arrangement])); // each song opens on its first part
            expected.push_back (starts (arrangement, currentScene()));
        }
        else
        {
            return;
        }

        lastScene[arrangement] = currentScene();
        ++switches;

        // Switches that go on for ever keep the message loop to themselves: the scene list, which took part in such a
        // loop, is cut off from the model, so that the test fails rather than hangs.
        if (switches - takeStartedAt > 1000 && ! cut)
        {
            cut = true;
            ADD_FAILURE() << "the program went on switching scenes after what it was asked";
            list->currentArrangementChanged ({});
        }
    }

    std::map<int, int> lastScene; // of each arrangement, by its index
    std::vector<MidiBytes> expected;
    int takeStartedAt = 0;
};
} // namespace

// Floods of every size the remote control may meet (2 to 5,000 requests of scenes and arrangements, named, next
// and previous), taken by the message thread after each request, now and then or only at their end, each ended by
// a song and its part.
TEST_F (RemoteControlSwitchTest, AnyFloodEndsOnWhatItsLastRequestsAskAndTheWindowsShowIt)
{
    constexpr int numFloods = 200, largest = 5000, mostTakes = 50;

    for (int seed = 1; seed <= numFloods && ! cut; ++seed)
    {
        std::mt19937 random ((std::mt19937::result_type) seed);
        const auto logUniform = [&] (int from, int to)
        {
            return (int) std::lround (
                std::exp (std::uniform_real_distribution<double> (std::log (from), std::log (to)) (random)));
        };

        const auto size = logUniform (2, largest);
        const auto takeEvery =
            logUniform (std::max (1, size / mostTakes), largest); // requests between takes, on average
        const auto song = std::uniform_int_distribution<int> (1, numArrangements) (random);
        const auto part = std::uniform_int_distribution<int> (1, numScenes) (random);
        const auto where = "flood " + std::to_string (seed) + " of " + std::to_string (size) + " requests";
        int takes = 0;

        const auto takeAndCheck = [&]
        {
            ++takes;
            EXPECT_LE (take(), 3) << where << ": a take makes a switch of scene, of arrangement and of scene at most";
            expectShown (where);
        };

        for (int i = 0; i < size - 2 && ! cut; ++i)
        {
            switch (std::uniform_int_distribution<int> (0, 5) (random))
            {
                case 0: hand (Kind::scene, std::uniform_int_distribution<int> (1, numScenes) (random)); break;
                case 1: hand (Kind::sceneNext); break;
                case 2: hand (Kind::scenePrevious); break;
                case 3:
                    hand (Kind::arrangement, std::uniform_int_distribution<int> (1, numArrangements) (random));
                    break;
                case 4: hand (Kind::arrangementNext); break;
                default: hand (Kind::arrangementPrevious); break;
            }

            if (std::uniform_int_distribution<int> (1, takeEvery) (random) == 1)
                takeAndCheck();
        }

        hand (Kind::arrangement, song);
        hand (Kind::scene, part);
        takeAndCheck();

        ASSERT_FALSE (cut) << where;
        EXPECT_EQ (take(), 0) << where << ": nothing is switched once the requests have been carried out";
        EXPECT_EQ (currentArrangement(), song - 1) << where;
        EXPECT_EQ (currentScene(), part - 1) << where;
        expectShown (where + ", at its end");
        ASSERT_EQ (port.takeNew (engine()), takeExpected())
            << where << " in " << takes << " takes: each scene left stops before the next starts, nothing else";
    }
}

namespace
{
/** One request, and whether the message thread takes what waits after it. */
struct Handed
{
    Kind kind;
    int number;
    bool takenAfter;
};

struct Burst
{
    const char* name;
    std::vector<Handed> requests;
};

class ThreeRequestBurstTest : public RemoteControlSwitchTest,
                              public ::testing::WithParamInterface<Burst>
{
};
} // namespace

// A desk's "part 2, then song 2, part 4" in one burst ends on part 4 of song 2 however late each request is taken.
TEST_P (ThreeRequestBurstTest, EndsOnTheLastSceneOfTheArrangementAskedHoweverLateItIsTaken)
{
    for (const auto& request : GetParam().requests)
    {
        hand (request.kind, request.number);

        if (request.takenAfter)
            take();
    }

    take();
    EXPECT_EQ (currentArrangement(), 1);
    EXPECT_EQ (currentScene(), 3);
    EXPECT_EQ ((int) engine().arrangements().getArrangementManagerTree().getChild (0)[IDs::CurrentScene], 1)
        << "part 2 of the first song stays current there";
    expectShown ("after the burst");

    // Part 2 of song 1 starts, song 2 starts on its first part, then that part stops and part 4 starts.
    EXPECT_EQ (port.takeNew (engine()),
               (std::vector<MidiBytes> { stops (0, 0), starts (0, 1), starts (1, 0), stops (1, 0), starts (1, 3) }));
}

INSTANTIATE_TEST_SUITE_P (
    Takes, ThreeRequestBurstTest,
    ::testing::Values (
        Burst { "AllAtOnce",
                { { Kind::scene, 2, false }, { Kind::arrangement, 2, false }, { Kind::scene, 4, false } } },
        Burst { "ArrangementTakenLate",
                { { Kind::scene, 2, true }, { Kind::arrangement, 2, false }, { Kind::scene, 4, false } } },
        Burst { "LastSceneTakenLate",
                { { Kind::scene, 2, false }, { Kind::arrangement, 2, true }, { Kind::scene, 4, false } } },
        Burst { "EachTakenAlone",
                { { Kind::scene, 2, true }, { Kind::arrangement, 2, true }, { Kind::scene, 4, false } } }),
    [] (const auto& info) { return std::string (info.param.name); });

namespace
{
class SceneSwitchOrderTest;

struct Way
{
    const char* name;
    std::function<void (SceneSwitchOrderTest&)> switchToSecondScene;
};

class SceneSwitchOrderTest : public RemoteControlSwitchTest,
                             public ::testing::WithParamInterface<Way>
{
public:
    void askTheRemoteControl() { hand (Kind::scene, 2); }

    /** A click on the second row, as the list box takes one. */
    void clickTheSecondRow() { list->getListBox().selectRowsBasedOnModifierKeys (1, {}, false); }

    /** The last part's scene-switch output sent by hand, as its tile's button does. */
    void sendTheSceneSwitchOutput()
    {
        engine()
            .arrangements()
            .getCurrentArrangementTree()
            .getChild (numScenes - 1)
            .getChildWithName (IDs::MAPPINGOUTPUTLIST)
            .getChildWithProperty (IDs::UniqueId, (juce::int64) 1765800009999)
            .sendPropertyChangeMessage (IDs::SendMessageButtonPressed);
    }
};
} // namespace

// From the last part to the second: the exit messages of the part left go out before the initialisers of the part
// made current, although it comes later in the list.
TEST_P (SceneSwitchOrderTest, TheSceneLeftStopsBeforeTheSceneMadeCurrentStarts)
{
    hand (Kind::scene, 4);
    take();
    ASSERT_EQ (port.takeNew (engine()), (std::vector<MidiBytes> { stops (0, 0), starts (0, 3) }));

    GetParam().switchToSecondScene (*this);
    ASSERT_TRUE (testing_support::runMessageLoopUntil ([&] { return currentScene() == 1; }));
    take();

    EXPECT_EQ (port.takeNew (engine()), (std::vector<MidiBytes> { stops (0, 3), starts (0, 1) }));
    expectShown ("after the switch");
}

INSTANTIATE_TEST_SUITE_P (
    Ways, SceneSwitchOrderTest,
    ::testing::Values (Way { "RemoteControl", [] (SceneSwitchOrderTest& t) { t.askTheRemoteControl(); } },
                       Way { "SceneList", [] (SceneSwitchOrderTest& t) { t.clickTheSecondRow(); } },
                       Way { "SceneSwitchOutput", [] (SceneSwitchOrderTest& t) { t.sendTheSceneSwitchOutput(); } }),
    [] (const auto& info) { return std::string (info.param.name); });

namespace
{
/** A request as a desk sends it: an address and its int32s. */
struct Sent
{
    std::string address;
    std::vector<int> numbers;

    /** The datagram, as OSC 1.0 lays it out: the address and the type tags, each padded to four bytes, the ints. */
    std::vector<char> datagram() const
    {
        const auto padded = [] (std::string text)
        {
            text.resize ((text.size() / 4 + 1) * 4, '\0');
            return text;
        };

        auto bytes = padded (address) + padded ("," + std::string (numbers.size(), 'i'));

        for (const auto number : numbers)
            for (int shift = 24; shift >= 0; shift -= 8)
                bytes.push_back ((char) (std::uint8_t) ((std::uint32_t) number >> shift));

        return { bytes.begin(), bytes.end() };
    }

    /** The request the receiving thread reads from it. */
    OscControlCommand command() const
    {
        OscMessage message (address);

        for (const auto number : numbers)
            message.addInt32 (number);

        return *OscControlCommand::read (message);
    }
};

struct BackToBack
{
    const char* name;
    std::vector<Sent> requests;
    int sceneAfter; // from 0
    std::vector<MidiBytes> sent;
};

void PrintTo (const BackToBack& sequence, std::ostream* out) { *out << sequence.name; }

class BackToBackTest : public RemoteControlSwitchTest,
                       public ::testing::WithParamInterface<BackToBack>
{
protected:
    /** The first part current and nothing muted, as at the start, and what that sent gone. */
    void startAgain()
    {
        root.setProperty (IDs::GlobalMute, false, nullptr);
        engine().arrangements().getCurrentArrangementTree().setProperty (IDs::CurrentScene, 0, nullptr);
        take();
        port.takeNew (engine());
    }
};
} // namespace

// Requests sent back to back act in the order they came, each on what the one before it left: whether they come as
// datagrams to the port, are all handed over before the message thread takes any, or are each taken alone.
TEST_P (BackToBackTest, EachRequestActsOnWhatTheOnesBeforeItLeft)
{
    const auto& sequence = GetParam();
    auto& control = *app->getOscControl();
    juce::DatagramSocket socket;
    int marks = 0;

    const std::pair<const char*, std::function<void()>> ways[] = {
        { "as datagrams",
          [&]
          {
              // Then one that marks the last part exclusive, which sends nothing: once it shows, all before it have
              // been carried out.
              auto requests = sequence.requests;
              requests.push_back ({ "/scene/exclusive", { numScenes, ++marks } });

              for (const auto& request : requests)
              {
                  const auto bytes = request.datagram();
                  ASSERT_EQ (socket.write ("127.0.0.1", control.getBoundPort(), bytes.data(), (int) bytes.size()),
                             (int) bytes.size());
              }

              const auto lastPart = engine().arrangements().getCurrentArrangementTree().getChild (numScenes - 1);
              ASSERT_TRUE (testing_support::runMessageLoopUntil (
                  [&] { return (int) lastPart[IDs::IgnoreGlobalScenes] == marks; }));
              take();
          } },
        { "handed over at once",
          [&]
          {
              for (const auto& request : sequence.requests)
                  control.handOver (request.command());

              take();
          } },
        { "each taken alone",
          [&]
          {
              for (const auto& request : sequence.requests)
              {
                  control.handOver (request.command());
                  take();
              }
          } },
    };

    for (const auto& [way, send] : ways)
    {
        SCOPED_TRACE (way);
        startAgain();
        send();
        EXPECT_EQ (port.takeNew (engine()), sequence.sent);
        EXPECT_EQ (currentScene(), sequence.sceneAfter);
        EXPECT_FALSE ((bool) root[IDs::GlobalMute]);
        expectShown (way);

        // Nothing is left muted: the part's initialiser goes out when asked.
        control.handOver (Sent { "/scene/send/initialisers", {} }.command());
        take();
        EXPECT_EQ (port.takeNew (engine()), std::vector<MidiBytes> { starts (0, sequence.sceneAfter) });
    }
}

INSTANTIATE_TEST_SUITE_P (
    Sequences, BackToBackTest,
    ::testing::Values (
        // The initialisers asked for after a switch are those of the part switched to, not of the part left.
        BackToBack { "InitialisersAfterASwitch",
                     { { "/scene", { 2 } }, { "/scene/send/initialisers", {} } },
                     1,
                     { stops (0, 0), starts (0, 1), starts (0, 1) } },
        // A switch while muted sends nothing, though the mute is lifted at once after it.
        BackToBack { "ASwitchWhileMuted",
                     { { "/global/mute", { 1 } }, { "/scene", { 3 } }, { "/global/mute", { 0 } } },
                     2,
                     {} }),
    [] (const auto& info) { return std::string (info.param.name); });
