#include "outputs/SceneSwitchOutputDevice.h"

#include "devices/DeviceManager.h"
#include "model/ArrangementManager.h"
#include "model/ModelIDs.h"

SceneSwitchOutputDevice::SceneSwitchOutputDevice (const juce::ValueTree& node) : PropertyOwner (IDs::SCENESWITCHOUTPUT)
{
    declareProperty (IDs::SceneToSwitchTo, 1);
    setTree (node);
}

void SceneSwitchOutputDevice::refreshFromTree()
{
    bindMuteAndSolo();
    sceneToSwitchTo = (int) tree.getProperty (IDs::SceneToSwitchTo);
}

void SceneSwitchOutputDevice::valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property)
{
    if (changed == tree && property == IDs::SceneToSwitchTo)
        sceneToSwitchTo = (int) changed.getProperty (property);
}

void SceneSwitchOutputDevice::sendValueToOutput (float)
{
    // Through the message thread and back, so that the switch follows whatever
    // the device thread has queued by then; the arrangement posts once more.
    juce::MessageManager::callAsync (
        [target = sceneToSwitchTo.load()]
        {
            const auto index = target > 0 ? target - 1 : -1;

            if (auto* devices = DeviceManager::getInstanceWithoutCreating())
                devices->callOnDeviceThread (
                    [index]
                    {
                        // Never made here: making the manager loads the processors from disk.
                        if (auto* arrangements = ArrangementManager::getInstanceWithoutCreating())
                            arrangements->getArrangement().setCurrentActiveScene (index);
                    });
        });
}

juce::String SceneSwitchOutputDevice::getTargetSceneTitle (const juce::ValueTree& node)
{
    const auto& arrangementNode = ArrangementManager::getInstance()->getArrangement().getTree();
    return arrangementNode.getChild ((int) node.getProperty (IDs::SceneToSwitchTo) - 1)
        .getProperty (IDs::Title)
        .toString();
}
