/*
 * Links the arrangement nodes to the one bound Arrangement through the CurrentArrangement
 * property: makeCurrent writes or re-announces the index, valueTreePropertyChanged hears it, and
 * switchToArrangement binds the child at that position. Requests from other threads and matched
 * MIDI messages join this path through a posted call. MIDI assignments live in a map keyed by
 * child position, which the tree callbacks rebuild when arrangements are added, removed or
 * reordered or an assignment changes; a rebuild also ends a pending learn. Device queries and
 * edits bypass the bound object and search the whole tree below the manager's node.
 */
#include "model/ArrangementManager.h"

#include "core/Alerts.h"
#include "core/ModelIDs.h"
#include "core/UnsavedWork.h"
#include "devices/DeviceIDs.h"
#include "model/MusicIDs.h"
#include "model/ProcessorFactory.h"
#include "model/Scene.h"
#include "outputs/OutputIDs.h"

#include <initializer_list>
#include <vector>

namespace
{
/** Nodes of the given types below root, depth first; a collected node is not searched further. */
void collectNodes (const juce::ValueTree& root, std::initializer_list<juce::Identifier> types,
                   std::vector<juce::ValueTree>& found)
{
    for (const auto& child : root)
    {
        // Stopping at a match keeps nested matches out of the result, so a caller that removes
        // collected nodes does not meet one inside another.
        if (std::find (types.begin(), types.end(), child.getType()) != types.end())
            found.push_back (child);
        else
            collectNodes (child, types, found);
    }
}

std::vector<juce::ValueTree> collectNodes (const juce::ValueTree& root, std::initializer_list<juce::Identifier> types)
{
    std::vector<juce::ValueTree> found;
    collectNodes (root, types, found);
    return found;
}

bool refersTo (const juce::ValueTree& node, int deviceUniqueId)
{
    // A node without the property reads as 0, so it would match a device id of 0.
    return (int) node[IDs::DeviceUniqueId] == deviceUniqueId;
}

/** Whether a node of the type below root refers to the device. */
bool hasNodeUsingDevice (const juce::ValueTree& root, const juce::Identifier& type, int deviceUniqueId)
{
    for (const auto& node : collectNodes (root, { type }))
        if (refersTo (node, deviceUniqueId))
            return true;

    return false;
}

} // namespace

ArrangementManager::ArrangementManager (Engine& engineToUse)
    : PropertyOwner (IDs::ARRANGEMENTMANAGER),
      engine (engineToUse),
      arrangement (engineToUse, instrumentKinds)
{
    declareProperty (IDs::CurrentArrangement, -1);
    weakThis = this;
    asDeviceUsers = engine.provide<DeviceUsers> (*this);
    asArrangementControl = engine.provide<ArrangementControl> (*this);

    engine.service<ProcessorFactory>().loadProcessors (engine.getUnsavedWork().getFileWork());
}

ArrangementManager::~ArrangementManager()
{
    // Stops tree callbacks first, so that none reaches the object while it is being torn down.
    tree.removeListener (this);

    // Both registrations end while the arrangement and the MIDI map still exist.
    asDeviceUsers.release();
    asArrangementControl.release();
}

//==============================================================================
int ArrangementManager::getCurrentArrangementIndex() const
{
    // Uses the bound node's position, not CurrentArrangement, which can hold a value left over
    // from a loaded project.
    const auto& bound = arrangement.getTree();
    return bound.isValid() ? tree.indexOf (bound) : -1;
}

int ArrangementManager::getNumArrangements() const
{
    int count = 0;

    // Counts by type, whereas the indices used elsewhere are positions among the children of
    // whatever type.
    for (const auto& child : tree)
        if (child.hasType (IDs::ARRANGEMENT))
            ++count;

    return count;
}

juce::ValueTree ArrangementManager::getCurrentSceneTree() const
{
    const auto& bound = arrangement.getTree();
    // With nothing bound this reads as 0, but the node then has no children, so the range check
    // below still gives an invalid node.
    const auto index = (int) bound[IDs::CurrentScene];

    return juce::isPositiveAndBelow (index, bound.getNumChildren()) ? bound.getChild (index) : juce::ValueTree();
}

