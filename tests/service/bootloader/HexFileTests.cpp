/*
 * Small Intel HEX texts are parsed into the flash image of a PIC32 device, and the tests check the
 * bytes, the page flags and the logged messages. Most go through one helper, which writes the text
 * to a temporary file, allocates the image and only then parses. Later tests take such an image
 * through the steps after parsing: application vector, CRC, boot loader page checks and export.
 * Vector and CRC change the image in place and in that order, since the CRC covers the vector.
 * Expected messages are matched to the letter, line ends included.
 */
#include "BootloaderTestSupport.h"

#include "service/bootloader/BootloaderDeviceTable.h"
#include "service/bootloader/HexFile.h"

#include <gtest/gtest.h>

#include <cctype>

using namespace bootloader;
using namespace bootloader_test;
using Bytes = std::vector<std::uint8_t>;

namespace
{
// Regions are found by these addresses. On the default PIC32MZ device the main flash ends at
// 0x1D080000 and the boot flash at 0x1FC14000, and several tests place data right against those
// ends.
constexpr std::uint32_t mainStart = 0x1D000000, bootStart = 0x1FC00000;
// 32 of these pages make up the main flash: 32 × 0x4000 = 0x80000 bytes. The PIC32MX device in the
// stream test has pages of 4096 bytes, so page numbers worked out with this constant do not fit
// it.
constexpr std::uint32_t mzPage = 0x4000; // 4096 words of 4 bytes

/** A parsed file: the image of the device, the result and what was logged. */
struct Parsed
{
    // Members are initialised in the order they are declared, so the options must stay above the
    // recorder that is built from them.
    BootloaderHostOptions options = defaultOptions();
    HostRecorder recorder { options };
    FlashImage image;
    // Starts as a failure, so a result that was not filled in cannot pass for a successful parse.
    int result = -1;

    // Copies count bytes from the region that holds the address. Only the first address is looked
    // up, so the whole range must lie inside that region. An address outside the image gives an
    // empty list, which fails a comparison with the expected bytes.
    Bytes at (std::uint32_t address, std::size_t count) const
    {
        for (auto& r : image.regions)
            if (r.geometry.contains (address))
                return Bytes (r.buffer.begin() + (address - r.geometry.start),
                              r.buffer.begin() + (address - r.geometry.start + count));

        return {};
    }
};

// The result is held by pointer so that the options and the recorder built on them keep their
// addresses when it is handed back. The folder object ends with this function; a test that exports
// afterwards sets a path of its own first.
std::unique_ptr<Parsed> parse (const std::string& text, bool verbose = false,
                               const std::string& device = "PIC32MZ0512EFE064")
{
    TemporaryDirectory folder;
    auto parsed = std::make_unique<Parsed>();
    parsed->options.verbose = verbose;
    parsed->options.hexFilePath = folder.write ("image.hex", text).string();

    const auto table = buildDeviceTable();
    // The image needs its buffers before the parser can store data in them. ASSERT_TRUE would not
    // compile here, because it returns without a value, so a failed allocation is recorded and the
    // function goes on.
    EXPECT_TRUE (allocateImage (parsed->options, parsed->image, deriveGeometry (*findDevice (table, device))));
    parsed->result = parseHexFile (parsed->options, parsed->image);
    return parsed;
}

// Type 4 record that sets the upper 16 bits of the addresses after it, high byte first: 0x1D00
// becomes the bytes 0x1D, 0x00 and puts the base at 0x1D000000.
std::string linear (std::uint16_t upper)
{
    return hexRecord (4, 0, { (std::uint8_t) (upper >> 8), (std::uint8_t) upper });
}

/** The application CRC as defined: reflected 0xEDB88320, start 0xFFFFFFFF, no final inversion; bit by bit. */
std::uint32_t referenceCrc (std::uint32_t crc, const Bytes& bytes)
{
    // The state comes in and goes out unchanged by any final step, so a second call can carry on
    // over a block that does not touch the first. The CRC test needs this to leave out the four
    // bytes of the CRC itself.
    for (auto b : bytes)
    {
        crc ^= b;

        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }

    return crc;
}

// The 12 bytes the vector test expects in the image and the CRC test feeds in as its second block.
// Their length is the 12 taken off in the vector addresses below.
const Bytes applicationVector = { 0x00, 0x9D, 0x04, 0x3C, 0x08, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00 };
} // namespace

