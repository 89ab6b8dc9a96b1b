/*
 * Turns Intel-HEX text into a FlashImage and a FlashImage back into Intel-HEX text. Reading takes
 * one piece of text at a time, checks it completely, and only then applies the record to the
 * image, so a bad line changes nothing itself. Records depend on their order: address records set
 * the base for the data after them, and a MAC record belongs to the row of the last stored data
 * record. Writing walks the chosen regions in order, leaves out erased words and carries the upper
 * address bits from one region to the next. Both directions use the options' path or, without one,
 * a stream the caller keeps open.
 */
#include "service/bootloader/HexFile.h"

#include <algorithm>
#include <cctype>

namespace bootloader
{
namespace
{
// Needs two valid digits at index and index + 1, since a -1 from hexDigitValue would silently
// spoil the result; parseHexLine checks digits and length before relying on it.
std::uint8_t byteAt (const std::string& text, std::size_t index)
{
    return (std::uint8_t) (hexDigitValue (text[index]) * 16 + hexDigitValue (text[index + 1]));
}

// Logs the first five addresses and one closing message for the sixth; later ones are only
// counted, so a file for another device does not flood the log.
void noteUnknownAddress (BootloaderHostOptions& options, FlashImage& image, std::uint32_t lineNumber,
                         std::uint32_t address)
{
    ++image.unknownAddresses;

    if (image.unknownAddresses <= 5)
        logText (options, "Unknown address at line %u: 0x%x\r\n", lineNumber, address);
    else if (image.unknownAddresses == 6)
        logText (options, "More unknown addresses\r\n");
}

void storeData (BootloaderHostOptions& options, FlashImage& image, const HexLine& line)
{
    // The sum is 32 bits wide, so a record address near 0xFFFF plus its data runs on into the next
    // 64K instead of wrapping.
    const auto address = image.extendedAddress + line.address;
    auto region = std::find_if (image.regions.begin(), image.regions.end(),
                                [address] (const RegionImage& r) { return r.geometry.contains (address); });

    if (region == image.regions.end())
    {
        noteUnknownAddress (options, image, line.number, address);
        return;
    }

    const auto& g = region->geometry;
    const auto offset = address - g.start;
    // The inner min keeps the unsigned subtraction from wrapping when the offset lies past the
    // buffer. With a buffer of 1024 bytes, offset 1020 and 16 data bytes, 4 are stored and the
    // rest is noted once, at address + 4.
    const auto stored = std::min<std::uint32_t> (line.count, g.bufferBytes - std::min (offset, g.bufferBytes));

    // Every page a byte lands on is written, also where a record does not start on a word.
    for (std::uint32_t j = 0; j < stored; ++j)
    {
        region->buffer[offset + j] = line.bytes[j];
        region->markPage ((offset + j) / g.pageSpan, true);
    }

    // Counts from the region's start and uses the record's first byte, also when the data runs
    // into the next row. Record type 10 reads it.
    image.lastDataRow = offset / g.rowSpan;

    // What runs past the region's end belongs to no region the device has.
    if (stored < line.count)
        noteUnknownAddress (options, image, line.number, address + stored);
}

void processRecord (BootloaderHostOptions& options, FlashImage& image, const HexLine& line)
{
    const auto* d = line.bytes;

    switch (line.type)
    {
        case 0: storeData (options, image, line); break;
        // Both address records hold their value high byte first and replace the base, not add to
        // it. Bytes 10 00 give 0x1000 * 16 = 0x10000 here; type 4 reaches the same base with 00
        // 01.
        case 2: image.extendedAddress = ((std::uint32_t) d[0] * 256u + d[1]) * 16u; break;
        case 4: image.extendedAddress = ((std::uint32_t) d[0] * 256u + d[1]) * 65536u; break;

        case 9:
            image.encrypted = true;
            image.ivCounter = d[0];
            // Low byte first, unlike the address records: bytes 34 12 give 0x1234.
            image.encryptedPlacement = (std::uint16_t) (d[1] | d[2] << 8);
            image.encryptedSize = (std::uint16_t) (d[3] | d[4] << 8);

            if (options.verbose)
                logText (options, "The hex file is encrypted, IV Counter=%d, placement=%d, size=%d\r\n",
                         image.ivCounter, image.encryptedPlacement, image.encryptedSize);
            break;

        case 10:
        {
            image.hasMacValues = true;
            // Eight bytes per row, so row 3 fills bytes 24 to 31. The check below keeps the copy
            // inside macValues, which must have its size before parsing.
            const auto index = (std::size_t) image.lastDataRow * 8;

            if (index + 8 <= image.macValues.size())
                std::copy (d, d + 8, image.macValues.begin() + (std::ptrdiff_t) index);
            else
                logText (options, "MAC value on line %u belongs to no row of %s, ignoring\r\n", line.number,
                         image.regions.empty() ? "the flash" : image.regions[0].geometry.name.c_str());
            break;
        }

        default: break; // the end-of-file record too: reading goes on to the end of the file
    }
}

void logPageStatistics (BootloaderHostOptions& options, const FlashImage& image)
{
    if (! options.verbose)
        return;

    for (auto& region : image.regions)
    {
        for (std::uint32_t page = 0; page < region.geometry.numPages; ++page)
            if (region.isPageUsed (page))
                logText (options, "%s: page %u is used\r\n", region.geometry.name.c_str(), page);

        logText (options, "%s: %u of %u pages found in the hex file\r\n", region.geometry.name.c_str(),
                 region.usedPages, region.geometry.numPages);
    }
}

bool writeRecord (std::FILE* file, std::uint16_t address, std::uint8_t type, const std::uint8_t* data,
                  std::size_t count)
{
    // Room for 255 data bytes as digits, plus 14 characters for the colon, the header, the
    // checksum, the line end and the terminating null.
    char text[16 + 2 * 255];
    auto sum = (unsigned) count + (address >> 8) + (address & 0xFFu) + type;
    auto length = std::snprintf (text, sizeof (text), ":%02X%04X%02X", (unsigned) count, (unsigned) address, type);

    for (std::size_t i = 0; i < count; ++i)
    {
        length += std::snprintf (text + length, sizeof (text) - (std::size_t) length, "%02X", data[i]);
        sum += data[i];
    }

    // The checksum brings the sum of all the record's bytes to 0 modulo 256. Two data bytes 00 01
    // of type 4 at address 0 sum to 7, so F9 is written; the outer mask turns 0x100 into 00 when
    // the sum is already 0.
    std::snprintf (text + length, sizeof (text) - (std::size_t) length, "%02X\r\n", (0x100u - (sum & 0xFFu)) & 0xFFu);
    return std::fputs (text, file) >= 0;
}

/** Writes the lines of one region; the upper address bits of the last line written carry over between regions. */
bool exportRegion (std::FILE* file, const RegionImage& region, std::uint32_t& upperAddress)
{
    const auto& g = region.geometry;
    std::uint8_t line[16];
    std::size_t lineBytes = 0;
    std::uint32_t lineAddress = 0;

    // Writes the pending line, if there is one, preceded by a type 4 record when its upper 16
    // address bits differ from the last ones written. Data below 0x10000 at the start of the file
    // therefore gets no such record.
    const auto flush = [&]
    {
        if (lineBytes == 0)
            return true;

        const auto upper = lineAddress >> 16;

        if (upper != upperAddress)
        {
            const std::uint8_t bits[2] = { (std::uint8_t) (upper >> 8), (std::uint8_t) upper };

            if (! writeRecord (file, 0, 4, bits, 2))
                return false;

            upperAddress = upper;
        }

        const auto written = writeRecord (file, (std::uint16_t) lineAddress, 0, line, lineBytes);
        lineBytes = 0;
        return written;
    };

    for (std::uint32_t offset = 0; offset + 4 <= g.bufferBytes; offset += 4)
    {
        const auto* word = region.buffer.data() + offset;

        // An erased word ends the line, because a record can only describe consecutive bytes. With
        // data at 0x100 and 0x104, nothing at 0x108 and data at 0x10C, one record of 8 bytes is
        // written at 0x100 and a new one starts at 0x10C.
        if (word[0] == 0xFF && word[1] == 0xFF && word[2] == 0xFF && word[3] == 0xFF)
        {
            if (! flush())
                return false;

            continue;
        }

        if (lineBytes == 0)
            lineAddress = g.start + offset;

        std::copy (word, word + 4, line + lineBytes);
        lineBytes += 4;

        // Flushing at 16 bytes leaves room for the next word's copy.
        if (lineBytes == sizeof (line) && ! flush())
            return false;
    }

    return flush();
}
} // namespace

int hexDigitValue (char c) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';

    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;

    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;

