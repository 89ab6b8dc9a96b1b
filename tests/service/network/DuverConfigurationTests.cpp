#include "core/ApplicationSettings.h"
#include "core/ModelIDs.h"
#include "service/network/BeginComponent.h"
#include "service/network/ConnectionTypeSelectionComponent.h"
#include "service/network/DuverConfigurationComponent.h"
#include "service/network/GloveScanResultsComponent.h"
#include "service/network/NetworkDetailsComponent.h"
#include "service/network/ProcessCompletionComponent.h"
#include "support/ComponentImages.h"
#include "support/DuverGloveTest.h"
#include "support/GloveNetworkSetupRun.h"
#include "support/TemporaryUserFolders.h"
#include "ui/UserInterface.h"

#include <cstdio>

using testing_support::runMessageLoopUntil;

namespace
{
/**
    The 2019 glove's wizard against simulated boards on pseudo-terminals that
    the discovery finds on USB serial ports (ttyUSB0, ttyUSB1, ...).
*/
class DuverConfigurationTest : public DuverGloveTest
{
protected:
    void handToEngine (Engine::Handed& engineMade) override { engineMade.provide<ApplicationSettings> (&settings); }

    void SetUp() override
    {
        DuverGloveTest::SetUp();
        wizard = std::make_unique<DuverConfigurationComponent> (*engine);
    }

    void TearDown() override
    {
        wizard.reset();
        settle();
        userInterface = nullptr; // it belongs to the engine and goes before it
        engine = nullptr;        // the discovery's probes end before the serial devices go
        boards.clear();
        DuverGloveTest::TearDown();
    }

    /** Plugs in the next numbered board. */
    SimulatedDuverGlove& plugIn (std::function<void (SimulatedDuverGlove::Options&)> adjust = {})
    {
        auto options = numberedBoardOptions (boards.size());

        if (adjust)
            adjust (options);

        boards.push_back (std::make_unique<SimulatedDuverGlove> (options));
        portLinks.push_back (linkSerialPort ("ttyUSB" + std::to_string (linksMade++), boards.back()->getPortName()));
        presentSerialDevices (portLinks);
        return *boards.back();
    }

    /** The discovery drops the boards of a previous round once they have been silent for long enough. */
    void forgetUnpluggedBoards()
    {
        advance ((DuverGloveDeviceManager::maxSilenceSeconds + 1) * 1000 + DuverGloveDeviceManager::timerIntervalMs);
    }

    /** Runs the wizard's scan: each probe falls due in turn and the glove it finds is listed before the next. */
    void scan (std::size_t expected)
    {
        wizard->startScan (false);
        int elapsed = 0;
        auto step = [&] (int ms)
        {
            advance (ms);
            elapsed += ms;
        };

        step (1);

        for (std::size_t i = 0; i < expected; ++i)
        {
            ASSERT_TRUE (runMessageLoopUntil (
                [&] { return discovery().getDevices ({}, DiscoveredDevice::usb).size() > i; }, sweepsLimitMs));
            step (DuverGloveDeviceManager::probeSpacingMs);
        }

        step (DuverConfigurationComponent::scanDelayMs - elapsed);
        ASSERT_EQ (wizard->getCurrentPage(), &wizard->getScanResultsPage());

        // The probes run on the discovery's own thread: the wizard opens the ports only once the last of the
        // three sweeps has asked every board and let its port go. Nine port openings on a loaded machine take what
        // they take: these waits end when that has happened, and only a hang runs into their limit.
        for (auto& board : boards)
            ASSERT_TRUE (board->waitForReceived ("/ahoy", 3 * 2, sweepsLimitMs));

        for (auto& board : boards)
            ASSERT_TRUE (board->waitUntilPortReleased (sweepsLimitMs));
    }

    const int sweepsLimitMs = testing_support::scaledTimeout (120000);

    void configure (int type, const juce::String& ssid = {}, const juce::String& password = {})
    {
        ASSERT_TRUE (testing_support::runGloveNetworkSetup (*wizard, type, ssid, password, runLimitMs));
    }

    /** What the board received from its new name on: the Wi-Fi phase and the reset. */
    static std::vector<std::string> wifiPhase (const SimulatedDuverGlove& board)
    {
        std::vector<std::string> texts;
        bool started = false;

        for (auto& m : board.getReceived())
        {
            started = started || (m.getAddress() == "/name" && m.getNumArguments() == 1);

            if (started)
                texts.push_back (SimulatedDuverGlove::describe (m));
        }

        return texts;
    }

    /**
        For a run that fails on one glove's silence: every other glove's answer counts however late a loaded
        machine lets it come within the six attempts of 2 s each, and the silence costs those 12 s, not the 30 s
        that answering patiently would.
    */
    void answerWithinTwelveSeconds() { engine->getOptions().duverAttemptTimeoutMs = 2000; }

