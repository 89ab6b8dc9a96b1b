/*
 * Drives the host's side of the binary protocol, function by function, against a simulated boot
 * loader on a clock that moves only in simulated time. ProtocolLine ties a run to that line: a
 * test sets options or the boot loader's behaviour, opens the port, says hello, then calls one
 * operation and compares return code, bytes or packets, log text and events. An image has to be
 * loaded before contact(), which empties the recorder so that later checks see the operation
 * alone. Many tests walk a table of cases and build a new line for each, so no state passes from
 * one case to the next.
 */
#include "SimulatedLine.h"

#include "service/bootloader/BootloaderBinaryProtocol.h"
#include "service/bootloader/BootloaderComm.h"
#include "service/bootloader/HexFile.h"

#include <gtest/gtest.h>

using namespace bootloader;
using namespace bootloader_test;
using Bytes = std::vector<std::uint8_t>;

namespace
{
/** A run's port open on the simulated line, for the protocol's operations one by one. */
struct ProtocolLine : SimulatedLine
{
    using SimulatedLine::SimulatedLine;

    int open() { return openRunPort (run, 115200); }
    int hello() { return send_hello_get_bl_properties (run); }

    // Brings the line to the point where packets can be exchanged, then empties what the recorder
    // gathered on the way, so tests can compare the whole log with an exact text. The bytes in
    // driver.written stay. A failed ASSERT here leaves only this helper; the calling test runs on
    // with the failure noted.
    void contact()
    {
        ASSERT_EQ (open(), 0);
        ASSERT_EQ (hello(), 0) << recorder.log;
        recorder.events.clear();
        recorder.log.clear();
        recorder.ranges.clear();
        recorder.progress.clear();
    }

    /** The run's device and its image filled from this file text. */
    void load (const std::string& text, const std::string& device = "PIC32MZ0512EFE064")
    {
        // The order matters: the device is looked up in the table held by the run, the image is
        // laid out from that device's geometry, and only then can the file text be parsed into it.
        run.deviceTable = buildDeviceTable();
        run.device = findDevice (run.deviceTable, device);
        ASSERT_NE (run.device, nullptr);
        ASSERT_TRUE (allocateImage (options, run.image, deriveGeometry (*run.device)));
        useFile (text);
        ASSERT_EQ (parseHexFile (options, run.image), 0);
    }

    /** Erases page 0: one packet and its status. */
    int erase() { return exchangePacket (run, 0x1D000000, Command::erasePage, nullptr, 0, 0); }

    // Code and flag must match in the same event, since the flag tells the outcome: a page event
    // with flag 0 is a failed page.
    bool hasEvent (int code, int flag) const
    {
        for (auto& e : recorder.events)
            if (e.code == code && e.flag == flag)
                return true;

        return false;
    }

    // Built from the options of the base, which exist by now because a base is constructed before
    // the members of the derived struct.
    BootloaderRun run { options };
};

// Takes a plain function pointer, so the lambdas in the table below must not capture anything. The
// change is applied to default settings, which keeps each table row down to the one field it is
// about.
SimulatedBootloaderSettings withHello (void (*change) (SimulatedBootloaderSettings&))
{
    SimulatedBootloaderSettings settings;
    change (settings);
    return settings;
}
} // namespace

TEST (BootloaderBinaryProtocol, ResetCommandTextsGiveTheirBytes)
{
    // Hex digits are taken in pairs, and a digit left alone before a semicolon or the end counts
    // as a whole byte: "A5B" gives A5 and then 0B. Quoted text gives its characters, and either
    // kind of quote closes it. Empty parts add nothing, so ";;" is valid with no bytes. A blank,
    // an "x", a quote straight after a lone digit and a quote left open are refused.
    const struct
    {
        const char* text;
        bool valid;
        Bytes bytes;
    } cases[] = {
        { "0A", true, { 0x0A } },
        { "A", true, { 0x0A } },
        { "a5", true, { 0xA5 } },
        { "A5B", true, { 0xA5, 0x0B } },
        { "A5;B", true, { 0xA5, 0x0B } },
        { "'AT'", true, { 0x41, 0x54 } },
        { "\"AT'", true, { 0x41, 0x54 } },
        { "55;0D0A", true, { 0x55, 0x0D, 0x0A } },
        { "'boot';0D", true, { 'b', 'o', 'o', 't', 0x0D } },
        { ";;", true, {} },
        { "A5G", false, {} },
        { "5 ", false, {} },
        { "A'x'", false, {} },
        { "'AT", false, {} },
        { "0x55", false, {} },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        Bytes bytes;
        EXPECT_EQ (parseResetCommand (c.text, bytes), c.valid);

        // For a refused text only the return value is fixed, not what the parser may have left in
        // bytes.
        if (c.valid)
        {
            EXPECT_EQ (bytes, c.bytes);
        }
    }
}