//==============================================================================
void ArrangementManager::setCurrentArrangement (int index)
{
    juce::MessageManager::callAsync (
        [target = weakThis, index]
        {
            // The manager may have been deleted between the posting and this call.
            auto* manager = target.get();

            if (manager == nullptr)
                return;

            // The index is looked up only now, so it means the list as it stands when the call
            // runs; out of range gives an invalid node.
            auto node = manager->tree.getChild (index);

            if (! node.isValid() || node == manager->arrangement.getTree())
                return;

            // Must come before makeCurrent: the start-up scene is written to the node while it is
            // still unbound, so the binding finds CurrentScene already set.
            Arrangement::activateStartUpScene (node);
            manager->makeCurrent (index);
        });
}

void ArrangementManager::makeCurrent (int index)
{
    // A value left over from a loaded project may already hold the index; the
    // switch must happen all the same.
    if ((int) tree[IDs::CurrentArrangement] == index)
        tree.sendPropertyChangeMessage (IDs::CurrentArrangement);
    else
        tree.setProperty (IDs::CurrentArrangement, index, nullptr);
}

void ArrangementManager::switchToArrangement (int index)
{
    // An index out of range, such as the default -1, leaves the present binding in place.
    if (juce::isPositiveAndBelow (index, tree.getNumChildren()))
        arrangement.setTree (tree.getChild (index));
}

void ArrangementManager::createArrangement (const juce::String& name)
{
    juce::ValueTree node (IDs::ARRANGEMENT);

    if (name.isNotEmpty())
        node.setProperty (IDs::Name, name, nullptr);

    addArrangement (node);
}

// The node must not have a parent yet, as appendChild expects. Unlike setCurrentArrangement, this
// switches at once and leaves the node's CurrentScene as it is.
void ArrangementManager::addArrangement (juce::ValueTree arrangementNode)
{
    if (! tree.isValid())
        return;

    tree.appendChild (arrangementNode, nullptr);
    makeCurrent (tree.indexOf (arrangementNode));
}

void ArrangementManager::removeArrangement (const juce::ValueTree& arrangementNode)
{
    // A node with another parent is ignored. Choosing the next arrangement is left to
    // valueTreeChildRemoved, which the removal triggers.
    if (arrangementNode.getParent() == tree)
        tree.removeChild (arrangementNode, nullptr);
}

void ArrangementManager::moveArrangement (int fromIndex, int toIndex)
{
    const auto count = tree.getNumChildren();

    if (fromIndex == toIndex || ! juce::isPositiveAndBelow (fromIndex, count) ||
        ! juce::isPositiveAndBelow (toIndex, count))
        return;

    // The current node is remembered before the move because its index may change. With A, B, C
    // and B current at 1, moving 0 to 2 gives B, C, A, and CurrentArrangement becomes 0.
    const auto oldCurrent = (int) tree[IDs::CurrentArrangement];
    const auto current = tree.getChild (oldCurrent);

    tree.moveChild (fromIndex, toIndex, nullptr);

    // When the old index named no child, the lookup gives -1 and the old value is written back,
    // which changes nothing.
    const auto newIndex = tree.indexOf (current);
    tree.setProperty (IDs::CurrentArrangement, newIndex >= 0 ? newIndex : oldCurrent, nullptr);
}

void ArrangementManager::createDefaultArrangement()
{
    if (! tree.isValid() || tree.getNumChildren() > 0)
        return;

    createArrangement ("New Arrangement");
    // Binds directly, without relying on the property callback that makeCurrent sets off.
    switchToArrangement (0);
}

//==============================================================================
void ArrangementManager::refreshFromTree()
{
    const auto first = tree.getChildWithName (IDs::ARRANGEMENT);

    // A project opens on its first arrangement, whatever CurrentArrangement says.
    if (first != arrangement.getTree())
        arrangement.setTree (first);

    // addScene works on the bound arrangement, so this has to follow the binding above.
    if (first.isValid() && ! first.getChildWithName (IDs::SCENE).isValid())
        arrangement.addScene();

    rebuildMidiAssignments();
}

