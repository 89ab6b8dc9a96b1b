/*
 * Finds the vertical spans that overlap a band without testing each one. build sorts them by start
 * and lays a binary tree of furthest ends over that order; findOverlapping walks the tree and
 * skips branches that start too late or end too early. The numbers are copied, so changed spans
 * need another build.
 */
#include "ui/scene/VerticalSpanIndex.h"

#include <algorithm>
#include <limits>
#include <numeric>

void VerticalSpanIndex::build (const std::vector<juce::Range<int>>& spans)
{
    const auto count = spans.size();
    order.resize (count);
    std::iota (order.begin(), order.end(), 0);
    std::stable_sort (order.begin(), order.end(),
                      [&spans] (int a, int b) { return spans[(size_t) a].getStart() < spans[(size_t) b].getStart(); });

    starts.resize (count);
    ends.resize (count);

    for (size_t i = 0; i < count; ++i)
    {
        starts[i] = spans[(size_t) order[i]].getStart();
        ends[i] = spans[(size_t) order[i]].getEnd();
    }

    // Node n has its children at 2n and 2n + 1 with the root at 1, for which four slots a span are
    // enough.
    furthestEnd.assign (juce::jmax ((size_t) 1, 4 * count), std::numeric_limits<int>::min());

    if (count > 0)
        fill (1, 0, (int) count - 1);
}

int VerticalSpanIndex::fill (int node, int first, int last)
{
    if (first == last)
        return furthestEnd[(size_t) node] = ends[(size_t) first];

    const auto middle = (first + last) / 2;
    return furthestEnd[(size_t) node] =
               std::max (fill (2 * node, first, middle), fill (2 * node + 1, middle + 1, last));
}

std::vector<int> VerticalSpanIndex::findOverlapping (juce::Range<int> band) const
{
    std::vector<int> found;

    if (order.empty())
        return found;

    // With starts 0, 10 and 20, a band from 5 to 20 gives 2: a span that only touches the band's
    // end does not overlap.
    const auto numStarted = (int) (std::lower_bound (starts.begin(), starts.end(), band.getEnd()) - starts.begin());
    collect (1, 0, (int) order.size() - 1, numStarted, band.getStart(), found);
    // The walk yields indices by start; sorting returns them to the order of the spans given to
    // build.
    std::sort (found.begin(), found.end());
    return found;
}

void VerticalSpanIndex::collect (int node, int first, int last, int numStarted, int bandStart,
                                 std::vector<int>& found) const
{
    // Nothing here starts above the band's bottom, or nothing here reaches below its top.
    if (first >= numStarted || furthestEnd[(size_t) node] <= bandStart)
        return;

    if (first == last)
    {
        found.push_back (order[(size_t) first]);
        return;
    }

    const auto middle = (first + last) / 2;
    collect (2 * node, first, middle, numStarted, bandStart, found);
    collect (2 * node + 1, middle + 1, last, numStarted, bandStart, found);
}
