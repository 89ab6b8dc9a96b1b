#include "service/firmware/OndoGloveFirmwareUpdater.h"

#include "engine/KorvelEngine.h"
#include "platform/PrivateTemporaryFolder.h"
#include "service/firmware/DeviceSpecificBeginComponent.h"
#include "service/firmware/GenericBeginComponent.h"
#include "service/firmware/ResultComponent.h"
#include "service/firmware/UpdatingFirmwareComponent.h"
#include "ui/DialogWindowManager.h"
#include "ui/UserInterfaceServices.h"

namespace BinaryData
{
extern const char* const ondoGloveWristFirmware;
extern const int ondoGloveWristFirmwareSize;
} // namespace BinaryData

juce::MemoryBlock OndoGloveFirmwareUpdater::getCarriedFirmwareImage()
{
    return { BinaryData::ondoGloveWristFirmware, (size_t) BinaryData::ondoGloveWristFirmwareSize };
}

OndoGloveFirmwareUpdater::OndoGloveFirmwareUpdater (KorvelEngine& engineToUse, const juce::String& serialNumber,
                                                    const juce::String& currentFirmwareVersion)
    : WizardComponent (title, "published_with_changes_24px"),
      engine (engineToUse),
      clock (engine.getClock())
{
    // The update needs the glove's port, and the glove must not be reconnected underneath it.
    engineToUse.devices().disconnectAllGloves();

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

    if (serialNumber.isNotEmpty())
        addPage (beginPage, std::make_shared<FirmwareScreens::DeviceSpecificBeginComponent> (*this, serialNumber,
                                                                                             currentFirmwareVersion));
    else
        addPage (beginPage, std::make_shared<FirmwareScreens::GenericBeginComponent> (*this, engine));

    addPage (updatingPage, std::make_shared<FirmwareScreens::UpdatingFirmwareComponent> (*this));
    addPage (resultPage, std::make_shared<FirmwareScreens::ResultComponent> (*this));
    showPage (beginPage);
    setSize (width, height);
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

juce::DialogWindow* OndoGloveFirmwareUpdater::openInWindow (KorvelEngine& engine, const juce::String& serialNumber,
                                                            const juce::String& currentFirmwareVersion)
{
    return UserInterfaceServices::service<DialogWindowManager> (engine).openDialogWindow (
        title, new OndoGloveFirmwareUpdater (engine, serialNumber, currentFirmwareVersion));
}
