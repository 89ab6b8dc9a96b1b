/*
 * Edits a preset's tree and carries out its load, which runs in stages and may finish after load()
 * has returned. The glove type is written into the device list first, then preset devices are
 * paired with project devices and the scenes' device ids rewritten, then the presence of those
 * devices is checked, and only then are the scenes copied into the arrangement. The stages edit
 * one shared tree in place, so their order matters. While one waits, its callback holds only a
 * weak pointer, so an owner must keep the preset until the load ends.
 */
#include "model/Preset.h"

#include "core/Alerts.h"
#include "core/ApplicationVersion.h"
#include "core/Clock.h"
#include "core/ModelIDs.h"
#include "devices/DeviceIDs.h"
#include "devices/DeviceManager.h"
#include "model/ArrangementManager.h"
#include "model/PresetIDs.h"
#include "outputs/OutputIDs.h"
#include "platform/UserFolders.h"

#include <algorithm>
#include <map>

std::shared_ptr<Preset> getPendingPreset()
{
    auto* pending = PendingPreset::getInstanceWithoutCreating();
    return pending != nullptr ? pending->preset : nullptr;
}

void loadPendingPreset (std::shared_ptr<Preset> preset)
{
    auto* pending = PendingPreset::getInstance();

    if (pending == nullptr)
        return;

    // The previous one goes before the new one starts, as one replacing it.
    pending->preset = std::move (preset);

    // The local copy keeps the preset alive through load() even if something called from it
    // replaces or empties the slot. A null preset just clears the slot.
    if (auto held = pending->preset)
        held->load();
}

void releasePendingPreset()
{
    if (auto* pending = PendingPreset::getInstanceWithoutCreating())
        pending->preset = nullptr;
}

Preset::Preset (const juce::ValueTree& presetTree) : PropertyOwner (IDs::PRESET)
{
    // Declarations come before setTree, which works from them: it fills in what is missing and
    // drops root properties that were not declared.
    declareProperty (IDs::Name, juce::String());
    declareProperty (IDs::Creator, juce::String());
    declareProperty (IDs::Description, juce::String());
    declareProperty (IDs::KorvelVersion, getApplicationVersion());
    declareProperty (IDs::DateCreated, "Unknown Date");
    declareProperty (IDs::OS, "Windows");

    for (auto& list :
         { IDs::SCENELIST, IDs::ASSOCIATEDPROJECTLIST, IDs::DEVICELIST, IDs::REQUIREMENTLIST, IDs::TAGLIST })
        addRequiredChildType (list);

    setTree (presetTree);
}

Preset::~Preset() = default;

juce::String Preset::getName() const { return tree[IDs::Name].toString(); }
juce::String Preset::getCreator() const { return tree[IDs::Creator].toString(); }
juce::String Preset::getDescription() const { return tree[IDs::Description].toString(); }

void Preset::setName (const juce::String& name)
{
    tree.setProperty (IDs::Name, name.trim(), nullptr);

    if (auto scenes = tree.getChildWithName (IDs::SCENELIST); scenes.getNumChildren() == 1)
        scenes.getChild (0).setProperty (IDs::Title, name, nullptr);
}

void Preset::setCreator (const juce::String& creator) { tree.setProperty (IDs::Creator, creator, nullptr); }
void Preset::setDescription (const juce::String& text) { tree.setProperty (IDs::Description, text, nullptr); }

void Preset::addScene (const juce::ValueTree& sceneTree)
{
    // Appended before the search below, so the new scene's own device references are found too.
    // Copying leaves the caller's node under its own parent.
    tree.getOrCreateChildWithName (IDs::SCENELIST, nullptr).appendChild (sceneTree.createCopy(), nullptr);

    juce::Array<juce::ValueTree> references;
    collectNodesOfType (tree, IDs::INPUTIDENTIFIER, references);
    juce::Array<int> ids;

    for (const auto& reference : references)
        ids.addIfNotAlreadyThere ((int) reference[IDs::DeviceUniqueId]);

    auto* manager = DeviceManager::getInstance();
    auto deviceList = tree.getOrCreateChildWithName (IDs::DEVICELIST, nullptr);

    for (const auto& deviceTree : manager->getDeviceManagerTree())
    {
        const auto id = (int) deviceTree[IDs::DeviceUniqueId];

        // Devices that no input refers to are left out, and one stored with an earlier scene is
        // not stored again.
        if (! ids.contains (id) || deviceList.getChildWithProperty (IDs::DeviceUniqueId, id).isValid())
            continue;

        if (auto device = manager->getDeviceWithUniqueId (id))
        {
            auto copy = device->getTree().createCopy();
            device->clearConnectionProperties (copy);
            deviceList.appendChild (copy, nullptr);
        }
    }
}

