/*
 * Runs the wizard that puts gloves on a wireless network against simulated gloves and checks,
 * command by command, what each glove was sent. The fixture owns the settings, the played scanner
 * library, the simulated gloves and the wizard; a test plugs gloves in, scans, configures, then
 * reads the gloves' received commands and the completion page. The order matters, because a run
 * works on the gloves found by the last scan. The wizard can keep a connection to a glove open
 * after a run, so it is destroyed before the gloves.
 */
#include "core/ApplicationSettings.h"
#include "core/ModelIDs.h"
#include "devices/sensormodule/SensorModuleConnection.h"
#include "devices/sensormodule/SensorModuleDeviceManager.h"
#include "service/network/BeginComponent.h"
#include "service/network/ConnectionTypeSelectionComponent.h"
#include "service/network/GloveScanResultsComponent.h"
#include "service/network/NetworkDetailsComponent.h"
#include "service/network/OndoGloveNetworkSetupComponent.h"
#include "service/network/ProcessCompletionComponent.h"
#include "support/ComponentImages.h"
#include "support/FakeSensorLinkLibrary.h"
#include "support/GloveNetworkSetupRun.h"
#include "support/GloveTest.h"
#include "support/GloveWifiSettings.h"
#include "support/TemporaryUserFolders.h"
#include "support/sensorlink/SimulatedModule.h"
#include "ui/UserInterface.h"

using testing_support::runMessageLoopUntil;
using testing_support::wifiCommands;
using testing_support::wifiSettings;

namespace
{
/**
    The 2025 glove's wizard against simulated gloves on pseudo-terminals,
    reached through the real sensor connection library; the port scanner and
    the network announcements are played, listing the simulated gloves.
*/
class OndoGloveNetworkSetupTest : public GloveTest
{
protected:
    // The engine gets a pointer to the fixture's own settings, so a value a test sets there is the
    // one the wizard sends, as the region test does with 3.
    void handToEngine (Engine::Handed& engineMade) override { engineMade.provide<ApplicationSettings> (&settings); }

    using Simulator = sensorlink_test::SimulatedModule;

    void SetUp() override
    {
        // The base class goes first, because the wizard is built from the engine on the next line.
        GloveTest::SetUp();
        wizard = std::make_unique<OndoGloveNetworkSetupComponent> (*engine);
    }

    void TearDown() override
    {
        // The wizard goes before the simulated gloves, since it may still hold an open connection
        // to the last one it configured.
        wizard.reset();
        settle();
        gloves.clear();
        GloveTest::TearDown();
    }

    /** The n-th simulated glove plugged in by USB: "Ondo Glove A", "Ondo Glove B", ..., serial number OG-<n>. */
    Simulator& plugIn (Simulator::Options options = {})
    {
        // These fields overwrite whatever the caller passed; other options, such as the answered
        // values, are kept.
        options.medium = Simulator::Medium::PseudoTerminal;
        options.glove = true;
        // Name and serial number both use the count before this glove is added, so the first is
        // "Ondo Glove A" with OG-0 and the second "Ondo Glove B" with OG-1.
        options.name = "Ondo Glove " + std::string (1, (char) ('A' + gloves.size()));
        options.serialNumber = "OG-" + std::to_string (gloves.size());
        gloves.push_back (std::make_unique<Simulator> (options));
        // The library is handed the whole accumulated list each time, so earlier gloves stay
        // listed beside the new one.
        scanned.push_back (
            FakeSensorLinkLibrary::usbDevice (options.name, options.serialNumber, gloves.back()->getPortName()));
        library.setScannedDevices (scanned);
        // The reference stays valid while more gloves are added, because the vector holds
        // pointers; it ends when the gloves are cleared.
        return *gloves.back();
    }

    void scan()
    {
        wizard->startScan (false);
        advance (OndoGloveNetworkSetupComponent::scanDelayMs);
        // A failed ASSERT leaves only this helper, not the test that called it. The same holds for
        // configure().
        ASSERT_EQ (wizard->getCurrentPage(), &wizard->getScanResultsPage());
    }

    void configure (int type, const juce::String& ssid = {}, const juce::String& password = {})
    {
        // True here means that the run came to its end, not that it went well: the failure tests
        // pass this line too. The outcome is read with succeeded() and heading().
        ASSERT_TRUE (testing_support::runGloveNetworkSetup (*wizard, type, ssid, password));
    }

