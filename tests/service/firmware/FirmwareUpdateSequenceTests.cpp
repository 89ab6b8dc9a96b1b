/*
 * One firmware update pass runs from the choice of a file to its outcome, against a simulated
 * glove, a played list of serial ports and a simulated boot loader. A pass checks the image, opens
 * the glove, sends the boot loader command, waits, and then tries the ports until one takes the
 * image. What it tells the reporter is compared with what the glove received and which ports the
 * driver opened, so a wrong message and a wrong action both show. The boot loader's time-outs run
 * on a manual clock.
 */
#include "devices/sensormodule/SensorModuleConnectionConfig.h"
#include "service/firmware/FirmwareUpdateSequence.h"
#include "support/FakeSensorLinkLibrary.h"
#include "support/SwappedAfterTheLook.h"
#include "support/bootloader/SimulatedSerialDriver.h"
#include "support/firmware/FirmwareUpdateTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <sys/stat.h>

using namespace firmware_test;
using Strings = std::vector<std::string>;

namespace
{
/** What one pass told, in order. */
struct RecordingReporter final : public FirmwareUpdateSequence::Reporter
{
    // The completion flag becomes part of the text, so comparing the list of steps checks the flag
    // as well.
    void updateProgress (const juce::String& text, bool complete) override
    {
        steps.push_back (text.toStdString() + (complete ? " (complete)" : ""));
    }

    // Failure and success go into one list, so a comparison with a single entry also shows that
    // the pass ended just once.
    void failed (const juce::String& reason) override { outcomes.push_back (reason.toStdString()); }
    void succeeded() override { outcomes.push_back ("succeeded"); }

    Strings steps, outcomes;
};

/**
    One pass of the update against a simulated 2025 glove on a pseudo-terminal,
    reached through the real sensor connection library; the machine's serial
    port names are played, and the boot loader answers through the boot-loader
    host's driver double on the manual clock of its time-outs.
*/
/** A boot loader behind one serial port, on the manual clock, as the system's while this lives. */
struct BootloaderOnPort
{
    explicit BootloaderOnPort (const std::string& port) : driver (clock, &bootloader, port) {}

    // The order matters: the driver is built from the clock and the boot loader, and the system
    // from the driver. Destruction runs backwards, so the system lets go before the objects it
    // points to are gone.
    ManualBootloaderClock clock;
    SimulatedBootloader bootloader;
    SimulatedSerialDriver driver;
    ScopedBootloaderSystem system { &driver, &clock };
};

class FirmwareUpdateSequenceTest : public ::testing::Test
{
protected:
    juce::String writeFile (const std::string& name, const std::string& text) const
    {
        return folder.write (name, text).string();
    }

    static std::shared_ptr<sensorlink::ConnectionConfig> configFor (const Simulator& glove)
    {
        return std::make_shared<sensorlink::UsbConnectionConfig> (glove.getPortName());
    }

    // The reporter is a local that is returned as soon as the call ends, so the pass must have
    // told everything by then.
    RecordingReporter run (const std::shared_ptr<sensorlink::ConnectionConfig>& config, const juce::String& path)
    {
        RecordingReporter reporter;
        FirmwareUpdateSequence::run (config, path, reporter);
        return reporter;
    }

    // Counts whole lines that are equal to the text, so a command inside a longer line would not
    // count.
    static long countLines (const Simulator& glove, const std::string& line)
    {
        const auto lines = glove.receivedLines();
        return std::count (lines.begin(), lines.end(), line);
    }

    static constexpr const char* bootloaderCommand = "{\"bootloader\":null}";

    // The port names are played; the connection to the glove is the library's own.
    FakeSensorLinkLibrary library { { false, true, false } };
    HeldPause pause;
    // Must stay above the image, whose initialiser already writes a file into this folder.
    bootloader_test::TemporaryDirectory folder;
    juce::String image = writeFile ("firmware.hex", bootloader_test::hexText (firmwareImage()));
    Simulator glove { gloveOptions() };
};
} // namespace

