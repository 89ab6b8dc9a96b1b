/*
 * Shows a glove on screen and passes the user's choices back to it. Finger bends and the state of
 * the glove's own button are pushed in through setters, the LED colour arrives as a status change,
 * and the calibration state is polled by a timer. In the other direction, clicks reach
 * buttonClicked, which runs the motor, toggles calibration or opens a colour selector whose
 * changes come back through changeListenerCallback. The bars, the place tables and getFlexInputs
 * share one index order, little finger first and thumb last.
 */
#include "ui/devices/GlovePanelComponent.h"

#include "ui/ApplicationCommands.h"
#include "ui/UserInterfaceServices.h"
#include "ui/look/Icons.h"
#include "ui/look/Styles.h"
#include "ui/look/ThemeColours.h"
#include "ui/look/Tooltips.h"
#include "ui/sidebar/SidebarMenus.h"

namespace
{
/** Where bar i sits over the picture, as shares of the area, and how far it leans, in degrees. */
struct FlexBarPlace
{
    // fx and fy give the bar's top left corner before it is turned; a positive angle turns it
    // clockwise, so its lower end swings to the left.
    float fx, fy, angle;
};

constexpr FlexBarPlace rightHandBars[] = {
    { 0.79f, 0.47f, 22.0f }, { 0.69f, 0.27f, 15.0f }, { 0.645f, 0.5f, 15.0f },  { 0.54f, 0.2f, 4.0f },
    { 0.53f, 0.44f, 4.0f },  { 0.395f, 0.2f, -4.0f }, { 0.405f, 0.44f, -4.0f }, { 0.14f, 0.75f, -35.0f },
};

// The right hand's table mirrored, entry by entry: fx is 0.87 minus the other fx, fy is the same
// and the angle changes sign. Entry 0 goes from 0.79 and 22 to 0.08 and -22, so a bar moved in one
// table needs its partner moved too.
constexpr FlexBarPlace leftHandBars[] = {
    { 0.08f, 0.47f, -22.0f }, { 0.18f, 0.27f, -15.0f }, { 0.225f, 0.5f, -15.0f }, { 0.33f, 0.2f, -4.0f },
    { 0.34f, 0.44f, -4.0f },  { 0.475f, 0.2f, 4.0f },   { 0.465f, 0.44f, 4.0f },  { 0.73f, 0.75f, 35.0f },
};
} // namespace

void FlexSensorValueIndicator::paint (juce::Graphics& g)
{
    g.fillAll (getThemedColour (22, 33));
    const auto height = (float) getHeight();
    // y grows downwards, so a fuller bar starts nearer to 0: at height 100, a value of 0.25 gives
    // top 75 and a fill 25 high.
    const auto top = (1.0f - value) * height;
    g.setColour (getColourForId (ColourIds::accent));
    g.fillRect (juce::Rectangle<float> (0.0f, top, (float) getWidth(), height - top));
}

void LedButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    auto colour = findColour (juce::TextButton::buttonColourId);

    if (highlighted)
        colour = brightenButtonColour (colour);

    g.setColour (colour);
    g.fillEllipse (getLocalBounds().toFloat());
}

juce::ColourSelector* openLedColourSelector (LedButton& button, juce::ChangeListener& listener)
{
    auto selector = std::make_unique<juce::ColourSelector> (juce::ColourSelector::showColourAtTop |
                                                            juce::ColourSelector::showColourspace);
    selector->setName ("background");
    selector->setCurrentColour (button.findColour (juce::TextButton::buttonColourId));
    selector->setSize (300, 300);
    // The listener joins after the start colour is set, so opening the selector does not report a
    // change of its own.
    selector->addChangeListener (&listener);
    // Taken before the move below, which leaves the unique_ptr empty.
    auto* opened = selector.get();
    // With no parent component the box goes on the desktop, which is why the area it points to is
    // in screen coordinates.
    ApplicationCommands::passKeysTo (juce::CallOutBox::launchAsynchronously (
        std::move (selector), button.getScreenBounds().translated (0, -30), nullptr));
    return opened;
}

