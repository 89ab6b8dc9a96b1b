/*
 * Checks the Wi-Fi analyser window from the scanned list to the drawn pixels: how a signal level
 * becomes a strength, a triangle's height and a colour, and which networks a band shows. The
 * fixture's engine scans with a double whose list the tests choose, and one test swaps in the
 * system scanner on a mock network manager. A scan's result reaches the window through the message
 * loop, so a test must pump messages before it looks at the list or the graph. Pixels are then
 * sampled at positions worked out from the graph's own channel layout.
 */
#include "core/Engine.h"
#include "engine/KorvelEngine.h"
#include "service/wifi/WifiAnalyserComponent.h"
#include "service/wifi/WifiIDs.h"
#include "support/ComponentImages.h"
#include "support/MessageLoop.h"
#include "support/MockNetworkManager.h"
#include "ui/UserInterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <mutex>

namespace
{
/** Answers every scan with the list it was last given. */
class ListedWifiScanner final : public WifiScanner
{
public:
    std::vector<WifiNetworkInfo> scan() override
    {
        // The window's scanner thread calls this while the test may be changing the list, so both
        // sides take the lock, and the caller gets a copy.
        const std::lock_guard<std::mutex> scoped (lock);
        ++scans;
        return networks;
    }

    void set (std::vector<WifiNetworkInfo> list)
    {
        const std::lock_guard<std::mutex> scoped (lock);
        networks = std::move (list);
    }

    // Atomic because deliver() polls it without taking the lock.
    std::atomic<int> scans { 0 };

private:
    std::mutex lock;
    std::vector<WifiNetworkInfo> networks;
};

class WifiAnalyserTest : public ::testing::Test
{
protected:
    /** Hands the window a scan of these networks, as its scanner thread does, and lets it arrive. */
    void deliver (WifiAnalyserComponent& window, std::vector<WifiNetworkInfo> networks)
    {
        // The window's own thread scans once as it starts: that scan is over first, so it cannot mark a scan
        // pending in the middle of this one (the next comes seconds later).
        ASSERT_TRUE (
            testing_support::runMessageLoopUntil ([&] { return scanner.scans > 0 && ! window.isScanPending(); }));
        // Set only after the wait above, so the window's first scan has seen the earlier list and
        // not this one.
        scanner.set (std::move (networks));
        window.scanForWifiNetworks();
        // The result is posted as a message, and the window has it only once this has run.
        testing_support::pumpMessages();
    }

    /** The colour drawn at a point of the graph, which paints no background of its own. */
    static juce::Colour pixelOfGraph (WifiAnalyserComponent& window, int x, int y)
    {
        return testing_support::renderComponent (window.getGraph()).getPixelAt (x, y);
    }

    static bool isFillOf (juce::Colour pixel, juce::Colour colour)
    {
        // Triangles are filled at 40% opacity, which is 102 of 255. JUCE keeps ARGB pixels
        // premultiplied, so at that alpha a colour comes back in steps of about 2.5; the tolerance
        // of 3 absorbs this rounding.
        const auto near = [] (int a, int b) { return std::abs (a - b) <= 3; };
        return near (pixel.getAlpha(), 102) && near (pixel.getRed(), colour.getRed()) &&
               near (pixel.getGreen(), colour.getGreen()) && near (pixel.getBlue(), colour.getBlue());
    }

    static int countDrawn (const juce::Image& image, juce::Rectangle<int> area)
    {
        // Counts each pixel that is not fully transparent, which works because the graph paints no
        // background. The right and bottom edges of the area are exclusive.
        int count = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;

        return count;
    }

    static int centreOf (int channel, bool fiveGHz)
    {
        // Uses the graph's own layout, so expected positions follow it: channel 36 is the first 5
        // GHz column, at x 74 and 64 wide, which gives 106.
        for (const auto& column : NetworkStrengthGraph::layOutChannels (fiveGHz, NetworkStrengthGraph::graphWidth))
            if (column.channel == channel)
                return column.getCentre();

        // The band has no column for this channel, as with 37 at 5 GHz.
        return -1;
    }

    // Declared before the engine, which keeps a pointer to it, so that it is destroyed after the
    // engine.
    ListedWifiScanner scanner;
    KorvelEngine engine {
        {}, PlatformSeams().set<WifiScanner> (&scanner)
    }; // the window's, which scans with the double above
    UserInterface userInterface { engine };
};
} // namespace

