#pragma once

#include "service/bootloader/FlashImage.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace bootloader
{
/** The value of a hexadecimal digit of either case, or -1. */
int hexDigitValue (char c) noexcept;

/** The longest line text the reader takes at once; a longer line is read in pieces of this length. */
constexpr std::size_t maxHexLineLength = 198;

/** One line of an Intel-HEX file as read. */
struct HexLine
{
    enum Status
    {
        data,
        comment,
        error
    };

    char startCharacter = 0;
    std::uint8_t count = 0;
    std::uint16_t address = 0;
    std::uint8_t type = 0;
    std::uint8_t bytes[255] = {}; // the record's data; what the count leaves out stays 0
    std::uint8_t checksum = 0;
    std::uint32_t number = 0;
    Status status = error;
    std::string text; // without its line end
};

/**
    Reads one line up to and with its line feed, or a piece of
    maxHexLineLength characters of a longer one; false at the end of the file.
    A carriage return ends only the text of a line, not the line.
*/
bool readHexLine (std::FILE* file, std::string& line);

/** Parses one line read by readHexLine; an error is logged with its text. */
HexLine::Status parseHexLine (BootloaderHostOptions& options, const std::string& piece, std::uint32_t number,
                              HexLine& line);

/**
    Fills the image from the options' hex file (hexFilePath, or hexFileStream
    when no path is given): 0 on success, -1 (logged) when the file cannot be
    opened or a line is bad.
*/
int parseHexFile (BootloaderHostOptions& options, FlashImage& image);

/**
    Writes the chosen regions of the image (main before auxiliary) as an
    Intel-HEX file to hexFilePath, or to hexFileStream when no path is given:
    0 on success, -1 (logged) when the file cannot be opened or written.
*/
int exportHexFile (BootloaderHostOptions& options, const FlashImage& image, bool exportMain, bool exportAux);
} // namespace bootloader
