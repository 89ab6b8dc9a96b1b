/*
 * Tests the window that plots a device's packet streams over time: its scales, labels, layout,
 * legends, export and closing. A test adds streams to the analyser, then tick feeds them packets
 * and moves time on, one sample a second. Graphs built on that analyser are asked for their
 * numbers, or rendered and their pixels counted. The window reads the analyser and the analyser
 * refers to the device, so teardown runs in the order window, analyser, device.
 */
#include "devices/DeviceIDs.h"
#include "model/ProjectFiles.h"
#include "support/ComponentImages.h"
#include "support/EngineTest.h"
#include "support/MessageLoop.h"
#include "support/ScriptedFileChoosers.h"
#include "support/TemporaryFolder.h"
#include "support/TestDevice.h"
#include "ui/DialogWindowManager.h"
#include "ui/UserInterface.h"
#include "ui/devices/ConnectionAnalysisComponent.h"
#include "ui/look/ThemeColours.h"

#include <gtest/gtest.h>

namespace
{
class ConnectionWindowTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        device = std::make_shared<TestDevice> (engine->devices(), TestDevice::makeNode());
        device->getTree().setProperty (IDs::UserDeviceName, "Left Wrist", nullptr);
        // The analyser starts without streams and each test adds its own. The order of adding
        // gives the index that tick and the stream colours go by.
        analyser = std::make_unique<ConnectionAnalyser> (*device);
    }

    void TearDown() override
    {
        // Covers windows opened through the manager; a component made as a local in a test is gone
        // by now. An entry whose window has already closed gives null, and deleting null does
        // nothing.
        if (auto* windows = UserInterface::serviceOf<DialogWindowManager> (*engine))
            for (auto& window : windows->getWindows())
                delete window.getComponent();

        analyser.reset();
        device.reset();
        EngineTest::TearDown();
    }

    /** One-second ticks of the analyser, each after the given packets of every stream. */
    void tick (std::vector<int> packetsPerStream, int seconds = 1)
    {
        // The timer starts with the first call and is left running, so later calls add to the same
        // history. The list must not be longer than the number of streams, since each of its
        // entries is used as a stream index.
        if (! analyser->isTimerRunning())
            analyser->startTimer (ConnectionAnalyser::tickIntervalMs);

        for (int s = 0; s < seconds; ++s)
        {
            for (size_t i = 0; i < packetsPerStream.size(); ++i)
                for (int p = 0; p < packetsPerStream[i]; ++p)
                    analyser->getStream ((int) i)->packetReceived();

            // The packets come first and the time after them, so the tick that ends the second
            // counts what arrived in it: { 40 } gives one sample of 40.
            advance (ConnectionAnalyser::tickIntervalMs);
        }
    }

    /** Pixels of the area much lighter than the dark theme's graph body and without hue: white text and lines. */
    static int countBright (const juce::Image& image, juce::Rectangle<int> area)
    {
        // Both limits are needed: the one on brightness drops the dark body, the one on saturation
        // drops the coloured curves.
        int count = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (const auto c = image.getPixelAt (x, y); c.getBrightness() > 0.4f && c.getSaturation() < 0.15f)
                    ++count;

        return count;
    }

    std::shared_ptr<TestDevice> device;
    std::unique_ptr<ConnectionAnalyser> analyser;
};
} // namespace