TEST (BootloaderBinaryProtocol, AResetCommandGoesOutAndTheLineIsClearedAfterTheDelay)
{
    ProtocolLine line;
    line.options.resetCommand = "55;0D0A";
    ASSERT_EQ (line.open(), 0);
    const auto start = line.clock.now;

    EXPECT_EQ (sendResetCommand (line.run), 0);
    EXPECT_EQ (line.driver.written, (Bytes { 0x55, 0x0D, 0x0A }));
    ASSERT_FALSE (line.driver.purgeTimes.empty());
    // The last purge comes when the 500 ms wait is over, so whatever arrived during the wait does
    // not reach the hello that follows.
    EXPECT_EQ (line.driver.purgeTimes.back(), start + 500);
    EXPECT_EQ (line.recorder.log, "Sending reset command...ok\r\n");

    // The first byte is good and the second is not. The log holds just the parse failure and no
    // "Sending reset command...", so the whole text is parsed before sending is announced.
    line.options.resetCommand = "55;0G";
    line.recorder.log.clear();
    EXPECT_EQ (sendResetCommand (line.run), -1);
    EXPECT_EQ (line.recorder.log, "Failed to parse the reset command\r\n");
}

TEST (BootloaderBinaryProtocol, AResetPulseHoldsDtrOrRtsHighForTheResetDelay)
{
    for (const bool dtr : { true, false })
    {
        SCOPED_TRACE (dtr ? "DTR" : "RTS");
        ProtocolLine line;
        // Exactly one of the two lines is asked for in each pass, so the two recorded changes must
        // both belong to that line.
        line.options.resetByDtr = dtr;
        line.options.resetByRts = ! dtr;
        line.options.resetDelayMs = 120;
        ASSERT_EQ (line.open(), 0);
        const auto start = line.clock.now;

        EXPECT_EQ (performResetPulse (line.run), 0);

        const auto expectedLine = dtr ? BootloaderSerialDriver::dtr : BootloaderSerialDriver::rts;
        // One rise and one fall: with a delay of 120 the line goes up at start and comes down at
        // start + 120, and the purge happens at that same moment, after the pulse.
        ASSERT_EQ (line.driver.lineChanges.size(), 2u);
        EXPECT_EQ (line.driver.lineChanges[0].line, expectedLine);
        EXPECT_TRUE (line.driver.lineChanges[0].raised);
        EXPECT_EQ (line.driver.lineChanges[0].timeMs, start);
        EXPECT_EQ (line.driver.lineChanges[1].line, expectedLine);
        EXPECT_FALSE (line.driver.lineChanges[1].raised);
        EXPECT_EQ (line.driver.lineChanges[1].timeMs, start + 120);
        EXPECT_EQ (line.driver.purgeTimes.back(), start + 120);
        EXPECT_EQ (line.recorder.log, "Performing reset...ok\r\n");

        // The port stays open and only the line changes are refused, so the failure comes from the
        // pulse itself.
        line.driver.refuseLines = true;
        line.recorder.log.clear();
        EXPECT_EQ (performResetPulse (line.run), -1);
        EXPECT_EQ (line.recorder.log, "Performing reset...failed\r\n");
    }
}

