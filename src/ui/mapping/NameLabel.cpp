/*
 * Styles a label and hands its presses and drags to the parent, with positions still relative to
 * the label.
 */
#include "ui/mapping/NameLabel.h"

NameLabel::NameLabel()
{
    setFont (juce::Font (12.0f));
    setEditable (false, false, false);
    setMinimumHorizontalScale (1.0f);
}

void NameLabel::mouseDown (const juce::MouseEvent& e)
{
    if (auto* parent = getParentComponent())
        parent->mouseDown (e);
}

void NameLabel::mouseDrag (const juce::MouseEvent& e)
{
    if (auto* parent = getParentComponent())
        parent->mouseDrag (e);
}
