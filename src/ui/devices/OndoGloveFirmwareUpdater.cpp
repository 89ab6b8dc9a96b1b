#include "ui/devices/OndoGloveFirmwareUpdater.h"

#include "devices/DeviceManager.h"
#include "devices/gloves/OndoGlove.h"
#include "platform/PrivateTemporaryFolder.h"
#include "ui/look/Labels.h"

namespace BinaryData
{
extern const char* const ondoGloveWristFirmware;
extern const int ondoGloveWristFirmwareSize;
} // namespace BinaryData

namespace
{
/** A page of text, until the pages of the service tools take their place; it can read its text when shown. */
class TextPage final : public juce::Component
{
public:
    explicit TextPage (std::function<juce::String()> textWhenShown) : makeText (std::move (textWhenShown))
    {
        text.setFont (juce::Font (14.0f));
        text.setJustificationType (juce::Justification::centred);
        text.setText (makeText(), juce::dontSendNotification);
        addAndMakeVisible (text);
    }

    void handleCommandMessage (int commandId) override
    {
        if (commandId == WizardComponent::pageShownCommand)
            text.setText (makeText(), juce::dontSendNotification);
    }

    void resized() override { text.setBounds (getLocalBounds()); }

private:
    std::function<juce::String()> makeText;
    RegularLabel text;
};
} // namespace

juce::MemoryBlock OndoGloveFirmwareUpdater::getCarriedFirmwareImage()
{
    return { BinaryData::ondoGloveWristFirmware, (size_t) BinaryData::ondoGloveWristFirmwareSize };
}

OndoGloveFirmwareUpdater::OndoGloveFirmwareUpdater (const juce::String& serialNumber,
                                                    const juce::String& currentFirmwareVersion)
    : WizardComponent (title, "published_with_changes_24px")
{
    // The update needs the glove's port, and the glove must not be reconnected underneath it.
    if (auto* devices = DeviceManager::getInstanceWithoutCreating())
        devices->disconnectAllGloves();

    // A folder of this wizard's own: another wizard's closing cannot delete the image this one flashes, and no
    // other user can put an image of their own in its place.
    firmwareFolder = createPrivateTemporaryFolder ("korvel-glove-firmware-");

    if (firmwareFolder.isDirectory())
    {
        firmwareFile = firmwareFolder.getChildFile (firmwareFileName);
        const auto image = getCarriedFirmwareImage();

        // An update page finds a missing image itself and says so.
        if (! firmwareFile.replaceWithData (image.getData(), image.getSize()))
            std::cerr << "Korvel: cannot write " << firmwareFile.getFullPathName() << std::endl;

        firmwareFilePath = firmwareFile.getFullPathName();
    }

    const auto begin = serialNumber.isNotEmpty()
                           ? "Your glove firmware will be updated from " + currentFirmwareVersion + " to " +
                                 OndoGlove::carriedFirmwareVersion + "\n\nPlease connect the glove by USB"
                           : juce::String ("Please connect the glove you want to update by USB");

    addPage (beginPage, std::make_shared<TextPage> ([begin] { return begin; }));
    addPage (updatingPage,
             std::make_shared<TextPage> ([] { return juce::String ("Updating the glove's firmware..."); }));
    addPage (resultPage,
             std::make_shared<TextPage> (
                 [this]
                 { return resultText.isEmpty() ? juce::String ("The glove's firmware was updated") : resultText; }));
    showPage (beginPage);
    setSize (480, 170);
}

OndoGloveFirmwareUpdater::~OndoGloveFirmwareUpdater()
{
    if (firmwareFile.existsAsFile())
        firmwareFile.deleteFile();

    // Only the folder this wizard made, and only once it is empty.
    if (firmwareFolder.isDirectory())
        firmwareFolder.deleteFile();
}

void OndoGloveFirmwareUpdater::showResult (const juce::String& text)
{
    resultText = text;
    showPage (resultPage);
}
