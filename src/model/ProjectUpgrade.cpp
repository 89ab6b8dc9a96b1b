/*
 * Brings a project tree of an older layout up to the current one, in place and without an undo
 * manager. upgradeProjectTree changes a node according to its type and then goes down into its
 * children, so a parent has its new shape before they are visited. That order matters for scenes:
 * upgradeSceneConnections runs while the connections below may still carry their old property
 * names, which upgradeConnection renames later in the walk. isSceneColour recognises the colour
 * properties upgradeSceneColours writes, so that a caller can tell them from other changes.
 */
#include "model/ProjectUpgrade.h"

#include "core/Alerts.h"
#include "core/ModelIDs.h"
#include "core/Palette.h"
#include "devices/DeviceIDs.h"
#include "model/MusicIDs.h"
#include "outputs/OutputIDs.h"

#include <algorithm>
#include <array>
#include <unordered_set>
#include <vector>

namespace
{
constexpr int firstDeviceUniqueId = 10000;

/** 10000 + an old device index, as a 32-bit integer wherever it fits (a damaged file may hold any number). */
juce::var deviceUniqueIdForIndex (juce::int64 index)
{
    // Added in 64 bits: index 3 gives the int 10003, while 2147480000 gives 2147490000, past the
    // largest int, and stays a 64-bit value.
    const auto id = (juce::int64) firstDeviceUniqueId + index;

    if (id >= std::numeric_limits<int>::min() && id <= std::numeric_limits<int>::max())
        return (int) id;

    return id;
}

juce::int64 readIndex (const juce::var& value)
{
    // A text that is no number reads as 0, as the framework reads it.
    return value.isString() ? value.toString().getLargeIntValue() : (juce::int64) value;
}

void showUnsupportedGloveAlert (Alerts& alerts)
{
    AlertSpec spec;
    spec.title = "Project Contains Unsupported Glove";
    spec.message = "This project contains a glove that is not supported in this version of Korvel. It will be "
                   "converted to the latest glove design for compatability but this will not allow the old glove to "
                   "connect to it";
    spec.buttons = { { "OK", 0 } };
    alerts.show (spec, {});
}

void upgradeDevice (juce::ValueTree& device, Alerts& alerts)
{
    if (! device.hasProperty (IDs::DeviceUniqueId))
    {
        // 9999 for a device without a parent: indexOf answers -1.
        const auto index = device.getParent().indexOf (device);
        // The position among all the parent's children stands in for the old index: the second
        // child gets 10001, the same id a stored DeviceIndex of 1 becomes in the nodes that refer
        // to it. Reordering the devices before this step would break those references.
        device.setProperty (IDs::DeviceUniqueId, deviceUniqueIdForIndex (index), nullptr);
    }

    if (device[IDs::DeviceType].toString() == IDs::OndoGloveDevice.toString())
    {
        showUnsupportedGloveAlert (alerts);
        device.setProperty (IDs::DeviceType, IDs::OndoGloveV2Device.toString(), nullptr);
    }
}

void upgradeInputIdentifier (juce::ValueTree& identifier)
{
    // With both names the old index stays: the unique id already says which device.
    if (identifier.hasProperty (IDs::DeviceIndex) && ! identifier.hasProperty (IDs::DeviceUniqueId))
    {
        identifier.setProperty (IDs::DeviceUniqueId, deviceUniqueIdForIndex (readIndex (identifier[IDs::DeviceIndex])),
                                nullptr);
        identifier.removeProperty (IDs::DeviceIndex, nullptr);
    }
}

void upgradeDeviceFeedbackOutput (juce::ValueTree& output)
{
    // Unlike in upgradeInputIdentifier, the old index wins here: a node with DeviceIndex 2 and
    // DeviceUniqueId 10005 ends up with 10002.
    if (output.hasProperty (IDs::DeviceIndex))
    {
        output.setProperty (IDs::DeviceUniqueId, deviceUniqueIdForIndex (readIndex (output[IDs::DeviceIndex])),
                            nullptr);
        output.removeProperty (IDs::DeviceIndex, nullptr);
    }
}

// When both names are present, the value under the old name replaces the one under the new.
void renameProperty (juce::ValueTree& tree, const juce::Identifier& from, const juce::Identifier& to)
{
    if (tree.hasProperty (from))
    {
        tree.setProperty (to, tree[from], nullptr);
        tree.removeProperty (from, nullptr);
    }
}

void upgradeConnection (juce::ValueTree& connection)
{
    renameProperty (connection, IDs::MappingInputUniqueId, IDs::SourceUniqueId);
    renameProperty (connection, IDs::MappingOutputUniqueId, IDs::DestinationUniqueId);
    renameProperty (connection, IDs::MappingInputPortNumber, IDs::SourcePortNumber);

    if (! connection.hasProperty (IDs::DestinationPortNumber))
        connection.setProperty (IDs::DestinationPortNumber, 0, nullptr);
}

void upgradeInstrument (juce::ValueTree& instrument)
{
    if (! instrument.hasProperty (IDs::Type) || instrument[IDs::Type].toString() != IDs::NOTEMATRIX.toString())
        return;

    auto notes = instrument.getChildWithName (IDs::NOTES);
    auto combination = instrument.getChildWithName (IDs::INPUTCOMBINATION);

    // Both nodes must be there before either is taken out, so an instrument with only one of them
    // is left as it was. An instrument already converted stops here too, as its notes then lie
    // under a MELODY.
    if (! notes.isValid() || ! combination.isValid())
        return;

    // A node can have only one parent, so both are detached before they are appended to the
    // melody; the local handles keep them alive in between.
    instrument.removeChild (notes, nullptr);
    instrument.removeChild (combination, nullptr);

    // List order becomes creation order: three notes get 0, 1 and 2, whatever they held before.
    for (int k = 0; k < notes.getNumChildren(); ++k)
        notes.getChild (k).setProperty (IDs::CreationTimeMs, k, nullptr);

    juce::ValueTree melody (IDs::MELODY);
    melody.setProperty (IDs::NoteOrder, 3, nullptr);
    melody.appendChild (notes, nullptr);
    melody.appendChild (combination, nullptr);

    juce::ValueTree melodies (IDs::MELODYLIST);
    melodies.appendChild (melody, nullptr);
    instrument.appendChild (melodies, nullptr);
}

/** The ids of the list's nodes, each once, in their order; a set beside them, so that a list of thousands is one pass.
 */
struct UniqueIdsOf
{
    explicit UniqueIdsOf (const juce::ValueTree& list)
    {
        // insert reports whether the id was new, so ids 5, 7, 5 give 5, 7. A missing list is an
        // invalid tree, which has no children to visit.
        for (const auto& node : list)
            if (node.hasProperty (IDs::UniqueId))
                if (const auto id = (juce::int64) node[IDs::UniqueId]; set.insert (id).second)
                    inOrder.push_back (id);
    }