    return -1;
}

bool readHexLine (std::FILE* file, std::string& line)
{
    line.clear();
    // An int, so that a byte 0xFF in the file is not taken for EOF.
    int c = 0;

    // Only a line feed ends a line: a carriage return only ends its text, however many come before the feed.
    while ((c = std::getc (file)) != EOF)
    {
        if (line.size() >= maxHexLineLength && c != '\n')
        {
            // Past a full piece a carriage return adds nothing: the text is as long as it can be.
            if (c == '\r')
                continue;

            // The character goes back to the stream and starts the next piece. A line feed is
            // still taken at full length, so a text of exactly 198 characters stays one line.
            std::ungetc (c, file);
            return true;
        }

        line.push_back ((char) c);

        if (c == '\n')
            return true;
    }

    // A last line without a line feed still counts.
    return ! line.empty();
}

HexLine::Status parseHexLine (BootloaderHostOptions& options, const std::string& piece, std::uint32_t number,
                              HexLine& line)
{
    // Clears the previous record's bytes, as the caller reuses one HexLine and processRecord may
    // read past the count.
    line = HexLine {};
    line.number = number;
    line.text = piece.substr (0, piece.find_first_of ("\r\n"));
    // Taken from the piece and not from the text, so a blank line shows its line end here and is
    // rejected as an unknown start code.
    line.startCharacter = piece.empty() ? '\0' : piece[0];

    if (line.startCharacter == '#' || line.startCharacter == ';')
    {
        if (options.verbose)
            logText (options, "Hex file comment on line %d: %s\r\n", (int) number, line.text.c_str());

        return line.status = HexLine::comment;
    }

    if (line.startCharacter != ':')
    {
        logText (options, "Unknown start code in line %u: %c, aborting\r\n", number, line.startCharacter);
        return line.status = HexLine::error;
    }

    const auto& text = line.text;

    for (std::size_t i = 1; i < text.size(); ++i)
    {
        if (hexDigitValue (text[i]) < 0)
        {
            logText (options, "Invalid character in line %u: %s, aborting\r\n", number, text.c_str());
            return line.status = HexLine::error;
        }
    }

    line.count = text.size() >= 3 ? byteAt (text, 1) : 0;
    // The 11 characters are the colon and the digits of count, address, type and checksum; 16 data
    // bytes make 43. A text too short for a count gets 0 and fails here too. Pieces of 198
    // characters allow at most 93 data bytes.
    const auto expected = 11 + 2 * (std::size_t) line.count;

    if (text.size() != expected)
    {
        logText (options, "Invalid line length in line %u: %d, expecting %d, aborting\r\n", number, (int) text.size(),
                 (int) expected);
        return line.status = HexLine::error;
    }

    line.address = (std::uint16_t) (byteAt (text, 3) << 8 | byteAt (text, 5));
    line.type = byteAt (text, 7);
    unsigned sum = line.count + (line.address >> 8) + (line.address & 0xFFu) + line.type;

    for (std::size_t i = 0; i < line.count; ++i)
    {
        line.bytes[i] = byteAt (text, 9 + 2 * i);
        sum += line.bytes[i];
    }

    line.checksum = byteAt (text, 9 + 2 * (std::size_t) line.count);

    // All bytes with the checksum must sum to 0 modulo 256: in ":00000001FF", 1 + 0xFF = 0x100.
    if (((sum + line.checksum) & 0xFFu) != 0)
    {
        logText (options, "Wrong checksum on line %d: 0x%02x, calculated: 0x%02x, aborting\r\n", (int) number,
                 line.checksum, (0x100u - (sum & 0xFFu)) & 0xFFu);
        return line.status = HexLine::error;
    }

    return line.status = HexLine::data;
}