TEST (BootloaderBinaryProtocol, TheHelloReplyOfThePic32MzCarriesItsPropertiesAndFinalAcknowledgement)
{
    // Placement and size take two bytes each, low byte first, so 2, 0 reads as 2. The closing 'K'
    // is 0x4B, which happens to equal the low byte of this id; the first and the last byte mean
    // different things.
    ProtocolLine line;
    // Id 843 = 0x34B: low byte 0x4B, bits 8 and 9 set; version 1.2.3; an extended byte with placement and size.
    EXPECT_EQ (line.bootloader.makeHelloReply(), (Bytes { 0x4B, 0xC1, 0xA3, 0x04, 2, 0, 2, 0, 'K' }));
    ASSERT_EQ (line.open(), 0);

    EXPECT_EQ (line.hello(), 0);
    EXPECT_EQ (line.driver.written, (Bytes { 0xC1 }));
    EXPECT_EQ (line.run.properties.deviceId, 843u);
    EXPECT_EQ (line.run.properties.versionMajor, 1);
    EXPECT_EQ (line.run.properties.versionMinor, 2);
    EXPECT_EQ (line.run.properties.versionPatch, 3);
    EXPECT_EQ (line.run.properties.regionIndex, 0);
    EXPECT_EQ (line.run.properties.placement, 2u);
    EXPECT_EQ (line.run.properties.size, 2u);
    EXPECT_FALSE (line.run.properties.expectsEncryptedData || line.run.properties.expectsMacValues);
    // The single dot stands for the single hello sent; a silent boot loader gets one more dot for
    // each further hello.
    EXPECT_EQ (line.recorder.log, "Contacting boot loader.ok\r\nFound boot loader version 1.2.3\r\n");
    EXPECT_TRUE (line.hasEvent (BootloaderEvent::propertiesAccepted, 1));
    EXPECT_EQ (line.recorder.ranges, (std::vector<std::uint32_t> { 15000 }));
}

// On a busy machine the host's thread can be held up past the hello interval while the answer arrives: the boot loader
// heard the hello already, and takes whatever comes after its answer as a packet.
TEST (BootloaderBinaryProtocol, AnAnswerThatCameWhileTheHostWasHeldUpIsTakenWithoutAnotherHello)
{
    ProtocolLine line;
    line.driver.answerDelayMs = 5;
    ASSERT_EQ (line.open(), 0);
    // At 300 ms the host wakes with two things true at once: the 250 ms hello interval has passed,
    // and the answer, sent after 5 ms, is waiting. The answer has to be looked at first.
    line.clock.heldUpMs = 300;

    ASSERT_EQ (line.hello(), 0) << line.recorder.log;
    EXPECT_EQ (line.driver.written, (Bytes { 0xC1 }));
    EXPECT_EQ (line.bootloader.getHellosAnswered(), 1);
    // Shows that both sides are still in step: a stray second hello would have been read as the
    // beginning of this packet.
    EXPECT_EQ (line.erase(), 0) << line.recorder.log;
    EXPECT_EQ (line.bootloader.getErasedPages(), 1);
}

TEST (BootloaderBinaryProtocol, DeviceIdsOfElevenBitsComeThrough)
{
    // The ids differ in the bits above the low byte: 695 is 0x2B7 with bit 9 set and bit 8 clear,
    // 1234 is 0x4D2 with only bit 10 set up there, and 2047 is 0x7FF, the largest value eleven
    // bits can hold.
    for (const std::uint16_t id : { 695, 843, 876, 1234, 2047 })
    {
        SimulatedBootloaderSettings settings;
        settings.deviceId = id;
        // The MAC flag and the region travel in the same reply as the id, so they are set here to
        // show that neither disturbs it nor gets lost.
        settings.expectsMacValues = true;
        settings.region = 1;
        ProtocolLine line (settings);
        ASSERT_EQ (line.open(), 0);
        ASSERT_EQ (line.hello(), 0);
        EXPECT_EQ (line.run.properties.deviceId, id);
        EXPECT_TRUE (line.run.properties.expectsMacValues);
        EXPECT_EQ (line.run.properties.regionIndex, 1);
    }
}