    std::vector<juce::int64> inOrder;
    std::unordered_set<juce::int64> set;
};

juce::ValueTree findNodeWithId (const juce::ValueTree& list, juce::int64 id)
{
    for (const auto& node : list)
        if (node.hasProperty (IDs::UniqueId) && (juce::int64) node[IDs::UniqueId] == id)
            return node;

    return {};
}

/** The framework's colour text: lower-case hexadecimal ARGB without leading zeros. */
juce::String nearestPaletteColourText (const juce::String& text)
{
    // Empty text reads as 0, so an item without a colour still gets a palette entry, the one
    // nearest to 0.
    return findNearestPaletteColour (ArgbColour ((juce::uint32) text.getHexValue32())).toString();
}
} // namespace

void ProjectUpgrade::upgradeProjectTree (juce::ValueTree& tree, Alerts& alerts, const UniqueIdSource& newUniqueId)
{
    const auto type = tree.getType();

    if (type == IDs::DEVICE)
        upgradeDevice (tree, alerts);
    else if (type == IDs::INPUTIDENTIFIER)
        upgradeInputIdentifier (tree);
    else if (type == IDs::DEVICEFEEDBACKOUTPUT)
        upgradeDeviceFeedbackOutput (tree);
    else if (type == IDs::SCENE)
    {
        upgradeSceneConnections (tree, newUniqueId);
        upgradeSceneColours (tree);
    }
    else if (type == IDs::INSTRUMENT)
        upgradeInstrument (tree);
    else if (type == IDs::CONNECTEDNODE)
        upgradeConnection (tree);

    // The count is read again each time: children made or moved above are visited under their new parent.
    for (int i = 0; i < tree.getNumChildren(); ++i)
    {
        // The handle shares its node with the tree, so what is done to child is done to the
        // project itself.
        auto child = tree.getChild (i);
        upgradeProjectTree (child, alerts, newUniqueId);
    }
}

