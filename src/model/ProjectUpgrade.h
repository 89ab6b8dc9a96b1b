#pragma once

#include "core/UniqueIds.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

class Alerts;

/**
    Brings a project or preset tree written by an older version of the program
    into the current form, in place and without undo; the tree's listeners
    hear of every change. A tree in the current form only has its scene and
    label colours mapped to the palette again. A glove design that is no
    longer supported is converted, and each one says so in an alert of the
    alerts the caller hands in.
    Message thread.
*/
namespace ProjectUpgrade
{
/** Where new UniqueIds come from; the program's own generator unless a caller hands another. */
using UniqueIdSource = std::function<juce::int64()>;

/** Upgrades the tree and all its descendants. */
void upgradeProjectTree (juce::ValueTree& tree, Alerts& alerts, const UniqueIdSource& newUniqueId);

/** Gives the mapping outputs of a scene that share a UniqueId with one of its mapping inputs new ids, and their cords
 * too. */
void upgradeSceneConnections (juce::ValueTree& scene, const UniqueIdSource& newUniqueId);

/** Maps the scene's colour and the label colours of its inputs, outputs and music tools to the nearest palette swatch.
 */
void upgradeSceneColours (juce::ValueTree& scene);

/**
    Whether a change of the property on that node is one upgradeSceneColours
    makes: a colour it maps, or gives an item that had none. It maps them
    again at every load, so a project only it changed opens the same again
    unsaved.
*/
bool isSceneColour (const juce::ValueTree& node, const juce::Identifier& property);

/** The same, the new ids taken from an engine's (Engine::getUniqueIds). */
inline void upgradeProjectTree (juce::ValueTree& tree, Alerts& alerts, UniqueIds& ids)
{
    upgradeProjectTree (tree, alerts, [&ids] { return ids.next(); });
}

inline void upgradeSceneConnections (juce::ValueTree& scene, UniqueIds& ids)
{
    upgradeSceneConnections (scene, [&ids] { return ids.next(); });
}
} // namespace ProjectUpgrade