TEST (HexFile, RecordTypesZeroTwoFourNineAndTenAreReadAndOthersIgnored)
{
    // The row starts at 0x1D002800. The cast to 16 bits keeps 0x2800 for the record, and the
    // linear record before it supplies the 0x1D00.
    const auto row5 = mainStart + 5 * 0x800; // row 5 of the 2048-byte rows
    const auto text =
        linear (0x1D00) + hexRecord (0, 0x0010, { 1, 2, 3, 4 }) + hexRecord (1, 0, {}) + // end of file: reading goes on
        hexRecord (0, (std::uint16_t) row5, { 5, 6, 7, 8 }) +
        hexRecord (10, 0, { 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7 }) + hexRecord (9, 0, { 7, 2, 0, 3, 0 }) +
        hexRecord (3, 0, { 0, 0, 0, 0 }) + hexRecord (5, 0, { 0x1D, 0, 0, 0 }) +
        // Extended segment address: base 0x1234 × 16, so this data lies at 0x12350.
        hexRecord (2, 0, { 0x12, 0x34 }) + hexRecord (0, 0x0010, { 9 }) +
        // Extended linear address: base 0x1234 × 65536.
        linear (0x1234) + hexRecord (0, 0x0010, { 9 });

    const auto p = parse (text, true);
    ASSERT_EQ (p->result, 0) << p->recorder.log;
    EXPECT_EQ (p->at (mainStart + 0x10, 4), (Bytes { 1, 2, 3, 4 }));
    EXPECT_EQ (p->at (row5, 4), (Bytes { 5, 6, 7, 8 }));
    // The end-of-file record stands before the row 5 data, so a parser that stopped there would
    // leave this at 0. Row 5 comes from 0x2800 / 0x800.
    EXPECT_EQ (p->image.lastDataRow, 5u);
    EXPECT_TRUE (p->image.hasMacValues);
    // With 8 bytes for each row, the values of row 5 start at 5 × 8 = 40. The type 10 record
    // follows directly after the data of that row.
    EXPECT_EQ (Bytes (p->image.macValues.begin() + 40, p->image.macValues.begin() + 48),
               (Bytes { 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7 }));
    EXPECT_TRUE (p->image.encrypted);
    // The type 9 record carries the bytes 7, 2, 0, 3, 0, which are read as counter 7, placement 2
    // and size 3.
    EXPECT_EQ (p->image.ivCounter, 7);
    EXPECT_EQ (p->image.encryptedPlacement, 2);
    EXPECT_EQ (p->image.encryptedSize, 3);
    EXPECT_TRUE (p->recorder.logged ("The hex file is encrypted, IV Counter=7, placement=2, size=3\r\n"));
    // Records count as lines in the order written, and the two stray data records are the 10th and
    // 12th. Their addresses are 0x1234 × 16 + 0x10 = 0x12350 and 0x12340000 + 0x10 = 0x12340010.
    EXPECT_TRUE (p->recorder.logged ("Unknown address at line 10: 0x12350\r\n"));
    EXPECT_TRUE (p->recorder.logged ("Unknown address at line 12: 0x12340010\r\n"));
    EXPECT_TRUE (p->recorder.logged ("Main flash: page 0 is used\r\n"));
    // Offsets 0x10 and 0x2800 both lie below 0x4000, so the two data records share page 0 and
    // count as one page.
    EXPECT_TRUE (p->recorder.logged ("Main flash: 1 of 32 pages found in the hex file\r\n"));
    EXPECT_TRUE (p->recorder.logged ("Boot flash 1: 0 of 5 pages found in the hex file\r\n"));
    EXPECT_TRUE (p->recorder.logged ("Hex file successfully parsed\r\n"));
}