int parseHexFile (BootloaderHostOptions& options, FlashImage& image)
{
    std::FILE* file = options.hexFileStream;
    // A path takes precedence over a stream, and only a file opened here is closed here.
    const bool openedHere = ! options.hexFilePath.empty();

    if (openedHere)
    {
        if (options.verbose)
            logText (options, "Parsing HEX file %s...", options.hexFilePath.c_str());

        file = std::fopen (options.hexFilePath.c_str(), "rbe"); // e: close-on-exec
        options.hexFileStream = file;
    }

    if (file == nullptr)
    {
        logText (options, "failed to open the file.\r\n");
        logText (options, "Failed to parse the hex file\r\n");
        return -1;
    }

    logText (options, "\r\n");
    // Only the reading state starts anew. Buffers, page flags and the encryption and MAC fields
    // keep what they hold, so the image must be allocated beforehand.
    image.extendedAddress = 0;
    image.unknownAddresses = 0;
    image.lastDataRow = 0;

    int result = 0;
    std::uint32_t accepted = 0;
    std::string piece;
    HexLine line;

    while (readHexLine (file, piece))
    {
        // Numbers count pieces, comments included, so a line longer than one piece advances them
        // more than once.
        const auto status = parseHexLine (options, piece, accepted + 1, line);

        if (status == HexLine::error)
        {
            // Records before the bad line are already in the image and stay there.
            result = -1;
            break;
        }

        ++accepted;

        if (status == HexLine::data)
            processRecord (options, image, line);
    }

    if (result == 0)
        logPageStatistics (options, image);

    // The file is closed, and so not left behind in the options for a later run.
    if (openedHere)
    {
        std::fclose (file);
        options.hexFileStream = nullptr;
    }

    if (result != 0)
        logText (options, "Failed to parse the hex file\r\n");
    else if (options.verbose)
        logText (options, "Hex file successfully parsed\r\n");

    return result;
}

