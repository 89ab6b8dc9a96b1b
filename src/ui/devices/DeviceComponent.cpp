/*
 * Shows a device as a tile with its name, mute, delete and connect controls, and lets the user
 * select, inspect or convert it. Name and mute are bound straight to the device's tree, while
 * selection arrives as a property change on the manager's tree. Connection problems come through a
 * status listener and become a tooltip; a callout appears as well if a click on connect is still
 * waiting for its reason. That wait is a deadline, explainProblemUntil, which is set by a request
 * and cleared when the reason is shown or the connection succeeds. The layout and icon methods are
 * split into small steps, some of them empty here.
 */
#include "ui/devices/DeviceComponent.h"

#include "core/Alerts.h"
#include "core/Clock.h"
#include "devices/DeviceManager.h"
#include "ui/InspectorContainerComponent.h"
#include "ui/UserInterfaceServices.h"
#include "ui/look/ErrorCallout.h"
#include "ui/look/Icons.h"
#include "ui/look/ThemeColours.h"
#include "ui/sidebar/SidebarMenus.h"

#include <utility>

namespace
{
// A sentence of the reason wraps at this width rather than reaching across the screen.
constexpr int maxCalloutWidth = 320;
} // namespace

DeviceComponent::DeviceComponent (Device& deviceToShow, bool connectButtonShown, bool batteryMeterShown)
    : deviceOwner (deviceToShow.weak_from_this().lock()),
      connectButton (deviceToShow.getDeviceManager().getEngine()),
      batteryMeter (deviceToShow.getDeviceManager().getEngine()),
      device (deviceToShow),
      deviceTree (deviceToShow.getTree()),
      showConnectButton (connectButtonShown),
      showBatteryMeter (batteryMeterShown)
{
    setName ("DeviceComponent");
    setFocusContainerType (FocusContainerType::focusContainer);
    setTitle (deviceTree[IDs::UserDeviceName].toString());

    // Kept as a member because a ValueTree listener belongs to the tree object it was added to; on
    // a temporary handle it would be lost.
    deviceManagerTree = device.getDeviceManager().getDeviceManagerTree();
    deviceManagerTree.addListener (this);

    // Renaming a device is not an undoable edit.
    nameBox.setDescription ("Device Name: " + deviceTree[IDs::UserDeviceName].toString());
    // The label and the tree's property share one value, so an edit is written to the tree
    // directly and a rename made elsewhere shows here.
    nameBox.getTextValue().referTo (deviceTree.getPropertyAsValue (IDs::UserDeviceName, nullptr));
    // A long name is cut short rather than squeezed.
    nameBox.setMinimumHorizontalScale (1.0f);
    // One click starts the edit, and losing the focus keeps what was typed.
    nameBox.setEditable (true, false, false);
    nameBox.setFont (juce::Font (12.0f, juce::Font::bold));
    addAndMakeVisible (nameBox);

    deleteButton.setTitle ("Delete Device");
    deleteButton.setCircular();
    deleteButton.onClick = [this]
    {
        // Removing the device may delete this tile: nothing of it is touched after the call.
        auto node = deviceTree;
        device.getDeviceManager().askToRemoveDevice (node);
    };
    addAndMakeVisible (deleteButton);

    muteButton.setTitle ("Device Mute");
    muteButton.setCircular();
    muteButton.setClickingTogglesState (true);
    // The button has no click handler: its toggle state is the tree's property itself, again
    // without undo.
    muteButton.getToggleStateValue().referTo (deviceTree.getPropertyAsValue (IDs::Mute, nullptr));
    addAndMakeVisible (muteButton);

    // Screen readers skip these two indicators.
    batteryMeter.setAccessible (false);
    connectionStrength.setAccessible (false);
    addAndMakeVisible (batteryMeter);
    addAndMakeVisible (connectionStrength);

    connectButton.setTitle ("Connect Button");
    addAndMakeVisible (connectButton);

    device.addStatusListener (&problemListener);
    connectButton.state.addListener (&problemListener);
    // A problem from before the tile was made would not be announced again, so its present text is
    // taken over here.
    connectionProblemChanged (device.getConnectionProblem());
}