int chooseButtonBehaviour (int currentBehaviour)
{
    juce::PopupMenu menu;
    menu.addItem (1, "No Behaviour", true, currentBehaviour == 0);
    menu.addItem (2, "Link to Set Forwards", true, currentBehaviour == 1);
    menu.addItem (3, "Link to Set Forwards with Feedback", true, currentBehaviour == 2);

    const auto chosen = SidebarMenus::show (menu);
    // Item ids are the behaviour plus one because a popup menu gives 0 when dismissed: id 3
    // becomes behaviour 2, and 0 becomes -1.
    return chosen >= 1 && chosen <= 3 ? chosen - 1 : -1;
}

//==============================================================================
const std::array<juce::Identifier, 8>& GlovePanelComponent::getFlexInputs()
{
    static const std::array<juce::Identifier, 8> inputs { IDs::Little,        IDs::RingDistal,     IDs::RingProximal,
                                                          IDs::MiddleDistal,  IDs::MiddleProximal, IDs::IndexDistal,
                                                          IDs::IndexProximal, IDs::Thumb };
    return inputs;
}

GlovePanelComponent::GlovePanelComponent (Glove& gloveToShow, int handToShow)
    : InspectorPanelComponent ("Glove"),
      ClockTimer (gloveToShow.getClock()),
      glove (gloveToShow),
      hand (handToShow)
{
    for (auto& bar : flexBars)
    {
        bar = std::make_unique<FlexSensorValueIndicator>();
        addAndMakeVisible (*bar);
    }

    ledButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff008000));
    ledButton.setTooltip (Tooltips::getTooltip (37));
    addAndMakeVisible (ledButton);

    gloveButtonIndicator.setTooltip (Tooltips::getTooltip (35));
    addAndMakeVisible (gloveButtonIndicator);

    // A plain click only shows the glove's button; Ctrl or the right button chooses what it does.
    gloveButtonIndicator.onClickWithModifiers = [this] (const juce::ModifierKeys& click)
    {
        if (click.isCtrlDown() || click.isPopupMenu())
            showButtonBehaviourMenu();
    };

    vibrationButton.setTooltip (Tooltips::getTooltip (36));
    addAndMakeVisible (vibrationButton);

    for (auto* button :
         std::initializer_list<juce::Button*> { &ledButton, &vibrationButton, &gloveButtonIndicator, &calibrateButton })
        button->addListener (this);

    setTooltip (Tooltips::getTooltip (39));

    calibrateButton.setTooltip (Tooltips::getTooltip (40));
    addAndMakeVisible (calibrateButton);

    // Status changes tell only of what happens later, so the present colour is fetched once here
    // and replaces the green set above.
    setLedColour (toColour (glove.getLedColour()));
    glove.addStatusListener (this);
    startTimer (calibrationPollMs);
}

// The glove must outlive the panel, since it is still called here. The buttons need no
// removeListener: they are members and go with the panel.
GlovePanelComponent::~GlovePanelComponent()
{
    stopTimer();
    glove.removeStatusListener (this);

    // The call-out box owns the selector and may outlive the panel.
    if (auto* selector = colourSelector.getComponent())
        selector->removeChangeListener (this);
}

void GlovePanelComponent::setFlexValue (int index, float value)
{
    // An index outside 0 to 7 is ignored; the value is passed on unclamped.
    if (juce::isPositiveAndBelow (index, (int) flexBars.size()))
        flexBars[(size_t) index]->setValue (value);
}

void GlovePanelComponent::setGloveButtonState (bool on)
{
    gloveButtonIndicator.setToggleState (on, juce::dontSendNotification);
}

void GlovePanelComponent::setLedColour (juce::Colour colour)
{
    ledButton.setColour (juce::TextButton::buttonColourId, colour);
    ledButton.repaint();
}

void GlovePanelComponent::paintContent (juce::Graphics& g, juce::Rectangle<int> contentArea)
{
    const auto a = contentArea.reduced (5).toFloat();
    // A hand other than 1 gets the left picture. In an area 200 wide, the box drawn into below is
    // 300 wide and starts about 61 to the left, so it spills over by 61 on that side and 39 on the
    // other.
    auto picture =
        UserInterfaceServices::service<ondo::Icons> (glove.getDeviceManager().getEngine())
            .getIcon (hand == 1 ? "ondo_glove_2025_right" : "ondo_glove_2025_left", getThemedColour (41, 40));

    // Larger than the area, so that the hand fills the panel; the panel's edges cut it.
    if (picture != nullptr)
        picture->drawWithin (
            g, { a.getX() - 0.3067484662576687f * a.getWidth(), a.getY(), 1.5f * a.getWidth(), 1.5f * a.getHeight() },
            juce::RectanglePlacement::centred, 1.0f);
}

