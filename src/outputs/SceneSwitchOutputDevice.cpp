/*
 * Turns each value that gets past the silencing rule into a request to switch scenes. The target
 * number is posted to a mailbox, whose handler converts it to an index and queues a job for the
 * device thread. That job hands the index to the arrangement control.
 */
#include "outputs/SceneSwitchOutputDevice.h"

#include "core/ModelIDs.h"
#include "devices/DeviceManager.h"
#include "outputs/ArrangementControl.h"

SceneSwitchOutputDevice::SceneSwitchOutputDevice (const juce::ValueTree& node, Engine& engine)
    : PropertyOwner (IDs::SCENESWITCHOUTPUT),
      OutputDevice (engine.getFlags()),
      // Through the message thread and back, so that the switch follows whatever
      // the device thread has queued by then; the arrangement posts once more.
      switches (
          [&engine, &devices = engine.service<DeviceManager>()] (int target)
          {
              // Targets count from 1 and indices from 0, so 3 becomes 2. Anything below 1 becomes
              // -1, and testing before subtracting keeps INT_MIN from overflowing.
              const auto index = target > 0 ? target - 1 : -1;

              devices.callOnDeviceThread (
                  [&engine, index]
                  {
                      // Looked up when the job runs, not when it is queued; without a provider the
                      // request is dropped.
                      if (auto* arrangements = engine.findProvided<ArrangementControl>())
                          arrangements->setCurrentActiveScene (index);
                  });
          })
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
    // A tree listener also hears of changes in child nodes, hence the comparison with the bound
    // node.
    if (changed == tree && property == IDs::SceneToSwitchTo)
        sceneToSwitchTo = (int) changed.getProperty (property);
}

void SceneSwitchOutputDevice::sendValueToOutput (float) { switches.post (sceneToSwitchTo.load()); }

juce::String SceneSwitchOutputDevice::getTargetSceneTitle (const juce::ValueTree& node,
                                                           ArrangementControl* arrangements)
{
    if (arrangements == nullptr)
        return {};

    // Widened: a stored target of INT_MIN must not overflow.
    const auto index = (juce::int64) (int) node.getProperty (IDs::SceneToSwitchTo) - 1;
    const auto scenes = arrangements->getCurrentArrangementTree();

    // With four scenes, targets 1 to 4 pass as 0 to 3, while 0 and 5 give -1 and 4 and get an
    // empty title.
    if (! juce::isPositiveAndBelow (index, (juce::int64) scenes.getNumChildren()))
        return {};

    return scenes.getChild ((int) index).getProperty (IDs::Title).toString();
}
