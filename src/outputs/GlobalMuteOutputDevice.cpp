#include "outputs/GlobalMuteOutputDevice.h"

#include "core/ModelIDs.h"
#include "core/OpenProject.h"

GlobalMuteOutputDevice::GlobalMuteOutputDevice (const juce::ValueTree& node) : PropertyOwner (IDs::GLOBALMUTEOUTPUT)
{
    setTree (node);
}

void GlobalMuteOutputDevice::sendValueToOutput (float value)
{
    juce::MessageManager::callAsync (
        [mute = value > 0.0f]
        {
            if (auto* project = OpenProject::getCurrent())
                project->getTree().setProperty (IDs::GlobalMute, mute, nullptr);
        });
}
