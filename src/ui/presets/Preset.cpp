/*
 * Keeps a preset's tree self-contained: adding a scene also stores the devices its inputs refer
 * to. The input identifiers give the device ids, and the device manager supplies the matching
 * trees, which are copied without their connection properties. The edits pass no undo manager, so
 * they cannot be undone.
 */
#include "ui/presets/Preset.h"

#include "core/ApplicationVersion.h"
#include "devices/DeviceManager.h"
#include "platform/UserFolders.h"

namespace
{
// Walks the whole subtree and lists each id once; nothing below an input identifier is searched.
void collectDeviceIds (const juce::ValueTree& node, juce::Array<int>& ids)
{
    if (node.hasType (IDs::INPUTIDENTIFIER))
    {
        ids.addIfNotAlreadyThere ((int) node[IDs::DeviceUniqueId]);
        return;
    }

    for (const auto& child : node)
        collectDeviceIds (child, ids);
}
} // namespace

Preset::Preset (const juce::ValueTree& presetTree) : PropertyOwner (IDs::PRESET)
{
    declareProperty (IDs::Name, juce::String());
    declareProperty (IDs::Creator, juce::String());
    declareProperty (IDs::Description, juce::String());
    declareProperty (IDs::KorvelVersion, getApplicationVersion());
    declareProperty (IDs::DateCreated, "Unknown Date");
    declareProperty (IDs::OS, "Windows");

    for (const auto& list :
         { IDs::SCENELIST, IDs::ASSOCIATEDPROJECTLIST, IDs::DEVICELIST, IDs::REQUIREMENTLIST, IDs::TAGLIST })
        addRequiredChildType (list);

    setTree (presetTree);
}

void Preset::setName (const juce::String& name)
{
    tree.setProperty (IDs::Name, name.trim(), nullptr);

    // With no scene or several, the titles stay as they are. The title takes the untrimmed text: "
    // Intro " gives the name "Intro" and the title " Intro ".
    if (auto scenes = tree.getChildWithName (IDs::SCENELIST); scenes.getNumChildren() == 1)
        scenes.getChild (0).setProperty (IDs::Title, name, nullptr);
}

void Preset::addScene (const juce::ValueTree& sceneTree)
{
    // A node can have only one parent, so a copy is appended and the original stays in its own
    // scene list.
    tree.getOrCreateChildWithName (IDs::SCENELIST, nullptr).appendChild (sceneTree.createCopy(), nullptr);

    juce::Array<int> ids;
    // Runs after the append, so the ids include the new scene's as well as those of the scenes
    // stored before.
    collectDeviceIds (tree, ids);

    auto* manager = DeviceManager::getInstance();
    auto deviceList = tree.getOrCreateChildWithName (IDs::DEVICELIST, nullptr);

    for (const auto& deviceTree : manager->getDeviceManagerTree())
    {
        const auto id = (int) deviceTree[IDs::DeviceUniqueId];

        // If the scenes use devices 3 and 7, the manager knows 3, 5 and 7, and 3 is already
        // stored, only 7 gets past this line. An id the manager does not list is never reached and
        // adds nothing.
        if (! ids.contains (id) || deviceList.getChildWithProperty (IDs::DeviceUniqueId, id).isValid())
            continue;

        if (auto device = manager->getDeviceWithUniqueId (id))
        {
            auto copy = device->getTree().createCopy();
            // Applied to the copy, so the device in use keeps its connection settings.
            device->clearConnectionProperties (copy);
            deviceList.appendChild (copy, nullptr);
        }
    }
}

juce::File Preset::getUserPresetsFolder() { return UserFolders::getKorvelFolder().getChildFile ("User Presets"); }
