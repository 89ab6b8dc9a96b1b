#include "core/ModelIDs.h"
#include "outputs/KorvelOscControl.h"
#include "outputs/OscBundle.h"
#include "outputs/OscUdpSender.h"
#include "support/ArrangementManagerTest.h"
#include "support/PeerProcess.h"

#include <atomic>
#include <cmath>
#include <random>
#include <thread>
#include <variant>

namespace
{
using Argument = std::variant<int, float, std::string>;

OscMessage makeMessage (const std::string& address, const std::vector<Argument>& arguments)
{
    OscMessage message (address);

    for (auto& argument : arguments)
    {
        if (auto* i = std::get_if<int> (&argument))
            message.addInt32 (*i);
        else if (auto* f = std::get_if<float> (&argument))
            message.addFloat32 (*f);
        else
            message.addString (std::get<std::string> (argument));
    }

    return message;
}

/** Remote control on a port of the system's choosing, sent real datagrams over loopback. */
class OscControlTest : public ArrangementManagerTest,
                       private juce::ValueTree::Listener
{
protected:
    void SetUp() override
    {
        ArrangementManagerTest::SetUp();
        control = std::make_unique<KorvelOscControl> (*engine, 0);
        ASSERT_GT (control->getBoundPort(), 0);
        project->getTree().addListener (this);
    }

    void TearDown() override
    {
        control = nullptr;
        ArrangementManagerTest::TearDown();
    }

    void send (const std::string& address, const std::vector<Argument>& arguments = {})
    {
        ASSERT_TRUE (sender.sendTo (makeMessage (address, arguments), "127.0.0.1", control->getBoundPort()));
    }

    void sendBytes (const void* data, int size)
    {
        juce::DatagramSocket socket;
        ASSERT_EQ (socket.write ("127.0.0.1", control->getBoundPort(), data, size), size);
    }

    bool globalMute() { return (bool) project->getTree()[IDs::GlobalMute]; }

    /**
        Returns once everything sent before has been handled, switches
        included: a flip of the global mute sent after it has arrived, and the
        requests posted on the way have run.
    */
    void sync()
    {
        const auto mute = ! globalMute();
        send ("/global/mute", { mute ? 1 : 0 });
        ASSERT_TRUE (testing_support::runMessageLoopUntil ([&] { return globalMute() == mute; }));
        settle();
    }

    juce::ValueTree scene (int number) { return arrangementNode().getChild (number - 1); }

    /** Every change message on a scene node so far, as "title property". */
    juce::StringArray sceneMessages;

    /** Every change of the project's global mute so far. */
    std::vector<bool> muteChanges;

    std::unique_ptr<KorvelOscControl> control;
    OscUdpSender sender;

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override
    {
        if (property == IDs::GlobalMute)
            muteChanges.push_back ((bool) tree[property]);
        else if (tree.hasType (IDs::SCENE))
            sceneMessages.add (tree[IDs::Title].toString() + " " + property.toString());
    }
};
} // namespace

TEST_F (OscControlTest, GlobalMuteFollowsAnInt)
{
    send ("/global/mute", { 1 });
    ASSERT_TRUE (testing_support::runMessageLoopUntil ([&] { return globalMute(); }));
    settle();
    EXPECT_TRUE (flags().globalMute.load());

    send ("/global/mute", { 0 });
    ASSERT_TRUE (testing_support::runMessageLoopUntil ([&] { return ! globalMute(); }));

    send ("/global/mute", { -3 });
    ASSERT_TRUE (testing_support::runMessageLoopUntil ([&] { return globalMute(); }));
    EXPECT_EQ (muteChanges, (std::vector<bool> { true, false, true }));
}

