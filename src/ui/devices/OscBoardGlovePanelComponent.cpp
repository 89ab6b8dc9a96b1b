/*
 * Draws a hand with leaning bars for the flex sensors and a column of buttons that act on the
 * glove. Each hand has its own table of bar places, given as shares of the content area so that
 * they scale with the panel. Flex values, button state and LED colour are pushed in through
 * setters, while a timer of the panel's own polls the calibration state. A colour picked in the
 * selector comes back as a change message and goes on to the glove and the LED button.
 */
#include "ui/devices/OscBoardGlovePanelComponent.h"

#include "ui/look/IconPaths.h"
#include "ui/look/ThemeColours.h"
#include "ui/look/Tooltips.h"

namespace
{
/** Where one bar sits over the drawing, as shares of the content area, and how far it leans, in degrees. */
struct FirstGloveBarPlace
{
    // The shares give the bar's top left corner before it is turned; positive degrees lean it
    // clockwise.
    float fx, fy, degrees;
};

// Entry i places flexBars[i], so the order must match the sensor indices and there must be an
// entry for each sensor: the layout does not check the table's length.
constexpr FirstGloveBarPlace firstGloveRightBars[] = {
    { 0.855f, 0.45f, 25.0f }, { 0.745f, 0.22f, 15.0f }, { 0.695f, 0.5f, 15.0f }, { 0.595f, 0.14f, 5.0f },
    { 0.575f, 0.44f, 5.0f },  { 0.445f, 0.16f, 2.0f },  { 0.44f, 0.42f, 2.0f },  { 0.155f, 0.72f, -30.0f },
};

// Nearly the right hand mirrored, allowing for the bar's width of 0.04: the first bar would fall
// at 1 - 0.855 - 0.04 = 0.105 and stands at 0.11, its lean negated. The last bar departs further,
// at 0.78 instead of 0.805.
constexpr FirstGloveBarPlace firstGloveLeftBars[] = {
    { 0.11f, 0.45f, -25.0f }, { 0.22f, 0.22f, -15.0f }, { 0.27f, 0.5f, -15.0f },  { 0.37f, 0.14f, -5.0f },
    { 0.39f, 0.44f, -5.0f },  { 0.52f, 0.16f, -2.0f },  { 0.525f, 0.42f, -2.0f }, { 0.78f, 0.72f, 32.0f },
};

void setUpPanelButton (LegacyIconButton& button, const juce::Path& icon, int tooltip)
{
    button.setIcon (icon, 3);
    button.setColours (getColourForId (ColourIds::accent), juce::Colours::lightgrey);
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::black);
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colours::black);

    // Zero means no tooltip, as for the vibration button.
    if (tooltip > 0)
        button.setTooltip (Tooltips::getTooltip (tooltip));
}
} // namespace

OscBoardGlovePanelComponent::OscBoardGlovePanelComponent (OscBoardGlove& gloveToShow, int handToShow)
    : InspectorPanelComponent ("Glove"),
      ClockTimer (gloveToShow.getClock()),
      glove (gloveToShow),
      hand (handToShow)
{
    // The bars must exist before the first layout or value, since both dereference them unchecked.
    for (auto& bar : flexBars)
    {
        bar = std::make_unique<FlexSensorValueIndicator>();
        addAndMakeVisible (*bar);
    }

    setUpPanelButton (gloveButtonIndicator, IconPaths::buttonSquare, 35);
    setUpPanelButton (vibrationButton, IconPaths::vibration, 0);
    setUpPanelButton (calibrateButton, IconPaths::pulseLine, 40);
    ledButton.setTooltip (Tooltips::getTooltip (37));
    setLedColour (juce::Colour (initialLedColour));

    for (auto* button :
         std::initializer_list<juce::Button*> { &gloveButtonIndicator, &ledButton, &vibrationButton, &calibrateButton })
    {
        button->addListener (this);
        addAndMakeVisible (*button);
    }

    setTooltip (Tooltips::getTooltip (39));
    startTimer (calibrationPollMs);
}

OscBoardGlovePanelComponent::~OscBoardGlovePanelComponent()
{
    stopTimer();

    // The call-out box owns the selector and may outlive the panel.
    if (auto* selector = colourSelector.getComponent())
        selector->removeChangeListener (this);
}

void OscBoardGlovePanelComponent::setHand (int newHand)
{
    // Stored before resized(), because the layout reads it to choose the table and the button
    // side.
    hand = newHand;
    resized();
    repaint();
}

void OscBoardGlovePanelComponent::setFlexValue (int index, float value)
{
    // Indices outside the bars are ignored.
    if (juce::isPositiveAndBelow (index, (int) flexBars.size()))
        flexBars[(size_t) index]->setValue (value);
}

void OscBoardGlovePanelComponent::setGloveButtonState (bool down)
{
    // With a notification, a press on the glove itself would arrive in buttonClicked like a click
    // on the indicator.
    gloveButtonIndicator.setToggleState (down, juce::dontSendNotification);
}

void OscBoardGlovePanelComponent::setLedColour (juce::Colour colour)
{
    // The button's own colour serves as the last value shown, so repeated calls with the same
    // colour cost no repaint.
    if (ledButton.findColour (juce::TextButton::buttonColourId) == colour)
        return;

    ledButton.setColour (juce::TextButton::buttonColourId, colour);
    ledButton.repaint();
}

