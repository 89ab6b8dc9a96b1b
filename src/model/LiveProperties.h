#pragma once

#include <juce_data_structures/juce_data_structures.h>

/**
    The one list of the project tree's properties whose changes are not edits:
    what a performance changes as it plays (live), what the editors change or
    announce while the user only looks and listens (view-only), and the
    requests announced on a node without changing it. A change of any other
    property edits the project, which then asks to be saved.
*/
namespace LiveProperties
{
/** Whether a change of the property on this node is live or view-only, per the node's type. */
bool isLive (const juce::ValueTree& node, const juce::Identifier& property);
} // namespace LiveProperties
