// The program's tools, end to end in the built program, each with a simulated
// 2025 glove plugged in by USB (a pseudo-terminal named to the program as its
// only serial port): a firmware update from the Devices menu; and, with the
// glove added from the devices panel and connected through its connection
// window, a scene saved as a preset and loaded into a new project, a health
// check, the glove's battery report and its connection window. Screenshots
// land in e2e/tools/ beside this test program.

#include "PerformerSession.h"
#include "support/bootloader/BootloaderTestSupport.h"
#include "support/bootloader/SimulatedBootloader.h"
#include "support/firmware/FirmwareUpdateTestSupport.h"
#include "support/sensorlink/SimulatedModule.h"

#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include <unistd.h>

namespace
{
using GloveSimulator = sensorlink_test::SimulatedModule;

/** Waits until something holds, looking again every tenth of a second. */
bool toolWaitUntil (const std::function<bool()>& holds, int timeoutMs = 20000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

    while (! holds())
    {
        if (std::chrono::steady_clock::now() >= end)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }

    return true;
}

/** Whether a stretch of the screen holds a pixel of the program's green: a lit button or a tick. */
bool toolShowsGreen (XSession& x, juce::Rectangle<int> area)
{
    for (int yy = area.getY(); yy < area.getBottom(); ++yy)
        for (int xx = area.getX(); xx < area.getRight(); ++xx)
            if (const auto c = x.getPixel ({ xx, yy }); c.getGreen() > 150 && c.getRed() < 150)
                return true;

    return false;
}

/** Whether a stretch of the screen shows anything but its background: some text or drawing. */
bool toolShowsSomething (XSession& x, juce::Rectangle<int> area)
{
    const auto background = x.getPixel (area.getPosition());
    int differing = 0;

    for (int yy = area.getY(); yy < area.getBottom(); yy += 2)
        for (int xx = area.getX(); xx < area.getRight(); xx += 2)
            if (x.getPixel ({ xx, yy }) != background)
                ++differing;

    return differing > 10;
}

class ToolSession : public PerformerSession
{
protected:
    explicit ToolSession (std::vector<std::string> switchedOn = {}) : PerformerSession (true, std::move (switchedOn)) {}

    juce::String screenshotFolder() const override
    {
        return juce::String ("tools/") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }

    /** A serial number of this run's own, so that no other simulated glove on the machine is taken for it. */
    static std::string serialNumberOfThisRun (const char* prefix) { return prefix + std::to_string (getpid()); }

    /** A 2025 glove on a pseudo-terminal, stating that it is plugged in by USB. */
    static GloveSimulator::Options usbGlove (const std::string& serialNumber)
    {
        auto options = firmware_test::gloveOptions (serialNumber);
        options.name = "Ondo Glove Left";
        return options;
    }

    /** The program sees this port, and no other, as the computer's serial ports. */
    void plugIn (const std::string& portName)
    {
        extraEnvironment.push_back ("SENSORLINK_SERIAL_PORTS_DOUBLE=" + portName);
    }

    /** A new project with the left 2025 glove from the devices panel, connected through its connection window. */
    bool startWithConnectedGlove()
    {
        startOnNewProject();
        addGlove (MenuEntry::gloveLeft, glove2025Button);
        return connectThroughWindow ([&] { return waitForTileConnected (10000); });
    }

    /** Waits until a file appears; the program writes it once the chooser has closed. */
    static bool waitForFile (const juce::File& file, int timeoutMs = 20000)
    {
        return toolWaitUntil ([&] { return file.existsAsFile() && file.getSize() > 0; }, timeoutMs);
    }

    /** Waits until a page shows what it should, keeping a screenshot of a page that does not come. */
    bool reaches (const std::function<bool()>& shown, const std::string& page)
    {
        if (toolWaitUntil (shown))
            return true;

        shoot ("failed-" + page);
        return false;
    }