TEST_F (ConnectionWindowTest, GraphShowsTheNewestSamplesThatItsWidthAndTheZoomAllow)
{
    struct Case
    {
        int width;
        double zoom;
        int samples;
    };

    // The counts fit zoom / 50 pixels between samples, rounded up, plus one for the starting
    // point: 1000 / 2 + 1 = 501 at zoom 100, 1000 / 1 + 1 = 1001 at 50, and 1000 / 6 = 166.7, so
    // 167 + 1 = 168, at 300.
    for (const auto c : { Case { 1000, 100.0, 501 }, Case { 1000, 50.0, 1001 }, Case { 1000, 300.0, 168 } })
        EXPECT_EQ (ConnectionStatisticGraph::getNumSamplesShown (c.width, c.zoom), c.samples) << c.zoom;

    // A burst 600 seconds back sets the packet-rate scale only once the zoom reaches back that far.
    analyser->addStream ("Orientation", 10.0f);
    // The burst of 40 ends up with 600 samples after it, which makes it the 601st newest. The 501
    // samples shown at zoom 100 miss it; the 1001 at zoom 50 include it.
    tick ({ 0 });
    tick ({ 40 });
    tick ({ 10 }, 600);

    ConnectionAnalysisComponent window (*engine, *analyser);
    auto& graph = window.getGraph (0);
    EXPECT_EQ (graph.getWidth(), 960);
    // Widened from 960 so that the sample counts worked out for 1000 apply.
    graph.setSize (1000, graph.getHeight());
    EXPECT_FLOAT_EQ (graph.getScaleMaximum(), 10.0f);
    // sendNotificationSync runs the slider's listeners inside setValue, so the graph has the new
    // zoom by the next line without pumping messages.
    window.getZoomSlider().setValue (50.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (graph.getScaleMaximum(), 40.0f);
}

TEST_F (ConnectionWindowTest, AllZeroSamplesDrawAFlatLineWithoutScaleAndJitterScaleIsAtLeastFifty)
{
    analyser->addStream ("Orientation", 50.0f);
    tick ({ 0 }, 5);

    ConnectionAnalysisComponent window (*engine, *analyser);
    window.getGraph (1).setCollapsed (false);
    EXPECT_FLOAT_EQ (window.getGraph (0).getScaleMaximum(), 0.0f);
    // The 50 is a floor and not a measurement, as no packet has arrived. The other two graphs have
    // no such floor and stay at 0.
    EXPECT_FLOAT_EQ (window.getGraph (1).getScaleMaximum(), 50.0f);
    EXPECT_FLOAT_EQ (window.getGraph (2).getScaleMaximum(), 0.0f);

    auto& graph = window.getGraph (0);
    const auto plot = graph.getPlotArea();
    const auto flat = testing_support::renderComponent (graph);
    testing_support::saveTestImage (flat, "connection-graph-all-zero");

    // No scale line along the top of the plot and no scale label above it; nothing inside the plot but the
    // line along its bottom.
    EXPECT_EQ (countBright (flat, { 0, plot.getY() - 20, plot.getWidth() - 40, 23 }), 0);
    const auto body = flat.getPixelAt (plot.getCentreX(), plot.getCentreY());
    // Three rows off the top and three off the bottom leave height - 6 rows. Each pixel in them
    // must equal the one sampled at the centre, so a single stray pixel fails the check.
    EXPECT_EQ (testing_support::countPixels (flat, plot.withTrimmedTop (3).withTrimmedBottom (3), body),
               plot.getWidth() * (plot.getHeight() - 6));
    EXPECT_NE (flat.getPixelAt (plot.getCentreX(), plot.getBottom() - 1), body);

    // Once packets arrive the scale line and its label are drawn.
    tick ({ 30 }, 3);
    const auto drawn = testing_support::renderComponent (graph);
    testing_support::saveTestImage (drawn, "connection-graph-packets");
    // Asking for more than half the plot's width in bright pixels demands a long line and not just
    // a few letters.
    EXPECT_GT (countBright (drawn, { 0, plot.getY() - 20, plot.getWidth() - 40, 23 }), plot.getWidth() / 2);
}

TEST_F (ConnectionWindowTest, TimeLabelsCountMinutesBackFromNowInLongOrShortWords)
{
    struct Case
    {
        int width;
        juce::StringArray firstTexts;
    };

    // 1000 wide: 117 pixels a minute, more than a tenth of the width; 2000 wide: 118, less than 200.
    for (const auto& c : { Case { 1000, { "Now", "1 min ago", "2 mins ago", "3 mins ago" } },
                           Case { 2000, { "Now", "1m ago", "2 m ago", "3 m ago" } } })
    {
        const auto labels = ConnectionStatisticGraph::layoutTimeLabels (c.width, 400, 100.0);
        // Ends the test before the loop below reads four labels from a shorter list.
        ASSERT_GE (labels.size(), 4u);

        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (labels[(size_t) i].text, c.firstTexts[i]) << c.width;

        // Labels run from the right edge leftwards, newest first. Each box is one minute wide and
        // touches the one before it.
        EXPECT_EQ (labels[0].box.getRight(), c.width - 10);
        EXPECT_EQ (labels[0].box.getY(), 382);
        EXPECT_EQ (labels[1].box.getRight(), labels[0].box.getX());
    }

    const auto labels = ConnectionStatisticGraph::layoutTimeLabels (1000, 400, 100.0);
    // The box starts at 1000 - 10 - 117 = 873, and its top is 400 - 18 = 382.
    EXPECT_EQ (labels[0].box, juce::Rectangle<int> (873, 382, 117, 16));
    EXPECT_EQ (labels.size(), 8u); // 863 pixels left after "Now": seven whole minutes, then 44 < 58

    // Too narrow for a minute: "Now" alone.
    EXPECT_EQ (ConnectionStatisticGraph::layoutTimeLabels (22, 400, 100.0).size(), 1u);
}

TEST_F (ConnectionWindowTest, HidingGraphsCollapsesThemAndTheRestShareTheHeight)
{
    for (int i = 0; i < 4; ++i)
        analyser->addStream ("Stream " + std::to_string (i + 1), 50.0f);

    ConnectionAnalysisComponent window (*engine, *analyser);
    // The graphs share the 520 pixels from y 60 to 580, with gaps of 20 between them. A collapsed
    // graph takes 40 and the open ones split the rest: 520 - 2 * 20 - 2 * 40 = 400 for a single
    // open graph.
    EXPECT_EQ (window.getGraph (0).getBounds(), juce::Rectangle<int> (20, 60, 960, 400));
    EXPECT_EQ (window.getGraph (1).getBounds(), juce::Rectangle<int> (20, 480, 960, 40));
    EXPECT_EQ (window.getGraph (2).getBounds(), juce::Rectangle<int> (20, 540, 960, 40));
    EXPECT_EQ (window.getGraph (0).getToggleButton().getButtonText(), "Hide");
    EXPECT_EQ (window.getGraph (1).getToggleButton().getButtonText(), "Show");
    EXPECT_EQ (window.getGraph (0).getToggleButton().getBounds(), juce::Rectangle<int> (922, 2, 36, 16));
    EXPECT_EQ (window.getExportButton().getBounds(), juce::Rectangle<int> (900, 20, 80, 20));
    EXPECT_EQ (window.getZoomSlider().getBounds(), juce::Rectangle<int> (70, 20, 200, 20));

    // triggerClick posts the click, so the layout changes only once the messages are pumped.
    window.getGraph (0).getToggleButton().triggerClick();
    testing_support::pumpMessages();
    EXPECT_EQ (window.getGraph (0).getToggleButton().getButtonText(), "Show");

    // With no graph open the spare height stays empty: each keeps its 40, and the next starts 40 +
    // 20 = 60 lower.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (window.getGraph (i).getBounds(), juce::Rectangle<int> (20, 60 + 60 * i, 960, 40)) << i;

    window.getGraph (1).getToggleButton().triggerClick();
    window.getGraph (2).getToggleButton().triggerClick();
    testing_support::pumpMessages();
    // Two open graphs split what one collapsed graph and two gaps leave: (520 - 40 - 40) / 2 =
    // 220. The first of them starts at 60 + 40 + 20 = 120.
    EXPECT_EQ (window.getGraph (1).getBounds(), juce::Rectangle<int> (20, 120, 960, 220));
    EXPECT_EQ (window.getGraph (2).getBounds(), juce::Rectangle<int> (20, 360, 960, 220));

    // Streams past the third are drawn, and stay invisible.
    EXPECT_EQ (ConnectionStatisticGraph::getStreamColour (0).getARGB(), 0xff25cfc2u);
    EXPECT_EQ (ConnectionStatisticGraph::getStreamColour (1).getARGB(), 0xfffc26adu);
    EXPECT_EQ (ConnectionStatisticGraph::getStreamColour (2).getARGB(), 0xff00ff14u);
    EXPECT_EQ (ConnectionStatisticGraph::getStreamColour (3).getAlpha(), 0);

    // The layout checks above need no data; these samples give the saved picture its curves.
    // Opening graph 0 again leaves all three graphs open in it.
    tick ({ 50, 45, 40, 35 }, 30);
    window.getGraph (0).getToggleButton().triggerClick();
    testing_support::pumpMessages();
    testing_support::saveTestImage (testing_support::renderComponent (window), "connection-analysis-window");
}

TEST_F (ConnectionWindowTest, EachStreamsLegendShowsItsWholeNameAndValue)
{
    // Two streams at 100 packets a second: names and values longer than a legend's usual box.
    analyser->addStream ("Flex Sensors", 50.0f);
    analyser->addStream ("Orientation", 50.0f);
    tick ({ 100, 100 }, 3);

    ConnectionAnalysisComponent window (*engine, *analyser);
    const auto graph = testing_support::renderComponent (window.getGraph (0));
    const juce::Rectangle<int> legendRow (0, 22, graph.getWidth(), 36);

    /** The columns of the legend row that hold the stream's colour, first and last. */
    const auto columnsOf = [&] (juce::Colour colour)
    {
        // The range grows from the first matching column to the last, so it bridges the gaps
        // between letters. While empty it is replaced and not joined, because a union with the
        // initial range at 0 would stretch it back to column 0.
        juce::Range<int> columns;

        for (int x = legendRow.getX(); x < legendRow.getRight(); ++x)
            for (int y = legendRow.getY(); y < legendRow.getBottom(); ++y)
                if (const auto c = graph.getPixelAt (x, y); c.getSaturation() > 0.4f && c.getBrightness() > 0.4f &&
                                                            std::abs (c.getHue() - colour.getHue()) < 0.05f)
                    columns = columns.isEmpty() ? juce::Range<int> (x, x + 1) : columns.getUnionWith ({ x, x + 1 });

        return columns;
    };

    const auto flex = columnsOf (ConnectionStatisticGraph::getStreamColour (0));
    const auto orientation = columnsOf (ConnectionStatisticGraph::getStreamColour (1));

    for (const auto& [text, columns] : { std::pair (juce::String ("Flex Sensors: 100.0Hz"), flex),
                                         std::pair (juce::String ("Orientation: 100.0Hz"), orientation) })
    {
        // The measured width is the least the coloured text may span, less 4 pixels for blank
        // margins at its ends. A legend that is not drawn at all gives a length of 0 and fails
        // too.
        const auto width = juce::Font().getStringWidthFloat (text);
        EXPECT_GE ((float) columns.getLength(), width - 4.0f) << text << " is cut short";
    }

    EXPECT_LE (orientation.getEnd(), flex.getStart()) << "the second stream's legend stands left of the first's";
    testing_support::saveTestImage (graph, "connection-analysis-legend");
}

TEST_F (ConnectionWindowTest, ExportAsksForAFolderAndCancellingWritesNothing)
{
    analyser->addStream ("Orientation", 50.0f);
    tick ({ 50 }, 3);
    testing_support::TemporaryFolder folder;
    ScriptedFileChoosers choosers { *engine };
    ConnectionAnalysisComponent window (*engine, *analyser);

    // An empty File stands for a cancelled chooser. The folder checked below must then still be
    // empty.
    choosers.answerWith = juce::File();
    window.getExportButton().triggerClick();
    testing_support::pumpMessages();
    ASSERT_EQ (choosers.asked.size(), 1u);
    EXPECT_EQ (choosers.asked[0].title, "Please select where you would like to save the data...");
    EXPECT_EQ (choosers.asked[0].initialLocation, getDefaultProjectFolder (*engine));
    EXPECT_EQ (choosers.asked[0].wildcard, "*");
    EXPECT_TRUE (choosers.asked[0].choosingFolder);
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

    choosers.answerWith = folder.get();
    // Called directly and not through the button, so the file is there when the call returns and
    // no messages need pumping.
    window.exportData();
    const auto files = folder.get().findChildFiles (juce::File::findFiles, false);
    ASSERT_EQ (files.size(), 1);
    EXPECT_EQ (files[0].getFileName(), analyser->getExportFileName());
    EXPECT_TRUE (files[0].loadFileAsString().contains ("Orientation"));
}

TEST_F (ConnectionWindowTest, WindowOfADeviceThatGoesClosesWithoutReadingItsAnalyser)
{
    auto* windows = UserInterface::serviceOf<DialogWindowManager> (*engine);
    ConnectionAnalysisComponent::openFor (*device, *analyser);
    ASSERT_EQ (windows->getWindows().size(), 1);
    // The list's entries turn null when their window is deleted, but this plain pointer does not.
    // The last check therefore asks the list.
    auto* window = windows->getWindows().getLast().getComponent();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Connection Info - Left Wrist");
    EXPECT_NE (dynamic_cast<ConnectionAnalysisComponent*> (window->getContentComponent()), nullptr);

    // Painted before its timer notices, it draws nothing of the analyser of a device that has gone.
    auto* content = dynamic_cast<ConnectionAnalysisComponent*> (window->getContentComponent());
    // Drops the fixture's hold on the device while the analyser lives on. No message loop runs
    // between here and the rendering, so the window's timer has had no chance to close it.
    device.reset();
    const auto graph = testing_support::renderComponent (content->getGraph (0));
    // The toggle button sits in the right-hand 40 columns and does not depend on the analyser, so
    // they are left out; the rest of the image must be untouched.
    const auto besideButton = graph.getBounds().withTrimmedRight (40);
    EXPECT_EQ (testing_support::countPixels (graph, besideButton, juce::Colours::transparentBlack),
               besideButton.getWidth() * besideButton.getHeight());
    // Only now does the message loop run, which lets the timer notice that the device has gone and
    // close the window.
    EXPECT_TRUE (testing_support::runMessageLoopUntil ([&] { return windows->getWindows().getLast() == nullptr; }));
}