    /** The run's outcome, however long a loaded machine makes the run take. */
    static constexpr int runLimitMs = 600000;

    juce::String heading() const { return wizard->getCompletionPage().getHeading(); }
    bool succeeded() const { return wizard->getCompletionPage().hasSucceeded(); }

    TemporaryUserFolders folders;
    ApplicationSettings settings { clock };
    std::vector<std::unique_ptr<SimulatedDuverGlove>> boards;
    std::vector<std::string> portLinks;
    int linksMade = 0;
    std::unique_ptr<DuverConfigurationComponent> wizard;
};
} // namespace

// The messages themselves are checked without a window, in DuverNetworkSetupTests.

TEST_F (DuverConfigurationTest, TheScanListsOnlyGlovesOnUsb)
{
    plugIn();
    discovery().addUdpDevice ("Ondo Glove (Right)", "WIFI0001", juce::IPAddress ("127.0.0.1"), 8000, 9000);
    scan (1);

    EXPECT_EQ (wizard->getScanResultsPage().getGloveNames(), juce::StringArray ({ "Ondo Glove (Left)" }));
    ASSERT_EQ (wizard->getGloves().size(), 1u);
    EXPECT_EQ (wizard->getGloves()[0].settings.serialPortName, portLinks[0]);
    EXPECT_EQ (wizard->getGloves()[0].settings.connectionType, 1);
    EXPECT_TRUE (wizard->getGloves()[0].info.serialNumber.isEmpty());
}

TEST_F (DuverConfigurationTest, AWizardClosedDuringTheScanLeavesNothingToRun)
{
    plugIn();
    wizard->startScan (false);
    const auto waiting = clock.getNumRunningTimers();

    // The scan's step goes with the wizard: nothing is left to run on a wizard that has gone.
    wizard.reset();
    EXPECT_EQ (clock.getNumRunningTimers(), waiting - 1);
    advance (DuverConfigurationComponent::scanDelayMs);
    settle();
}

TEST_F (DuverConfigurationTest, GloveNetworkMakesTheFirstGloveTheHostAndResetsEveryGloveOnce)
{
    answerPatiently();
    for (int i = 0; i < 3; ++i)
        plugIn();

    settings.setValue (IDs::DuverGloveEnableMagnetometer, 1);
    scan (3);
    configure (GloveNetworkSetupComponent::gloveNetwork);

    ASSERT_TRUE (succeeded()) << heading();
    EXPECT_EQ (heading(), "Gloves succesfully configured!");
    EXPECT_TRUE (wizard->getCompletionPage().getInstructions().contains ("Ondo Glove SN000000"));

    EXPECT_EQ (wifiPhase (*boards[0]),
               (std::vector<std::string> { "/name \"Ondo Glove (Left)\"", "/wifi/region 2", "/wifi/ap/band 1",
                                           "/wifi/send/port 8001", "/mute", "/wifi/ap/ssid", "/reset" }));
    EXPECT_EQ (wifiPhase (*boards[1]),
               (std::vector<std::string> { "/name \"Ondo Glove (Right)\"", "/wifi/region 2", "/wifi/mode 1",
                                           "/wifi/client/ssid \"Ondo Glove SN000000\"", "/wifi/send/port 8002", "/mute",
                                           "/reset" }));
    EXPECT_EQ (wifiPhase (*boards[2])[4], "/wifi/send/port 8003");

    for (auto& board : boards)
    {
        EXPECT_EQ (board->countReceived ("/reset"), 1);
        EXPECT_EQ (board->countReceived ("/ahrs/magnetometer"), 1);

        const auto received = board->getReceived();
        const auto first = std::find_if (received.begin(), received.end(),
                                         [] (const OscMessage& m) { return m.getAddress() != "/ahoy"; });
        ASSERT_NE (first, received.end());
        EXPECT_EQ (first->getAddress(), "/default") << "the board settings come first";
    }

    EXPECT_EQ (wizard->getGloves()[1].info.serialNumber, "SN000001") << "the identities read are kept";
    EXPECT_EQ (wizard->getGloves()[1].info.hand, "right");
}