// The bad fifth line makes the parser log a line number, which shows that both comments were
// counted. It also shows that data read before a failure stays in the image although the result is
// -1.
TEST (HexFile, CommentsAndLowerCaseDigitsAreAcceptedAndCommentsCountAsLines)
{
    auto record = hexRecord (0, 0x0100, { 0xAB, 0xCD });
    // Only the digits A to F change; the colon, the decimal digits and the line end have no lower
    // case.
    for (auto& c : record)
        c = (char) std::tolower (c);

    const auto p = parse ("# built by hand\r\n; second comment\n" + linear (0x1D00) + record + ":zz\r\n", true);
    EXPECT_EQ (p->result, -1);
    EXPECT_EQ (p->at (mainStart + 0x100, 2), (Bytes { 0xAB, 0xCD }));
    EXPECT_TRUE (p->recorder.logged ("Hex file comment on line 1: # built by hand\r\n"));
    EXPECT_TRUE (p->recorder.logged ("Hex file comment on line 2: ; second comment\r\n"));
    EXPECT_TRUE (p->recorder.logged ("Invalid character in line 5: :zz, aborting\r\n"));
}

TEST (HexFile, BadLinesFailTheParseWithTheirTexts)
{
    const auto good = linear (0x1D00) + hexRecord (0, 0, { 1, 2, 3, 4 });
    // The byte count 0x60 stands for 96 bytes, so 11 + 2 × 96 = 203 characters are right for it,
    // and the checksum 0xA0 matches too. The line fails only because no more than 198 characters
    // of it are taken, which is the length the message gives.
    const std::string longLine = ":60000000" + std::string (192, '0') + "A0\r\n"; // 203 characters

    // The expected figures follow from the records. The bytes 04, 01, 02, 03 and 04 add up to
    // 0x0E, so the checksum is 0x100 - 0x0E = 0xF2. Four data bytes need 11 + 2 × 4 = 19
    // characters, where the wrong line has 21. In an empty line the line end itself is taken for
    // the start code, so the message shows \r or \n.
    const struct
    {
        const char* name;
        std::string text;
        std::string expected;
    } cases[] = {
        { "wrong checksum",
          ":0400000001020304"
          "00\r\n",
          "Wrong checksum on line 1: 0x00, calculated: 0xf2, aborting\r\n" },
        { "wrong length", ":0400000001020304F2FF\r\n",
          "Invalid line length in line 1: 21, expecting 19, aborting\r\n" },
        { "line over 198 characters", longLine, "Invalid line length in line 1: 198, expecting 203, aborting\r\n" },
        { "trailing empty line", good + ":00000001FF\r\n\r\n", "Unknown start code in line 4: \r, aborting\r\n" },
        { "empty line in the middle", good + "\n" + good, "Unknown start code in line 3: \n, aborting\r\n" },
        { "bad character", ":04000000010203G4F2\r\n",
          "Invalid character in line 1: :04000000010203G4F2, aborting\r\n" },
        { "other start code", "S00600004844521B\r\n", "Unknown start code in line 1: S, aborting\r\n" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto p = parse (c.text);
        EXPECT_EQ (p->result, -1);
        EXPECT_TRUE (p->recorder.logged (c.expected)) << p->recorder.log;
        EXPECT_TRUE (p->recorder.logged ("Failed to parse the hex file\r\n"));
    }
}

TEST (HexFile, OnlyALineFeedEndsALineAndCarriageReturnsBeforeItEndOnlyTheText)
{
    std::string withLineFeeds =
        "# made by hand\n" + hexText ({ { mainStart + 0x200, patternBytes (80, 12) } }) + ":00000001FF\r\n";
    std::string::size_type at = 0;

    // The position stays on the new line feed after each replacement, so the search moves forward
    // and ends when no pair is left.
    while ((at = withLineFeeds.find ("\r\n", at)) != std::string::npos)
        withLineFeeds.replace (at, 2, "\n");

    // The text with bare line feeds is the reference that the other line ends are measured
    // against, so it must parse before they are tried.
    const auto twin = parse (withLineFeeds, true);
    ASSERT_EQ (twin->result, 0) << twin->recorder.log;

    // Puts the given line end in place of each line feed and copies the other characters, so the
    // variants differ from the reference in nothing else.
    const auto endedWith = [&withLineFeeds] (const std::string& lineEnd)
    {
        std::string text;

        for (auto c : withLineFeeds)
            text += c == '\n' ? lineEnd : std::string (1, c);

        return text;
    };

    for (const std::string lineEnd : { "\r\n", "\r\r\n", "\r\r\r\n" })
    {
        // Printed with escapes, since bare carriage returns could not be told apart in the trace.
        SCOPED_TRACE (testing::PrintToString (lineEnd));
        const auto p = parse (endedWith (lineEnd), true);
        ASSERT_EQ (p->result, 0) << p->recorder.log;
        EXPECT_TRUE (p->recorder.logged ("Hex file comment on line 1: # made by hand\r\n"));
        // The loop indexes both images with one counter, so it may only run when they have the
        // same number of regions.
        ASSERT_EQ (p->image.regions.size(), twin->image.regions.size());

        for (size_t i = 0; i < p->image.regions.size(); ++i)
        {
            EXPECT_EQ (p->image.regions[i].buffer, twin->image.regions[i].buffer);
            EXPECT_EQ (p->image.regions[i].pageUsed, twin->image.regions[i].pageUsed);
        }
    }

    // A carriage return alone ends no line: what follows it on that line is not read as a record of its own.
    const auto glued = parse (linear (0x1D00) + ":0400000001020304F2\r" + hexRecord (0, 0x10, { 5, 6, 7, 8 }));
    // The text behind the lone carriage return is dropped without an error, neither as a second
    // record nor as excess length, so the parse still succeeds.
    EXPECT_EQ (glued->result, 0) << glued->recorder.log;
    EXPECT_EQ (glued->at (mainStart, 4), Bytes ({ 1, 2, 3, 4 }));
    // 0xFF is what a fresh image holds where no record has stored anything.
    EXPECT_EQ (glued->at (mainStart + 0x10, 4), Bytes ({ 0xFF, 0xFF, 0xFF, 0xFF }));
}

TEST (HexFile, AMissingFileFailsToOpen)
{
    BootloaderHostOptions options;
    initBootloaderHostOptions (&options);
    HostRecorder recorder (options);
    options.hexFilePath = "/nonexistent/folder/image.hex";
    // Left without buffers on purpose: opening the file fails before any data would need them.
    FlashImage image;

    EXPECT_EQ (parseHexFile (options, image), -1);
    // The whole log is compared, so a further message would fail the test as well.
    EXPECT_EQ (recorder.log, "failed to open the file.\r\nFailed to parse the hex file\r\n");
}

TEST (HexFile, AnOpenStreamIsReadWhenNoPathIsGiven)
{
    TemporaryDirectory folder;
    const auto path = folder.write ("image.hex", linear (0x1D00) + hexRecord (0, 0x20, { 0x42 }) + ":00000001FF\r\n");
    BootloaderHostOptions options;
    initBootloaderHostOptions (&options);
    // Binary mode keeps the carriage returns as they are in the file. The path stays as the init
    // call left it, because the stream is used only when no path is given.
    options.hexFileStream = std::fopen (path.c_str(), "rb");
    FlashImage image;
    ASSERT_TRUE (allocateImage (options, image, deriveGeometry (*findDevice (buildDeviceTable(), "PIC32MX470F512H"))));

    EXPECT_EQ (parseHexFile (options, image), 0);
    EXPECT_EQ (image.regions[0].buffer[0x20], 0x42);
    // This device has pages of 4096 bytes, a quarter of those in the other tests.
    EXPECT_EQ (image.regions[0].geometry.pageSpan, 4096u);
    EXPECT_NE (options.hexFileStream, nullptr) << "a stream handed over stays the caller's";
    // The parser must leave the stream open, since closing it a second time here would be
    // undefined behaviour.
    std::fclose (options.hexFileStream);
}

TEST (HexFile, UnknownAddressesAreReportedFiveTimesThenOnce)
{
    std::string text = linear (0x0000);

    for (int i = 0; i < 8; ++i)
        text += hexRecord (0, (std::uint16_t) (i * 16), { 1 });

    // A valid record after the strays shows that parsing goes on and still stores data.
    text += linear (0x1D00) + hexRecord (0, 0, { 0x55 });
    const auto p = parse (text);
    EXPECT_EQ (p->result, 0) << "addresses outside the flash are no error";
    EXPECT_EQ (p->recorder.countLogged ("Unknown address at line"), 5);
    EXPECT_TRUE (p->recorder.logged ("Unknown address at line 2: 0x0\r\n"));
    EXPECT_TRUE (p->recorder.logged ("Unknown address at line 6: 0x40\r\n"));
    EXPECT_EQ (p->recorder.countLogged ("More unknown addresses\r\n"), 1);
    EXPECT_EQ (p->at (mainStart, 1), (Bytes { 0x55 }));
}

TEST (HexFile, DataStaysInsideItsRegionAndMarksEveryPageItLandsOn)
{
    // The last 4 bytes of the main flash and 4 bytes beyond it; then a record that starts 2 bytes before a page ends.
    const auto text = linear (0x1D07) + hexRecord (0, 0xFFFC, { 1, 2, 3, 4, 5, 6, 7, 8 }) + linear (0x1D00) +
                      hexRecord (0, (std::uint16_t) (mzPage - 2), { 0xA, 0xB, 0xC, 0xD });

    const auto p = parse (text);
    ASSERT_EQ (p->result, 0);
    const auto& main = p->image.regions[0];
    EXPECT_EQ (p->at (0x1D07FFFC, 4), (Bytes { 1, 2, 3, 4 }));
    // The eight bytes start at 0x1D07FFFC, so four fit and the fifth would lie at 0x1D080000, just
    // past the region. The message gives that address, not the start of the record.
    EXPECT_TRUE (p->recorder.logged ("Unknown address at line 2: 0x1d080000\r\n"));
    EXPECT_EQ (p->at (mainStart + mzPage - 2, 4), (Bytes { 0xA, 0xB, 0xC, 0xD }));
    EXPECT_TRUE (main.isPageUsed (0));
    EXPECT_TRUE (main.isPageUsed (1)) << "bytes on page 1 must be written with it";
    EXPECT_TRUE (main.isPageUsed (31));
    // Pages 0 and 1 come from the record at 0x3FFE, two bytes on each, and page 31 from the one at
    // the end of the flash.
    EXPECT_EQ (main.usedPages, 3u);
}

TEST (HexFile, EmptyPagesAreSkipped)
{
    // One whole page of 0xFF. Its records mark the page as used although they change no byte,
    // which is the state the skip must undo.
    const Bytes erased (mzPage, 0xFF);
    const auto text = hexText ({ { mainStart, { 1, 2, 3, 4 } }, { mainStart + mzPage, erased } });
    auto p = parse (text, true);
    ASSERT_EQ (p->result, 0);
    ASSERT_EQ (p->image.regions[0].usedPages, 2u);

    skipEmptyPages (p->options, p->image);

    EXPECT_TRUE (p->image.regions[0].isPageUsed (0));
    EXPECT_FALSE (p->image.regions[0].isPageUsed (1));
    // The flag and the count must change together, since both tell which pages are in use.
    EXPECT_EQ (p->image.regions[0].usedPages, 1u);
    EXPECT_TRUE (p->recorder.logged ("Page 1 is empty, disabling\r\n"));
}

TEST (FlashImage, TheApplicationVectorJumpsToProgramFlashFromBelowTheBootLoader)
{
    // A position holds the region, the first page counted back from the region's end, and the
    // number of pages. Of 32 pages, {0, 2, 2} starts at 32 - 2 = 30 and {0, 32, 2} at page 0. The
    // vector ends where the boot loader begins, at 0x1D078000, or at the end of the flash when the
    // boot loader sits at the beginning.
    const struct
    {
        const char* name;
        BootLoaderPosition position;
        std::uint32_t vector;
    } cases[] = {
        { "boot loader in the last two pages", { 0, 2, 2 }, 0x1D078000 - 12 },
        { "boot loader at the beginning", { 0, 32, 2 }, 0x1D080000 - 12 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto p = parse (hexText ({ { mainStart + 0x10000, { 1, 2, 3, 4 } } }), true);
        ASSERT_EQ (writeApplicationVector (p->options, p->image, c.position), 0) << p->recorder.log;
        EXPECT_EQ (p->at (c.vector, 12), applicationVector);
        // The vector's page must be marked even though the hex file had no data there: page 29 in
        // the first case and page 31 in the second.
        EXPECT_TRUE (p->image.regions[0].isPageUsed ((c.vector - mainStart) / mzPage));
        char text[64];
        std::snprintf (text, sizeof (text), "Application vector address: 0x%x\r\n", c.vector);
        EXPECT_TRUE (p->recorder.logged (text));
    }

    // Data where the vector goes stops the run.
    auto p = parse (hexText ({ { 0x1D078000 - 4, { 1, 2, 3, 4 } } }));
    // The data fills 0x1D077FFC to 0x1D077FFF, the last four of the vector's 12 bytes, so even a
    // partial overlap is refused.
    EXPECT_EQ (writeApplicationVector (p->options, p->image, { 0, 2, 2 }), -1);
    EXPECT_TRUE (p->recorder.logged ("Detected instructions/data where application vector should be placed\r\n"));

    // A boot loader in the boot flash needs no vector.
    p = parse (hexText ({ { mainStart, { 1, 2, 3, 4 } } }));
    EXPECT_EQ (writeApplicationVector (p->options, p->image, { 1, 2, 2 }), 0);
    // Still the one page from the hex file, so no vector was placed elsewhere.
    EXPECT_EQ (p->image.regions[0].usedPages, 1u);
}

// The layout, upwards from the application's start, is code, erased bytes, four bytes of CRC and
// 12 bytes of vector. With the boot loader at the beginning, the application starts behind its two
// pages, at 0x1D008000.
TEST (FlashImage, TheApplicationCrcCoversTheApplicationAndTheVectorAndLiesBelowTheVector)
{
    const struct
    {
        const char* name;
        BootLoaderPosition position;
        std::uint32_t applicationStart, vector;
    } cases[] = {
        { "boot loader at the end", { 0, 2, 2 }, mainStart, 0x1D078000 - 12 },
        { "boot loader at the beginning", { 0, 32, 2 }, mainStart + 2 * mzPage, 0x1D080000 - 12 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto code = patternBytes (100, 1);
        auto p = parse (hexText ({ { c.applicationStart, code } }));
        // The vector has to be in the image before the CRC is added, because its bytes are part of
        // the sum.
        ASSERT_EQ (writeApplicationVector (p->options, p->image, c.position), 0);
        ASSERT_EQ (addApplicationCrc (p->options, p->image, c.position), 0) << p->recorder.log;

        const auto crcAddress = c.vector - 4;
        Bytes covered = code;
        // The gap between code and CRC counts as 0xFF, the content of erased flash. In the first
        // case the covered block is 0x77FF0 bytes long, of which 100 are code.
        covered.resize (crcAddress - c.applicationStart, 0xFF);
        const auto crc = referenceCrc (referenceCrc (0xFFFFFFFFu, covered), applicationVector);

        // Stored with the low byte first.
        EXPECT_EQ (p->at (crcAddress, 4), (Bytes { (std::uint8_t) crc, (std::uint8_t) (crc >> 8),
                                                   (std::uint8_t) (crc >> 16), (std::uint8_t) (crc >> 24) }));
        char text[200];
        std::snprintf (text, sizeof (text),
                       "Application crc: 0x%08x, calculated from 0x%x to 0x%x and from 0x%x to 0x%x, storead at "
                       "0x%x\r\n",
                       crc, c.applicationStart, crcAddress, c.vector, c.vector + 12, crcAddress);
        EXPECT_TRUE (p->recorder.logged (text)) << p->recorder.log;

        const auto& main = p->image.regions[0];
        // Pages in the covered range must be marked even where they hold only 0xFF, since the CRC
        // counts their bytes too: 0 to 29 in the first case, 2 to 31 in the second.
        for (auto page = (c.applicationStart - mainStart) / mzPage; page <= (crcAddress - mainStart) / mzPage; ++page)
            EXPECT_TRUE (main.isPageUsed (page)) << page;
    }

    // These four bytes lie exactly where the CRC goes, at 0x1D077FF0, directly below the vector.
    auto p = parse (hexText ({ { 0x1D078000 - 16, { 1, 2, 3, 4 } } }));
    EXPECT_EQ (addApplicationCrc (p->options, p->image, { 0, 2, 2 }), -1);
    EXPECT_TRUE (p->recorder.logged ("Detected instructions/data where CRC should be placed\r\n"));
}

TEST (FlashImage, PageZeroOfABootLoaderAtTheBeginningIsLeftAlone)
{
    auto p = parse (hexText ({ { mainStart, { 1, 2, 3, 4 } }, { mainStart + 5 * mzPage, { 5 } } }));
    keepBootLoaderPageZero (p->options, p->image, { 0, 2, 2 });
    EXPECT_TRUE (p->image.regions[0].isPageUsed (0)) << "the boot loader is not at the beginning";

    keepBootLoaderPageZero (p->options, p->image, { 0, 32, 2 });
    EXPECT_FALSE (p->image.regions[0].isPageUsed (0));
    // Only page 0 is dropped; the byte on page 5 stays to be written, although page 1 belongs to
    // the boot loader too.
    EXPECT_EQ (p->image.regions[0].usedPages, 1u);
    EXPECT_TRUE (p->recorder.logged ("Boot loader is located at beginning of flash, disabling page 0.\r\n"));
}

TEST (FlashImage, DataOnTheBootLoaderPagesStopsAWriteUnlessAllowed)
{
    // The addresses sit on the edges of the boot loader's range: 0x1D077FFC is the last word
    // before page 30, and 0x1D07C000 starts page 31. In the boot flash with its 5 pages, {1, 4, 1}
    // is page 5 - 4 = 1 alone, so page 4 is free.
    const struct
    {
        const char* name;
        std::uint32_t address;
        BootLoaderPosition position;
        bool overlaps;
    } cases[] = {
        { "below the boot loader", 0x1D078000 - 4, { 0, 2, 2 }, false },
        { "first boot loader page", 0x1D078000, { 0, 2, 2 }, true },
        { "last boot loader page", 0x1D07C000, { 0, 2, 2 }, true },
        { "boot loader in the boot flash", bootStart + mzPage, { 1, 4, 1 }, true },
        { "boot flash, other page", bootStart + 4 * mzPage, { 1, 4, 1 }, false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // Allowing the overlap turns the failure into a message. Each run must log the text that
        // fits it and not the other one, and neither when nothing overlaps.
        for (const bool allow : { false, true })
        {
            auto p = parse (hexText ({ { c.address, { 1, 2, 3, 4 } } }), true);
            p->options.allowBootLoaderOverlap = allow;
            const auto result = checkBootLoaderPages (p->options, p->image, c.position);

            EXPECT_EQ (result, c.overlaps && ! allow ? -1 : 0);
            EXPECT_EQ (
                p->recorder.logged ("The hex file contains data that would overwrite the boot loader, aborting\r\n"),
                c.overlaps && ! allow);
            EXPECT_EQ (
                p->recorder.logged ("The hex file contains data that would overwrite the boot loader, ignoring\r\n"),
                c.overlaps && allow);
        }
    }

    auto p = parse (hexText ({ { mainStart, { 1 } } }), true);
    // Only the message matters here: two pages from page 32 - 2 = 30 are shown as 30-31.
    checkBootLoaderPages (p->options, p->image, { 0, 2, 2 });
    EXPECT_TRUE (p->recorder.logged ("Boot loader location [pages]: 30-31\r\n"));
}

TEST (HexFile, ExportWritesUpperCaseLinesOfSixteenBytesWithExtendedAddresses)
{
    auto p = parse (hexText ({ { mainStart, { 0xAB, 0xCD, 0xEF, 0x01 } },
                               { mainStart + 0x20, patternBytes (20, 2) },
                               { mainStart + 0x10000, { 1, 2, 3, 4 } },
                               { bootStart + 0x10, { 5, 6, 7, 8 } } }));
    ASSERT_EQ (p->result, 0);
    TemporaryDirectory folder;
    // From here on the path names the file to write, no longer the one that was parsed.
    p->options.hexFilePath = folder.file ("read.hex").string();

    ASSERT_EQ (exportHexFile (p->options, p->image, true, true), 0);

    const auto bytes = patternBytes (20, 2);
    // Twenty bytes make a line of 16 and one of 4. Erased stretches between the blocks give no
    // lines, and a new linear record appears when the upper half of the address changes: 0x1D00,
    // 0x1D01, 0x1FC0. The first checksum is 0x94, because the bytes add up to 0x26C and 0x6C +
    // 0x94 = 0x100.
    const auto expected =
        linear (0x1D00) + ":04000000ABCDEF0194\r\n" + hexRecord (0, 0x20, Bytes (bytes.begin(), bytes.begin() + 16)) +
        hexRecord (0, 0x30, Bytes (bytes.begin() + 16, bytes.end())) + linear (0x1D01) +
        hexRecord (0, 0, { 1, 2, 3, 4 }) + linear (0x1FC0) + hexRecord (0, 0x10, { 5, 6, 7, 8 }) + ":00000001FF\r\n";
    EXPECT_EQ (readFile (folder.file ("read.hex")), expected);
    EXPECT_TRUE (p->recorder.logged ("Exporting Main flash...ok\r\nExporting Boot flash 1...ok\r\n"
                                     "HEX file successfully exported\r\n"));

    // Only the regions read are written; an erased one gives the end-of-file record alone.
    auto empty = parse (":00000001FF\r\n");
    empty->options.hexFilePath = folder.file ("empty.hex").string();
    ASSERT_EQ (exportHexFile (empty->options, empty->image, true, false), 0);
    EXPECT_EQ (readFile (folder.file ("empty.hex")), ":00000001FF\r\n");

    // The folder does not exist, so the file cannot be created and the export must report it.
    p->options.hexFilePath = folder.file ("no-such-folder/read.hex").string();
    EXPECT_EQ (exportHexFile (p->options, p->image, true, false), -1);
}

TEST (HexFile, AFileReadWrittenAndReadAgainGivesTheSameImage)
{
    std::string lowerCase = hexText ({ { mainStart + 0x400, patternBytes (96, 3) } }, 32);
    for (auto& c : lowerCase)
        c = (char) std::tolower (c);

    Bytes withGaps = patternBytes (64, 4);
    // Bytes 8 to 15 are two whole erased words, while bytes 30 to 33 cover half of one word and
    // half of the next. Whatever the export leaves out must read back as 0xFF, and the data beside
    // the gaps must survive.
    std::fill (withGaps.begin() + 8, withGaps.begin() + 16, 0xFF);
    std::fill (withGaps.begin() + 30, withGaps.begin() + 34, 0xFF); // not a whole word

    // The blocks touch the limits: the first runs from page 0 to page 2, others end on the last
    // byte of a region. The record at 0xFFF8 goes on into 0x1D010000, so its address must not wrap
    // within 16 bits.
    const struct
    {
        const char* name;
        std::string text;
        const char* device;
    } files[] = {
        { "one block over three pages", hexText ({ { mainStart + mzPage - 100, patternBytes (2 * mzPage, 5) } }),
          "PIC32MZ0512EFE064" },
        { "blocks in both regions",
          hexText ({ { mainStart, patternBytes (40, 6) },
                     { mainStart + 0x7FF00, patternBytes (256, 7) },
                     { bootStart + 0x13FF0, patternBytes (16, 8) } }),
          "PIC32MZ0512EFE064" },
        { "lower case, 32 bytes a line", lowerCase, "PIC32MZ0512EFE064" },
        { "a record across a 64 KiB boundary", linear (0x1D00) + hexRecord (0, 0xFFF8, patternBytes (16, 9)),
          "PIC32MZ0512EFE064" },
        { "erased words inside the data", hexText ({ { mainStart + 0x100, withGaps } }), "PIC32MZ0512EFE064" },
        { "a PIC32MX device",
          hexText ({ { mainStart + 0x7FFF0, patternBytes (16, 10) }, { bootStart, patternBytes (48, 11) } }),
          "PIC32MX470F512L" },
    };

    for (auto& f : files)
    {
        SCOPED_TRACE (f.name);
        auto first = parse (f.text, false, f.device);
        ASSERT_EQ (first->result, 0) << first->recorder.log;

        TemporaryDirectory folder;
        first->options.hexFilePath = folder.file ("again.hex").string();
        ASSERT_EQ (exportHexFile (first->options, first->image, true, true), 0);

        const auto second = parse (readFile (folder.file ("again.hex")), false, f.device);
        ASSERT_EQ (second->result, 0) << second->recorder.log;

        // Both images were allocated for the same device, so the regions match one to one.
        for (std::size_t r = 0; r < first->image.regions.size(); ++r)
            EXPECT_TRUE (first->image.regions[r].buffer == second->image.regions[r].buffer) << "region " << r;
    }
}
