/*
 * Runs the glove network set-up against simulated USB gloves and checks the settings each glove
 * receives, the outcome returned, and what stays untouched after a failure or a stop. plugIn adds
 * a simulator and its discovered device at the same index, chooseNetwork builds the choice, and
 * run hands the found devices to the set-up on another thread and waits for the outcome.
 * wifiCommands and wifiSettings then read what a simulator received. The order of plugging in is
 * the order of set-up, and in a glove network it also decides which glove is the host.
 */
#include "devices/gloves/OndoGloveNetworkSetup.h"
#include "devices/sensormodule/SensorModuleConnection.h"
#include "devices/sensormodule/SensorModuleDeviceManager.h"
#include "support/FakeSensorLinkLibrary.h"
#include "support/GloveTest.h"
#include "support/GloveWifiChoices.h"
#include "support/GloveWifiSettings.h"
#include "support/sensorlink/SimulatedModule.h"

#include <future>

using testing_support::chooseNetwork;
using testing_support::wifiCommands;
using testing_support::wifiSettings;

namespace
{
/**
    The 2025 glove's network set-up without a window, against simulated
    gloves on pseudo-terminals reached through the real sensor connection
    library, run on a thread of its own as the wizard runs it.
*/
class OndoGloveNetworkSetupTest : public GloveTest
{
protected:
    using Simulator = sensorlink_test::SimulatedModule;

    // As members, both vectors would otherwise last until the fixture is destroyed, after the base
    // class has been torn down. The devices go first, since they name the simulators' ports.
    void TearDown() override
    {
        found.clear();
        simulators.clear();
        GloveTest::TearDown();
    }

    /** The n-th simulated glove plugged in by USB: "Ondo Glove A", "Ondo Glove B", ..., serial number OG-<n>. */
    Simulator& plugIn (Simulator::Options options = {})
    {
        // The medium, name and serial number given by the caller are overwritten, while other
        // options, such as answeredValues, are kept. Name and number come from the count before
        // the push, so the third glove is "Ondo Glove C" with OG-2.
        options.medium = Simulator::Medium::PseudoTerminal;
        options.glove = true;
        options.name = "Ondo Glove " + std::string (1, (char) ('A' + simulators.size()));
        options.serialNumber = "OG-" + std::to_string (simulators.size());
        simulators.push_back (std::make_unique<Simulator> (options));
        // The port name is known only once the simulator exists, so the device is made after it.
        found.push_back (std::make_shared<USBDiscoveredDevice> (options.name, options.serialNumber,
                                                                simulators.back()->getPortName()));
        // The reference stays valid as more gloves are added, because the vector holds pointers;
        // clearing simulators ends it.
        return *simulators.back();
    }

    OndoGloveNetworkSetup::Outcome run (const GloveWifiChoice& choice,
                                        std::shared_ptr<sensorlink::SensorModuleConnection> previous = nullptr)
    {
        OndoGloveNetworkSetup setup (stop);
        // The async policy forces a real second thread, where the default could run the work
        // inside get. Waiting in get keeps the locals captured by reference alive, and rethrows
        // anything the set-up throws.
        return std::async (std::launch::async, [&] { return setup.run (found, choice, previous); }).get();
    }

    // The library's port scanner and announcements are played; its connections are real.
    FakeSensorLinkLibrary library { { false, true, true } };
    std::vector<std::unique_ptr<Simulator>> simulators;
    std::vector<std::shared_ptr<DiscoveredDevice>> found;
    // Atomic because the test's thread sets it while the set-up reads it on its own.
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>> (false);
};
} // namespace

TEST_F (OndoGloveNetworkSetupTest, GloveNetworkMakesTheFirstGloveAnOpenAccessPointThatTheOthersJoin)
{
    for (int i = 0; i < 3; ++i)
        plugIn();

    // Name and password stay empty, as the network is named after the first glove. The 3 is the
    // region, which each glove receives as wiFiRegion.
    const auto outcome = run (chooseNetwork (GloveWifiChoice::gloveNetwork, {}, {}, 3));

    ASSERT_TRUE (outcome.failure.isEmpty()) << outcome.failure;
    EXPECT_EQ (outcome.networkName, "Ondo Glove A [OG-0]");
    // The host gets wireless mode 2 and the access point's name and key; the others get mode 1 and
    // the same name as clients.
    EXPECT_EQ (wifiSettings (*simulators[0]),
               (std::vector<std::string> { R"({"wiFiRegion":3})", R"({"wirelessMode":2})",
                                           R"({"wiFiAPSsid":"Ondo Glove A [OG-0]"})", R"({"wiFiAPKey":""})" }));

    for (int k : { 1, 2 })
        EXPECT_EQ (
            wifiSettings (*simulators[(size_t) k]),
            (std::vector<std::string> { R"({"wiFiRegion":3})", R"({"wirelessMode":1})",
                                        R"({"wiFiClientSsid":"Ondo Glove A [OG-0]"})", R"({"wiFiClientKey":""})" }))
            << "glove " << k;

    EXPECT_NE (outcome.connection, nullptr) << "the last glove's connection stays open";
}

