#include "service/firmware/GenericBeginComponent.h"

#include "devices/sensormodule/SensorModuleConnection.h"
#include "service/firmware/OndoGloveFirmwareUpdater.h"
#include "service/firmware/UpdatableGlove.h"
#include "ui/FileChoosers.h"

namespace FirmwareScreens
{
namespace
{
/** What the file-name label shows of a path: the text after its last separator. */
juce::String fileNameOf (const juce::String& path)
{
    return path.fromLastOccurrenceOf ("\\", false, false).fromLastOccurrenceOf ("/", false, false);
}
} // namespace

GenericBeginComponent::GenericBeginComponent (OndoGloveFirmwareUpdater& w) : wizard (w)
{
    deviceCaption.setText ("Device: ", juce::dontSendNotification);
    deviceCaption.setJustificationType (juce::Justification::centredRight);
    fileCaption.setText ("Hex File: ", juce::dontSendNotification);
    fileCaption.setJustificationType (juce::Justification::centredRight);
    fileNameLabel.setText (OndoGloveFirmwareUpdater::firmwareFileName, juce::dontSendNotification);

    for (auto* c : std::initializer_list<juce::Component*> { &deviceCaption, &gloveList, &fileCaption, &fileNameLabel,
                                                             &selectButton, &updateButton })
        addAndMakeVisible (*c);

    gloveList.onChange = [this] { updateButton.setEnabled (gloveList.getSelectedId() > 0); };
    selectButton.onClick = [this] { selectFile(); };
    updateButton.onClick = [this] { updateFirmware(); };

    // The scanner calls back on its own thread; the list is looked at on the message thread, if the page is still
    // there.
    scanner = std::make_unique<sensorlink::PortScanner> (
        [page =
             juce::Component::SafePointer<GenericBeginComponent> (this)] (const std::vector<SENSORLINK_Device>& devices)
        {
            juce::MessageManager::callAsync (
                [page, devices]
                {
                    if (page != nullptr)
                        page->showDevices (devices);
                });
        });
}

GenericBeginComponent::~GenericBeginComponent() { scanner.reset(); }

void GenericBeginComponent::showDevices (const std::vector<SENSORLINK_Device>& devices)
{
    // A list still on its way when the user went on changes nothing any more.
    if (scanner == nullptr)
        return;

    foundGloves.clear();

    for (const auto& device : devices)
        if (makeConfigForUpdatableGlove (device) != nullptr)
            foundGloves.push_back (device);

    // A choice beyond the first survives a new list; a list too short for it leaves nothing chosen.
    const auto selected = gloveList.getSelectedId();
    gloveList.clear (juce::sendNotificationAsync);

    for (std::size_t i = 0; i < foundGloves.size(); ++i)
        gloveList.addItem (juce::String::fromUTF8 (sensorlink::textOf (foundGloves[i].device_name).c_str()) + " [" +
                               juce::String::fromUTF8 (sensorlink::textOf (foundGloves[i].serial_number).c_str()) + "]",
                           (int) i + 1);

    gloveList.setSelectedId (selected < 2 ? 1 : selected, juce::sendNotificationAsync);
}

void GenericBeginComponent::selectFile()
{
    FileChooserSpec spec;
    spec.title = "Load Firmware Hex File";
    spec.wildcard = "*.hex";

    const auto desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    spec.initialLocation = desktop.isDirectory() ? desktop : juce::File();

    FileChoosers::get().choose (
        spec,
        [page = juce::Component::SafePointer<GenericBeginComponent> (this)] (const juce::File& chosen)
        {
            if (page == nullptr || chosen == juce::File() || ! chosen.existsAsFile())
                return;

            const auto path = chosen.getFullPathName();
            page->wizard.setFirmwareFilePath (path);
            page->fileNameLabel.setText (fileNameOf (path), juce::dontSendNotification);
        });
}

void GenericBeginComponent::updateFirmware()
{
    const auto selected = gloveList.getSelectedId();
    std::shared_ptr<sensorlink::ConnectionConfig> config;

    if (selected > 0 && (std::size_t) selected <= foundGloves.size())
        config = sensorlink::makeConnectionConfigForSensorModule (foundGloves[(std::size_t) selected - 1]);

    if (config == nullptr)
    {
        wizard.showResult ("Could not read connection info");
        return;
    }

    // The update needs the glove's port to itself.
    scanner.reset();
    wizard.setConnectionConfig (std::move (config));
    wizard.showPage (OndoGloveFirmwareUpdater::updatingPage);
}

void GenericBeginComponent::resized()
{
    const auto page = getLocalBounds();
    const auto place = [&page] (juce::Component& c, juce::Rectangle<int> wanted)
    { c.setBounds (page.getIntersection (wanted)); };
    const auto width = page.getWidth();

    place (deviceCaption, { 0, 0, 100, 20 });
    place (gloveList, { 110, 0, width - 110, 20 });
    place (fileCaption, { 0, 30, 100, 20 });
    place (selectButton, { width - 60, 30, 60, 20 });
    place (fileNameLabel, { 110, 30, width - 60 - 10 - 110, 20 });
    place (updateButton, { (width - 120) / 2, 70, 120, 20 });
}
} // namespace FirmwareScreens