void ArrangementManager::valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property)
{
    // Changes in nodes further down arrive here too, hence the comparison with the manager's own
    // node.
    if (property == IDs::CurrentArrangement && changed == tree)
        switchToArrangement ((int) tree[IDs::CurrentArrangement]);
    else if (property == IDs::MidiAssignment && changed.hasType (IDs::ARRANGEMENT))
        rebuildMidiAssignments();
}

void ArrangementManager::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (parent == tree && child.hasType (IDs::ARRANGEMENT))
        rebuildMidiAssignments();
}

void ArrangementManager::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (parent != tree || ! child.hasType (IDs::ARRANGEMENT))
        return;

    const auto current = (int) tree[IDs::CurrentArrangement];
    const auto remaining = tree.getNumChildren();

    // The children after the removed one have already moved down. With three arrangements and 1
    // current, removing 1 leaves the former 2 at index 1, and announcing the unchanged property
    // binds it. Had 2 been current and removed, 2 is no longer below the remaining 2, so index 0
    // is requested by a posted call.
    if (remaining > 0)
    {
        if (current < remaining)
            tree.sendPropertyChangeMessage (IDs::CurrentArrangement);
        else
            setCurrentArrangement (0);
    }

    rebuildMidiAssignments();
}

// The map's keys are positions, so a move makes them stale. Reordering inside an arrangement
// arrives here as well and also ends a pending learn.
void ArrangementManager::valueTreeChildOrderChanged (juce::ValueTree&, int, int) { rebuildMidiAssignments(); }

//==============================================================================
void ArrangementManager::listenForMidiAssignment (const juce::ValueTree& arrangementNode)
{
    // One arrangement waits at a time; asking again for the same one just keeps it waiting.
    if (arrangementAwaitingMidiAssignment.isValid() && arrangementAwaitingMidiAssignment != arrangementNode)
        stopListeningForMidiAssignment();

    arrangementAwaitingMidiAssignment = arrangementNode;
}

void ArrangementManager::stopListeningForMidiAssignment()
{
    auto waiting = arrangementAwaitingMidiAssignment;
    // Cleared before the message below, because that message comes back through
    // valueTreePropertyChanged and rebuildMidiAssignments to this method. With the node still set,
    // the calls would recurse without end.
    arrangementAwaitingMidiAssignment = {};

    // Its editor leaves the waiting state when it hears of the assignment.
    if (waiting.isValid())
        waiting.sendPropertyChangeMessage (IDs::MidiAssignment);
}

void ArrangementManager::rebuildMidiAssignments()
{
    stopListeningForMidiAssignment();
    midiAssignments.clear();

    for (int i = 0; i < tree.getNumChildren(); ++i)
    {
        // The key is the child's position, the same index that setCurrentArrangement takes;
        // arrangements without an assignment get no entry.
        const auto text = tree.getChild (i)[IDs::MidiAssignment].toString();

        if (text.isEmpty())
            continue;

        auto assignment = std::make_shared<MidiAssignment>();
        assignment->fromString (text);
        midiAssignments[i] = std::move (assignment);
    }
}

