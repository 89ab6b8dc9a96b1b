#include "outputs/GlobalMuteOutputDevice.h"

#include "core/ModelIDs.h"
#include "core/OpenProject.h"

GlobalMuteOutputDevice::GlobalMuteOutputDevice (const juce::ValueTree& node, const EngineFlags& flags)
    : PropertyOwner (IDs::GLOBALMUTEOUTPUT),
      OutputDevice (flags),
      changes (
          [] (bool mute)
          {
              if (auto* project = OpenProject::getCurrent())
                  project->getTree().setProperty (IDs::GlobalMute, mute, nullptr);
          })
{
    setTree (node);
}

void GlobalMuteOutputDevice::sendValueToOutput (float value) { changes.post (value > 0.0f); }
