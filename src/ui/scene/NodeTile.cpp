/*
 * Draws a node as a rounded block with its text and, when selected, an outline. The colour is
 * parsed from the tree and cached, and the property listener renews it before it asks for a
 * repaint.
 */
#include "ui/scene/NodeTile.h"

#include "core/ModelIDs.h"
#include "ui/look/ThemeColours.h"
#include "ui/scene/SceneComponent.h"
#include "ui/scene/SceneItemSelection.h"

namespace
{
juce::Colour parseLabelColour (const juce::ValueTree& tree)
{
    // Reads the hex digits as ARGB: "ff336699" gives alpha ff, red 33, green 66 and blue 99.
    return juce::Colour ((juce::uint32) tree[IDs::LabelColour].toString().getHexValue64());
}
} // namespace

NodeTile::NodeTile (const juce::ValueTree& nodeTree) : tree (nodeTree), labelColour (parseLabelColour (tree))
{
    setWantsKeyboardFocus (true);
    tree.addListener (this);
}

NodeTile::~NodeTile() { tree.removeListener (this); }

juce::String NodeTile::getDisplayedText() const { return tree[IDs::Name].toString(); }

SceneComponent* NodeTile::findCanvas() const { return findParentComponentOfClass<SceneComponent>(); }

void NodeTile::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (labelColour);
    g.fillRoundedRectangle (bounds, 6.0f);

    if (isSceneItemSelected (this))
    {
        g.setColour (getColourForId (ColourIds::accent));
        g.drawRoundedRectangle (bounds.reduced (1.0f), 4.0f, 2.0f);
    }

    g.setColour (juce::Colours::black);
    g.setFont (juce::Font (12.0f));
    g.drawText (getDisplayedText(), getLocalBounds().reduced (24, 0), juce::Justification::centredLeft, true);
}

void NodeTile::mouseDown (const juce::MouseEvent& event) { selectFromMouseEvent (event); }

void NodeTile::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property)
{
    // A ValueTree listener also hears changes in the node's descendants, which do not alter this
    // tile.
    if (node != tree)
        return;

    // Must come before the repaint, as paint uses only the cached colour.
    if (property == IDs::LabelColour)
        labelColour = parseLabelColour (tree);

    if (property == IDs::LabelColour || property == IDs::Name)
        repaint();
}