    /**
        Whether a button of this width has come to rest on this centre: its face shows on both sides of its text,
        and the page's background just beyond both its ends.
    */
    bool buttonAt (const XSession::Window& window, Point centre, int width)
    {
        const auto origin = window.bounds.getPosition() + centre;
        const auto background = x->getPixel (window.bounds.getPosition() + pageBackground);
        const auto left = x->getPixel (origin - Point (width / 2 - 4, 0));
        const auto right = x->getPixel (origin + Point (width / 2 - 4, 0));
        return left == right && left != background && x->getPixel (origin - Point (width / 2 + 4, 0)) == background &&
               x->getPixel (origin + Point (width / 2 + 4, 0)) == background;
    }

    // The framework's own file chooser's "Open".
    const Point chooserOkButton { 548, 476 };

    // The main window: the Devices menu and its firmware update, the devices panel's only tile (its picture and
    // its battery meter), the scene list's first scene, its menu's "Save As Preset", the toolbar's presets button.
    const Point devicesMenu { 165, 10 }, firmwareUpdateItem { 87, 116 };
    const Point tilePicture { 80, 170 }, batteryMeter { 158, 233 };
    const Point firstScene { 46, 343 }, saveAsPresetItem { 53, 168 }, presetsButton { 305, 41 };

    // The inspector's header: the glove's connection window and its health check.
    const Point connectionInfoButton { 1181, 485 }, healthCheckButton { 1150, 485 };

    /** The main window again, once a new project has replaced the old one in it. */
    void findNewProjectWindow()
    {
        ASSERT_TRUE (toolWaitUntil (
            [&]
            {
                for (const auto& w : x->getWindows())
                    if (w.bounds.getWidth() >= 1000 && w.title.rfind ("[Untitled Project]", 0) == 0)
                        mainWindow = w;

                return mainWindow.title.rfind ("[Untitled Project]", 0) == 0;
            }))
            << "no new project's window";
        x->focus (mainWindow);
    }

    // The firmware update's first page: the list of gloves found, "Select" and "Update Firmware".
    const juce::Rectangle<int> gloveList { 140, 50, 200, 12 };
    const Point selectButton { 433, 87 }, updateButton { 243, 127 };

    // The health check's pages: the begin page's name box and "Begin (without Timer)", the flex sensors' "Next",
    // the LED page's red button (the others follow in rows of three, 100 apart), the vibration motor's "Begin Test"
    // and "Yes", the self test's start and "Continue", the versions' "Confirm Latest Hardware" and "Save Results".
    const Point testerNameBox { 454, 456 }, beginWithoutTimer { 599, 542 }, analysisNext { 844, 67 };
    const Point ledButtonsTopLeft { 354, 247 }, vibrationBegin { 454, 442 }, vibrationYes { 554, 442 };
    const Point selfTestStart { 454, 438 }, selfTestContinue { 454, 533 }, confirmVersions { 454, 402 };
    const Point saveReport { 454, 522 };

    // The health check's pages slide in from the right: a page is clicked once what is clicked has come to rest.
    // The button page's picture of the button, a white frame around black; the first tick of the self test's
    // results; the ticks of the versions; the self test's title; a point of the pages' background.
    const Point buttonPictureFrame { 408, 357 }, buttonPictureInside { 423, 357 }, pageBackground { 30, 60 };
    const juce::Rectangle<int> selfTestFirstTick { 310, 238, 50, 40 }, versionTicks { 580, 224, 40, 160 };
    const juce::Rectangle<int> selfTestTitle { 371, 84, 170, 14 };

    // The preset builder (its name, creator and tags boxes, description and "Save") and the preset browser (its search
    // field, "Import preset", first row and "Load this preset").
    const Point presetNameBox { 151, 115 }, creatorBox { 151, 170 }, tagsBox { 151, 335 };
    const Point descriptionEditor { 443, 334 }, builderSave { 304, 600 };
    const Point searchField { 588, 38 }, importButton { 901, 38 }, firstRow { 328, 100 }, loadButton { 1011, 38 };
};

/** A developer's program: the key given matches the access code, which unlocks the firmware update. */
class DeveloperToolSession : public ToolSession
{
protected:
    DeveloperToolSession() : ToolSession ({ "DeveloperAccessCode", "DeveloperKey" }) {}
};
} // namespace