TEST_F (FirmwareUpdateSequenceTest, ASuccessfulPassNamesItsStepsAndWritesTheImageThroughTheFirstPortThatTakesIt)
{
    BootloaderOnPort on ("/dev/ttyUSB0");
    auto& driver = on.driver;
    auto& bootloader = on.bootloader;
    // The first name has no USB in it, so it is passed over for /dev/ttyUSB0 although it stands
    // first in the list. The third is there to show that the search stops.
    library.setPortNames ({ "/dev/ttyS0", "/dev/ttyUSB0", "/dev/ttyUSB1" });

    const auto pass = run (configFor (glove), image);

    EXPECT_EQ (pass.steps, (Strings { "Opening Connection", "Sending Bootloader Command", "Waiting For Bootloader Mode",
                                      "Attempting Upload on /dev/ttyUSB0", "Update Complete (complete)" }));
    EXPECT_EQ (pass.outcomes, Strings { "succeeded" });
    // Sent until answered: once, unless a loaded machine let the answer come after the command's time-out.
    const auto sent = countLines (glove, bootloaderCommand);
    // Three is the limit because the command is sent once and retried at most twice.
    EXPECT_TRUE (sent >= 1 && sent <= 3) << sent << " sends";
    // Exactly one wait, between the command and the first upload.
    EXPECT_EQ (pause.requests(), std::vector<int> { 5000 });
    EXPECT_EQ (driver.opens, Strings { "/dev/ttyUSB0" }) << "the first success ends the search";
    EXPECT_EQ (driver.baudRates, std::vector<std::uint32_t> { 115200 });
    // Success alone would only repeat what the pass says; this shows that the image reached the
    // flash.
    EXPECT_TRUE (bootloader.getMainFlash() == expectedMainFlash());
    EXPECT_EQ (library.numFreedArrays(), 1) << "the port names are given back";
}

TEST_F (FirmwareUpdateSequenceTest, PortsNamingUsbAreTriedFirstInTheLibrarysOrderAndBluetoothPortsNever)
{
    // The capitals of USB do not matter, so usbserial-A belongs to the first group. The Bluetooth
    // name holds USB as well and must still be left out.
    const Strings machine { "COM1", "Bluetooth USB Link", "/dev/ttyUSB1", "COM2", "usbserial-A", "/dev/ttyACM0" };

    // Where no port takes the image, the list of tried ports is the full order: both USB names,
    // then the rest as the library gave them. Where one does, the list ends with it. In the fourth
    // case a boot loader waits on a Bluetooth port, and even so that port is not opened.
    const struct
    {
        Strings names;
        std::string takingPort; // where the boot loader answers
        Strings tried;
    } cases[] = {
        { machine, "", { "/dev/ttyUSB1", "usbserial-A", "COM1", "COM2", "/dev/ttyACM0" } },
        { machine, "usbserial-A", { "/dev/ttyUSB1", "usbserial-A" } },
        { machine, "COM2", { "/dev/ttyUSB1", "usbserial-A", "COM1", "COM2" } },
        { { "Bluetooth-Incoming-Port", "rfcomm-BLUETOOTH" }, "Bluetooth-Incoming-Port", {} },
        { {}, "", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.takingPort.empty() ? "no boot loader" : "boot loader on " + c.takingPort);
        // Built anew for each case, so ports opened and flash written in one do not count in the
        // next.
        ManualBootloaderClock clock;
        SimulatedBootloader bootloader;
        SimulatedSerialDriver driver (clock, &bootloader, c.takingPort);
        ScopedBootloaderSystem system (&driver, &clock);
        library.setPortNames (c.names);

        const auto pass = run (configFor (glove), image);

        EXPECT_EQ (driver.opens, c.tried);
        Strings attempts;

        // Picks out the port names from the steps. The search from position 0 is a test for the
        // prefix, which is 21 characters long, so the rest is the name.
        for (auto& step : pass.steps)
            if (step.rfind ("Attempting Upload on ", 0) == 0)
                attempts.push_back (step.substr (21));

        EXPECT_EQ (attempts, c.tried);
        // The search stops at the first port that works, so a pass succeeded when the last port
        // tried is the one with the boot loader.
        const bool succeeded = ! c.tried.empty() && c.tried.back() == c.takingPort;
        // Having no port to try and getting no answer on those tried are told apart.
        const auto failure = c.tried.empty()
                                 ? "Firmware update failed: no serial port to reach the glove on."
                                 : "Firmware update failed: no glove's boot loader answered on any serial port.";
        EXPECT_EQ (pass.outcomes, Strings { succeeded ? "succeeded" : failure });

        if (succeeded)
        {
            EXPECT_EQ (pass.steps.back(), "Update Complete (complete)");
        }
    }
}

