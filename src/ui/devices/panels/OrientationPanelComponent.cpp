/*
 * Shows yaw and pitch as dots on two bars, roll as a marker on a dial, and a direction as text. An
 * inspector can pass its movement inputs to showOrientationInput, which picks out the three angles
 * and reports whether it used the input. The bars clamp what they are given and repaint at once,
 * while the dial also has a clock timer of its own, started in its constructor and stopped in its
 * destructor. Positions on bars and dial are proportions from 0 to 1.
 */
#include "ui/devices/panels/OrientationPanelComponent.h"

#include "devices/DeviceIDs.h"

#include "ui/look/ThemeColours.h"
#include "ui/look/Tooltips.h"

void OrientationSlider::setValue (float newValue)
{
    // NaN fails both comparisons in jlimit and would pass through it, so it is dropped here and
    // the last good value stays.
    if (std::isnan (newValue))
        return;

    value = juce::jlimit (0.0f, 1.0f, newValue);
    repaint();
}

void OrientationSlider::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    g.fillAll (juce::Colours::black);
    g.setColour (getColourForId (ColourIds::accent));

    // The value places the dot's centre: on a bar 200 by 10, 0.5 gives a left edge of 95 and a
    // centre of 100. At 0 and 1 half of the dot lies outside the bar. The vertical bar counts
    // upwards, with 1 at the top.
    if (orientation == 0)
        g.fillEllipse ((float) w * value - (float) (h / 2), 0.0f, (float) h, (float) h);
    else
        g.fillEllipse (0.0f, (float) h - (float) h * value - (float) (w / 2), (float) w, (float) w);
}

//==============================================================================
RollSlider::RollSlider (Clock& clock) : ClockTimer (clock) { startTimer (repaintIntervalMs); }

RollSlider::~RollSlider() { stopTimer(); }

juce::Rectangle<int> RollSlider::getDialSquare() const
{
    const auto w = getWidth(), h = getHeight();
    // The largest centred square: 120 by 80 gives one of 80 that starts at x = 20.
    const auto m = juce::jmin (w, h);
    return { (w - m) / 2, (h - m) / 2, m, m };
}

void RollSlider::paint (juce::Graphics& g)
{
    if (std::isnan (value))
        return;

    const auto square = getDialSquare().toFloat();
    // Path measures these angles in radians, clockwise from straight up. trackEnd is pi / 1.5, the
    // marker's angle at a value of 1, so it has to change together with the 1.5 below.
    constexpr float innerProportion = 0.7f, trackEnd = 2.0944f, markerHalfWidth = 0.12f;

    juce::Path track;
    track.addPieSegment (square, -trackEnd, trackEnd, innerProportion);
    g.setColour (juce::Colours::black);
    g.fillPath (track);

    // 0 is the left end of the track, 0.5 straight up, 1 the right end.
    const auto angle = (value * juce::MathConstants<float>::twoPi - juce::MathConstants<float>::pi) / 1.5f;
    juce::Path marker;
    marker.addPieSegment (square, angle - markerHalfWidth, angle + markerHalfWidth, innerProportion);
    g.setColour (getColourForId (ColourIds::accent));
    g.fillPath (marker);
}

//==============================================================================
OrientationPanelComponent::WhiteLabel::WhiteLabel (const juce::String& text, bool bold)
{
    setText (text, juce::dontSendNotification);
    setFont (juce::Font (12.0f, bold ? juce::Font::bold : juce::Font::plain));
    setColour (textColourId, juce::Colours::white);
}

void OrientationPanelComponent::WhiteLabel::lookAndFeelChanged()
{
    // The base reacts first, so that white is the colour that remains.
    PanelLabel::lookAndFeelChanged();
    setColour (textColourId, juce::Colours::white);
}

const juce::StringArray& OrientationPanelComponent::getDirectionNames()
{
    // The order is the meaning of the index passed to setDirection, so new names belong at the
    // end.
    static const juce::StringArray names { "Forwards", "Backwards", "Left", "Right", "Up", "Down" };
    return names;
}