DeviceComponent::~DeviceComponent()
{
    // The listeners come off before the members they use are destroyed, and a callout still open
    // does not outlast its tile.
    connectButton.state.removeListener (&problemListener);
    device.removeStatusListener (&problemListener);
    deviceManagerTree.removeListener (this);

    if (auto* callout = problemCallout.getComponent())
        callout->dismiss();
}

//==============================================================================
void DeviceComponent::ProblemListener::statusChanged (int deviceUniqueId, const juce::Identifier& property,
                                                      const juce::var& value)
{
    // Reports about other devices are passed over.
    if (deviceUniqueId != tile.device.getUniqueId())
        return;

    if (property == IDs::ConnectionProblem)
        tile.connectionProblemChanged (value.toString());
    else if (property == IDs::ConnectionRequested)
        tile.explainProblemUntil = tile.device.getClock().currentTimeMillis() + explainAfterClickMs;
}

void DeviceComponent::ProblemListener::valueChanged (juce::Value& state)
{
    const int shown = state.getValue();

    if (shown == ConnectionStateButton::connectedWireless || shown == ConnectionStateButton::connectedUsb)
    {
        // Ends the wait, so that a problem arising after a successful connection does not pop up
        // on account of the earlier click.
        tile.explainProblemUntil = 0;
        tile.closeConnectionProblem();
    }
}

// Keeps the tooltip in step with the problem and decides whether it also needs a callout. With a
// tooltip T, problem A saves T and shows A, a following B shows B with T still saved, and an empty
// problem brings T back.
void DeviceComponent::connectionProblemChanged (const juce::String& problem)
{
    // Where the performer hovers: the connect button, or the tile of a kind that has none.
    auto& client = showConnectButton ? static_cast<juce::SettableTooltipClient&> (connectButton)
                                     : static_cast<juce::SettableTooltipClient&> (*this);

    if (problem.isEmpty())
    {
        // The tooltip is restored only if one was put aside; otherwise an empty report would wipe
        // the client's own text.
        if (std::exchange (showingProblem, false))
            client.setTooltip (std::exchange (tooltipBeforeProblem, {}));

        // What the callout said is over.
        closeConnectionProblem();
        return;
    }

    // Saved on the first problem only. Saving on a second would take the first problem's text for
    // the original tooltip.
    if (! std::exchange (showingProblem, true))
        tooltipBeforeProblem = client.getTooltip();

    client.setTooltip (problem);

    // Shown for a click just made; and a callout on the screen says the problem as it is now, not as it was.
    const bool clickAwaitsReason = device.getClock().currentTimeMillis() < explainProblemUntil;
    const bool calloutSaysOther = getConnectionProblemCallout() != nullptr && shownProblem != problem;

    if (clickAwaitsReason || calloutSaysOther)
    {
        // Cleared first, so one click brings up one callout of its own.
        explainProblemUntil = 0;
        showConnectionProblem();
    }
}

void DeviceComponent::closeConnectionProblem()
{
    shownProblem.clear();

    if (auto* callout = problemCallout.getComponent())
        callout->dismiss();

    // Forgotten here as well, so the old callout no longer counts as showing, whether or not
    // dismissing it deletes it at once.
    problemCallout = nullptr;
}

// If the reason is already known it is shown now and no wait is left over. Otherwise the deadline
// is set, and connectionProblemChanged() shows the reason if it arrives in time.
void DeviceComponent::explainConnectionProblemAfterClick()
{
    explainProblemUntil = showConnectionProblem() ? 0 : device.getClock().currentTimeMillis() + explainAfterClickMs;
}

// Returns false when there is no problem to tell, which explainConnectionProblemAfterClick() takes
// as the sign to wait.
bool DeviceComponent::showConnectionProblem()
{
    const auto& problem = device.getConnectionProblem();

    if (problem.isEmpty())
        return false;

    // Replaces any earlier callout. It has to come before shownProblem is set below, because
    // closing clears that text.
    closeConnectionProblem();

    auto& target = showConnectButton ? static_cast<juce::Component&> (connectButton) : *this;
    problemCallout = &launchErrorCallout (target, problem, maxCalloutWidth);
    shownProblem = problem;
    return true;
}

// Does nothing here. It is called for each property change the tile hears of, and the manager's
// tree also reports changes in its children, so code placed here must check which tree it was
// given.
void DeviceComponent::devicePropertyChanged (juce::ValueTree&, const juce::Identifier&) {}

