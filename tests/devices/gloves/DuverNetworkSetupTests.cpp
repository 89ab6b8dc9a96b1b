/*
 * Runs the glove network set-up against simulated boards and reads back what each board received.
 * The message lists are first checked on their own, without a board. The fixture then plugs in
 * boards, describes them as a scan would and runs the set-up on a second thread while the test
 * waits. The runs show the order the set-up keeps: board settings for the gloves first, then the
 * Wi-Fi messages glove by glove, and the resets at the end, so a failure on the way leaves the
 * gloves without a reset. The boards, their port names and the stop flag are shared through the
 * fixture.
 */
#include "devices/gloves/DuverNetworkSetup.h"
#include "support/DuverGloveTest.h"
#include "support/GloveWifiChoices.h"

#include <future>

using testing_support::runMessageLoopUntil;

using testing_support::chooseNetwork;

namespace
{
// Turns messages into texts such as /wifi/client/ssid "Stage", so that address, arguments and
// order are compared in one go and a mismatch is readable.
std::vector<std::string> describeAll (const std::vector<OscMessage>& messages)
{
    std::vector<std::string> texts;

    for (auto& m : messages)
        texts.push_back (SimulatedDuverGlove::describe (m));

    return texts;
}

/**
    The 2019 glove's network set-up without a window, against simulated
    boards on pseudo-terminals, run on a thread of its own as the wizard runs
    it.
*/
class DuverNetworkSetupTest : public DuverGloveTest
{
protected:
    void TearDown() override
    {
        // The discovery's probes end with the engine, before the ports they read and the boards behind them go.
        DuverGloveTest::TearDown();
        boards.clear();
    }

    /** Plugs in the next numbered board. */
    SimulatedDuverGlove& plugIn (std::function<void (SimulatedDuverGlove::Options&)> adjust = {})
    {
        // The number is the count of boards before this one is added, so the first board is number
        // 0.
        auto options = numberedBoardOptions (boards.size());

        if (adjust)
            adjust (options);

        boards.push_back (std::make_unique<SimulatedDuverGlove> (options));

        // The serial layer opens only ports the system lists.
        portNames.push_back (boards.back()->getPortName());
        // The whole list is presented, not just the new port, so the boards plugged in earlier
        // stay listed.
        presentSerialDevices (portNames);
        // The reference stays good when more boards are plugged in, since the vector moves the
        // pointers and not the boards. It ends when boards is cleared.
        return *boards.back();
    }

    /** The plugged-in boards as the wizard hands them over after a scan: USB, by port, identity unknown. */
    std::vector<DuverGloveDetails> details() const
    {
        std::vector<DuverGloveDetails> gloves;

        for (auto& board : boards)
        {
            DuverGloveDetails glove;
            glove.settings.connectionType = 1;
            glove.settings.serialPortName = board != nullptr ? board->getPortName() : "/nonexistent/ttyUSB9";
            // The size is read before the push, so names count from 0 and the second board is
            // "Glove 1", the name the failure texts quote.
            glove.settings.deviceName = board != nullptr ? "Glove " + juce::String (gloves.size()) : "Gone";
            gloves.push_back (glove);
        }

        return gloves;
    }

    // Runs the set-up on all plugged-in boards.
    DuverNetworkSetup::Outcome run (const GloveWifiChoice& choice, bool magnetometer = true)
    {
        return run (details(), choice, magnetometer);
    }

    // Runs the set-up on the given list, which may hold gloves that have no board behind them.
    DuverNetworkSetup::Outcome run (std::vector<DuverGloveDetails> gloves, const GloveWifiChoice& choice,
                                    bool magnetometer = true)
    {
        // Each run waits as long as the engine's options say when it starts, as the wizard's do.
        DuverNetworkSetup setup (
            std::make_shared<DuverHelpers::WaitControl> (DuverHelpers::Timeouts::of (engine->getOptions()),
                                                         DuverHelpers::Machine::of (*engine)),
            stop);
        // The captures by reference are sound because get() blocks until the run has ended, and
        // the locals outlive it. The test's own thread is held meanwhile, so no message loop runs
        // on it during a set-up.
        return std::async (std::launch::async, [&] { return setup.run (std::move (gloves), choice, magnetometer); })
            .get();
    }

    /** What the board received from its new name on: the Wi-Fi phase and the reset. */
    static std::vector<std::string> wifiPhase (const SimulatedDuverGlove& board)
    {
        std::vector<std::string> texts;
        bool started = false;

        for (auto& m : board.getReceived())
        {
            // A /name without an argument does not start the phase; the one that carries the new
            // name does. Once set, the flag stays set, so everything received later is included.
            started = started || (m.getAddress() == "/name" && m.getNumArguments() == 1);

            if (started)
                texts.push_back (SimulatedDuverGlove::describe (m));
        }

        return texts;
    }

