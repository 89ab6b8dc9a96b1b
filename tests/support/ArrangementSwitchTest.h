#pragma once

#include "support/ArrangementManagerTest.h"

#include <vector>

/**
    Fixture for switching scenes and arrangements from outside the editors: the
    manager bound to arrangements "A", "B"... whose scenes are titled "A1",
    "A2"..., the first scene of each current.
*/
class ArrangementSwitchTest : public ArrangementManagerTest
{
protected:
    /** One arrangement per entry, with that many scenes. */
    void bindArrangements (const std::vector<int>& sceneCounts);

    /** Runs the device thread's tasks and the message loop's calls until neither has any left. */
    void settle();

    juce::ValueTree arrangementNode() { return arrangements().getArrangement().getTree(); }
    int currentScene() { return (int) arrangementNode()[IDs::CurrentScene]; }
    int currentArrangement() { return arrangements().getCurrentArrangementIndex(); }
};
