#include "service/firmware/DeviceSpecificBeginComponent.h"
#include "service/firmware/GenericBeginComponent.h"
#include "service/firmware/OndoGloveFirmwareUpdater.h"
#include "service/firmware/ResultComponent.h"
#include "service/firmware/UpdatingFirmwareComponent.h"
#include "support/ComponentImages.h"
#include "support/OndoGloveCommandTest.h"
#include "support/ScriptedFileChoosers.h"
#include "support/TemporaryFolder.h"
#include "support/bootloader/PseudoTerminalBootloader.h"
#include "support/firmware/FirmwareUpdateTestSupport.h"

#include <thread>

using namespace firmware_test;
using FirmwareScreens::DeviceSpecificBeginComponent;
using FirmwareScreens::GenericBeginComponent;
using FirmwareScreens::ResultComponent;
using FirmwareScreens::UpdatingFirmwareComponent;
using testing_support::findChild;
using testing_support::pumpMessages;
using testing_support::runMessageLoopUntil;
using Library = FakeSensorLinkLibrary;

namespace
{
// How long a whole pass may take on a busy machine: the glove's answer, the boot loader's hello and the writing.
constexpr int passTimeoutMs = 60000;

SENSORLINK_Device serialDevice (const std::string& name, const std::string& serial, const std::string& port)
{
    auto device = Library::deviceOfType (SENSORLINK_ConnectionTypeSerial, name, serial);
    sensorlink::copyToTextField (port, device.serial_connection_config.port_name);
    return device;
}

/** The port a configuration reaches, for USB and serial ones; empty for none. */
std::string portOf (const std::shared_ptr<sensorlink::ConnectionConfig>& config)
{
    if (auto* usb = dynamic_cast<sensorlink::UsbConnectionConfig*> (config.get()))
        return "usb " + sensorlink::textOf (usb->port_name);

    if (auto* serial = dynamic_cast<sensorlink::SerialConnectionConfig*> (config.get()))
        return "serial " + sensorlink::textOf (serial->port_name);

    return {};
}

/** The texts of a page's labels, in child order. */
juce::StringArray labelTexts (juce::Component& page)
{
    juce::StringArray texts;

    for (auto* child : page.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            texts.add (label->getText());

    return texts;
}

IconComponent* findIcon (juce::Component& page, const juce::String& name)
{
    for (auto* child : page.getChildren())
        if (auto* icon = dynamic_cast<IconComponent*> (child); icon != nullptr && icon->getIconName() == name)
            return icon;

    return nullptr;
}

juce::StringArray itemTexts (juce::ComboBox& box)
{
    juce::StringArray texts;

    for (int i = 0; i < box.getNumItems(); ++i)
        texts.add (box.getItemText (i));

    return texts;
}

/**
    The firmware wizard with the port scanner and the port names played and
    the glove's connection made by the real sensor connection library; the
    icons are the installed ones, and the message thread's timers run on the
    manual clock.
*/
class FirmwareWizardTest : public testing_support::OndoGloveCommandTest
{
protected:
    template <typename Page>
    static Page& currentPage (OndoGloveFirmwareUpdater& wizard)
    {
        auto* page = dynamic_cast<Page*> (wizard.getCurrentPage());

        if (page == nullptr)
            throw std::runtime_error ("the wizard shows another page");

        return *page;
    }

    /** The scanner's list arrives from its thread and is looked at on the message thread. */
    void scan (std::vector<SENSORLINK_Device> devices)
    {
        library.scan (std::move (devices));
        pumpMessages();
    }

    static void click (juce::Component& page, const juce::String& buttonText)
    {
        auto* button = findChild<juce::TextButton> (page, buttonText);
        ASSERT_NE (button, nullptr) << buttonText;
        button->triggerClick();
        pumpMessages();
    }

    /** Pages slide for a quarter of a second; a picture is taken once they are still. */
    static void saveImage (OndoGloveFirmwareUpdater& wizard, const juce::String& name)
    {
        ASSERT_TRUE (runMessageLoopUntil ([&] { return ! wizard.getAnimator().isAnimating(); }));
        testing_support::saveTestImage (testing_support::renderComponent (wizard), name);
    }

    juce::String writeImageFile (const juce::String& name = "glove-firmware.hex") const
    {
        const auto file = files.getChildFile (name);
        file.replaceWithText (bootloader_test::hexText (firmwareImage()));
        return file.getFullPathName();
    }

    /** Waits until the update's thread has ended and everything it posted has been shown. */
    static bool waitForPass (OndoGloveFirmwareUpdater& wizard)
    {
        const bool ended = runMessageLoopUntil (
            [&]
            {
                auto* page = dynamic_cast<UpdatingFirmwareComponent*> (wizard.getCurrentPage());
                return page == nullptr || ! page->isUpdateRunning();
            },
            passTimeoutMs);
        pumpMessages();
        return ended;
    }

    /** "Update Firmware" on the begin page, through to the result of a pass that writes the image. */
    void updateToSuccess (OndoGloveFirmwareUpdater& wizard, juce::Component& begin)
    {
        click (begin, "Update Firmware");
        auto& updating = currentPage<UpdatingFirmwareComponent> (wizard);
        ASSERT_TRUE (waitForPass (wizard));
        EXPECT_EQ (updating.getProgressText(), "Update Complete");
        advance (1000);
        EXPECT_EQ (wizard.getResultText(), "");
    }

    /**
        After a refused pass: "Try Again" offers the glove waiting in its boot
        loader, which takes the right image in the one conversation it has
        answered.
    */
    template <typename Glove>
    void tryAgainWithTheRightImage (OndoGloveFirmwareUpdater& wizard, juce::Component& begin, Glove& glove,
                                    const juce::String& right)
    {
        click (*wizard.getCurrentPage(), "Try Again");
        ASSERT_EQ (wizard.getCurrentPage(), &begin);
        scan ({});
        ASSERT_TRUE (offersWaitingGlove (begin, glove.getPortName())) << offeredOn (begin).joinIntoString ("|");

        wizard.setFirmwareFilePath (right);
        updateToSuccess (wizard, begin);

        glove.withBootloader (
            [] (SimulatedBootloader& b)
            {
                EXPECT_EQ (b.getHellosAnswered(), 1) << "one conversation";
                EXPECT_TRUE (b.getMainFlash() == expectedMainFlash());
            });
    }

    /** What a begin page offers: its lines and, on the page for any glove, its choices. */
    static juce::StringArray offeredOn (juce::Component& begin)
    {
        auto texts = labelTexts (begin);

        if (auto* box = findChild<juce::ComboBox> (begin))
            texts.addArray (itemTexts (*box));

        return texts;
    }

    /** Waits until the begin page offers the glove waiting in its boot loader on the port. */
    static bool offersWaitingGlove (juce::Component& begin, const std::string& port)
    {
        const auto waiting = "Glove waiting in its boot loader on " + juce::String (port);
        return runMessageLoopUntil ([&] { return offeredOn (begin).contains (waiting); }, passTimeoutMs);
    }

    testing_support::TemporaryFolder files;
};

// The wizard for the glove, and the wizard for any glove.
const struct
{
    const char* page;
    const char* serial;
} beginPages[] = { { "the glove's own page", testing_support::OndoGloveCommandTest::serialNumber },
                   { "the page for any glove", "" } };
} // namespace

TEST_F (FirmwareWizardTest, TheGlovesOwnPageWaitsForThatGloveOnUsbOrASerialPort)
{
    OndoGloveFirmwareUpdater wizard (*engine, serialNumber, "v1.3.1");
    auto& page = currentPage<DeviceSpecificBeginComponent> (wizard);
    auto* button = findChild<juce::TextButton> (page, "Update Firmware");
    auto *tick = findIcon (page, "task_alt_24px"), *cross = findIcon (page, "cancel_24px");
    ASSERT_TRUE (button != nullptr && tick != nullptr && cross != nullptr);

    EXPECT_TRUE (button->isEnabled()) << "until the first list arrives";
    EXPECT_FALSE (tick->isVisible());
    EXPECT_TRUE (cross->isVisible());
    EXPECT_TRUE (labelTexts (page).contains ("Please connect the glove by USB"));
    EXPECT_TRUE (page.isScanning());

    const std::string glove = "Ondo Glove Left";
    const struct
    {
        const char* what;
        std::vector<SENSORLINK_Device> devices;
        std::string reached; // empty: the glove is not there
    } cases[] = {
        { "the glove on USB", { Library::usbDevice (glove, serialNumber, "/dev/ttyACM3") }, "usb /dev/ttyACM3" },
        { "another glove", { Library::usbDevice (glove, "OG-2025-0043", "/dev/ttyACM1") }, "" },
        { "the glove by Bluetooth only",
          { Library::deviceOfType (SENSORLINK_ConnectionTypeBluetooth, glove, serialNumber) },
          "" },
        { "its serial number in lower case", { Library::usbDevice (glove, "og-2025-0042", "/dev/ttyACM3") }, "" },
        { "names that do not begin with it",
          { Library::usbDevice ("My Ondo Glove", serialNumber, "/dev/ttyACM3"),
            Library::usbDevice ("ondo glove left", serialNumber, "/dev/ttyACM4") },
          "" },
        { "the glove on a serial port",
          { serialDevice ("Ondo Glove Right", serialNumber, "/dev/ttyS4") },
          "serial /dev/ttyS4" },
        { "two of it, the first in scan order",
          { Library::usbDevice ("Sensor Module", serialNumber, "/dev/ttyACM2"),
            Library::usbDevice (glove, serialNumber, "/dev/ttyACM5"),
            Library::usbDevice (glove, serialNumber, "/dev/ttyACM6") },
          "usb /dev/ttyACM5" },
        { "an empty list", {}, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        scan (c.devices);
        const bool found = ! c.reached.empty();

        EXPECT_EQ (portOf (wizard.getConnectionConfig()), c.reached);
        EXPECT_EQ (button->isEnabled(), found);
        EXPECT_EQ (tick->isVisible(), found);
        EXPECT_EQ (cross->isVisible(), ! found);
        EXPECT_TRUE (labelTexts (page).contains (found ? "Glove connected by USB" : "Please connect the glove by USB"));

        if (c.reached == "usb /dev/ttyACM3")
            saveImage (wizard, "FirmwareUpdateBeginForGlove");
    }
}

TEST_F (FirmwareWizardTest, ThePagesAreLaidOutInRowsThatFitTheWizard)
{
    OndoGloveFirmwareUpdater forGlove (*engine, serialNumber, "v1.3.1");
    auto& glovePage = currentPage<DeviceSpecificBeginComponent> (forGlove);
    ASSERT_EQ (glovePage.getBounds(), juce::Rectangle<int> (24, 47, 432, 99)) << "the wizard's page area";

    juce::Label* labels[4] = {};
    int n = 0;

    for (auto* child : glovePage.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && n < 4)
            labels[n++] = label;

    ASSERT_EQ (n, 4);
    const std::pair<juce::Component*, juce::Rectangle<int>> gloveRows[] = {
        { labels[0], { 0, 0, 140, 20 } },   // "Serial Number:"
        { labels[1], { 150, 0, 282, 20 } }, // the serial number, to the right edge
        { findIcon (glovePage, "task_alt_24px"), { 120, 30, 20, 20 } },
        { findIcon (glovePage, "cancel_24px"), { 120, 30, 20, 20 } },
        { labels[3], { 150, 30, 282, 20 } },                                                  // the status line
        { labels[2], { 150, 60, 282, 20 } },                                                  // the version sentence
        { findChild<juce::TextButton> (glovePage, "Update Firmware"), { 150, 79, 120, 20 } }, // whole, at the bottom
    };

    for (auto& [component, expected] : gloveRows)
    {
        ASSERT_NE (component, nullptr);
        EXPECT_EQ (component->getBounds(), expected) << component->getBounds().toString();
    }

    EXPECT_EQ (labels[0]->getText(), "Serial Number:");
    EXPECT_EQ (labels[0]->getJustificationType(), juce::Justification::centredRight);

    // Given the room, the button sits 100 pixels down.
    glovePage.setSize (432, 200);
    EXPECT_EQ (findChild<juce::TextButton> (glovePage, "Update Firmware")->getBounds(),
               juce::Rectangle<int> (150, 100, 120, 20));

    OndoGloveFirmwareUpdater forAny (*engine, "", "");
    auto& anyPage = currentPage<GenericBeginComponent> (forAny);
    const std::pair<juce::Component*, juce::Rectangle<int>> anyRows[] = {
        { findChild<juce::ComboBox> (anyPage), { 110, 0, 322, 20 } },
        { findChild<juce::TextButton> (anyPage, "Select"), { 372, 30, 60, 20 } },
        { findChild<juce::TextButton> (anyPage, "Update Firmware"), { 156, 70, 120, 20 } },
    };

    for (auto& [component, expected] : anyRows)
    {
        ASSERT_NE (component, nullptr);
        EXPECT_EQ (component->getBounds(), expected) << component->getBounds().toString();
    }

    EXPECT_EQ (labelTexts (anyPage),
               juce::StringArray ({ "Device: ", "Hex File: ", "ondo-Glove-Wrist-Firmware-v1.3.2.hex" }));

    for (auto* child : anyPage.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child);
            label != nullptr && label->getText() != "Hex File: " && label->getText() != "Device: ")
        {
            EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (110, 30, 252, 20)) << "up to 10 pixels before Select";
        }

