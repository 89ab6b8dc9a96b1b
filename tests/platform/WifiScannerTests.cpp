/*
 * Checks the Wi-Fi scanner from two sides: the static conversions are called directly with fixed
 * numbers, and a NetworkManagerWifiScanner is run against a mock that stands in for NetworkManager
 * on a message bus. Each test that scans makes its mock first and asserts that it is ready, so a
 * machine without the needed tools fails with a message naming them.
 */
#include "platform/WifiScanner.h"
#include "support/MockNetworkManager.h"

#include <gtest/gtest.h>

TEST (WifiScannerTest, FrequenciesBecomeChannelsAndStrengthsBecomeLevels)
{
    struct Case
    {
        unsigned int megahertz;
        int channel;
    };

    // On 2.4 GHz the channel is (MHz - 2407) / 5, so 2437 gives 6; on 5 GHz it is (MHz - 5000) /
    // 5, so 5500 gives 100. 2484 stands apart as 14. Zero is the answer between channels (2413)
    // and outside both bands (5955).
    for (const auto c : { Case { 2412, 1 }, Case { 2437, 6 }, Case { 2472, 13 }, Case { 2484, 14 }, Case { 5180, 36 },
                          Case { 5500, 100 }, Case { 5720, 144 }, Case { 5825, 165 }, Case { 2400, 0 },
                          Case { 2413, 0 }, Case { 5955, 0 }, Case { 0, 0 } })
        EXPECT_EQ (WifiScanner::channelOfFrequency (c.megahertz), c.channel) << c.megahertz;

    // A percentage becomes the level that the analyser shows at that percentage: -100 to -50 dBm.
    EXPECT_EQ (WifiScanner::signalLevelOfStrength (0), -100);
    // Half the percentage less 100: 50 / 2 - 100 = -75.
    EXPECT_EQ (WifiScanner::signalLevelOfStrength (50), -75);
    EXPECT_EQ (WifiScanner::signalLevelOfStrength (80), -60);
    EXPECT_EQ (WifiScanner::signalLevelOfStrength (100), -50);
    // Strengths above 100 are held at the top level.
    EXPECT_EQ (WifiScanner::signalLevelOfStrength (255), -50);
}

TEST (WifiScannerTest, NetworkManagersAccessPointsAreListedWithNameLevelAndChannel)
{
    MockNetworkManager networkManager;
    ASSERT_TRUE (networkManager.isReady()) << "dbus-daemon and python3-dbusmock are needed";

    NetworkManagerWifiScanner scanner;
    // The same scanner is asked again below, so this empty answer must not be kept.
    EXPECT_TRUE (scanner.scan().empty());

    ASSERT_TRUE (networkManager.addAccessPoint ("Home", 2437, 80));
    ASSERT_TRUE (networkManager.addAccessPoint ("Studio-5G", 5180, 50));
    ASSERT_TRUE (networkManager.addAccessPoint ("Stage", 5500, 100));

    const auto networks = scanner.scan();
    ASSERT_EQ (networks.size(), 3u);
    EXPECT_EQ (networks[0].ssid, "Home");
    EXPECT_EQ (networks[0].signalLevel, -60);
    EXPECT_EQ (networks[0].channel, 6);
    EXPECT_EQ (networks[1].ssid, "Studio-5G");
    EXPECT_EQ (networks[1].signalLevel, -75);
    EXPECT_EQ (networks[1].channel, 36);
    EXPECT_EQ (networks[2].ssid, "Stage");
    EXPECT_EQ (networks[2].signalLevel, -50);
    EXPECT_EQ (networks[2].channel, 100);
}

TEST (WifiScannerTest, WithoutNetworkManagerTheListIsEmpty)
{
    MockNetworkManager busAlone (false);
    ASSERT_TRUE (busAlone.isReady()) << "dbus-daemon is needed";

    NetworkManagerWifiScanner scanner;
    EXPECT_TRUE (scanner.scan().empty());
    // A scan that finds no service must leave the scanner fit for another.
    EXPECT_TRUE (scanner.scan().empty());
}