void GlovePanelComponent::layoutContent (juce::Rectangle<int> contentArea)
{
    const auto a = contentArea.reduced (5);
    const auto x = a.getX(), y = a.getY();
    const auto w = (float) a.getWidth(), h = (float) a.getHeight();

    if (hand == 0 || hand == 1)
    {
        const auto* places = hand == 1 ? rightHandBars : leftHandBars;

        for (size_t i = 0; i < flexBars.size(); ++i)
        {
            const auto& place = places[i];
            auto& bar = *flexBars[i];
            // The casts drop fractions: in an area 200 wide, a bar's 4.6 becomes 4.
            const juce::Rectangle<int> bounds ((int) (w * place.fx) + x, (int) (h * place.fy) + y, (int) (w * 0.023f),
                                               (int) (h * 0.2f));
            // The turning point is in the panel's coordinates and moves with the bar, so each
            // layout clears the old transform and builds a new one from the fresh bounds.
            bar.setTransform ({});
            bar.setBounds (bounds);

            // Each bar leans with its finger, turning about the middle of its top edge.
            bar.setTransform (juce::AffineTransform::rotation (place.angle * 0.017453292f, (float) bounds.getCentreX(),
                                                               (float) bounds.getY()));
        }

        // Equal sides, so that LedButton's ellipse comes out as a circle.
        const auto side = (int) (h * 0.1f);
        ledButton.setBounds (x + (int) (w * (hand == 1 ? 0.3f : 0.52f)), y + (int) (h * 0.48f), side, side);
    }

    auto b = a.reduced (5);

    for (auto* button : { &calibrateButton, &gloveButtonIndicator, &vibrationButton })
    {
        // The right end is cut from the strip just taken, not from b, so b keeps its width and the
        // buttons form a column, one every 24 pixels.
        button->setBounds (b.removeFromTop (22).removeFromRight (22));
        b.removeFromTop (2);
    }
}

void GlovePanelComponent::buttonClicked (juce::Button* button)
{
    if (button == &ledButton)
    {
        colourSelector = openLedColourSelector (ledButton, *this);
    }
    else if (button == &vibrationButton)
    {
        glove.triggerVibrationMotor (glove.getButtonVibrationEffect());
    }
    else if (button == &calibrateButton)
    {
        glove.toggleCalibration();
    }
}

void GlovePanelComponent::showButtonBehaviourMenu()
{
    // Behaviour 0 is a real choice, so the test is >= 0; -1 leaves the stored behaviour alone.
    if (const auto chosen = chooseButtonBehaviour (glove.getPredefinedButtonBehaviour()); chosen >= 0)
        glove.setPredefinedButtonBehaviour (chosen);
}

// Only the selector opened last counts: the SafePointer turns null when the box deletes it, and a
// change from an earlier one fails the comparison.
void GlovePanelComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* selector = colourSelector.getComponent();

    if (selector == nullptr || source != selector)
        return;

    // The selector shows no alpha: the LED always gets an opaque colour.
    const auto colour = selector->getCurrentColour().withAlpha ((juce::uint8) 0xff);
    const ArgbColour argb (colour.getARGB());
    glove.updateLedColour (argb);
    glove.updateDeviceWithColour (argb);
    setLedColour (colour);
}

// Only the button is recoloured and nothing is sent to the glove, so a status change that follows
// from the selector's own update cannot start a loop.
void GlovePanelComponent::statusChanged (int, const juce::Identifier& property, const juce::var& value)
{
    if (property == IDs::LEDColour)
        setLedColour (juce::Colour::fromString (value.toString()));
}

void GlovePanelComponent::timerCallback()
{
    // A notification here would count as a click, reach buttonClicked and toggle the calibration
    // that is merely being shown.
    calibrateButton.setToggleState (glove.getCalibrationState() == SensorCalibration::collecting,
                                    juce::dontSendNotification);
}