TEST_F (OscControlTest, IgnoresWhatIsNotExactlyAnAddressWithItsArguments)
{
    const std::pair<std::string, std::vector<Argument>> ignored[] = {
        { "/global/mute", { 1.0f } }, { "/global/mute", { std::string ("1") } },
        { "/global/mute", { 1, 1 } }, { "/global/mute", {} },
        { "/Global/mute", { 1 } },    { "/global/mut?", { 1 } },
        { "/global/*", { 1 } },
    };

    // Each would mute when taken; the unmute after it would then show as a change.
    for (auto& [address, arguments] : ignored)
    {
        send (address, arguments);
        send ("/global/mute", { 0 });
    }

    OscBundle bundle;
    bundle.addElement (std::make_unique<OscMessage> (makeMessage ("/global/mute", { 1 })));
    std::vector<std::uint8_t> bytes (bundle.getEncodedSize());
    bundle.encode (bytes.data(), bytes.size());
    sendBytes (bytes.data(), (int) bytes.size());
    send ("/global/mute", { 0 });

    const char junk[] = "/global/mute\0\0\0\0,i\0\0\0\0"; // the int is cut off
    sendBytes (junk, 18);
    sendBytes ("#bundle", 7);

    send ("/global/mute", { 1 });
    ASSERT_TRUE (testing_support::runMessageLoopUntil ([&] { return globalMute(); }));
    EXPECT_EQ (muteChanges, (std::vector<bool> { true }));
}

TEST_F (OscControlTest, SceneNumbersCountFromOneAsIntsOrTruncatedFloats)
{
    bindArrangementsWithScenes ({ 3 });

    const std::pair<std::vector<Argument>, int> cases[] = {
        { { 1 }, 0 },     { { 2.9f }, 1 }, { { 3, 1 }, 2 },   { { std::string ("2") }, -1 },
        { { 0 }, -1 },    { { 4 }, -1 },   { { -0.5f }, -1 }, { { std::nanf ("") }, -1 },
        { { 3e9f }, -1 }, { {}, -1 },
    };

    for (auto& [arguments, expected] : cases)
    {
        arrangementNode().setProperty (IDs::CurrentScene, 1, nullptr);
        send ("/scene", arguments);
        sync();
        EXPECT_EQ (currentScene(), expected == -1 ? 1 : expected) << ::testing::PrintToString (expected);
    }
}

TEST_F (OscControlTest, NextAndPreviousWrapRound)
{
    bindArrangementsWithScenes ({ 3, 2 });

    const std::tuple<std::string, int, int> scenes[] = {
        { "/scene/next", 0, 1 },     { "/scene/next", 2, 0 },      { "/scene/previous", 0, 2 },
        { "/scene/previous", 2, 1 }, { "/scene/previous", -1, 2 },
    };

    for (auto& [address, from, to] : scenes)
    {
        arrangementNode().setProperty (IDs::CurrentScene, from, nullptr);
        send (address);
        sync();
        EXPECT_EQ (currentScene(), to) << address << " from " << from;
    }

    const std::tuple<std::string, std::vector<Argument>, int> arrangementSwitches[] = {
        { "/arrangement", { 2 }, 1 },   { "/arrangement/next", {}, 0 },  { "/arrangement/previous", {}, 1 },
        { "/arrangement", { 3 }, 1 },   { "/arrangement", { 1.5f }, 0 }, { "/arrangement/next", {}, 1 },
        { "/arrangement/next", {}, 0 },
    };

    for (auto& [address, arguments, to] : arrangementSwitches)
    {
        send (address, arguments);
        sync();
        EXPECT_EQ (currentArrangement(), to) << address;
        EXPECT_EQ ((int) managerNode[IDs::CurrentArrangement], to) << address;
    }
}

// "Song, then part" and "part, then song" from one button: each scene switches in the arrangement current when it
// was asked for, whether the two come in one take or two.
TEST_F (OscControlTest, ASceneSwitchesInTheArrangementItWasAskedAfter)
{
    bindArrangementsWithScenes ({ 3, 3 });

    struct Case
    {
        std::vector<std::pair<std::string, int>> sent;
        int expectedArrangement;
        std::vector<int> expectedScenes; // of each arrangement
    };

    const Case cases[] = {
        { { { "/arrangement", 2 }, { "/scene", 3 } }, 1, { 0, 2 } },
        { { { "/scene", 3 }, { "/arrangement", 2 } }, 1, { 2, 0 } },
        { { { "/scene", 2 }, { "/arrangement", 2 }, { "/scene", 3 } }, 1, { 1, 2 } },
    };

    for (const auto& c : cases)
    {
        managerNode.setProperty (IDs::CurrentArrangement, 0, nullptr);

        for (auto arrangement : managerNode)
            arrangement.setProperty (IDs::CurrentScene, 0, nullptr);

        settle();

        for (const auto& [address, number] : c.sent)
            send (address, { number });

        sync();
        SCOPED_TRACE (c.sent.front().first + " first");
        EXPECT_EQ (currentArrangement(), c.expectedArrangement);
        EXPECT_EQ ((int) managerNode.getChild (0)[IDs::CurrentScene], c.expectedScenes[0]);
        EXPECT_EQ ((int) managerNode.getChild (1)[IDs::CurrentScene], c.expectedScenes[1]);
        EXPECT_EQ (arrangements().getArrangement().getCurrentScene(),
                   arrangements().getArrangement().getScene (c.expectedScenes[1]));
    }
}