TEST (BootloaderBinaryProtocol, ZeroBytesBeforeTheHelloReplyAreDiscarded)
{
    ProtocolLine line;
    // Each zero byte ahead of the reply is dropped and logged by itself, hence two log entries,
    // and the id is read from the first byte that is not zero.
    line.bootloader.setZeroBytesBeforeHello (2);
    ASSERT_EQ (line.open(), 0);
    EXPECT_EQ (line.hello(), 0);
    EXPECT_EQ (line.run.properties.deviceId, 843u);
    EXPECT_EQ (line.recorder.countLogged ("(discarded null byte)"), 2);
}

TEST (BootloaderBinaryProtocol, HelloRepliesThatFailOrNeedTheOptions)
{
    // The short replies stop at successive stages. One byte ends as a time-out with a single dot
    // in the log, so no further hello goes out once a byte has come. Two bytes fall below the
    // minimum of three. Three bytes announce an extended byte that never comes. Six bytes hold the
    // placement but not the size, and eight lack only the final acknowledgement. With 'X' in that
    // last place the log names 0x58.
    const struct
    {
        const char* name;
        SimulatedBootloaderSettings settings;
        Bytes reply; // in place of the settings' own, when not empty
        // Zero means that the option is not set. The default boot loader reports 2 and 2, so 3 and
        // 2 clash on placement while 2 and 3 clash on size; zeros accept what is reported.
        std::uint32_t placementOption, sizeOption;
        int result;
        const char* log;
        // Compared only when the hello succeeds; the zeros in failing rows are fillers.
        std::uint32_t placement, size;
    } cases[] = {
        { "no placement from the boot loader or the options",
          withHello ([] (auto& s) { s.extendedByte = false; }),
          {},
          0,
          0,
          -1,
          "Boot loader placement and size must be specified\r\n",
          0,
          0 },
        { "placement from the options",
          withHello ([] (auto& s) { s.reportsPlacement = false; }),
          {},
          3,
          1,
          0,
          "Found boot loader version 1.2.3\r\n",
          3,
          1 },
        { "reported placement, options not set",
          withHello ([] (auto& s) { s.placement = 5; }),
          {},
          0,
          0,
          0,
          "Found boot loader version",
          5,
          2 },
        { "reported placement differs",
          {},
          {},
          3,
          2,
          -1,
          "Specified boot loader placement does not match what boot loader reported, aborting\r\n",
          0,
          0 },
        { "reported size differs",
          {},
          {},
          2,
          3,
          -1,
          "Specified boot loader size does not match what boot loader reported, aborting\r\n",
          0,
          0 },
        { "firmware error",
          withHello ([] (auto& s) { s.firmwareError = true; }),
          {},
          0,
          0,
          -1,
          "Firmware error: 0xa34b\r\n",
          0,
          0 },
        { "one byte",
          {},
          { 0x4B },
          0,
          0,
          -1,
          "Contacting boot loader.timed out\r\nNo reply from the boot loader\r\n",
          0,
          0 },
        { "two bytes",
          {},
          { 0x4B, 0xC1 },
          0,
          0,
          -1,
          "failed\r\nInvalid reply from the boot loader, expected at least 3 bytes got 2\r\n",
          0,
          0 },
        { "extended byte missing", {}, { 0x4B, 0xC1, 0xA3 }, 0, 0, -1, "ok\r\nExtended header timed out\r\n", 0, 0 },
        { "placement cut short",
          {},
          { 0x4B, 0xC1, 0xA3, 0x04, 2, 0 },
          0,
          0,
          -1,
          "Boot loader placement and size timed out\r\n",
          0,
          0 },
        { "wrong last byte",
          {},
          { 0x4B, 0xC1, 0xA3, 0x04, 2, 0, 2, 0, 'X' },
          0,
          0,
          -1,
          "Invalid reply from the boot loader, expected 0x4b, got 0x58\r\n",
          0,
          0 },
        { "last byte missing",
          {},
          { 0x4B, 0xC1, 0xA3, 0x04, 2, 0, 2, 0 },
          0,
          0,
          -1,
          "Boot loader reply timed out\r\n",
          0,
          0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ProtocolLine line (c.settings);

        // An empty reply keeps the one built from the settings, which is why no case here can ask
        // for a reply of no bytes.
        if (! c.reply.empty())
            line.bootloader.replaceHelloReply (c.reply);

        line.options.bootLoaderPlacement = c.placementOption;
        line.options.bootLoaderSize = c.sizeOption;
        ASSERT_EQ (line.open(), 0);

        EXPECT_EQ (line.hello(), c.result);
        // The expected text is looked for inside the log, as the contact line comes before most of
        // these messages.
        EXPECT_TRUE (line.recorder.logged (c.log)) << line.recorder.log;

        if (c.result == 0)
        {
            EXPECT_EQ (line.run.properties.placement, c.placement);
            EXPECT_EQ (line.run.properties.size, c.size);
        }
    }
}

TEST (BootloaderBinaryProtocol, ASilentBootLoaderIsGreetedEveryIntervalUntilTheHelloTimeOut)
{
    ProtocolLine line;
    line.bootloader.setSilent (true);
    // A hello byte other than the usual 0xC1 shows that the option decides what is sent.
    line.options.helloCommand = 0x42;
    ASSERT_EQ (line.open(), 0);
    const auto start = line.clock.now;

    EXPECT_EQ (line.hello(), -1);
    // The eleventh repeat goes out at 11 * 251 = 2761 ms. The next would be due at 3012 ms, after
    // the limit of 3000, so twelve hellos are sent in all.
    EXPECT_EQ (line.clock.now - start, 3000u);
    // Sent at 0 ms and whenever more than 250 ms passed since the last: 251, 502, ... 2761.
    EXPECT_EQ (line.driver.written, Bytes (12, 0x42));
    EXPECT_EQ (line.recorder.log, "Contacting boot loader............timed out\r\n");
    EXPECT_EQ (line.recorder.ranges, (std::vector<std::uint32_t> { 15000 }));
    ASSERT_FALSE (line.recorder.progress.empty());
    // Progress has its own scale: it ends at 15000 while the clock moved 3000 ms, that is five
    // steps for each millisecond. It must end at the full range and never run backwards on the
    // way.
    EXPECT_EQ (line.recorder.progress.back(), 15000u);
    EXPECT_TRUE (std::is_sorted (line.recorder.progress.begin(), line.recorder.progress.end()));
}

TEST (BootloaderBinaryProtocol, EncryptedFilesMustMatchTheBootLoaderPlacement)
{
    ProtocolLine line;
    // The record's data carries placement 3 and size 2 as two-byte values, low byte first. The
    // boot loader reports 2 and 2, so the hello fails on the placement although the reply itself
    // is well formed.
    line.load (hexRecord (9, 0, { 1, 3, 0, 2, 0 }) + ":00000001FF\r\n");
    ASSERT_EQ (line.open(), 0);
    EXPECT_EQ (line.hello(), -1);
    EXPECT_TRUE (line.recorder.logged ("Hex file encryption settings, placement=3, size=2 does not match boot loader "
                                       "properties (2 / 2), .\r\n"));
}

TEST (BootloaderBinaryProtocol, StatusBytesAreAnsweredAsTheirMeaningAsks)
{
    // Each character answers one packet in turn, so the number of sends equals the length of the
    // text. 'N' and 'V' make the host send the same packet again, up to three sends in all; the
    // other failures end the exchange at the first answer.
    const struct
    {
        const char* statuses;
        int result;
        std::size_t sends;
        // The event that must come with flag 0, or -1 where the row makes no statement about
        // events.
        int event;
        const char* log;
    } cases[] = {
        { "K", 0, 1, -1, "" },
        { "NK", 0, 2, -1, "Checksum error, trying again\r\nRetry was successful\r\n" },
        { "NNK", 0, 3, -1, "Checksum error, trying again\r\nChecksum error, trying again\r\nRetry was successful\r\n" },
        { "NNN", -1, 3, 28,
          "Checksum error, trying again\r\nChecksum error, trying again\r\nChecksum error, aborting\r\n" },
        { "VK", 0, 2, -1, "Verification failed, trying again\r\nRetry was successful\r\n" },
        { "VVV", -1, 3, 27,
          "Verification failed, trying again\r\nVerification failed, trying again\r\nVerification failed, "
          "aborting\r\n" },
        { "I", -1, 1, 30, "Correct password has not been received, aborting\r\n" },
        { "M", -1, 1, 33, "Bad MAC value received, aborting\r\n" },
        { "P", -1, 1, 31, "Boot loader protection tripped, aborting\r\n" },
        { "S", -1, 1, 32, "Bad data length received, aborting\r\n" },
        { "U", -1, 1, 29, "Unknown command, aborting\r\n" },
        { "x", -1, 1, 34, "Unknown response: 0x78\r\n" },
        { "D", -1, 1, 21, "Debug header timed out, aborting\r\n" }, // a debug report without its length
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.statuses);
        ProtocolLine line;
        line.contact();
        line.bootloader.injectStatuses (c.statuses);

        EXPECT_EQ (line.erase(), c.result);
        EXPECT_EQ (line.recorder.log, c.log);
        // Repeated sends are counted as packets of their own, so "NNK" gives three.
        EXPECT_EQ (line.bootloader.getPackets().size(), c.sends);

        if (c.event >= 0)
        {
            EXPECT_TRUE (line.hasEvent (c.event, 0));
        }
    }
}

