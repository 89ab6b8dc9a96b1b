/*
 * Lists the devices a manager has discovered and hands the chosen one to the client. A change
 * message from the manager leads to refreshDeviceList, which replaces the snapshot of rows and the
 * problem text; painting and connecting read that snapshot, so a row index has meaning only
 * against the latest one. The Connect button uses the stored selection and a double-click its own
 * row, and both end in connectToRow. Discovery is started by the constructor and stopped by the
 * destructor.
 */
#include "ui/devices/DeviceDiscoveryComponent.h"

#include "devices/Device.h"
#include "devices/DeviceIDs.h"
#include "ui/UserInterfaceServices.h"
#include "ui/look/Icons.h"
#include "ui/look/PanelDrawing.h"
#include "ui/look/ThemeColours.h"

namespace
{
constexpr int discoveryRowHeight = 50;
constexpr int minimumColumnWidth = 30;

struct ConnectionType
{
    int kind;
    const char* iconName;
    const char* text;
};

// Serial and TCP devices show nothing.
constexpr ConnectionType connectionTypes[] {
    { DiscoveredDevice::usb, "usb_24px", "USB" },
    { DiscoveredDevice::udp, "wifi_24px", "Wi-Fi" },
    { DiscoveredDevice::bluetooth, "bluetooth_24px", "Bluetooth" },
};

// The result points into the constant table and so stays valid. For a kind the table leaves out it
// is nullptr, which the callers turn into an empty text or an undrawn cell.
const ConnectionType* findConnectionType (int kind)
{
    for (auto& type : connectionTypes)
        if (type.kind == kind)
            return &type;

    return nullptr;
}

juce::Colour cellColour() { return getThemedColour (41, 20); }
juce::Colour messageColour() { return getThemedColour (25, 36); }

std::shared_ptr<juce::Drawable> findIcon (const Engine& engine, const juce::String& name, juce::Colour colour)
{
    // An empty name never reaches the icon cache; the empty-list notice then shows its text alone.
    if (name.isEmpty())
        return {};

    return UserInterfaceServices::service<ondo::Icons> (engine).getIcon (name, colour);
}
} // namespace

DeviceDiscoveryComponent::DeviceDiscoveryComponent (Engine& engineToUse, DeviceConnectionClient& clientToConnect,
                                                    DiscoveredDeviceManager& discoverer, const juce::String& filter,
                                                    const juce::String& icon, float scale)
    : engine (engineToUse),
      client (clientToConnect),
      manager (discoverer),
      nameFilter (filter),
      iconName (icon),
      iconScale (scale)
{
    table.setModel (this);
    table.setRowHeight (discoveryRowHeight);

    auto& header = table.getHeader();
    // The ids are what paintCell switches on, so the order of these calls sets only the order on
    // screen. The widths add up to 70 + 120 + 120 + 110 = 420 pixels, within the 460 the table
    // gets at the initial width of 500.
    header.addColumn ({}, iconColumn, 70, minimumColumnWidth);
    header.addColumn ("Name", nameColumn, 120, minimumColumnWidth);
    header.addColumn ("Serial Number", serialNumberColumn, 120, minimumColumnWidth);
    header.addColumn ("Connection Type", connectionTypeColumn, 110, minimumColumnWidth);
    header.setColour (juce::TableHeaderComponent::textColourId, getThemedColour (21, 39));
    addAndMakeVisible (table);

    // Registered before discovery starts, so that no change it reports is missed.
    manager.addChangeListener (this);

    addAndMakeVisible (cancelButton);
    cancelButton.onClick = [this] { closeDialog(); };

    addAndMakeVisible (connectButton);
    connectButton.onClick = [this] { connectToRow (selectedRow); };

    manager.startDiscovery();
    // Devices the manager already knows appear at once, without waiting for a change message.
    refreshDeviceList();
    setSize (500, 300);
}

DeviceDiscoveryComponent::~DeviceDiscoveryComponent()
{
    // The listener goes first, so that a change message still pending, or caused by stopping,
    // cannot reach a component that is being destroyed.
    manager.removeChangeListener (this);
    manager.stopDiscovery();
    // The table is a member and outlives this body; without a model it can no longer call back
    // into this object.
    table.setModel (nullptr);
}

