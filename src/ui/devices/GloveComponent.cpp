/*
 * Keeps a glove's tile up to date in two ways. Posture, direction, link strength and the firmware
 * offer are polled by the timer, while battery changes arrive through the status listener. The
 * connect button follows the glove's connection state value directly, and its clicks connect or
 * disconnect the glove according to that state.
 */
#include "ui/devices/GloveComponent.h"

#include "ui/devices/GloveInspectorComponent.h"
#include "ui/look/ThemeColours.h"
#include "ui/look/Tooltips.h"
#include "ui/sidebar/SidebarMenus.h"

namespace
{
// Indexed by the glove's current direction, so the order must match its numbering: 2 is Left.
const juce::Identifier directionInputs[] = { IDs::Forwards, IDs::Backwards, IDs::Left, IDs::Right, IDs::Up, IDs::Down };
// Indexed by the glove's current posture, counted from 0: 0 is Posture1 and 8 is Posture9.
const juce::Identifier postureInputs[] = { IDs::Posture1, IDs::Posture2, IDs::Posture3, IDs::Posture4, IDs::Posture5,
                                           IDs::Posture6, IDs::Posture7, IDs::Posture8, IDs::Posture9 };

/** A version as the tile shows it: without the parenthesised details after it. */
juce::String shortVersion (const juce::String& version)
{
    // "1.4 (beta)" becomes "1.4"; a version without a parenthesis is kept whole.
    return version.upToFirstOccurrenceOf ("(", false, false).trim();
}

void setUpTileLabel (juce::Label& label, const juce::String& description, const juce::String& text)
{
    label.setDescription (description);
    label.setText (text, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setFont (juce::Font (11.0f));
    label.setColour (juce::Label::textColourId, getThemedColour (23, 39));
}
} // namespace

GloveComponent::GloveComponent (Glove& gloveToShow)
    : DeviceComponent (gloveToShow, true, true),
      ClockTimer (gloveToShow.getClock()),
      glove (gloveToShow)
{
    setUpTileLabel (postureLabel, "Current Posture", "Fist");
    setUpTileLabel (directionLabel, "Current Direction", {});
    addAndMakeVisible (postureLabel);
    addAndMakeVisible (directionLabel);

    // Shown while the glove asks for an update (timer below).
    firmwareButton.setTooltip (Tooltips::getTooltip (32));
    firmwareButton.setCircular();
    firmwareButton.setBackgroundColour (getColourForId (ColourIds::blue));
    firmwareButton.setToggleState (true, juce::dontSendNotification);
    firmwareButton.onClick = [this] { glove.openFirmwareUpdater(); };
    addChildComponent (firmwareButton);

    batteryMeter.onRightClick = [this] (const juce::MouseEvent&) { showBatteryMenu(); };

    // The button shares the glove's own value, so it follows connection changes without any code
    // in the timer or the listener.
    connectButton.state.referTo (glove.getConnectionStateValue());
    connectButton.onClickWithModifiers = [this] (const juce::ModifierKeys& m) { connectButtonClicked (m); };

    // A negative strength means that the glove has no figure for its link. Checked here as well so
    // that the tile is right before the first timer tick.
    connectionStrength.setVisible (glove.getConnectionStrength() >= 0.0f);
    glove.addStatusListener (this);
    startTimer (pollIntervalMs);
}

// Takes the tile off the glove's listeners and stops the timer while the controls that their
// callbacks use still exist.
GloveComponent::~GloveComponent()
{
    glove.removeStatusListener (this);
    stopTimer();
}

std::unique_ptr<InspectorComponent> GloveComponent::createInspectorComponent()
{
    return std::make_unique<GloveInspectorComponent> (glove);
}

void GloveComponent::layoutExtraControls (juce::Rectangle<int>& bottomStrip)
{
    // Taking the left half shrinks the strip, so the direction gets the rest: of 101 pixels, 50 go
    // to the posture and 51 to the direction.
    postureLabel.setBounds (bottomStrip.removeFromLeft (bottomStrip.getWidth() / 2));
    directionLabel.setBounds (bottomStrip);
}

void GloveComponent::layoutSideControls (juce::Rectangle<int>& rightColumn)
{
    // The column's width is also taken as the height, which gives the round button a square.
    firmwareButton.setBounds (rightColumn.removeFromTop (rightColumn.getWidth()));
}

// Shows the name the glove's input carries, not its identifier. If the glove lacks the input, the
// label keeps its former text.
void GloveComponent::showInputName (juce::Label& label, const juce::Identifier& input)
{
    const auto index = glove.getIndexOfInput (input);

    if (index < 0)
        return;

    if (auto found = glove.getInput (index))
        label.setText (found->getName(), juce::dontSendNotification);
}

void GloveComponent::timerCallback()
{
    // The unsigned cast turns a negative direction into a very large number, so one comparison
    // rejects both ends of the range. The label then keeps the last direction shown.
    if (const auto direction = glove.getCurrentDirection(); (unsigned int) direction < std::size (directionInputs))
        showInputName (directionLabel, directionInputs[direction]);

    // Only -1 clears the label to "No Posture"; another value outside the table leaves the last
    // posture standing.
    if (const auto posture = glove.getCurrentPosture(); posture == -1)
        postureLabel.setText ("No Posture", juce::dontSendNotification);
    else if ((unsigned int) posture < std::size (postureInputs))
        showInputName (postureLabel, postureInputs[posture]);

    // A glove without a figure for its link shows no meter, rather than one that never moves.
    const auto strength = glove.getConnectionStrength();
    connectionStrength.setVisible (strength >= 0.0f);

    // The glove gives a percentage and the meter takes a fraction: 75 becomes 0.75.
    if (strength >= 0.0f)
        connectionStrength.setStrength (strength / 100.0f);

    firmwareButton.setVisible (glove.shouldOfferFirmwareUpdate());
}

juce::String GloveComponent::buildTooltip()
{
    const auto& info = glove.getDeviceInfo (false);
    return juce::StringArray { "Device Id: " + deviceTree[IDs::DeviceUniqueId].toString(),
                               "Serial Number: " + info.serialNumber,
                               "Hardware: " + shortVersion (info.hardwareVersion),
                               "Firmware: " + shortVersion (info.firmwareVersion) }
        .joinIntoString ("\n");
}

// The device id is ignored because the tile listens to a single glove. Properties other than the
// two battery ones change nothing here.
void GloveComponent::statusChanged (int, const juce::Identifier& property, const juce::var& value)
{
    if (property == IDs::BatteryPercentage)
    {
        batteryMeter.setLevel ((float) value);
        // Built again with each battery level, so versions that became known since the last report
        // appear in the tooltip.
        setTooltip (buildTooltip());
    }
    else if (property == IDs::BatteryIsCharging)
    {
        batteryMeter.setCharging ((bool) value);
    }
}

void GloveComponent::connectButtonClicked (const juce::ModifierKeys& modifiers)
{
    // A glove that is still connecting counts as not disconnected, so a click then breaks off the
    // attempt, whatever the modifiers.
    if ((int) glove.getConnectionStateValue().getValue() != ConnectionStateButton::disconnected)
    {
        glove.disconnect();
        return;
    }

    if (! modifiers.isPopupMenu() && ! modifiers.isCtrlDown())
    {
        glove.connect (false);
        explainConnectionProblemAfterClick();
        return;
    }

    juce::PopupMenu menu;
    menu.addItem (1, "Open connection window");

    // Closing the menu without a choice leaves the remembered serial number and the connection as
    // they were.
    if (SidebarMenus::show (menu) != 1)
        return;

    // Forgets the glove last used, so that connecting opens the window.
    deviceTree.setProperty (IDs::SerialNumber, juce::var(), nullptr);
    glove.connect (false);
}

void GloveComponent::showBatteryMenu()
{
    juce::PopupMenu menu;
    menu.addItem (1, "Save battery report");

    if (SidebarMenus::show (menu) == 1)
        glove.getBatteryReport().save();
}
