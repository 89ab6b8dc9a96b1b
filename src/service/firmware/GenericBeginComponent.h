#pragma once

#include "devices/sensormodule/SensorModuleScanning.h"
#include "ui/look/Labels.h"

#include <memory>
#include <vector>

class OndoGloveFirmwareUpdater;

namespace FirmwareScreens
{
/**
    The firmware wizard's first page when it is opened for any glove: it
    lists the gloves found on USB and serial ports, lets the user pick one and
    another Intel-HEX file than the carried image; "Update Firmware" goes on
    with the chosen glove.
*/
class GenericBeginComponent final : public juce::Component
{
public:
    explicit GenericBeginComponent (OndoGloveFirmwareUpdater& wizard);
    ~GenericBeginComponent() override;

    /** Message thread: takes the port scanner's list of devices and lists the gloves among them. */
    void showDevices (const std::vector<SENSORLINK_Device>& devices);

    /** The gloves listed, in the order of the combo box's items (item id n is element n - 1). */
    const std::vector<SENSORLINK_Device>& getFoundGloves() const noexcept { return foundGloves; }

    /** Whether the port scanner still runs: it stops once the user has gone on. */
    bool isScanning() const noexcept { return scanner != nullptr; }

    void resized() override;

private:
    void selectFile();
    void updateFirmware();

    OndoGloveFirmwareUpdater& wizard;
    juce::TextButton updateButton { "Update Firmware" }, selectButton { "Select" };
    PanelLabel deviceCaption, fileCaption, fileNameLabel;
    juce::ComboBox gloveList;
    std::vector<SENSORLINK_Device> foundGloves;
    std::unique_ptr<sensorlink::PortScanner> scanner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GenericBeginComponent)
};
} // namespace FirmwareScreens