TEST_F (ToolSession, TheConnectionWindowAndTheBatteryReportShowTheSimulatedGlovesFigures)
{
    const auto serialNumber = serialNumberOfThisRun ("OG-USB-");
    GloveSimulator glove (usbGlove (serialNumber));
    glove.setBattery (76.0f, 3.98f, 0.0f);
    plugIn (glove.getPortName());
    ASSERT_TRUE (startWithConnectedGlove()) << "the glove did not connect by USB";
    shoot ("connected");

    // The battery meter's menu on the tile: "Save battery report", saved as a zip archive.
    auto batteryMenu = opens ([&] { x->click (at (batteryMeter.x, batteryMeter.y), 3); }, "the battery menu");
    ASSERT_NE (batteryMenu.id, 0u);
    shoot ("battery-menu");
    const auto archive = user.home.getChildFile ("battery.zip");
    auto saveDialog = opens ([&] { x->click (batteryMenu.bounds.getPosition() + Point (50, 10)); },
                             "the battery report's save dialog");
    ASSERT_NE (saveDialog.id, 0u);
    EXPECT_EQ (saveDialog.title, "Where would you like to save the file?");
    choose (saveDialog, archive);
    ASSERT_TRUE (waitForFile (archive)) << "no battery report saved";

    // The page first, then the table, each under its own name.
    juce::ZipFile zip (archive);
    ASSERT_EQ (zip.getNumEntries(), 2);
    EXPECT_TRUE (zip.getEntry (0)->filename.endsWith (".html"));
    EXPECT_TRUE (zip.getEntry (1)->filename.endsWith (".csv"));
    const auto read = [&zip] (int index)
    {
        std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (index));
        return in != nullptr ? in->readEntireStreamAsString() : juce::String();
    };

    const auto page = read (0);
    EXPECT_TRUE (page.contains ("<b>Serial Number:</b> " + juce::String (serialNumber) + "<br>")) << page;
    EXPECT_TRUE (page.contains ("<b>Hand:</b> Left<br>"));
    EXPECT_TRUE (page.contains ("<b>Firmware:</b> v1.3.2<br>"));
    const auto table = juce::StringArray::fromLines (read (1).trim());
    ASSERT_GE (table.size(), 2);
    EXPECT_EQ (table[0], "Time,Seconds Elapsed,Voltage,Percentage,Current,Charging,Minutes Remaining");
    EXPECT_EQ (juce::StringArray::fromTokens (table[1], ",", {})[2], "3.98") << table[1];

    // The glove's connection window, from its inspector: its streams' rates as the glove sends them.
    x->focus (mainWindow);
    x->click (at (tilePicture.x, tilePicture.y));
    x->settle (500);
    auto info =
        opens ([&] { x->click (at (connectionInfoButton.x, connectionInfoButton.y)); }, "the connection window");
    ASSERT_NE (info.id, 0u);
    EXPECT_EQ (info.title, "Connection Info - Ondo Glove Left");

    // A few seconds of rates, shown and then exported to a folder of the test's own.
    const auto exported = user.home.getChildFile ("connection");
    ASSERT_TRUE (exported.createDirectory());
    x->settle (4000);
    shoot ("connection-window");
    x->focus (info);
    auto folderChooser = opens ([&] { x->click (info.bounds.getPosition() + Point (info.bounds.getWidth() - 60, 30)); },
                                "the export's folder chooser");
    ASSERT_NE (folderChooser.id, 0u);
    x->focus (folderChooser);
    x->click (folderChooser.bounds.getPosition() + fileNameBox);
    x->type (exported.getFullPathName().toStdString());
    x->pressKey ("Return");
    x->settle (500);
    x->click (folderChooser.bounds.getPosition() + chooserOkButton);
    ASSERT_TRUE (x->waitForWindowToClose (folderChooser));

    // The file is there as soon as it is opened; its rows come when the program flushes it.
    juce::Array<juce::File> files;
    juce::StringArray rows;
    toolWaitUntil (
        [&]
        {
            files = exported.findChildFiles (juce::File::findFiles, false, "Ondo_Glove_Left_*.csv");

            if (const auto text = files.size() == 1 ? files[0].loadFileAsString() : juce::String();
                text.endsWith ("\n"))
                rows = juce::StringArray::fromLines (text.trim());

            return rows.size() >= 2;
        });

    ASSERT_EQ (files.size(), 1) << "no connection data exported";
    ASSERT_GE (rows.size(), 2);
    EXPECT_EQ (rows[0], "Timestamp, Packet Rate, Packet Rate (Orientation), Packet Rate (Flex Sensors), "
                        "Packet Interval Jitter (Orientation), Packet Interval Jitter (Flex Sensors), ");

    // The simulated glove sends 50 of each a second: some whole second saw about that many of both.
    bool sawTheGlovesRate = false;

    for (int i = 1; i < rows.size(); ++i)
    {
        const auto fields = juce::StringArray::fromTokens (rows[i], ",", {});
        const auto near50 = [] (const juce::String& f) { return std::abs (f.trim().getDoubleValue() - 50.0) <= 10.0; };
        sawTheGlovesRate = sawTheGlovesRate || (fields.size() >= 4 && near50 (fields[2]) && near50 (fields[3]));
    }

    EXPECT_TRUE (sawTheGlovesRate) << rows.joinIntoString ("\n");
}

