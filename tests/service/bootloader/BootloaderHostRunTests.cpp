/*
 * Runs the whole boot loader host against simulated boot loaders and compares its return value,
 * log, events and the resulting flash. In most tests a SimulatedLine joins the options, a fake
 * serial driver, a boot loader model and a recorder, so a run needs no hardware. Later tests put
 * the boot loader behind a pseudo-terminal or in a process of its own and call runBootloaderHost
 * directly. The host also writes back into the options it is given, such as the port handle and
 * operation flags, so several tests inspect them after the run.
 */
#include "PseudoTerminalBootloader.h"
#include "SimulatedLine.h"
#include "support/PeerProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include <poll.h>

using namespace bootloader_test;
using Bytes = std::vector<std::uint8_t>;

namespace
{
// A page is 0x4000 bytes, so the 0x80000 bytes of program flash hold pages 0 to 31. Dividing an
// offset from mainStart by this value gives the page number used in the tests.
constexpr std::uint32_t mainStart = 0x1D000000, bootStart = 0x1FC00000, page = 0x4000;

// The simulated PIC32MZ0512EFE064's boot loader lives in the last two of the 32 pages of program flash, so the
// application vector goes in the 12 bytes below it.
constexpr std::uint32_t vectorAddress = 0x1D078000 - 12;
// The 12 bytes end exactly where page 30 begins: offset 0x77FF4 up to 0x77FFF. They therefore fall
// in page 29, which is why that page is written although the firmware has no data there.
const Bytes applicationVector = { 0x00, 0x9D, 0x04, 0x3C, 0x08, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00 };

/** A firmware image over pages 0 and 3 of program flash, with boot flash data that a main flash write leaves. */
const std::map<std::uint32_t, Bytes> firmware = { { mainStart, patternBytes (5000, 1) },
                                                  { mainStart + 3 * page + 0x100, patternBytes (100, 2) },
                                                  { bootStart, patternBytes (16, 3) } };

/** Program flash as the boot loader should hold it after writing the firmware. */
Bytes expectedMainFlash()
{
    // Erased flash reads 0xFF, so whatever the firmware does not cover must keep that value,
    // including the rest of a page that was written.
    Bytes flash (0x80000, 0xFF);

    // Blocks at or above bootStart belong to boot flash and are left out. Without that test their
    // offset from mainStart would lie far outside this buffer.
    for (auto& [address, bytes] : firmware)
        if (address < bootStart)
            std::copy (bytes.begin(), bytes.end(), flash.begin() + (address - mainStart));

    // The vector is not part of the firmware map. The host adds it to the write, so the expected
    // image has to add it as well.
    std::copy (applicationVector.begin(), applicationVector.end(), flash.begin() + (vectorAddress - mainStart));
    return flash;
}

/** The events of a write of the firmware: begin, parsed, port, properties, contacted, pages 0, 3 and 29, main flash,
 * end. */
const std::vector<int> firmwareWriteEvents = { 0, 1, 3, 5, 6, 11, 11, 11, 7, 15 };

// The flag of the end event is 1 after a successful run and 0 after a failed one. The check for an
// empty list comes first because back() on an empty vector is undefined.
bool endsWithRunEnd (const HostRecorder& recorder, int flag)
{
    return ! recorder.events.empty() && recorder.events.back().code == 15 && recorder.events.back().flag == flag;
}
} // namespace

// Types 0 and 3 are turned down before the run begins: not even the begin and end events are
// reported, unlike the failures in the next test.
TEST (BootloaderHostRun, TheBootLoaderTypeChoosesTheProtocol)
{
    for (const std::uint32_t type : { 0u, 3u })
    {
        SimulatedLine line;
        line.options.bootLoaderType = type;
        EXPECT_EQ (line.run(), -1);
        EXPECT_EQ (line.recorder.log,
                   type == 0 ? "Boot loader not specified.\r\n" : "Unknown boot loader type specified.\r\n");
        EXPECT_EQ (line.recorder.milestones(), (std::vector<int> {}));
        EXPECT_TRUE (line.driver.opens.empty());
    }
}

