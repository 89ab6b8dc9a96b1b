#include "outputs/GlobalMuteOutputDevice.h"

#include "model/ModelIDs.h"
#include "model/Project.h"

GlobalMuteOutputDevice::GlobalMuteOutputDevice (const juce::ValueTree& node) : PropertyOwner (IDs::GLOBALMUTEOUTPUT)
{
    setTree (node);
}

void GlobalMuteOutputDevice::sendValueToOutput (float value)
{
    juce::MessageManager::callAsync (
        [mute = value > 0.0f]
        {
            if (auto* project = Project::getCurrent())
                project->getTree().setProperty (IDs::GlobalMute, mute, nullptr);
        });
}
