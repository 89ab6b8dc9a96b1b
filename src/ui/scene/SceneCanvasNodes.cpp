/*
 * Mirrors the scene tree's node lists as shared entries that painting, picking and patch cords can
 * query without walking the tree. A change marks a list, update() matches its entries to the tree,
 * place() gives them bounds, and findBetween() looks them up by height through an index built on
 * demand. The lists and byTree hold the same entries, so adding or dropping one must touch both.
 * Call place() after update(), since it pairs bounds with entries by position alone. The port
 * functions at the end ask a node's tile when it has one and otherwise work from the entry.
 */
#include "ui/scene/SceneCanvasNodes.h"

#include "core/ModelIDs.h"
#include "model/MusicIDs.h"
#include "ui/scene/SceneNodeUIElement.h"

#include <algorithm>
#include <unordered_set>

namespace
{
/** Toggles and gates send on a mapping input's second port; movements never do. */
bool sendsOnSecondPort (const juce::ValueTree& input)
{
    return (int) input[IDs::ToggleMode] != 0 && (int) input[IDs::Type] != 1;
}

juce::int64 idOf (const juce::ValueTree& node) { return (juce::int64) node[IDs::UniqueId]; }
} // namespace

SceneCanvasNodes::SceneCanvasNodes (const juce::ValueTree& tree) : sceneTree (tree) {}

const juce::Identifier& SceneCanvasNodes::listTypeOf (Kind kind)
{
    switch (kind)
    {
        case Kind::input: return IDs::MAPPINGINPUTLIST;
        case Kind::output: return IDs::MAPPINGOUTPUTLIST;
        case Kind::instrument: return IDs::INSTRUMENTLIST;
        case Kind::processor: break;
    }

    return IDs::SIGNALPROCESSORLIST;
}

std::optional<SceneCanvasNodes::Kind> SceneCanvasNodes::kindOfList (const juce::Identifier& listType)
{
    // Inverts listTypeOf() by trying each kind, so that the pairing of kinds and lists is written
    // once.
    for (const auto kind : allKinds)
        if (listTypeOf (kind) == listType)
            return kind;

    return std::nullopt;
}

std::optional<SceneCanvasNodes::Kind> SceneCanvasNodes::kindOfNode (const juce::Identifier& nodeType)
{
    if (nodeType == IDs::MAPPINGINPUT)
        return Kind::input;

    if (nodeType == IDs::MAPPINGOUTPUT)
        return Kind::output;

    if (nodeType == IDs::INSTRUMENT)
        return Kind::instrument;

    if (nodeType == IDs::SIGNALPROCESSOR)
        return Kind::processor;

    return std::nullopt;
}

SceneCanvasNodes::List& SceneCanvasNodes::listOf (Kind kind)
{
    switch (kind)
    {
        case Kind::input: return inputs;
        case Kind::output: return outputs;
        case Kind::instrument: return instruments;
        case Kind::processor: break;
    }

    return processors;
}

const SceneCanvasNodes::List& SceneCanvasNodes::listOf (Kind kind) const
{
    // Lets one switch serve both overloads; the other one only picks a member and changes nothing.
    return const_cast<SceneCanvasNodes&> (*this).listOf (kind);
}

const std::vector<SceneCanvasNodes::NodePtr>& SceneCanvasNodes::get (Kind kind) const { return listOf (kind).nodes; }

bool SceneCanvasNodes::isEmpty() const
{
    return inputs.nodes.empty() && outputs.nodes.empty() && instruments.nodes.empty() && processors.nodes.empty();
}

bool SceneCanvasNodes::contains (const juce::ValueTree& node) const
{
    // Looks under the id the node has now, then compares the trees themselves: equality means the
    // same underlying node, so a copy with the same id does not count. A node whose id has changed
    // since the last update is not found.
    for (auto [it, end] = byTree.equal_range (idOf (node)); it != end; ++it)
        if (it->second->tree == node)
            return true;

    return false;
}

void SceneCanvasNodes::markChanged (Kind kind) { listOf (kind).changed = true; }

void SceneCanvasNodes::markAllChanged()
{
    for (const auto kind : allKinds)
        markChanged (kind);
}

bool SceneCanvasNodes::hasChanges() const noexcept
{
    return inputs.changed || outputs.changed || instruments.changed || processors.changed;
}

std::vector<SceneCanvasNodes::NodePtr> SceneCanvasNodes::update()
{
    std::vector<NodePtr> left;

    for (const auto kind : allKinds)
        if (auto& list = listOf (kind); list.changed)
            update (kind, list, left);

    return left;
}