TEST_F (DuverConfigurationTest, RegionAndMagnetometerSettingsReachTheBoard)
{
    answerPatiently();
    struct Case
    {
        juce::var region, magnetometer;
        std::string regionSent, magnetometerSent;
    };

    const Case cases[] = {
        { 0, 0, "/wifi/region 2", "/ahrs/magnetometer 1" },   { 4, 1, "/wifi/region 2", "/ahrs/magnetometer 0" },
        { {}, {}, "/wifi/region 2", "/ahrs/magnetometer 0" }, { 1, 1, "/wifi/region 1", "/ahrs/magnetometer 0" },
        { 3, 0, "/wifi/region 3", "/ahrs/magnetometer 1" },
    };

    auto& board = plugIn();
    scan (1);

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.regionSent + " " + c.magnetometerSent);
        auto& file = settings.getPropertiesFile();

        for (auto [key, value] : { std::pair (IDs::DuverZaridUouterRegion, c.region),
                                   std::pair (IDs::DuverGloveEnableMagnetometer, c.magnetometer) })
        {
            if (value.isVoid())
                file.removeValue (key.toString());
            else
                settings.setValue (key, value);
        }

        const auto before = board.getReceived().size();
        configure (GloveNetworkSetupComponent::routerNetwork, "Stage", "pw");
        ASSERT_TRUE (succeeded()) << heading();
        EXPECT_EQ (heading(), "Glove succesfully configured!");

        std::vector<std::string> sent;
        const auto received = board.getReceived();

        for (auto i = before; i < received.size(); ++i)
            sent.push_back (SimulatedDuverGlove::describe (received[i]));

        EXPECT_NE (std::find (sent.begin(), sent.end(), c.regionSent), sent.end());
        EXPECT_NE (std::find (sent.begin(), sent.end(), c.magnetometerSent), sent.end());
    }
}

TEST_F (DuverConfigurationTest, RouterNetworkSendsAKeyOnlyWhenThereIsOneAndKeepsItOutOfTheLog)
{
    answerPatiently();
    plugIn();
    plugIn();
    scan (2);

    for (auto* password : { "", "hunter2hunter2" })
    {
        testing::internal::CaptureStderr();
        configure (GloveNetworkSetupComponent::routerNetwork, "Stage", password);
        const auto log = testing::internal::GetCapturedStderr();
        ASSERT_TRUE (succeeded()) << heading();
        EXPECT_TRUE (wizard->getCompletionPage().getInstructions().contains ("Stage"));

        // An open network has no key to send.
        const auto phase = wifiPhase (*boards[1]);
        const auto keys = std::count_if (phase.begin(), phase.end(),
                                         [] (const std::string& m) { return m.rfind ("/wifi/client/key", 0) == 0; });
        EXPECT_EQ (keys, *password == 0 ? 0 : 1) << password;

        if (*password != 0)
        {
            const auto key = "/wifi/client/key \"" + std::string (password) + "\"";
            EXPECT_NE (std::find (phase.begin(), phase.end(), key), phase.end());
        }

        EXPECT_EQ (log.find ("hunter2"), std::string::npos);
    }
}

TEST_F (DuverConfigurationTest, AFailureStopsTheRunWithItsOwnTextAndNoGloveIsReset)
{
    answerWithinTwelveSeconds();

    struct Case
    {
        std::function<void (SimulatedDuverGlove::Options&)> adjustSecond;
        int type;
        juce::String heading;
    };

    auto replyWith = [] (std::function<void (OscMessage&)> fill)
    {
        return [fill] (SimulatedDuverGlove::Options& o)
        {
            OscMessage reply ("/wifi/ap/ssid");
            fill (reply);
            o.accessPointReply = reply;
        };
    };

    const Case cases[] = {
        { [] (auto& o) { o.identity.erase ("/bootloader"); }, GloveNetworkSetupComponent::routerNetwork,
          "Error reading spider info for: Ondo Glove (Right)" },
        { {}, GloveNetworkSetupComponent::gloveNetwork, "Error reading SSID from the host glove" },
        { {}, GloveNetworkSetupComponent::gloveNetwork, "Error reading SSID from the host glove" },
    };

    const std::function<void (SimulatedDuverGlove::Options&)> firstAdjustments[] = {
        {},
        replyWith (
            [] (OscMessage& m)
            {
                m.addString ("Ondo Glove");
                m.addString ("extra");
            }),
        replyWith ([] (OscMessage& m) { m.addInt32 (7); }),
    };

    for (std::size_t i = 0; i < std::size (cases); ++i)
    {
        SCOPED_TRACE (i);
        wizard.reset();
        presentSerialDevices ({});
        boards.clear();
        portLinks.clear();
        forgetUnpluggedBoards();
        wizard = std::make_unique<DuverConfigurationComponent> (*engine);

        plugIn (firstAdjustments[i]);
        plugIn (cases[i].adjustSecond);
        plugIn();
        scan (3);
        configure (cases[i].type, "Stage");

        EXPECT_FALSE (succeeded());
        EXPECT_EQ (heading(), cases[i].heading);

        for (auto& board : boards)
            EXPECT_EQ (board->countReceived ("/reset"), 0);
    }
}