juce::File Preset::getUserPresetsFolder() { return UserFolders::getKorvelFolder().getChildFile ("User Presets"); }

void Preset::load()
{
    auto* devices = DeviceManager::getInstance();
    auto self = shared_from_this(); // a preset outside a shared pointer cannot be loaded

    devices->askForGloveType (
        [weak = std::weak_ptr<Preset> (self)] (juce::String gloveType)
        {
            // The answer may come after the preset was released; the load then ends here without a
            // message.
            if (auto preset = weak.lock())
                preset->continueLoad (gloveType);
        });
}

void Preset::continueLoad (const juce::String& gloveType)
{
    auto deviceList = tree.getChildWithName (IDs::DEVICELIST);

    if (deviceList.isValid())
    {
        // Taken out, changed and put back, so the type changes happen outside the preset's tree;
        // the local handle keeps the detached node alive. This must precede matching, which
        // compares device types.
        tree.removeChild (deviceList, nullptr);
        applyGloveType (deviceList, gloveType);
        tree.appendChild (deviceList, nullptr);
    }

    auto ids = matchPresetDevices();
    loadAttempts = 0;
    checkAllDevicesArePresentAndLoadPreset (std::move (ids));
}

void Preset::applyGloveType (juce::ValueTree node, const juce::String& gloveType)
{
    if (node.hasType (IDs::DEVICE) && node[IDs::DeviceType].toString() == IDs::GenericOndoGlove.toString())
        node.setProperty (IDs::DeviceType, gloveType, nullptr);

    for (auto child : node)
        applyGloveType (child, gloveType);
}

void Preset::collectNodesOfType (const juce::ValueTree& tree, const juce::Identifier& type,
                                 juce::Array<juce::ValueTree>& found)
{
    if (tree.hasType (type))
    {
        // Stores a handle to the same node, not a copy: matchPresetDevices rewrites the scenes'
        // ids through it.
        found.add (tree);
        return;
    }

    for (const auto& child : tree)
        collectNodesOfType (child, type, found);
}

// For example, take preset devices 1 and 2 of one type and a project with a single fitting device,
// 7. Device 1 takes 7, device 2 finds it claimed and is created as, say, 8, and scene references
// to 1 and 2 become 7 and 8.
std::vector<int> Preset::matchPresetDevices()
{
    auto* manager = DeviceManager::getInstance();
    const auto sceneList = tree.getChildWithName (IDs::SCENELIST);
    const auto deviceList = tree.getChildWithName (IDs::DEVICELIST);

    juce::Array<juce::ValueTree> inputs, feedbackOutputs;
    collectNodesOfType (sceneList, IDs::INPUTIDENTIFIER, inputs);
    collectNodesOfType (sceneList, IDs::DEVICEFEEDBACKOUTPUT, feedbackOutputs);

    std::map<int, int> idMap;
    std::vector<int> claimed;
    const auto isClaimed = [&claimed] (int id)
    { return std::find (claimed.begin(), claimed.end(), id) != claimed.end(); };

    // Reuse: each preset device takes the first unclaimed project device of its type that fits it.
    for (const auto& presetDevice : deviceList)
    {
        if (! presetDevice.hasType (IDs::DEVICE))
            continue;

        // An Identifier must not be empty, so a device without a type gets a placeholder.
        const juce::Identifier type (presetDevice[IDs::DeviceType].toString().isEmpty()
                                         ? juce::String ("-")
                                         : presetDevice[IDs::DeviceType].toString());
        const int presetId = presetDevice[IDs::DeviceUniqueId];

        for (const auto& projectNode : manager->getDeviceManagerTree())
        {
            auto device = manager->getDeviceWithUniqueId ((int) projectNode[IDs::DeviceUniqueId]);

            // One project device serves at most one preset device, so two alike in the preset do
            // not collapse into one.
            if (device == nullptr || isClaimed (device->getUniqueId()))
                continue;

            if (device->getDeviceType() == type && device->matchesDeviceTree (presetDevice))
            {
                device->importFromPresetDevice (presetDevice);
                idMap[presetId] = device->getUniqueId();
                claimed.push_back (device->getUniqueId());
                break;
            }
        }
    }

    // Create: a preset device that found no project device gets a new one under a fresh id.
    for (const auto& presetDevice : deviceList)
    {
        if (! presetDevice.hasType (IDs::DEVICE))
            continue;

        const int presetId = presetDevice[IDs::DeviceUniqueId];

        if (idMap.count (presetId) != 0)
            continue;

        const auto newId = manager->generateUniqueDeviceId();
        // The new id goes on a copy: the preset's own entry keeps its id, which is the key in
        // idMap.
        auto copy = presetDevice.createCopy();
        copy.setProperty (IDs::DeviceUniqueId, newId, nullptr);
        manager->createDevice (copy);
        idMap[presetId] = newId;
    }

    // Each collected node is rewritten once, from its old id, so mappings do not chain: with 1
    // mapped to 2 and 2 to 5, a reference to 1 ends as 2. Ids without a mapping stay as they are.
    for (auto* references : { &inputs, &feedbackOutputs })
        for (auto& node : *references)
            if (auto mapped = idMap.find ((int) node[IDs::DeviceUniqueId]); mapped != idMap.end())
                node.setProperty (IDs::DeviceUniqueId, mapped->second, nullptr);

    std::vector<int> ids;

    for (auto& [presetId, projectId] : idMap)
        if (std::find (ids.begin(), ids.end(), projectId) == ids.end())
            ids.push_back (projectId);

    return ids;
}

