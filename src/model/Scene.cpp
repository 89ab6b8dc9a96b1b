#include "model/Scene.h"

#include "core/MessageThreadMailbox.h"
#include "core/ModelIDs.h"
#include "core/SafeDeleter.h"
#include "devices/DeviceManager.h"
#include "model/MappingInput.h"
#include "model/MappingOutput.h"
#include "model/SceneInstrument.h"
#include "model/SceneInstrumentKinds.h"
#include "model/SignalProcessor.h"
#include "platform/TerminationRequests.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>
#include <unordered_set>

namespace
{
template <typename ObjectType>
void retire (Engine& engine, std::shared_ptr<ObjectType> object)
{
    SafeDeleter::retire (engine, std::move (object));
}

template <typename ObjectType>
void retireAll (Engine& engine, juce::Array<std::shared_ptr<ObjectType>>& objects)
{
    for (auto& object : objects)
        retire (engine, object);

    objects.clear();
}

template <typename ObjectType>
void retireAt (Engine& engine, juce::Array<std::shared_ptr<ObjectType>>& objects, int index)
{
    if (juce::isPositiveAndBelow (index, objects.size()))
        retire (engine, objects.removeAndReturn (index));
}

template <typename ObjectType>
void moveWithin (juce::Array<std::shared_ptr<ObjectType>>& objects, int oldIndex, int newIndex)
{
    // The framework's move leaves an old index out of range alone and takes a
    // new one out of range to the end.
    objects.move (oldIndex, newIndex);
}

template <typename NodeType>
std::shared_ptr<SceneNode> findIn (const juce::Array<std::shared_ptr<NodeType>>& nodes, juce::int64 uniqueId)
{
    for (auto& node : nodes)
        if (node->getUniqueId() == uniqueId)
            return node;

    return {};
}

/** Appends the child to the named list of the scene, taking it from a former parent first. */
void addToList (juce::ValueTree& sceneTree, const juce::Identifier& listType, juce::ValueTree child,
                juce::UndoManager* um)
{
    auto list = sceneTree.getChildWithName (listType);

    if (! list.isValid() || list == child || list.isAChildOf (child))
        return;

    auto formerParent = child.getParent();

    if (formerParent.isValid() && formerParent != list)
        formerParent.removeChild (child, um);

    list.appendChild (child, um);
}

juce::int64 getId (const juce::ValueTree& node, const juce::Identifier& property)
{
    return static_cast<juce::int64> (node.getProperty (property));
}

/** Whether the cords lead from one node to another, along any number of cords. */
bool cordsLeadFrom (const juce::ValueTree& cords, juce::int64 from, juce::int64 to)
{
    juce::Array<juce::int64> reached { from };

    for (int next = 0; next < reached.size(); ++next)
    {
        const auto node = reached.getUnchecked (next);

        for (const auto& cord : cords)
        {
            if (getId (cord, IDs::SourceUniqueId) != node)
                continue;

            const auto destination = getId (cord, IDs::DestinationUniqueId);

            if (destination == to)
                return true;

            reached.addIfNotAlreadyThere (destination);
        }
    }

    return false;
}

/**
    The child's index, looked for from the hint on, then from the start: children added one after another (pasted
    at the end, put back by an undo in order) are each found a few places on, not by a search of the whole list.
*/
int findIndexNear (const juce::ValueTree& parent, const juce::ValueTree& child, int hint)
{
    for (auto i = juce::jmax (0, hint); i < parent.getNumChildren(); ++i)
        if (parent.getChild (i) == child)
            return i;

    return parent.indexOf (child);
}

bool isSameCord (const juce::ValueTree& a, const juce::ValueTree& b)
{
    return getId (a, IDs::SourceUniqueId) == getId (b, IDs::SourceUniqueId) &&
           getId (a, IDs::DestinationUniqueId) == getId (b, IDs::DestinationUniqueId) &&
           (int) a[IDs::SourcePortNumber] == (int) b[IDs::SourcePortNumber] &&
           (int) a[IDs::DestinationPortNumber] == (int) b[IDs::DestinationPortNumber];
}

const juce::String instrumentTypeNames[] = { IDs::CHORDMACHINE.toString(), IDs::NOTEMATRIX.toString(),
                                             IDs::NOTEMATRIXLEGACY.toString() };
} // namespace