    UpdatingFirmwareComponent updating (forAny);
    updating.setSize (432, 99);
    EXPECT_EQ (findIcon (updating, "sync_24px")->getBounds(), juce::Rectangle<int> (201, 10, 30, 30));
    EXPECT_EQ (findChild<juce::ProgressBar> (updating)->getBounds(), juce::Rectangle<int> (10, 57, 412, 24));
}

TEST_F (FirmwareWizardTest, TheAnyGlovePageListsTheWiredGlovesAndKeepsAChoiceBeyondTheFirst)
{
    OndoGloveFirmwareUpdater wizard (*engine, "", "");
    auto& page = currentPage<GenericBeginComponent> (wizard);
    auto* box = findChild<juce::ComboBox> (page);
    auto* button = findChild<juce::TextButton> (page, "Update Firmware");
    ASSERT_TRUE (box != nullptr && button != nullptr);
    EXPECT_TRUE (button->isEnabled()) << "until the first list arrives";

    const auto left = Library::usbDevice ("Ondo Glove Left", "OG-1", "/dev/ttyACM0");
    const auto right = serialDevice ("Ondo Glove Right", "OG-3", "/dev/ttyS1");
    const auto third = Library::usbDevice ("Ondo Glove Spare", "OG-4", "/dev/ttyACM7");
    const auto byBluetooth = Library::deviceOfType (SENSORLINK_ConnectionTypeBluetooth, "Ondo Glove Right", "OG-2");
    const auto module = Library::usbDevice ("Sensor Module", "SM-1", "/dev/ttyACM1");

    const struct
    {
        const char* what;
        std::vector<SENSORLINK_Device> devices;
        int userChoice; // 0: none
        juce::StringArray items;
        int selected;
    } steps[] = {
        { "gloves among other devices",
          { left, byBluetooth, module, right },
          0,
          { "Ondo Glove Left [OG-1]", "Ondo Glove Right [OG-3]" },
          1 },
        { "the user picks the second",
          { left, byBluetooth, module, right },
          2,
          { "Ondo Glove Left [OG-1]", "Ondo Glove Right [OG-3]" },
          2 },
        { "a longer list keeps it",
          { left, right, third },
          0,
          { "Ondo Glove Left [OG-1]", "Ondo Glove Right [OG-3]", "Ondo Glove Spare [OG-4]" },
          2 },
        { "a list too short for it", { third }, 0, { "Ondo Glove Spare [OG-4]" }, 0 },
        { "an empty list", {}, 0, {}, 0 },
        { "gloves again", { right, left }, 0, { "Ondo Glove Right [OG-3]", "Ondo Glove Left [OG-1]" }, 1 },
    };

    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.what);

        if (s.userChoice > 0)
            box->setSelectedId (s.userChoice, juce::sendNotificationAsync);
        else
            scan (s.devices);

        pumpMessages();
        EXPECT_EQ (itemTexts (*box), s.items);
        EXPECT_EQ (box->getSelectedId(), s.selected);
        EXPECT_EQ (button->isEnabled(), s.selected > 0);
        EXPECT_EQ (page.getFoundGloves().size(), (std::size_t) s.items.size());
    }

    saveImage (wizard, "FirmwareUpdateBeginForAnyGlove");
}