TEST (BootloaderBinaryProtocol, DebugDataBeforeTheStatusIsReportedAndSkipped)
{
    ProtocolLine line;
    line.contact();
    // The report comes ahead of the ordinary status. The exchange has to take exactly its two data
    // bytes, or it would read one of them as the status.
    line.bootloader.injectDebugReport ({ 0x12, 0xAB });

    EXPECT_EQ (line.erase(), 0);
    EXPECT_EQ (line.recorder.log, "Debug data (hex): 12 ab \r\n");
    EXPECT_EQ (line.recorder.milestones(), (std::vector<int> {})) << "debug data is event 17 alone";
    EXPECT_TRUE (line.hasEvent (BootloaderEvent::debugData, 1));
}

// Each block has its own line, because a broken exchange could leave bytes or settings behind that
// change the next one.
TEST (BootloaderBinaryProtocol, MissingRepliesAndFailedSendsEndTheExchange)
{
    {
        ProtocolLine line;
        line.contact();
        line.bootloader.setSilent (true);
        EXPECT_EQ (line.erase(), -1);
        EXPECT_EQ (line.recorder.log, "Response timed out\r\n");
        EXPECT_TRUE (line.hasEvent (BootloaderEvent::replyTimedOut, 0));
    }
    {
        ProtocolLine line;
        line.contact();
        // 100 of the 2048 bytes arrive and then the line falls silent, so this is a time-out with
        // a partial count and not an empty reply.
        line.bootloader.cutNextReadReply (100);
        std::uint8_t row[2048];
        EXPECT_EQ (exchangePacket (line.run, 0x1D000000, Command::readRow, nullptr, 0, 0, row, sizeof (row)), -1);
        EXPECT_EQ (line.recorder.log, "timed out, got 100 bytes, expected 2048l\r\n");
        EXPECT_TRUE (line.hasEvent (BootloaderEvent::replyTimedOut, 0));
    }
    {
        ProtocolLine line;
        line.contact();
        // The same status that ends an erase with "Unknown command, aborting" is reported as an
        // unsupported operation when a row is read.
        line.bootloader.injectStatuses ("U");
        std::uint8_t row[2048];
        EXPECT_EQ (exchangePacket (line.run, 0x1D000000, Command::readRow, nullptr, 0, 0, row, sizeof (row)), -1);
        EXPECT_EQ (line.recorder.log, "operation is not supported\r\n");
        EXPECT_TRUE (line.hasEvent (BootloaderEvent::unsupported, 0));
    }
    {
        ProtocolLine line;
        line.contact();
        // Set after contact(), so the hello still goes through. The driver then takes only 3
        // bytes, fewer than the packet has, and the short write ends the exchange before a reply
        // is awaited.
        line.driver.writeLimit = 3;
        EXPECT_EQ (line.erase(), -1);
        EXPECT_EQ (line.recorder.log, "failed to send packet\r\n");
        EXPECT_TRUE (line.hasEvent (BootloaderEvent::sendFailed, 0));
    }
}