/**
    The scene's flags, retired after the scene's nodes so that they never
    outlive them. A cut they note wakes the message thread, which tells the
    scene while it lives.
*/
class Scene::RetirableFlags final : public SceneFlags,
                                    public SafelyDeleted
{
public:
    RetirableFlags (EngineFlags& flagsOfEngine, Scene& owner) : SceneFlags (flagsOfEngine), scene (&owner) {}

    void releaseOnDeviceThread() override {}

    /** Message thread, as the scene goes: a cut noted later is told to no one. */
    void forgetScene() noexcept { scene = nullptr; }

private:
    void deliveryCutNoted() noexcept override { cuts.wake(); }

    Scene* scene;
    MessageThreadMailbox<char, 1> cuts { {},
                                         [this]
                                         {
                                             if (scene != nullptr)
                                                 scene->reportDeliveryCut();
                                         } };
};

/**
    The scene's nodes by id and its cords by the ids of their ends, kept as the lists change, so that an edit of many
    nodes and cords finds each one's partners at once rather than by a search of the whole scene. It holds what a
    scene of a hundred thousand nodes needs in one entry per node and per cord, beside the counts of each end's cords.
*/
class Scene::Index
{
public:
    void addNode (const std::shared_ptr<SceneNode>& node)
    {
        if (node != nullptr)
            nodes.emplace (node->getUniqueId(), node);
    }

    void removeNode (const std::shared_ptr<SceneNode>& node)
    {
        if (node == nullptr)
            return;

        for (auto [it, end] = nodes.equal_range (node->getUniqueId()); it != end; ++it)
            if (it->second == node)
            {
                nodes.erase (it);
                return;
            }
    }

    /** The node of the id when it is the only one; null when there is none, or with several set when ids repeat. */
    std::shared_ptr<SceneNode> findOnly (juce::int64 id, bool& several) const
    {
        const auto [first, end] = nodes.equal_range (id);
        several = first != end && std::next (first) != end;
        return first != end && ! several ? first->second : nullptr;
    }

    void addCord (const juce::ValueTree& cord)
    {
        const auto key = keyOf (cord);
        ++cordCounts[key];
        ++cordEnds[key.source];

        if (key.destination != key.source)
            ++cordEnds[key.destination];
    }

    void removeCord (const juce::ValueTree& cord)
    {
        const auto key = keyOf (cord);
        const auto count = cordCounts.find (key);

        if (count == cordCounts.end())
            return;

        if (--count->second <= 0)
            cordCounts.erase (count);

        forgetEnd (key.source);

        if (key.destination != key.source)
            forgetEnd (key.destination);
    }

    bool hasCordLike (const juce::ValueTree& cord) const { return cordCounts.count (keyOf (cord)) > 0; }

    bool hasCordsOf (juce::int64 id) const { return cordEnds.count (id) > 0; }

    /** Whether the cord, one of the scene's, runs from or to the node. */
    static bool isCordOf (const juce::ValueTree& cord, juce::int64 id)
    {
        return getId (cord, IDs::SourceUniqueId) == id || getId (cord, IDs::DestinationUniqueId) == id;
    }

    void clear()
    {
        nodes.clear();
        clearCords();
    }

    void clearCords()
    {
        cordCounts.clear();
        cordEnds.clear();
    }

private:
    struct CordKey
    {
        juce::int64 source, destination;
        int sourcePort, destinationPort;

        bool operator== (const CordKey& other) const
        {
            return source == other.source && destination == other.destination && sourcePort == other.sourcePort &&
                   destinationPort == other.destinationPort;
        }
    };

    struct CordKeyHash
    {
        size_t operator() (const CordKey& key) const
        {
            return std::hash<juce::int64>() (key.source * 31 + key.destination) ^
                   std::hash<int>() ((key.sourcePort << 16) ^ key.destinationPort);
        }
    };

    static CordKey keyOf (const juce::ValueTree& cord)
    {
        return { getId (cord, IDs::SourceUniqueId), getId (cord, IDs::DestinationUniqueId),
                 (int) cord[IDs::SourcePortNumber], (int) cord[IDs::DestinationPortNumber] };
    }

    void forgetEnd (juce::int64 id)
    {
        if (const auto found = cordEnds.find (id); found != cordEnds.end() && --found->second <= 0)
            cordEnds.erase (found);
    }

