#include "ui/scene/SceneCanvasCords.h"

#include "core/ModelIDs.h"
#include "ui/scene/PatchCord.h"

#include <algorithm>
#include <limits>
#include <tuple>

namespace
{
/** Cords are stroked up to 4 wide: a band this much taller than a cord's ends holds all of it. */
constexpr int cordOverhang = 3;
} // namespace

void SceneCanvasCords::update (const juce::ValueTree& cordList, const SceneCanvasNodes& nodes)
{
    // The cords of one update share one block: an edit of a large scene allocates nothing for each of its cords.
    auto made = std::make_shared<std::vector<Cord>>();
    made->reserve ((size_t) cordList.getNumChildren());

    for (const auto& connection : cordList)
    {
        auto source = nodes.findById ((juce::int64) connection[IDs::SourceUniqueId]);
        auto destination =
            source != nullptr ? nodes.findById ((juce::int64) connection[IDs::DestinationUniqueId]) : nullptr;

        if (destination != nullptr)
            made->push_back ({ source, destination, (int) connection[IDs::SourcePortNumber],
                               (int) connection[IDs::DestinationPortNumber] });
    }

    cords.clearQuick();
    cords.ensureStorageAllocated ((int) made->size());

    for (auto& cord : *made)
        cords.add (CordPtr (made, &cord));

    placed = false;
}

void SceneCanvasCords::place()
{
    if (placed)
        return;

    places.assign ((size_t) cords.size(), {});
    std::vector<juce::Range<int>> spans ((size_t) cords.size(),
                                         juce::Range<int>::emptyRange (std::numeric_limits<int>::min()));

    // Cords that run the very same way in the same opacity look like one: only the first is drawn (and can be picked),
    // so that cords between processors one on another cost one stroke. The ways are sorted, the first of each kept.
    struct Way
    {
        juce::Point<int> start, end;
        float opacity;
        int cord;
        const SceneCanvasNodes::Node* source;

        auto key() const { return std::make_tuple (start.x, start.y, end.x, end.y, opacity); }
    };

    std::vector<Way> ways;
    ways.reserve ((size_t) cords.size());

    for (int i = 0; i < cords.size(); ++i)
    {
        const auto& cord = *cords.getReference (i);
        const auto source = cord.source.lock();
        const auto destination = cord.destination.lock();

        if (source == nullptr || destination == nullptr ||
            ! SceneCanvasNodes::isSendPortActive (*source, cord.sourcePort))
            continue;

        const auto start = SceneCanvasNodes::sendPortCentre (*source, cord.sourcePort);
        const auto end = SceneCanvasNodes::receivePortCentre (*destination, cord.destinationPort);

        if (start.has_value() && end.has_value())
            ways.push_back ({ *start, *end, source->opacity, i, source.get() });
    }

    std::sort (ways.begin(), ways.end(),
               [] (const Way& a, const Way& b)
               { return std::make_pair (a.key(), a.cord) < std::make_pair (b.key(), b.cord); });

    for (size_t w = 0; w < ways.size(); ++w)
    {
        const auto& way = ways[w];

        if (w > 0 && ways[w - 1].key() == way.key())
            continue;

        // The curve runs level from each end, so it stays between their heights.
        const auto i = (size_t) way.cord;
        places[i] = { { way.start.toFloat(), way.end.toFloat() }, way.source };
        spans[i] = { juce::jmin (way.start.y, way.end.y) - cordOverhang,
                     juce::jmax (way.start.y, way.end.y) + cordOverhang + 1 };
    }

    index.build (spans);
    placed = true;
}

SceneCanvasCords::Pick SceneCanvasCords::pickNear (juce::Point<float> point)
{
    place();
    Pick pick;
    int best = 100000;
    const auto y = juce::roundToInt (point.y);

    // Only cords that reach that near the point can be.
    for (const auto i : index.findOverlapping ({ y - 11, y + 12 }))
    {
        const auto& where = places[(size_t) i];

        if (where.source == nullptr)
            continue;

        juce::Point<float> nearest;
        createPatchCordPath (where.line).getNearestPoint (point, nearest, {}, 0.6f);
        const auto distance = point.getDistanceFrom (nearest);

        if (distance < 10.0f && distance < (float) best)
        {
            best = (int) distance;
            pick.picked = cords[i];
            pick.lit.push_back (i);
        }
    }

    return pick;
}

void SceneCanvasCords::paint (juce::Graphics& g, juce::Range<int> band, const std::vector<int>& lit,
                              juce::Colour accent)
{
    place();

    for (const auto i : index.findOverlapping (band))
    {
        const auto& where = places[(size_t) i];

        if (where.source == nullptr)
            continue;

        const auto highlighted = std::binary_search (lit.begin(), lit.end(), i);
        g.setColour (highlighted ? accent : juce::Colours::white);
        g.setOpacity (where.source->opacity);
        strokePatchCord (g, createPatchCordPath (where.line), highlighted ? 4.0f : 2.0f);
    }
}