TEST_F (FirmwareWizardTest, UpdateFirmwareGoesOnWithTheChosenGloveOrSaysItHasNone)
{
    const auto left = Library::usbDevice ("Ondo Glove Left", "OG-1", "/dev/korvel-no-glove-1");
    const auto right = serialDevice ("Ondo Glove Right", "OG-3", "/dev/korvel-no-glove-3");
    const auto image = writeImageFile();

    // Nothing found or chosen yet: the result page says so at once.
    for (const auto* serial : { "", serialNumber })
    {
        SCOPED_TRACE (serial);
        OndoGloveFirmwareUpdater wizard (*engine, serial, "v1.3.1");
        click (*wizard.getCurrentPage(), "Update Firmware");
        EXPECT_EQ (wizard.getResultText(), "Could not read connection info");
        EXPECT_NE (dynamic_cast<ResultComponent*> (wizard.getCurrentPage()), nullptr);
    }

    // The chosen glove: the scanner stops, the glove is kept and the update starts, here on a port that is not there.
    OndoGloveFirmwareUpdater wizard (*engine, "", "");
    auto& page = currentPage<GenericBeginComponent> (wizard);
    wizard.setFirmwareFilePath (image);
    scan ({ left, right });
    findChild<juce::ComboBox> (page)->setSelectedId (2, juce::sendNotificationAsync);
    pumpMessages();
    click (page, "Update Firmware");

    EXPECT_FALSE (page.isScanning());
    EXPECT_EQ (portOf (wizard.getConnectionConfig()), "serial /dev/korvel-no-glove-3");
    // The update has started: its page shows, or already the result it came to on the missing port (below).
    EXPECT_TRUE (dynamic_cast<UpdatingFirmwareComponent*> (wizard.getCurrentPage()) != nullptr ||
                 dynamic_cast<ResultComponent*> (wizard.getCurrentPage()) != nullptr);

    scan ({ left });
    EXPECT_EQ (portOf (wizard.getConnectionConfig()), "serial /dev/korvel-no-glove-3") << "a late list changes nothing";

    ASSERT_TRUE (waitForPass (wizard));
    EXPECT_EQ (wizard.getResultText(), "Unable to open connection.");
}