    juce::String heading() const { return wizard->getCompletionPage().getHeading(); }
    bool succeeded() const { return wizard->getCompletionPage().hasSucceeded(); }

    // Members are built in this order and destroyed in reverse, so the temporary folders exist
    // before the settings and outlast them.
    TemporaryUserFolders folders;
    ApplicationSettings settings { clock };
    FakeSensorLinkLibrary library { { false, true, true } };
    std::vector<std::unique_ptr<Simulator>> gloves;
    std::vector<SENSORLINK_Device> scanned;
    std::unique_ptr<OndoGloveNetworkSetupComponent> wizard;
};
} // namespace

TEST_F (OndoGloveNetworkSetupTest, TheScanListsOnlyTheGlovesOnUsbAndStopsTheScanner)
{
    plugIn();
    plugIn();
    // This glove is announced on the network but not plugged in by USB, so it must be absent from
    // the list below.
    library.setAnnouncements (
        { FakeSensorLinkLibrary::announcement ("Ondo Glove Right", "OG-9", "127.0.0.1", 9000, 9001) });
    scan();

    EXPECT_EQ (wizard->getScanResultsPage().getGloveNames(),
               juce::StringArray ({ "Ondo Glove A [OG-0]", "Ondo Glove B [OG-1]" }));
    EXPECT_EQ (library.numLiveScanners(), 0);

    // A second scan replaces the first one's list.
    scanned.pop_back();
    library.setScannedDevices (scanned);
    scan();
    ASSERT_EQ (wizard->getFoundGloves().size(), 1u);
    configure (GloveNetworkSetupComponent::routerNetwork, "Stage");
    // Four settings make one configuration: region, mode, network name and key. Had the first
    // scan's entry for this glove survived, there would be eight.
    EXPECT_EQ (wifiSettings (*gloves[0]).size(), 4u) << "the glove is configured once";
    // The second glove is still running but no longer listed, so it must receive nothing.
    EXPECT_TRUE (wifiCommands (*gloves[1]).empty());
}

TEST_F (OndoGloveNetworkSetupTest, AWizardClosedDuringTheScanStillStopsTheScanner)
{
    plugIn();
    wizard->startScan (false);
    // The wizard is destroyed before the scan delay has passed, so stopping the scanner cannot
    // depend on the scan reaching its end.
    wizard.reset();
    advance (OndoGloveNetworkSetupComponent::scanDelayMs);
    EXPECT_EQ (library.numLiveScanners(), 0);
}

TEST_F (OndoGloveNetworkSetupTest, GloveNetworkMakesTheFirstGloveAnOpenAccessPointThatTheOthersJoin)
{
    // A region other than the 2 that is sent when nothing is set, which shows that the value comes
    // from the settings.
    settings.setValue (IDs::DuverZaridUouterRegion, 3);

    for (int i = 0; i < 3; ++i)
        plugIn();

    scan();
    configure (GloveNetworkSetupComponent::gloveNetwork);

    EXPECT_TRUE (succeeded());
    EXPECT_EQ (heading(), "Gloves succesfully configured!");
    EXPECT_TRUE (wizard->getCompletionPage().getInstructions().contains ("Ondo Glove A [OG-0]"));
    // The exact order is checked: region, mode, name, key. The host gets mode 2 and uses its own
    // label from the scan list as the network name.
    EXPECT_EQ (wifiSettings (*gloves[0]),
               (std::vector<std::string> { R"({"wiFiRegion":3})", R"({"wirelessMode":2})",
                                           R"({"wiFiAPSsid":"Ondo Glove A [OG-0]"})", R"({"wiFiAPKey":""})" }));

    // Glove 0 is the host, so the clients start at 1. They get mode 1 and the host's name and
    // empty key, which must match for them to join.
    for (int k : { 1, 2 })
        EXPECT_EQ (
            wifiSettings (*gloves[(size_t) k]),
            (std::vector<std::string> { R"({"wiFiRegion":3})", R"({"wirelessMode":1})",
                                        R"({"wiFiClientSsid":"Ondo Glove A [OG-0]"})", R"({"wiFiClientKey":""})" }))
            << "glove " << k;

    EXPECT_NE (wizard->getConnection(), nullptr) << "the last glove's connection stays open";
}