void DeviceDiscoveryComponent::refreshDeviceList()
{
    devices = manager.getDevices (nameFilter, kindFilter);
    problem = manager.getProblem();

    // Devices were found, but none this one takes (a glove of the other hand, say): say so rather than nothing.
    if (problem.isEmpty() && devices.empty() && nameFilter.isNotEmpty())
    {
        // If the filter is "Glove L" and two devices named "Glove R" are all there is, the text
        // reads "Found Glove R, but this device takes only Glove L.": equal names are listed once.
        // A problem reported by the manager itself takes precedence over this one.
        juce::StringArray others;

        for (const auto& other : manager.getDevices ({}, kindFilter))
            others.addIfNotAlreadyThere (other->name);

        if (! others.isEmpty())
            problem = "Found " + others.joinIntoString (", ") + ", but this device takes only " + nameFilter + ".";
    }
    // Must follow the new snapshot, since the table asks getNumRows here. It also drops selected
    // rows beyond the new end and reports that through selectedRowsChanged, before the button is
    // updated.
    table.updateContent();
    updateConnectButton();
    // The problem text and the empty-list notice are painted by this component, so updating the
    // table alone would leave old ones on the screen.
    repaint();
}

void DeviceDiscoveryComponent::updateConnectButton()
{
    connectButton.setEnabled (! devices.empty() && selectedRow >= 0);
}

void DeviceDiscoveryComponent::connectToRow (int row)
{
    const juce::Component::SafePointer<DeviceDiscoveryComponent> self (this);

    if (row >= 0 && row < (int) devices.size())
    {
        // The tile explains what keeps this attempt, as it does for a click on its connect button.
        if (auto* device = dynamic_cast<Device*> (&client))
            device->callStatusListeners (IDs::ConnectionRequested, devices[(size_t) row]->name);

        // The request is announced before the attempt, so that a listener such as the device log
        // hears of it ahead of the outcome. A client that is not a Device is connected without the
        // announcement.
        client.connectToDevice (devices[(size_t) row]);
    }

    // Connecting may have closed the window that holds this component.
    if (self != nullptr && closeOnConnect)
        closeDialog();
}

void DeviceDiscoveryComponent::closeDialog()
{
    // Without a DialogWindow among the parents there is nothing to close, and the call does
    // nothing.
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (0);
}

juce::String DeviceDiscoveryComponent::getConnectionTypeText (int connectionKind)
{
    const auto* shown = findConnectionType (connectionKind);
    return shown != nullptr ? shown->text : juce::String();
}

juce::String DeviceDiscoveryComponent::getConnectionTypeIconName (int connectionKind)
{
    const auto* shown = findConnectionType (connectionKind);
    return shown != nullptr ? shown->iconName : juce::String();
}

//==============================================================================
void DeviceDiscoveryComponent::paint (juce::Graphics& g)
{
    auto area = getLocalBounds();
    drawPanelOnBackground (g, area, false, {}, {});
}

// Drawn after the children because the notice lies in the middle of the table, which would
// otherwise cover it.
void DeviceDiscoveryComponent::paintOverChildren (juce::Graphics& g)
{
    // Beside the buttons, so that it stays in view whatever the list holds.
    if (problem.isNotEmpty())
    {
        g.setColour (getColourForId (ColourIds::error));
        g.setFont (12.0f);
        // At 500 by 300 the text spans x 20 to 300 and y 252 to 292: below the table, which ends
        // at 250, and left of the Cancel button, which starts at 310.
        g.drawFittedText (problem, 20, getHeight() - 48, juce::jmax (0, getWidth() - 220), 40,
                          juce::Justification::centredLeft, 3);
    }

    if (! devices.empty())
        return;

    const auto box = juce::Rectangle<int> (200, 110).withCentre (table.getBounds().getCentre());
    const auto colour = messageColour();
    g.setColour (colour);

    if (auto icon = findIcon (engine, iconName, colour))
    {
        // The 80 pixel icon is centred in the 200 wide box by the 60 on either side; the text
        // starts 10 below it and ends at the box's bottom, 90 + 20 = 110.
        icon->drawWithin (g, juce::Rectangle<int> (box.getX() + 60, box.getY(), 80, 80).toFloat(),
                          juce::RectanglePlacement::centred, 1.0f);
        g.setColour (colour);
        g.drawText ("No Devices Found", box.getX(), box.getY() + 90, 200, 20, juce::Justification::centred);
    }
    else
    {
        g.drawText ("No Devices Found", box, juce::Justification::centred);
    }
}