namespace
{
/** Counts the switches of arrangement and of scene below the arrangement manager's node. */
struct SwitchCount final : juce::ValueTree::Listener
{
    explicit SwitchCount (juce::ValueTree watched) : tree (std::move (watched)) { tree.addListener (this); }
    ~SwitchCount() override { tree.removeListener (this); }

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override
    {
        count += property == IDs::CurrentScene || property == IDs::CurrentArrangement ? 1 : 0;
    }

    juce::ValueTree tree;
    int count = 0;
};
} // namespace

// Floods of 2 to 5,000 switches handed over from another thread, as the receiving thread hands them, while the
// message thread takes them as they come: however the takes fall, each flood ends on the song and part its last two
// requests ask for, no request makes more than one switch, and nothing switches once they are carried out.
TEST_F (OscControlTest, FloodsHandedOverWhileTheyAreTakenEndOnTheirLastRequests)
{
    bindArrangementsWithScenes ({ 4, 4 });
    settle();
    SwitchCount switches { managerNode };

    for (unsigned seed = 1; seed <= 100; ++seed)
    {
        std::mt19937 random (seed);
        const auto size = (int) std::lround (
            std::exp (std::uniform_real_distribution<double> (std::log (2.0), std::log (5000.0)) (random)));
        const auto song = 1 + (int) (random() % 2), part = 1 + (int) (random() % 4);
        std::vector<OscControlCommand> requests;
        using Kind = OscControlCommand::Kind;

        for (int i = 0; i < size - 2; ++i)
        {
            switch (random() % 6)
            {
                case 0: requests.push_back ({ Kind::scene, (int) (random() % 4), 0 }); break;
                case 1: requests.push_back ({ Kind::sceneNext, 0, 0 }); break;
                case 2: requests.push_back ({ Kind::scenePrevious, 0, 0 }); break;
                case 3: requests.push_back ({ Kind::arrangement, (int) (random() % 2), 0 }); break;
                case 4: requests.push_back ({ Kind::arrangementNext, 0, 0 }); break;
                default: requests.push_back ({ Kind::arrangementPrevious, 0, 0 }); break;
            }
        }

        requests.push_back ({ Kind::arrangement, song - 1, 0 });
        requests.push_back ({ Kind::scene, part - 1, 0 });

        const auto before = switches.count;
        std::atomic<bool> handedOver { false };
        std::thread receiving (
            [&]
            {
                // Now and then it lets the message thread in, as a busy machine would.
                for (size_t i = 0; i < requests.size(); ++i)
                {
                    control->handOver (requests[i]);

                    if (i % 64 == 63)
                        std::this_thread::yield();
                }

                handedOver = true;
            });

        while (! handedOver)
            settle();

        receiving.join();
        settle();
        const auto made = switches.count - before;
        const auto where = "flood " + std::to_string (seed) + " of " + std::to_string (size);

        EXPECT_EQ (currentArrangement(), song - 1) << where;
        EXPECT_EQ (currentScene(), part - 1) << where;
        EXPECT_LE (made, size) << where;
        settle();
        EXPECT_EQ (switches.count - before, made) << where << ": a switch after the requests were carried out";
    }
}

TEST_F (OscControlTest, WithoutScenesNextAndPreviousDoNothing)
{
    bindArrangementsWithScenes ({ 1 });
    arrangements().getArrangement().removeScene (0);
    ASSERT_EQ (arrangementNode().getNumChildren(), 0);

    send ("/scene/next");
    send ("/scene/previous");
    send ("/scene/send/initialisers");
    sync();
    EXPECT_EQ (currentScene(), -1);
}