TEST_F (FirmwareWizardTest, SelectTakesAnExistingHexFileAndShowsItsName)
{
    ScriptedFileChoosers choosers { *engine };
    OndoGloveFirmwareUpdater wizard (*engine, "", "");
    auto& page = currentPage<GenericBeginComponent> (wizard);
    const auto carried = wizard.getFirmwareFilePath();
    const auto chosen = writeImageFile ("my firmware.hex");

    const struct
    {
        const char* what;
        juce::File answer;
        juce::String path, shown;
    } cases[] = {
        { "cancelled", {}, carried, "ondo-Glove-Wrist-Firmware-v1.3.2.hex" },
        { "a folder", files.get(), carried, "ondo-Glove-Wrist-Firmware-v1.3.2.hex" },
        { "a file that is gone", files.getChildFile ("gone.hex"), carried, "ondo-Glove-Wrist-Firmware-v1.3.2.hex" },
        { "a hex file", juce::File (chosen), chosen, "my firmware.hex" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        choosers.answerWith = c.answer;
        click (page, "Select");

        EXPECT_EQ (wizard.getFirmwareFilePath(), c.path);
        EXPECT_TRUE (labelTexts (page).contains (c.shown)) << labelTexts (page).joinIntoString ("|");
    }

    ASSERT_EQ (choosers.asked.size(), std::size (cases));
    EXPECT_EQ (choosers.asked[0].title, "Load Firmware Hex File");
    EXPECT_EQ (choosers.asked[0].wildcard, "*.hex");
    EXPECT_FALSE (choosers.asked[0].saving);
    EXPECT_EQ (choosers.asked[0].initialLocation, juce::File::getSpecialLocation (juce::File::userDesktopDirectory));
}

TEST_F (FirmwareWizardTest, EachStepMovesTheBarAFifthOfTheWayLeftAndTheLastFillsIt)
{
    OndoGloveFirmwareUpdater wizard (*engine, "", "");
    UpdatingFirmwareComponent page (wizard);
    EXPECT_EQ (page.getProgress(), 0.0);

    const struct
    {
        const char* text;
        bool complete;
        double progress;
    } steps[] = {
        { "Opening Connection", false, 0.2 },
        { "Sending Bootloader Command", false, 0.36 },
        { "Waiting For Bootloader Mode", false, 0.488 },
        { "Attempting Upload on /dev/ttyUSB0", false, 0.5904 },
        { "Update Complete", true, 1.0 },
    };

    for (const auto& s : steps)
    {
        // From another thread, as the update's: it arrives as a message.
        std::thread ([&] { page.updateProgress (s.text, s.complete); }).join();
        EXPECT_NE (page.getProgressText(), s.text) << "not before the message thread has it";
        pumpMessages();
        EXPECT_NEAR (page.getProgress(), s.progress, 1e-12) << s.text;
        EXPECT_EQ (page.getProgressText(), s.text);
    }
}

TEST_F (FirmwareWizardTest, AnUpdateWithoutAnImageFileEndsAtOnce)
{
    const struct
    {
        const char* what;
        juce::String path;
        juce::String result;
    } cases[] = {
        { "no path", {}, "Firmware update file was not valid: no file was chosen." },
        { "a file that is gone", files.getChildFile ("gone.hex").getFullPathName(),
          "Firmware update file was not valid: there is no file at that path." },
        { "a folder", files.get().getFullPathName(),
          "Firmware update file was not valid: it is a folder, not a file." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        OndoGloveFirmwareUpdater wizard (*engine, serialNumber, "v1.3.1");
        wizard.setConnectionConfig (std::make_shared<sensorlink::UsbConnectionConfig> ("/dev/korvel-no-glove"));
        wizard.setFirmwareFilePath (c.path);
        wizard.showPage (OndoGloveFirmwareUpdater::updatingPage);
        auto& updating = currentPage<UpdatingFirmwareComponent> (wizard);
        pumpMessages();

        EXPECT_FALSE (updating.isUpdateRunning()) << "no thread was started";
        EXPECT_EQ (updating.getProgressText(), "") << "no step was taken";
        EXPECT_EQ (wizard.getResultText(), c.result);
        ASSERT_NE (dynamic_cast<ResultComponent*> (wizard.getCurrentPage()), nullptr);

        // The page has a way on: back to the first page, where another image can be chosen.
        click (*wizard.getCurrentPage(), "Try Again");
        EXPECT_NE (dynamic_cast<DeviceSpecificBeginComponent*> (wizard.getCurrentPage()), nullptr);
    }
}

// The whole update on the simulators: the 2025 glove on a pseudo-terminal, reached through the sensor connection
// library, restarts into its boot loader on the same terminal, and the boot-loader host writes the chosen image.
TEST_F (FirmwareWizardTest, AFullUpdateLeavesTheChosenImageInTheGlovesFlash)
{
    SimulatedUpdatableGlove glove;
    HeldPause pause (false);
    ScriptedFileChoosers choosers { *engine };
    library.setPortNames ({ "Bluetooth-Incoming-Port", "/dev/korvel-no-such-port", glove.getPortName() });

    OndoGloveFirmwareUpdater wizard (*engine, "", "");
    auto& begin = currentPage<GenericBeginComponent> (wizard);
    scan ({ Library::usbDevice ("Ondo Glove Right", "OG-2025-0042", glove.getPortName()) });
    choosers.answerWith = juce::File (writeImageFile());
    click (begin, "Select");
    saveImage (wizard, "FirmwareUpdateBegin");

    click (begin, "Update Firmware");
    auto& updating = currentPage<UpdatingFirmwareComponent> (wizard);
    // The pass names the wait before it begins it: on a slow machine (under the sanitizer) the text shows first.
    ASSERT_TRUE (runMessageLoopUntil (
        [&] { return updating.getProgressText() == "Waiting For Bootloader Mode" && ! pause.requests().empty(); },
        passTimeoutMs));
    EXPECT_NEAR (updating.getProgress(), 0.488, 1e-12);
    EXPECT_TRUE (glove.getGlove().isInBootloader()) << "it answered the command and restarted";
    EXPECT_EQ (pause.requests(), std::vector<int> { 5000 });
    saveImage (wizard, "FirmwareUpdateProgress");

    pause.open();
    ASSERT_TRUE (waitForPass (wizard));
    EXPECT_EQ (updating.getProgressText(), "Update Complete");
    EXPECT_EQ (updating.getProgress(), 1.0);

    // The result follows a second later.
    advance (999);
    EXPECT_EQ (wizard.getCurrentPage(), &updating);
    advance (1);
    auto* result = dynamic_cast<ResultComponent*> (wizard.getCurrentPage());
    ASSERT_NE (result, nullptr);
    EXPECT_EQ (wizard.getResultText(), "");
    EXPECT_EQ (result->getButton().getButtonText(), "Close");
    saveImage (wizard, "FirmwareUpdateResult");

    glove.withBootloader ([] (SimulatedBootloader& b) { EXPECT_TRUE (b.getMainFlash() == expectedMainFlash()); });
}

TEST_F (FirmwareWizardTest, WithNoPortToTryTheGloveIsLeftInItsBootLoaderAndTheUpdateFails)
{
    SimulatedUpdatableGlove glove (firmware_test::gloveOptions (serialNumber));
    HeldPause pause;
    library.setPortNames ({ "Bluetooth-Incoming-Port" });

    OndoGloveFirmwareUpdater wizard (*engine, serialNumber, "v1.3.1");
    wizard.setFirmwareFilePath (writeImageFile());
    scan ({ Library::usbDevice ("Ondo Glove Right", serialNumber, glove.getPortName()) });
    click (*wizard.getCurrentPage(), "Update Firmware");
    ASSERT_TRUE (waitForPass (wizard));

    EXPECT_EQ (wizard.getResultText(), "Firmware update failed: no serial port to reach the glove on.");
    EXPECT_NE (dynamic_cast<ResultComponent*> (wizard.getCurrentPage()), nullptr);
    EXPECT_TRUE (glove.getGlove().isInBootloader());
    saveImage (wizard, "FirmwareUpdateResultFailed");
}

TEST_F (FirmwareWizardTest, ClosingTheWizardDuringAnUpdateLetsThePassEndWithoutIt)
{
    SimulatedUpdatableGlove glove (firmware_test::gloveOptions (serialNumber));
    HeldPause pause (false);
    library.setPortNames ({ glove.getPortName() });

    auto wizard = std::make_unique<OndoGloveFirmwareUpdater> (*engine, serialNumber, "v1.3.1");
    wizard->setFirmwareFilePath (writeImageFile());
    scan ({ Library::usbDevice ("Ondo Glove Right", serialNumber, glove.getPortName()) });
    click (*wizard->getCurrentPage(), "Update Firmware");
    auto& updating = currentPage<UpdatingFirmwareComponent> (*wizard);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return updating.getProgressText() == "Waiting For Bootloader Mode"; },
                                      passTimeoutMs));

    // The pass is held in its wait: closing gives up on it after three seconds and leaves it to finish.
    wizard.reset();
    pause.open();
    UpdatingFirmwareComponent::waitForUnfinishedUpdates();
    pumpMessages(); // its last reports find no page

    glove.withBootloader ([] (SimulatedBootloader& b) { EXPECT_TRUE (b.getMainFlash() == expectedMainFlash()); });
}

