/*
 * Checks the flex sensor page of the glove healthcheck, from incoming values to the results kept
 * by the wizard. Values reach the page through the fixture's feed or a direct movementUpdate,
 * change the range bars, and are copied to the wizard's series and ranges when results are stored.
 * Timed, a count-down stores them and moves on; untimed, the next button does so, while a double
 * click beside the graphs moves on without storing. Time is driven by advance, so the tick checks
 * are exact to the millisecond.
 */
#include "support/ComponentImages.h"
#include "support/healthcheck/HealthcheckTest.h"

#include <gtest/gtest.h>

#include <algorithm>

using testing_support::mouseEventOn;
using testing_support::renderComponent;
using testing_support::saveTestImage;

namespace
{
class GloveAnalysisTest : public HealthcheckTest
{
protected:
    // Shows the page first and then starts the analysis, timed or untimed. Tests that need a fresh
    // start call it again and take the page anew from the result.
    GloveAnalysisComponent& startPage (bool timed)
    {
        auto& w = makeWizard();
        w.showPage (GloveHealthcheckComponent::analysisPage);
        auto& page = analysisPage();
        page.startAnalysis (timed);
        return page;
    }

    // Calls the page's own handler with a position in page coordinates, so the page itself must
    // work out which graph, if any, lies there.
    void doubleClickAt (GloveAnalysisComponent& page, juce::Point<int> where)
    {
        page.mouseDoubleClick (mouseEventOn (page, where.toFloat(), {}, 2));
    }
};
} // namespace

TEST_F (GloveAnalysisTest, TimedModeAdvancesOneSixtiethPerTickAndMovesOnAfterSixtyWithTheResults)
{
    auto& page = startPage (true);
    auto& w = *wizard;
    EXPECT_EQ (page.getProgress(), 0.0);

    // One tick lasts 333 ms, so the full sixty take 19,980 ms.
    advance (333);
    EXPECT_DOUBLE_EQ (page.getProgress(), 1.0 / 60.0);
    advance (333);
    EXPECT_DOUBLE_EQ (page.getProgress(), 2.0 / 60.0);

    feed (IDs::Thumb, { 0.25f, 0.75f });
    // Subtracts the two ticks already spent, the two drain intervals used up by feed, and one more
    // millisecond, which puts the clock at 19,979 ms.
    advance (333 * 60 - 2 * 333 - 2 * DeviceInputMessageThreadReceiver::drainIntervalMs - 1);
    EXPECT_EQ (w.getCurrentPage(), &page) << "one millisecond before the sixtieth tick";
    EXPECT_TRUE (w.getSensorTimeSeries()[7].empty());

    // The sixtieth tick does everything at once: progress reaches 1, the results are stored and
    // the LED page appears.
    advance (1);
    EXPECT_DOUBLE_EQ (page.getProgress(), 1.0);
    EXPECT_EQ (w.getCurrentPage(), w.getPage (GloveHealthcheckComponent::ledTestPage));
    EXPECT_FALSE (page.isCountingDown());

    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ (w.getSensorTimeSeries()[i].size(), 1000u) << i;

    // Thumb is stored at index 7, and its range is 0.75 - 0.25 = 0.5.
    EXPECT_FLOAT_EQ (w.getSensorRanges()[7], 0.5f);
    EXPECT_EQ (w.getSensorTimeSeries()[7][999], 0.75f);

    // The receiver stopped with the count-down: later values reach nothing.
    feed (IDs::Thumb, { 1.0f });
    // Stores again by hand: had the late 1.0 been received, it would now be the last value in
    // place of 0.75.
    page.storeResults();
    EXPECT_EQ (w.getSensorTimeSeries()[7][999], 0.75f);
}

