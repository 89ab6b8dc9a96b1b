/*
 * Checks the layout arithmetic on plain numbers, with no window, tree or tiles. Each test passes a
 * width and tile counts to SceneLayout::compute, or calls one of its static helpers, and compares
 * exact pixels. Margins are 40 at the sides and 20 at the top, and rows in the columns are 44
 * apart.
 */
#include "ui/scene/SceneLayout.h"

#include <gtest/gtest.h>

namespace
{
using Rect = juce::Rectangle<int>;

// An output is given as its number of summaries and whether it is expanded; a processor as its y
// position, receive ports and send ports.
SceneLayout layOut (int width, int instruments, int inputs, std::vector<SceneLayout::OutputTile> outputs = {},
                    std::vector<SceneLayout::ProcessorTile> processors = {})
{
    return SceneLayout::compute ({ width, instruments, inputs, std::move (outputs), std::move (processors) });
}
} // namespace

TEST (SceneLayout, AnEmptySceneIs550HighWithThePlaceholderAtTheTop)
{
    const auto layout = layOut (800, 0, 0);
    EXPECT_EQ (layout.canvasHeight, 550);
    EXPECT_EQ (layout.dropPlaceholderY, 20);
    EXPECT_EQ (layout.columnTop, 20);
}

TEST (SceneLayout, MusicToolsWrapIntoRowsAndPushTheColumnsDown)
{
    // Of the 500, 420 lie between the margins. Two tools with their gap need 410 and fit, while
    // three would need 620.
    const auto layout = layOut (500, 3, 1);
    ASSERT_EQ (layout.instruments.size(), 3u);
    EXPECT_EQ (layout.instruments[0], Rect (40, 20, 200, 90));
    EXPECT_EQ (layout.instruments[1], Rect (250, 20, 200, 90));
    EXPECT_EQ (layout.instruments[2], Rect (40, 120, 200, 90));
    EXPECT_EQ (layout.columnTop, 220);
    EXPECT_EQ (layout.inputs[0].getY(), 220);
}

TEST (SceneLayout, FiveInputsAndTwoOutputsRunDownTheirColumns)
{
    const auto layout = layOut (800, 0, 5, { {}, {} });
    const int inputTops[] = { 20, 64, 108, 152, 196 };

    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (layout.inputs[(size_t) i], Rect (40, inputTops[i], 290, 36)) << i;

    // U = 720: inputs 290 wide, outputs right-aligned, processors centred in the 140 between.
    EXPECT_EQ (layout.outputs[0], Rect (470, 20, 290, 36));
    EXPECT_EQ (layout.outputs[1], Rect (470, 64, 290, 36));
    EXPECT_EQ (layout.dropPlaceholderY, 240);
    // The last input ends at 232, and with 50 added below that is 282, so the minimum of 550
    // applies.
    EXPECT_EQ (layout.canvasHeight, 550);
}

TEST (SceneLayout, ACanvasNarrowerThanItsMarginsHasNoWidthToGive)
{
    // 60 less the two margins of 40 is negative, and the widths stop at 0 instead of following it.
    const auto layout = layOut (60, 2, 1, { {} }, { { 0, 1, 1 } });

    for (const auto& tile : layout.instruments)
        EXPECT_EQ (tile.getWidth(), 0);

    EXPECT_EQ (layout.instruments[0].getY(), 20) << "each tool starts a row of its own";
    EXPECT_EQ (layout.instruments[1].getY(), 120);
    EXPECT_EQ (layout.inputs[0].getWidth(), 0);
    EXPECT_EQ (layout.outputs[0].getWidth(), 0);
}

TEST (SceneLayout, ExpandedOutputsMakeRoomForTheirSummariesAndTheCanvasGrows)
{
    const auto layout = layOut (800, 0, 0, { { 3, true }, { 2, false }, { 12, true } });
    ASSERT_EQ (layout.summaries[0].size(), 3u);
    EXPECT_EQ (layout.summaries[0][0], Rect (480, 64, 280, 36));
    EXPECT_EQ (layout.summaries[0][2], Rect (480, 152, 280, 36));
    EXPECT_TRUE (layout.summaries[1].empty());
    // The first output's own row and three summary rows take 4 × 44, so the next starts at 20 +
    // 176 = 196. That one is collapsed, so its two summaries take no room.
    EXPECT_EQ (layout.outputs[1].getY(), 196);
    EXPECT_EQ (layout.outputs[2].getY(), 240);

    // The last output's bottom (276) plus its twelve summaries (528) is 804.
    EXPECT_EQ (layout.canvasHeight, 804 + 50);
}

TEST (SceneLayout, ProcessorsGrowWithTheirPortsAndSitWhereTheUserPutThem)
{
    struct Case
    {
        int receive, send, height;
    };

    // The larger of the two port counts decides: three give 78 and four give 90, while none takes
    // the same 54 as one.
    for (const auto& c : { Case { 0, 0, 54 }, Case { 1, 1, 54 }, Case { 1, 3, 78 }, Case { 4, 2, 90 } })
        EXPECT_EQ (SceneLayout::processorHeight (c.receive, c.send), c.height) << c.receive << "/" << c.send;

    const auto layout = layOut (800, 1, 0, {}, { { 600, 1, 3 } });
    // The user's y counts from the top of the columns, which one row of tools moves down to 120.
    // The 70 wide tile is centred on 400.
    EXPECT_EQ (layout.processors[0], Rect (365, 120 + 600, 70, 78));
    EXPECT_EQ (layout.canvasHeight, 120 + 600 + 78 + 50);
}

TEST (SceneLayout, PortsSpreadFromNineBelowTheTopToNineAboveTheBottom)
{
    // A single port sits in the middle, 100 + 39. Three share the 60 between the end ports in
    // steps of 30.
    EXPECT_EQ (SceneLayout::portCentreY (100, 78, 1, 0), 139);
    EXPECT_EQ (SceneLayout::portCentreY (100, 78, 3, 0), 109);
    EXPECT_EQ (SceneLayout::portCentreY (100, 78, 3, 1), 139);
    EXPECT_EQ (SceneLayout::portCentreY (100, 78, 3, 2), 169);
    EXPECT_EQ (SceneLayout::portCentreY (0, 36, 2, 1), 27);
    EXPECT_EQ (SceneLayout::portCentreY (0, 54, 4, 1), 21) << "(36 / 3) × 1 + 9";
}

TEST (SceneLayout, ADropFindsThePortWithin20OfItsCentreAndAnEarlierPortKeepsATie)
{
    const std::vector<juce::Point<int>> centres { { 100, 100 }, { 100, 140 } };
    EXPECT_EQ (SceneLayout::findNearestWithinDropRadius ({ 120, 100 }, centres), 0);
    EXPECT_EQ (SceneLayout::findNearestWithinDropRadius ({ 121, 100 }, centres), std::nullopt);
    // 12² + 16² = 400 = 20², so a distance of exactly 20 still counts.
    EXPECT_EQ (SceneLayout::findNearestWithinDropRadius ({ 112, 116 }, centres), 0) << "400 is still near";
    EXPECT_EQ (SceneLayout::findNearestWithinDropRadius ({ 100, 120 }, centres), 0) << "a tie";
    EXPECT_EQ (SceneLayout::findNearestWithinDropRadius ({ 100, 125 }, centres), 1);
}