    std::unordered_multimap<juce::int64, std::shared_ptr<SceneNode>> nodes;
    std::unordered_map<CordKey, int, CordKeyHash> cordCounts; // twins counted
    std::unordered_map<juce::int64, int> cordEnds;            // the cords at each node, by its id
};

Scene::Scene (const juce::ValueTree& sceneTree, Engine& engineToUse, const SceneInstrumentKinds& kinds)
    : PropertyOwner (IDs::SCENE),
      engine (engineToUse),
      devices (engineToUse.service<DeviceManager>()),
      instrumentKinds (kinds),
      flags (std::make_shared<RetirableFlags> (engineToUse.getFlags(), *this)),
      byId (std::make_unique<Index>()),
      engineFlags (engineToUse.getFlags()),
      signalMonitor (engineToUse.getSignalMonitor())
{
    // The place in the arrangement is looked for only when there is no title: a search per scene of thousands adds up.
    declareProperty (IDs::Title,
                     sceneTree.hasProperty (IDs::Title)
                         ? sceneTree[IDs::Title]
                         : juce::var ("Scene " + juce::String (sceneTree.getParent().indexOf (sceneTree) + 1)));
    declareProperty (IDs::IsGlobal, 0);
    declareProperty (IDs::IgnoreGlobalScenes, 0);
    declareProperty (IDs::IsStartUpScene, false);
    declareProperty (IDs::Description, juce::String());
    declareProperty (IDs::Colour, juce::String());

    addRequiredChildType (IDs::MAPPINGINPUTLIST);
    addRequiredChildType (IDs::MAPPINGOUTPUTLIST);
    addRequiredChildType (IDs::CONNECTEDNODELIST);
    addRequiredChildType (IDs::INSTRUMENTLIST);
    addRequiredChildType (IDs::SIGNALPROCESSORLIST);

    setTree (sceneTree);
}

Scene::~Scene()
{
    flags->forgetScene();
    tree.removeListener (this);

    // Quiet at once, without exit messages: the nodes may still be reached until their release.
    flags->setActiveFlag (false);
    flags->setGlobalFlag (false);

    goneWhole->store (true);
    retireAllObjects();

    // Its release task runs after those of the nodes: the flags go only once no node can read them.
    retire (engine, std::move (flags));
}

void Scene::retireAllObjects()
{
    byId->clear();
    retireAll (engine, mappingInputs);
    retireAll (engine, mappingOutputs);
    retireAll (engine, signalProcessors);
    retireAll (engine, instruments);
}

//==============================================================================
bool Scene::isActive() const noexcept { return flags->isActive(); }
bool Scene::isGlobal() const noexcept { return flags->isGlobal(); }
bool Scene::ignoresGlobalScenes() const noexcept { return flags->ignoresGlobalScenes(); }
SceneFlags* Scene::getFlags() const noexcept { return flags.get(); }

void Scene::setActive (bool shouldBeActive)
{
    if (flags->isActive() == shouldBeActive)
        return;

    flags->setActiveFlag (shouldBeActive);

    if (shouldBeActive)
    {
        sendInitialiserMessages();
        return;
    }

    for (auto& instrument : instruments)
        if (instrument != nullptr)
            instrument->sceneDeactivated();

    sendExitMessages();
}

void Scene::sendInitialiserMessages() { postOutputMessages (true); }

void Scene::sendExitMessages() { postOutputMessages (false); }

void Scene::postOutputMessages (bool initialisers)
{
    // One task per output, in output order; each decides on the device thread
    // from the flags as they are then. An output removed meanwhile, even if
    // not yet deleted, sends nothing. One that goes with its whole scene still
    // sends, as when a switch is followed at once by one of arrangement: the
    // device thread lets go of it only after these tasks, and what the switch
    // sends must not hang on how soon the device thread comes to them.
    for (auto& output : mappingOutputs)
    {
        devices.callOnDeviceThread (
            [weakOutput = std::weak_ptr<MappingOutput> (output), initialisers, sceneGone = goneWhole]
            {
                auto target = weakOutput.lock();
                const auto state = target != nullptr ? target->getDeletionState() : (int) SafelyDeleted::released;

                if (state == SafelyDeleted::released || (state != SafelyDeleted::alive && ! sceneGone->load()))
                    return;

                if (initialisers ? target->isInitialiser() : target->isExitMessage())
                    target->sendOutputValue();
            });
    }
}