TEST_F (WifiAnalyserTest, StrengthIsTwiceTheLevelAboveMinusOneHundredAndSetsTheTrianglesHeight)
{
    struct Case
    {
        int level, strength;
    };

    // Strength is 2 * (level + 100), limited to 0 to 100: -75 gives 50 and -51 gives 98. The two
    // extreme integers would overflow that sum, so the limits must be applied before the
    // arithmetic.
    for (const auto c : { Case { INT_MIN, 0 }, Case { -120, 0 }, Case { -100, 0 }, Case { -75, 50 }, Case { -51, 98 },
                          Case { -50, 100 }, Case { -20, 100 }, Case { INT_MAX, 100 } })
        EXPECT_EQ (NetworkStrengthGraph::strengthOf (c.level), c.strength) << c.level;

    WifiAnalyserComponent window (engine);
    // These levels give strengths of 50, 100 and 0, all on 5 GHz channels, the band a new window
    // shows.
    deliver (window, { { "Half", -75, 36 }, { "Full", -40, 64 }, { "None", -100, 100 } });
    ASSERT_NE (window.getNetworkList(), nullptr);

    const auto image = testing_support::renderComponent (window.getGraph());
    testing_support::saveTestImage (image, "wifi-graph-heights");
    // The triangles stand on this line, and y grows downwards, so a height is subtracted from it.
    constexpr int baseline = 450;

    // 4 pixels per percent: 200 high at 50%, 400 at 100%, flat at 0%; the label sits on the apex.
    auto& graph = window.getGraph();
    const auto half = centreOf (36, true), full = centreOf (64, true), none = centreOf (100, true);
    // A strength of 50 puts the apex 200 above the baseline. A point 30 below the apex must be
    // filled, and one 25 above it, past the label, must be empty.
    EXPECT_TRUE (isFillOf (image.getPixelAt (half, baseline - 170), graph.getColourFor ("Half")));
    EXPECT_EQ (image.getPixelAt (half, baseline - 225).getAlpha(), 0);
    EXPECT_TRUE (isFillOf (image.getPixelAt (full, baseline - 360), graph.getColourFor ("Full")));
    EXPECT_EQ (image.getPixelAt (full, baseline - 425).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (none, baseline - 30).getAlpha(), 0);
    // A flat network still has its label, drawn in its colour within the 20 pixels above the
    // baseline.
    EXPECT_GT (testing_support::countPixels (image, { none - 64, baseline - 20, 128, 20 }, graph.getColourFor ("None")),
               0);
}