// A write cut off half way (the cable pulled) leaves the glove in its boot loader with half an image: the glove's own
// page, or the page for any glove, opened again finds it waiting there (it no longer answers as a glove) and finishes
// the write.
TEST_F (FirmwareWizardTest, AnUpdateCutOffHalfWayIsFinishedFromTheWizardAndTheWholeImageIsInFlash)
{
    const auto image = writeImageFile();
    const struct
    {
        const char* page;
        const char* serial; // the wizard's glove; empty for the page for any glove
        const char* picture;
    } finishers[] = {
        { "the glove's own page", serialNumber, "FirmwareUpdateBeginWaitingInBootLoader" },
        { "the page for any glove", "", "FirmwareUpdateBeginForAnyGloveWaitingInBootLoader" },
    };

    for (const auto& f : finishers)
    {
        SCOPED_TRACE (f.page);
        SimulatedUpdatableGlove glove (firmware_test::gloveOptions (serialNumber));
        HeldPause pause;
        library.setPortNames ({ glove.getPortName() });

        // Pages 0, 2 and the one of the application's vector, eight rows each: the boot loader goes after twelve
        // rows.
        glove.withBootloader ([] (SimulatedBootloader& b) { b.stopAfterRows (12); });

        {
            OndoGloveFirmwareUpdater wizard (*engine, serialNumber, "v1.3.1");
            wizard.setFirmwareFilePath (image);
            scan ({ Library::usbDevice ("Ondo Glove Right", serialNumber, glove.getPortName()) });
            click (*wizard.getCurrentPage(), "Update Firmware");
            ASSERT_TRUE (waitForPass (wizard));

            EXPECT_EQ (wizard.getResultText(), "Firmware update failed: the glove stopped answering on " +
                                                   juce::String (glove.getPortName()) +
                                                   " after 1 of 3 pages. Open the update again to finish it.");
            saveImage (wizard, "FirmwareUpdateCutOff");
        }

        const auto writtenBefore = glove.withBootloader ([] (SimulatedBootloader& b) { return b.getWrittenRows(); });
        EXPECT_EQ (writtenBefore, 12);
        glove.withBootloader ([] (SimulatedBootloader& b) { EXPECT_FALSE (b.getMainFlash() == expectedMainFlash()); });

        // Switched off and on again, the glove starts in its boot loader: the application is half written.
        glove.withBootloader ([] (SimulatedBootloader& b) { b.restart(); });

        OndoGloveFirmwareUpdater wizard (*engine, f.serial, "v1.3.1");
        auto& begin = *wizard.getCurrentPage();
        wizard.setFirmwareFilePath (image);
        scan ({});

        // The glove's own page tells it in a line of its own, the page for any glove among its choices.
        const auto offered = [&begin]
        {
            auto texts = labelTexts (begin);

            if (auto* box = findChild<juce::ComboBox> (begin))
                texts.addArray (itemTexts (*box));

            return texts;
        };
        const auto waiting = "Glove waiting in its boot loader on " + juce::String (glove.getPortName());
        ASSERT_TRUE (runMessageLoopUntil ([&] { return offered().contains (waiting); }, passTimeoutMs))
            << offered().joinIntoString ("|");
        pumpMessages();
        EXPECT_TRUE (findChild<juce::TextButton> (begin, "Update Firmware")->isEnabled());

        if (auto* tick = findIcon (begin, "task_alt_24px"))
        {
            EXPECT_TRUE (tick->isVisible());
        }

        saveImage (wizard, f.picture);

        updateToSuccess (wizard, begin);
        EXPECT_TRUE (pause.requests().size() == 1u) << "only the first pass waited for the glove to restart";

        glove.withBootloader (
            [] (SimulatedBootloader& b)
            {
                EXPECT_EQ (b.getHellosAnswered(), 2) << "once for each pass";
                EXPECT_TRUE (b.getMainFlash() == expectedMainFlash()) << "the whole image, read back from the flash";
            });
    }
}