std::shared_ptr<SceneNode> Scene::findNode (juce::int64 uniqueId) const
{
    auto several = false;

    if (auto only = byId->findOnly (uniqueId, several); only != nullptr || ! several)
        return only;

    // Ids repeat (a file written by hand): the first of the id, searched as always.
    if (auto input = findIn (mappingInputs, uniqueId))
        return input;

    if (auto output = findIn (mappingOutputs, uniqueId))
        return output;

    return findIn (signalProcessors, uniqueId);
}

std::shared_ptr<MappingInput> Scene::getMappingInput (int index) const { return mappingInputs[index]; }

std::shared_ptr<MappingOutput> Scene::getMappingOutput (int index) const { return mappingOutputs[index]; }

std::shared_ptr<SignalProcessor> Scene::getSignalProcessor (int index) const { return signalProcessors[index]; }

std::shared_ptr<SceneInstrument> Scene::getInstrument (int index) const { return instruments[index]; }

//==============================================================================
void Scene::reportDeliveryCut()
{
    const auto cutBy = flags->takeDeliveryCut();

    // Once, not for every value: the performer hears of it again only after changing the patch.
    if (! cutBy.has_value() || deliveryCutNotice.isNotEmpty())
        return;

    juce::String source;

    for (const auto& input : mappingInputs)
        if (input->getUniqueId() == *cutBy)
            source = input->getTree()[IDs::Name].toString();

    const auto values = source.isNotEmpty() ? "Values from \"" + source + "\"" : juce::String ("Values");
    deliveryCutNotice = values + " were cut short on their way through the cords of this scene: one value may reach " +
                        "its nodes " + juce::String (SceneNode::maxArrivalsPerDelivery) +
                        " times at most. Processors that each feed several others, layer after layer, multiply "
                        "every value.";
    tree.sendPropertyChangeMessage (IDs::DeliveryCut);
}

void Scene::patchChanged()
{
    // What was cut before the change says nothing of the patch as it is now.
    flags->takeDeliveryCut();

    if (deliveryCutNotice.isEmpty())
        return;

    deliveryCutNotice.clear();
    tree.sendPropertyChangeMessage (IDs::DeliveryCut);
}

void Scene::refreshFromTree()
{
    patchChanged();
    retireAllObjects();

    if (! tree.isValid())
        return;

    for (const auto& child : tree.getChildWithName (IDs::MAPPINGINPUTLIST))
        mappingInputs.add (std::make_shared<MappingInput> (child, flags.get(), engine));

    for (const auto& child : tree.getChildWithName (IDs::MAPPINGOUTPUTLIST))
        mappingOutputs.add (std::make_shared<MappingOutput> (child, engine));

    for (auto child : tree.getChildWithName (IDs::INSTRUMENTLIST))
        createInstrumentAt (child, instruments.size());

    for (const auto& child : tree.getChildWithName (IDs::SIGNALPROCESSORLIST))
    {
        // The program is ending: the rest of a large scene would only be taken down again.
        if (TerminationRequests::isRequested())
            break;

        signalProcessors.add (std::make_shared<SignalProcessor> (child, engine));
    }

    for (const auto& input : mappingInputs)
        byId->addNode (input);

    for (const auto& output : mappingOutputs)
        byId->addNode (output);

    for (const auto& processor : signalProcessors)
        byId->addNode (processor);

    // Cords last, so that every node they name exists.
    for (const auto& cord : tree.getChildWithName (IDs::CONNECTEDNODELIST))
    {
        byId->addCord (cord);
        applyCord (cord, true);
    }

    flags->setGlobalFlag ((bool) tree[IDs::IsGlobal]);
    flags->setIgnoresGlobalScenesFlag ((bool) tree[IDs::IgnoreGlobalScenes]);
}

void Scene::createInstrumentAt (juce::ValueTree& node, int index)
{
    // A Type of no known kind leaves an empty place, so that removal and
    // reordering by index still find the right tool for every other node.
    instruments.insert (index, instrumentKinds.create (node, this));
}

