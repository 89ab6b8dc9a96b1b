#include "ui/scene/VerticalSpanIndex.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
std::vector<int> overlappingByLooking (const std::vector<juce::Range<int>>& spans, juce::Range<int> band)
{
    std::vector<int> found;

    for (int i = 0; i < (int) spans.size(); ++i)
        if (spans[(size_t) i].getStart() < band.getEnd() && spans[(size_t) i].getEnd() > band.getStart())
            found.push_back (i);

    return found;
}
} // namespace

// Spans as the canvas has them (tiles in a column, processors anywhere, cords reaching far up or down, spans that
// share a start, empty ones), against every band: the index finds what looking at each span finds, in order.
TEST (VerticalSpanIndex, FindsWhatLookingAtEverySpanFinds)
{
    juce::Random random (140);

    for (const auto count : { 0, 1, 2, 7, 100, 1000 })
    {
        std::vector<juce::Range<int>> spans;

        for (int i = 0; i < count; ++i)
        {
            const auto start = random.nextInt (5000) - 100;
            const auto length = random.nextInt (10) == 0 ? random.nextInt (4000) : random.nextInt (60);
            spans.emplace_back (start, start + length);
        }

        VerticalSpanIndex index;
        index.build (spans);
        ASSERT_EQ (index.size(), count);

        for (int b = 0; b < 300; ++b)
        {
            const auto start = random.nextInt (5600) - 300;
            const juce::Range<int> band (start, start + random.nextInt (b % 3 == 0 ? 2 : 900));
            ASSERT_EQ (index.findOverlapping (band), overlappingByLooking (spans, band))
                << count << " spans, band " << band.getStart() << " to " << band.getEnd();
        }
    }
}