// Each case starts from options that would work and spoils them in one way. A refused run still
// reports its begin and its end, codes 0 and 15, and the driver must see no attempt to open the
// port.
TEST (BootloaderHostRun, OptionsAreCheckedBeforeThePortIsTouched)
{
    const struct
    {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing. Their auto
        // parameter is deduced from this signature.
        void (*setUp) (BootloaderHostOptions&);
        // A case can log more than one message: with neither a name nor a handle for the port, two
        // are expected.
        std::vector<std::string> texts;
    } cases[] = {
        { "no device", [] (auto& o) { o.deviceName.clear(); }, { "A device must be specified\r\n" } },
        { "device named in other case",
          [] (auto& o) { o.deviceName = "pic32mz0512efe064"; },
          { "Unknown device: pic32mz0512efe064\r\n" } },
        { "no port",
          [] (auto& o) { o.portName.clear(); },
          { "Both port name and port file descriptor are empty.\r\n",
            "Both port_fd and port_name cannot be empty.\r\n" } },
        { "port name and handle",
          [] (auto& o) { o.portHandle = 5; },
          { "Both port name and port file descriptor cannot be specified.\r\n" } },
        { "transport not made", [] (auto& o) { o.commType = 3; }, { "Unsupported communication type specified\r\n" } },
        { "no transport", [] (auto& o) { o.commType = 9; }, { "No communication specified" } },
        { "no bit rate", [] (auto& o) { o.baudRate = 0; }, { "Please specify a baud rate: --baudrate ...\r\n" } },
        { "reset command and DTR",
          [] (auto& o)
          {
              o.resetCommand = "55";
              o.resetByDtr = true;
          },
          { "Only one type of reset is allowed.\r\n" } },
        { "DTR and RTS",
          [] (auto& o) { o.resetByDtr = o.resetByRts = true; },
          { "Only one type of reset is allowed.\r\n" } },
        { "placement alone",
          [] (auto& o) { o.bootLoaderPlacement = 2; },
          { "Both or none of boot loader placement and size must be specified." } },
        { "empty pages and CRC",
          [] (auto& o) { o.skipEmptyPages = o.addCrc = true; },
          { "Dont write empty pages cannot be used when adding CRC." } },
        { "write and read",
          [] (auto& o) { o.readMainFlash = true; },
          { "Only one type of operation can be specified\r\n" } },
        { "write and identify",
          [] (auto& o) { o.identifyOnly = true; },
          { "Only one type of operation can be specified\r\n" } },
        { "no file", [] (auto& o) { o.hexFilePath.clear(); }, { "No filename or file descriptor specified.\r\n" } },
        { "no operation", [] (auto& o) { o.writeMainFlash = false; }, { "Nothing to do, select an operation\r\n" } },
        { "EEPROM",
          [] (auto& o) { o.readEeprom = true, o.writeMainFlash = false; },
          { "EEPROM operation selected on a device without EEPROM\r\n" } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SimulatedLine line;
        // The file is supplied before setUp runs, so a case can still take it away, as "no file"
        // does by clearing the path.
        line.useFile (hexText (firmware));
        c.setUp (line.options);

        // Any nonzero result will do here. The log text is what tells the causes apart.
        EXPECT_NE (line.run(), 0);

        for (auto& text : c.texts)
            EXPECT_TRUE (line.recorder.logged (text)) << line.recorder.log;

        EXPECT_EQ (line.recorder.milestones(), (std::vector<int> { 0, 15 }));
        EXPECT_TRUE (endsWithRunEnd (line.recorder, 0));
        EXPECT_TRUE (line.driver.opens.empty());
    }
}

TEST (BootloaderHostRun, AnUnsetCommunicationTypeIsReportedOnceAndTakenAsUart)
{
    SimulatedLine line;
    line.useFile (hexText (firmware));
    line.options.commType = 0;

    EXPECT_EQ (line.run(), 0) << line.recorder.log;
    EXPECT_EQ (line.recorder.countLogged ("Comm. type not specified, assuming UART\r\n"), 1);
    // The assumed transport is stored in the caller's options, so a later run with the same
    // options finds 8 there and has nothing to assume.
    EXPECT_EQ (line.options.commType, 8u);
}

// The image touches pages 0 and 3 and the vector adds page 29, so three pages are written. The
// same count shows up as three events with code 11, as the progress range 3 and as three groups of
// dots in the log.
TEST (BootloaderHostRun, AWriteOfTheFirmwareLeavesItInFlashWithTheApplicationVector)
{
    SimulatedLine line;
    line.useFile (hexText (firmware));

    EXPECT_EQ (line.run(), 0) << line.recorder.log;

    EXPECT_TRUE (line.bootloader.getMainFlash() == expectedMainFlash());
    // The file does hold 16 bytes for boot flash, but writeAuxFlash is off, so they are parsed and
    // then left unwritten.
    EXPECT_EQ (line.bootloader.getBootFlash(), Bytes (0x14000, 0xFF)) << "only the main flash was asked for";
    EXPECT_EQ (line.recorder.milestones(), firmwareWriteEvents);
    EXPECT_TRUE (endsWithRunEnd (line.recorder, 1));
    EXPECT_EQ (line.recorder.ranges, (std::vector<std::uint32_t> { 15000, 3 }));
    // Just the tail of the progress list is compared, since earlier values belong to the first
    // range. The last three count the pages against the range of 3.
    EXPECT_EQ (std::vector<std::uint32_t> (line.recorder.progress.end() - 3, line.recorder.progress.end()),
               (std::vector<std::uint32_t> { 1, 2, 3 }));
    // There are eight dots for a page, which matches the 8 rows of 2048 bytes in a page of 0x4000
    // bytes.
    EXPECT_TRUE (
        line.recorder.logged ("Writing Main flash,........,........,........ok\r\nWrite successfully completed\r\n"));
    EXPECT_EQ (line.driver.opens, (std::vector<std::string> { "ttySIM0" }));
    EXPECT_EQ (line.driver.baudRates, (std::vector<std::uint32_t> { 115200 }));
    EXPECT_EQ (line.driver.closes, 1);
    // A port that the host opened by name is closed again and its handle taken out of the options.
    // A stale handle next to the port name would make the next run fail the check that allows just
    // one of them.
    EXPECT_EQ (line.options.portHandle, invalidBootloaderPort);
}

// With addCrc the checksum takes the 4 bytes directly below the vector, offsets 0x77FF0 to
// 0x77FF3. With writeAuxFlash the boot flash data of the file is written too.
TEST (BootloaderHostRun, TheCrcAndTheSecondRegionAreWrittenWhenAskedFor)
{
    SimulatedLine line;
    line.useFile (hexText (firmware));
    line.options.writeAuxFlash = true;
    line.options.addCrc = true;

    ASSERT_EQ (line.run(), 0) << line.recorder.log;
    EXPECT_TRUE (line.recorder.logged ("Application crc: 0x"));
    const auto& main = line.bootloader.getMainFlash();
    // The CRC's value is not compared here, just that the four bytes no longer read as erased
    // flash.
    EXPECT_NE (Bytes (main.begin() + (vectorAddress - 4 - mainStart), main.begin() + (vectorAddress - mainStart)),
               Bytes (4, 0xFF));
    EXPECT_EQ (Bytes (line.bootloader.getBootFlash().begin(), line.bootloader.getBootFlash().begin() + 16),
               firmware.at (bootStart));
    const auto events = line.recorder.milestones();
    // Code 7 reports the main flash as finished and code 8 the second region. Each region has to
    // report once, however many pages it took.
    EXPECT_EQ (std::count (events.begin(), events.end(), 7), 1);
    EXPECT_EQ (std::count (events.begin(), events.end(), 8), 1);
    EXPECT_EQ (events.back(), 15);
}

TEST (BootloaderHostRun, AWriteWithNoDataForItsRegionIsDroppedAndThenThereIsNothingToDo)
{
    SimulatedLine line;
    // The file has data for boot flash alone, while the run is asked to write main flash and
    // configuration words.
    line.useFile (hexText ({ { bootStart, patternBytes (16, 3) } }));
    line.options.writeConfigs = true;

    EXPECT_EQ (line.run(), -1);
    EXPECT_TRUE (line.recorder.logged ("There is no Main flash data to write\r\nThere are no configuration words to "
                                       "write\r\nThere is nothing to do, specify an operation\r\n"))
        << line.recorder.log;
    // The host withdraws a write by clearing its flag in the caller's options. Once both flags are
    // off no operation is left, and the run ends with -1 after parsing, before the port is opened.
    EXPECT_FALSE (line.options.writeMainFlash || line.options.writeConfigs);
    EXPECT_EQ (line.recorder.milestones(), (std::vector<int> { 0, 1, 15 }));
    EXPECT_TRUE (line.driver.opens.empty());
}

// In the first case page 1 holds nothing but 0xFF and is still erased and written. With
// skipEmptyPages it drops out, leaving pages 0 and 29. If no page remains at all, the run fails
// and the vector is not written on its own.
TEST (BootloaderHostRun, PagesTheFileFillsWithErasedBytesAreNotWrittenWhenAskedTo)
{
    const Bytes erased (page, 0xFF);
    const struct
    {
        const char* name;
        std::map<std::uint32_t, Bytes> file;
        bool skip;
        int result;
        std::vector<std::uint32_t> erasedPages; // the application vector's page 29 comes with every write
    } cases[] = {
        { "written as they stand",
          { { mainStart, patternBytes (16, 1) }, { mainStart + page, erased } },
          false,
          0,
          { 0, 1, 29 } },
        { "skipped", { { mainStart, patternBytes (16, 1) }, { mainStart + page, erased } }, true, 0, { 0, 29 } },
        { "nothing but erased bytes", { { mainStart + page, erased } }, true, -1, {} },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SimulatedLine line;
        line.useFile (hexText (c.file));
        line.options.skipEmptyPages = c.skip;

        EXPECT_EQ (line.run(), c.result) << line.recorder.log;

        // The pages are taken from the packets the boot loader received, not from the host's log.
        // Command 1 is the erase. The low 24 bits of mainStart are 0, so an erase at address
        // 0x74000 gives 0x74000 / 0x4000 = page 29.
        std::vector<std::uint32_t> erasedPages;
        for (auto& packet : line.bootloader.getPackets())
            if (packet.command == 1)
                erasedPages.push_back ((packet.address - (mainStart & 0xFFFFFF)) / page);

        EXPECT_EQ (erasedPages, c.erasedPages);
        // Comparing with the result checks both directions: the message has to appear in the
        // failing case and must be absent from the successful ones.
        EXPECT_EQ (line.recorder.logged ("There is no Main flash data to write\r\nThere is nothing to do, specify an "
                                         "operation\r\n"),
                   c.result != 0);
    }
}

// A reset rate of 0 means the boot loader's own rate, so 0 and 115200 both need one open at
// 115200. With 9600 the port is opened for the reset, closed, and opened again at 115200.
TEST (BootloaderHostRun, EqualBitRatesOpenThePortOnceForResetAndBootLoader)
{
    const struct
    {
        std::uint32_t resetBaudRate;
        std::vector<std::uint32_t> opens;
    } cases[] = { { 0, { 115200 } }, { 115200, { 115200 } }, { 9600, { 9600, 115200 } } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.resetBaudRate);
        SimulatedLine line;
        line.useFile (hexText (firmware));
        // The command mixes quoted text and hex bytes, separated by a semicolon: this one is the
        // word boot followed by the byte 0x0A.
        line.options.resetCommand = "'boot';0A";
        line.options.resetBaudRate = c.resetBaudRate;

        EXPECT_EQ (line.run(), 0) << line.recorder.log;
        EXPECT_EQ (line.driver.baudRates, c.opens);
        EXPECT_EQ (line.driver.opens.size(), c.opens.size());
        EXPECT_EQ (line.driver.closes, (int) c.opens.size());
        // The rate that 0 was resolved to is stored in the options, while a rate given by the
        // caller stays as it was.
        EXPECT_EQ (line.options.resetBaudRate, c.resetBaudRate == 0 ? 115200u : c.resetBaudRate);

        auto events = line.recorder.milestones();
        // The port event, code 3, comes after codes 2 and 4 of the reset stage. The order is the
        // same whether the port is opened once or twice.
        EXPECT_EQ (std::vector<int> (events.begin(), events.begin() + 5), (std::vector<int> { 0, 1, 2, 4, 3 }));
    }
}