TEST_F (OndoGloveNetworkSetupTest, RouterNetworkSendsNameAndKeyEscapedAndKeepsThePasswordOutOfTheLog)
{
    struct Case
    {
        const char* ssid;
        const char* password;
        std::string ssidCommand, keyCommand;
    };

    // The second case needs escaping to stay one value. Pasted in raw, its password would end the
    // string after "cret" and add a second key, "x", to the command.
    const Case cases[] = {
        { "Stage", "", R"({"wiFiClientSsid":"Stage"})", R"({"wiFiClientKey":""})" },
        { "Stage \"B\"", "se\\cret\",\"x\":\"", R"({"wiFiClientSsid":"Stage \"B\""})",
          R"({"wiFiClientKey":"se\\cret\",\"x\":\""})" },
    };

    plugIn();
    plugIn();
    scan();

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.ssid);
        // The gloves live through both cases, so the commands already received are counted first
        // and skipped when this case's settings are read.
        const auto before = wifiCommands (*gloves[1]).size();
        testing::internal::CaptureStderr();
        configure (GloveNetworkSetupComponent::routerNetwork, c.ssid, c.password);
        // Capturing must end before the next case starts it again. A failed ASSERT inside
        // configure() still reaches this line, as it leaves only that helper.
        const auto log = testing::internal::GetCapturedStderr();

        EXPECT_TRUE (succeeded()) << heading();
        EXPECT_EQ (heading(), "Gloves succesfully configured!");
        EXPECT_TRUE (wizard->getCompletionPage().getInstructions().contains (c.ssid));
        const auto settings = wifiSettings (*gloves[1], before);
        // Stops here on a wrong count, because the lines below index up to 3.
        ASSERT_EQ (settings.size(), 4u);
        EXPECT_EQ (settings[1], R"({"wirelessMode":1})");
        EXPECT_EQ (settings[2], c.ssidCommand);
        EXPECT_EQ (settings[3], c.keyCommand);

        // An empty password is skipped: searching for an empty string finds it at position 0 of
        // any log, so the check would fail.
        if (*c.password != 0)
        {
            EXPECT_EQ (log.find (c.password), std::string::npos);
        }
    }
}

TEST_F (OndoGloveNetworkSetupTest, EachUnconfirmedValueNamesTheStepThatFailed)
{
    struct Case
    {
        int type;
        int failingGlove;
        // The answer is raw JSON, so text carries its own quotes ("\"other\"") while a number does
        // not ("1").
        std::string key, answer;
        juce::String heading;
    };

    // Each answer differs from the value sent, such as mode 1 where the host was sent 2. The
    // heading follows the network type and the glove's role, not the key: in a glove network,
    // glove 0 is the host and glove 1 a client.
    const Case cases[] = {
        { GloveNetworkSetupComponent::routerNetwork, 0, "wiFiRegion", "1", "Could not setup client for router mode" },
        { GloveNetworkSetupComponent::routerNetwork, 1, "wiFiClientKey", "\"other\"",
          "Could not setup client for router mode" },
        { GloveNetworkSetupComponent::gloveNetwork, 0, "wirelessMode", "1",
          "Could not setup host for access point mode" },
        { GloveNetworkSetupComponent::gloveNetwork, 1, "wiFiClientSsid", "\"x\"",
          "Could not setup client for access point mode" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.heading + " " + c.key);
        // Each case starts afresh, with the wizard gone before the gloves it may be connected to.
        // Clearing the gloves also restarts their names at A and OG-0.
        wizard.reset();
        gloves.clear();
        scanned.clear();
        wizard = std::make_unique<OndoGloveNetworkSetupComponent> (*engine);

        for (int i = 0; i < 3; ++i)
        {
            Simulator::Options options;

            if (i == c.failingGlove)
                options.answeredValues[c.key] = c.answer;

            plugIn (options);
        }

        scan();
        configure (c.type, "Stage", "pw");

        EXPECT_FALSE (succeeded());
        EXPECT_EQ (heading(), c.heading);
        EXPECT_EQ (wizard->getCompletionPage().getButton().getButtonText(), "Restart");
        // The failing glove is 0 or 1, so glove 2 always comes after it.
        EXPECT_TRUE (wifiCommands (*gloves[2]).empty()) << "gloves after the failure are untouched";
    }
}