void Scene::createMappingInputAt (const juce::ValueTree& node, int index)
{
    auto input = std::make_shared<MappingInput> (node, flags.get(), engine);
    mappingInputs.insert (index, input);
    byId->addNode (input);
    connectCordsOfNode (input->getUniqueId());
}

void Scene::createMappingOutputAt (const juce::ValueTree& node, int index)
{
    auto output = std::make_shared<MappingOutput> (node, engine);
    mappingOutputs.insert (index, output);
    byId->addNode (output);

    // Cords already in the tree that name the node, as after an undo, take hold again.
    connectCordsOfNode (output->getUniqueId());
}

void Scene::createSignalProcessorAt (const juce::ValueTree& node, int index)
{
    auto processor = std::make_shared<SignalProcessor> (node, engine);
    signalProcessors.insert (index, processor);
    byId->addNode (processor);
    connectCordsOfNode (processor->getUniqueId());
}

void Scene::valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property)
{
    if (changed != tree)
    {
        // A cord rewired where it lies: the index follows the tree (its connection, as ever, does not).
        if (auto list = changed.getParent(); list.hasType (IDs::CONNECTEDNODELIST) && list.getParent() == tree)
        {
            byId->clearCords();

            for (const auto& cord : list)
                byId->addCord (cord);
        }

        return;
    }

    if (property == IDs::IsGlobal)
        flags->setGlobalFlag ((bool) tree[IDs::IsGlobal]);
    else if (property == IDs::IgnoreGlobalScenes)
        flags->setIgnoresGlobalScenesFlag ((bool) tree[IDs::IgnoreGlobalScenes]);
    else if (property == IDs::SendInitialisers)
        sendInitialiserMessages();
    else if (property == IDs::SendExitMessages)
        sendExitMessages();
}

bool Scene::isChangeWithinAList (const juce::ValueTree& parent, const juce::ValueTree& child)
{
    // A list of the scene replaced as a whole: every object is rebuilt.
    if (parent == tree && requiredChildTypes.contains (child.getType()))
        refreshFromTree();

    return parent.getParent() == tree;
}

void Scene::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (! isChangeWithinAList (parent, child))
        return;

    patchChanged();
    const auto index = findIndexNear (parent, child, lastIndexAdded);
    lastIndexAdded = index;
    const auto listType = parent.getType();

    if (listType == IDs::CONNECTEDNODELIST)
    {
        byId->addCord (child);
        applyCord (child, true);
        return;
    }

    if (listType == IDs::MAPPINGINPUTLIST)
        createMappingInputAt (child, index);
    else if (listType == IDs::MAPPINGOUTPUTLIST)
        createMappingOutputAt (child, index);
    else if (listType == IDs::INSTRUMENTLIST)
        createInstrumentAt (child, index);
    else if (listType == IDs::SIGNALPROCESSORLIST)
        createSignalProcessorAt (child, index);
    else
        return;

    child.sendPropertyChangeMessage (IDs::NODECREATED);
}

void Scene::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int formerIndex)
{
    if (! isChangeWithinAList (parent, child))
        return;

    patchChanged();
    const auto listType = parent.getType();

    if (listType == IDs::CONNECTEDNODELIST)
    {
        byId->removeCord (child);

        // A twin of the cord still in the list keeps the connection.
        if (! byId->hasCordLike (child))
            applyCord (child, false);
    }
    else if (listType == IDs::MAPPINGINPUTLIST)
    {
        byId->removeNode (mappingInputs[formerIndex]);
        retireAt (engine, mappingInputs, formerIndex);
    }
    else if (listType == IDs::MAPPINGOUTPUTLIST)
    {
        byId->removeNode (mappingOutputs[formerIndex]);
        retireAt (engine, mappingOutputs, formerIndex);
    }
    else if (listType == IDs::INSTRUMENTLIST)
    {
        retireAt (engine, instruments, formerIndex);
    }
    else if (listType == IDs::SIGNALPROCESSORLIST)
    {
        byId->removeNode (signalProcessors[formerIndex]);
        retireAt (engine, signalProcessors, formerIndex);
    }
}

