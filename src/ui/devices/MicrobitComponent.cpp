/*
 * Feeds a device tile by three paths. Input messages set the direction text, a timer on the
 * device's clock polls whether the board streams and sets the link strength, and property changes
 * of the device's tree set the id text. The connect button's state refers to the device's
 * connected value, and its clicks go back to the device.
 */
#include "ui/devices/MicrobitComponent.h"

#include "devices/other/Microbit.h"
#include "devices/other/MicrobitIDs.h"
#include "ui/devices/MicrobitInspectorComponent.h"
#include "ui/sidebar/SidebarMenus.h"

namespace
{
// Indexed by the value of the CurrentDirection input, so the order is part of the meaning: 0 is
// Down, 1 Forwards, 2 Up.
const char* const microbitDirectionNames[] = { "Down", "Forwards", "Up" };
} // namespace

MicrobitComponent::MicrobitComponent (Microbit& microbitToShow)
    : DeviceComponent (microbitToShow, true, false),
      DeviceInputMessageThreadReceiver (microbitToShow),
      ClockTimer (microbitToShow.getClock()),
      microbit (microbitToShow)
{
    // Shows an id that is already stored; later ones arrive through devicePropertyChanged.
    if (deviceTree.hasProperty (IDs::ConnectedMicrobitId))
        showBoardId (deviceTree[IDs::ConnectedMicrobitId].toString());

    connectButton.state.referTo (microbit.getConnectedValue());
    connectButton.onClickWithModifiers = [this] (const juce::ModifierKeys& m) { connectButtonClicked (m); };

    idLabel.setJustificationType (juce::Justification::centred);
    idLabel.setInterceptsMouseClicks (false, false); // a click on the id selects the tile
    directionLabel.setJustificationType (juce::Justification::centred);
    directionLabel.setText ("Direction", juce::dontSendNotification);
    addAndMakeVisible (idLabel);
    addAndMakeVisible (directionLabel);

    addInputListener (IDs::CurrentDirection);
    startReceiving();
    startTimer (pollIntervalMs);
}

// Stops the poll while the tile is still whole, since the timer base is destroyed only after the
// tile's own members.
MicrobitComponent::~MicrobitComponent() { stopTimer(); }

void MicrobitComponent::showBoardId (const juce::String& id)
{
    // An id of ten characters loses its last two; one shorter than eight is shown in full.
    idLabel.setText (id.substring (0, shownIdLength), juce::dontSendNotification);
    resized();
}

void MicrobitComponent::connectButtonClicked (const juce::ModifierKeys& modifiers)
{
    if (microbit.isConnected())
    {
        microbit.disconnect();
        return;
    }

    // On macOS isPopupMenu already covers Ctrl-click; the second test makes it count on the other
    // platforms too.
    if (! modifiers.isPopupMenu() && ! modifiers.isCtrlDown())
    {
        microbit.connect();
        return;
    }

    juce::PopupMenu menu;
    menu.addItem (1, "Open connection window");

    // Any result but the item's id 1 leaves the stored id and the connection as they are.
    if (SidebarMenus::show (menu) == 1)
    {
        // With no board stored, connecting opens the window.
        deviceTree.setProperty (IDs::ConnectedMicrobitId, juce::String(), nullptr);
        microbit.connect();
    }
}

void MicrobitComponent::devicePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // The base reports every device's changes: only this board's id shows here.
    if (tree == deviceTree && property == IDs::ConnectedMicrobitId)
        showBoardId (tree[IDs::ConnectedMicrobitId].toString());
}

void MicrobitComponent::layoutExtraControls (juce::Rectangle<int>& bottomStrip)
{
    // Cutting the strip off also shrinks the caller's rectangle. At a width of 101 the id gets 50
    // and the direction the remaining 51.
    auto strip = bottomStrip.removeFromBottom (20);
    idLabel.setBounds (strip.removeFromLeft (strip.getWidth() / 2));
    directionLabel.setBounds (strip);
}

std::unique_ptr<InspectorComponent> MicrobitComponent::createInspectorComponent()
{
    return std::make_unique<MicrobitInspectorComponent> (microbit);
}

void MicrobitComponent::timerCallback()
{
    connectionStrength.setStrength (microbit.isReceivingData() ? 1.0f : 0.0f);
    repaint();
}

void MicrobitComponent::qualifierSetUpdate (const juce::Identifier& input, int value)
{
    if (input != IDs::CurrentDirection)
        return;

    // The unsigned cast lets one comparison catch both ends: -1 becomes a huge number and, like 3,
    // clears the text.
    directionLabel.setText ((unsigned int) value < std::size (microbitDirectionNames) ? microbitDirectionNames[value]
                                                                                      : "",
                            juce::dontSendNotification);
}