TEST_F (DeveloperToolSession, AFirmwareImageChosenInTheUpdateWindowIsWrittenIntoTheGlovesFlash)
{
    // A glove that restarts into its boot loader when told to, and a firmware image of the test's own.
    firmware_test::SimulatedUpdatableGlove glove (usbGlove (serialNumberOfThisRun ("OG-FW-")));
    plugIn (glove.getPortName());
    const auto image = user.home.getChildFile ("glove-firmware.hex");
    ASSERT_TRUE (image.replaceWithText (bootloader_test::hexText (firmware_test::firmwareImage())));
    startOnNewProject();

    auto menu = opens ([&] { x->click (at (devicesMenu.x, devicesMenu.y)); }, "the Devices menu");
    ASSERT_NE (menu.id, 0u);
    shoot ("devices-menu");
    auto wizard = opens ([&] { x->click (menu.bounds.getPosition() + firmwareUpdateItem); }, "the firmware update");
    ASSERT_NE (wizard.id, 0u);
    EXPECT_EQ (wizard.title, "Ondo Glove Firmware Update");
    const auto in = [&] (Point p) { return wizard.bounds.getPosition() + p; };

    // The glove is listed once the program has found it on its port.
    EXPECT_TRUE (
        toolWaitUntil ([&] { return toolShowsSomething (*x, gloveList + wizard.bounds.getPosition()); }, 30000))
        << "no glove listed";
    shoot ("glove-found");

    auto chooser = opens ([&] { x->click (in (selectButton)); }, "the hex file chooser");
    ASSERT_NE (chooser.id, 0u);
    choose (chooser, image);
    x->focus (wizard);
    shoot ("image-chosen");
    const auto started = std::chrono::steady_clock::now();
    x->click (in (updateButton));

    // The boot loader holds the image once the update has run to its end.
    const auto expected = firmware_test::expectedMainFlash();
    const auto written = toolWaitUntil (
        [&] { return glove.withBootloader ([&] (SimulatedBootloader& b) { return b.getMainFlash() == expected; }); },
        180000);
    const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    shoot ("updated");
    EXPECT_TRUE (glove.getGlove().isInBootloader()) << "the glove was not told to restart into its boot loader";
    ASSERT_TRUE (written) << "the boot loader's flash does not hold the image";
    std::ofstream (shots.getChildFile ("write.txt").getFullPathName().toStdString()) << "seconds " << seconds << "\n";
    std::cout << "Firmware update, from its button to the image in flash: " << seconds << " s" << std::endl;
}