TEST_F (FirmwareUpdateSequenceTest, TheImageMayGoWhileThePassWaitsAndEveryPortStillGetsIt)
{
    // The wizard deletes its copy of the image when it closes, which may be while the glove restarts.
    struct DeletingPause final : public FirmwareUpdatePause
    {
        // Installed for as long as it lives, so the wait of the pass ends up in pause() below.
        // That deletes the file after the command was sent and before the first port is tried.
        explicit DeletingPause (const juce::String& path) : file (path) { install (this); }
        ~DeletingPause() override { install (nullptr); }
        void pause (int) override { file.deleteFile(); }
        juce::File file;
    } deleting { image };

    // The first port has no boot loader: the second gets the image after the file has gone.
    BootloaderOnPort on ("/dev/ttyUSB1");
    auto& driver = on.driver;
    auto& bootloader = on.bootloader;
    library.setPortNames ({ "/dev/ttyUSB0", "/dev/ttyUSB1" });

    const auto pass = run (configFor (glove), image);

    // Without this the test could pass although the file was still there during the uploads.
    EXPECT_FALSE (juce::File (image).exists());
    EXPECT_EQ (driver.opens, (Strings { "/dev/ttyUSB0", "/dev/ttyUSB1" }));
    EXPECT_EQ (pass.outcomes, Strings { "succeeded" });
    // The bytes must have been read before the wait, as the second port got them after the file
    // was gone.
    EXPECT_TRUE (bootloader.getMainFlash() == expectedMainFlash());
}

TEST_F (FirmwareUpdateSequenceTest, APortWithoutABootLoaderIsGivenUpAfterTheHelloTimeOut)
{
    ManualBootloaderClock clock;
    // The port can be opened, but with no boot loader behind it nothing answers.
    SimulatedSerialDriver silentPort (clock, nullptr, "/dev/ttyUSB0");
    ScopedBootloaderSystem system (&silentPort, &clock);
    library.setPortNames ({ "/dev/ttyUSB0" });
    const auto start = clock.now;

    const auto pass = run (configFor (glove), image);

    EXPECT_EQ (pass.outcomes, Strings { "Firmware update failed: no glove's boot loader answered on /dev/ttyUSB0." });
    // Time is read from the manual clock, so the test does not really wait. The span must reach
    // 3000 and may go over by less than 500.
    EXPECT_GE (clock.now - start, 3000u);
    EXPECT_LT (clock.now - start, 3500u);
}