void ArrangementManager::assignMidiMessage (const juce::String& deviceName, const juce::MidiMessage& message)
{
    if (! arrangementAwaitingMidiAssignment.isValid())
    {
        for (const auto& [index, assignment] : midiAssignments)
        {
            if (assignment->matches (deviceName, message))
            {
                // Only posts the switch, so nothing changes the map during this loop.
                setCurrentArrangement (index);
                return;
            }
        }

        return;
    }

    // The property changes below rebuild the map and end the waiting state, so the node is kept here.
    auto waiting = arrangementAwaitingMidiAssignment;

    // A message that cannot be assigned leaves the learn pending for the next one.
    if (! MidiAssignment::isAssignable (message))
        return;

    MidiAssignment learned;
    learned.setFromMessage (deviceName, message);

    // Collected before anything is written: each property change rebuilds the map, which would
    // invalidate a loop over it. The waiting node is left out, since learning its own message
    // again is no conflict.
    std::vector<juce::ValueTree> usedBefore;

    for (const auto& [index, assignment] : midiAssignments)
        if (*assignment == learned && tree.getChild (index) != waiting)
            usedBefore.push_back (tree.getChild (index));

    // If arrangement 0 held the message that 2 now learns, 0 is emptied here and the message
    // selects 2 from then on.
    for (auto& node : usedBefore)
        node.setProperty (IDs::MidiAssignment, juce::String(), nullptr);

    const auto text = learned.toString();

    // Setting an equal value notifies no listener, so the change is announced by hand to let the
    // editor leave its waiting state.
    if (waiting[IDs::MidiAssignment].toString() == text)
        waiting.sendPropertyChangeMessage (IDs::MidiAssignment);
    else
        waiting.setProperty (IDs::MidiAssignment, text, nullptr);

    // Cleared first, so that the rebuild does not announce the assignment once more.
    arrangementAwaitingMidiAssignment = {};
    rebuildMidiAssignments();

    // Shown last, when the new assignment is stored and the map is up to date.
    if (! usedBefore.empty())
    {
        AlertSpec spec { "Midi Message Used Twice",
                         "You had already assigned this MIDI message to another arrangement. The old has been "
                         "unassigned so the new one is unique",
                         AlertSpec::Icon::none,
                         { { "OK", 0 } } };
        engine.getAlerts().show (spec, {});
    }
}

//==============================================================================
int ArrangementManager::countEntitiesThatUseDevice (int deviceUniqueId)
{
    // Counts references, not their owners: a mapping input with two identifiers for the device
    // adds 2. The separate passes find either type even where one lies inside the other.
    int count = 0;

    for (const auto& node : collectNodes (tree, { IDs::INPUTIDENTIFIER }))
        count += refersTo (node, deviceUniqueId) ? 1 : 0;

    for (const auto& node : collectNodes (tree, { IDs::DEVICEFEEDBACKOUTPUT }))
        count += refersTo (node, deviceUniqueId) ? 1 : 0;

    return count;
}

// The collected handles share their nodes with the project, so writing through them edits it. If
// newId is already in use, both sets of references merge and can no longer be told apart.
void ArrangementManager::replaceDeviceUniqueId (int oldId, int newId)
{
    // Feedback outputs move with the inputs: left behind, they would send to a device the mappings no longer use.
    for (auto& node : collectNodes (tree, { IDs::INPUTIDENTIFIER }))
        if (refersTo (node, oldId))
            node.setProperty (IDs::DeviceUniqueId, newId, nullptr);

    for (auto& node : collectNodes (tree, { IDs::DEVICEFEEDBACKOUTPUT }))
        if (refersTo (node, oldId))
            node.setProperty (IDs::DeviceUniqueId, newId, nullptr);
}

void ArrangementManager::removeAllEntitiesThatUseDevice (int deviceUniqueId)
{
    // Collected once before the removals, since removing nodes while walking the tree would
    // disturb the walk. The handles keep removed nodes alive until the end.
    const auto entities = collectNodes (tree, { IDs::MAPPINGINPUT, IDs::MAPPINGOUTPUT, IDs::INSTRUMENT });

    for (const auto& node : entities)
        if (node.hasType (IDs::MAPPINGINPUT) && hasNodeUsingDevice (node, IDs::INPUTIDENTIFIER, deviceUniqueId))
            Scene::removeMappingInput (node, nullptr);

    // An identifier at whatever depth inside the instrument counts, and the instrument is then
    // removed whole.
    for (const auto& node : entities)
        if (node.hasType (IDs::INSTRUMENT) && hasNodeUsingDevice (node, IDs::INPUTIDENTIFIER, deviceUniqueId))
            Scene::removeInstrument (node, nullptr);

    // Outputs are matched by their feedback nodes, not by input identifiers.
    for (const auto& node : entities)
        if (node.hasType (IDs::MAPPINGOUTPUT) && hasNodeUsingDevice (node, IDs::DEVICEFEEDBACKOUTPUT, deviceUniqueId))
            Scene::removeMappingOutput (node, nullptr);
}