// "Try Again" after a failure goes back to a first page that looks for the glove again: the update can be tried as
// often as it takes. Here the glove's first pass is cut off half way, the pass that takes it from where it waits in its
// boot loader is cut off too, and the third finishes the write.
TEST_F (FirmwareWizardTest, TryAgainAfterFailedUpdatesFindsTheGloveAgainAndALaterUpdateFinishesIt)
{
    const auto image = writeImageFile();
    const struct
    {
        const char* page;
        const char* serial; // the wizard's glove; empty for the page for any glove
    } pages[] = {
        { "the glove's own page", serialNumber },
        { "the page for any glove", "" },
    };

    for (const auto& p : pages)
    {
        SCOPED_TRACE (p.page);
        SimulatedUpdatableGlove glove (firmware_test::gloveOptions (serialNumber));
        HeldPause pause;
        library.setPortNames ({ glove.getPortName() });
        const auto waiting = "Glove waiting in its boot loader on " + juce::String (glove.getPortName());
        const auto cutOff = "Firmware update failed: the glove stopped answering on " +
                            juce::String (glove.getPortName()) +
                            " after 1 of 3 pages. Open the update again to finish it.";

        OndoGloveFirmwareUpdater wizard (*engine, p.serial, "v1.3.1");
        auto& begin = *wizard.getCurrentPage();
        wizard.setFirmwareFilePath (image);
        const auto offered = [&begin]
        {
            auto texts = labelTexts (begin);

            if (auto* box = findChild<juce::ComboBox> (begin))
                texts.addArray (itemTexts (*box));

            return texts;
        };

        // The first pass, with the glove answering as a glove, ends half way: the glove is left in its boot loader.
        glove.withBootloader ([] (SimulatedBootloader& b) { b.stopAfterRows (12); });
        scan ({ Library::usbDevice ("Ondo Glove Right", serialNumber, glove.getPortName()) });
        click (begin, "Update Firmware");
        ASSERT_TRUE (waitForPass (wizard));
        ASSERT_EQ (wizard.getResultText(), cutOff);

        // Each later pass finds it waiting there once it has been switched off and on again; the second is cut off
        // after twelve more rows too, the third finishes the write.
        for (const int stopAfter : { 24, -1 })
        {
            SCOPED_TRACE (stopAfter);
            glove.withBootloader (
                [stopAfter] (SimulatedBootloader& b)
                {
                    b.restart();

                    if (stopAfter >= 0)
                        b.stopAfterRows (stopAfter);
                });

            click (*wizard.getCurrentPage(), "Try Again");
            ASSERT_EQ (wizard.getCurrentPage(), &begin);
            EXPECT_FALSE (offered().contains (waiting)) << "nothing is offered before it has been found again";
            scan ({});
            ASSERT_TRUE (runMessageLoopUntil ([&] { return offered().contains (waiting); }, passTimeoutMs))
                << offered().joinIntoString ("|");
            pumpMessages();

            click (begin, "Update Firmware");
            ASSERT_TRUE (waitForPass (wizard));
            auto* updating = findChild<UpdatingFirmwareComponent> (wizard); // the page the pass ran on, left or not
            ASSERT_NE (updating, nullptr);

            // A pass written where the glove waits takes one step before its end: the bar starts afresh for it.
            if (stopAfter >= 0)
            {
                EXPECT_EQ (wizard.getResultText(), cutOff);
                EXPECT_EQ (updating->getProgressText(), "Attempting Upload on " + juce::String (glove.getPortName()));
                EXPECT_NEAR (updating->getProgress(), 0.2, 1e-12);
            }
            else
            {
                EXPECT_EQ (updating->getProgressText(), "Update Complete");
                advance (1000);
                EXPECT_EQ (wizard.getResultText(), "");
            }
        }

        glove.withBootloader ([] (SimulatedBootloader& b)
                              { EXPECT_TRUE (b.getMainFlash() == expectedMainFlash()) << "read back from the flash"; });
    }
}