TEST (BootloaderBinaryProtocol, AutoBaudWaitsForAcknowledgement)
{
    {
        ProtocolLine line;
        ASSERT_EQ (line.open(), 0);
        EXPECT_EQ (synchroniseAutoBaud (line.run, 3000), 0);
        EXPECT_EQ (line.driver.written, (Bytes { 0x55 }));
        EXPECT_EQ (line.recorder.log, "Sending auto baud rate synchronization character...ok\r\n");
    }

    const struct
    {
        Bytes answer;
        const char* log;
    } failures[] = {
        { { 0, 'X' },
          "Sending auto baud rate synchronization character...(discarded null byte)invalid response: 0x58\r\n" },
        { {}, "Sending auto baud rate synchronization character...timed out\r\n" },
    };

    for (auto& f : failures)
    {
        // Put together by hand, without a simulated boot loader, so that the delivered bytes are
        // the only answer. The clock and the driver come before the system that points to them and
        // so outlive it.
        ManualBootloaderClock clock;
        SimulatedSerialDriver driver (clock);
        ScopedBootloaderSystem system (&driver, &clock);
        auto options = SimulatedLine::programOptions();
        HostRecorder recorder (options);
        BootloaderRun run (options);
        ASSERT_EQ (openRunPort (run, 115200), 0);
        // Dated 10 ms ahead, so the bytes arrive while the call is waiting and not before its
        // character is sent. The empty answer delivers nothing and leads to the time-out.
        driver.deliver (f.answer, clock.now + 10);

        EXPECT_EQ (synchroniseAutoBaud (run, 3000), -1);
        EXPECT_EQ (recorder.log, f.log);
    }
}

