#include "ui/scene/SceneCanvasCords.h"

#include "core/ModelIDs.h"
#include "ui/scene/PatchCord.h"

#include <limits>
#include <unordered_set>

namespace
{
/** Cords are stroked up to 4 wide: a band this much taller than a cord's ends holds all of it. */
constexpr int cordOverhang = 3;
} // namespace

void SceneCanvasCords::update (const juce::ValueTree& cordList, const SceneCanvasNodes& nodes)
{
    cords.clearQuick();

    for (const auto& connection : cordList)
    {
        auto source = nodes.findById ((juce::int64) connection[IDs::SourceUniqueId]);
        auto destination =
            source != nullptr ? nodes.findById ((juce::int64) connection[IDs::DestinationUniqueId]) : nullptr;

        if (destination == nullptr)
            continue;

        auto cord = std::make_shared<Cord>();
        cord->source = source;
        cord->destination = destination;
        cord->sourcePort = (int) connection[IDs::SourcePortNumber];
        cord->destinationPort = (int) connection[IDs::DestinationPortNumber];
        cords.add (std::move (cord));
    }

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
    // so that cords between processors one on another cost one stroke.
    struct Way
    {
        juce::Point<int> start, end;
        float opacity;

        bool operator== (const Way& other) const
        {
            return start == other.start && end == other.end && opacity == other.opacity;
        }
    };

    struct WayHash
    {
        size_t operator() (const Way& w) const
        {
            return std::hash<juce::int64>() (((juce::int64) w.start.x << 48) ^ ((juce::int64) w.start.y << 32) ^
                                             ((juce::int64) w.end.x << 16) ^ (juce::int64) w.end.y) ^
                   std::hash<float>() (w.opacity);
        }
    };

    std::unordered_set<Way, WayHash> ways;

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

        if (! start.has_value() || ! end.has_value() || ! ways.insert ({ *start, *end, source->opacity }).second)
            continue;

        // The curve runs level from each end, so it stays between their heights.
        places[(size_t) i] = { { start->toFloat(), end->toFloat() }, source.get() };
        spans[(size_t) i] = { juce::jmin (start->y, end->y) - cordOverhang,
                              juce::jmax (start->y, end->y) + cordOverhang + 1 };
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