void Preset::checkAllDevicesArePresentAndLoadPreset (std::vector<int> deviceIds)
{
    const auto& deviceTree = DeviceManager::getInstance()->getDeviceManagerTree();

    // An empty id list counts as all present, so a preset without devices merges at once.
    const bool allPresent = std::all_of (
        deviceIds.begin(), deviceIds.end(),
        [&deviceTree] (int id) { return deviceTree.getChildWithProperty (IDs::DeviceUniqueId, id).isValid(); });

    if (allPresent)
    {
        // Attached files are not unpacked yet: presets that carry them load their scenes and devices only.
        mergeScenesIntoArrangement();

        if (onPresetLoaded)
            onPresetLoaded();

        return;
    }

    // Counting starts from the zero set in continueLoad: the first two failures wait 200 ms each,
    // the third reaches 3 and gives up, about 400 ms after the first check. onPresetLoaded is not
    // called then, and devices created by matching are not removed here.
    if (++loadAttempts >= maxLoadAttempts)
    {
        AlertSpec spec;
        spec.title = "Could Not Load Preset";
        spec.message = "This preset could not be loaded.";
        spec.buttons = { { "OK", 0 } };
        Alerts::get().show (spec, {});
        return;
    }

    // The ids are copied into the callback because it outlives this call. A preset released during
    // the wait is not checked again.
    ClockTimer::callAfterDelay (retryDelayMs,
                                [weak = weak_from_this(), deviceIds]
                                {
                                    if (auto preset = weak.lock())
                                        preset->checkAllDevicesArePresentAndLoadPreset (deviceIds);
                                });
}

void Preset::mergeScenesIntoArrangement()
{
    auto& arrangement = ArrangementManager::getInstance()->getArrangement();
    auto sceneList = tree.getChildWithName (IDs::SCENELIST);
    const auto numScenes = sceneList.getNumChildren();

    for (int i = 0; i < numScenes; ++i)
    {
        auto scene = sceneList.getChild (i);

        if (! scene.hasType (IDs::SCENE))
            continue;

        // A lone scene takes the preset's name as it is; three scenes of a preset named "Live"
        // become "Live 1", "Live 2" and "Live 3". The title is set before addSceneCopy, so the
        // copy carries it.
        const auto title = numScenes == 1 ? getName() : getName() + " " + juce::String (i + 1);
        scene.setProperty (IDs::Title, title, nullptr);
        scene.setProperty (IDs::Description, getDescription(), nullptr);
        arrangement.addSceneCopy (scene, false, i == 0);
    }
}