// A wrong image is the usual reason to try again. A boot loader answers one hello only: the glove left waiting in it
// after the refusal is offered again in the conversation the failed pass left, and takes the right image there.
TEST_F (FirmwareWizardTest, TryAgainAfterAnImageThatIsNotValidOffersTheGloveStillWaitingAndItTakesTheRightImage)
{
    const auto right = writeImageFile();
    const auto wrong = files.getChildFile ("stand-in.hex");
    ASSERT_TRUE (wrong.replaceWithText ("not a firmware image\r\n"));

    for (const auto& p : beginPages)
    {
        SCOPED_TRACE (p.page);
        PseudoTerminalBootloader glove;
        library.setPortNames ({ glove.getPortName() });

        OndoGloveFirmwareUpdater wizard (*engine, p.serial, "v1.3.1");
        auto& begin = *wizard.getCurrentPage();
        wizard.setFirmwareFilePath (wrong.getFullPathName());
        scan ({});
        ASSERT_TRUE (offersWaitingGlove (begin, glove.getPortName())) << offeredOn (begin).joinIntoString ("|");

        click (begin, "Update Firmware");
        ASSERT_TRUE (waitForPass (wizard));
        ASSERT_EQ (wizard.getResultText(), "Firmware update file was not valid: it is not an Intel-HEX file.");

        tryAgainWithTheRightImage (wizard, begin, glove, right);
    }
}

