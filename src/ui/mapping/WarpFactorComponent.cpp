/*
 * Draws a mapping curve with a live dot on it and turns mouse drags into the warp that bends it.
 * The warp lives in a Value bound to the node through the undo manager, so the mouse handlers
 * write it and createCurve reads it with no copy between them. Each timer tick repaints, which
 * moves the dot to the monitor's latest value.
 */
#include "ui/mapping/WarpFactorComponent.h"

#include "core/ModelIDs.h"
#include "core/SignalMonitor.h"
#include "core/ValueMapper.h"
#include "model/UndoController.h"
#include "ui/look/ThemeColours.h"
#include "ui/look/Tooltips.h"

WarpFactorComponent::WarpFactorComponent (Engine& engineToUse, juce::ValueTree& node,
                                          const SignalMonitor& signalMonitor)
    : engine (engineToUse),
      tree (node),
      monitor (signalMonitor)
{
    warp.referTo (tree.getPropertyAsValue (IDs::WarpFactor, UndoController::getUndoManager (engine)));
    setTooltip (Tooltips::getTooltip (132));
}

juce::Path WarpFactorComponent::createCurve() const
{
    // The model's own mapping over unit ranges, so the curve is the one the output follows.
    ValueMapper mapper;
    mapper.setRanges (0.0f, 1.0f, 0.0f, 1.0f, (float) (double) warp.getValue());

    const auto w = (float) getWidth(), h = (float) getHeight();
    // One segment per pixel of width, and at least one, so the division below never meets zero.
    const auto steps = juce::jmax (1, getWidth());
    juce::Path curve;
    curve.startNewSubPath (0.0f, h);

    for (int i = 1; i <= steps; ++i)
    {
        const auto t = (float) i / (float) steps;
        curve.lineTo (t * w, h - mapper.map (t) * h);
    }

    return curve;
}

void WarpFactorComponent::mouseDown (const juce::MouseEvent& event)
{
    // A drag from here on is one undo step.
    if (auto* undo = UndoController::getUndoManager (engine))
        undo->beginNewTransaction();

    if (event.mods.isAltDown())
    {
        warp = 0.0;
        repaint();
    }
}

void WarpFactorComponent::mouseDrag (const juce::MouseEvent& event)
{
    const auto side = getWidth();

    if (side <= 0)
        return;

    const auto at = event.getPosition();
    // On a 100 pixel square the top-left corner gives -1, the centre gives 0 and (80, 60) gives
    // 0.4; positions beyond the corners are held to the range.
    warp = juce::jlimit (-1.0, 1.0, (double) (at.x + at.y) / (double) side - 1.0);
    repaint();
}

void WarpFactorComponent::mouseUp (const juce::MouseEvent&)
{
    // Closes the drag's undo step, so a later edit starts its own.
    if (auto* undo = UndoController::getUndoManager (engine))
        undo->beginNewTransaction();
}

void WarpFactorComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0x1c));

    const auto curve = createCurve();
    g.setColour (getColourForId (ColourIds::accent));
    g.strokePath (curve, juce::PathStrokeType (2.0f));

    const auto value = monitor.currentMovementSignalValue.load (std::memory_order_relaxed);
    // The value is a share of the curve's length, not an x position: 0.5 puts the dot halfway
    // along the line.
    const auto dot = curve.getPointAlongPath (curve.getLength() * value);
    g.setColour (juce::Colours::white);
    g.fillEllipse (juce::Rectangle<float> (6.0f, 6.0f).withCentre (dot));
}
