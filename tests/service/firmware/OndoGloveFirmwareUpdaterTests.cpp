/*
 * Follows the glove firmware wizard through its life: creation unpacks an image to disk and
 * disconnects the gloves, its pages report progress, and its destruction removes the image again.
 * The fixture supplies the engine, glove and serial number that the tests pass in. A wizard is
 * made directly or through the window interface, and in both cases the checks on deletion need the
 * file path taken while the wizard still exists.
 */
#include "service/firmware/DeviceSpecificBeginComponent.h"
#include "service/firmware/GenericBeginComponent.h"
#include "service/firmware/OndoGloveFirmwareUpdater.h"
#include "service/firmware/ResultComponent.h"
#include "support/ComponentImages.h"
#include "support/OndoGloveCommandTest.h"
#include "ui/DialogWindowManager.h"
#include "ui/UserInterface.h"
#include "ui/devices/WindowDeviceUserInterface.h"

#include <sys/stat.h>

using testing_support::OndoGloveCommandTest;

namespace
{
/** The texts of the current page's labels, in child order. */
juce::StringArray pageTexts (OndoGloveFirmwareUpdater& wizard)
{
    juce::StringArray texts;

    // Without a current page the array stays empty, so a contains check fails instead of crashing.
    if (auto* page = wizard.getCurrentPage())
        for (auto* child : page->getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                texts.add (label->getText());

    return texts;
}
} // namespace

using OndoGloveFirmwareUpdaterTest = OndoGloveCommandTest;

TEST_F (OndoGloveFirmwareUpdaterTest, TheWizardWritesTheCarriedImageIntoAFolderOfItsOwnAndClosingDeletesIt)
{
    const auto image = OndoGloveFirmwareUpdater::getCarriedFirmwareImage();
    ASSERT_GT (image.getSize(), 0u);
    EXPECT_TRUE (image.toString().startsWith (":")) << "Intel-HEX text";

    auto first = std::make_unique<OndoGloveFirmwareUpdater> (*engine, "", "");
    auto second = std::make_unique<OndoGloveFirmwareUpdater> (*engine, "", "");
    // Both paths are copied out now because the wizards that supply them are destroyed further
    // down.
    const juce::File file (first->getFirmwareFilePath());
    const juce::File otherFile (second->getFirmwareFilePath());

    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (file.getFileName(), "ondo-Glove-Wrist-Firmware-v1.3.2.hex");
    // Comparing whole memory blocks checks size and bytes, so a truncated file or one with
    // translated line endings would fail.
    juce::MemoryBlock written;
    ASSERT_TRUE (file.loadFileAsData (written));
    EXPECT_EQ (written, image);

    EXPECT_NE (file, otherFile) << "two wizards never share an image";
    EXPECT_NE (file.getParentDirectory(), juce::File::getSpecialLocation (juce::File::tempDirectory));
    struct stat folder
    {
    };
    // The mask drops the file type bits that st_mode also holds: a directory with mode 040700
    // leaves 0700.
    ASSERT_EQ (::stat (file.getParentDirectory().getFullPathName().toRawUTF8(), &folder), 0);
    EXPECT_EQ (folder.st_mode & 0777, 0700u) << "only the user reaches the image";

    // Destroying the wizard is the sole trigger here; the image and its folder must be gone as
    // soon as the destructor returns.
    first.reset();
    EXPECT_FALSE (file.exists());
    EXPECT_FALSE (file.getParentDirectory().exists());
    EXPECT_TRUE (otherFile.existsAsFile()) << "closing one wizard leaves the other's image alone";

    second.reset();
    EXPECT_FALSE (otherFile.getParentDirectory().exists());
}

TEST_F (OndoGloveFirmwareUpdaterTest, OpeningTheWizardDisconnectsEveryGlove)
{
    juce::ValueTree root ("KORVEL");
    manager().setProjectTree (root);
    // The root was made without children, so this lookup relies on setProjectTree having added the
    // device node. On an invalid tree the append would do nothing.
    root.getChildWithName (IDs::DEVICEMANGER).appendChild (glove->getTree(), nullptr);
    // A fatal assertion inside a helper ends just that helper, so the macro is needed to stop the
    // test here as well.
    ASSERT_NO_FATAL_FAILURE (connect());
    ASSERT_NE (glove->getConnection(), nullptr);

    {
        // A newer engine runs meanwhile: the gloves that let go are those of the engine the wizard was made with.
        const Engine newer;
        OndoGloveFirmwareUpdater wizard (*engine, serialNumber, "v1.3.1");

        // Checked while the wizard is still open, which shows that construction alone disconnects
        // the glove.
        EXPECT_EQ (glove->getConnectionState(), Glove::disconnected);
        EXPECT_EQ (glove->getConnection(), nullptr);
    }

    // Gives the manager an invalid tree in place of the test's local one before the test ends.
    manager().setProjectTree ({});
}

TEST_F (OndoGloveFirmwareUpdaterTest, ItsPagesNameTheGloveOrAnyGloveAndTheResultComesLast)
{
    OndoGloveFirmwareUpdater forGlove (*engine, serialNumber, "v1.3.1");
    EXPECT_EQ (forGlove.getWidth(), 480);
    EXPECT_EQ (forGlove.getHeight(), 170);
    EXPECT_EQ (forGlove.getResultText(), "Not started yet");
    EXPECT_EQ (forGlove.getConnectionConfig(), nullptr);
    // A serial number selects the device specific first page; the empty one further down selects
    // the generic page.
    ASSERT_NE (dynamic_cast<FirmwareScreens::DeviceSpecificBeginComponent*> (forGlove.getCurrentPage()), nullptr);
    EXPECT_TRUE (pageTexts (forGlove).contains (serialNumber));
    // The first version is the constructor argument, the second that of the carried image. A new
    // image means changing this text and the file names expected in this file.
    EXPECT_TRUE (pageTexts (forGlove).contains ("Your glove firmware will be updated from v1.3.1 to v1.3.2"))
        << pageTexts (forGlove).joinIntoString ("|");
    testing_support::saveTestImage (testing_support::renderComponent (forGlove), "OndoGloveFirmwareUpdater");

    OndoGloveFirmwareUpdater forAny (*engine, "", "");
    ASSERT_NE (dynamic_cast<FirmwareScreens::GenericBeginComponent*> (forAny.getCurrentPage()), nullptr);
    EXPECT_TRUE (pageTexts (forAny).contains ("ondo-Glove-Wrist-Firmware-v1.3.2.hex"));

    auto config = std::make_shared<sensorlink::UsbConnectionConfig> ("/dev/ttyACM0");
    forAny.setConnectionConfig (config);
    // Shared pointers compare by address, so the wizard must return this very object and not an
    // equal copy.
    EXPECT_EQ (forAny.getConnectionConfig(), config);

    forAny.showResult ("Could not read connection info");
    // Lets queued messages run before the page is examined.
    testing_support::pumpMessages();
    EXPECT_EQ (forAny.getResultText(), "Could not read connection info");
    EXPECT_NE (dynamic_cast<FirmwareScreens::ResultComponent*> (forAny.getCurrentPage()), nullptr);

    // The result text has three kinds of value: the initial "Not started yet", a failure reason,
    // or empty for success.
    forAny.showResult ({});
    EXPECT_TRUE (forAny.getResultText().isEmpty()) << "success";
}

TEST_F (OndoGloveFirmwareUpdaterTest, TheWindowInterfaceOpensTheWizardInItsToolWindow)
{
    WindowDeviceUserInterface windows ([this] (const juce::String& serial, const juce::String& version)
                                       { OndoGloveFirmwareUpdater::openInWindow (*engine, serial, version); });
    windows.openFirmwareUpdater (serialNumber, "v1.2.0");

    auto& opened = UserInterface::serviceOf<DialogWindowManager> (*engine)->getWindows();
    ASSERT_FALSE (opened.isEmpty());
    // A SafePointer turns null when its component is deleted, which is what the wait at the end of
    // the test watches for.
    juce::Component::SafePointer<juce::DialogWindow> window (opened.getLast().getComponent());
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Ondo Glove Firmware Update");
    auto* wizard = dynamic_cast<OndoGloveFirmwareUpdater*> (window->getContentComponent());
    ASSERT_NE (wizard, nullptr);
    const juce::File image (wizard->getFirmwareFilePath());
    EXPECT_TRUE (image.existsAsFile());

    // Leaving the modal state does not delete the window on the spot, so the message loop has to
    // run until the pointer clears; the image can be checked after that.
    window->exitModalState (0);
    ASSERT_TRUE (testing_support::runMessageLoopUntil ([&] { return window == nullptr; }));
    EXPECT_FALSE (image.exists()) << "closing the window deletes the image";
}