void OscBoardGlovePanelComponent::paintContent (juce::Graphics& g, juce::Rectangle<int> contentArea)
{
    const auto a = contentArea.reduced (5).toFloat();
    const auto& drawing = hand == 1 ? IconPaths::gloveRight : IconPaths::gloveLeft;
    // Half as large again as the area, centred across it but growing only downwards from its top.
    // For an area 240 x 300 at x 5 the box starts at x -55 and measures 360 x 450.
    const juce::Rectangle<float> box (a.getX() - 0.25f * a.getWidth(), a.getY(), 1.5f * a.getWidth(),
                                      1.5f * a.getHeight());

    // Larger than the area, so that the hand fills the panel; the panel's edges cut it.
    g.saveState();
    g.reduceClipRegion (contentArea);
    g.setColour (juce::Colours::black);
    g.fillPath (drawing, drawing.getTransformToScaleToFit (box, true));
    g.restoreState();
}

void OscBoardGlovePanelComponent::layoutContent (juce::Rectangle<int> contentArea)
{
    // For any other hand there is no table, so bars and buttons keep the bounds they had.
    if (hand != 0 && hand != 1)
        return;

    const auto x = contentArea.getX(), y = contentArea.getY();
    const auto w = (float) contentArea.getWidth(), h = (float) contentArea.getHeight();
    const auto* places = hand == 1 ? firstGloveRightBars : firstGloveLeftBars;

    for (size_t i = 0; i < flexBars.size(); ++i)
    {
        const auto& place = places[i];
        auto& bar = *flexBars[i];
        // Shares are cut to whole pixels: in an area of 260 x 310 the right hand's first bar sits
        // 222 across and 139 down and measures 10 x 80.
        const juce::Rectangle<int> bounds (x + (int) (w * place.fx), y + (int) (h * place.fy), (int) (0.04f * w),
                                           (int) (0.26f * h));
        // The old rotation turns about the old centre, so it is cleared before the bar moves.
        bar.setTransform ({});
        bar.setBounds (bounds);
        // A component's transform works in its parent's coordinates, so the pivot is the centre of
        // the bounds there, not of the bar's local area.
        bar.setTransform (juce::AffineTransform::rotation (
            juce::degreesToRadians (place.degrees), bounds.toFloat().getCentreX(), bounds.toFloat().getCentreY()));
    }

    // The right hand's fingers lean to the right of the drawing: its buttons go left, the left hand's right.
    auto column = contentArea.reduced (5);
    column = hand == 1 ? column.removeFromLeft (buttonColumnWidth) : column.removeFromRight (buttonColumnWidth);

    for (auto* button :
         std::initializer_list<juce::Button*> { &gloveButtonIndicator, &ledButton, &vibrationButton, &calibrateButton })
    {
        // Squares of 22 with gaps of 2 start at 0, 24, 48 and 72 from the column's top; a column
        // that is too short cuts the last ones.
        button->setBounds (column.removeFromTop (buttonColumnWidth));
        column.removeFromTop (2);
    }
}

void OscBoardGlovePanelComponent::buttonClicked (juce::Button* button)
{
    if (button == &ledButton)
    {
        // The safe pointer turns null when the selector is deleted, which the destructor and
        // changeListenerCallback rely on.
        colourSelector = openLedColourSelector (ledButton, *this);
    }
    else if (button == &gloveButtonIndicator)
    {
        // The indicator's tooltip promises Ctrl + click; a plain click only shows the button.
        if (juce::ModifierKeys::currentModifiers.isCtrlDown())
            showButtonBehaviourMenu();
    }
    else if (button == &vibrationButton)
    {
        glove.getBoard().setPulseWidthOutput (8);
        glove.getBoard().setPulseWidthOutput (9);
    }
    else if (button == &calibrateButton)
    {
        glove.toggleCalibration();
    }
}

void OscBoardGlovePanelComponent::showButtonBehaviourMenu()
{
    // A ValueTree is a handle to shared data, so setting the property on this local copy changes
    // the glove's settings. A negative result leaves them as they are.
    auto tree = glove.getTree();

    // What the glove's own button does is a device setting, not an undoable edit.
    if (const auto chosen = chooseButtonBehaviour ((int) tree[IDs::PredefinedButtonBehaviour]); chosen >= 0)
        tree.setProperty (IDs::PredefinedButtonBehaviour, chosen, nullptr);
}

void OscBoardGlovePanelComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* selector = colourSelector.getComponent();

    // Messages from a selector other than the one opened last are dropped.
    if (selector == nullptr || source != selector)
        return;

    // The selector shows no alpha: the LED always gets an opaque colour.
    const auto colour = selector->getCurrentColour().withAlpha ((juce::uint8) 0xff);

    glove.showLedColour (colour.getARGB());
    // Shows the choice at once, without waiting for the next colour pushed in from outside.
    setLedColour (colour);
}

void OscBoardGlovePanelComponent::timerCallback()
{
    // Set without a notification, which would otherwise count as a click and toggle the
    // calibration.
    calibrateButton.setToggleState (glove.getCalibrationState() == SensorCalibration::collecting,
                                    juce::dontSendNotification);
}
