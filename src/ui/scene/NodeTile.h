#pragma once

#include "ui/scene/SelectableComponent.h"

class SceneComponent;

/**
    What the music-tool tiles share until their own editors replace
    them: a block in the node's label colour with
    its name, selection on a press, and the node's tree to listen to.
*/
class NodeTile : public SelectableComponent,
                 protected juce::ValueTree::Listener
{
public:
    explicit NodeTile (const juce::ValueTree& nodeTree);
    ~NodeTile() override;

    juce::ValueTree getValueTree() override { return tree; }

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;

protected:
    /** The text the tile shows. */
    virtual juce::String getDisplayedText() const;

    SceneComponent* findCanvas() const;

    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override;

    juce::ValueTree tree;

private:
    juce::Colour labelColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NodeTile)
};