void DeviceDiscoveryComponent::resized()
{
    const auto w = getWidth(), h = getHeight();
    // The 70 taken from the height are 20 above the table and 50 below it for the buttons. The
    // clamps keep the size from going negative in a very small window.
    table.setBounds (20, 20, juce::jmax (0, w - 40), juce::jmax (0, h - 70));
    connectButton.setBounds (w - 100, h - 40, 80, 20);
    cancelButton.setBounds (w - 190, h - 40, 80, 20);
}

void DeviceDiscoveryComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &manager)
        refreshDeviceList();
}

//==============================================================================
int DeviceDiscoveryComponent::getNumRows() { return (int) devices.size(); }

void DeviceDiscoveryComponent::paintRowBackground (juce::Graphics& g, int, int width, int height, bool selected)
{
    if (selected)
    {
        g.setColour (getThemedColour (28, 35));
        g.fillRect (0, 0, width, height);
    }
}

void DeviceDiscoveryComponent::paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool)
{
    // A table may ask for rows past the end of the list to fill its visible area, so the index is
    // checked before use.
    if (row < 0 || row >= (int) devices.size())
        return;

    const auto& device = *devices[(size_t) row];
    const auto colour = cellColour();
    g.setColour (colour);

    switch (columnId)
    {
        case iconColumn:
        {
            if (auto icon = findIcon (engine, iconName, colour))
            {
                const auto w = (float) (width - 10), h = (float) (height - 10);
                // The scaled box is centred inside a 5 pixel margin. In a 70 by 50 cell with a
                // scale of 0.5, w is 60 and h is 40, which gives a 30 by 20 box at (20, 15).
                const juce::Rectangle<float> box ((w - iconScale * w) / 2.0f + 5.0f, (h - iconScale * h) / 2.0f + 5.0f,
                                                  iconScale * w, iconScale * h);
                icon->drawWithin (g, box, juce::RectanglePlacement::centred, 1.0f);
            }
            break;
        }

        case nameColumn: g.drawText (device.name, 0, 0, width, height, juce::Justification::centredLeft, true); break;

        case connectionTypeColumn:
        {
            const auto* type = findConnectionType (device.connectionKind);

            if (type == nullptr)
                break;

            // A row height of 50 puts the 20 pixel line at 15. The text keeps its place at x 30
            // even when the icon is not found.
            const auto top = (height - 20) / 2;

            if (auto icon = findIcon (engine, type->iconName, colour))
                icon->drawWithin (g, juce::Rectangle<float> (0.0f, (float) top, 20.0f, 20.0f),
                                  juce::RectanglePlacement::centred, 1.0f);

            g.setColour (colour);
            g.drawText (type->text, 30, top, juce::jmax (0, width - 30), 20, juce::Justification::centredLeft, true);
            break;
        }

        case serialNumberColumn:
        {
            g.drawText (getShownSerialNumber (device.serialNumber), 0, 0, width, height,
                        juce::Justification::centredLeft, true);
            break;
        }

        default: break;
    }
}

void DeviceDiscoveryComponent::cellDoubleClicked (int row, int, const juce::MouseEvent&) { connectToRow (row); }

void DeviceDiscoveryComponent::selectedRowsChanged (int lastRowSelected)
{
    // The table passes -1 when nothing is selected, which disables the Connect button.
    selectedRow = lastRowSelected;
    updateConnectButton();
}
