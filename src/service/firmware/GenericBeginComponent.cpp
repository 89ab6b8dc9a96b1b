/*
 * Fills one combo box from two searches and turns the chosen item into what the updating page
 * needs. Each search result replaces its own list, and listChoices then rebuilds the box from
 * both, with ids running on from the gloves into the ports. updateFirmware undoes that numbering,
 * so the two must change together. A listed glove goes to the wizard as a connection
 * configuration, a waiting one as a conversation taken from the finder.
 */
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
    // A path without a separator comes back whole; "/fw/a.hex" gives "a.hex".
    return path.fromLastOccurrenceOf ("\\", false, false).fromLastOccurrenceOf ("/", false, false);
}
} // namespace

GenericBeginComponent::GenericBeginComponent (OndoGloveFirmwareUpdater& w, Engine& engineToAsk)
    : BeginPage (w),
      engine (engineToAsk)
{
    deviceCaption.setText ("Device: ", juce::dontSendNotification);
    deviceCaption.setJustificationType (juce::Justification::centredRight);
    fileCaption.setText ("Hex File: ", juce::dontSendNotification);
    fileCaption.setJustificationType (juce::Justification::centredRight);
    fileNameLabel.setText (OndoGloveFirmwareUpdater::firmwareFileName, juce::dontSendNotification);

    for (auto* c : std::initializer_list<juce::Component*> { &deviceCaption, &gloveList, &fileCaption, &fileNameLabel,
                                                             &selectButton, &updateButton })
        addAndMakeVisible (*c);

    // The id is 0 when nothing is chosen, which keeps the button off.
    gloveList.onChange = [this] { updateButton.setEnabled (gloveList.getSelectedId() > 0); };
    selectButton.onClick = [this] { selectFile(); };
    updateButton.onClick = [this] { updateFirmware(); };

    startLooking (*this, scanner, finder);
}

GenericBeginComponent::~GenericBeginComponent() = default;

void GenericBeginComponent::showDevices (const std::vector<SENSORLINK_Device>& devices)
{
    // A list still on its way when the user went on changes nothing any more.
    if (scanner == nullptr)
        return;

    foundGloves.clear();

    for (const auto& device : devices)
        if (makeConfigForUpdatableGlove (device) != nullptr)
            foundGloves.push_back (device);

    // The finder gets the ports of the whole device list, not just of the gloves kept above.
    finder->setSensorPorts (sensorPortsOf (devices));
    listChoices();
}

void GenericBeginComponent::showBootloaders (const std::vector<std::string>& ports)
{
    if (finder == nullptr)
        return;

    bootloaderPorts = ports;
    listChoices();
}

void GenericBeginComponent::listChoices()
{
    // A choice beyond the first survives a new list; a list too short for it leaves nothing chosen.
    const auto selected = gloveList.getSelectedId();
    // Clearing drops the selection, so it is read first. The notice is asynchronous: onChange runs
    // once the box is refilled and sees the final choice, not the empty moment between.
    gloveList.clear (juce::sendNotificationAsync);
    int id = 1;

    for (const auto& glove : foundGloves)
        gloveList.addItem (juce::String::fromUTF8 (sensorlink::textOf (glove.device_name).c_str()) + " [" +
                               juce::String::fromUTF8 (sensorlink::textOf (glove.serial_number).c_str()) + "]",
                           id++);

    for (const auto& port : bootloaderPorts)
        gloveList.addItem (describeWaitingGlove (port), id++);

    // With three items, 0 or 1 selects 1 and 3 stays 3; with only two left, 3 matches no item and
    // the selected id reads as 0.
    gloveList.setSelectedId (selected < 2 ? 1 : selected, juce::sendNotificationAsync);
}

void GenericBeginComponent::selectFile()
{
    FileChooserSpec spec;
    spec.title = "Load Firmware Hex File";
    spec.wildcard = "*.hex";

    spec.initialLocation = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);

    FileChoosers::of (engine).choose (
        spec,
        [page = juce::Component::SafePointer<GenericBeginComponent> (this)] (const juce::File& chosen)
        {
            // The answer may come after the page is gone, hence the safe pointer. An empty File,
            // or one that is not an existing file, leaves the earlier path and label as they were.
            if (page == nullptr || chosen == juce::File() || ! chosen.existsAsFile())
                return;

            const auto path = chosen.getFullPathName();
            page->wizard.setFirmwareFilePath (path);
            page->fileNameLabel.setText (fileNameOf (path), juce::dontSendNotification);
        });
}

void GenericBeginComponent::forgetWhatWasFound()
{
    // The list starts empty; the chosen image stays.
    foundGloves.clear();
    gloveList.clear (juce::dontSendNotification);
}

void GenericBeginComponent::updateFirmware()
{
    const auto selected = gloveList.getSelectedId();
    // With two gloves and one port, id 3 gives index 2, which is port 0. The port branch subtracts
    // only when the id is positive and the index is not below the number of gloves, so the
    // unsigned difference cannot wrap.
    const auto index = (std::size_t) juce::jmax (0, selected - 1);
    std::shared_ptr<sensorlink::ConnectionConfig> config;
    std::shared_ptr<BootloaderConversation> waiting;

    if (selected > 0 && index < foundGloves.size())
        config = sensorlink::makeConnectionConfigForSensorModule (foundGloves[index]);
    else if (selected > 0 && index - foundGloves.size() < bootloaderPorts.size() && finder != nullptr)
        waiting = finder->take (bootloaderPorts[index - foundGloves.size()]);

    if (config == nullptr && waiting == nullptr)
    {
        wizard.showResult ("Could not read connection info");
        return;
    }

    // The update needs the glove's port to itself.
    scanner.reset();
    // Not earlier, since taking the conversation above still needs the finder.
    finder.reset();
    // Both are set, the null one too, so nothing from an earlier try stays beside the new choice.
    wizard.setConnectionConfig (std::move (config));
    wizard.setBootloaderConversation (std::move (waiting));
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
    // Ends 10 short of the button: on a page 400 wide it covers 110 to 330, and the button starts
    // at 340.
    place (fileNameLabel, { 110, 30, width - 60 - 10 - 110, 20 });
    place (updateButton, { (width - 120) / 2, 70, 120, 20 });
}
} // namespace FirmwareScreens