TEST_F (WifiAnalyserTest, EachBandDrawsOnlyItsOwnChannelsAndANameKeepsItsColour)
{
    const auto fiveGHz = NetworkStrengthGraph::layOutChannels (true, NetworkStrengthGraph::graphWidth);
    // With every second channel, 36 to 64 makes 15 columns and 100 to 144 makes 23, together 38.
    // The jump from 64 to 100 is therefore between index 14 and 15.
    ASSERT_EQ (fiveGHz.size(), 38u);
    EXPECT_EQ (fiveGHz[0].channel, 36);
    EXPECT_EQ (fiveGHz[0].x, 74);
    EXPECT_EQ (fiveGHz[14].channel, 64);
    EXPECT_EQ (fiveGHz[15].channel, 100);
    EXPECT_EQ (fiveGHz[37].channel, 144);
    // Columns are 64 wide and start at 74, so the last one's centre is 74 + 2368 + 32 = 2474.
    EXPECT_EQ (fiveGHz[37].getCentre(), 74 + 37 * 64 + 32);
    const auto twoGHz = NetworkStrengthGraph::layOutChannels (false, NetworkStrengthGraph::graphWidth);
    ASSERT_EQ (twoGHz.size(), 13u);
    EXPECT_EQ (twoGHz[5].channel, 6);

    WifiAnalyserComponent window (engine);
    EXPECT_TRUE (window.isShowingFiveGHz());
    EXPECT_EQ (window.getBandBox().getSelectedId(), 2);
    // "Odd" is on a channel without a column in either band, and "Both" has one network in each
    // band. All levels are -60, so a triangle is 4 * 80 = 320 high.
    const std::vector<WifiNetworkInfo> networks {
        { "Six", -60, 6 }, { "Odd", -60, 37 }, { "Both", -60, 44 }, { "Both", -60, 11 }
    };

    // At 5 GHz only channel 44 is drawn: the skipped networks are not even given a colour.
    deliver (window, networks);
    auto& graph = window.getGraph();
    auto image = testing_support::renderComponent (graph);
    // A reference to the graph's live associations, so the later checks see what the second
    // delivery adds.
    const auto& colours = graph.getColourAssociations();
    ASSERT_EQ (colours.getNumChildren(), 1);
    EXPECT_EQ (colours.getChild (0).getType(), IDs::NETWORK);
    EXPECT_EQ (colours.getChild (0)[IDs::SSID].toString(), "Both");
    const auto both = graph.getColourFor ("Both");
    EXPECT_EQ (colours.getChild (0)[IDs::Colour].toString(), both.toString());
    EXPECT_EQ (both.getAlpha(), 255);
    EXPECT_TRUE (isFillOf (image.getPixelAt (centreOf (44, true), 400), both));

    // A band change drops the list: the graph says it is waiting until the next one.
    window.getBandBox().setSelectedId (1, juce::sendNotificationSync);
    EXPECT_FALSE (window.isShowingFiveGHz());
    // The selection was made with a synchronous notification, so the list is already gone here
    // without pumping messages.
    EXPECT_EQ (window.getNetworkList(), nullptr);
    image = testing_support::renderComponent (graph);
    // Looks for the old triangle's colour at its fill opacity, above the area near the baseline.
    EXPECT_EQ (testing_support::countPixels (image, { 0, 0, 2644, 420 }, both.withAlpha (0.4f)), 0);
    // The graph is 2644 wide but the view shows only 984, so the message must be drawn within that
    // first part to be seen.
    EXPECT_GT (countDrawn (image, { 0, 170, 984, 100 }), 0); // "Loading..."
    EXPECT_GT (countDrawn (image, { 0, 280, 984, 50 }), 0);  // "(Turn on Wi-Fi)"
    testing_support::saveTestImage (testing_support::renderComponent (window), "wifi-analyser-no-data");

    // At 2.4 GHz channels 6 and 11 are drawn, 37 still not; "Both" keeps its colour.
    deliver (window, networks);
    image = testing_support::renderComponent (graph);
    EXPECT_EQ (colours.getNumChildren(), 2);
    EXPECT_EQ (graph.getColourFor ("Both"), both);
    EXPECT_TRUE (isFillOf (image.getPixelAt (centreOf (11, false), 420), both));
    // Sampled to the left of channel 6, away from the triangle on channel 11, since overlapping
    // fills would blend into another colour. Near the baseline a triangle is at its widest.
    EXPECT_TRUE (isFillOf (image.getPixelAt (centreOf (6, false) - 100, 445), graph.getColourFor ("Six")));
    // Still two: "Odd" was given no colour, and asking for the colour of a known name adds no
    // entry.
    EXPECT_EQ (colours.getNumChildren(), 2);
}

TEST_F (WifiAnalyserTest, AnEmptyScanIsDroppedAndAListForAClosedWindowIsDiscarded)
{
    {
        WifiAnalyserComponent window (engine);
        deliver (window, {});
        EXPECT_EQ (window.getNetworkList(), nullptr);
        // An empty result still ends the scan. Were it left pending, the wait in deliver() would
        // not finish.
        EXPECT_FALSE (window.isScanPending());

        EXPECT_EQ (window.getBandBox().getBounds(), juce::Rectangle<int> (892, 10, 100, 20));
        EXPECT_EQ (window.getViewport().getBounds(), juce::Rectangle<int> (8, 40, 984, 500));
        EXPECT_EQ (window.getChannelCaption().getBounds(), juce::Rectangle<int> (8, 550, 984, 20));
        EXPECT_EQ (window.getChannelCaption().getText(), "Wi-Fi Channel");
        // The graph is wider than the view, yet no horizontal scroll bar is shown.
        EXPECT_FALSE (window.getViewport().isHorizontalScrollBarShown());
        EXPECT_EQ (window.getGraph().getBounds(), juce::Rectangle<int> (0, 0, 2644, 500));

        // A list on its way when the window closes.
        scanner.set ({ { "Late", -60, 36 } });
        window.scanForWifiNetworks();
        // No messages have been pumped since the scan, so its result is still on its way when the
        // scope ends and destroys the window.
        EXPECT_TRUE (window.isScanPending());
    }

    // Only now does the waiting message run, with its window gone; it must be discarded without
    // touching that window.
    testing_support::pumpMessages();
}

