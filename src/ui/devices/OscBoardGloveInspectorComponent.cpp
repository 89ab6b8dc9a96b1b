/*
 * Builds a glove's inspector page and connects its panels and header buttons to the glove.
 * Continuous readings such as bend and orientation are pulled on a clock timer, while hand and
 * battery changes arrive as status notifications. Gestures come in on another thread, so they pass
 * through an atomic bit mask that the timer empties and turns into messages for the drum hit
 * panel. The panels must exist before the listeners and the timer are started.
 */
#include "ui/devices/OscBoardGloveInspectorComponent.h"

#include "devices/DeviceManager.h"
#include "devices/gloves/OscBoardGloveIDs.h"
#include "ui/DialogWindowManager.h"
#include "ui/devices/ConnectionAnalysisComponent.h"
#include "ui/devices/OscBoardGlovePanelComponent.h"
#include "ui/devices/panels/DrumHitPanelComponent.h"
#include "ui/devices/panels/OrientationPanelComponent.h"
#include "ui/devices/panels/PosturePanelComponent.h"
#include "ui/look/IconPaths.h"
#include "ui/look/ThemeColours.h"
#include "ui/look/Tooltips.h"

namespace
{
void setUpHeaderButton (LegacyIconButton& button, const juce::Path& icon, int tooltip)
{
    // The older buttons draw their icon white: they keep the dark theme's button colour in both themes.
    button.setIcon (icon, 6);
    // The same background for both toggle states, so switching a button on does not change the
    // colour behind its icon.
    button.setColour (juce::TextButton::buttonColourId, getColourForId (37));
    button.setColour (juce::TextButton::buttonOnColourId, getColourForId (37));
    button.setColours (getColourForId (ColourIds::accent), juce::Colours::lightgrey);
    button.setTooltip (Tooltips::getTooltip (tooltip));
}
} // namespace

OscBoardGloveInspectorComponent::OscBoardGloveInspectorComponent (OscBoardGlove& gloveToShow)
    : InspectorComponent (gloveToShow.getIconName()),
      ClockTimer (gloveToShow.getClock()),
      glove (gloveToShow),
      batteryMeter (gloveToShow.getDeviceManager().getEngine())
{
    auto tree = glove.getTree();
    // Name and mute are bound straight to the glove's tree; the null undo manager keeps edits made
    // here out of any undo history.
    setTitleValue (tree.getPropertyAsValue (IDs::UserDeviceName, nullptr), "Device Name");
    bindPowerButton (tree.getPropertyAsValue (IDs::Mute, nullptr));

    // The panel gets the hand once here; later changes reach it through statusChanged.
    glovePanel = addPanel<OscBoardGlovePanelComponent> (glove, glove.getHand());
    orientationPanel = addOrientationPanel (gloveToShow.getClock());
    posturePanel = addPanel<PosturePanelComponent> (glove.getDeviceManager().getEngine(), glove.getPostureClassifier(),
                                                    OscBoardGlove::numPostures, "Posture");
    drumHitPanel = addPanel<DrumHitPanelComponent> (gloveToShow.getClock(), true, true, true, false);

    orientationPanel->getSetForwardsButton().onClick = [this] { glove.setForwards(); };

    // No health check exists for this glove: that button has no action.
    setUpHeaderButton (healthCheckButton, IconPaths::heart, 46);
    setUpHeaderButton (calibrateButton, IconPaths::pulseLine, 40);
    setUpHeaderButton (connectionInfoButton, IconPaths::broadcast, 4);

    for (auto* button : { &healthCheckButton, &calibrateButton, &connectionInfoButton })
    {
        button->addListener (this);
        addAndMakeVisible (*button);
    }

    addAndMakeVisible (batteryMeter);

    // From here on callbacks can arrive, and the tick and statusChanged use the panels without a
    // null check.
    glove.addStatusListener (this);
    glove.addListener (this);
    startTimer (pollIntervalMs);
}