TEST_F (GloveAnalysisTest, ResultsComeOldestFirstAfterTheInitialZerosWithTheRangeSeen)
{
    auto& page = startPage (false);
    feed (IDs::Little, { 0.2f, 0.9f, 0.5f });
    feed (IDs::IndexDistal, { 0.4f });
    feed (IDs::Pitch, { 0.3f }); // not a flex input: ignored

    page.storeResults();
    const auto& little = wizard->getSensorTimeSeries()[0];
    ASSERT_EQ (little.size(), 1000u);
    // Three values were fed into a history of 1000, so the first 1000 - 3 = 997 entries are still
    // the initial zeros.
    EXPECT_TRUE (std::all_of (little.begin(), little.begin() + 997, [] (float v) { return v == 0.0f; }));
    EXPECT_EQ (little[997], 0.2f);
    EXPECT_EQ (little[998], 0.9f);
    EXPECT_EQ (little[999], 0.5f);
    // The range is 0.9 - 0.2 = 0.7. Counting the initial zeros would wrongly give 0.9.
    EXPECT_NEAR (wizard->getSensorRanges()[0], 0.7f, 1e-6f);
    EXPECT_EQ (wizard->getSensorTimeSeries()[5][999], 0.4f);
    EXPECT_EQ (wizard->getSensorRanges()[5], 0.0f) << "one value alone has no range";
    EXPECT_EQ (wizard->getSensorRanges()[1], 0.0f);

    // More than 1000 values keep the newest 1000.
    for (int k = 0; k < 1005; ++k)
        page.movementUpdate (IDs::Little, (float) k / 1000.0f);

    // The loop runs k from 0 to 1004. Keeping the newest 1000 drops k = 0 to 4 and the three
    // earlier values, leaving 0.005 to 1.004.
    page.storeResults();
    EXPECT_FLOAT_EQ (wizard->getSensorTimeSeries()[0].front(), 0.005f);
    EXPECT_FLOAT_EQ (wizard->getSensorTimeSeries()[0].back(), 1.004f);
}