// A handle supplied by the caller stays the caller's: the host does not set its bit rate, does not
// close it and leaves it in the options. The port event, code 3, is missing because the host
// opened nothing.
TEST (BootloaderHostRun, APortHandedOverIsUsedAsItIs)
{
    SimulatedLine line;
    line.options.identifyOnly = true;
    line.options.writeMainFlash = false;
    // Name and handle together are refused, so the name has to go before a handle is passed.
    line.options.portName.clear();
    line.options.portHandle = line.driver.open ("ttySIM0");

    EXPECT_EQ (line.run(), 0) << line.recorder.log;
    EXPECT_EQ (line.recorder.milestones(), (std::vector<int> { 0, 5, 6, 15 }));
    EXPECT_TRUE (line.driver.baudRates.empty());
    EXPECT_EQ (line.driver.closes, 0);
    EXPECT_EQ (line.options.portHandle, SimulatedSerialDriver::handle);
}

TEST (BootloaderHostRun, AWriteGoesOnInTheConversationAnIdentifyingRunBeganOnTheSameLine)
{
    // The boot loader answers one hello: a run that only identifies it leaves it waiting for packets.
    SimulatedLine line;
    line.options.portName.clear();
    line.options.portHandle = line.driver.open ("ttySIM0");
    line.options.identifyOnly = true;
    line.options.writeMainFlash = false;
    line.useFile (hexText (firmware));

    struct Told
    {
        bootloader::BootLoaderProperties properties;
        bool told = false;
    };

    // The callback is a plain function pointer, so its lambda cannot capture a local variable. A
    // static one can be reached without a capture, but it outlives the test body and is therefore
    // reset on the next line in case the test is repeated.
    static Told told;
    told = {};
    // This replaces the callback of the line's own recorder, so line.recorder sees nothing of this
    // run. The second run gets a new recorder further down.
    line.options.callback = [] (BootloaderHostOptions*, int event, int, void* data)
    {
        if (event == BootloaderEvent::propertiesAccepted && data != nullptr)
        {
            // The properties are copied out during the callback, which lets the second run point
            // at them without relying on how long the host keeps its own.
            told.properties = *static_cast<const bootloader::BootLoaderProperties*> (data);
            told.told = true;
        }
    };

    ASSERT_EQ (line.run(), 0);
    ASSERT_TRUE (told.told) << "the properties come with their event";
    // The low 11 bits of the device id are compared, which is enough to hold 843 (0x34B).
    EXPECT_EQ (told.properties.deviceId & 0x7FF, 843u);
    EXPECT_EQ (told.properties.placement, 2u);
    EXPECT_EQ (told.properties.size, 2u);
    EXPECT_EQ (line.driver.closes, 0) << "the line stays open for the write";

    // The write on the same line says no hello: the boot loader takes its packets at once.
    line.options.identifyOnly = false;
    line.options.writeMainFlash = true;
    // This pointer is what makes the host skip the hello and the reading of the properties. The
    // properties have to stay alive for the whole run, which the static above guarantees.
    line.options.contactedBootLoader = &told.properties;
    HostRecorder recorder (line.options);

    EXPECT_EQ (line.run(), 0) << recorder.log;
    // The count covers both runs: the one hello was answered while identifying, and the write
    // added none.
    EXPECT_EQ (line.bootloader.getHellosAnswered(), 1);
    EXPECT_TRUE (line.bootloader.getMainFlash() == expectedMainFlash());
    EXPECT_EQ (recorder.milestones(), (std::vector<int> { 0, 1, 6, 11, 11, 11, 7, 15 }))
        << "no port opened and no properties read: only the contact";

    // A new conversation on another line asks its own hello of a boot loader that has answered one already.
    line.options.contactedBootLoader = nullptr;
    // Without the properties the host starts with a hello again. The boot loader has already
    // answered its one hello and now expects packets, so the run cannot succeed.
    EXPECT_NE (line.run(), 0) << "the boot loader is in the middle of a conversation";
}