int exportHexFile (BootloaderHostOptions& options, const FlashImage& image, bool exportMain, bool exportAux)
{
    std::FILE* file = options.hexFileStream;
    const bool openedHere = ! options.hexFilePath.empty();

    if (openedHere)
    {
        file = std::fopen (options.hexFilePath.c_str(), "wbe"); // e: close-on-exec
        options.hexFileStream = file;
    }

    if (file == nullptr)
    {
        logText (options, "failed to open the file.\r\n");
        return -1;
    }

    bool written = true;
    // Shared by all regions, since a type 4 record stays in force until the next one.
    std::uint32_t upperAddress = 0;

    for (std::size_t i = 0; i < image.regions.size() && written; ++i)
    {
        // The first region follows exportMain, any other exportAux.
        if (! (i == 0 ? exportMain : exportAux))
            continue;

        logText (options, "Exporting %s...", image.regions[i].geometry.name.c_str());
        written = exportRegion (file, image.regions[i], upperAddress);

        if (written)
            logText (options, "ok\r\n");
    }

    // The flush brings out write errors that buffering would hide, which matters for a stream that
    // is not closed here.
    written = written && std::fputs (":00000001FF\r\n", file) >= 0 && std::fflush (file) == 0;

    if (openedHere)
    {
        // fclose stands first so that the file is closed even after a failed write.
        written = std::fclose (file) == 0 && written;
        options.hexFileStream = nullptr;
    }

    if (! written)
    {
        logText (options, "failed to write\r\n");
        return -1;
    }

    logText (options, "HEX file successfully exported\r\n");
    return 0;
}
} // namespace bootloader