    std::vector<std::unique_ptr<SimulatedDuverGlove>> boards;
    // Kept in step with boards. A test that clears the boards must clear this too, or ports that
    // are gone would still be listed.
    std::vector<std::string> portNames;
    // Shared with the set-up, which gets it when a run starts. It begins as false, so runs go
    // through unless a test sets it.
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>> (false);
};
} // namespace

// The argument runs against the flag: an enabled magnetometer sends 0, a disabled one 1. The other
// messages are the same either way, with /default first and /apply last.
TEST (DuverNetworkSetupMessages, BoardSettingsSwitchTheMagnetometerOffOnlyWhenDisabled)
{
    for (bool enabled : { true, false })
    {
        EXPECT_EQ (
            describeAll (DuverNetworkSetup::makeSettingsMessages (enabled)),
            (std::vector<std::string> { "/default", "/wifi/throughput false", "/rate/temperature 0.000000",
                                        "/rate/humidity 0.000000", "/auxserial/baud 921600", "/auxserial/rtscts true",
                                        "/auxserial/passthrough true", "/battery/capacity 2600.000000",
                                        enabled ? "/ahrs/magnetometer 0" : "/ahrs/magnetometer 1", "/apply" }));
    }
}

// The index k is the glove's place in the list and gives the send port as 8001 + k, so k = 2
// reports to 8003. It also decides the role, but only in a glove network, where 0 is the host; on
// a router network glove 0 is a client like the others. The hand picks the name. The last
// argument, "Host", shows up only for the client of a glove network.
TEST (DuverNetworkSetupMessages, EachGloveOfTheListGetsItsNetworkRoleAndSendPort)
{
    DuverGloveDetails left, right;
    left.info.hand = "left";
    right.info.hand = "right";

    struct Case
    {
        DuverGloveDetails glove;
        int k;
        GloveWifiChoice choice;
        std::vector<std::string> expected;
    };

    const Case cases[] = {
        // A client of an open router network is sent no key; one with a password gets it.
        { right,
          2,
          chooseNetwork (GloveWifiChoice::routerNetwork, "Stage"),
          { "/name \"Ondo Glove (Right)\"", "/wifi/region 2", "/wifi/mode 1", "/wifi/client/ssid \"Stage\"",
            "/wifi/send/port 8003", "/mute" } },
        { right,
          0,
          chooseNetwork (GloveWifiChoice::routerNetwork, "Stage", "secret words"),
          { "/name \"Ondo Glove (Right)\"", "/wifi/region 2", "/wifi/mode 1", "/wifi/client/ssid \"Stage\"",
            "/wifi/client/key \"secret words\"", "/wifi/send/port 8001", "/mute" } },
        // The host of a glove network broadcasts on band 1 and reports to the first port.
        { left,
          0,
          chooseNetwork (GloveWifiChoice::gloveNetwork, {}, {}, 3),
          { "/name \"Ondo Glove (Left)\"", "/wifi/region 3", "/wifi/ap/band 1", "/wifi/send/port 8001", "/mute" } },
        // A client of the glove network joins the host's network, without a key; an unknown region is Europe.
        { right,
          1,
          chooseNetwork (GloveWifiChoice::gloveNetwork, {}, {}, 7),
          { "/name \"Ondo Glove (Right)\"", "/wifi/region 2", "/wifi/mode 1", "/wifi/client/ssid \"Host\"",
            "/wifi/send/port 8002", "/mute" } },
    };

    for (auto& c : cases)
        EXPECT_EQ (describeAll (DuverNetworkSetup::makeWifiMessages (c.glove, c.k, c.choice, "Host")), c.expected)
            << c.k;
}