TEST (BootloaderHostRun, ReadingFlashWritesItAsAHexFile)
{
    SimulatedLine line;
    const auto code = patternBytes (48, 4);
    // The bytes are put straight into the simulated flash, so the read does not depend on an
    // earlier write having worked.
    std::copy (code.begin(), code.end(), line.bootloader.getMainFlash().begin() + 0x10000);
    line.options.writeMainFlash = false;
    line.options.readMainFlash = true;
    // For a read this path is where the result goes, not an input file.
    line.options.hexFilePath = line.folder.file ("read.hex").string();

    EXPECT_EQ (line.run(), 0) << line.recorder.log;
    // The exported file is expected to hold the 48 bytes at offset 0x10000 and nothing else:
    // erased flash around them is left out, although all of it was read.
    EXPECT_EQ (readFile (line.folder.file ("read.hex")), hexText ({ { mainStart + 0x10000, code } }));
    EXPECT_TRUE (
        line.recorder.logged ("Read successfully completed\r\nExporting Main flash...ok\r\nHEX file successfully "
                              "exported\r\n"));

    std::vector<int> expected = { 0, 3, 5, 6 };
    // Code 13 comes once for each page read, and 0x80000 / 0x4000 = 32 pages. Code 1 is absent
    // because no file is parsed.
    expected.insert (expected.end(), 32, 13);
    expected.insert (expected.end(), { 12, 15 });
    EXPECT_EQ (line.recorder.milestones(), expected);
}