TEST_F (OscControlTest, SceneFlagsAreSetAtOnceOnSceneNAndClearTheOtherFlag)
{
    bindArrangementsWithScenes ({ 3 });

    send ("/scene/alwaysactive", { 2, 1 });
    sync();
    EXPECT_EQ (scene (2)[IDs::IsGlobal], juce::var (1));
    EXPECT_FALSE ((bool) scene (2)[IDs::IgnoreGlobalScenes]);

    send ("/scene/exclusive", { 2.0f, 1 });
    sync();
    EXPECT_EQ (scene (2)[IDs::IgnoreGlobalScenes], juce::var (1));
    EXPECT_FALSE ((bool) scene (2)[IDs::IsGlobal]);

    send ("/scene/alwaysactive", { 2, 0 }); // clearing one flag leaves the other
    sync();
    EXPECT_EQ (scene (2)[IDs::IsGlobal], juce::var (0));
    EXPECT_EQ (scene (2)[IDs::IgnoreGlobalScenes], juce::var (1));

    sceneMessages.clear();
    send ("/scene/alwaysactive", { 4, 1 });
    send ("/scene/alwaysactive", { 0, 1 });
    send ("/scene/exclusive", { 1 });
    send ("/scene/exclusive", { 1, std::string ("1") });
    sync();
    EXPECT_TRUE (sceneMessages.isEmpty()) << sceneMessages.joinIntoString (", ");
    EXPECT_FALSE (undo()->canUndo());
}

// Sent by another OSC implementation (liblo's oscsend) and as bytes written out here, as a sender gets them wrong.
TEST_F (OscControlTest, AMessageItCannotTakeIsToldOnceForEachAddressWithAnExampleThatWorks)
{
    bindArrangementsWithScenes ({ 3 });
    const auto port = std::to_string (control->getBoundPort());
    const juce::String sentTo ("oscsend localhost " + port + " ");
    const auto oscsend = [&] (std::vector<std::string> message)
    {
        message.insert (message.begin(), { "oscsend", "127.0.0.1", port });
        ASSERT_TRUE (PeerProcess::run (message).has_value())
            << "liblo's oscsend is needed (scripts/setup installs liblo-tools)";
    };

    const auto lastMessage = [&] { return alerts.shown.empty() ? juce::String() : alerts.shown.back().message; };

    // The flag left out: said at once, with what the address takes and a message that has it right.
    oscsend ({ "/scene/alwaysactive", "i", "2" });
    ASSERT_TRUE (testing_support::runMessageLoopUntil ([&] { return alerts.shown.size() == 1; }));
    EXPECT_EQ (alerts.shown[0].title, "Remote Control Message Ignored");
    EXPECT_TRUE (lastMessage().contains ("\"/scene/alwaysactive\" with the arguments \"i\"")) << lastMessage();
    EXPECT_TRUE (lastMessage().contains ("two numbers, the scene counted from 1 and then the flag")) << lastMessage();
    EXPECT_FALSE ((bool) scene (2)[IDs::IsGlobal]);

    // The example in it, run as it stands, sets the flag.
    const auto example =
        lastMessage().fromFirstOccurrenceOf (sentTo, false, false).upToFirstOccurrenceOf ("\n", false, false);
    ASSERT_EQ (example, "/scene/alwaysactive ii 2 1");
    std::vector<std::string> words;

    for (const auto& word : juce::StringArray::fromTokens (example, false))
        words.push_back (word.toStdString());

    oscsend (words);
    ASSERT_TRUE (testing_support::runMessageLoopUntil ([&] { return (int) scene (2)[IDs::IsGlobal] == 1; }));

    // The same mistake again, or another at the same address, is not said again; another address's is.
    oscsend ({ "/scene/alwaysactive", "i", "2" });
    oscsend ({ "/scene/alwaysactive", "s", "2" });
    oscsend ({ "/scene/exclusive", "f", "2" });
    sync();
    ASSERT_EQ (alerts.shown.size(), 2u);
    EXPECT_TRUE (lastMessage().contains ("\"/scene/exclusive\" with the arguments \"f\"")) << lastMessage();
    EXPECT_TRUE (lastMessage().contains (sentTo + "/scene/exclusive ii 2 1")) << lastMessage();

    const std::tuple<std::vector<std::string>, const char*> wrongForms[] = {
        { { "/global/mute", "f", "1" }, "exactly one int32, 1 to mute and 0 to unmute" },
        { { "/scene" }, "\"/scene\" with no arguments: it takes one number, the scene counted from 1" },
        { { "/arrangement", "s", "2" }, "/arrangement i 2" },
    };

    for (const auto& [message, expected] : wrongForms)
    {
        const auto before = alerts.shown.size();
        oscsend (message);
        oscsend (message);
        sync();
        ASSERT_EQ (alerts.shown.size(), before + 1) << message[0];
        EXPECT_TRUE (lastMessage().contains (expected)) << lastMessage();
    }

    // Addresses it does not answer are told once, with those it does.
    auto before = alerts.shown.size();
    oscsend ({ "/scene/alwaysActive", "ii", "2", "1" });
    oscsend ({ "/1/fader1", "f", "0.5" });
    sync();
    ASSERT_EQ (alerts.shown.size(), before + 1);
    EXPECT_TRUE (lastMessage().contains ("ignored \"/scene/alwaysActive\": it answers only these addresses"))
        << lastMessage();
    EXPECT_TRUE (lastMessage().contains ("/scene/alwaysactive, /scene/exclusive")) << lastMessage();

    // An address followed by bytes that are no message: told once, the address's bytes kept out of it.
    before = alerts.shown.size();
    const char cutShort[] = "/global/mute\0\0\0\0,i\0\0\0\0"; // the int is missing
    sendBytes (cutShort, 18);
    sendBytes ("/scene\0\0,i\0\0", 12);
    sync();
    ASSERT_EQ (alerts.shown.size(), before + 1);
    EXPECT_TRUE (lastMessage().contains ("a datagram that is not an OSC message it can read")) << lastMessage();

    // None of it asked anything of the user (a notice takes neither keys nor menus), nor changed anything but the one
    // flag.
    EXPECT_EQ (alerts.numTold, (int) alerts.shown.size());
    EXPECT_EQ (alerts.getNumOpen(), 0);
    EXPECT_FALSE ((bool) scene (2)[IDs::IgnoreGlobalScenes]);
    EXPECT_EQ (currentScene(), 0);
}