TEST_F (FirmwareUpdateSequenceTest, AFailedUploadNamesItsCause)
{
    const std::string port = "/dev/ttyUSB0";
    // Settings are changed before the boot loader is built from them, while a fault is set on the
    // finished one. Either may be null when the case does not need it. The image has a default, so
    // only the case that writes over the boot loader's pages brings its own.
    const struct
    {
        const char* what;
        std::function<void (SimulatedBootloaderSettings&)> setUp;
        std::function<void (SimulatedBootloader&)> fault;
        std::string cause;
        std::map<std::uint32_t, Bytes> image = firmwareImage();
    } cases[] = {
        { "the cable pulled half way", nullptr, [] (SimulatedBootloader& b) { b.stopAfterRows (12); },
          "the glove stopped answering on /dev/ttyUSB0 after 1 of 3 pages. Open the update again to finish it" },
        { "another controller's boot loader", [] (SimulatedBootloaderSettings& s) { s.deviceId = 123; }, nullptr,
          "the boot loader on /dev/ttyUSB0 is not a glove's" },
        { "a boot loader that keeps its place to itself",
          [] (SimulatedBootloaderSettings& s) { s.extendedByte = false; }, nullptr,
          "the glove's boot loader on /dev/ttyUSB0 did not answer as the update needs" },
        { "a boot loader that wants signed images", [] (SimulatedBootloaderSettings& s) { s.expectsMacValues = true; },
          nullptr, "the glove's boot loader on /dev/ttyUSB0 takes only a signed image" },
        { "a boot loader that wants encrypted images",
          [] (SimulatedBootloaderSettings& s) { s.expectsEncryptedData = true; }, nullptr,
          "the glove's boot loader on /dev/ttyUSB0 takes only an encrypted image" },
        { "an image over the boot loader's own pages",
          nullptr,
          nullptr,
          "the image would overwrite the glove's boot loader on /dev/ttyUSB0, so none of it was written",
          { { mainStart, bootloader_test::patternBytes (5000, 21) },
            { mainStart + 30 * flashPage, bootloader_test::patternBytes (64, 23) } } },
        { "flash that does not keep what is written", nullptr,
          [] (SimulatedBootloader& b) { b.injectStatuses ("KVVV"); },
          "the glove's memory did not keep what was written to it on /dev/ttyUSB0" },
        { "a boot loader guarding itself", nullptr, [] (SimulatedBootloader& b) { b.injectStatuses ("P"); },
          "the image would overwrite the glove's boot loader, which refused it" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SimulatedBootloaderSettings settings;

        // An empty std::function throws when it is called, hence the test here and for the fault
        // below.
        if (c.setUp != nullptr)
            c.setUp (settings);

        ManualBootloaderClock clock;
        SimulatedBootloader bootloader (settings);

        if (c.fault != nullptr)
            c.fault (bootloader);

        SimulatedSerialDriver driver (clock, &bootloader, port);
        ScopedBootloaderSystem system (&driver, &clock);
        // The boot loader is only behind the first port, so the second one gives no answer.
        library.setPortNames ({ port, "/dev/ttyUSB1" });

        const auto pass = run (configFor (glove), writeFile ("case.hex", bootloader_test::hexText (c.image)));

        // The cause found on the first port must survive the second port's silence; otherwise the
        // message would be the general one about no boot loader answering.
        EXPECT_EQ (pass.outcomes, Strings { "Firmware update failed: " + c.cause + "." });
        EXPECT_EQ (driver.opens, (Strings { port, "/dev/ttyUSB1" })) << "the other ports are tried all the same";
    }
}

TEST_F (FirmwareUpdateSequenceTest, WithoutTheGlovesAnswerNoPortIsTried)
{
    // This glove takes the command in but does not answer it, so the pass gets past opening and
    // fails on the confirmation.
    auto deafOptions = gloveOptions();
    deafOptions.unansweredKeys = { "bootloader" };
    Simulator deaf (deafOptions);
    library.setPortNames ({ "/dev/ttyUSB0" });

    // The steps show how far each pass came: two cases end while opening, and only the deaf glove
    // is sent the command.
    const struct
    {
        const char* what;
        std::shared_ptr<sensorlink::ConnectionConfig> config;
        Strings steps;
        std::string outcome;
    } cases[] = {
        { "a port that is not there",
          std::make_shared<sensorlink::UsbConnectionConfig> ("/dev/korvel-no-such-port"),
          { "Opening Connection" },
          "Unable to open connection." },
        { "no glove chosen", nullptr, { "Opening Connection" }, "Unable to open connection." },
        { "a glove that does not answer",
          configFor (deaf),
          { "Opening Connection", "Sending Bootloader Command" },
          "Unable to confirm bootloader command." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ManualBootloaderClock clock;
        // Present so that an opened port would be noticed; nothing stands behind it.
        SimulatedSerialDriver driver (clock, nullptr, "/dev/ttyUSB0");
        ScopedBootloaderSystem system (&driver, &clock);

        const auto pass = run (c.config, image);

        EXPECT_EQ (pass.steps, c.steps);
        EXPECT_EQ (pass.outcomes, Strings { c.outcome });
        EXPECT_TRUE (driver.opens.empty());
    }

    EXPECT_EQ (countLines (deaf, bootloaderCommand), 3) << "sent once and retried twice";
    // The wait comes after the glove's answer, so it must not be asked for when there is none.
    EXPECT_TRUE (pause.requests().empty());
}

TEST_F (FirmwareUpdateSequenceTest, AFileThatIsNoUsableImageIsNeverSentAndTheRefusalSaysWhy)
{
    auto text = bootloader_test::hexText (firmwareImage());
    // Searching from position 1 skips the colon that starts the first line.
    const auto secondLine = text.find (':', 1);
    auto badChecksum = text;
    // Nine characters on from the colon, after two digits of count, four of address and two of
    // type, comes the first data digit. Changing it to another valid digit leaves the line well
    // formed, so only the checksum is wrong.
    badChecksum[secondLine + 9] = badChecksum[secondLine + 9] == '0' ? '1' : '0';
    auto badDigit = text;
    badDigit[secondLine + 9] = 'G';
    // Each record ends with a line feed, so an empty line added at the end has the number lines +
    // 1.
    const auto lines = std::count (text.begin(), text.end(), '\n');

    // Opening a named pipe for reading blocks until something opens it for writing, and nothing
    // here does. A pass that opened it that way would hang instead of refusing it.
    const auto pipe = folder.file ("firmware-pipe.hex");
    ASSERT_EQ (::mkfifo (pipe.c_str(), 0600), 0);

    // An image counts as usable only with data for the program memory. So the file with just an
    // end-of-file record, the one with only boot flash data and the empty file are refused with
    // the same words.
    const struct
    {
        const char* what;
        juce::String path;
        std::string why;
    } cases[] = {
        { "a data byte that does not match its checksum", writeFile ("bad-checksum.hex", badChecksum),
          "line 2 does not match its checksum" },
        { "a letter among the digits", writeFile ("bad-digit.hex", badDigit),
          "line 2 holds a character that is no hexadecimal digit" },
        { "an empty line after the end-of-file record", writeFile ("blank-end.hex", text + "\r\n"),
          "line " + std::to_string (lines + 1) + " is empty" },
        { "a text file", writeFile ("notes.hex", "not a firmware image\r\n"), "it is not an Intel-HEX file" },
        { "only the end-of-file record", writeFile ("empty-image.hex", ":00000001FF\r\n"),
          "it holds no data for the glove's program memory" },
        { "only boot flash data",
          writeFile ("boot-flash.hex",
                     bootloader_test::hexText ({ { bootStart, bootloader_test::patternBytes (64, 3) } })),
          "it holds no data for the glove's program memory" },
        { "an empty file", writeFile ("nothing.hex", ""), "it holds no data for the glove's program memory" },
        { "a line far too long", writeFile ("long-line.hex", ":" + std::string (400, '0') + "\r\n"),
          "line 1 is longer or shorter than its byte count says" },
        { "a folder", folder.file ("").string(), "it is a folder, not a file" },
        { "a named pipe", pipe.string(), "it is not a regular file (a named pipe)" },
        { "a file that is not there", folder.file ("missing.hex").string(), "there is no file at that path" },
        { "no path", {}, "no file was chosen" },
    };

    // A boot loader that would take the image is ready, so untouched ports show a refusal and not
    // a missing device.
    BootloaderOnPort on ("/dev/ttyUSB0");
    auto& driver = on.driver;
    library.setPortNames ({ "/dev/ttyUSB0" });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_FALSE (FirmwareUpdateSequence::isUsableFirmwareFile (c.path));

        const auto pass = run (configFor (glove), c.path);

        // No step at all: the file is judged before the connection to the glove is opened.
        EXPECT_TRUE (pass.steps.empty());
        EXPECT_EQ (pass.outcomes, Strings { "Firmware update file was not valid: " + c.why + "." });
    }

    EXPECT_EQ (countLines (glove, bootloaderCommand), 0);
    EXPECT_TRUE (driver.opens.empty());
    // The counterpart: the check must let the good image through, or it could pass the cases above
    // by refusing everything.
    EXPECT_TRUE (FirmwareUpdateSequence::isUsableFirmwareFile (image));
}

TEST_F (FirmwareUpdateSequenceTest, AFileThatIsADeviceOrBecomesOneOnceLookedAtIsNeverSentAndTheRefusalSaysWhy)
{
    // The host's own reader opened the path after the look: a file that became a device (or a named pipe, where it
    // waited for good) meanwhile was read as it was then.
    const auto device = folder.file ("device.hex").string();
    // The path is a link in a normal folder with a fitting name, so the refusal has to come from
    // what it leads to. Reading /dev/zero would not end.
    ASSERT_EQ (::symlink ("/dev/zero", device.c_str()), 0);
    const auto changed = writeFile ("changed.hex", bootloader_test::hexText (firmwareImage()));

    const struct
    {
        const char* what;
        juce::String path;
        const char* why;
    } cases[] = {
        { "a device", juce::String (device), "it is not a regular file (a device)" },
        { "a file that becomes a device", changed, "it is not a regular file (a device)" },
    };

    BootloaderOnPort on ("/dev/ttyUSB0");
    auto& driver = on.driver;
    library.setPortNames ({ "/dev/ttyUSB0" });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Set up before the pass and gone after it. The file is still a regular one when first
        // looked at, so only a check made on what is then opened can notice the change.
        const testing_support::SwappedAfterTheLook swapped (changed.toStdString(),
                                                            testing_support::SwappedAfterTheLook::intoEmptyDevice);

        const auto pass = run (configFor (glove), c.path);
        EXPECT_TRUE (pass.steps.empty());
        EXPECT_EQ (pass.outcomes, Strings { std::string ("Firmware update file was not valid: ") + c.why + "." });
    }

    // The glove must not be put into boot loader mode for a file that is refused, even when the
    // refusal comes after the first look.
    EXPECT_EQ (countLines (glove, bootloaderCommand), 0);
    EXPECT_TRUE (driver.opens.empty());
}