std::shared_ptr<juce::Drawable> DeviceComponent::getDeviceIcon()
{
    return UserInterfaceServices::service<ondo::Icons> (device.getDeviceManager().getEngine())
        .getIcon (device.getIconName(), getThemedColour (41, 40));
}

float DeviceComponent::getIconScale() { return 0.85f; }

void DeviceComponent::drawDeviceIcon (juce::Graphics& g, juce::Rectangle<int> area)
{
    auto icon = getDeviceIcon();

    // A device without an icon leaves the area blank.
    if (icon == nullptr)
        return;

    const auto scale = getIconScale();
    // The scale applies to both sides around the same centre: an area of 200 by 100 at 0.85 gives
    // 170 by 85.
    const auto iconArea =
        area.withSizeKeepingCentre ((int) ((float) area.getWidth() * scale), (int) ((float) area.getHeight() * scale));
    icon->drawWithin (g, iconArea.toFloat(), juce::RectanglePlacement::centred, 1.0f);
}

// Takes the strip along the bottom by reference, so controls can cut their places from it; here it
// stays empty.
void DeviceComponent::layoutExtraControls (juce::Rectangle<int>&) {}

void DeviceComponent::layoutSideControls (juce::Rectangle<int>&) {}

// Cuts the bounds down strip by strip, so the order of the calls is the layout. A tile of 150 by
// 150 gives a header of 22 and a content area from 22 to 121, which is returned for further use.
juce::Rectangle<int> DeviceComponent::layoutDeviceControls()
{
    auto area = getLocalBounds().withTrimmedLeft (5).withTrimmedRight (5);

    auto header = area.removeFromTop (22);
    deleteButton.setBounds (header.removeFromRight (18).withSizeKeepingCentre (18, 18));
    header.removeFromRight (3);
    nameBox.setBounds (header.withSizeKeepingCentre (header.getWidth(), 18));

    area.removeFromBottom (3);
    auto bottomStrip = area.removeFromBottom (21);
    area.removeFromBottom (5);
    const auto contentArea = area;

    auto inner = contentArea.withTrimmedTop (5).withTrimmedLeft (5);
    auto leftColumn = inner.removeFromLeft (19);
    connectionStrength.setBounds (leftColumn.removeFromBottom (19).removeFromLeft (19));

    auto rightColumn = inner.removeFromRight (18);
    muteButton.setBounds (rightColumn.removeFromTop (18));
    rightColumn.removeFromTop (4);

    // Without the button its place closes up, and what follows moves 22 pixels higher.
    if (showConnectButton)
    {
        connectButton.setBounds (rightColumn.removeFromTop (18));
        rightColumn.removeFromTop (4);
    }

    if (showBatteryMeter)
        batteryMeter.setBounds (rightColumn.removeFromBottom (20).withSizeKeepingCentre (10, 20));

    // Called after the fixed controls are placed, so it receives only the free middle of the
    // column. In a tile 150 high with both the connect button and the battery meter, that is from
    // 71 to 101.
    layoutSideControls (rightColumn);
    layoutExtraControls (bottomStrip);
    return contentArea;
}

void DeviceComponent::resized() { layoutDeviceControls(); }

void DeviceComponent::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth(), height = (float) getHeight();
    const auto corner = (float) cornerSize;

    juce::Path header;
    header.addRoundedRectangle (0.0f, 0.0f, width, (float) headerHeight, corner, corner, true, true, false, false);
    g.setColour (getThemedColour (29, 36));
    g.fillPath (header);

    juce::Path body;
    // A tile lower than its header gets a body of no height instead of a negative one.
    body.addRoundedRectangle (0.0f, (float) headerHeight, width, juce::jmax (0.0f, height - (float) headerHeight),
                              corner, corner, false, false, true, true);
    g.setColour (getThemedColour (25, 33));
    g.fillPath (body);

    drawDeviceIcon (g, getIconArea());
    paintCurrentOutline (g);
}

juce::Rectangle<int> DeviceComponent::getIconArea() const
{
    return { 0, headerHeight, getWidth(), juce::jmax (0, getHeight() - 48) };
}

