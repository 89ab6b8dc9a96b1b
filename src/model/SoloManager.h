#pragma once

#include "core/Engine.h"
#include <juce_data_structures/juce_data_structures.h>

/**
    Keeps the current arrangement's SoloCount: the number of soloed mapping
    outputs, output devices and music tools in its scenes. It follows solo
    changes and nodes coming and going one message at a time, and counts
    afresh when it is pointed at another arrangement or when its count would
    go below zero. Message thread only.
*/
class SoloManager : public juce::ValueTree::Listener
{
public:
    ~SoloManager() override;

    KORVEL_DECLARE_SERVICE (SoloManager)

    /** Counts the solos of this arrangement from now on; the arrangement object calls it whenever it is bound. */
    void setArrangementTree (const juce::ValueTree& arrangementNode);

    /** Counts the arrangement's solos from scratch and publishes the count. */
    void recount();

    /** Publishes the count, or recounts when it went below zero. */
    void publish();

    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int formerIndex) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override {}
    void valueTreeParentChanged (juce::ValueTree&) override {}

private:
    explicit SoloManager (Engine& engineToServe);

    /** Adds direction for each soloed item of the subtree that came (+1) to or went (-1) from parent. */
    void countSubtree (const juce::ValueTree& node, const juce::ValueTree& parent, int direction);

    Engine& engine; // the one it serves, whose projects' nodes it leaves out of conforming
    juce::ValueTree arrangementTree;
    int countedSolos = 0;

    JUCE_DECLARE_NON_COPYABLE (SoloManager)
};