TEST (BootloaderBinaryProtocol, RowsAreWrittenWithTheFamilyUnitAndSecondRegionRowsAtAnOddAddress)
{
    // The count is the data length in units, rounded down, plus one. 2048 / 16 + 1 = 129, and 2056
    // bytes with MAC values still give 129 because the 8 extra bytes are half a unit. With units
    // of 4, 512 / 4 + 1 = 129 and 520 / 4 + 1 = 131.
    const struct
    {
        const char* device;
        const char* bootName;
        std::uint32_t rowBytes, pageBytes, unit;
        bool mac;
        std::uint8_t count;
        std::size_t dataBytes;
    } cases[] = {
        { "PIC32MZ0512EFE064", "Boot flash 1", 2048, 16384, 16, false, 129, 2048 },
        { "PIC32MZ0512EFE064", "Boot flash 1", 2048, 16384, 16, true, 129, 2056 },
        { "PIC32MX470F512H", "Boot flash", 512, 4096, 4, false, 129, 512 },
        { "PIC32MX470F512H", "Boot flash", 512, 4096, 4, true, 131, 520 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.device) + (c.mac ? " with MAC values" : ""));
        SimulatedBootloaderSettings settings;
        settings.rowBytes = c.rowBytes;
        settings.pageBytes = c.pageBytes;
        settings.rowUnit = c.unit;
        settings.bootSize = c.unit == 4 ? 0x3000 : 0x14000;
        settings.expectsMacValues = c.mac;
        ProtocolLine line (settings);
        // The 4 extra bytes reach into the second row, so a mistake in the step from one row to
        // the next shows up in the flash compared below.
        const auto boot = patternBytes (c.rowBytes + 4, 1); // the first row of the boot flash and 4 bytes more
        line.load (hexText ({ { 0x1FC00000, boot } }), c.device);
        // Both sides have to agree: the settings make the boot loader expect the values, and this
        // makes the run send them.
        line.run.sendMacValues = c.mac;
        line.contact();

        ASSERT_EQ (writeRegion (line.run, 1), 0) << line.recorder.log;

        const auto& packets = line.bootloader.getPackets();
        const auto rowsPerPage = c.pageBytes / c.rowBytes;
        // One erase and then every row of the page, 8 in both families (16384 / 2048 and 4096 /
        // 512), even though the file has data for the first two only.
        ASSERT_EQ (packets.size(), 1 + rowsPerPage);
        EXPECT_EQ (packets[0].command, 1);
        EXPECT_EQ (packets[0].address, 0xC00000u) << "an erase address never has bit 0 set";

        for (std::uint32_t r = 0; r < rowsPerPage; ++r)
        {
            EXPECT_EQ (packets[1 + r].command, 2);
            // Packets carry the low 24 bits of the address, so 0x1FC00000 becomes 0xC00000. With
            // rows of 2048 bytes the second row goes to 0xC00801: the offset 0x800, and bit 0 for
            // the second region.
            EXPECT_EQ (packets[1 + r].address, 0xC00000u + r * c.rowBytes + 1) << "a boot flash row has bit 0 set";
            EXPECT_EQ (packets[1 + r].count, c.count);
            EXPECT_EQ (packets[1 + r].dataBytes, c.dataBytes);
        }

        EXPECT_EQ (Bytes (line.bootloader.getBootFlash().begin(), line.bootloader.getBootFlash().begin() + boot.size()),
                   boot);
        EXPECT_EQ (line.recorder.log,
                   "Writing " + std::string (c.bootName) + "," + std::string (rowsPerPage, '.') + "ok\r\n");
        // Range and progress count pages, of which the file touches one, while the dots in the log
        // count rows.
        EXPECT_EQ (line.recorder.ranges, (std::vector<std::uint32_t> { 1 }));
        EXPECT_EQ (line.recorder.progress, (std::vector<std::uint32_t> { 1 }));
        EXPECT_EQ (line.recorder.milestones(), (std::vector<int> { BootloaderEvent::pageWritten }));

        ASSERT_EQ (readRegion (line.run, 1), 0);
        // Starts behind the erase and the row writes, so only the packets of the read are looked
        // at.
        for (std::size_t i = 1 + rowsPerPage; i < packets.size(); ++i)
            EXPECT_EQ (packets[i].address % 2, 0u) << "a read address never has bit 0 set";
    }
}

