/*
 * Ties a sensor module to its tile and its inspector page. The tile is fed by several paths:
 * status messages set the battery, a clock timer turns the packet rate into link strength,
 * received inputs set the direction, and changes of the device's tree set the connection type.
 * Clicks go the other way, into the module's connect and disconnect calls. The inspector binds its
 * name and power switch to the module's tree and passes the orientation inputs on to its panel.
 * Both classes register their inputs before they call startReceiving().
 */
#include "ui/devices/SensorModuleDeviceComponent.h"

#include "ui/DialogWindowManager.h"
#include "ui/devices/ConnectionAnalysisComponent.h"
#include "ui/devices/panels/OrientationPanelComponent.h"
#include "ui/look/Tooltips.h"
#include "ui/sidebar/SidebarMenus.h"

namespace
{
// Indexed by the value of the CurrentDirection input, so the order matters: 2 shows "Left". The
// range check in qualifierSetUpdate() follows the size of this array.
const char* const moduleDirectionNames[] = { "Forwards", "Backwards", "Left", "Right", "Up", "Down" };

void setUpModuleTileLabel (juce::Label& label, const juce::String& description)
{
    label.setDescription (description);
    label.setJustificationType (juce::Justification::centred);
}
} // namespace

//==============================================================================
SensorModuleDeviceComponent::SensorModuleDeviceComponent (SensorModuleDevice& moduleToShow)
    : DeviceComponent (moduleToShow, true, true),
      DeviceInputMessageThreadReceiver (moduleToShow),
      ClockTimer (moduleToShow.getClock()),
      module (moduleToShow)
{
    setUpModuleTileLabel (directionLabel, "Current Direction");
    setUpModuleTileLabel (connectionTypeLabel, "Connection Type");
    addAndMakeVisible (directionLabel);
    addAndMakeVisible (connectionTypeLabel);
    // Sets the stored kind at once, because devicePropertyChanged() brings only later changes.
    connectionTypeLabel.setText (connectionKindText (deviceTree[IDs::ConnectionType]), juce::dontSendNotification);

    // The button's state shares the module's own value, so it follows the connection without
    // further code here.
    connectButton.state.referTo (module.getConnectionStateValue());
    connectButton.onClickWithModifiers = [this] (const juce::ModifierKeys& m) { connectButtonClicked (m); };

    module.addStatusListener (this);
    addInputListener (IDs::CurrentDirection);
    startReceiving();
    startTimer (pollIntervalMs);
}

SensorModuleDeviceComponent::~SensorModuleDeviceComponent()
{
    // Timer and listener are ended while the tile is still whole, so that neither callback can
    // reach a partly destroyed object.
    stopTimer();
    module.removeStatusListener (this);
}

juce::String SensorModuleDeviceComponent::connectionKindText (int connectionKind)
{
    // Answered before the conversion, so toSensorLinkConnectionType() is not given these two
    // values. A tree without the property also ends here, as an empty var converts to 0.
    if (connectionKind == 0 || connectionKind == 1)
        return "Unknown";

    return SensorModuleDevice::connectionTypeText (SensorModuleDevice::toSensorLinkConnectionType (connectionKind));
}

void SensorModuleDeviceComponent::connectButtonClicked (const juce::ModifierKeys& modifiers)
{
    if (module.getConnectionState() != SensorModuleDevice::disconnected)
    {
        // Through the device: the connection is freed only once no library thread can still be using it.
        module.disconnect();
        return;
    }

    if (! modifiers.isPopupMenu() && ! modifiers.isCtrlDown())
    {
        module.connect (false);

        // Not reached (its announcements cannot be heard, say): the click says why rather than doing nothing.
        explainConnectionProblemAfterClick();
        return;
    }

    juce::PopupMenu menu;
    menu.addItem (1, "Open connection window");

    // Any result other than 1, the id of the single item, leaves the module disconnected.
    if (SidebarMenus::show (menu) == 1)
        module.connect (true);
}

void SensorModuleDeviceComponent::devicePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // The base reports every device's changes: only this module's kind of connection shows here.
    if (tree == deviceTree && property == IDs::ConnectionType)
        connectionTypeLabel.setText (connectionKindText (tree[IDs::ConnectionType]), juce::dontSendNotification);
}