// The README's firmware update, as it stands: the simulated boot loader by its script, which writes an image it
// takes, found waiting by the wizard, which writes that image into it.
TEST_F (DeveloperToolSession, TheReadmesFirmwareUpdateWritesTheSimulatedBootLoadersImage)
{
    const auto image = user.home.getChildFile ("stand-in.hex");
    const auto source = juce::File (KORVEL_TEST_DATA_DIR).getParentDirectory().getParentDirectory();
    const auto build = juce::File (KORVEL_TEST_BINARY_DIR).getParentDirectory();
    PeerProcess bootloader ({ source.getChildFile ("scripts/run-simulated-bootloader").getFullPathName().toStdString(),
                              "--image", image.getFullPathName().toStdString() },
                            { "KORVEL_BUILD_DIR=" + build.getFullPathName().toStdString() });

    const auto portLine = bootloader.readLine (60000);
    const std::string prefix = "Boot loader on ";
    ASSERT_TRUE (portLine.has_value() && portLine->rfind (prefix, 0) == 0) << "the simulated boot loader did not start";
    EXPECT_EQ (bootloader.readLine (10000),
               std::optional<std::string> ("A firmware image it takes: " + image.getFullPathName().toStdString()));
    ASSERT_TRUE (image.existsAsFile());
    plugIn (portLine->substr (prefix.size()));
    startOnNewProject();

    auto menu = opens ([&] { x->click (at (devicesMenu.x, devicesMenu.y)); }, "the Devices menu");
    ASSERT_NE (menu.id, 0u);
    auto wizard = opens ([&] { x->click (menu.bounds.getPosition() + firmwareUpdateItem); }, "the firmware update");
    ASSERT_NE (wizard.id, 0u);
    const auto in = [&] (Point p) { return wizard.bounds.getPosition() + p; };

    // "Glove waiting in its boot loader on <port>" is listed once the wizard has found it there.
    EXPECT_TRUE (
        toolWaitUntil ([&] { return toolShowsSomething (*x, gloveList + wizard.bounds.getPosition()); }, 30000))
        << "no glove listed";
    shoot ("waiting-glove-found");

    auto chooser = opens ([&] { x->click (in (selectButton)); }, "the hex file chooser");
    ASSERT_NE (chooser.id, 0u);
    choose (chooser, image);
    x->focus (wizard);
    shoot ("image-chosen");
    x->click (in (updateButton));

    // The script tells what its boot loader erased and wrote, once a page of the image is written.
    bool written = false;

    for (auto line = bootloader.readLine (180000); line.has_value() && ! written; line = bootloader.readLine (180000))
        written = line->rfind ("Erased ", 0) == 0;

    shoot ("updated");
    EXPECT_TRUE (written) << "the boot loader wrote nothing";

    // A moment later the wizard shows its result, for a person to look at.
    x->settle (2000);
    shoot ("result");
}