void DeviceComponent::paintCurrentOutline (juce::Graphics& g)
{
    if (device.getDeviceManager().isCurrentDevice (deviceTree))
    {
        g.setColour (getColourForId (ColourIds::accent));
        // The half-pixel inset puts the one-pixel line wholly inside the bounds, where it is not
        // clipped.
        g.drawRoundedRectangle (0.5f, 0.5f, (float) getWidth() - 1.0f, (float) getHeight() - 1.0f, (float) cornerSize,
                                1.0f);
    }
}

void DeviceComponent::mouseDown (const juce::MouseEvent& event)
{
    // Done before the repaint, since paintCurrentOutline() asks the manager which device is
    // current. A click for the menu selects the device too.
    device.getDeviceManager().setCurrentDevice (deviceTree);

    // The tile that was current before loses its outline.
    if (auto* parent = getParentComponent())
        parent->repaint();
    else
        repaint();

    if (event.mods.isPopupMenu())
        showConvertMenu();
}

void DeviceComponent::handleCommandMessage (int commandId)
{
    // Command 0 opens the inspector from a posted message, after the code that posted it has
    // returned.
    if (commandId == 0)
        showInspector();
}

void DeviceComponent::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // The change is heard by other tiles listening to the same tree, so only the one whose device
    // is now current opens its inspector.
    if (property == IDs::CurrentDevice)
        if (device.getDeviceManager().isCurrentDevice (deviceTree))
            showInspector();

    devicePropertyChanged (tree, property);
}

void DeviceComponent::showInspector()
{
    UserInterfaceServices::service<InspectorContainerComponent> (device.getDeviceManager().getEngine())
        .showInspectable (*this);
}

const std::array<DeviceComponent::Conversion, 3>& DeviceComponent::getConversions()
{
    // The ids start at 1 because a popup menu gives 0 when it is dismissed. convertTo() looks them
    // up, so they must stay distinct.
    static const std::array<Conversion, 3> conversions { {
        { 1, "Leap Motion", "LeapMotionDevice" },
        { 2, "Ondo Glove (2019+)", "DuverGloveDevice" },
        { 3, "Ondo Glove (2025+)", "OndoGloveV2Device" },
    } };

    return conversions;
}

void DeviceComponent::showConvertMenu()
{
    juce::PopupMenu types;

    // A device is offered the kinds it can become, not the one it is.
    for (const auto& conversion : getConversions())
        if (deviceTree[IDs::DeviceType].toString() != conversion.deviceType)
            types.addItem (conversion.itemId, conversion.text, true, false);

    juce::PopupMenu menu;
    menu.addSubMenu ("Convert To...", types);
    // A dismissed menu gives an id that matches no conversion, and convertTo() then does nothing.
    convertTo (SidebarMenus::show (menu));
}

void DeviceComponent::convertTo (int menuItemId)
{
    const Conversion* chosen = nullptr;

    for (const auto& conversion : getConversions())
        if (conversion.itemId == menuItemId)
            chosen = &conversion;

    // The menu already leaves out the present type, but the id is a plain argument, so the check
    // is made here too.
    if (chosen == nullptr || deviceTree[IDs::DeviceType].toString() == chosen->deviceType)
        return;

    // Copied out now, because the callback must not reach back into the tile for them.
    const int id = deviceTree[IDs::DeviceUniqueId];
    const juce::String type (chosen->deviceType);

    AlertSpec question;
    question.title = "Convert Device";
    question.message = "Convert \"" + deviceTree[IDs::UserDeviceName].toString() + "\" to " + chosen->text +
                       "? Its name, posture training and calibration will be cleared and the project reloaded.\n\n"
                       "This action cannot be undone, so it is advised you save your project first to avoid losing "
                       "data.";
    question.buttons = { { "Convert", 1 }, { "Cancel", 0 } };

    // The tile may be gone when the answer comes: the answer refers to the device by its id only.
    auto& devices = device.getDeviceManager();
    // The manager is captured by reference and so has to outlive the open question.
    devices.getAlerts().show (question,
                              [id, type, &devices] (int result)
                              {
                                  // The device may have been removed while the question stood
                                  // open, so its id is looked up again before converting.
                                  if (result == 1 && devices.getDeviceTreeWithUniqueId (id).isValid())
                                      devices.convertDeviceType (id, type);
                              });
}