void SceneCanvasNodes::update (Kind kind, List& list, std::vector<NodePtr>& left)
{
    // Marks the entries met in this pass. If the list held A, B, C and the tree now has C, A, D,
    // then C, A and D get the new number while B keeps an older one and is returned as having
    // left.
    const auto pass = ++updates;
    // A scene without this list gives an invalid tree with no children, so all entries of the kind
    // leave.
    const auto listTree = sceneTree.getChildWithName (listTypeOf (kind));
    std::vector<NodePtr> nodes;
    nodes.reserve ((size_t) listTree.getNumChildren());

    for (const auto& child : listTree)
    {
        auto node = findEntry (kind, child);

        // Found by the id it has now: a node whose id changed where it lies gets a new entry, as a node that came.
        if (node == nullptr)
        {
            node = std::make_shared<Node>();
            node->tree = child;
            node->kind = kind;
            readFacts (*node);
            // Must follow readFacts(), which sets the id used as the key; forget() later searches
            // under that same id.
            byTree.emplace (node->uniqueId, node);
        }
        else
        {
            // The entry was found under the child's present id, so reading the id again keeps it
            // equal to the key in byTree.
            readFacts (*node);
        }

        node->update = pass;
        nodes.push_back (std::move (node));
    }

    for (auto& node : list.nodes)
        if (node->update != pass)
        {
            // Drops the entry from byTree while the old list still owns it, so the reference stays
            // valid throughout.
            forget (*node);
            left.push_back (std::move (node));
        }

    list.nodes = std::move (nodes);
    list.changed = false;
    // New entries have empty bounds and kept ones their former bounds until place() is called.
    list.placesBuilt = false;
}

SceneCanvasNodes::NodePtr SceneCanvasNodes::findEntry (Kind kind, const juce::ValueTree& child) const
{
    // The kind must match too: a node moved to another list may still have its entry from the old
    // one, and gets a new entry of the new kind.
    for (auto [it, end] = byTree.equal_range (idOf (child)); it != end; ++it)
        if (it->second->kind == kind && it->second->tree == child)
            return it->second;

    return nullptr;
}

void SceneCanvasNodes::forget (const Node& node)
{
    // Compares addresses, since several entries can share an id and only this one may go.
    for (auto [it, end] = byTree.equal_range (node.uniqueId); it != end; ++it)
        if (it->second.get() == &node)
        {
            byTree.erase (it);
            return;
        }
}

void SceneCanvasNodes::readFacts (Node& node)
{
    const auto& tree = node.tree;
    node.uniqueId = (juce::int64) tree[IDs::UniqueId];

    // As the tiles make their ports: an input sends on two, an output receives on one, a processor has its own.
    if (node.kind == Kind::input)
        node.numSendPorts = 2;
    else if (node.kind == Kind::output)
        node.numReceivePorts = 1;
    else if (node.kind == Kind::processor)
    {
        // A missing or negative count becomes 0. Instruments match no branch here and keep no
        // ports.
        node.numReceivePorts = juce::jmax (0, (int) tree[IDs::NumReceivePorts]);
        node.numSendPorts = juce::jmax (0, (int) tree[IDs::NumSendPorts]);
        // An inactive processor is see-through, so findShownBetween() keeps what lies under it.
        node.opaque = (bool) tree[IDs::Active];

        // A tile keeps the place it is dragged to until it is let go.
        if (node.tile == nullptr)
            node.yPosition = (int) tree[IDs::YPosition];
    }
}

std::vector<SceneCanvasNodes::NodePtr> SceneCanvasNodes::takeAll()
{
    std::vector<NodePtr> all;

    for (const auto kind : allKinds)
    {
        auto& list = listOf (kind);
        std::move (list.nodes.begin(), list.nodes.end(), std::back_inserter (all));
        list.nodes.clear();
        // Makes the next update() read the list again even if the tree has not changed.
        list.changed = true;
        list.placesBuilt = false;
    }

    byTree.clear();
    return all;
}

SceneCanvasNodes::NodePtr SceneCanvasNodes::findById (juce::int64 uniqueId) const
{
    // As cords have always found their ends: inputs, then processors, then outputs, the first of an id.
    const auto rankOf = [] (Kind kind) { return kind == Kind::input ? 0 : kind == Kind::processor ? 1 : 2; };
    NodePtr found;
    auto repeated = false;

    // Entries of one id come in no useful order, so rank decides: an id shared by an output and a
    // processor gives the processor, whichever is met first.
    for (auto [it, end] = byTree.equal_range (uniqueId); it != end; ++it)
    {
        const auto& node = it->second;

        // rankOf() would put an instrument level with an output, so it has to be left out
        // beforehand.
        if (node->kind == Kind::instrument)
            continue;

        if (found == nullptr || rankOf (node->kind) < rankOf (found->kind))
        {
            found = node;
            // A repeat among entries of a lower rank no longer matters once a better kind is
            // found.
            repeated = false;
        }
        else if (node->kind == found->kind)
        {
            repeated = true;
        }
    }

    // The id repeats in one list (a file written by hand): the first of them there.
    if (repeated)
        for (const auto& node : listOf (found->kind).nodes)
            if (node->uniqueId == uniqueId)
                return node;

    return found;
}

void SceneCanvasNodes::place (Kind kind, const std::vector<juce::Rectangle<int>>& places)
{
    auto& list = listOf (kind);

    // With unequal lengths the surplus is ignored, and entries without a new place keep their old
    // index and bounds.
    for (size_t i = 0; i < list.nodes.size() && i < places.size(); ++i)
    {
        list.nodes[i]->index = (int) i;
        list.nodes[i]->bounds = places[i];
    }

    list.placesBuilt = false;
}