TEST_F (OscControlTest, TheCurrentSceneSendsItsInitialisersOrExitMessagesAtOnce)
{
    bindArrangementsWithScenes ({ 3 });
    arrangementNode().setProperty (IDs::CurrentScene, 1, nullptr);
    settle();
    sceneMessages.clear();

    send ("/scene/send/initialisers");
    send ("/scene/send/exitmessages");
    sync();
    EXPECT_EQ (sceneMessages, juce::StringArray ({ "A2 SendInitialisers", "A2 SendExitMessages" }));
}

TEST_F (OscControlTest, NoDatagramEndsItAndItStillAnswersAfterAFloodOfMutatedOnes)
{
    bindArrangementsWithScenes ({ 3 });

    // Address "/" and the byte 0xAF, no arguments: the framework's OSC reader copied it with a length of -1.
    sendBytes ("/\xaf\0\0,\0\0\0", 8);
    sync();

    std::vector<std::vector<std::uint8_t>> seeds;
    const auto encoded = [&] (const OscContent& packet)
    {
        std::vector<std::uint8_t> bytes (packet.getEncodedSize());
        packet.encode (bytes.data(), bytes.size());
        seeds.push_back (bytes);
    };

    for (const auto& [address, arguments] : std::vector<std::pair<std::string, std::vector<Argument>>> {
             { "/scene", { 2 } },
             { "/scene/alwaysactive", { 2, 1.0f } },
             { "/scene/exclusive", { 1, 0 } },
             { "/scene/next", {} },
             { "/arrangement", { 1.5f } },
             { "/global/mute", { 1 } },
             { "/scene/send/initialisers", { std::string ("with a string"), 3.0f, -1 } } })
        encoded (makeMessage (address, arguments));

    OscBundle bundle;
    bundle.addElement (std::make_unique<OscMessage> (makeMessage ("/scene", { 1 })));
    encoded (bundle);

    // Bytes flipped, datagrams cut short or lengthened, type tags and sizes swapped for others.
    std::mt19937 random (20261214);
    const auto pick = [&] (std::size_t n) { return std::uniform_int_distribution<std::size_t> (0, n - 1) (random); };
    juce::DatagramSocket socket;
    int marker = 1000;

    for (int batch = 0; batch < 1000; ++batch)
    {
        for (int i = 0; i < 100; ++i)
        {
            auto bytes = seeds[pick (seeds.size())];

            for (auto edits = 1 + pick (4); edits > 0; --edits)
            {
                switch (pick (5))
                {
                    case 0: bytes[pick (bytes.size())] ^= (std::uint8_t) (1u << pick (8)); break;
                    case 1: bytes[pick (bytes.size())] = (std::uint8_t) pick (256); break;
                    case 2: bytes.resize (1 + pick (bytes.size())); break;
                    case 3: bytes.resize (bytes.size() + 1 + pick (16), (std::uint8_t) pick (256)); break;
                    default: bytes[pick (bytes.size())] = (std::uint8_t) "ifsSbhtdcrmTFNI[]x\0\xff"[pick (20)]; break;
                }
            }

            ASSERT_EQ (socket.write ("127.0.0.1", control->getBoundPort(), bytes.data(), (int) bytes.size()),
                       (int) bytes.size());
        }

        // Each batch is read before the next goes: a flag set to a number no mutation makes comes back.
        ++marker;
        send ("/scene/alwaysactive", { 3, marker });
        ASSERT_TRUE (testing_support::runMessageLoopUntil ([&] { return (int) scene (3)[IDs::IsGlobal] == marker; }))
            << "no answer after batch " << batch;
    }

    arrangementNode().setProperty (IDs::CurrentScene, 0, nullptr);
    send ("/scene", { 3 });
    sync();
    EXPECT_EQ (currentScene(), 2);
}

