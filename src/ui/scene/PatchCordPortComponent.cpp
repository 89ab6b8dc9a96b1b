/*
 * Draws a port's diamond and passes drags and releases on a send port to the canvas, its direct
 * parent. The pointer and setHighlighted write the same hovered flag, so whichever comes last
 * decides the colour.
 */
#include "ui/scene/PatchCordPortComponent.h"

#include "ui/look/ThemeColours.h"
#include "ui/look/Tooltips.h"
#include "ui/scene/SceneComponent.h"

PatchCordPortComponent::PatchCordPortComponent (juce::int64 id, int index, int portKind)
    : nodeId (id),
      portIndex (index),
      kind (portKind)
{
    setTooltip (Tooltips::getTooltip (103));
}

void PatchCordPortComponent::setHighlighted (bool shouldBeHighlighted)
{
    if (hovered != shouldBeHighlighted)
    {
        hovered = shouldBeHighlighted;
        repaint();
    }
}

void PatchCordPortComponent::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void PatchCordPortComponent::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void PatchCordPortComponent::mouseDrag (const juce::MouseEvent& event)
{
    if (kind != send)
        return;

    if (auto* canvas = dynamic_cast<SceneComponent*> (getParentComponent()))
        canvas->dragPatchCord (event, nodeId, portIndex);
}

void PatchCordPortComponent::mouseUp (const juce::MouseEvent& event)
{
    if (kind != send)
        return;

    // JUCE sends the release to the component that was pressed, even when the pointer has left it,
    // so the canvas learns of the cord's end through this call.
    if (auto* canvas = dynamic_cast<SceneComponent*> (getParentComponent()))
        canvas->mouseUp (event);
}

void PatchCordPortComponent::paint (juce::Graphics& g)
{
    const auto centre = getLocalBounds().toFloat().getCentre();
    juce::Path diamond;
    // The square is centred on the origin so that it turns about its own middle before it is
    // moved; its 9 pixel sides make a diamond about 12.7 across.
    diamond.addRectangle (-4.5f, -4.5f, 9.0f, 9.0f);
    diamond.applyTransform (
        juce::AffineTransform::rotation (juce::MathConstants<float>::pi / 4.0f).translated (centre.x, centre.y));

    g.setColour (hovered ? getColourForId (ColourIds::accent) : juce::Colours::white);
    g.fillPath (diamond);
}