TEST_F (ToolSession, AHealthCheckOfTheGloveEndsInASavedReportWithItsVersions)
{
    const auto serialNumber = serialNumberOfThisRun ("OG-HC-");
    GloveSimulator glove (usbGlove (serialNumber));
    plugIn (glove.getPortName());
    ASSERT_TRUE (startWithConnectedGlove()) << "the glove did not connect by USB";

    // The glove's inspector, from its tile; its health check button opens the wizard.
    x->focus (mainWindow);
    x->click (at (tilePicture.x, tilePicture.y));
    x->settle (500);
    shoot ("inspector");
    auto wizard = opens ([&] { x->click (at (healthCheckButton.x, healthCheckButton.y)); }, "the health check");
    ASSERT_NE (wizard.id, 0u);
    EXPECT_EQ (wizard.title, "Glove Health Check");
    const auto in = [&] (Point p) { return wizard.bounds.getPosition() + p; };
    const auto area = [&] (juce::Rectangle<int> r) { return r + wizard.bounds.getPosition(); };
    const auto hasButton = [&] (Point centre, int width, const std::string& page)
    { return reaches ([&] { return buttonAt (wizard, centre, width); }, page); };

    // Begin, without the timer, as "Tess".
    x->focus (wizard);
    x->click (in (testerNameBox));
    x->type ("Tess");
    x->pressKey ("Return");
    shoot ("begin");
    x->click (in (beginWithoutTimer));
    ASSERT_TRUE (hasButton (analysisNext, 60, "flex-sensors")) << "the flex sensors' page did not open";

    // The flex sensors' graphs fill from the glove's lines; then on.
    glove.sendFlexValuesNow ({ 0.1f, 0.2f, 0.3f, 0.4f, 0.6f, 0.7f, 0.8f, 0.9f });
    shoot ("flex-sensors");
    x->click (in (analysisNext));

    // The red button's centre shows red once the page is near enough at rest that no click hits a neighbour.
    ASSERT_TRUE (reaches (
        [&]
        {
            const auto c = x->getPixel (in (ledButtonsTopLeft));
            return c.getRed() > 200 && c.getGreen() < 60 && c.getBlue() < 60;
        },
        "led"));

    // The LED: each colour the glove shows is answered with its button.
    const char* const palette[] = { "#FF0000", "#00FF00", "#0000FF", "#FFFF00", "#FF00FF", "#FFFFFF" };

    for (int answer = 0; answer < 6; ++answer)
    {
        std::string shown;
        toolWaitUntil (
            [&]
            {
                shown = glove.getLedColour();
                return std::find (std::begin (palette), std::end (palette), shown) != std::end (palette);
            });
        const auto index = (int) (std::find (std::begin (palette), std::end (palette), shown) - std::begin (palette));
        ASSERT_LT (index, 6) << "the glove's LED shows " << shown;

        if (answer == 2)
            shoot ("led");

        x->click (in (ledButtonsTopLeft + Point ((index % 3) * 100, (index / 3) * 100)));

        // The next colour replaces this one at the glove before the next answer.
        if (answer < 5)
            toolWaitUntil ([&] { return glove.getLedColour() != shown; });
    }

    // The button: pressed on the glove once its page shows, the page moves on by itself.
    const auto buttonPageShown = [&]
    {
        const auto frame = x->getPixel (in (buttonPictureFrame)), inside = x->getPixel (in (buttonPictureInside));
        return frame.getBrightness() > 0.9f && inside.getBrightness() < 0.1f;
    };
    ASSERT_TRUE (reaches (buttonPageShown, "button")) << "the button's page did not open";
    shoot ("button");
    glove.setButton (true);
    const auto movedOn = hasButton (vibrationBegin, 100, "vibration");
    glove.setButton (false);
    ASSERT_TRUE (movedOn) << "the press of the glove's button was not seen";

    // The vibration motor: begun, felt.
    shoot ("vibration");
    x->click (in (vibrationBegin));
    ASSERT_TRUE (hasButton (vibrationYes, 100, "vibration-question")) << "the vibration motor's question did not come";
    shoot ("vibration-question");
    x->click (in (vibrationYes));

    // The glove's own self test, then on to the versions. Its start button sits where the vibration motor's
    // "Begin Test" sat: the page is told by its title.
    ASSERT_TRUE (
        reaches ([&] { return toolShowsSomething (*x, area (selfTestTitle)) && buttonAt (wizard, selfTestStart, 100); },
                 "self-test"))
        << "the self test's page did not open";
    shoot ("self-test");
    x->click (in (selfTestStart));
    ASSERT_TRUE (reaches ([&] { return toolShowsGreen (*x, area (selfTestFirstTick)); }, "self-test-results"))
        << "no self test results";
    shoot ("self-test-results");
    x->click (in (selfTestContinue));
    ASSERT_TRUE (hasButton (confirmVersions, 130, "versions")) << "no versions shown";
    x->click (in (confirmVersions));
    ASSERT_TRUE (reaches ([&] { return toolShowsGreen (*x, area (versionTicks)); }, "versions-confirmed"));
    shoot ("save");
    const auto report = user.home.getChildFile ("glove-health.html");
    auto chooser = opens ([&] { x->click (in (saveReport)); }, "the report's file chooser");
    ASSERT_NE (chooser.id, 0u);
    choose (chooser, report);

    ASSERT_TRUE (waitForFile (report)) << "no report saved";
    const auto text = report.loadFileAsString();
    EXPECT_TRUE (text.contains ("Tess"));
    EXPECT_TRUE (text.contains (serialNumber));

    // The versions the simulated glove states.
    for (auto* version : { "v1.5.1", "v1.3.2", "v1.0.3", "1610.2.8.1.0.20" })
        EXPECT_TRUE (text.contains (version)) << version;

    EXPECT_TRUE (x->waitForWindowToClose (wizard)) << "saving ends the check";
}