TEST_F (DuverConfigurationTest, AnUnacknowledgedWifiSettingNamesTheGlove)
{
    answerWithinTwelveSeconds();
    plugIn();
    auto& second = plugIn();
    auto& third = plugIn();
    scan (3);
    second.ignore ("/wifi/mode");

    configure (GloveNetworkSetupComponent::routerNetwork, "Stage");
    EXPECT_FALSE (succeeded());
    EXPECT_EQ (heading(), "Error writing device info for Ondo Glove (Right)");
    EXPECT_EQ (third.countReceived ("/wifi/mode"), 0);
    EXPECT_EQ (boards[0]->countReceived ("/reset"), 0);
}

// A glove unplugged before its turn fails the run with the text of the phase it was reached in, naming it.
TEST_F (DuverConfigurationTest, AGloveThatCannotBeOpenedEndsTheRunWithItsPhasesTextNamingIt)
{
    const struct
    {
        const char* when;
        std::size_t unplugged;
        juce::String heading;
    } cases[] = {
        { "before the run", 1, "Error sending glove configuration messages: Ondo Glove (Right)" },
        { "after its settings, before its Wi-Fi settings", 0, "Error writing device info for Ondo Glove (Left)" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.when);
        wizard.reset();
        presentSerialDevices ({});
        boards.clear();
        portLinks.clear();
        forgetUnpluggedBoards();
        wizard = std::make_unique<DuverConfigurationComponent> (*engine);

        // The second glove's answers are held while the first is unplugged: the wait must outlast that.
        answerPatiently();
        plugIn();
        plugIn();
        scan (2);

        // Unplugged: the board and its port are gone. Only closing the board would leave the link aimed at a
        // pseudo-terminal number that another test running meanwhile may be given, and then open.
        const auto unplug = [this] (std::size_t k)
        {
            boards[k].reset();
            std::remove (portLinks[k].c_str());
        };

        if (c.unplugged == 1)
            unplug (1);
        else
            boards[1]->holdAnswers();

        wizard->connectionMode = GloveNetworkSetupComponent::routerNetwork;
        wizard->routerNetworkName = "Stage";
        wizard->configureGloves();

        if (c.unplugged == 0)
        {
            // The first glove has its settings and has been read once the second is asked for its own.
            ASSERT_TRUE (runMessageLoopUntil ([&] { return boards[1]->countReceived ("/default") > 0; }, 20000));
            unplug (0);
            boards[1]->releaseAnswers();
        }

        ASSERT_TRUE (runMessageLoopUntil (
            [&] { return ! wizard->isConfiguring() && wizard->getCurrentPage() == &wizard->getCompletionPage(); },
            60000));
        EXPECT_FALSE (succeeded());
        EXPECT_EQ (heading(), c.heading);

        for (auto& board : boards)
            if (board != nullptr)
            {
                EXPECT_EQ (board->countReceived ("/reset"), 0);
                EXPECT_EQ (board->countReceived ("/wifi/mode"), 0);
            }
    }

    wizard->getCompletionPage().getButton().onClick();
    EXPECT_NE (dynamic_cast<ConfigScreens::BeginComponent*> (wizard->getCurrentPage()), nullptr) << "the begin page";
}

TEST_F (DuverConfigurationTest, ARunThroughThePagesMakesTheFirstGloveTheHostOfTheGloveNetwork)
{
    answerPatiently();
    wizard = std::make_unique<DuverConfigurationComponent> (*engine);
    plugIn();
    plugIn();
    auto keep = [this] (const juce::String& name)
    {
        ASSERT_TRUE (runMessageLoopUntil ([&] { return ! wizard->getAnimator().isAnimating(); }));
        testing_support::saveTestImage (testing_support::renderComponent (*wizard), "DuverConfiguration-" + name);
    };

    keep ("1-begin");
    scan (2);
    keep ("2-gloves-found");
    wizard->getScanResultsPage().getContinueButton().onClick();
    auto& types = wizard->getConnectionTypePage();
    ASSERT_EQ (wizard->getCurrentPage(), &types);
    EXPECT_TRUE (types.getMagnetometerBox().isVisible());
    EXPECT_FALSE (types.getRouterNetworkDescription().contains ("5GHz"));
    keep ("3-connection-type");

    types.getGloveNetworkButton().onClick();
    ASSERT_TRUE (runMessageLoopUntil (
        [&] { return ! wizard->isConfiguring() && wizard->getCurrentPage() == &wizard->getCompletionPage(); }, 60000));
    EXPECT_TRUE (succeeded()) << heading();
    EXPECT_TRUE (wizard->getCompletionPage().getInstructions().contains ("The white light on the glove(s)"));
    EXPECT_EQ (boards[0]->countReceived ("/wifi/ap/band"), 1);
    EXPECT_EQ (boards[1]->countReceived ("/wifi/mode"), 1);
    keep ("4-done");
    wizard.reset();
}