// The host is asked for its network name with /wifi/ap/ssid after its own messages, and the answer
// becomes the network the other gloves join. That is why the host has to be finished before the
// second glove's Wi-Fi messages can be made.
TEST_F (DuverNetworkSetupTest, GloveNetworkMakesTheFirstGloveTheHostAndResetsEveryGloveOnce)
{
    answerPatiently(); // every glove answers: on a busy machine an answer may come later than the default wait

    for (int i = 0; i < 3; ++i)
        plugIn();

    const auto outcome = run (chooseNetwork (GloveWifiChoice::gloveNetwork), false);

    ASSERT_TRUE (outcome.failure.isEmpty()) << outcome.failure;
    EXPECT_FALSE (outcome.stopped);
    EXPECT_EQ (outcome.networkName, "Ondo Glove SN000000");

    EXPECT_EQ (wifiPhase (*boards[0]),
               (std::vector<std::string> { "/name \"Ondo Glove (Left)\"", "/wifi/region 2", "/wifi/ap/band 1",
                                           "/wifi/send/port 8001", "/mute", "/wifi/ap/ssid", "/reset" }));
    EXPECT_EQ (wifiPhase (*boards[1]),
               (std::vector<std::string> { "/name \"Ondo Glove (Right)\"", "/wifi/region 2", "/wifi/mode 1",
                                           "/wifi/client/ssid \"Ondo Glove SN000000\"", "/wifi/send/port 8002", "/mute",
                                           "/reset" }));
    // Index 4 follows from a client's list without a key: name, region, mode, network, then the
    // send port, here 8001 + 2.
    EXPECT_EQ (wifiPhase (*boards[2])[4], "/wifi/send/port 8003");

    for (auto& board : boards)
    {
        EXPECT_EQ (board->countReceived ("/reset"), 1);
        // Asserted because front() on an empty list is undefined.
        ASSERT_FALSE (board->getReceived().empty());
        EXPECT_EQ (board->getReceived().front().getAddress(), "/default") << "the board settings come first";
        const auto received = describeAll (board->getReceived());
        // The run was started with the magnetometer disabled, so the 1 must have been sent and the
        // 0 must not.
        EXPECT_NE (std::find (received.begin(), received.end(), "/ahrs/magnetometer 1"), received.end());
        EXPECT_EQ (std::find (received.begin(), received.end(), "/ahrs/magnetometer 0"), received.end());
    }

    ASSERT_EQ (outcome.gloves.size(), 3u);
    EXPECT_EQ (outcome.gloves[1].info.serialNumber, "SN000001") << "the identities read are kept";
    EXPECT_EQ (outcome.gloves[1].info.hand, "right");
    EXPECT_EQ (outcome.gloves[1].settings.serialPortName, boards[1]->getPortName());
}

TEST_F (DuverNetworkSetupTest, RouterNetworkSendsAKeyOnlyWhenThereIsOneAndKeepsItOutOfTheLog)
{
    answerPatiently();
    plugIn();
    plugIn();

    // The empty password goes first. wifiPhase starts at the first new name a board was given, so
    // a key sent in an earlier round could be counted again in the next.
    for (std::string password : { "", "hunter2hunter2" })
    {
        testing::internal::CaptureStderr();
        const auto outcome = run (chooseNetwork (GloveWifiChoice::routerNetwork, "Stage", password));
        // The capture ends before the first assertion, so a failing one cannot leave the test with
        // stderr still captured.
        const auto log = testing::internal::GetCapturedStderr();

        ASSERT_TRUE (outcome.failure.isEmpty()) << outcome.failure;
        EXPECT_EQ (outcome.networkName, "Stage");

        const auto phase = wifiPhase (*boards[1]);
        // rfind with position 0 can match only at the start, so this counts the messages that
        // begin with the key's address.
        const auto keys = std::count_if (phase.begin(), phase.end(),
                                         [] (const std::string& m) { return m.rfind ("/wifi/client/key", 0) == 0; });
        EXPECT_EQ (keys, password.empty() ? 0 : 1) << password;
        EXPECT_TRUE (password.empty() ||
                     std::find (phase.begin(), phase.end(), "/wifi/client/key \"" + password + "\"") != phase.end());
        // Looks for the first half of the password, so a log line that cuts it short is caught as
        // well.
        EXPECT_EQ (log.find ("hunter2"), std::string::npos);
    }
}