OrientationPanelComponent::OrientationPanelComponent (Clock& clock, bool shouldShowSetForwards,
                                                      const juce::String& title)
    : InspectorPanelComponent (title),
      showSetForwards (shouldShowSetForwards),
      rollDial (clock)
{
    setTooltip (Tooltips::getTooltip (93));

    yawSlider.setTooltip (Tooltips::getTooltip (133));
    pitchSlider.setVertical();
    pitchSlider.setTooltip (Tooltips::getTooltip (104));
    rollDial.setTooltip (Tooltips::getTooltip (116));

    yawLabel.setTooltip (Tooltips::getTooltip (133));
    pitchLabel.setTooltip (Tooltips::getTooltip (104));
    rollLabel.setTooltip (Tooltips::getTooltip (116));
    rollLabel.setJustificationType (juce::Justification::centred);
    directionLabel.setTooltip (Tooltips::getTooltip (6));
    directionLabel.setJustificationType (juce::Justification::centredRight);

    // The list's type is spelled out because pointers to different classes give the compiler no
    // common type to deduce.
    for (auto* child : std::initializer_list<juce::Component*> { &yawSlider, &pitchSlider, &rollDial, &yawLabel,
                                                                 &pitchLabel, &rollLabel, &directionLabel })
        addAndMakeVisible (child);

    if (showSetForwards)
    {
        setForwardsButton.setTooltip (Tooltips::getTooltip (119));
        addAndMakeVisible (setForwardsButton);
    }
}

void OrientationPanelComponent::setDirection (int index)
{
    // As an unsigned number a negative index is too large as well; an index out of range keeps the
    // current text.
    if ((unsigned int) index < (unsigned int) getDirectionNames().size())
        directionLabel.setText (getDirectionNames()[index], juce::dontSendNotification);
}

void OrientationPanelComponent::layoutContent (juce::Rectangle<int> area)
{
    auto a = area.reduced (5);

    auto top = a.removeFromTop (10);
    yawLabel.setBounds (top.removeFromLeft (top.getWidth() / 2));
    directionLabel.setBounds (top);

    a.removeFromTop (8);
    yawSlider.setBounds (a.removeFromTop (10));
    a.removeFromTop (5);
    // The copy keeps the full height for the pitch bar, as the dial's area is cut down separately.
    auto s = a;

    // The margin of 25 leaves room for the 20 pixel caption under the dial, and the 40 taken from
    // the top clears the button: in an area 200 by 200 at the origin the button ends at y = 63 and
    // the dial starts at 103.
    auto dial = a.reduced (25);
    dial.removeFromTop (40);
    rollDial.setBounds (dial);
    rollLabel.setBounds (dial.getX(), dial.getBottom(), dial.getWidth(), 20);

    const auto yaw = yawSlider.getBounds();

    if (showSetForwards)
        setForwardsButton.setBounds (yaw.getX() + yaw.getWidth() / 2 - 9, yaw.getBottom() + 8, 22, 22);

    const auto pitch = s.removeFromRight (10);
    pitchSlider.setBounds (pitch);

    // The caption reads upwards beside the top of the pitch bar.
    pitchLabel.setTransform (juce::AffineTransform::rotation (
        -juce::MathConstants<float>::halfPi, (float) (pitch.getX() - 10), (float) (pitch.getY() + 20)));
    pitchLabel.setBounds (pitch.getX() - 40, pitch.getY() + 10, 60, 20);
}

bool OrientationPanelComponent::showOrientationInput (const juce::Identifier& input, float value)
{
    if (input == IDs::Pitch)
        setPitch (value);
    else if (input == IDs::Roll)
        setRoll (value);
    else if (input == IDs::Yaw)
        setYaw (value);
    else
        return false;

    repaint();
    return true;
}