void Scene::valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex)
{
    if (oldIndex == newIndex || parent.getParent() != tree)
        return;

    if (parent.getType() == IDs::MAPPINGINPUTLIST)
        moveWithin (mappingInputs, oldIndex, newIndex);
    else if (parent.getType() == IDs::MAPPINGOUTPUTLIST)
        moveWithin (mappingOutputs, oldIndex, newIndex);
    else if (parent.getType() == IDs::INSTRUMENTLIST)
        moveWithin (instruments, oldIndex, newIndex);
    else if (parent.getType() == IDs::SIGNALPROCESSORLIST)
        moveWithin (signalProcessors, oldIndex, newIndex);
}

//==============================================================================
void Scene::applyCord (const juce::ValueTree& cord, bool connect)
{
    applyCordBetween (findNode (getId (cord, IDs::SourceUniqueId)), findNode (getId (cord, IDs::DestinationUniqueId)),
                      cord, connect);
}

void Scene::applyCordBetween (const std::shared_ptr<SceneNode>& source, const std::shared_ptr<SceneNode>& destination,
                              const juce::ValueTree& cord, bool connect)
{
    if (source == nullptr || destination == nullptr)
        return;

    auto receivePort = destination->getReceivePort ((int) cord[IDs::DestinationPortNumber]);

    if (receivePort == nullptr)
        return;

    const auto sendPortIndex = (int) cord[IDs::SourcePortNumber];

    if (connect)
        source->connectSendPort (sendPortIndex, std::move (receivePort));
    else
        source->disconnectSendPort (sendPortIndex, receivePort);
}

void Scene::connectCordsOfNode (juce::int64 uniqueId)
{
    if (! byId->hasCordsOf (uniqueId))
        return;

    // In list order, as the scene connected them when it was built.
    for (const auto& cord : tree.getChildWithName (IDs::CONNECTEDNODELIST))
        if (Index::isCordOf (cord, uniqueId))
            applyCord (cord, true);
}

//==============================================================================
juce::ValueTree Scene::createMappingInput (juce::ValueTree sceneTree, juce::UndoManager* um)
{
    juce::ValueTree node (IDs::MAPPINGINPUT);
    addToList (sceneTree, IDs::MAPPINGINPUTLIST, node, um);
    return node;
}

juce::ValueTree Scene::createMappingOutput (juce::ValueTree sceneTree, juce::UndoManager* um)
{
    juce::ValueTree node (IDs::MAPPINGOUTPUT);
    addToList (sceneTree, IDs::MAPPINGOUTPUTLIST, node, um);
    return node;
}

void Scene::createConnectedInputAndOutput (juce::ValueTree sceneTree, juce::UndoManager* um)
{
    const auto output = createMappingOutput (sceneTree, um);
    const auto input = createMappingInput (sceneTree, um);

    if (input.hasProperty (IDs::UniqueId))
        addConnection (sceneTree, getId (input, IDs::UniqueId), getId (output, IDs::UniqueId), 0, 0, nullptr);
}

void Scene::createInstrument (juce::ValueTree sceneTree, int kind, juce::UndoManager* um)
{
    juce::ValueTree node (IDs::INSTRUMENT);

    if (juce::isPositiveAndBelow (kind, (int) std::size (instrumentTypeNames)))
        node.setProperty (IDs::Type, instrumentTypeNames[kind], nullptr);

    addToList (sceneTree, IDs::INSTRUMENTLIST, node, um);
}

juce::ValueTree Scene::createSignalProcessor (juce::ValueTree sceneTree, const juce::String& processorId,
                                              juce::UndoManager* um)
{
    juce::ValueTree node (IDs::SIGNALPROCESSOR);
    node.setProperty (IDs::ProcessorId, processorId, nullptr);
    addToList (sceneTree, IDs::SIGNALPROCESSORLIST, node, um);
    return node;
}

juce::Result Scene::addConnection (juce::ValueTree sceneTree, juce::int64 sourceId, juce::int64 destinationId,
                                   int sourcePort, int destinationPort, juce::UndoManager* um)
{
    const auto cords = sceneTree.getChildWithName (IDs::CONNECTEDNODELIST);

    if (! cords.isValid())
        return juce::Result::ok();

    juce::ValueTree cord (IDs::CONNECTEDNODE);
    cord.setProperty (IDs::SourceUniqueId, sourceId, nullptr);
    cord.setProperty (IDs::DestinationUniqueId, destinationId, nullptr);
    cord.setProperty (IDs::SourcePortNumber, sourcePort, nullptr);
    cord.setProperty (IDs::DestinationPortNumber, destinationPort, nullptr);

    for (const auto& existing : cords)
        if (isSameCord (existing, cord))
            return juce::Result::ok();

    if (const auto loop = checkConnection (sceneTree, sourceId, destinationId); loop.failed())
        return loop;

    addToList (sceneTree, IDs::CONNECTEDNODELIST, cord, um);
    return juce::Result::ok();
}