// A port where no glove's boot loader answered is greeted again when the user tries again after a failure on the
// first page: the glove may have been switched off and on into its boot loader meanwhile, its port still listed.
TEST_F (FirmwareWizardTest, TryAgainAfterAFailureOnTheFirstPageGreetsASilentPortAgain)
{
    // What answers the first greeting is another controller's boot loader, which the finder does not take.
    SimulatedBootloaderSettings another;
    another.deviceId = 123;
    const auto anotherReply = SimulatedBootloader (another).makeHelloReply();

    for (const auto& p : beginPages)
    {
        SCOPED_TRACE (p.page);
        PseudoTerminalBootloader glove;
        glove.withBootloader ([&] (SimulatedBootloader& b) { b.replaceHelloReply (anotherReply); });
        library.setPortNames ({ glove.getPortName() });

        // "Update Firmware" before anything was found fails at once.
        OndoGloveFirmwareUpdater wizard (*engine, p.serial, "v1.3.1");
        auto& begin = *wizard.getCurrentPage();
        click (begin, "Update Firmware");
        ASSERT_EQ (wizard.getResultText(), "Could not read connection info");

        scan ({});
        ASSERT_TRUE (runMessageLoopUntil (
            [&] { return glove.withBootloader ([] (SimulatedBootloader& b) { return b.getHellosAnswered() == 1; }); },
            passTimeoutMs));

        // Having answered, it takes no other hello of that greeting; switched off and on once the greeting has let
        // go of the port, it is the glove's, and hears nothing that greeting sent while its answer was on the way.
        glove.switchOffAndOn (
            [] (SimulatedBootloader& b)
            {
                b.replaceHelloReply ({});
                b.restart();
            });
        ASSERT_TRUE (runMessageLoopUntil ([&] { return glove.hasSwitchedOn(); }, passTimeoutMs));

        click (*wizard.getCurrentPage(), "Try Again");
        ASSERT_EQ (wizard.getCurrentPage(), &begin);
        ASSERT_TRUE (offersWaitingGlove (begin, glove.getPortName())) << offeredOn (begin).joinIntoString ("|");
        EXPECT_TRUE (findChild<juce::TextButton> (begin, "Update Firmware")->isEnabled());
        glove.withBootloader ([] (SimulatedBootloader& b) { EXPECT_EQ (b.getHellosAnswered(), 2); });
    }
}

// An image that would overwrite the boot loader is refused with that reason, and leaves the glove, which answered as a
// glove, waiting in its boot loader: "Try Again" offers it there, and it takes the right image in the same
// conversation.
TEST_F (FirmwareWizardTest, AnImageOverTheBootLoaderIsRefusedForThatAndTryAgainWritesTheRightOneWhereTheGloveWaits)
{
    const auto right = writeImageFile();
    const auto overBootLoader = files.getChildFile ("over-boot-loader.hex");
    ASSERT_TRUE (overBootLoader.replaceWithText (
        bootloader_test::hexText ({ { mainStart, bootloader_test::patternBytes (5000, 21) },
                                    { mainStart + 30 * flashPage, bootloader_test::patternBytes (64, 23) } })));

    for (const auto& p : beginPages)
    {
        SCOPED_TRACE (p.page);
        SimulatedUpdatableGlove glove (firmware_test::gloveOptions (serialNumber));
        HeldPause pause;
        library.setPortNames ({ glove.getPortName() });

        OndoGloveFirmwareUpdater wizard (*engine, p.serial, "v1.3.1");
        auto& begin = *wizard.getCurrentPage();
        wizard.setFirmwareFilePath (overBootLoader.getFullPathName());
        scan ({ Library::usbDevice ("Ondo Glove Right", serialNumber, glove.getPortName()) });
        click (begin, "Update Firmware");
        ASSERT_TRUE (waitForPass (wizard));
        ASSERT_EQ (wizard.getResultText(),
                   "Firmware update failed: the image would overwrite the glove's boot loader on " +
                       juce::String (glove.getPortName()) + ", so none of it was written.");
        EXPECT_TRUE (glove.getGlove().isInBootloader());

        tryAgainWithTheRightImage (wizard, begin, glove, right);
    }
}
