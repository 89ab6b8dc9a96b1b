#include "core/ModelIDs.h"
#include "model/MusicIDs.h"
#include "ui/scene/SceneCanvasNodes.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using Kind = SceneCanvasNodes::Kind;

juce::ValueTree makeScene()
{
    juce::ValueTree scene (IDs::SCENE);

    for (const auto kind : SceneCanvasNodes::allKinds)
        scene.appendChild (juce::ValueTree (SceneCanvasNodes::listTypeOf (kind)), nullptr);

    return scene;
}

juce::ValueTree add (juce::ValueTree& scene, Kind kind, const juce::Identifier& type, juce::int64 id)
{
    juce::ValueTree node (type, { { IDs::UniqueId, id } });
    scene.getChildWithName (SceneCanvasNodes::listTypeOf (kind)).appendChild (node, nullptr);
    return node;
}

/** The ids of the kind's entries, in order. */
std::vector<juce::int64> idsOf (const SceneCanvasNodes& nodes, Kind kind)
{
    std::vector<juce::int64> ids;

    for (const auto& node : nodes.get (kind))
        ids.push_back (node->uniqueId);

    return ids;
}
} // namespace

// An edit of any size, whatever notifications it made, is one pass: the entries of the nodes still there are the
// same entries (their tiles and places with them), in the tree's order, and those of the nodes gone are handed back.
TEST (SceneCanvasNodes, AnUpdateFollowsTheTreeInOnePassAndKeepsTheEntriesOfNodesStillThere)
{
    auto scene = makeScene();

    for (juce::int64 id = 1; id <= 5; ++id)
        add (scene, Kind::input, IDs::MAPPINGINPUT, id);

    SceneCanvasNodes nodes (scene);
    EXPECT_TRUE (nodes.update().empty());
    EXPECT_EQ (idsOf (nodes, Kind::input), (std::vector<juce::int64> { 1, 2, 3, 4, 5 }));
    const auto third = nodes.get (Kind::input)[2];

    auto inputs = scene.getChildWithName (IDs::MAPPINGINPUTLIST);
    const auto second = inputs.getChild (1);
    inputs.removeChild (second, nullptr);
    inputs.moveChild (3, 0, nullptr);
    add (scene, Kind::input, IDs::MAPPINGINPUT, 6);
    EXPECT_TRUE (nodes.contains (second)) << "until the update";
    EXPECT_FALSE (nodes.hasChanges()) << "the canvas marks what its notifications name";

    nodes.markChanged (Kind::input);
    const auto left = nodes.update();
    ASSERT_EQ (left.size(), 1u);
    EXPECT_EQ (left[0]->tree, second);
    EXPECT_FALSE (nodes.contains (second));
    EXPECT_EQ (idsOf (nodes, Kind::input), (std::vector<juce::int64> { 5, 1, 3, 4, 6 }));
    EXPECT_EQ (nodes.get (Kind::input)[2], third) << "the same entry";
    EXPECT_EQ (nodes.findById (6)->tree, inputs.getChild (4));
}

TEST (SceneCanvasNodes, CordEndsAreFoundAmongInputsThenProcessorsThenOutputsAndToolsNever)
{
    auto scene = makeScene();
    add (scene, Kind::output, IDs::MAPPINGOUTPUT, 7);
    add (scene, Kind::processor, IDs::SIGNALPROCESSOR, 7);
    add (scene, Kind::instrument, IDs::INSTRUMENT, 8);
    add (scene, Kind::output, IDs::MAPPINGOUTPUT, 9);
    SceneCanvasNodes nodes (scene);
    nodes.update();

    EXPECT_EQ (nodes.findById (7)->kind, Kind::processor);
    EXPECT_EQ (nodes.findById (8), nullptr);
    EXPECT_EQ (nodes.findById (9)->kind, Kind::output);

    add (scene, Kind::input, IDs::MAPPINGINPUT, 7);
    nodes.markChanged (Kind::input);
    nodes.update();
    EXPECT_EQ (nodes.findById (7)->kind, Kind::input);
}

// Processors the menu adds all start at the top, one on another: of those in the same place with the same ports,
// only the one on top shows, unless it is see-through, and then the one below it shows too.
TEST (SceneCanvasNodes, OfProcessorsOneOnAnotherOnlyTheTopOneShowsUnlessItIsSeeThrough)
{
    auto scene = makeScene();

    for (juce::int64 id = 1; id <= 4; ++id)
        add (scene, Kind::processor, IDs::SIGNALPROCESSOR, id).setProperty (IDs::Active, id != 4, nullptr);

    SceneCanvasNodes nodes (scene);
    nodes.update();
    nodes.place (Kind::processor, std::vector<juce::Rectangle<int>> (4, { 400, 20, 70, 54 }));

    std::vector<juce::int64> shown;

    for (const auto& node : nodes.findShownBetween (Kind::processor, { 0, 100 }))
        shown.push_back (node->uniqueId);

    EXPECT_EQ (shown, (std::vector<juce::int64> { 3, 4 }));
    EXPECT_EQ (nodes.findBetween (Kind::processor, { 0, 100 }).size(), 4u);
    EXPECT_TRUE (nodes.findBetween (Kind::processor, { 100, 200 }).empty());
}