TEST_F (OscControlTest, ThePortIsItsAlone)
{
    juce::DatagramSocket other (false);
    EXPECT_FALSE (other.bindToPort (control->getBoundPort()));

    // And a port held by another program leaves a second control deaf, which the user is told on screen.
    KorvelOscControl second (*engine, control->getBoundPort());
    EXPECT_EQ (second.getBoundPort(), -1);
    advance (1);
    ASSERT_EQ (alerts.shown.size(), 1u);
    EXPECT_EQ (alerts.numTold, 1) << "a notice that takes neither the keys nor the menus";
    EXPECT_EQ (alerts.shown[0].title, "Remote Control Off");
    EXPECT_TRUE (alerts.shown[0].message.contains ("UDP port " + juce::String (control->getBoundPort())))
        << alerts.shown[0].message;
}

// The program's port, to which another OSC implementation (liblo's oscsend) sends.
TEST_F (OscControlTest, ListensOnPort8888ByDefault)
{
    bindArrangementsWithScenes ({ 3 });
    control = nullptr;
    KorvelOscControl onDefaultPort (*engine);

    if (onDefaultPort.getBoundPort() == -1)
        GTEST_SKIP() << "UDP port 8888 is taken by another program on this machine";

    ASSERT_EQ (onDefaultPort.getBoundPort(), 8888);
    const auto oscsend = [] (std::vector<std::string> message)
    {
        message.insert (message.begin(), { "oscsend", "127.0.0.1", "8888" });
        ASSERT_TRUE (PeerProcess::run (message).has_value());
    };

    oscsend ({ "/scene", "i", "2" });
    EXPECT_TRUE (testing_support::runMessageLoopUntil ([&] { return currentScene() == 1; }));

    arrangementNode().setProperty (IDs::CurrentScene, 0, nullptr);
    oscsend ({ "/scene/previous" });
    EXPECT_TRUE (testing_support::runMessageLoopUntil ([&] { return currentScene() == 2; }));

    oscsend ({ "/global/mute", "i", "1" });
    EXPECT_TRUE (testing_support::runMessageLoopUntil ([&] { return globalMute(); }));
}