TEST_F (ToolSession, TheCloseButtonWithTheHealthCheckOpenEndsTheProgramCleanly)
{
    GloveSimulator glove (usbGlove (serialNumberOfThisRun ("OG-HQ-")));
    plugIn (glove.getPortName());
    ASSERT_TRUE (startWithConnectedGlove()) << "the glove did not connect by USB";

    x->focus (mainWindow);
    x->click (at (tilePicture.x, tilePicture.y));
    x->settle (500);
    const auto wizard = opens ([&] { x->click (at (healthCheckButton.x, healthCheckButton.y)); }, "the health check");
    ASSERT_NE (wizard.id, 0u);
    EXPECT_EQ (wizard.title, "Glove Health Check");
    shoot ("health-check");

    // The wizard holds its glove: both go before the program's engine, and the program ends by itself, with 0.
    EXPECT_TRUE (closeWithoutSaving());
}

TEST_F (ToolSession, ASceneSavedAsAPresetIsImportedAndLoadedIntoANewProjectWhereItPlays)
{
    // The glove plugged in by USB, like the others here: no other program on the machine hears it.
    const auto serialNumber = serialNumberOfThisRun ("OG-PR-");
    GloveSimulator glove (usbGlove (serialNumber));
    plugIn (glove.getPortName());
    ASSERT_TRUE (startWithConnectedGlove()) << "the glove did not connect by USB";

    // "Button Down" of its "Button" inputs to note 60 of channel 1: middle C at full velocity.
    showInputGroup (5);
    shoot ("button-inputs");
    dragInputOntoCanvas (1);
    addMidiOutput (MidiKind::note, 1, 60);
    drawCord();
    const std::vector<std::uint8_t> middleC { 0x90, 60, 127 };

    // A press of the glove's button plays middle C.
    const auto plays = [&]
    {
        midi.drain();

        for (int attempt = 0; attempt < 5; ++attempt)
        {
            glove.setButton (true);
            const auto played = midi.waitFor (middleC, 3000).has_value();
            glove.setButton (false);

            if (played)
                return true;
        }

        return false;
    };
    ASSERT_TRUE (plays()) << "the mapping played no middle C";

    // The scene's menu in the scene list: "Save As Preset".
    auto sceneMenu = opens ([&] { x->click (at (firstScene.x, firstScene.y), 3); }, "the scene's menu");
    ASSERT_NE (sceneMenu.id, 0u);
    shoot ("scene-menu");
    auto builder = opens ([&] { x->click (sceneMenu.bounds.getPosition() + saveAsPresetItem); }, "the preset builder");
    ASSERT_NE (builder.id, 0u);
    EXPECT_EQ (builder.title, "Create Preset");
    const auto inBuilder = [&] (Point p) { return builder.bounds.getPosition() + p; };

    // The name box holds the scene's name until the preset is given its own.
    x->focus (builder);
    x->click (inBuilder (presetNameBox));
    x->pressKey ("ctrl+a");
    x->type ("Button C");
    x->pressKey ("Return");
    x->click (inBuilder (creatorBox));
    x->type ("Tess");
    x->pressKey ("Return");
    x->click (inBuilder (tagsBox));
    x->type ("fingers, piano");
    x->pressKey ("Return");
    x->click (inBuilder (descriptionEditor));
    x->type ("Middle C from the button");
    shoot ("builder");

    const auto presetFile = user.home.getChildFile ("Button C.preset");
    auto saveDialog = opens ([&] { x->click (inBuilder (builderSave)); }, "the preset's save dialog");
    ASSERT_NE (saveDialog.id, 0u);
    choose (saveDialog, presetFile);
    ASSERT_TRUE (waitForFile (presetFile)) << "the preset was not written";
    EXPECT_TRUE (x->waitForWindowToClose (builder)) << "saving closes the builder";

    // The file: the scene, its glove, and what was typed.
    const auto xml = juce::parseXML (presetFile);
    ASSERT_NE (xml, nullptr);
    const auto preset = juce::ValueTree::fromXml (*xml);
    EXPECT_EQ (preset.getType().toString(), "PRESET");
    EXPECT_EQ (preset["Name"].toString(), "Button C");
    EXPECT_EQ (preset["Creator"].toString(), "Tess");
    EXPECT_EQ (preset["Description"].toString(), "Middle C from the button");
    const auto scenes = preset.getChildWithName ("SCENELIST");
    ASSERT_EQ (scenes.getNumChildren(), 1);
    EXPECT_EQ (scenes.getChild (0)["Title"].toString(), "Button C") << "a preset's only scene takes its name";
    const auto output =
        scenes.getChild (0).getChildWithName ("MAPPINGOUTPUTLIST").getChild (0).getChildWithName ("MIDIOUTPUT");
    EXPECT_EQ (output["MessageType"].toString(), "0");
    EXPECT_EQ (output["Channel"].toString(), "1");
    EXPECT_EQ (output["MIDINumber"].toString(), "60");
    const auto devices = preset.getChildWithName ("DEVICELIST");
    ASSERT_EQ (devices.getNumChildren(), 1);
    EXPECT_EQ (devices.getChild (0)["DeviceType"].toString(), "OndoGloveV2Device");
    const auto tags = preset.getChildWithName ("TAGLIST");
    ASSERT_EQ (tags.getNumChildren(), 2);
    EXPECT_EQ (tags.getChild (0)["tagName"].toString(), "fingers");
    EXPECT_EQ (tags.getChild (1)["tagName"].toString(), "piano");

    // A new project, without devices or scenes of its own; the changes of the old one are not kept.
    x->focus (mainWindow);
    const auto question = opens ([&] { x->pressKey ("ctrl+n"); }, "the question whether to save");
    ASSERT_NE (question.id, 0u);
    shoot ("save-question");
    x->focus (question);
    x->click (question.bounds.getPosition() + Point (175, 110)); // "Don't Save"
    ASSERT_TRUE (x->waitForWindowToClose (question));
    findNewProjectWindow();
    shoot ("new-project");

    // The preset browser from the toolbar; the preset imported into the library, found and loaded.
    auto browser = opens ([&] { x->click (at (presetsButton.x, presetsButton.y)); }, "the preset browser");
    ASSERT_NE (browser.id, 0u);
    EXPECT_EQ (browser.title, "Presets");
    const auto inBrowser = [&] (Point p) { return browser.bounds.getPosition() + p; };
    auto importChooser = opens ([&] { x->click (inBrowser (importButton)); }, "the import's file chooser");
    ASSERT_NE (importChooser.id, 0u);
    choose (importChooser, presetFile);
    auto success = x->waitForNewWindow ({ mainWindow, browser });
    ASSERT_TRUE (success.has_value()) << "no word on the import";
    EXPECT_EQ (success->title, "Success");
    x->focus (*success);
    x->pressKey ("Return");
    EXPECT_TRUE (x->waitForWindowToClose (*success));

    // In the user's preset library, the folder of the program's own in the user's application data.
    EXPECT_TRUE (
        user.home.getChildFile (".config/Korvel/User Presets").getChildFile (presetFile.getFileName()).existsAsFile());

    x->focus (browser);
    x->click (inBrowser (searchField));
    x->type ("button");
    x->settle (500);
    x->click (inBrowser (firstRow));
    x->settle (500);
    shoot ("browser");

    // Loading asks which glove the preset's glove is; the browser closes once the scene is in.
    auto gloveType = opens ([&] { x->click (inBrowser (loadButton)); }, "the glove type question");
    ASSERT_NE (gloveType.id, 0u);
    x->focus (gloveType);
    x->click (gloveType.bounds.getPosition() + glove2025Button);
    EXPECT_TRUE (x->waitForWindowToClose (browser)) << "loading closes the browser";
    x->focus (mainWindow);
    shoot ("loaded");

    // The scene came with its own glove, which connects from its tile and plays the preset's note.
    ASSERT_TRUE (connectFromTile ([&] { return waitForTileConnected (10000); }))
        << "the preset's glove did not connect";
    EXPECT_TRUE (plays()) << "the loaded scene played no middle C";
    shoot ("played");
}