TEST_F (DuverNetworkSetupTest, AFailureStopsTheRunWithItsOwnTextAndNoGloveIsReset)
{
    // Makes an adjustment that replaces the board's answer to the network name question. The fill
    // function is captured by value because the adjustment is called long after replyWith has
    // returned.
    auto replyWith = [] (std::function<void (OscMessage&)> fill)
    {
        return [fill] (SimulatedDuverGlove::Options& o)
        {
            OscMessage reply ("/wifi/ap/ssid");
            fill (reply);
            o.accessPointReply = reply;
        };
    };

    // The adjust functions change the options before a board is made; beforeRun acts on the second
    // board once it is plugged in. An empty function means no change.
    struct Case
    {
        std::function<void (SimulatedDuverGlove::Options&)> adjustFirst, adjustSecond;
        std::function<void (SimulatedDuverGlove&)> beforeRun;
        int type;
        juce::String failure;
    };

    // Each step that can fail has its own text: reading the identity, reading the host's network
    // name, writing the Wi-Fi messages and sending the board settings. The host's answer must be
    // exactly one string, so two strings fail just as an integer does.
    const Case cases[] = {
        { {},
          [] (auto& o) { o.identity.erase ("/bootloader"); },
          {},
          GloveWifiChoice::routerNetwork,
          "Error reading spider info for: Glove 1" },
        { replyWith (
              [] (OscMessage& m)
              {
                  m.addString ("Ondo Glove");
                  m.addString ("extra");
              }),
          {},
          {},
          GloveWifiChoice::gloveNetwork,
          "Error reading SSID from the host glove" },
        { replyWith ([] (OscMessage& m) { m.addInt32 (7); }),
          {},
          {},
          GloveWifiChoice::gloveNetwork,
          "Error reading SSID from the host glove" },
        { {},
          {},
          [] (SimulatedDuverGlove& second) { second.ignore ("/wifi/mode"); },
          GloveWifiChoice::routerNetwork,
          "Error writing device info for Glove 1" },
        { {},
          {},
          [] (SimulatedDuverGlove& second) { second.ignore ("/auxserial/baud"); },
          GloveWifiChoice::routerNetwork,
          "Error sending glove configuration messages: Glove 1" },
    };

    for (std::size_t i = 0; i < std::size (cases); ++i)
    {
        SCOPED_TRACE (i);
        // Starting from no boards makes the numbering begin at 0 again, so the failing second
        // glove is "Glove 1" in every round.
        boards.clear();
        portNames.clear();
        plugIn (cases[i].adjustFirst);
        auto& second = plugIn (cases[i].adjustSecond);
        // The third glove takes no part in a failure; it is there to show that the run did not go
        // on.
        auto& third = plugIn();

        // Calling an empty std::function throws, hence the test.
        if (cases[i].beforeRun)
            cases[i].beforeRun (second);

        const auto outcome = run (chooseNetwork (cases[i].type, "Stage"));
        EXPECT_EQ (outcome.failure, cases[i].failure);
        EXPECT_EQ (third.countReceived ("/wifi/mode"), 0) << "nothing after the failing glove";

        // This includes the first glove, whose Wi-Fi messages may already be complete when the
        // second one fails.
        for (auto& board : boards)
            EXPECT_EQ (board->countReceived ("/reset"), 0);
    }
}

// The second port is a path at which nothing was linked. The failure comes while the board
// settings are sent, and the first glove has no /wifi/mode by then, which shows that the settings
// go round all the gloves before the first Wi-Fi message.
TEST_F (DuverNetworkSetupTest, AGloveThatCannotBeOpenedFailsTheRunNamingItBeforeAnyReset)
{
    plugIn();
    auto gloves = details();
    DuverGloveDetails gone;
    gone.settings.connectionType = 1;
    gone.settings.serialPortName = links.getChildFile ("ttyUSB7").getFullPathName().toStdString();
    gone.settings.deviceName = "Unplugged";
    gloves.push_back (gone);

    const auto outcome = run (gloves, chooseNetwork (GloveWifiChoice::routerNetwork, "Stage"));
    EXPECT_EQ (outcome.failure, "Error sending glove configuration messages: Unplugged");
    EXPECT_EQ (boards[0]->countReceived ("/reset"), 0);
    EXPECT_EQ (boards[0]->countReceived ("/wifi/mode"), 0);
}

TEST_F (DuverNetworkSetupTest, TheStopFlagEndsTheRunBeforeTheNextGlove)
{
    plugIn();
    plugIn();
    // Set before the run starts, so the outcome does not depend on the timing of two threads: not
    // even the first glove gets its /default.
    stop->store (true);

    const auto outcome = run (chooseNetwork (GloveWifiChoice::routerNetwork, "Stage"));
    EXPECT_TRUE (outcome.stopped);

    for (auto& board : boards)
        EXPECT_EQ (board->countReceived ("/default"), 0);
}

TEST_F (DuverNetworkSetupTest, TheGlovesFoundAreThoseOnUsbOnly)
{
    auto& board = plugIn();
    const auto link = linkSerialPort ("ttyUSB0", board.getPortName());
    presentSerialDevices ({ link }); // the discovery finds the glove by its USB name alone
    // A glove known by Wi-Fi in the same discovery, which the search must leave out.
    discovery().addUdpDevice ("Ondo Glove (Right)", "WIFI0001", juce::IPAddress ("127.0.0.1"), 8000, 9000);

    // The first probe falls due; the next would close the port before a slow
    // machine lets the glove answer, so time stands still meanwhile.
    discovery().discoverUsb();
    advance (1);
    ASSERT_TRUE (board.waitForReceived ("/ahoy", 1));
    ASSERT_TRUE (
        runMessageLoopUntil ([&] { return discovery().getDevices ({}, DiscoveredDevice::usb).size() == 1; }, 20000));

    const auto gloves = DuverNetworkSetup::findGlovesOnUsb (discovery());
    ASSERT_EQ (gloves.size(), 1u);
    EXPECT_EQ (gloves[0].settings.serialPortName, link);
    EXPECT_EQ (gloves[0].settings.connectionType, 1);
    EXPECT_EQ (gloves[0].settings.deviceName, "Ondo Glove (Left)");
    // The serial number is left empty here; the set-up run reads the identities itself.
    EXPECT_TRUE (gloves[0].info.serialNumber.isEmpty());
}