// Whatever stops the run, the end event must come last and the port must not stay open. The cases
// go from failures before the port is opened to failures in the middle of a write, with one
// success for comparison.
TEST (BootloaderHostRun, TheRunEndsWithItsEndEventInEveryOutcome)
{
    const struct
    {
        const char* name;
        void (*setUp) (SimulatedLine&);
        int lastFailureEvent; // the failure event just before the end, or -1
        const char* log;
    } cases[] = {
        { "unreadable file", [] (SimulatedLine& l) { l.useFile (":zz\r\n"); }, 1, "Failed to parse the hex file\r\n" },
        { "port does not open", [] (SimulatedLine& l) { l.driver.refuseOpen = true; }, 3,
          "Failed to open port ttySIM0\r\n" },
        { "no boot loader", [] (SimulatedLine& l) { l.bootloader.setSilent (true); }, 6, "timed out\r\n" },
        { "another device", [] (SimulatedLine& l) { l.options.deviceName = "PIC32MZ2048EFG100"; }, 22,
          "Wrong device found: 843 (0x34b), expected 876 (0x36c)\r\n" },
        { "boot loader wants encrypted data",
          [] (SimulatedLine& l)
          {
              // The settings go in through the constructor, so changing them means replacing the
              // whole simulated boot loader before the run.
              SimulatedBootloaderSettings s;
              s.expectsEncryptedData = true;
              l.bootloader = SimulatedBootloader (s);
          },
          24, "The boot loader expects encrypted data, aborting\r\n" },
        { "boot loader wants MAC values",
          [] (SimulatedLine& l)
          {
              SimulatedBootloaderSettings s;
              s.expectsMacValues = true;
              l.bootloader = SimulatedBootloader (s);
          },
          24, "The boot loader expects signed data (MAC values), aborting\r\n" },
        { "data on the boot loader",
          [] (SimulatedLine& l) {
              // Address 0x1D07C000 is the start of page 31. The boot loader occupies pages 30 and
              // 31, so even four bytes there count as an overlap.
              l.useFile (hexText ({ { 0x1D07C000, { 1, 2, 3, 4 } } }));
          },
          24, "The hex file contains data that would overwrite the boot loader, aborting\r\n" },
        { "data on the boot loader, allowed",
          [] (SimulatedLine& l)
          {
              l.useFile (hexText ({ { 0x1D07C000, { 1, 2, 3, 4 } } }));
              // The option gets the same file past the host's overlap check. The run then fails
              // later, in the write itself, so the last failure event is 7 instead of 24.
              l.options.allowBootLoaderOverlap = true;
          },
          7, "Boot loader protection tripped, aborting\r\nWrite failed\r\n" },
        { "boot loader in boot flash, data there",
          [] (SimulatedLine& l)
          {
              SimulatedBootloaderSettings s;
              s.region = 1;
              s.placement = 5;
              s.size = 1;
              l.bootloader = SimulatedBootloader (s);
              // The firmware's 16 bytes in boot flash are enough to stop this run, although it was
              // asked to write main flash alone.
              l.useFile (hexText (firmware));
          },
          24, "The hex file contains data that would overwrite the boot loader, aborting\r\n" },
        { "data where the vector goes",
          [] (SimulatedLine& l) {
              // One byte at the first address of the vector is enough to be refused. No failure
              // event is pinned for this case, hence the -1.
              l.useFile (hexText ({ { vectorAddress, { 1 } } }));
          },
          -1, "Detected instructions/data where application vector should be placed\r\n" },
        { "success", [] (SimulatedLine&) {}, -1, "Write successfully completed\r\n" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SimulatedLine line;
        line.useFile (hexText (firmware));
        // The working file is in place first, so a case that needs another one simply calls
        // useFile again.
        c.setUp (line);

        const auto result = line.run();
        // The case's name decides which result is expected. Renaming the "success" row, or adding
        // a second successful one, needs a change here.
        EXPECT_EQ (result == 0, std::string (c.name) == "success");
        EXPECT_TRUE (line.recorder.logged (c.log)) << line.recorder.log;
        EXPECT_TRUE (endsWithRunEnd (line.recorder, result == 0 ? 1 : 0));

        const auto events = line.recorder.milestones();
        if (c.lastFailureEvent >= 0)
        {
            // The last milestone is the end event, so the one before it names the stage that
            // failed.
            EXPECT_EQ (events[events.size() - 2], c.lastFailureEvent);
        }

        EXPECT_EQ (line.options.portHandle, invalidBootloaderPort);
        // A bit rate is recorded for each port the host opens and configures, so the two counts
        // must agree. Where no port was opened both are 0.
        EXPECT_EQ (line.driver.closes, (int) line.driver.baudRates.size()) << "every port opened is closed";
    }
}

// The boot loader demands a password in both runs. A run without the right one must fail and say
// why, and a run with it must not log that message.
TEST (BootloaderHostRun, APasswordGoesBeforeTheWrite)
{
    SimulatedBootloaderSettings settings;
    settings.password = "sesame";

    for (const char* password : { "sesame", "" })
    {
        SimulatedLine line (settings);
        line.useFile (hexText (firmware));
        line.options.password = password;
        // The first character of the password tells the two runs apart, here for the result and on
        // the next line for the message.
        EXPECT_EQ (line.run(), *password != 0 ? 0 : -1) << line.recorder.log;
        EXPECT_EQ (line.recorder.logged ("Correct password has not been received, aborting\r\n"), *password == 0);
    }
}

// The same write on a pseudo-terminal: the system's terminal driver and clock, the boot loader on the far side.
TEST (BootloaderHostRun, AWriteThroughAPseudoTerminalLeavesTheFirmwareInFlash)
{
    // On an echoing line the host gets its own bytes back ahead of each answer. The simulator's
    // echo and the host's echoCheck are therefore switched together, and the outcome has to be the
    // same both ways.
    for (const bool echo : { false, true })
    {
        SCOPED_TRACE (echo ? "echoing line" : "plain line");
        SimulatedBootloaderSettings settings;
        settings.echo = echo;
        PseudoTerminalBootloader peer (settings);
        ASSERT_FALSE (peer.getPortName().empty());

        TemporaryDirectory folder;
        auto options = SimulatedLine::programOptions();
        options.portName = peer.getPortName();
        options.hexFilePath = folder.write ("firmware.hex", hexText (firmware)).string();
        options.echoCheck = echo;
        HostRecorder recorder (options);

        EXPECT_EQ (runBootloaderHost (&options), 0) << recorder.log;
        EXPECT_EQ (recorder.milestones(), firmwareWriteEvents);
        // The boot loader works on a thread of its own, so its flash is examined through
        // withBootloader instead of directly.
        peer.withBootloader ([] (SimulatedBootloader& b) { EXPECT_TRUE (b.getMainFlash() == expectedMainFlash()); });
    }
}

// On a busy machine the boot loader's thread can be held up past the host's hello interval: a hello sent before its
// answer was out is one a boot loader that answers at once never gets, and the write after it must not take it in.
TEST (BootloaderHostRun, AHelloSentWhileThePseudoTerminalsAnswerLaggedIsNotTakenIntoTheWrite)
{
    // The test plays the first half of the conversation itself, to bring about the late second
    // hello. It then hands the open port to the host for the write.
    PseudoTerminalBootloader peer;
    ASSERT_FALSE (peer.getPortName().empty());
    auto& driver = BootloaderSerialDriver::get();
    const auto handle = driver.open (peer.getPortName());
    ASSERT_GE (handle, 0);
    ASSERT_TRUE (driver.configure (handle, 115200));

    // Both hellos go out in one write, so the second is already on its way before the first answer
    // can be read.
    const Bytes hellos = { 0xC1, 0xC1 };
    ASSERT_EQ (driver.write (handle, hellos.data(), hellos.size()), 2);
    // The expected reply is fetched from the simulator, which gives both the bytes to compare and
    // the exact number to read.
    const auto answer = peer.withBootloader ([] (SimulatedBootloader& b) { return b.makeHelloReply(); });
    Bytes received;
    // The deadline bounds the wait when no answer comes. The poll below returns after at most 100
    // ms, so the loop keeps getting back to this check.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);

    while (received.size() < answer.size() && std::chrono::steady_clock::now() < deadline)
    {
        pollfd p { handle, POLLIN, 0 };
        std::uint8_t bytes[16];

        // The read never asks for more than is missing from the answer. Any byte after it stays in
        // the terminal for the host to deal with, which is the situation under test.
        if (::poll (&p, 1, 100) > 0)
            if (const auto n = driver.read (handle, bytes, std::min (sizeof (bytes), answer.size() - received.size()));
                n > 0)
                received.insert (received.end(), bytes, bytes + n);
    }

    ASSERT_EQ (received, answer);

    // The test did the contacting, so it also has to supply the properties the host would
    // otherwise have read. They name the same device, placement and size as the identifying run
    // above reports.
    bootloader::BootLoaderProperties properties;
    properties.deviceId = 843;
    properties.versionMajor = 1, properties.versionMinor = 2, properties.versionPatch = 3;
    properties.placement = 2, properties.size = 2;
    TemporaryDirectory folder;
    auto options = SimulatedLine::programOptions();
    options.portName.clear();
    options.portHandle = handle;
    options.contactedBootLoader = &properties;
    options.hexFilePath = folder.write ("firmware.hex", hexText (firmware)).string();
    HostRecorder recorder (options);

    EXPECT_EQ (runBootloaderHost (&options), 0) << recorder.log;
    // The host leaves a handle it was given open, so the test has to close it.
    driver.close (handle);
    peer.withBootloader (
        [] (SimulatedBootloader& b)
        {
            // One answer for two hellos: the second was never answered, and the unchanged firmware
            // image shows that it did not disturb the write.
            EXPECT_EQ (b.getHellosAnswered(), 1);
            EXPECT_TRUE (b.getMainFlash() == expectedMainFlash());
        });
}

TEST (BootloaderHostRun, TheTextProtocolRunsThroughAPseudoTerminal)
{
    SimulatedBootloaderSettings settings;
    settings.protocol = SimulatedBootloaderSettings::Protocol::text;
    PseudoTerminalBootloader peer (settings);
    TemporaryDirectory folder;
    // The options start from the bare defaults here, so the protocol, transport, port and file are
    // all set by hand. Type 2 chooses the text protocol and transport 8 the UART.
    auto options = defaultOptions();
    options.bootLoaderType = 2;
    options.commType = 8;
    options.portName = peer.getPortName();
    options.hexFilePath = folder.write ("firmware.hex", hexText ({ { mainStart, patternBytes (64, 5) } })).string();
    HostRecorder recorder (options);

    EXPECT_EQ (runBootloaderHost (&options), 0) << recorder.log;
    EXPECT_EQ (recorder.progress.back(), 1000u);
    // The six lines fit one address record, four data records of 16 bytes for the 64 bytes, and
    // the end record.
    peer.withBootloader ([] (SimulatedBootloader& b) { EXPECT_EQ (b.getTextLines().size(), 6u); });
}

TEST (BootloaderHostRun, TheSimulatedBootLoaderProgramTakesAFirmwareUpdate)
{
    PeerProcess simulator ({ KORVEL_BOOTLOADER_SIM });
    // The simulator's first line names the port it listens on. Waiting for it also makes sure that
    // the port exists before the host tries to open it.
    const auto first = simulator.readLine (10000);
    ASSERT_TRUE (first.has_value());
    const std::string prefix = "Boot loader on ";
    // Searching backwards from position 0 can match nowhere but at the start, so this is a test
    // for a prefix. What follows the prefix is the port name.
    ASSERT_EQ (first->rfind (prefix, 0), 0u) << *first;

    TemporaryDirectory folder;
    auto options = SimulatedLine::programOptions();
    options.portName = first->substr (prefix.size());
    options.hexFilePath = folder.write ("firmware.hex", hexText (firmware)).string();
    HostRecorder recorder (options);

    EXPECT_EQ (runBootloaderHost (&options), 0) << recorder.log;
    // The lines are read in the order the program printed them, so this one has to be the next
    // after the port line.
    EXPECT_EQ (simulator.readLine (10000), std::optional<std::string> ("Contacted by the host"));
}

// Here the image comes from the simulator instead of the test's own firmware. It shows that the
// file the program offers passes the host's checks and can be written to that same program.
TEST (BootloaderHostRun, TheSimulatedBootLoaderProgramWritesAFirmwareImageThatItTakes)
{
    TemporaryDirectory folder;
    const auto image = folder.file ("stand-in.hex").string();
    PeerProcess simulator ({ KORVEL_BOOTLOADER_SIM, "--image", image });
    const auto first = simulator.readLine (10000);
    ASSERT_TRUE (first.has_value());
    const std::string prefix = "Boot loader on ";
    ASSERT_EQ (first->rfind (prefix, 0), 0u) << *first;
    // This line is awaited before the host runs, so the program has announced the image by the
    // time the host opens it.
    EXPECT_EQ (simulator.readLine (10000), std::optional<std::string> ("A firmware image it takes: " + image));

    // As the program's firmware update runs the host, the image written there.
    auto options = SimulatedLine::programOptions();
    options.portName = first->substr (prefix.size());
    options.hexFilePath = image;
    HostRecorder recorder (options);

    EXPECT_EQ (runBootloaderHost (&options), 0) << recorder.log;
    EXPECT_EQ (simulator.readLine (10000), std::optional<std::string> ("Contacted by the host"));
    const auto written = simulator.readLine (10000);
    ASSERT_TRUE (written.has_value());
    // After the contact the program reports what was erased. The prefix alone is compared, so the
    // amounts may change with the image.
    EXPECT_EQ (written->rfind ("Erased ", 0), 0u) << *written;
}
