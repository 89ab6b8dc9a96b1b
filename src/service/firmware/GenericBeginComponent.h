#pragma once

#include "service/firmware/BeginPage.h"
#include "ui/look/Labels.h"

#include <memory>
#include <string>
#include <vector>

class Engine;

namespace FirmwareScreens
{
/**
    The firmware wizard's first page when it is opened for any glove: it
    lists the gloves found on USB and serial ports, then those waiting in
    their boot loader, lets the user pick one and another Intel-HEX file than
    the carried image; "Update Firmware" goes on with the chosen glove.
*/
class GenericBeginComponent final : public BeginPage
{
public:
    /** Its file is asked for through the engine's file choosers. */
    GenericBeginComponent (OndoGloveFirmwareUpdater& wizard, Engine& engine);
    ~GenericBeginComponent() override;

    /** Message thread: takes the port scanner's list of devices and lists the gloves among them. */
    void showDevices (const std::vector<SENSORLINK_Device>& devices) override;

    /** Message thread: takes the ports where a glove waits in its boot loader and lists them after the gloves. */
    void showBootloaders (const std::vector<std::string>& ports) override;

    /** The gloves listed, in the order of the combo box's first items (item id n is element n - 1). */
    const std::vector<SENSORLINK_Device>& getFoundGloves() const noexcept { return foundGloves; }

    /** The ports of the gloves waiting in their boot loader, listed after the gloves in this order. */
    const std::vector<std::string>& getBootloaderPorts() const noexcept { return bootloaderPorts; }

    void resized() override;

private:
    void forgetWhatWasFound() override;
    void listChoices();
    void selectFile();
    void updateFirmware();

    Engine& engine;
    juce::TextButton selectButton { "Select" };
    PanelLabel deviceCaption, fileCaption, fileNameLabel;
    juce::ComboBox gloveList;
    std::vector<SENSORLINK_Device> foundGloves;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GenericBeginComponent)
};
} // namespace FirmwareScreens