void SensorModuleDeviceComponent::layoutExtraControls (juce::Rectangle<int>& bottomStrip)
{
    // The strip is cut from the caller's rectangle, which keeps the rest for other controls. The
    // second label takes what the first leaves: a width of 201 gives 100 and 101.
    auto strip = bottomStrip.removeFromBottom (20);
    directionLabel.setBounds (strip.removeFromLeft ((int) (strip.getWidth() * 0.5)));
    connectionTypeLabel.setBounds (strip);
}

std::unique_ptr<InspectorComponent> SensorModuleDeviceComponent::createInspectorComponent()
{
    return std::make_unique<SensorModuleInspectorComponent> (module);
}

void SensorModuleDeviceComponent::statusChanged (int deviceUniqueId, const juce::Identifier& property,
                                                 const juce::var& value)
{
    // Messages that carry another device's id must not change this tile's battery.
    if (deviceUniqueId != module.getUniqueId())
        return;

    // The percentage goes to the meter unscaled, while a charging status of 1 or more counts as
    // charging.
    if (property == IDs::BatteryPercentage)
        batteryMeter.setLevel ((float) value);
    else if (property == IDs::BatteryChargingStatus)
        batteryMeter.setCharging ((int) value >= 1);
}

void SensorModuleDeviceComponent::timerCallback()
{
    const auto rate = module.getConnectionAnalyser().getTotalPacketRate();
    // 25 packets a second give 0.5; 80 would give 1.6 and are held at 1.
    connectionStrength.setStrength (juce::jlimit (0.0f, 1.0f, rate / fullStrengthPacketRate));
}

void SensorModuleDeviceComponent::qualifierSetUpdate (const juce::Identifier& input, int value)
{
    // The cast turns a negative value into a very large one, so a single comparison rejects both
    // -1 and 6. The label then keeps its last direction.
    if (input == IDs::CurrentDirection && (unsigned int) value < std::size (moduleDirectionNames))
        directionLabel.setText (moduleDirectionNames[value], juce::dontSendNotification);
}

//==============================================================================
SensorModuleInspectorComponent::SensorModuleInspectorComponent (SensorModuleDevice& moduleToShow)
    : InspectorComponent (moduleToShow.getIconName()),
      DeviceInputMessageThreadReceiver (moduleToShow),
      module (moduleToShow)
{
    auto tree = module.getTree();
    // With no undo manager given, edits of the name and the power switch go straight into the tree
    // and are not recorded for undo.
    setTitleValue (tree.getPropertyAsValue (IDs::UserDeviceName, nullptr), "Device Name");
    bindPowerButton (tree.getPropertyAsValue (IDs::Mute, nullptr));

    orientationPanel = addPanel<OrientationPanelComponent> (moduleToShow.getClock(), true, "Orientation");
    orientationPanel->getSetForwardsButton().onClick = [this] { module.setForwards(); };

    connectionInfoButton.setTooltip (Tooltips::getTooltip (4));
    connectionInfoButton.onClick = [this] { openConnectionInfo(); };
    addAndMakeVisible (connectionInfoButton);

    strobeButton.onClick = [this] { module.strobe(); };
    addAndMakeVisible (strobeButton);

    for (auto* input : { &IDs::Pitch, &IDs::Roll, &IDs::Yaw })
        addInputListener (*input);

    // Has to follow the creation of the orientation panel, which movementUpdate() uses without a
    // null check.
    startReceiving();
}

void SensorModuleInspectorComponent::openConnectionInfo()
{
    ConnectionAnalysisComponent::openFor (module, module.getConnectionAnalyser());
}

void SensorModuleInspectorComponent::layoutHeaderContent (juce::Rectangle<int> header)
{
    // Space is taken from the right: in a header of 300 by 40 the info button gets a square of 40,
    // then come a gap of 10 and 80 for the strobe button. In one of 100 by 40 the strobe button
    // shrinks to the 50 that remain.
    const auto side = juce::jmin (header.getWidth(), header.getHeight());
    connectionInfoButton.setBounds (header.removeFromRight (side).withSizeKeepingCentre (side, side));
    header.removeFromRight (juce::jmin (header.getWidth(), 10));
    strobeButton.setBounds (header.removeFromRight (juce::jmin (header.getWidth(), 80)));
}

void SensorModuleInspectorComponent::movementUpdate (const juce::Identifier& input, float value)
{
    // Needs no filter, since the constructor registers only pitch, roll and yaw.
    orientationPanel->showOrientationInput (input, value);
}
