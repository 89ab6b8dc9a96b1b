/*
 * Draws a glove's tile and keeps it current by two routes. A clock timer polls direction, posture,
 * signal strength and LED colour, while status notifications bring changes of hand and battery
 * level. The hand selects the outline and the side of the LED dot, and both are placed from one
 * box computed inside the icon area. Callbacks start at the end of construction and are cut off
 * first in destruction.
 */
#include "ui/devices/OscBoardGloveComponent.h"

#include "devices/gloves/OscBoardGloveIDs.h"
#include "ui/devices/OscBoardGloveInspectorComponent.h"
#include "ui/look/IconPaths.h"
#include "ui/look/Tooltips.h"

WhiteBoldLabel::WhiteBoldLabel() { setColour (juce::Label::textColourId, juce::Colours::white); }

void WhiteBoldLabel::lookAndFeelChanged()
{
    // The base goes first because it may set its own text colour, which would otherwise replace
    // the white.
    BoldLabel::lookAndFeelChanged();
    setColour (juce::Label::textColourId, juce::Colours::white);
}

//==============================================================================
OscBoardGloveComponent::OscBoardGloveComponent (OscBoardGlove& gloveToShow)
    : DeviceComponent (gloveToShow, true, true),
      ClockTimer (gloveToShow.getClock()),
      glove (gloveToShow)
{
    for (auto* label : { &postureLabel, &directionLabel })
    {
        label->setJustificationType (juce::Justification::centred);
        label->setFont (juce::Font (11.0f, juce::Font::bold)); // "No Posture" fits half the tile
        addAndMakeVisible (*label);
    }

    postureLabel.setDescription ("Current Posture");
    directionLabel.setDescription ("Current Direction");
    // This text stands until a tick reads -1 or a posture in range.
    postureLabel.setText ("Fist", juce::dontSendNotification);

    setForwardsButton.setIcon (IconPaths::redoArc, 2);
    setForwardsButton.setTooltip (Tooltips::getTooltip (119));
    setForwardsButton.onClick = [this] { glove.setForwards(); };
    addAndMakeVisible (setForwardsButton);

    // Sharing the value lets the button follow the glove's connection state without polling.
    connectButton.state.referTo (glove.getConnectionStateValue());
    connectButton.onClick = [this] { glove.connect(); };

    // Registered last, once the controls that the callbacks touch are set up.
    glove.addStatusListener (this);
    startTimer (pollIntervalMs);
}

OscBoardGloveComponent::~OscBoardGloveComponent()
{
    stopTimer();
    glove.removeStatusListener (this);
}

std::unique_ptr<InspectorComponent> OscBoardGloveComponent::createInspectorComponent()
{
    return std::make_unique<OscBoardGloveInspectorComponent> (glove);
}

juce::Rectangle<float> OscBoardGloveComponent::getHandArea() const
{
    const auto& outline = glove.getHand() == 1 ? IconPaths::gloveRight : IconPaths::gloveLeft;
    const auto bounds = outline.getBounds();
    // The outline is scaled by the smaller ratio and centred. A 50 x 100 outline in a 100 x 80
    // icon area, 92 x 72 after the margin, is scaled by 0.72 to 36 x 72.
    return juce::RectanglePlacement (juce::RectanglePlacement::centred)
        .appliedTo (bounds, getIconArea().toFloat().reduced (4.0f));
}

juce::Rectangle<float> OscBoardGloveComponent::getLedDotArea() const
{
    // On the back of the hand, just above the wrist: the side of the little finger moves with the hand.
    const auto hand = getHandArea();
    // The two shares add up to 1, so the dot mirrors with the hand. In a box at x 10 and 50 wide
    // its centre is at 41 for the right hand and 29 for the left.
    const auto fx = glove.getHand() == 1 ? 0.62f : 0.38f;
    return juce::Rectangle<float> (12.0f, 12.0f)
        .withCentre ({ hand.getX() + fx * hand.getWidth(), hand.getY() + 0.78f * hand.getHeight() });
}

void OscBoardGloveComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff808080));

    const auto& outline = glove.getHand() == 1 ? IconPaths::gloveRight : IconPaths::gloveLeft;
    g.setColour (juce::Colours::black);
    g.fillPath (outline, outline.getTransformToScaleToFit (getHandArea(), true));

    g.setColour (juce::Colour (shownLedColour));
    g.fillEllipse (getLedDotArea());

    paintCurrentOutline (g);
}

void OscBoardGloveComponent::layoutExtraControls (juce::Rectangle<int>& bottomStrip)
{
    auto strip = bottomStrip.removeFromBottom (20);
    // The right label takes the odd pixel: a strip 101 wide splits into 50 and 51.
    postureLabel.setBounds (strip.removeFromLeft (strip.getWidth() / 2));
    directionLabel.setBounds (strip);
}

void OscBoardGloveComponent::layoutSideControls (juce::Rectangle<int>& rightColumn)
{
    // The connect button stays where the base put it (at most 36 square); the battery goes right below it.
    batteryMeter.setBounds (connectButton.getX(), connectButton.getBottom() + 2, connectButton.getWidth(),
                            juce::jmin (15, rightColumn.getHeight()));
    // A full 15-pixel meter takes 19 from the column, which covers the 2-pixel offset above it and
    // 2 more.
    rightColumn.removeFromTop (batteryMeter.getHeight() + 4);
    setForwardsButton.setBounds (rightColumn.removeFromTop (rightColumn.getWidth()));
}

void OscBoardGloveComponent::showInputName (juce::Label& label, int inputIndex)
{
    // An index without an input leaves the label's old text; an input without a name shows its
    // identifier.
    if (auto input = glove.getInput (inputIndex))
    {
        const auto name = input->getName();
        label.setText (name.isNotEmpty() ? name : input->getIdentifier().toString(), juce::dontSendNotification);
    }
}

void OscBoardGloveComponent::timerCallback()
{
    // A direction outside 0 to numDirections - 1 keeps the last one on show.
    if (const auto direction = glove.getFaceDirection();
        juce::isPositiveAndBelow (direction, OscBoardGlove::numDirections))
        showInputName (directionLabel, OscBoardGlove::firstDirectionInput + direction);

    // Only -1 means no posture here; other values out of range leave the label as it was.
    if (const auto posture = glove.getPosture(); posture == -1)
        postureLabel.setText ("No Posture", juce::dontSendNotification);
    else if (juce::isPositiveAndBelow (posture, OscBoardGlove::numPostures))
        showInputName (postureLabel, OscBoardGlove::firstPostureInput + posture);

    // A signal of 57 gives 0.5.
    connectionStrength.setStrength ((float) glove.getSignalStrength() / fullSignal);

    // The tile is repainted on a change of colour only, not ten times a second.
    if (const auto colour = glove.getLedColour(); colour != shownLedColour)
    {
        shownLedColour = colour;
        repaint();
    }
}

void OscBoardGloveComponent::statusChanged (int, const juce::Identifier& property, const juce::var& value)
{
    if (property == IDs::HandChanged)
    {
        // The outline and the dot read the hand while painting, so the repaint is what moves them
        // to the other side.
        resized();
        repaint();
    }
    else if (property == IDs::BatteryPercentage)
    {
        batteryMeter.setLevel ((float) value);
    }
}