TEST_F (WifiAnalyserTest, ThreeNetworksOnTheMockNetworkManagerDrawThreeTriangles)
{
    MockNetworkManager networkManager;
    ASSERT_TRUE (networkManager.isReady()) << "dbus-daemon and python3-dbusmock are needed";
    // The frequency in MHz gives the channel as (frequency - 5000) / 5: 5180 is channel 36, 5220
    // is 44 and 5500 is 100. The last argument is the strength in percent.
    ASSERT_TRUE (networkManager.addAccessPoint ("Studio", 5180, 100));
    ASSERT_TRUE (networkManager.addAccessPoint ("Stage", 5220, 50));
    ASSERT_TRUE (networkManager.addAccessPoint ("Foyer", 5500, 80));

    NetworkManagerWifiScanner system;
    // Swapped in before the window is made, because the window's thread starts scanning straight
    // away. The scanner is declared before the window and so outlives it.
    engine.changePlatformSeams().set<WifiScanner> (&system);
    WifiAnalyserComponent window (engine);
    // deliver() cannot be used here: it waits for the fixture's double to be scanned, which this
    // window does not do.
    const auto arrived = testing_support::runMessageLoopUntil ([&] { return window.getNetworkList() != nullptr; });
    // Put back before the ASSERT, which returns on failure and would leave the engine pointing at
    // a destroyed local scanner.
    engine.changePlatformSeams().set<WifiScanner> (&scanner);
    ASSERT_TRUE (arrived);

    const auto image = testing_support::renderComponent (window.getGraph());
    testing_support::saveTestImage (testing_support::renderComponent (window), "wifi-analyser-three-networks");
    testing_support::saveTestImage (image, "wifi-graph-three-networks"); // the whole graph, past the view

    auto& graph = window.getGraph();
    ASSERT_EQ (graph.getColourAssociations().getNumChildren(), 3);

    // Each is shown at the strength the system gives it: its label's percentage, and 4 pixels of height a percent.
    struct Triangle
    {
        const char* ssid;
        int channel, height, percent;
    };

    for (const auto t :
         { Triangle { "Studio", 36, 400, 100 }, Triangle { "Stage", 44, 200, 50 }, Triangle { "Foyer", 100, 320, 80 } })
    {
        const auto& list = *window.getNetworkList();
        const auto network = std::find_if (list.begin(), list.end(), [&] (auto& n) { return n.ssid == t.ssid; });
        ASSERT_NE (network, list.end());
        // The system's percentage is turned into a level and back, and must survive this: 80
        // corresponds to a level of -60.
        EXPECT_EQ (NetworkStrengthGraph::strengthOf (network->signalLevel), t.percent) << t.ssid;

        const auto x = centreOf (t.channel, true);
        // Samples 40 below the apex, for "Stage" at y 450 - 200 + 40 = 290. The point 30 above the
        // apex, checked last, lies clear of the label.
        EXPECT_TRUE (isFillOf (image.getPixelAt (x, 450 - t.height + 40), graph.getColourFor (t.ssid))) << t.ssid;
        EXPECT_TRUE (isFillOf (image.getPixelAt (x + 20, 445), graph.getColourFor (t.ssid))) << t.ssid;
        EXPECT_EQ (image.getPixelAt (x, 450 - t.height - 30).getAlpha(), 0) << t.ssid;
    }
}

TEST_F (WifiAnalyserTest, TheWindowScansWithItsOwnEnginesScannerWhileAnotherEngineRuns)
{
    ListedWifiScanner otherScanner;
    otherScanner.set ({ { "Elsewhere", -40, 6 } });
    // Creating this second engine must not change which scanner the window uses: the window has to
    // go by the engine it was given, not by the newest one.
    KorvelEngine other { {}, PlatformSeams().set<WifiScanner> (&otherScanner) }; // made last: the one running now

    WifiAnalyserComponent window (engine);
    deliver (window, { { "Here", -40, 36 } });

    ASSERT_NE (window.getNetworkList(), nullptr);
    ASSERT_EQ (window.getNetworkList()->size(), 1u);
    EXPECT_EQ (window.getNetworkList()->front().ssid, "Here");
    // Zero covers the window's own first scan as well as the one made by deliver().
    EXPECT_EQ (otherScanner.scans, 0);
}
