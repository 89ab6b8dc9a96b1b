#pragma once

#include "devices/DeviceConnectionClient.h"
#include "devices/DiscoveredDeviceManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

class Engine;

/**
    Content of the "choose a device to connect" dialog: lists what a discoverer
    has found, keeps the list current while the discoverer reports changes, and
    hands the chosen device to the device that asked.
*/
class DeviceDiscoveryComponent : public juce::Component,
                                 public juce::ChangeListener,
                                 public juce::TableListBoxModel
{
public:
    enum ColumnIds
    {
        iconColumn = 1,
        nameColumn = 2,
        connectionTypeColumn = 3,
        serialNumberColumn = 4
    };

    DeviceDiscoveryComponent (Engine& engine, DeviceConnectionClient& client, DiscoveredDeviceManager& manager,
                              const juce::String& nameFilter, const juce::String& iconName, float iconScale);
    ~DeviceDiscoveryComponent() override;

    /** Takes a new snapshot of the discoverer's list and shows it. */
    void refreshDeviceList();

    /** Connects the device in that row, then closes the dialog. */
    void connectToRow (int row);

    /** From 2 on, only that many leading characters of each serial number are shown. */
    void setSerialNumberLength (int length) { serialNumberLength = length; }

    /** What the Serial Number column shows of a serial number. */
    juce::String getShownSerialNumber (const juce::String& serialNumber) const
    {
        return serialNumberLength >= 2 ? serialNumber.substring (0, serialNumberLength) : serialNumber;
    }

    /** What keeps the discoverer from hearing devices, as the window shows it under the list; empty when nothing. */
    const juce::String& getShownProblem() const noexcept { return problem; }

    /** What the Connection Type column shows for a connection kind (empty for serial and TCP). */
    static juce::String getConnectionTypeText (int connectionKind);
    static juce::String getConnectionTypeIconName (int connectionKind);

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    int getNumRows() override;
    void paintRowBackground (juce::Graphics& g, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool selected) override;
    void cellDoubleClicked (int row, int columnId, const juce::MouseEvent& event) override;
    void selectedRowsChanged (int lastRowSelected) override;

private:
    void updateConnectButton();
    void closeDialog();

    Engine& engine; // whose user interface's icons the list draws
    DeviceConnectionClient& client;
    DiscoveredDeviceManager& manager;
    juce::TableListBox table;
    juce::TextButton connectButton { "Connect" }, cancelButton { "Cancel" };
    int selectedRow = -1;
    DiscoveredDeviceManager::DeviceList devices;
    juce::String problem;
    bool closeOnConnect = true;
    juce::String nameFilter;
    juce::String iconName;
    float iconScale;
    int kindFilter = DiscoveredDevice::any;
    int serialNumberLength = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceDiscoveryComponent)
};