TEST_F (OndoGloveNetworkSetupTest, RouterNetworkSendsNameAndKeyEscapedAndKeepsThePasswordOutOfTheLog)
{
    struct Case
    {
        const char* ssid;
        const char* password;
        std::string ssidCommand, keyCommand;
    };

    // Quotes and backslashes in the second case must arrive escaped. Unescaped, the password's
    // first quote would close the JSON string and the rest would add a key named x.
    const Case cases[] = {
        { "Stage", "", R"({"wiFiClientSsid":"Stage"})", R"({"wiFiClientKey":""})" },
        { "Stage \"B\"", "se\\cret\",\"x\":\"", R"({"wiFiClientSsid":"Stage \"B\""})",
          R"({"wiFiClientKey":"se\\cret\",\"x\":\""})" },
    };

    plugIn();
    plugIn();
    std::shared_ptr<sensorlink::SensorModuleConnection> previous;

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.ssid);
        // The simulators serve both runs, so the commands already received are counted first;
        // otherwise the second case would also see the first one's settings.
        const auto before = wifiCommands (*simulators[1]).size();
        testing::internal::CaptureStderr();
        const auto outcome = run (chooseNetwork (GloveWifiChoice::routerNetwork, c.ssid, c.password), previous);
        // The capture ends before any assertion, so a failing one cannot leave stderr redirected.
        const auto log = testing::internal::GetCapturedStderr();
        previous = outcome.connection; // a wizard's second run takes over its first run's connection

        ASSERT_TRUE (outcome.failure.isEmpty()) << outcome.failure;
        EXPECT_EQ (outcome.networkName, c.ssid);
        const auto settings = wifiSettings (*simulators[1], before);
        ASSERT_EQ (settings.size(), 4u);
        EXPECT_EQ (settings[1], R"({"wirelessMode":1})");
        EXPECT_EQ (settings[2], c.ssidCommand);
        EXPECT_EQ (settings[3], c.keyCommand);

        // An empty text is found in any log, so the search means something only for a real
        // password.
        if (*c.password != 0)
        {
            EXPECT_EQ (log.find (c.password), std::string::npos);
        }
    }
}

TEST_F (OndoGloveNetworkSetupTest, EachUnconfirmedValueNamesTheStepThatFailedAndLeavesTheRestUntouched)
{
    struct Case
    {
        int type;
        int failingGlove;
        std::string key, answer;
        juce::String failure;
    };

    // The answers are raw JSON, which is why texts carry their own quotes. In the third case the
    // host is sent mode 2 but answers 1, and that mismatch is the failure. The message names the
    // role: the first glove of a glove network is the host, any other glove a client.
    const Case cases[] = {
        { GloveWifiChoice::routerNetwork, 0, "wiFiRegion", "1", "Could not setup client for router mode" },
        { GloveWifiChoice::routerNetwork, 1, "wiFiClientKey", "\"other\"", "Could not setup client for router mode" },
        { GloveWifiChoice::gloveNetwork, 0, "wirelessMode", "1", "Could not setup host for access point mode" },
        { GloveWifiChoice::gloveNetwork, 1, "wiFiClientSsid", "\"x\"", "Could not setup client for access point mode" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.failure + " " + c.key);
        // Starting from empty vectors makes the names and serial numbers begin again at A and OG-0
        // for each case.
        found.clear();
        simulators.clear();

        for (int i = 0; i < 3; ++i)
        {
            Simulator::Options options;

            if (i == c.failingGlove)
                options.answeredValues[c.key] = c.answer;

            plugIn (options);
        }

        const auto outcome = run (chooseNetwork (c.type, "Stage", "pw"));
        EXPECT_EQ (outcome.failure, c.failure);
        // The failing glove is the first or second, so the third one shows that the run ended
        // there.
        EXPECT_TRUE (wifiCommands (*simulators[2]).empty()) << "gloves after the failure are untouched";
    }
}

TEST_F (OndoGloveNetworkSetupTest, AGloveUnpluggedAfterTheScanCannotBeOpened)
{
    plugIn();
    plugIn().refuseOpens();

    const auto outcome = run (chooseNetwork (GloveWifiChoice::routerNetwork, "Stage"));
    EXPECT_EQ (outcome.failure, "Could not open a connection to one or more gloves");
    // Nothing is rolled back: the first glove was finished before the second refused to open.
    EXPECT_EQ (wifiSettings (*simulators[0]).size(), 4u) << "the glove before it keeps its new settings";
}

TEST_F (OndoGloveNetworkSetupTest, TheStopFlagEndsTheRunBeforeTheNextGlove)
{
    plugIn();
    // Set before the run begins, the flag stops it ahead of even the first glove, which therefore
    // receives no line at all.
    stop->store (true);

    const auto outcome = run (chooseNetwork (GloveWifiChoice::routerNetwork, "Stage"));
    EXPECT_TRUE (outcome.stopped);
    EXPECT_TRUE (simulators[0]->receivedLines().empty());
}

TEST_F (OndoGloveNetworkSetupTest, TheGlovesFoundAreTheGlovesOnUsbOnly)
{
    // Each of the other two devices misses one condition: the module is on USB but is no glove,
    // and the right glove is only announced on the network.
    library.setScannedDevices ({ FakeSensorLinkLibrary::usbDevice ("Ondo Glove A", "OG-0", "/dev/ttyACM0"),
                                 FakeSensorLinkLibrary::usbDevice ("IMU Module", "M-1", "/dev/ttyACM1") });
    library.setAnnouncements (
        { FakeSensorLinkLibrary::announcement ("Ondo Glove Right", "OG-9", "127.0.0.1", 9000, 9001) });

    auto& discovery = engine->service<SensorModuleDeviceManager>();
    discovery.start();
    discovery.beginPortScanner();
    // One refresh interval has to pass for the discovery to take in the scanned and announced
    // devices.
    advance (SensorModuleDeviceManager::refreshIntervalMs);

    const auto gloves = OndoGloveNetworkSetup::findGlovesOnUsb (discovery);
    // Stopped before the assertions, so that a failing one cannot return with the scanner still
    // running.
    discovery.stopPortScanner();

    ASSERT_EQ (gloves.size(), 1u);
    EXPECT_EQ (OndoGloveNetworkSetup::displayName (*gloves[0]), "Ondo Glove A [OG-0]");
    EXPECT_EQ (gloves[0]->connectionKind, DiscoveredDevice::usb);
}