TEST_F (GloveAnalysisTest, ARangeFromPointTwoToPointNineShowsItsBarOverTheLowerSeventyPercent)
{
    auto& page = startPage (false);
    page.setSize (900, 520);
    // The smallest and largest values come after the first one, so both limits have to move: 0.9 -
    // 0.2 = 0.7.
    feed (IDs::RingDistal, { 0.5f, 0.2f, 0.9f });

    auto& bar = *page.getRangeIndicators()[1];
    EXPECT_EQ (bar.getColour(), juce::Colour (0xff008000));
    // At 100 pixels high one pixel is one percent, so a range of 0.7 fills from about y = 30 down
    // to the bottom. The samples at 31 and 28 sit on either side of that edge.
    bar.setSize (40, 100);
    const auto image = renderComponent (bar);
    saveTestImage (renderComponent (page), "healthcheck-analysis-page");

    EXPECT_EQ (image.getPixelAt (5, 95), juce::Colour (0xff008000));
    EXPECT_EQ (image.getPixelAt (5, 31), juce::Colour (0xff008000));
    EXPECT_NE (image.getPixelAt (5, 28), juce::Colour (0xff008000));

    // The text 0.70 is drawn in white in the band 10 to 30 from the top.
    int whitePixels = 0;

    for (int y = 10; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            whitePixels += image.getPixelAt (x, y) == juce::Colours::white ? 1 : 0;

    // Counts pure white pixels alone, and blended glyph edges do not match, hence the low
    // threshold.
    EXPECT_GT (whitePixels, 10);

    // A double click starts the bar afresh; the next value alone gives no range yet.
    bar.mouseDoubleClick (mouseEventOn (bar, { 5.0f, 50.0f }, {}, 2));
    EXPECT_EQ (bar.getRange(), 0.0f);
    feed (IDs::RingDistal, { 0.6f });
    EXPECT_EQ (bar.getRange(), 0.0f);
    feed (IDs::RingDistal, { 0.8f });
    // The range is 0.8 - 0.6 = 0.2; had the old minimum of 0.2 survived the double click, it would
    // be at least 0.6.
    EXPECT_NEAR (bar.getRange(), 0.2f, 1e-6f);
}

TEST_F (GloveAnalysisTest, TheHeaderGivesNextItsPlaceOnlyUntimedAndTheRowsShareTheBody)
{
    for (bool timed : { true, false })
    {
        SCOPED_TRACE (timed ? "timed" : "untimed");
        auto& page = startPage (timed);
        page.setSize (900, 520);
        // setSize lays out again just when the size changes, so the explicit call guarantees a
        // layout for the current mode.
        page.resized();

        // Content 10..890 x 10..510; progress bar at the bottom, header at the top.
        EXPECT_EQ (page.getProgressBar().getBounds(), juce::Rectangle<int> (10, 490, 880, 20));

        if (timed)
        {
            // Timed, the button takes no room: the instruction gets the right 400 of 880 pixels
            // and the title the other 480. Untimed, the button's 60 pixels come off the title,
            // leaving 420.
            EXPECT_TRUE (page.getNextButton().getBounds().isEmpty());
            EXPECT_EQ (page.getInstructionLabel().getBounds(), juce::Rectangle<int> (490, 10, 400, 20));
            EXPECT_EQ (page.getTitleLabel().getBounds(), juce::Rectangle<int> (10, 10, 480, 20));
        }
        else
        {
            EXPECT_EQ (page.getNextButton().getBounds(), juce::Rectangle<int> (830, 10, 60, 20));
            EXPECT_EQ (page.getInstructionLabel().getBounds(), juce::Rectangle<int> (430, 10, 400, 20));
            EXPECT_EQ (page.getTitleLabel().getBounds(), juce::Rectangle<int> (10, 10, 420, 20));
        }

        // Body 10..890 x 40..480 (440 high): rows of (440 - 70) / 8 = 46 with gaps of 10.
        for (int i = 0; i < 8; ++i)
        {
            // Integer division drops a remainder, so the last row runs from 432 to 478 and leaves
            // two pixels of the body free. Across, 830 for the graph, a gap of 10 and 40 for the
            // bar make 880.
            EXPECT_EQ (page.getGraphs()[(size_t) i]->getBounds(), juce::Rectangle<int> (10, 40 + 56 * i, 830, 46)) << i;
            EXPECT_EQ (page.getRangeIndicators()[(size_t) i]->getBounds(),
                       juce::Rectangle<int> (850, 40 + 56 * i, 40, 46));
        }

        EXPECT_EQ (page.getTitleLabel().getText(), "Flex Sensors");
        EXPECT_EQ (page.getInstructionLabel().getText(), "Open and close your hand around once per second");
        // Drops this wizard so that the next mode starts from a new one.
        wizard.reset();
    }
}

TEST_F (GloveAnalysisTest, ADoubleClickOnAGraphExpandsItAndTheNextRestoresTheRows)
{
    auto& page = startPage (true);
    page.setSize (900, 520);
    page.resized();
    const auto rows = page.getGraphs()[2]->getBounds();

    doubleClickAt (page, page.getGraphs()[2]->getBounds().getCentre());
    EXPECT_EQ (page.getExpandedGraph(), page.getGraphs()[2].get());
    EXPECT_EQ (page.getGraphs()[2]->getBounds(), juce::Rectangle<int> (10, 40, 830, 440));

    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ (page.getGraphs()[i]->isVisible(), i == 2) << i;

    // Expanding a graph leaves the range bars in their rows; bar 5 stays at y = 40 + 280 = 320.
    EXPECT_EQ (page.getRangeIndicators()[5]->getBounds(), juce::Rectangle<int> (850, 40 + 56 * 5, 40, 46));

    // This point lies in the row of graph 1, from y = 96 to 142, but that graph is hidden. The
    // click lands on the expanded graph and restores the rows.
    doubleClickAt (page, { 400, 100 });
    EXPECT_EQ (page.getExpandedGraph(), nullptr);
    EXPECT_EQ (page.getGraphs()[2]->getBounds(), rows);

    for (auto& graph : page.getGraphs())
        EXPECT_TRUE (graph->isVisible());

    // Timed, a double click beside the graphs does nothing.
    doubleClickAt (page, { 100, 20 });
    EXPECT_EQ (wizard->getCurrentPage(), &page);
}

TEST_F (GloveAnalysisTest, UntimedADoubleClickBesideTheGraphsMovesOnWithoutStoringAndNextStores)
{
    {
        auto& page = startPage (false);
        page.setSize (900, 520);
        feed (IDs::Little, { 0.3f });
        doubleClickAt (page, { 100, 20 }); // on the title label, which takes no clicks

        EXPECT_EQ (wizard->getCurrentPage(), wizard->getPage (GloveHealthcheckComponent::ledTestPage));
        // An empty series, and not 1000 zeros, shows that nothing was stored on this way out.
        EXPECT_TRUE (wizard->getSensorTimeSeries()[0].empty());
    }

    auto& page = startPage (false);
    page.setSize (900, 520);
    feed (IDs::Little, { 0.3f });
    // triggerClick posts the click as a message, so it takes effect when the messages are pumped.
    page.getNextButton().triggerClick();
    testing_support::pumpMessages();

    EXPECT_EQ (wizard->getCurrentPage(), wizard->getPage (GloveHealthcheckComponent::ledTestPage));
    ASSERT_EQ (wizard->getSensorTimeSeries()[0].size(), 1000u);
    EXPECT_EQ (wizard->getSensorTimeSeries()[0].back(), 0.3f);
    // Untimed there are no ticks to count, so the progress is still 0 after moving on.
    EXPECT_EQ (page.getProgress(), 0.0);
}
