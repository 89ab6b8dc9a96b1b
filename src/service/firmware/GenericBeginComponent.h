#pragma once

#include "devices/sensormodule/SensorModuleScanning.h"
#include "service/firmware/BootloaderFinder.h"
#include "ui/look/Labels.h"

#include <memory>
#include <string>
#include <vector>

class Engine;
class OndoGloveFirmwareUpdater;

namespace FirmwareScreens
{
/**
    The firmware wizard's first page when it is opened for any glove: it
    lists the gloves found on USB and serial ports, then those waiting in
    their boot loader, lets the user pick one and another Intel-HEX file than
    the carried image; "Update Firmware" goes on with the chosen glove.
*/
class GenericBeginComponent final : public juce::Component
{
public:
    /** Its file is asked for through the engine's file choosers. */
    GenericBeginComponent (OndoGloveFirmwareUpdater& wizard, Engine& engine);
    ~GenericBeginComponent() override;

    /** Message thread: takes the port scanner's list of devices and lists the gloves among them. */
    void showDevices (const std::vector<SENSORLINK_Device>& devices);

    /** Message thread: takes the ports where a glove waits in its boot loader and lists them after the gloves. */
    void showBootloaders (const std::vector<std::string>& ports);

    /** The gloves listed, in the order of the combo box's first items (item id n is element n - 1). */
    const std::vector<SENSORLINK_Device>& getFoundGloves() const noexcept { return foundGloves; }

    /** The ports of the gloves waiting in their boot loader, listed after the gloves in this order. */
    const std::vector<std::string>& getBootloaderPorts() const noexcept { return bootloaderPorts; }

    /** Whether the port scanner still runs: it stops once the user has gone on. */
    bool isScanning() const noexcept { return scanner != nullptr; }

    void resized() override;

    /** Shown again after a failed update: lists the gloves afresh. */
    void handleCommandMessage (int commandId) override;

private:
    void lookAgain();
    void listChoices();
    void selectFile();
    void updateFirmware();

    OndoGloveFirmwareUpdater& wizard;
    Engine& engine;
    juce::TextButton updateButton { "Update Firmware" }, selectButton { "Select" };
    PanelLabel deviceCaption, fileCaption, fileNameLabel;
    juce::ComboBox gloveList;
    std::vector<SENSORLINK_Device> foundGloves;
    std::vector<std::string> bootloaderPorts;
    std::unique_ptr<sensorlink::PortScanner> scanner;
    std::unique_ptr<BootloaderFinder> finder;
    bool leftBefore = false; // shown again, it is a try after a failure

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GenericBeginComponent)
};
} // namespace FirmwareScreens