TEST_F (OndoGloveNetworkSetupTest, NothingIsSentWithoutGlovesOrWithoutAChosenNetwork)
{
    // No scan has run yet, so the wizard has no gloves to work on.
    configure (GloveNetworkSetupComponent::routerNetwork, "Stage");
    EXPECT_FALSE (succeeded());
    EXPECT_EQ (heading(), "No gloves were available during configuration");

    plugIn();
    scan();
    configure (GloveNetworkSetupComponent::notChosen, "Stage");
    EXPECT_FALSE (succeeded()) << "nothing was set, which is no success";
    EXPECT_EQ (heading(), "No network type was chosen, so no glove was changed");
    // Checks all received lines, not just the Wi-Fi commands: the glove was not addressed at all.
    EXPECT_TRUE (gloves[0]->receivedLines().empty());
}

TEST_F (OndoGloveNetworkSetupTest, AGloveUnpluggedAfterTheScanCannotBeOpened)
{
    plugIn();
    plugIn();
    scan();
    // Refusing only after the scan keeps the glove in the wizard's list, so the failure comes when
    // its connection is opened.
    gloves[1]->refuseOpens();

    configure (GloveNetworkSetupComponent::routerNetwork, "Stage");
    EXPECT_FALSE (succeeded());
    EXPECT_EQ (heading(), "Could not open a connection to one or more gloves");
    // Gloves are configured one after another and nothing is rolled back when a later one fails.
    EXPECT_EQ (wifiSettings (*gloves[0]).size(), 4u) << "the glove before it keeps its new settings";
}

TEST_F (OndoGloveNetworkSetupTest, ARunThroughThePagesByTheirButtonsConfiguresTheGlovesOnTheRouter)
{
    wizard = std::make_unique<OndoGloveNetworkSetupComponent> (*engine);
    plugIn();
    plugIn();
    // Waits until the page animation has ended, so that the saved picture shows the page at rest
    // rather than halfway in.
    auto keep = [this] (const juce::String& name)
    {
        ASSERT_TRUE (runMessageLoopUntil ([&] { return ! wizard->getAnimator().isAnimating(); }));
        testing_support::saveTestImage (testing_support::renderComponent (*wizard), "OndoGloveNetworkSetup-" + name);
    };

    keep ("1-begin");
    auto* begin = dynamic_cast<ConfigScreens::BeginComponent*> (wizard->getCurrentPage());
    ASSERT_NE (begin, nullptr);
    // Calling the handler directly runs it at once, so its effect can be checked on the next line
    // without running the message loop.
    begin->getOkButton().onClick();
    ASSERT_NE (wizard->getLoadingComponent(), nullptr);
    keep ("2-scanning");
    advance (GloveNetworkSetupComponent::scanDelayMs);
    ASSERT_EQ (wizard->getCurrentPage(), &wizard->getScanResultsPage());
    keep ("3-gloves-found");

    wizard->getScanResultsPage().getContinueButton().onClick();
    keep ("4-connection-type");
    wizard->getConnectionTypePage().getRouterNetworkButton().onClick();
    auto& details = wizard->getNetworkDetailsPage();
    ASSERT_EQ (wizard->getCurrentPage(), &details);
    details.getSsidBox().setText ("Stage");
    details.getPasswordBox().setText ("pw");
    keep ("5-network-details");
    details.getConfigureButton().onClick();
    // Both conditions are needed: the run must be over and its result page showing. The wait is
    // limited to 60 seconds.
    ASSERT_TRUE (runMessageLoopUntil (
        [&] { return ! wizard->isConfiguring() && wizard->getCurrentPage() == &wizard->getCompletionPage(); }, 60000));

    EXPECT_TRUE (succeeded()) << heading();
    EXPECT_EQ (heading(), "Gloves succesfully configured!");
    EXPECT_FALSE (wizard->getCompletionPage().getInstructions().contains ("no password"));

    // On a router every glove is a client, the first one included. Region 2 is sent here because
    // this test sets none.
    for (auto& glove : gloves)
        EXPECT_EQ (wifiSettings (*glove),
                   (std::vector<std::string> { R"({"wiFiRegion":2})", R"({"wirelessMode":1})",
                                               R"({"wiFiClientSsid":"Stage"})", R"({"wiFiClientKey":"pw"})" }));

    keep ("6-done");
    wizard.reset();
}