TEST (BootloaderBinaryProtocol, AFailingRowEndsTheRegionWithAFailedPageEvent)
{
    ProtocolLine line;
    line.load (hexText ({ { 0x1D000000, patternBytes (8, 1) } }));
    line.contact();
    // The file has data in the first row alone, yet the second row is sent too and meets the 'S'.
    line.bootloader.injectStatuses ("KKS"); // erase, first row, second row

    EXPECT_EQ (writeRegion (line.run, 0), -1);
    // The cause is reported first and the failed page after it, so a listener knows the reason by
    // the time the page is given up.
    EXPECT_EQ (line.recorder.milestones(),
               (std::vector<int> { BootloaderEvent::badDataLength, BootloaderEvent::pageWritten }));
    EXPECT_TRUE (line.hasEvent (BootloaderEvent::pageWritten, 0));
    EXPECT_TRUE (line.hasEvent (BootloaderEvent::badDataLength, 0));
}

TEST (BootloaderBinaryProtocol, PasswordAndIvCounterAreSentAsPackets)
{
    SimulatedBootloaderSettings settings;
    settings.password = "sesame";
    ProtocolLine line (settings);
    line.contact();
    // What the host sends comes from the options; the settings above hold what the boot loader
    // compares it with.
    line.options.password = "sesame";
    line.run.image.ivCounter = 9;

    EXPECT_EQ (sendPassword (line.run), 0);
    EXPECT_EQ (sendIvCounter (line.run), 0);
    EXPECT_EQ (line.bootloader.getIvCounter(), 9);
    EXPECT_EQ (line.recorder.log, "Sending password...ok\r\nSending IV counter...ok\r\n");
    ASSERT_EQ (line.bootloader.getPackets().size(), 2u);
    // Six letters and the closing zero make 7 units, and the count is one more than the units, as
    // for rows.
    EXPECT_EQ (line.bootloader.getPackets()[0].count, 1 + 7) << "the text and its zero byte, one unit each";

    // The refusal arrives as the status for a missing password, so its message follows straight on
    // the announcement, in place of "ok".
    line.options.password = "wrong";
    line.recorder.log.clear();
    EXPECT_EQ (sendPassword (line.run), -1);
    EXPECT_EQ (line.recorder.log, "Sending password...Correct password has not been received, aborting\r\n");
}
