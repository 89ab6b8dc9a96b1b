/*
 * Draws one signal processor as a tile that can be selected, dragged vertically and asked for its
 * parameters. Ports, position, tooltip and opacity are read from the processor's tree on
 * construction; afterwards the listener follows only the label colour. During a drag yPosition
 * changes in the tile alone and the canvas lays itself out anew; the tree receives the position on
 * release.
 */
#include "ui/scene/SignalProcessorComponent.h"

#include "core/Engine.h"
#include "core/ModelIDs.h"
#include "ui/ApplicationCommands.h"
#include "ui/look/ThemeColours.h"
#include "ui/scene/ProcessorParametersComponent.h"
#include "ui/scene/SceneItemSelection.h"

namespace
{
// The text is read as hexadecimal with alpha first: ff336699 is opaque, while 336699 has alpha 0
// and is invisible.
juce::Colour parseColour (const juce::var& text)
{
    return juce::Colour ((juce::uint32) text.toString().getHexValue64());
}
} // namespace

// element takes its id and port counts from the tree member, so tree must stay declared before it.
SignalProcessorComponent::SignalProcessorComponent (Engine& engineToUse, const juce::ValueTree& processorTree)
    : SelectableComponent (engineToUse),
      engine (engineToUse),
      tree (processorTree),
      element (*this, engineToUse.getClock(), (juce::int64) tree[IDs::UniqueId], (int) tree[IDs::NumReceivePorts],
               (int) tree[IDs::NumSendPorts])
{
    addAndMakeVisible (settingsButton);
    settingsButton.onClick = [this] { showParameters(); };
    setWantsKeyboardFocus (true);

    yPosition = (int) tree[IDs::YPosition];
    labelColour = parseColour (tree[IDs::LabelColour]);
    setTooltip (tree[IDs::Description].toString());

    // A processor whose code is not available stays in the scene, barely visible.
    if (! (bool) tree[IDs::Active])
        setAlpha (0.1f);

    tree.addListener (this);
}

SignalProcessorComponent::~SignalProcessorComponent() { tree.removeListener (this); }

void SignalProcessorComponent::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property)
{
    // A ValueTree listener also hears of changes in child nodes, hence the comparison with the
    // processor's own node.
    if (node == tree && property == IDs::LabelColour)
    {
        labelColour = parseColour (tree[IDs::LabelColour]);
        repaint();
    }
}

void SignalProcessorComponent::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();

    g.setGradientFill (
        juce::ColourGradient (labelColour, 0.0f, 0.0f, labelColour.darker (0.4f), (float) w, (float) h, false));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, 6.0f);

    if (isSceneItemSelected (engine, this))
    {
        g.setColour (getColourForId (ColourIds::accent));
        g.drawRoundedRectangle (1.0f, 1.0f, (float) juce::jmax (w - 2, 0), (float) juce::jmax (h - 2, 0), 4.0f, 2.0f);
    }

    // The header takes its height first and the footer what is left, so they never overlap: at
    // height 54 they get 12 and 6, at height 15 they get 12 and 3.
    const auto header = juce::jmin (h, headerHeight);
    const auto footer = juce::jmin (h - header, footerHeight);
    // The cast picks the overload that counts alpha from 0 to 255, which makes 13 about 5 percent.
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 13));
    g.fillRect (0, 0, w, header);
    g.fillRect (0, h - footer, w, footer);

    g.setColour (juce::Colours::black);
    g.setFont (juce::Font (12.0f, juce::Font::bold));
    g.drawText (getHeaderText(), 0, 0, w, header, juce::Justification::centred, true);
}

juce::String SignalProcessorComponent::getHeaderText() const { return "~" + tree[IDs::ProcessorId].toString(); }

void SignalProcessorComponent::resized()
{
    auto area = getLocalBounds();
    area.removeFromTop (headerHeight);
    // In a tile of 70 by 54 the button lands at x 25, y 34 and reaches the bottom edge, over the
    // footer band.
    const auto row = area.removeFromBottom (buttonSize);
    settingsButton.setBounds ((getWidth() - buttonSize) / 2, row.getY(), buttonSize, buttonSize);
}

void SignalProcessorComponent::mouseDown (const juce::MouseEvent& event)
{
    // Drags are measured from this fixed start and do not add up: from 100, a travel of -150 stops
    // at 0, and coming back to -20 gives 80.
    dragStartY = yPosition;
    selectFromMouseEvent (engine, event);
}

void SignalProcessorComponent::mouseDrag (const juce::MouseEvent& event)
{
    // Both positions are taken relative to where the tile is now, so their difference is the pointer's travel.
    yPosition = juce::jmax (0, dragStartY + juce::roundToInt (event.position.y - event.mouseDownPosition.y));

    if (auto* canvas = getParentComponent())
    {
        // Called directly because the canvas's size has not changed, so nothing else would make it
        // place its tiles again.
        canvas->resized();
        canvas->repaint();
    }
}

void SignalProcessorComponent::mouseUp (const juce::MouseEvent& event)
{
    // Where a processor sits is layout, not an edit: undo leaves it where it was dragged.
    if (event.mouseWasDraggedSinceMouseDown())
        tree.setProperty (IDs::YPosition, yPosition, nullptr);
}

void SignalProcessorComponent::showParameters()
{
    // With no parent component the box goes on the desktop, so the button's area is given in
    // screen coordinates. The box owns the parameter editor and deletes itself when dismissed, so
    // no pointer is kept.
    ApplicationCommands::passKeysTo (juce::CallOutBox::launchAsynchronously (
        std::make_unique<ProcessorParametersComponent> (tree), settingsButton.getScreenBounds(), nullptr));
}