juce::Result Scene::checkConnection (const juce::ValueTree& sceneTree, juce::int64 sourceId, juce::int64 destinationId)
{
    if (sourceId == destinationId ||
        cordsLeadFrom (sceneTree.getChildWithName (IDs::CONNECTEDNODELIST), destinationId, sourceId))
        return juce::Result::fail ("This connection would make a loop: values would run from the node's output "
                                   "back into its own input. The connection was not made.");

    return juce::Result::ok();
}

void Scene::removeConnectionsOfNode (juce::ValueTree sceneTree, juce::int64 nodeId, juce::UndoManager* um)
{
    auto cords = sceneTree.getChildWithName (IDs::CONNECTEDNODELIST);
    juce::Array<juce::ValueTree> found;

    for (const auto& cord : cords)
        if (getId (cord, IDs::SourceUniqueId) == nodeId || getId (cord, IDs::DestinationUniqueId) == nodeId)
            found.add (cord);

    for (const auto& cord : found)
        cords.removeChild (cord, um);
}

void Scene::removeNode (juce::ValueTree nodeTree, juce::UndoManager* um)
{
    auto list = nodeTree.getParent();
    auto sceneTree = list.getParent();

    if (! list.isValid() || ! sceneTree.isValid())
        return;

    removeConnectionsOfNode (sceneTree, getId (nodeTree, IDs::UniqueId), um);
    list.removeChild (nodeTree, um);
}

void Scene::removeMappingInput (juce::ValueTree inputTree, juce::UndoManager* um)
{
    auto list = inputTree.getParent();

    if (! list.isValid())
        return;

    if (auto sceneTree = list.getParent(); sceneTree.isValid())
        removeConnectionsOfNode (sceneTree, getId (inputTree, IDs::UniqueId), um);

    list.removeChild (inputTree, um);
}

void Scene::removeMappingOutput (juce::ValueTree outputTree, juce::UndoManager* um)
{
    removeMappingInput (outputTree, um);
}

void Scene::removeInstrument (juce::ValueTree instrumentTree, juce::UndoManager* um)
{
    if (auto list = instrumentTree.getParent(); list.isValid())
        list.removeChild (instrumentTree, um);
}

void Scene::removeNodes (const juce::Array<juce::ValueTree>& nodeTrees, juce::UndoManager* um)
{
    // By scene, keeping the order in which each scene was first met; in each, the nodes by id, since a tree has
    // nothing else to be looked up by.
    using NodesById = std::unordered_map<juce::int64, std::vector<juce::ValueTree>>;
    std::vector<std::pair<juce::ValueTree, NodesById>> scenes;

    for (const auto& node : nodeTrees)
    {
        const auto sceneTree = node.getParent().getParent();

        if (! sceneTree.isValid())
            continue;

        auto scene = std::find_if (scenes.begin(), scenes.end(),
                                   [&sceneTree] (const auto& entry) { return entry.first == sceneTree; });

        if (scene == scenes.end())
            scene = scenes.insert (scenes.end(), { sceneTree, {} });

        scene->second[getId (node, IDs::UniqueId)].push_back (node);
    }

    const auto removeFromList = [um] (juce::ValueTree list, auto&& doomed)
    {
        for (auto i = list.getNumChildren(); --i >= 0;)
            if (doomed (list.getChild (i)))
                list.removeChild (i, um);
    };

    for (auto& [sceneTree, doomed] : scenes)
    {
        const auto isDoomed = [&doomed = doomed] (const juce::ValueTree& node)
        {
            const auto same = doomed.find (getId (node, IDs::UniqueId));
            return same != doomed.end() &&
                   std::find (same->second.begin(), same->second.end(), node) != same->second.end();
        };

        // The cords of inputs, outputs and processors go with them; a music tool's stay, as its own removal leaves
        // them.
        std::unordered_set<juce::int64> corded;

        for (const auto& listType : { IDs::MAPPINGINPUTLIST, IDs::MAPPINGOUTPUTLIST, IDs::SIGNALPROCESSORLIST })
            for (const auto& node : sceneTree.getChildWithName (listType))
                if (isDoomed (node))
                    corded.insert (getId (node, IDs::UniqueId));

        removeFromList (sceneTree.getChildWithName (IDs::CONNECTEDNODELIST),
                        [&corded] (const juce::ValueTree& cord)
                        {
                            return corded.count (getId (cord, IDs::SourceUniqueId)) > 0 ||
                                   corded.count (getId (cord, IDs::DestinationUniqueId)) > 0;
                        });

        for (const auto& listType :
             { IDs::MAPPINGINPUTLIST, IDs::MAPPINGOUTPUTLIST, IDs::SIGNALPROCESSORLIST, IDs::INSTRUMENTLIST })
            removeFromList (sceneTree.getChildWithName (listType), isDoomed);
    }
}