// Gives an output a new id where an input of the same scene has its id too. With input and output
// both 7 and a new id of 50, the output and the connections whose destination is 7 change to 50,
// while connections whose source is 7 are left alone.
void ProjectUpgrade::upgradeSceneConnections (juce::ValueTree& scene, const UniqueIdSource& newUniqueId)
{
    const auto inputs = scene.getChildWithName (IDs::MAPPINGINPUTLIST);
    const auto outputs = scene.getChildWithName (IDs::MAPPINGOUTPUTLIST);
    const auto connections = scene.getChildWithName (IDs::CONNECTEDNODELIST);
    const UniqueIdsOf inputIds (inputs);

    // The ids are collected before any output changes, so the new ones are not visited. The loop
    // keeps the temporary alive, as it binds to one of its members.
    for (auto sharedId : UniqueIdsOf (outputs).inOrder)
    {
        if (! inputIds.set.contains (sharedId))
            continue;

        // Cords into the shared id lead to the output; cords out of it stay with the input.
        for (auto output = findNodeWithId (outputs, sharedId); output.isValid();
             output = findNodeWithId (outputs, sharedId))
        {
            // Each pass takes one output off the shared id, which is what ends the loop, so the
            // source must never hand out sharedId again. If several outputs share it, the first
            // takes the connections with it and the others only get new ids.
            const auto newId = newUniqueId();
            output.setProperty (IDs::UniqueId, newId, nullptr);

            for (auto connection : connections)
            {
                // The old name is looked at first because renameProperty later copies its value
                // over DestinationUniqueId; changing only the new name would be undone there.
                if (connection.hasProperty (IDs::MappingOutputUniqueId))
                {
                    if ((juce::int64) connection[IDs::MappingOutputUniqueId] == sharedId)
                        connection.setProperty (IDs::MappingOutputUniqueId, newId, nullptr);
                }
                else if (connection.hasProperty (IDs::DestinationUniqueId) &&
                         (juce::int64) connection[IDs::DestinationUniqueId] == sharedId)
                {
                    connection.setProperty (IDs::DestinationUniqueId, newId, nullptr);
                }
            }
        }
    }
}

namespace
{
/** The lists of a scene whose items have a label colour. */
constexpr std::array<const juce::Identifier*, 3> labelledLists { &IDs::MAPPINGINPUTLIST, &IDs::MAPPINGOUTPUTLIST,
                                                                 &IDs::INSTRUMENTLIST };
} // namespace

bool ProjectUpgrade::isSceneColour (const juce::ValueTree& node, const juce::Identifier& property)
{
    if (node.hasType (IDs::SCENE))
        return property == IDs::Colour;

    // A node without a parent gives an invalid list here, which matches no type, so the answer is
    // false.
    const auto list = node.getParent();

    return property == IDs::LabelColour && list.getParent().hasType (IDs::SCENE) &&
           std::any_of (labelledLists.begin(), labelledLists.end(),
                        [&list] (const juce::Identifier* type) { return list.hasType (*type); });
}

void ProjectUpgrade::upgradeSceneColours (juce::ValueTree& scene)
{
    const auto sceneColour = scene[IDs::Colour].toString();

    // A scene without a colour stays without one, whereas the items below are given a label colour
    // even if they had none.
    if (sceneColour.isNotEmpty())
        scene.setProperty (IDs::Colour, nearestPaletteColourText (sceneColour), nullptr);

    for (const auto* listType : labelledLists)
        for (auto item : scene.getChildWithName (*listType))
            item.setProperty (IDs::LabelColour, nearestPaletteColourText (item[IDs::LabelColour].toString()), nullptr);
}