OscBoardGloveInspectorComponent::~OscBoardGloveInspectorComponent()
{
    // The tick reads the glove and the panels, so it ends before anything is taken down.
    stopTimer();
    // Once removed, the receive thread calls this page no more: the glove's list is locked.
    glove.removeListener (this);
    glove.removeStatusListener (this);
}

void OscBoardGloveInspectorComponent::layoutHeaderContent (juce::Rectangle<int> area)
{
    // Each width is capped by what is left, so a narrow header squeezes the later controls to
    // nothing instead of overlapping them. At 200 x 20 the meter gets 48, the two left buttons 20
    // each and the gaps 15, which leaves 97 for the button at the right.
    const auto h = area.getHeight();
    area.removeFromLeft (juce::jmin (5, area.getWidth()));
    batteryMeter.setBounds (area.removeFromLeft (juce::jmin (area.getWidth(), (int) (h * 2.4))));
    area.removeFromLeft (juce::jmin (5, area.getWidth()));
    healthCheckButton.setBounds (area.removeFromLeft (juce::jmin (area.getWidth(), h)));
    area.removeFromLeft (juce::jmin (5, area.getWidth()));
    calibrateButton.setBounds (area.removeFromLeft (juce::jmin (area.getWidth(), h)));
    connectionInfoButton.setBounds (area.removeFromRight (juce::jmin (area.getWidth(), h)));
}

void OscBoardGloveInspectorComponent::gestureInputChanged (const juce::Identifier& input, float)
{
    // Setting a bit is all that happens on this thread. Repeats of one gesture between two ticks
    // merge into one flash, and other inputs leave the mask alone.
    if (input == IDs::DrumHit)
        pendingGestures.fetch_or (1 << 0);
    else if (input == IDs::WristFlick)
        pendingGestures.fetch_or (1 << 1);
    else if (input == IDs::Slap)
        pendingGestures.fetch_or (1 << 2);
}

void OscBoardGloveInspectorComponent::timerCallback()
{
    for (int i = 0; i < OscBoardGlove::numFlexSensors; ++i)
        glovePanel->setFlexValue (i, glove.getCalibratedFlex (i));

    orientationPanel->setPitch (glove.getPitch());
    orientationPanel->setRoll (glove.getRoll());
    orientationPanel->setYaw (glove.getYaw());
    // Repainted after all three angles are set, so that they are shown together.
    orientationPanel->repaint();

    glovePanel->setGloveButtonState (glove.getButtonState() != 0);
    glovePanel->setLedColour (juce::Colour (glove.getLedColour()));

    const auto collecting = glove.getCalibrationState() == SensorCalibration::collecting;
    // A notifying change would come back as a click in buttonClicked and toggle the calibration
    // again.
    calibrateButton.setToggleState (collecting, juce::dontSendNotification);

    // Reading and clearing in one step loses no gesture: a bit set just afterwards waits for the
    // next tick. A separate load and store could wipe it.
    const auto gestures = pendingGestures.exchange (0);

    // The bit number is the command number: a mask of 5 posts commands 0 and 2.
    for (int command = 0; command < 3; ++command)
        if ((gestures & (1 << command)) != 0)
            drumHitPanel->postCommandMessage (command);
}

void OscBoardGloveInspectorComponent::buttonClicked (juce::Button* button)
{
    if (button == &calibrateButton)
    {
        // The button's lit state is not touched here; the next tick takes it from the glove.
        glove.toggleCalibration();
    }
    else if (button == &connectionInfoButton)
    {
        ConnectionAnalysisComponent::openFor (glove, glove.getConnectionAnalyser());
    }
}

void OscBoardGloveInspectorComponent::statusChanged (int, const juce::Identifier& property, const juce::var& value)
{
    if (property == IDs::HandChanged)
        glovePanel->setHand ((int) value);
    else if (property == IDs::BatteryPercentage)
        batteryMeter.setLevel ((float) value);
}