void Scene::addMappingInputCopy (juce::ValueTree sceneTree, const juce::ValueTree& inputTree, juce::UndoManager* um)
{
    addMadeCopy (sceneTree, inputTree.createCopy(), um);
}

void Scene::addMappingOutputCopy (juce::ValueTree sceneTree, const juce::ValueTree& outputTree, bool renewId,
                                  juce::UndoManager* um, UniqueIds& ids)
{
    auto copy = outputTree.createCopy();

    if (renewId)
        copy.setProperty (IDs::UniqueId, ids.next(), nullptr);

    addMadeCopy (sceneTree, copy, um);
}

void Scene::addSignalProcessorCopy (juce::ValueTree sceneTree, const juce::ValueTree& processorTree,
                                    juce::UndoManager* um)
{
    addMadeCopy (sceneTree, processorTree.createCopy(), um);
}

void Scene::addInstrumentCopy (juce::ValueTree sceneTree, const juce::ValueTree& instrumentTree, juce::UndoManager* um)
{
    addMadeCopy (sceneTree, instrumentTree.createCopy(), um);
}

void Scene::addMadeCopy (juce::ValueTree sceneTree, juce::ValueTree copy, juce::UndoManager* um)
{
    const auto type = copy.getType();

    if (type == IDs::SIGNALPROCESSOR)
        copy.setProperty (IDs::YPosition, (int) copy[IDs::YPosition] + 40, nullptr);

    if (type == IDs::MAPPINGINPUT)
        addToList (sceneTree, IDs::MAPPINGINPUTLIST, copy, um);
    else if (type == IDs::MAPPINGOUTPUT)
        addToList (sceneTree, IDs::MAPPINGOUTPUTLIST, copy, um);
    else if (type == IDs::INSTRUMENT)
        addToList (sceneTree, IDs::INSTRUMENTLIST, copy, um);
    else if (type == IDs::SIGNALPROCESSOR)
        addToList (sceneTree, IDs::SIGNALPROCESSORLIST, copy, um);
    else if (type == IDs::CONNECTEDNODE)
        addToList (sceneTree, IDs::CONNECTEDNODELIST, copy, um);
}

void Scene::renewUniqueIds (juce::Array<juce::ValueTree>& trees, UniqueIds& ids)
{
    // Each old id with its new one, sorted by the old: of an id that repeats, the last node's new one counts.
    std::vector<std::pair<juce::int64, juce::int64>> renewed;
    renewed.reserve ((size_t) trees.size());

    for (auto& node : trees)
    {
        if (! node.hasProperty (IDs::UniqueId))
            continue;

        const auto newId = ids.next();
        renewed.emplace_back (getId (node, IDs::UniqueId), newId);
        node.setProperty (IDs::UniqueId, newId, nullptr);
    }

    std::stable_sort (renewed.begin(), renewed.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });

    for (auto& cord : trees)
    {
        if (cord.getType() != IDs::CONNECTEDNODE)
            continue;

        for (auto& end : { IDs::SourceUniqueId, IDs::DestinationUniqueId })
        {
            const auto id = getId (cord, end);
            const auto after =
                std::upper_bound (renewed.begin(), renewed.end(), id,
                                  [] (juce::int64 value, const auto& entry) { return value < entry.first; });

            if (after != renewed.begin() && std::prev (after)->first == id)
                cord.setProperty (end, std::prev (after)->second, nullptr);
        }
    }
}