std::vector<SceneCanvasNodes::NodePtr> SceneCanvasNodes::findBetween (Kind kind, juce::Range<int> band)
{
    auto& list = listOf (kind);

    if (! list.placesBuilt)
    {
        std::vector<juce::Range<int>> spans;
        spans.reserve (list.nodes.size());

        for (const auto& node : list.nodes)
            spans.emplace_back (node->bounds.getY(), node->bounds.getBottom());

        // Span i belongs to entry i, so the indices found lead straight back into the list. Bounds
        // changed other than through place() would not be noticed here.
        list.places.build (spans);
        list.placesBuilt = true;
    }

    std::vector<NodePtr> found;

    for (const auto index : list.places.findOverlapping (band))
        found.push_back (list.nodes[(size_t) index]);

    return found;
}

std::vector<SceneCanvasNodes::NodePtr> SceneCanvasNodes::findShownBetween (Kind kind, juce::Range<int> band)
{
    auto found = findBetween (kind, band);

    if (kind != Kind::processor)
        return found;

    // Processors added from the menu all start at the top, one on another.
    struct Place
    {
        int y, height, receives, sends;

        bool operator== (const Place& other) const
        {
            return y == other.y && height == other.height && receives == other.receives && sends == other.sends;
        }
    };

    struct PlaceHash
    {
        size_t operator() (const Place& p) const
        {
            // Different places may share a hash; operator== then tells them apart.
            return std::hash<juce::int64>() (((juce::int64) p.y << 32) ^ ((juce::int64) p.height << 16) ^
                                             ((juce::int64) p.receives << 8) ^ (juce::int64) p.sends);
        }
    };

    std::unordered_set<Place, PlaceHash> covered;
    std::vector<NodePtr> shown;

    // Goes from the topmost down. With A, B and C in one place, B opaque and C see-through, C is
    // shown, B is shown and covers the place, and A is skipped. Reversing the result at the end
    // restores list order.
    for (auto it = found.rbegin(); it != found.rend(); ++it)
    {
        const auto& node = **it;
        const Place place { node.bounds.getY(), node.bounds.getHeight(), node.numReceivePorts, node.numSendPorts };

        if (covered.count (place) > 0)
            continue;

        shown.push_back (*it);

        if (node.opaque)
            covered.insert (place);
    }

    std::reverse (shown.begin(), shown.end());
    return shown;
}

//==============================================================================
bool SceneCanvasNodes::isSendPortActive (const Node& node, int port)
{
    // Checked before the tile is asked, so the tile is only asked about ports that the entry
    // counts.
    if (! juce::isPositiveAndBelow (port, node.numSendPorts))
        return false;

    if (node.element != nullptr)
        return node.element->isSendPortActive (port);

    // Only the second port of an input can be inactive; it depends on the tree's present values.
    return port != 1 || node.kind != Kind::input || sendsOnSecondPort (node.tree);
}

std::optional<juce::Point<int>> SceneCanvasNodes::sendPortCentre (const Node& node, int port)
{
    if (node.element != nullptr)
        return node.element->getSendPortCentre (port);

    if (! isSendPortActive (node, port))
        return std::nullopt;

    // Where the tile would place it: the active ports spread along the right edge.
    int placed = 0, before = 0;

    // Inactive ports take up no room. An input with only its first port active has placed 1 and
    // before 0 for port 0; with both active, port 1 has placed 2 and before 1.
    for (int i = 0; i < node.numSendPorts; ++i)
    {
        if (! isSendPortActive (node, i))
            continue;

        before += i < port ? 1 : 0;
        ++placed;
    }

    const auto& b = node.bounds;
    return juce::Point<int> (b.getRight(), SceneLayout::portCentreY (b.getY(), b.getHeight(), placed, before));
}

std::optional<juce::Point<int>> SceneCanvasNodes::receivePortCentre (const Node& node, int port)
{
    if (node.element != nullptr)
        return node.element->getReceivePortCentre (port);

    // Receive ports have no inactive state, so the count and the port number serve directly as the
    // position.
    if (! juce::isPositiveAndBelow (port, node.numReceivePorts))
        return std::nullopt;

    const auto& b = node.bounds;
    return juce::Point<int> (b.getX(), SceneLayout::portCentreY (b.getY(), b.getHeight(), node.numReceivePorts, port));
}

std::optional<int> SceneCanvasNodes::findReceivePortNear (const Node& node, juce::Point<int> point)
{
    if (node.element != nullptr)
        return node.element->findReceivePortNear (point);

    std::vector<juce::Point<int>> centres;

    // The centre can be dereferenced because there is no tile here and i is within the count, the
    // two cases that could leave it empty. Centre i belongs to port i.
    for (int i = 0; i < node.numReceivePorts; ++i)
        centres.push_back (*receivePortCentre (node, i));

    return SceneLayout::findNearestWithinDropRadius (point, centres);
}
